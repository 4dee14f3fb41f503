/*
 * Drives the converter window as a user would, with key and mouse events sent to the Qt widgets
 * inside its controls. The constructor points the environment at Base.ini; OpenWindowOn then
 * writes the database and that file before it opens the form. Helpers that go through Window need
 * OpenWindow first. Setup steps that fail here stop the run with qFatal.
 */
#include "tests/app/Fixture.h"

#include "forms/Application.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {
// A missing value becomes NULL, an empty one ''. Quotes are doubled, so d'agua gives 'd''agua'.
QByteArray SqlValue(const std::optional<QString> &value) {
    if (!value)
        return "NULL";
    return "'" + QByteArray::fromStdString(QStringToAnsi(*value)).replace("'", "''") + "'";
}
} // namespace

// The INSERTs name no columns, so the given definition must take three values in this order:
// Dispositivo, Nome, Extensao.
QByteArray VinhetasScript(const std::vector<Vinheta> &rows, const char *columns) {
    QByteArray script = QByteArray("CREATE TABLE TB_VINHETAS (") + columns + ");\n";
    for (const Vinheta &row : rows)
        script += "INSERT INTO TB_VINHETAS VALUES (" + SqlValue(row.Dispositivo) + ", " +
                  SqlValue(row.Nome) + ", " + SqlValue(row.Extensao) + ");\n";
    return script;
}

TConverterFixture::TConverterFixture() {
    UseOwnLockFolder();
    qputenv("ZELTO_BASE_INI", Path("Base.ini").toUtf8());
}

TConverterFixture::~TConverterFixture() {
    // Deleting null does nothing, so a test that never opened the window may end here too.
    delete Frm_Converter;
    Frm_Converter = nullptr;
}

QString TConverterFixture::MakeDatabase(const std::vector<Vinheta> &rows, const QString &name) {
    const QString path = Path(name);
    CreateDatabase(path, VinhetasScript(rows));
    return path;
}

void TConverterFixture::WriteConfiguration(const QByteArray &content) {
    QFile file(Path("Base.ini"));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write Base.ini");
}

void TConverterFixture::OpenWindow() {
    Presenter = &InstallScriptedPresenter();
    Application->CreateForm(Frm_Converter);
    Window = Frm_Converter;
    Window->show();
    if (!QTest::qWaitForWindowExposed(Window))
        qFatal("the window did not show");
}

void TConverterFixture::OpenWindowOn(const std::vector<Vinheta> &rows) {
    WriteConfiguration(MakeDatabase(rows).toUtf8() + "\n");
    OpenWindow();
}

void TConverterFixture::Type(TLMDBrowseEdit *edit, const QString &text) {
    // Select-all and Delete empty the field first, so an empty text just clears it.
    auto *line = edit->findChild<QLineEdit *>();
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    // Key by key, with the text a keyboard would send (keyClicks knows ASCII only).
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(line, &press);
        QApplication::sendEvent(line, &release);
    }
}

void TConverterFixture::Click(TSpeedButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

void TConverterFixture::ToggleConservar() {
    // A click without a position lands in the widget's centre, which can lie beyond the label,
    // where QCheckBox ignores it.
    QTest::mouseClick(Window->CbConservar->findChild<QCheckBox *>(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(6, 8));
}

QTableView *TConverterFixture::Grid() const { return Window->DBGrid1->findChild<QTableView *>(); }

void TConverterFixture::ClickRow(int row) {
    QTableView *view = Grid();
    const QModelIndex index = view->model()->index(row, 1);
    // Scrolled first because visualRect is relative to the viewport: an off-screen row would put
    // the click outside it.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(index).center());
}

// Counted from 0; -1 when no cell is current.
int TConverterFixture::CurrentGridRow() const { return Grid()->currentIndex().row(); }

void TConverterFixture::MakeFolder(const QString &path) {
    if (!QDir().mkpath(path))
        qFatal("cannot make the folder %s", qPrintable(path));
}

void TConverterFixture::MakeFile(const QString &path, const QByteArray &content) {
    MakeFolder(QFileInfo(path).path());
    QFile file(path);
    // Empty content is replaced by the file's own name, so a/b.wav holds "b.wav" and this helper
    // cannot make a zero-byte file.
    const QByteArray data = content.isEmpty() ? QFileInfo(path).fileName().toUtf8() : content;
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
}

QStringList TConverterFixture::Files(const QString &folder) const {
    // Hidden and system entries are included so that leftovers show up too; sorting by name keeps
    // comparisons stable.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}
