// "Converter Tudo" and "Converter selecionada" on real databases and real
// folders, driven through the window as a user would.
#include "tests/app/Fixture.h"
#include "tests/common/EventCounter.h"
#include "tests/common/TestMain.h"

#include <QEvent>
#include <QFile>
#include <QTableView>
#include <set>
#include <unistd.h>

namespace {
const char *const Success = "Vinheta convertida com sucesso!";
// These two texts differ in one word, "vinheta" against "música", so a test that compares the last
// box with one of them also proves which branch ran, copy or move.
const char *const CopyFailed = "Não foi possível Converter a vinheta selecionada";
const char *const MoveFailed = "Não foi possível Converter a música selecionada";

// The numbers start at 1 while the vector starts at 0: Numbered(3)[1] is {"00000002", "Vinheta 2",
// "mp3"}. Tests that give an index for a row mean the vector's.
std::vector<Vinheta> Numbered(int count) {
    std::vector<Vinheta> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({QString::asprintf("%08d", i), QString::asprintf("Vinheta %d", i), "mp3"});
    return rows;
}

// A null counts as empty and the dot stays, so a row with code "00000001" and no extension gives
// "00000001.".
QString SourceName(const Vinheta &row) {
    return row.Dispositivo.value_or("") + "." + row.Extensao.value_or("");
}
// The title goes in as it stands, without the replacing of characters that the window does. This
// holds for the plain titles of Numbered; fileNames_data spells its targets out instead.
QString TargetName(const Vinheta &row) {
    return row.Nome.value_or("") + "." + row.Extensao.value_or("");
}

// The index of the button of that caption, to answer a box with.
std::optional<int> Press(const TBox &box, const char *caption) {
    // The captions are compared as text and the first match wins, so a test does not depend on the
    // order of the buttons in the box.
    for (size_t i = 0; i < box.Buttons.size(); ++i)
        if (AnsiToQString(box.Buttons[i]) == QString::fromUtf8(caption))
            return static_cast<int>(i);
    // Without such a button the result is empty, not 0, which would stand for the first button.
    return std::nullopt;
}

// The window on rows whose numbered files lie in "origem" (all but the
// missing ones), with both folder texts typed in.
struct Run : TConverterFixture {
    // The base class is built before these members, so the temporary folder is already there when
    // Path() is called.
    QString Origem = Path("origem"), Destino = Path("destino");

    // The numbers in missing are vector indexes, not spot codes: {2} leaves out the file of the
    // third row, "00000003.mp3".
    explicit Run(const std::vector<Vinheta> &rows, const std::set<int> &missing = {}) {
        MakeFolder(Destino);
        MakeFolder(Origem);
        // MakeFile gets no content here, so each file holds its own name. A test can then read a
        // target and tell which source it came from.
        for (size_t i = 0; i < rows.size(); ++i)
            if (!missing.count(static_cast<int>(i)))
                MakeFile(Origem + "/" + SourceName(rows[i]));
        OpenWindowOn(rows);
        Type(Window->EdOrigem, Origem);
        Type(Window->EdDestino, Destino);
    }
    // The presenter keeps its texts as ANSI bytes. They are converted here so that they compare
    // with the accented literals of the tests.
    QStringList Texts() const {
        QStringList texts;
        for (const std::string &text : Presenter->Texts())
            texts << AnsiToQString(text);
        return texts;
    }
};
} // namespace

