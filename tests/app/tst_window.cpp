// The window as it opens: its layout, its initial state, the keyboard, and
// what FormCreate makes of the configuration file and the database.
#include "tests/app/Fixture.h"
#include "tests/common/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTableView>

// Lets the optional travel through the test data table, so that addColumn can store it and QFETCH
// read it back. It has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {
// Written here in the encoding of the source. The presenter's texts are ANSI strings, so this goes
// through QStringToAnsi before a comparison.
const char *const ConnectFailed = "Não foi possível Conectar com a Base de Dados";
// The database name that the window keeps when the configuration file yields none: no file, a
// folder in its place, no first entry, or a file that cannot be opened.
const char *const StoredName = "/var/lib/zelto/Zeltodb/Zeltodb.gdb";

// The second name carries accents, so a test that reads row 1 of the grid also checks the
// conversion from the database's text.
const std::vector<Vinheta> TwoRows = {{"00000001", "Abertura do Jornal", "mp3"},
                                      {"00000002", "Canção da Manhã", "wav"}};

// The control that has the focus, or its ancestor among the window's controls.
QWidget *FocusedControl(TFrm_Converter *window) {
    // The focus may sit on an inner widget of a composite control, so the walk goes up through the
    // parents until it meets a direct child of Panel1. That child is what the tests compare. With
    // no focus, or with the focus outside the panel, the walk runs out and gives nullptr.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->parentWidget() == window->Panel1)
            return w;
    return nullptr;
}
} // namespace

