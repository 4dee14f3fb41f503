// The window as it is read: by eye, every caption whole in the room that the
// stored layout gives it; by a screen reader or a test tool, every control
// through Qt's accessibility alone.
#include "tests/app/Fixture.h"
#include "tests/common/ScreenReader.h"
#include "tests/common/TestMain.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QTableView>

namespace {
const std::vector<Vinheta> TwoRows = {{"00000001", "Abertura do Jornal", "mp3"},
                                      {"00000002", "Canção da Manhã", "wav"}};

// Every interface under root, depth first, in the order of the children.
std::vector<QAccessibleInterface *> Descendants(QAccessibleInterface *root) {
    std::vector<QAccessibleInterface *> found;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        found.push_back(child);
        const auto below = Descendants(child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

std::vector<QAccessibleInterface *> WithRole(const std::vector<QAccessibleInterface *> &all,
                                             QAccessible::Role role) {
    std::vector<QAccessibleInterface *> found;
    std::copy_if(all.begin(), all.end(), std::back_inserter(found),
                 [role](QAccessibleInterface *i) { return i->role() == role; });
    return found;
}

QStringList Names(const std::vector<QAccessibleInterface *> &interfaces) {
    QStringList names;
    for (QAccessibleInterface *i : interfaces)
        names << i->text(QAccessible::Name);
    return names;
}

// Whether the text, drawn alone in the font, black on the ground colour,
// appears pixel for pixel in the image within the area.
bool ShowsWhole(const QImage &image, const QRect &area, const QString &caption, const QFont &font,
                QPalette::ColorRole ground = QPalette::Button) {
    const QFontMetrics metrics(font);
    const QColor face = QPalette().color(ground);
    QImage alone(metrics.horizontalAdvance(caption) + 8, metrics.height() + 8,
                 QImage::Format_RGB32);
    alone.fill(face);
    QPainter painter(&alone);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(4, 4 + metrics.ascent(), caption);
    painter.end();
    QRect ink;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x)
            if (alone.pixelColor(x, y) != face)
                ink |= QRect(x, y, 1, 1);
    const QImage drawn = alone.copy(ink);
    for (int y = area.top(); y + drawn.height() <= area.bottom() + 1; ++y)
        for (int x = area.left(); x + drawn.width() <= area.right() + 1; ++x)
            if (image.copy(x, y, drawn.width(), drawn.height()) == drawn)
                return true;
    return false;
}

QAccessibleInterface *Named(const std::vector<QAccessibleInterface *> &all, const QString &name) {
    for (QAccessibleInterface *i : all)
        if (i->text(QAccessible::Name) == name)
            return i;
    return nullptr;
}
} // namespace

class TestReading : public QObject {
    Q_OBJECT
private slots:
    // Under a screen reader the window is built while the bridge listens.
    void initTestCase() {
        if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
            QTRY_VERIFY(QAccessible::isActive());
    }

    // Each caption shows whole on the panel, drawn in its control's font
    // within the control's place; the places and sizes are the stored ones,
    // and no label runs into the control it names.
    void everyCaptionHasItsRoom() {
        TConverterFixture f;
        f.OpenWindowOn(TwoRows);
        TFrm_Converter *w = f.Window;
        if (!QFile::exists(MsSansSerifFile))
            QSKIP("the form's font (fonts-wine) is missing: the font that stands in is wider "
                  "than the stored layout");
        QCOMPARE(QFontMetrics(w->font()).height(), 13); // no scaling

        const std::vector<std::tuple<TLabel *, QRect, QWidget *>> labels = {
            {w->Label1, {280, 11, 36, 13}, w->EdOrigem},
            {w->Label2, {280, 34, 39, 13}, w->EdDestino},
            {w->Label5, {16, 287, 52, 13}, w->Progresso}};
        for (const auto &[label, stored, neighbour] : labels) {
            QCOMPARE(label->geometry(), stored);
            QVERIFY2(label->geometry().right() < neighbour->geometry().left(),
                     qPrintable(AnsiToQString(label->Caption())));
        }
        QCOMPARE(w->CbConservar->geometry(), QRect(16, 57, 217, 17));

        const QImage panel = w->Panel1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const std::vector<std::pair<QWidget *, std::string>> captions = {
            {w->Label1, w->Label1->Caption()},
            {w->Label2, w->Label2->Caption()},
            {w->Label5, w->Label5->Caption()},
            {w->SbAll, w->SbAll->Caption()},
            {w->SbSelecionada, w->SbSelecionada->Caption()},
            {w->CbConservar, w->CbConservar->Caption()}};
        for (const auto &[control, ansi] : captions) {
            const QString caption = AnsiToQString(ansi);
            QVERIFY2(ShowsWhole(panel, control->geometry(), caption, control->font()),
                     qPrintable(caption));
        }

        // A code of its whole 8 characters, in the code column of its default width.
        QTableView *grid = f.Grid();
        const QImage cells =
            grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QModelIndex code = grid->model()->index(1, 0);
        QVERIFY(ShowsWhole(cells, grid->visualRect(code), code.data().toString(), grid->font(),
                           QPalette::Base));
    }

