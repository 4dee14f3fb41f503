#include "StdCtrls.h"

#include "Text.h"

#include <QCheckBox>
#include <QEvent>
#include <QPainter>

namespace {
constexpr int LabelFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;
} // namespace

TLabel::TLabel(QObject *AOwner) : TControl(AOwner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    AdjustSize();
}

void TLabel::SetCaption(const std::string &caption) {
    FCaption = caption;
    AdjustSize();
    update();
}

void TLabel::AdjustSize() {
    const QSize fit = fontMetrics().size(LabelFlags, AnsiToQString(FCaption));
    if (size() != fit)
        resize(fit);
}

void TLabel::changeEvent(QEvent *event) {
    TControl::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustSize();
}

void TLabel::resizeEvent(QResizeEvent *event) {
    TControl::resizeEvent(event);
    AdjustSize();
}

void TLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button)); // not transparent
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), LabelFlags, AnsiToQString(FCaption));
}

TCheckBox::TCheckBox(QObject *AOwner) : TControl(AOwner), FBox(new QCheckBox(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(FBox);
}

void TCheckBox::SetCaption(const std::string &caption) {
    FCaption = caption;
    FBox->setText(AnsiToQString(caption));
}

bool TCheckBox::GetChecked() const { return FBox->isChecked(); }

void TCheckBox::SetChecked(bool checked) { FBox->setChecked(checked); }

void TCheckBox::resizeEvent(QResizeEvent *event) {
    TControl::resizeEvent(event);
    FBox->setGeometry(rect());
}
