/*
 * Looks after a form's font, scaling, focus order and end. Once the properties are set, Loaded()
 * chooses the font, scales the controls and the client size by the ratio of the measured text
 * height to FTextHeight, places the form and arranges the tab order. It belongs after the controls
 * exist and before the form is shown, because showEvent() uses FFirstInTabOrder. It should run
 * once, as a second call would scale again.
 */
#include "forms/Forms.h"

#include "forms/Controls.h"
#include "rtl/Text.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <vector>

namespace {
void RegisterMsSansSerif() {
    static const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(MsSansSerifFile));
    (void)id;
}
} // namespace

QFont TFont::ToQFont() const {
    RegisterMsSansSerif();
    QFont font(AnsiToQString(FName));
    // A negative FHeight is a height in pixels, so -11 gives 11; zero and positive values give the
    // smallest size, 1.
    font.setPixelSize(std::max(1, -FHeight));
    return font;
}

TForm::TForm() : QWidget(nullptr) {
    UseAccessibleInterface<TForm, TCaptionAccessible<TForm, QAccessible::Window>>();
    setAutoFillBackground(true);
}

TForm::~TForm() {
    // Controls go first, then the other components from the last to the first. This happens while
    // TForm's own members still exist, and over copies of the child lists, which shrink with each
    // delete.
    for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete control;
    const QObjectList components = children();
    for (auto it = components.crbegin(); it != components.crend(); ++it)
        delete *it;
}

void TForm::SetCaption(const std::string &caption) {
    FCaption = caption;
    setWindowTitle(AnsiToQString(caption));
}

void TForm::DoCreate() {
    if (OnCreate)
        OnCreate(this);
}

void TForm::Loaded() {
    QFont font = FFont.ToQFont();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenPixelsPerInch = screen ? qRound(screen->logicalDotsPerInch()) : 96;
    // With 96 in FPixelsPerInch and a screen of 120, 11 pixels become 11 * 120 / 96 = 13, rounded
    // down.
    if (screenPixelsPerInch != FPixelsPerInch && font.pixelSize() > 0)
        font.setPixelSize(qMax(1, font.pixelSize() * screenPixelsPerInch / FPixelsPerInch));
    setFont(font);
    const int textHeight = QFontMetrics(font).height();
    if (textHeight != FTextHeight) {
        ScaleControls(this, textHeight, FTextHeight);
        FClientWidth = FClientWidth * textHeight / FTextHeight;
        FClientHeight = FClientHeight * textHeight / FTextHeight;
    }
    setGeometry(FLeft, FTop, FClientWidth, FClientHeight);
    ArrangeTabOrder();
}

void TForm::ScaleControls(QWidget *parent, int numerator, int denominator) {
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A child's place is relative to its parent, so the same ratio serves at every level.
        const QRect r = child->geometry();
        child->setGeometry(r.x() * numerator / denominator, r.y() * numerator / denominator,
                           r.width() * numerator / denominator,
                           r.height() * numerator / denominator);
        if (auto *control = qobject_cast<TControl *>(child))
            control->ScaleStoredSizes(numerator, denominator);
        ScaleControls(child, numerator, denominator);
    }
}

// Controls with a TabOrder of 0 or more take the focus in that order, within
// each parent, parents in the order of their own TabOrder.
void TForm::ArrangeTabOrder() {
    std::vector<QWidget *> chain;
    auto collect = [&](auto &&self, QWidget *parent) -> void {
        std::vector<std::pair<int, QWidget *>> ordered;
        for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const QVariant order = child->property("TabOrder");
            ordered.emplace_back(order.isValid() ? order.toInt() : -1, child);
        }
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](auto &a, auto &b) { return a.first < b.first; });
        for (auto &[order, child] : ordered) {
            if (order >= 0 && child->focusPolicy() & Qt::TabFocus)
                chain.push_back(child);
            // Done for widgets outside the order too, so the controls on a panel that takes no
            // focus are still found. A child of -1 sorts first, and its contents with it.
            self(self, child);
        }
    };
    collect(collect, this);
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    if (!chain.empty())
        FFirstInTabOrder = chain.front();
}

void TForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only the first show sets the focus; later ones leave it alone.
    if (!FActivated && FFirstInTabOrder) {
        FActivated = true;
        FFirstInTabOrder->setFocus(Qt::ActiveWindowFocusReason);
    }
}