    // Every caption and the gauge's value, read from the window's interface
    // down; a user of a screen reader can fill in the folders, tick the box,
    // press "Converter Tudo" and hear the gauge reach 100%.
    void aScreenReaderReadsAndWorksTheWindow() {
        TConverterFixture f;
        f.OpenWindowOn(TwoRows);
        f.MakeFile(f.Path("origem/00000001.mp3"));
        f.MakeFile(f.Path("origem/00000002.wav"));
        QDir().mkpath(f.Path("destino"));
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(f.Window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), u"Conversor de Vinhetas"_qs);
        const std::vector<QAccessibleInterface *> all = Descendants(window);

        QCOMPARE(Names(WithRole(all, QAccessible::StaticText)),
                 (QStringList{"Origem:", "Destino:", u"Concluído:"_qs}));
        QStringList named;
        for (QAccessibleInterface *button : WithRole(all, QAccessible::Button))
            if (!button->text(QAccessible::Name).isEmpty())
                named << button->text(QAccessible::Name);
        QCOMPARE(named, (QStringList{"Converter Tudo", "Converter selecionada", "Escolher pasta",
                                     "Escolher pasta"}));
        const auto checkBoxes = WithRole(all, QAccessible::CheckBox);
        QCOMPARE(Names(checkBoxes), QStringList{u"Conservar cópia das vinhetas em número"_qs});
        QVERIFY(checkBoxes[0]->state().checkable && !checkBoxes[0]->state().checked);
        QCOMPARE(window->childCount(), 1);
        QCOMPARE(window->child(0)->role(), QAccessible::Pane); // the panel holds every control

        const auto bars = WithRole(all, QAccessible::ProgressBar);
        QCOMPARE(bars.size(), size_t(1));
        QAccessibleInterface *gauge = bars[0];
        QCOMPARE(gauge->text(QAccessible::Value), u"0%"_qs);
        QCOMPARE(gauge->valueInterface()->currentValue().toInt(), 0);
        QCOMPARE(gauge->valueInterface()->maximumValue().toInt(), 100);

        // The grid: its column titles and each row's cells.
        const auto tables = WithRole(all, QAccessible::Table);
        QCOMPARE(tables.size(), size_t(1));
        QAccessibleTableInterface *table = tables[0]->tableInterface();
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnDescription(0), u"Spot"_qs);
        QCOMPARE(table->columnDescription(1), u"Nome"_qs);
        const QStringList cells = {"00000001", "Abertura do Jornal", "00000002",
                                   u"Canção da Manhã"_qs};
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                QCOMPARE(table->cellAt(row, column)->text(QAccessible::Name),
                         cells[row * 2 + column]);
        QVERIFY(table->isRowSelected(0));

        // The two edits, origin first, as the window stands them, each named by
        // the label at its left, as is the gauge.
        const auto edits = WithRole(all, QAccessible::EditableText);
        QCOMPARE(edits.size(), size_t(2));
        const std::vector<std::pair<QAccessibleInterface *, QString>> labelled = {
            {edits[0], "Origem:"}, {edits[1], "Destino:"}, {gauge, u"Concluído:"_qs}};
        for (const auto &[field, name] : labelled) {
            QCOMPARE(field->text(QAccessible::Name), name);
            const auto labels = field->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels[0].first->text(QAccessible::Name), name);
        }
        edits[0]->editableTextInterface()->insertText(0, f.Path("origem"));
        edits[1]->editableTextInterface()->insertText(0, f.Path("destino"));
        checkBoxes[0]->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(checkBoxes[0]->state().checked);
        Named(all, "Converter Tudo")
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(f.Presenter->Texts(),
                     std::vector<std::string>{"2 Vinhetas foram convertidas com sucesso!"_ansi});
        QCOMPARE(gauge->text(QAccessible::Value), u"100%"_qs);
        QCOMPARE(gauge->valueInterface()->currentValue().toInt(), 2);
        QCOMPARE(f.Files(f.Path("origem")).size(), 2); // copied, as the box was ticked
        QCOMPARE(f.Files(f.Path("destino")).size(), 2);
    }
};

VCL_TEST_MAIN(TestReading)
#include "tst_reading.moc"
