// "Converter Tudo" through the window onto the disks a station carries its
// audio on: NTFS, exFAT and FAT mounted from small images, and a network
// share mounted by sshfs (as root).
#include "tests/app/Fixture.h"
#include "tests/common/MountedDisk.h"
#include "tests/common/TemporaryFolder.h"
#include "tests/common/TestMain.h"

#include <QDir>
#include <QFile>
#include <map>
#include <memory>

namespace {
// The mounts are shared by all the data rows, so each disk is mounted once. The map owns them.
std::map<TDiskKind, std::unique_ptr<TMountedDisk>> Mounts;

// A file that cannot be opened gives an empty text, which differs from every expected content and
// so fails the comparison.
QString ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace
Q_DECLARE_METATYPE(TDiskKind)

class TestMounted : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before it asks for the data rows, so the map is already filled when
    // convertAllOntoTheDisk_data walks through it.
    void initTestCase() {
        for (const TDiskKind kind :
             {TDiskKind::Ntfs, TDiskKind::Exfat, TDiskKind::Fat, TDiskKind::Sshfs})
            Mounts[kind] = std::make_unique<TMountedDisk>(kind, 16);
    }
    // The mounts are destroyed here, while the test program is still running, and not left to the
    // destruction of globals at exit.
    void cleanupTestCase() { Mounts.clear(); }

    void convertAllOntoTheDisk_data() {
        QTest::addColumn<TDiskKind>("disk");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("replace");
        for (const auto &[kind, disk] : Mounts) {
            const QString name = disk->Name();
            QTest::newRow(qPrintable(name + ": move")) << kind << false << false;
            QTest::newRow(qPrintable(name + ": copy")) << kind << true << false;
            QTest::newRow(qPrintable(name + ": move, replace: Sim")) << kind << false << true;
        }
    }
    void convertAllOntoTheDisk() {
        QFETCH(TDiskKind, disk);
        QFETCH(bool, copy);
        QFETCH(bool, replace);
        const TMountedDisk &mounted = *Mounts.at(disk);
        // A disk that could not be mounted still has its rows; they are reported as skipped with
        // the reason.
        if (!mounted.Unavailable().empty())
            QSKIP(mounted.Unavailable().c_str());
        std::vector<Vinheta> rows = {{"00000001", "Abertura", "mp3"},
                                     {"00000002", "Hora certa", "mp3"},
                                     {"00000003", "Encerramento", "wav"}};
        if (mounted.TakesNonAsciiNames())
            rows.push_back({"00000004", "Canção da manhã", "mp3"});
        TConverterFixture f;
        // Each data row gets a folder of its own on the disk, so targets of an earlier row raise
        // no question in this one.
        TTemporaryFolder destino(QString::fromStdString(mounted.Path()) + "/destino-XXXXXX");
        const QString origem = f.Path("origem");
        QStringList sources, targets;
        for (const Vinheta &row : rows) {
            sources << *row.Dispositivo + "." + *row.Extensao;
            targets << *row.Nome + "." + *row.Extensao;
            f.MakeFile(origem + "/" + sources.back());
        }
        // targets[1] is "Hora certa.mp3" at this point; the list is sorted only after the run. The
        // old file makes the second row ask, which explains the second box expected below.
        if (replace)
            f.MakeFile(destino.filePath(targets[1]), "antigo");
        f.OpenWindowOn(rows);
        f.Type(f.Window->EdOrigem, origem);
        f.Type(f.Window->EdDestino, destino.path());
        if (copy)
            f.ToggleConservar();
        if (replace)
            f.Presenter->Answers = {"Sim"};

        f.Click(f.Window->SbAll);

        QCOMPARE(
            f.Presenter->Texts().back(),
            QStringToAnsi(QString("%1 Vinhetas foram convertidas com sucesso!").arg(rows.size())));
        QCOMPARE(f.Presenter->Boxes.size(), size_t(replace ? 2 : 1));
        targets.sort();
        QCOMPARE(f.Files(destino.path()), targets); // no partial file beside them
        // Each source holds its own name, so this proves that every title received the right file
        // and that "antigo" was replaced.
        for (const Vinheta &row : rows)
            QCOMPARE(ReadAll(destino.filePath(*row.Nome + "." + *row.Extensao)),
                     *row.Dispositivo + "." + *row.Extensao);
        // After a copy all sources remain, already in sorted order because their codes rise; after
        // a move the folder is empty.
        QCOMPARE(f.Files(origem), copy ? sources : QStringList());
    }
};

VCL_TEST_MAIN(TestMounted)
#include "tst_mounted.moc"