// Each test builds its own fixture, so files, database and window start afresh. The database and
// the configuration must be ready before the window opens, since that is when FormCreate reads
// them. A slot whose name ends in _data supplies the rows for the slot of the same name without
// the ending.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void opensAtTheStoredPlaceWithEveryControl() {
        TConverterFixture f;
        f.OpenWindowOn(TwoRows);
        TFrm_Converter *w = f.Window;
        QCOMPARE(w->windowTitle(), QStringLiteral("Conversor de Vinhetas"));
        const int textHeight = QFontMetrics(w->font()).height();
        // The stored layout belongs to a font 13 pixels high, and other heights stretch it in
        // proportion, cut to whole pixels. At a height of 16 the width 488 becomes 488 * 16 / 13 =
        // 600 and the height 306 becomes 376. The multiplication comes first, as dividing first
        // would lose the fraction. The window's own position is not scaled.
        auto scaled = [&](int v) { return v * textHeight / 13; };
        QCOMPARE(w->geometry(), QRect(283, 158, scaled(488), scaled(306)));
        QCOMPARE(w->Panel1->geometry(), w->rect());
        const std::vector<std::pair<QWidget *, QRect>> layout = {
            {w->SbAll, {15, 8, 114, 43}},        {w->SbSelecionada, {131, 8, 146, 43}},
            {w->EdOrigem, {320, 8, 163, 21}},    {w->EdDestino, {320, 30, 163, 21}},
            {w->CbConservar, {16, 57, 217, 17}}, {w->DBGrid1, {14, 80, 468, 197}},
            {w->Progresso, {72, 283, 410, 22}}};
        // Position and size are each rounded down by themselves, not derived from a scaled right
        // or bottom edge. At a text height of 16, SbAll's x of 15 becomes 18 and its width of 114
        // becomes 140.
        for (const auto &[control, stored] : layout)
            QCOMPARE(control->geometry(), QRect(scaled(stored.x()), scaled(stored.y()),
                                                scaled(stored.width()), scaled(stored.height())));
        // Labels size themselves to their texts, in the font that stands in.
        for (const auto &[label, place] :
             {std::pair{w->Label1, QPoint(280, 11)}, std::pair{w->Label2, QPoint(280, 34)},
              std::pair{w->Label5, QPoint(16, 287)}})
            QCOMPARE(label->pos(), QPoint(scaled(place.x()), scaled(place.y())));
        QCOMPARE(w->Label5->Caption(), "Concluído:"_ansi);
        QCOMPARE(w->CbConservar->Caption(), "Conservar cópia das vinhetas em número"_ansi);
        QCOMPARE(w->SbAll->Caption(), std::string("Converter Tudo"));
        QCOMPARE(w->SbSelecionada->Caption(), std::string("Converter selecionada"));
        QCOMPARE(w->SbAll->cursor().shape(), Qt::PointingHandCursor);
    }

    void initialStateAndFocus() {
        TConverterFixture f;
        f.OpenWindowOn(TwoRows);
        TFrm_Converter *w = f.Window;
        QVERIFY(f.Presenter->Boxes.empty());
        QCOMPARE(w->EdOrigem->Path(), std::string());
        QCOMPARE(w->EdDestino->Path(), std::string());
        QVERIFY(!w->CbConservar->GetChecked());
        QCOMPARE(w->Progresso->Progress(), 0);
        QCOMPARE(w->Progresso->MinValue(), 0);
        QCOMPARE(w->Progresso->MaxValue(), 100);
        // A window that is not active has no focus widget, so the focus can be checked only after
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(FocusedControl(w), w->DBGrid1);
        // The grid's current row and the query's current record have to agree: row 0 is the record
        // whose name the field reads next.
        QCOMPARE(f.CurrentGridRow(), 0);
        QCOMPARE(w->Q_VinhetasVIN_NOME->AsString(), std::string("Abertura do Jornal"));
    }

    void tabGoesRoundTheFourControls() {
        TConverterFixture f;
        f.OpenWindowOn(TwoRows);
        TFrm_Converter *w = f.Window;
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The focus starts on the grid, the last control in the order, so the first Tab already
        // has to wrap round to EdOrigem. Five presses visit all four controls and end on EdOrigem
        // again, from where Backtab must go back to the grid.
        const std::vector<QWidget *> forward = {w->EdOrigem, w->EdDestino, w->CbConservar,
                                                w->DBGrid1, w->EdOrigem};
        for (QWidget *expected : forward) {
            // The key goes to the widget that really holds the focus, which may lie inside the
            // control, and is looked up again for each press because the press before moved it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(FocusedControl(w), expected);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(FocusedControl(w), w->DBGrid1);
        // The two buttons take no focus at all, which is why they are missing from the round
        // above.
        QCOMPARE(w->SbAll->focusPolicy(), Qt::NoFocus);
        QCOMPARE(w->SbSelecionada->focusPolicy(), Qt::NoFocus);
    }

    void shrinkingCutsOffWithoutScrollBars() {
        TConverterFixture f;
        f.OpenWindowOn(TwoRows);
        TFrm_Converter *w = f.Window;
        // Taken before the resize as the reference: the panel follows the window, but the grid
        // neither shrinks with it nor grows when the window is maximized.
        const QRect grid = w->DBGrid1->geometry();
        w->resize(200, 100);
        QCOMPARE(w->Panel1->size(), QSize(200, 100));
        QCOMPARE(w->DBGrid1->geometry(), grid);
        w->showMaximized();
        QCOMPARE(w->DBGrid1->geometry(), grid);
    }

    void typedTextIsReadUnchanged() {
        TConverterFixture f;
        f.OpenWindowOn(TwoRows);
        // Two blanks in front, one behind and an accent: an edit that trimmed its text or lost the
        // accent in conversion would fail here.
        f.Type(f.Window->EdOrigem, QStringLiteral("  /música/ "));
        QCOMPARE(f.Window->EdOrigem->Path(), "  /música/ "_ansi);
    }

    void gridShowsTheTwoColumnsWithAccents() {
        TConverterFixture f;
        f.OpenWindowOn(TwoRows);
        QAbstractItemModel *model = f.Grid()->model();
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Spot"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("Canção da Manhã"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("00000002"));
    }

    // What FormCreate makes of the configuration file: the database name it
    // leaves and the box it shows.
    void configurationFile_data() {
        QTest::addColumn<std::optional<QByteArray>>("content"); // nullopt: no file
        QTest::addColumn<bool>("folder"); // a folder of the file's name
        QTest::addColumn<QString>("databaseName"); // "@" stands for the test folder
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("connected");
        using C = std::optional<QByteArray>;
        QTest::newRow("no file") << C() << false << StoredName << ConnectFailed << false;
        QTest::newRow("a folder of that name")
            << C() << true << StoredName << ConnectFailed << false;
        // Blanks and tabs round the first line are dropped, and the second line plays no part: the
        // database it names is not the one opened.
        QTest::newRow("tab before, blanks after, more lines")
            << C("\t@/base.gdb   \r\n/other.gdb\r\n") << false << "@/base.gdb"
            << "" << true;
        QTest::newRow("lf") << C("@/base.gdb\nx") << false << "@/base.gdb"
                            << "" << true;
        QTest::newRow("cr") << C("@/base.gdb\rx") << false << "@/base.gdb"
                            << "" << true;
        QTest::newRow("no line end") << C("@/base.gdb") << false << "@/base.gdb"
                                     << "" << true;
        QTest::newRow("inner blanks")
            << C("@/Meus Dados/base.gdb\n") << false << "@/Meus Dados/base.gdb"
            << "" << true;
        QTest::newRow("zero bytes")
            << C("") << false << StoredName << "List index out of bounds (0)" << false;
        // The length is given because a plain literal would end at its first NUL: one NUL and the
        // 10 characters of the name make 11. A NUL at the very front leaves no line to take, hence
        // the index error and not the connection message.
        QTest::newRow("leading nul") << C(QByteArray("\0@/base.gdb", 11)) << false << StoredName
                                     << "List index out of bounds (0)" << false;
        // Here a first line does exist, so there is no index error. The connection is tried and
        // fails, and the good name on the second line is not used instead.
        QTest::newRow("leading line end")
            << C("\n@/base.gdb\n") << false << "" << ConnectFailed << false;
        QTest::newRow("only blanks and tabs")
            << C(" \t \n@/base.gdb") << false << "" << ConnectFailed << false;
        // The mark is not recognised as such: its three bytes are read as three characters and
        // stay in front of the name, so no such database is found.
        QTest::newRow("byte-order mark")
            << C("\xEF\xBB\xBF@/base.gdb\n") << false << "\u00EF\u00BB\u00BF@/base.gdb"
            << ConnectFailed << false;
        // Reading stops at the NUL, so the name before it is whole and usable. The 16 bytes are 10
        // for the name, the NUL, 4 for the word after it and the line end.
        QTest::newRow("inner nul")
            << C(QByteArray("@/base.gdb\0junk\n", 16)) << false << "@/base.gdb"
            << "" << true;
    }
    void configurationFile() {
        QFETCH(std::optional<QByteArray>, content);
        QFETCH(bool, folder);
        QFETCH(QString, databaseName);
        QFETCH(QString, box);
        QFETCH(bool, connected);
        TConverterFixture f;
        // Both databases exist for every row, so whether the window connects depends only on the
        // name it takes from the file.
        f.MakeDatabase(TwoRows, "base.gdb");
        f.MakeFolder(f.Path("Meus Dados"));
        f.MakeDatabase(TwoRows, "Meus Dados/base.gdb");
        if (folder)
            f.MakeFolder(f.Path("Base.ini"));
        // Without a value no file is written at all, which is a different case from a file without
        // content. The sign for the test folder is replaced here in the content and below in the
        // expected name.
        if (content)
            f.WriteConfiguration(QByteArray(*content).replace("@", f.Root().toUtf8()));
        f.OpenWindow();
        QCOMPARE(AnsiToQString(f.Window->DB_Varcel->DatabaseName()),
                 databaseName.replace("@", f.Root()));
        // An empty box column means that no box at all may appear. Otherwise the given text must
        // be the only one.
        std::vector<std::string> expected;
        if (!box.isEmpty())
            expected.push_back(QStringToAnsi(box));
        QCOMPARE(f.Presenter->Texts(), expected);
        QCOMPARE(f.Window->DB_Varcel->Connected(), connected);
        QCOMPARE(f.Window->Q_Vinhetas->Active(), connected);
        QCOMPARE(f.Grid()->model()->rowCount(), connected ? 2 : 0);
        // A failed connection does not keep the window from showing.
        QVERIFY(f.Window->isVisible());
    }

    // The environment names the file as the file system spells it (UTF-8).
    void aConfigurationFileUnderAnAccentedName() {
        TConverterFixture f;
        const QString database = f.MakeDatabase(TwoRows);
        const QString folder = f.Path("joão");
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + "/Base.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(database.toUtf8()) == database.toUtf8().size());
        // Closed before the window opens, so that the content is on disk and no writer holds the
        // file, a state the next test shows to be an error.
        file.close();
        qputenv("ZELTO_BASE_INI", file.fileName().toUtf8());
        f.OpenWindow();
        QCOMPARE(AnsiToQString(f.Window->DB_Varcel->DatabaseName()), database);
        QCOMPARE(f.Presenter->Texts(), std::vector<std::string>{});
        QCOMPARE(f.Grid()->model()->rowCount(), 2);
    }

    void anUnreadableFileGoesToTheErrorBox() {
        TConverterFixture f;
        f.WriteConfiguration("x\n");
        // The handle stays open until the test ends, and so while the window reads its
        // configuration; that is what provokes the error.
        QFile held(f.Path("Base.ini"));
        QVERIFY(held.open(QIODevice::Append)); // another program writing it
        f.OpenWindow();
        QCOMPARE(f.Presenter->Boxes.size(), size_t(1));
        // Reached only when there is exactly one box, since a failed QCOMPARE leaves the test.
        const TBox &box = f.Presenter->Boxes[0];
        QCOMPARE(AnsiToQString(box.Text), "Cannot open file " + f.Path("Base.ini") + ".");
        QCOMPARE(box.Icon, TBoxIcon::Stop);
        QCOMPARE(box.Caption, Application->Title());
        QCOMPARE(f.Window->DB_Varcel->DatabaseName(), std::string(StoredName));
    }

    void aDatabaseWithoutTheTableLeavesTheConnectionOpen() {
        TConverterFixture f;
        // The database can be opened but lacks the table the query reads. The box shows the same
        // connection message, yet only the query stays closed: Connected is true and Active false.
        CreateDatabase(f.Path("empty.gdb"), "CREATE TABLE OUTRA (X INTEGER);");
        f.WriteConfiguration(f.Path("empty.gdb").toUtf8());
        f.OpenWindow();
        QCOMPARE(f.Presenter->Texts(), std::vector<std::string>{QStringToAnsi(ConnectFailed)});
        QVERIFY(f.Window->DB_Varcel->Connected());
        QVERIFY(!f.Window->Q_Vinhetas->Active());
    }

    // A server that never answers: the connect step gives up after the
    // connect timeout, not after the two to three minutes of the system's own
    // retries, and says so with its one message.
    void aServerThatDoesNotAnswer_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("accepts and stays silent") << int(SilentListener::AcceptsAndStaysSilent);
        QTest::newRow("backlog full") << int(SilentListener::BacklogFull);
    }
    void aServerThatDoesNotAnswer() {
        QFETCH(int, kind);
        TConverterFixture f;
        // Must outlive OpenWindow: its name goes into the configuration file, and the connection
        // attempt runs against it.
        const SilentListener listener(static_cast<SilentListener::TKind>(kind));
        f.WriteConfiguration(QByteArray::fromStdString(listener.DatabaseName()));
        qputenv("ZELTO_CONNECT_TIMEOUT", "1");
        QElapsedTimer clock;
        clock.start();
        f.OpenWindow();
        // Cleared before the first check, because a failed check returns at once and would leave
        // the short timeout to the tests that follow.
        qunsetenv("ZELTO_CONNECT_TIMEOUT");
        QCOMPARE(f.Presenter->Texts(), std::vector<std::string>{QStringToAnsi(ConnectFailed)});
        QVERIFY(!f.Window->DB_Varcel->Connected());
        // The limit is in milliseconds: far more than the short timeout needs, but well under the
        // system's own retries.
        QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    }

    void loginsOnARealServer_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("connected");
        QTest::newRow("right password") << QByteArray("brisovant") << true;
        QTest::newRow("wrong password") << QByteArray("errada") << false;
    }
    void loginsOnARealServer() {
        QFETCH(QByteArray, password);
        QFETCH(bool, connected);
        TConverterFixture f;
        const QString database = f.MakeDatabase(TwoRows);
        // Declared after the fixture and therefore destroyed before it. The window would still be
        // connected at that moment, which is why the test deletes it itself at the end.
        FirebirdServer server(f.Path("server"));
        f.WriteConfiguration(QByteArray::fromStdString(server.DatabaseName(database)));
        qputenv("ISC_PASSWORD", password);
        f.OpenWindow();
        qunsetenv("ISC_PASSWORD");
        std::vector<std::string> expected;
        if (!connected)
            expected.push_back(QStringToAnsi(ConnectFailed));
        QCOMPARE(f.Presenter->Texts(), expected); // and no login dialog of any kind
        QCOMPARE(f.Window->DB_Varcel->Connected(), connected);
        QCOMPARE(f.Grid()->model()->rowCount(), connected ? 2 : 0);
        delete Frm_Converter; // detach before the server stops
        // The global would otherwise still point at the deleted window.
        Frm_Converter = nullptr;
    }
};

VCL_TEST_MAIN(TestWindow)
#include "tst_window.moc"
