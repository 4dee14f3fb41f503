// The window closed while "Converter Tudo" copies: the run ends as at a
// termination signal. A program of its own, since that request lasts for the
// life of the process.
#include "rtl/Termination.h"
#include "tests/app/Fixture.h"
#include "tests/common/TestMain.h"

#include <QFileInfo>
#include <unistd.h>

class TestClosing : public QObject {
    Q_OBJECT
private slots:
    void closingTheWindowDuringACopyEndsTheRun() {
        TConverterFixture f;
        const QString origem = f.Path("origem"), destino = f.Path("destino");
        f.MakeFolder(destino);
        f.MakeFolder(origem);
        // Long enough for the progress to show; sparse, so it takes no room.
        f.MakeFile(origem + "/00000001.mp3");
        QVERIFY(truncate(QFile::encodeName(origem + "/00000001.mp3"), qint64(16) << 30) == 0);
        f.MakeFile(origem + "/00000002.mp3");
        f.OpenWindowOn({{"00000001", "Longa", "mp3"}, {"00000002", "Curta", "mp3"}});
        f.Type(f.Window->EdOrigem, origem);
        f.Type(f.Window->EdDestino, destino);
        f.ToggleConservar();
        f.Presenter->OnProgress = [&](qint64, qint64) {
            f.Window->close();
            return true;
        };
        f.Click(f.Window->SbAll);
        QCOMPARE(f.Presenter->ProgressShown, 1);
        QCOMPARE(f.Presenter->Texts(), std::vector<std::string>{}); // no summary
        QCOMPARE(f.Files(destino), QStringList{}); // no partial file, the second row not reached
        QCOMPARE(QFileInfo(origem + "/00000001.mp3").size(), qint64(16) << 30);
        QCOMPARE(f.Window->Progresso->Progress(), 0);
        QVERIFY(!f.Window->isVisible());
        QCOMPARE(TerminationExitCode(), 0);
    }
};

VCL_TEST_MAIN(TestClosing)
#include "tst_closing.moc"