// Each test builds its own fixture, with its own folder, database and window, so none depends on
// what another left behind or on the order in which they run.
class TestCommands : public QObject {
    Q_OBJECT
private slots:
    // With both texts empty the origin is asked for first, and that is the sole box. The two
    // messages about the destination differ in one capital, "vinhetas" against "Vinhetas", and the
    // comparison is exact.
    void emptyFolderTextsStopBothCommands_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("origem");
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QString>("message");
        QTest::newRow("all: both empty") << true << ""
                                         << ""
                                         << "É necessário informar a Origem das vinhetas!";
        QTest::newRow("all: no destination") << true << "x"
                                             << ""
                                             << "É necessário informar o Destino das vinhetas!";
        QTest::newRow("selected: both empty") << false << ""
                                              << ""
                                              << "É necessário informar a Origem das vinhetas!";
        QTest::newRow("selected: no destination")
            << false << "x"
            << ""
            << "É necessário informar o Destino das Vinhetas!";
    }
    void emptyFolderTextsStopBothCommands() {
        QFETCH(bool, all);
        QFETCH(QString, origem);
        QFETCH(QString, destino);
        QFETCH(QString, message);
        TConverterFixture f;
        f.OpenWindowOn(Numbered(3));
        // 40 is a mark that no step of a run over three rows would leave. Finding it again
        // afterwards, with the maximum still at 100, shows that the command stopped before it
        // touched the gauge.
        f.Window->Progresso->SetProgress(40);
        if (!origem.isEmpty())
            f.Type(f.Window->EdOrigem, origem);
        if (!destino.isEmpty())
            f.Type(f.Window->EdDestino, destino);
        f.Click(all ? f.Window->SbAll : f.Window->SbSelecionada);
        // The whole list is compared, so a second box after the first complaint would fail the
        // test too.
        QCOMPARE(f.Presenter->Texts(), std::vector<std::string>{QStringToAnsi(message)});
        QCOMPARE(f.Window->Progresso->Progress(), 40);
        QCOMPARE(f.Window->Progresso->MaxValue(), 100);
        QCOMPARE(f.CurrentGridRow(), 0);
    }

    void withoutAConnection() {
        TConverterFixture f;
        f.WriteConfiguration(f.Path("missing.gdb").toUtf8());
        f.OpenWindow();
        // The origin must be a folder that exists, or the command would stop at its folder check
        // and never reach the closed dataset.
        f.Type(f.Window->EdOrigem, f.Root());
        f.Type(f.Window->EdDestino, f.Path("destino"));
        f.Window->Progresso->SetProgress(30);
        f.Click(f.Window->SbAll);
        // The first box came from opening the window on a database that is not there; the second
        // is the command's own.
        QCOMPARE(f.Presenter->Boxes.size(), size_t(2));
        const TBox &error = f.Presenter->Boxes[1];
        QCOMPARE(error.Text,
                 std::string("Q_Vinhetas: Cannot perform this operation on a closed dataset."));
        QCOMPARE(error.Icon, TBoxIcon::Stop);
        // The mark of 30 is gone: unlike the checks of the folder texts, this failure does not
        // leave the gauge as it was.
        QCOMPARE(f.Window->Progresso->Progress(), 0);
        QVERIFY(f.Window->isVisible());
    }

    void noVignetteSelected_data() {
        QTest::addColumn<bool>("connected");
        QTest::newRow("no connection") << false;
        QTest::newRow("no rows") << true;
    }
    // A closed dataset and an empty one must give the same answer here, whereas "Converter Tudo"
    // without a connection shows the dataset's error instead.
    void noVignetteSelected() {
        QFETCH(bool, connected);
        TConverterFixture f;
        f.MakeFolder(f.Path("origem"));
        if (connected)
            f.OpenWindowOn({});
        else {
            f.WriteConfiguration(f.Path("missing.gdb").toUtf8());
            f.OpenWindow();
            f.Presenter->Boxes.clear(); // the connection's message
        }
        // This folder was made above, so the origin check passes and the missing selection is what
        // stops the command.
        f.Type(f.Window->EdOrigem, f.Path("origem"));
        f.Type(f.Window->EdDestino, f.Path("destino"));
        f.Window->Progresso->SetProgress(30);
        f.Click(f.Window->SbSelecionada);
        QCOMPARE(f.Presenter->Texts(), std::vector<std::string>{"Nenhuma vinheta selecionada!"});
        QCOMPARE(f.Window->Progresso->Progress(), 30);
    }

    // A typo, a blank, "~" (not the home folder: the text is taken as it
    // stands), a file: no row is visited, nothing moves, the gauge stays.
    void anOriginThatNamesNoFolderStopsBothCommands_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("origem"); // under the fixture's folder
        QTest::addColumn<QString>("message");
        for (const bool all : {true, false}) {
            const char *command = all ? "Converter Tudo" : "Converter selecionada";
            // The message is turned into a QString because the column was declared so: the
            // streamed type has to match the column's. Its %1 stays open until the test knows the
            // full path.
            auto row = [&](const char *name, const QString &origem, const char *message) {
                QTest::addRow("%s, %s", name, command) << all << origem << QString(message);
            };
            row("a typo", "origme", "A pasta de Origem \"%1\" não existe!");
            row("a trailing blank", "origem ", "A pasta de Origem \"%1\" não existe!");
            row("the home folder", "~/origem", "A pasta de Origem \"%1\" não existe!");
            row("a file", "origem/00000001.mp3", "A pasta de Origem \"%1\" não existe!");
            if (geteuid() != 0) // root may search any folder
                row("a folder that cannot be searched", "fechada",
                    "Não é possível ler a pasta de Origem \"%1\"!");
        }
    }
    void anOriginThatNamesNoFolderStopsBothCommands() {
        QFETCH(bool, all);
        QFETCH(QString, origem);
        QFETCH(QString, message);
        Run r(Numbered(3));
        r.MakeFolder(r.Path("fechada"));
        // Read permission without the execute bit lets the owner list the folder but not reach
        // what is in it, which is the case with a message of its own.
        QVERIFY(QFile::setPermissions(r.Path("fechada"), QFile::ReadOwner));
        const QByteArray home = qgetenv("HOME");
        // With HOME set to the fixture's folder, "~/origem" would name a real folder if the tilde
        // were expanded, and the run would go through. The test can therefore tell expansion from
        // the text taken as typed.
        qputenv("HOME", r.Root().toUtf8()); // where "origem" is
        // The second row is selected so that a walk over the rows, or a return to the first one,
        // would show in the grid afterwards.
        r.ClickRow(1);
        r.Window->Progresso->SetProgress(40);
        // The tilde text is typed bare, since a path put before it would leave nothing to expand.
        // The others become full paths below the fixture's folder.
        const QString typed = origem.startsWith('~') ? origem : r.Path(origem);
        r.Type(r.Window->EdOrigem, typed);
        r.Click(all ? r.Window->SbAll : r.Window->SbSelecionada);
        // HOME goes back before the comparisons, because a failing QCOMPARE returns from the
        // function at once and would leave the changed value to the tests that follow.
        qputenv("HOME", home);
        QCOMPARE(r.Texts(), QStringList{message.arg(typed)});
        QCOMPARE(r.Window->Progresso->Progress(), 40);
        QCOMPARE(r.Window->Progresso->MaxValue(), 100);
        QCOMPARE(r.CurrentGridRow(), 1);
        QCOMPARE(r.Files(r.Origem).size(), 3);
        QVERIFY(r.Files(r.Destino).isEmpty());
        QVERIFY(QFile::setPermissions(r.Path("fechada"),
                                      QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner));
    }

    // Data from Windows: a row whose extension is "MP3" finds "00000001.mp3".
    // Where two names answer, none is taken: the box names them and the row fails.
    void twoFilesThatDifferOnlyInLetterCaseFailTheRow_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("failure");
        QTest::newRow("Converter Tudo")
            << true << false << "1 arquivos não puderam ser convertidos!";
        QTest::newRow("Converter selecionada, copy") << false << true << CopyFailed;
        QTest::newRow("Converter selecionada, move") << false << false << MoveFailed;
    }
    void twoFilesThatDifferOnlyInLetterCaseFailTheRow() {
        QFETCH(bool, all);
        QFETCH(bool, copy);
        QFETCH(QString, failure);
        // Both rows are named as missing, so that Run makes no file for them and the loop below
        // alone decides which spellings exist.
        Run r({{"00000001", "Abertura", "MP3"}, {"00000002", "Vinheta 2", "mp3"}}, {0, 1});
        // Row 1 asks for "00000001.MP3": neither of its two files has that exact name and both
        // match without regard to case. Row 2 asks for "00000002.mp3" and has a single candidate,
        // so it can still be converted.
        for (const char *name : {"00000001.mP3", "00000001.Mp3", "00000002.Mp3"})
            r.MakeFile(r.Origem + "/" + name);
        if (copy)
            r.ToggleConservar();
        r.Click(all ? r.Window->SbAll : r.Window->SbSelecionada);
        // The names in the box are in sorted order, capital "M" before small "m", and not in the
        // order in which the files were made.
        QCOMPARE(r.Texts(),
                 (QStringList{"Há mais de um arquivo da vinheta na Origem: \"00000001.Mp3\" e "
                              "\"00000001.mP3\"!",
                              failure}));
        // "Converter Tudo" goes on after the failed row and moves the second file. "Converter
        // selecionada" works on the first row alone, so the second file stays.
        QCOMPARE(r.Files(r.Origem), (QStringList{"00000001.Mp3", "00000001.mP3"} +
                                     (all ? QStringList{} : QStringList{"00000002.Mp3"})));
        QCOMPARE(r.Files(r.Destino), all ? QStringList{"Vinheta 2.mp3"} : QStringList{});
        // A failed row still moves the gauge: 2 of 2 rows for the whole run, the full 100 for the
        // single one.
        QCOMPARE(r.Window->Progresso->Progress(), all ? 2 : 100);
    }

    void convertAll_data() {
        // The indexes in missing count from 0: {1, 4} leaves out "00000002.mp3" and
        // "00000005.mp3".
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("missing");
        QTest::addColumn<bool>("copy");
        QTest::newRow("empty table") << 0 << QList<int>{} << false;
        QTest::newRow("all present, moved") << 5 << QList<int>{} << false;
        QTest::newRow("all present, copied") << 5 << QList<int>{} << true;
        QTest::newRow("two missing") << 5 << QList<int>{1, 4} << false;
    }
    void convertAll() {
        QFETCH(int, rows);
        QFETCH(QList<int>, missing);
        QFETCH(bool, copy);
        const std::vector<Vinheta> vinhetas = Numbered(rows);
        Run r(vinhetas, {missing.begin(), missing.end()});
        if (copy)
            r.ToggleConservar();
        r.Click(r.Window->SbAll);
        // A row without a file counts as converted. With two of five missing, three files arrive
        // and the message still says 5.
        QCOMPARE(r.Texts(),
                 QStringList{QString("%1 Vinhetas foram convertidas com sucesso!").arg(rows)});
        QStringList moved, left;
        for (int i = 0; i < rows; ++i) {
            const bool present = !missing.contains(i);
            if (present)
                moved << TargetName(vinhetas[i]);
            if (present && copy)
                left << SourceName(vinhetas[i]);
        }
        // Row order is number order here, yet titles sort as text: with ten rows or more, "Vinheta
        // 10" would come before "Vinheta 2".
        moved.sort();
        QCOMPARE(r.Files(r.Destino), moved);
        QCOMPARE(r.Files(r.Origem), left);
        QCOMPARE(r.Window->Progresso->MaxValue(), rows);
        QCOMPARE(r.Window->Progresso->Progress(), rows);
        // An empty table gives a maximum of 0, for which the percentage must come out as 0 and not
        // as a division by zero.
        QCOMPARE(r.Window->Progresso->PercentDone(), rows ? 100 : 0);
        // The walk ends on the last row and leaves it current, in the grid and in the dataset
        // alike. With no rows, rows - 1 is -1, which stands for no current row.
        QCOMPARE(r.CurrentGridRow(), rows - 1);
        QCOMPARE(r.Window->Q_Vinhetas->CurrentRow(), rows - 1);

        // After a copy the sources are still there, so a second run would ask about each existing
        // target, and no answers are prepared for that.
        if (copy)
            return;
        // A second run finds nothing left to move and still counts every row.
        r.Presenter->Boxes.clear();
        r.Click(r.Window->SbAll);
        QCOMPARE(r.Texts(),
                 QStringList{QString("%1 Vinhetas foram convertidas com sucesso!").arg(rows)});
        QCOMPARE(r.Files(r.Destino), moved);
    }

    void failedTransfersAreCountedAndTheWalkGoesOn() {
        const std::vector<Vinheta> vinhetas = Numbered(5);
        // Three outcomes meet in one run: row 3 has no file, rows 1 and 4 find their target taken,
        // and rows 2 and 5 are moved.
        Run r(vinhetas, {2});
        for (int i : {0, 3})
            r.MakeFile(r.Destino + "/" + TargetName(vinhetas[i]), "kept");
        // One answer for each question, used up in row order: the first for row 1, the second for
        // row 4.
        r.Presenter->Answers = {"Não"_ansi, "Não"_ansi};
        r.Click(r.Window->SbAll);
        const QStringList texts = r.Texts();
        QCOMPARE(texts.size(), 3); // two replace questions, then the summary
        // The count is 2 and not 3, since the missing file of row 3 is no failure. One failure is
        // enough to replace the message of success.
        QCOMPARE(texts.last(), QStringLiteral("2 arquivos não puderam ser convertidos!"));
        QCOMPARE(r.Files(r.Origem),
                 (QStringList{SourceName(vinhetas[0]), SourceName(vinhetas[3])}));
        QFile kept(r.Destino + "/" + TargetName(vinhetas[0]));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
        // Moved, missing and refused rows all advance the gauge, so it ends full even after
        // failures.
        QCOMPARE(r.Window->Progresso->Progress(), 5);
    }

    // The first row takes the file away, so the second finds none and counts as converted like any
    // other missing file. That is why the summary says 2 while one target exists.
    void oneSpotCodeTwiceMovesOnce() {
        const std::vector<Vinheta> vinhetas = {{"00000007", "Primeira", "mp3"},
                                               {"00000007", "Segunda", "mp3"}};
        Run r(vinhetas);
        r.Click(r.Window->SbAll);
        QCOMPARE(r.Texts(), QStringList{"2 Vinhetas foram convertidas com sucesso!"});
        QCOMPARE(r.Files(r.Destino), QStringList{"Primeira.mp3"});
    }

    void oneTargetNameTwiceAsksBeforeReplacing_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("summary");
        // The content tells who won, as each source holds its own name: "00000002.mp3" after a
        // replacement, "00000001.mp3" when the first file was kept.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("replace") << "Sim"
                                 << "2 Vinhetas foram convertidas com sucesso!"
                                 << QByteArray("00000002.mp3");
        QTest::newRow("keep") << "Não"
                              << "1 arquivos não puderam ser convertidos!"
                              << QByteArray("00000001.mp3");
    }
    void oneTargetNameTwiceAsksBeforeReplacing() {
        QFETCH(QString, answer);
        QFETCH(QString, summary);
        QFETCH(QByteArray, content);
        Run r({{"00000001", "Igual", "mp3"}, {"00000002", "Igual", "mp3"}});
        // One answer is enough: row 1 finds the target free, and only row 2 meets "Igual.mp3".
        r.Presenter->Answers = {QStringToAnsi(answer)};
        r.Click(r.Window->SbAll);
        QCOMPARE(r.Texts().size(), 2);
        QCOMPARE(r.Texts().last(), summary);
        QFile target(r.Destino + "/Igual.mp3");
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), content);
    }

    // The box is read anew for each row; the gauge counts the rows done.
    void eachRowReadsTheCheckBoxAndAdvancesTheGauge() {
        const std::vector<Vinheta> vinhetas = Numbered(4);
        Run r(vinhetas);
        // A target already there for the third row raises a question in the middle of the run,
        // which gives the test a moment to look at the gauge and change the check box.
        r.MakeFile(r.Destino + "/" + TargetName(vinhetas[2]), "old");
        int progressAtQuestion = -1, percentAtQuestion = -1;
        r.Presenter->OnBox = [&](const TBox &box) -> std::optional<int> {
            // The summary passes through this handler too. Without the guard it would overwrite
            // the values taken at the question and toggle the box a second time.
            if (progressAtQuestion < 0) {
                progressAtQuestion = r.Window->Progresso->Progress();
                percentAtQuestion = r.Window->Progresso->PercentDone();
                r.ToggleConservar(); // from here on, copy
            }
            return Press(box, "Sim");
        };
        r.Click(r.Window->SbAll);
        // During the third row the gauge stands at 2 of 4, or 50 percent: a row is counted when it
        // is done, not when it starts.
        QCOMPARE(progressAtQuestion, 2);
        QCOMPARE(percentAtQuestion, 50);
        QCOMPARE(r.Texts().last(), QStringLiteral("4 Vinhetas foram convertidas com sucesso!"));
        // Rows 1 to 3 were moved (row 3's verb was read before its question), row 4 copied.
        QCOMPARE(r.Files(r.Origem), QStringList{SourceName(vinhetas[3])});
        QCOMPARE(r.Files(r.Destino).size(), 4);
    }

    void aLongListRepaintsTheGaugeOncePerPercent() {
        TConverterFixture f;
        f.OpenWindowOn(Numbered(2000));
        // The origin exists but stays empty, so all 2000 rows count as missing and the test
        // measures the walk and its painting, not the moving of files.
        f.MakeFolder(f.Path("origem"));
        f.Type(f.Window->EdOrigem, f.Path("origem"));
        f.Type(f.Window->EdDestino, f.Path("destino"));
        // Counting starts here, after the window has opened and the texts are typed, so those
        // earlier paints are left out.
        TEventCounter paints(f.Window->Progresso, QEvent::Paint);
        f.Click(f.Window->SbAll);
        // 101 is one paint for each value from 0 to 100 percent. With 2000 rows a percent is 20
        // rows, so a paint for each row would go far beyond the limit.
        QVERIFY2(paints.Count <= 101, qPrintable(QString::number(paints.Count)));
        QCOMPARE(f.Presenter->Texts(),
                 std::vector<std::string>{"2000 Vinhetas foram convertidas com sucesso!"});
        QCOMPARE(f.CurrentGridRow(), 1999);
        QCOMPARE(f.Window->Progresso->Progress(), 2000);
    }

    void convertSelected_data() {
        QTest::addColumn<bool>("copy");
        QTest::newRow("copy") << true;
        QTest::newRow("move") << false;
    }
    void convertSelected() {
        QFETCH(bool, copy);
        const std::vector<Vinheta> vinhetas = Numbered(3);
        Run r(vinhetas);
        if (copy)
            r.ToggleConservar();
        // A click in the grid must move the dataset as well, since the command's result is checked
        // against the row that was clicked.
        r.ClickRow(1);
        QCOMPARE(r.Window->Q_Vinhetas->CurrentRow(), 1);
        int progressAtMessage = -1;
        r.Presenter->OnBox = [&](const TBox &box) -> std::optional<int> {
            progressAtMessage = r.Window->Progresso->Progress();
            return Press(box, "Sim");
        };
        r.Click(r.Window->SbSelecionada);
        QCOMPARE(r.Texts(), QStringList{Success});
        QCOMPARE(progressAtMessage, 100); // the gauge moves before the message
        QCOMPARE(r.Files(r.Destino), QStringList{TargetName(vinhetas[1])});
        QCOMPARE(r.Files(r.Origem).contains(SourceName(vinhetas[1])), copy);
        QCOMPARE(r.Files(r.Origem).size(), copy ? 3 : 2);
        // Unlike the whole run, the single conversion does not move on: the same row stays
        // selected, which the second click below relies on.
        QCOMPARE(r.CurrentGridRow(), 1);

        // A second click: moved away, the file is missing; copied, it asks.
        r.Presenter->Boxes.clear();
        r.Click(r.Window->SbSelecionada);
        // The last text is taken because the copy adds a replace question before it, answered
        // "Sim" by the handler still in place.
        QCOMPARE(r.Texts().last(), QString(Success));
        // A missing file gives the message of success but puts the gauge at 0, so the gauge is
        // what tells it apart from a real transfer.
        QCOMPARE(r.Window->Progresso->Progress(), copy ? 100 : 0);
    }

    void aFailedTransferShowsItsBranchMessageThenTheGauge_data() {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("message");
        QTest::newRow("copy") << true << CopyFailed;
        QTest::newRow("move") << false << MoveFailed;
    }
    // The order is the reverse of a success: there the gauge is at 100 when the message appears,
    // here it is still at 0 and fills after the box closes.
    void aFailedTransferShowsItsBranchMessageThenTheGauge() {
        QFETCH(bool, copy);
        QFETCH(QString, message);
        const std::vector<Vinheta> vinhetas = Numbered(1);
        Run r(vinhetas);
        r.MakeFile(r.Destino + "/" + TargetName(vinhetas[0]), "old");
        if (copy)
            r.ToggleConservar();
        // The handler records the gauge at each box. The first value belongs to the replace
        // question and the last to the failure message, which is the one checked.
        std::vector<int> progress;
        r.Presenter->OnBox = [&](const TBox &box) -> std::optional<int> {
            progress.push_back(r.Window->Progresso->Progress());
            return Press(box, "Não"); // keep the existing file
        };
        r.Click(r.Window->SbSelecionada);
        QCOMPARE(r.Texts().size(), 2);
        QCOMPARE(r.Texts().last(), message);
        QCOMPARE(progress.back(), 0);
        QCOMPARE(r.Window->Progresso->Progress(), 100);
        QCOMPARE(r.Files(r.Origem), QStringList{SourceName(vinhetas[0])});
    }

    void theSelectedGaugeIsLimitedByTheLastRun_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("percent");
        // The maximum left by "Converter Tudo" stays in force and the single conversion sets the
        // gauge to 100. With a maximum of 37 that is cut to 37, or 100 percent; with 250 it stays
        // 100, or 40 percent.
        QTest::newRow("37 rows") << 37 << 37 << 100;
        QTest::newRow("250 rows") << 250 << 100 << 40;
    }
    void theSelectedGaugeIsLimitedByTheLastRun() {
        QFETCH(int, rows);
        QFETCH(int, progress);
        QFETCH(int, percent);
        Run r(Numbered(rows));
        // Copying keeps the sources. After a move the last row would have no file, and the second
        // command would leave the gauge at 0.
        r.ToggleConservar();
        r.Click(r.Window->SbAll);
        // The run leaves the last row current, so the next command works on it without a click.
        QCOMPARE(r.CurrentGridRow(), rows - 1);
        r.Presenter->Answers = {"Sim"}; // the last row's copy asks to be replaced
        r.Click(r.Window->SbSelecionada);
        QCOMPARE(r.Texts().last(), QString(Success));
        QCOMPARE(r.Window->Progresso->Progress(), progress);
        QCOMPARE(r.Window->Progresso->PercentDone(), percent);
    }

    // The three names of one row, seen through the file that each command copies.
    void fileNames_data() {
        QTest::addColumn<bool>("all"); // "Converter Tudo", else "Converter selecionada"
        QTest::addColumn<Vinheta>("row");
        QTest::addColumn<QString>("origemSuffix");
        QTest::addColumn<QString>("destinoSuffix");
        QTest::addColumn<QStringList>("sources"); // files made in the origin folder
        QTest::addColumn<QStringList>("targets"); // files found in the destination afterwards
        QTest::addColumn<QString>("message");
        // The message is "Converter selecionada"'s; "Converter Tudo" sums up its one row.
        auto row = [](const char *name, Vinheta v, QStringList sources, QStringList targets,
                      const char *message = Success, QString origem = "", QString destino = "") {
            // The text of success stands for both outcomes: any other message means that the one
            // row failed, and "Converter Tudo" then reports a count of 1.
            const QString all = QString(message) == Success
                                    ? "1 Vinhetas foram convertidas com sucesso!"
                                    : "1 arquivos não puderam ser convertidos!";
            QTest::addRow("%s, Converter Tudo", name)
                << true << v << origem << destino << sources << targets << all;
            QTest::addRow("%s, Converter selecionada", name)
                << false << v << origem << destino << sources << targets << QString(message);
        };
        row("plain", {"00000001", "Abertura", "mp3"}, {"00000001.mp3"}, {"Abertura.mp3"});
        // Each character that is replaced gives one blank and neighbours are not merged, so "//"
        // becomes two blanks.
        row("adjacent ones", {"00000001", "AC/DC//Ao vivo", "mp3"}, {"00000001.mp3"},
            {"AC DC  Ao vivo.mp3"});
        // Nine characters in the title, nine blanks in the target.
        row("only the nine", {"00000001", "\\/:*?\"<>|", "mp3"}, {"00000001.mp3"},
            {"         .mp3"});
        row("a trailing one", {"00000001", "Rock?", "mp3"}, {"00000001.mp3"}, {"Rock .mp3"});
        row("dots stay", {"00000001", "Fim.", "mp3"}, {"00000001.mp3"}, {"Fim..mp3"});
        row("blanks stay", {"00000001", " Jingle ", "mp3"}, {"00000001.mp3"}, {" Jingle .mp3"});
        // The replacement applies to the target name alone. The source is looked up with its
        // extension as stored, "m:3", and arrives as "m 3".
        row("the nine in the extension", {"00000001", "Abertura", "m:3"}, {"00000001.m:3"},
            {"Abertura.m 3"});
        row("empty extension", {"00000001", "Abertura", std::nullopt}, {"00000001."},
            {"Abertura."});
        row("empty title", {"00000001", std::nullopt, "mp3"}, {"00000001.mp3"}, {".mp3"});
        row("accented letters", {"00000001", "Canção de Verão", "mp3"}, {"00000001.mp3"},
            {"Canção de Verão.mp3"});
        // A code with a wildcard finds nothing, not even the file that bears exactly that name,
        // and the row counts as missing.
        row("wildcards in the spot code", {"0000000?", "Abertura", "mp3"},
            {"00000001.mp3", "0000000?.mp3"}, {});
        // The source name shrinks to ".", which names the origin folder itself. It is treated as
        // no file and the row counts as missing.
        row("all three empty", {std::nullopt, std::nullopt, std::nullopt}, {"00000001.mp3"}, {});
        row("origin ending in the separator", {"00000001", "Abertura", "mp3"}, {"00000001.mp3"},
            {"Abertura.mp3"}, Success, "/");
        // "../fora.mp3" would reach the file that the test puts beside the origin folder. It must
        // not be copied, and the row counts as missing.
        row("a separator in the spot code", {"../fora", "Abertura", "mp3"}, {"00000001.mp3"}, {});
        // The target takes its extension from the row and not from the file on disk, hence "MP3"
        // here and "mp3" in the next case.
        row("another letter case in the row", {"00000001", "Abertura", "MP3"}, {"00000001.mp3"},
            {"Abertura.MP3"});
        row("another letter case on disk", {"00000001", "Canção", "mp3"}, {"00000001.MP3"},
            {"Canção.mp3"});
        // Two files answer, yet an exact match settles it, so the box about several files does not
        // appear.
        row("the exact name before another case", {"00000001", "Abertura", "mp3"},
            {"00000001.MP3", "00000001.mp3"}, {"Abertura.mp3"});
        row("a folder in another case is no file", {"00000001", "Abertura", "mp3"},
            {"00000001.MP3/x"}, {});
        // Title "." and an empty extension join to "..", the parent of the destination. The source
        // does exist here, so the row fails instead of counting as missing.
        row("a title that names the parent folder", {"00000001", ".", std::nullopt}, {"00000001."},
            {}, CopyFailed);
    }
    void fileNames() {
        QFETCH(bool, all);
        QFETCH(Vinheta, row);
        QFETCH(QString, origemSuffix);
        QFETCH(QString, destinoSuffix);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, targets);
        QFETCH(QString, message);
        TConverterFixture f;
        const QString origem = f.Path("origem"), destino = f.Path("destino");
        f.MakeFolder(destino);
        f.MakeFolder(origem);
        for (const QString &source : sources)
            f.MakeFile(origem + "/" + source);
        f.MakeFile(f.Path("fora.mp3")); // beside the origin folder
        f.OpenWindowOn({row});
        f.Type(f.Window->EdOrigem, origem + origemSuffix);
        f.Type(f.Window->EdDestino, destino + destinoSuffix);
        // Copying fits both commands with one expected failure text, CopyFailed, and leaves the
        // sources in place.
        f.ToggleConservar();
        f.Click(all ? f.Window->SbAll : f.Window->SbSelecionada);
        QCOMPARE(AnsiToQString(f.Presenter->Boxes.back().Text), message);
        QCOMPARE(f.Files(destino), targets);
        // Anything written outside the destination, such as into its parent, would show here as
        // one more name beside the configuration, the database and the planted file.
        QCOMPARE(f.Files(f.Root()), (QStringList{"Base.ini", "base.gdb", "fora.mp3"}));
    }
};

VCL_TEST_MAIN(TestCommands)
#include "tst_commands.moc"
