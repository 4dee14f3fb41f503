// Faults that disks give now and then, injected by strace into one transfer
// run by shell-transfer: a copy call or a write that answers 0, a source that
// cannot be removed, a sync that fails on a nearly full disk. The transfer ends as it should, with
// the box that tells why, nothing is lost and no partial file is left.
#include "shell/FileTransfer.h"
#include "tests/common/MountedDisk.h"
#include "tests/common/ScriptedPresenter.h"
#include "tests/common/TemporaryFolder.h"
#include "tests/shell/ShellTests.h"

#include <QDirIterator>
#include <QTest>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {
// Where the target goes; the source is always on the root disk.
enum class Place { RootDisk, Memory, NearlyFullFat };
const QString FullDisk = "Não há espaço suficiente no disco.",
              DiskError = "Erro de leitura ou de gravação no disco.";
constexpr int DiskMegabytes = 32;
// What a nearly full disk has left: less than a copy's chunk, more than its file.
constexpr unsigned long long NearlyFullRoom = 2 << 20;
constexpr char SourceMark[] = "SOURCE"; // stands for the source's path in an injection

struct Fault {
    std::string Verb; // "copy" or "move"
    Place Destination;
    bool OldTarget;
    size_t Size;
    std::vector<std::string> Injection; // strace's arguments
    QString Box; // a piece of the failure's box; empty when the transfer is done
};

std::unique_ptr<TMountedDisk> NearlyFullFat;
int WritesBefore = 0; // the program's write() calls before a transfer starts

// Why the destination cannot be had, or nothing.
QString Unavailable(Place place) {
    if (place == Place::NearlyFullFat)
        return QString::fromStdString(NearlyFullFat->Unavailable());
    struct stat temporary, memory;
    if (place == Place::Memory &&
        (stat(QDir::tempPath().toUtf8(), &temporary) != 0 || stat("/dev/shm", &memory) != 0 ||
         temporary.st_dev == memory.st_dev))
        return "/dev/shm and the temporary folder are on one file system";
    return {};
}

QString Root(Place place) {
    if (place == Place::RootDisk)
        return QDir::tempPath();
    if (place == Place::Memory)
        return "/dev/shm";
    return QString::fromStdString(NearlyFullFat->Path());
}

// Fills the disk until less than a chunk is free.
bool FillNearly(const std::string &folder) {
    struct statvfs room;
    if (statvfs(folder.c_str(), &room) != 0)
        return false;
    const unsigned long long free = room.f_bavail * room.f_frsize;
    if (free > NearlyFullRoom)
        Write(folder + "/enchimento", std::string(free - NearlyFullRoom, 'x'));
    return statvfs(folder.c_str(), &room) == 0 && room.f_bavail * room.f_frsize < (4 << 20) &&
           room.f_bavail * room.f_frsize > (1 << 20);
}

// How many write() calls the program makes before a transfer starts (its
// first getppid() mark): none in a plain build, some in a sanitized one,
// whose run time writes too.
int WritesBeforeTheTransfer() {
    const TTemporaryFolder folder;
    const std::string log = folder.path().toStdString() + "/trace";
    Spawn({"strace", "-qq", "-o", log, "-e", "trace=write,getppid", SHELL_TRANSFER, "copy",
           "/nowhere/a", "/nowhere/b"});
    std::ifstream trace(log);
    int writes = 0;
    for (std::string line; std::getline(trace, line) && !line.starts_with("getppid(");)
        writes += line.starts_with("write(");
    return writes;
}

// The injection with each "{N}" read as the transfer's own Nth write().
std::string AtTransfersWrites(const std::string &injection, int before) {
    std::string shifted;
    for (size_t at = 0; at < injection.size();) {
        const size_t open = injection.find('{', at), close = injection.find('}', open);
        if (open == std::string::npos || close == std::string::npos) {
            shifted += injection.substr(at);
            break;
        }
        shifted += injection.substr(at, open - at) +
                   std::to_string(before + std::stoi(injection.substr(open + 1, close - open - 1)));
        at = close + 1;
    }
    return shifted;
}

// Why a transfer from the root disk into memory (/dev/shm) cannot be traced, or nothing.
QString CannotTraceIntoMemory() {
    if (QString reason; !StraceCanInject(reason))
        return reason;
    return Unavailable(Place::Memory);
}

// An origin folder on the root disk and a destination folder in memory.
struct IntoMemory {
    TTemporaryFolder Origin{QDir::tempPath() + "/faults-XXXXXX"};
    TTemporaryFolder Destination{"/dev/shm/faults-XXXXXX"};
};

std::set<std::string> Names(const QString &folder) {
    std::set<std::string> names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext())
        names.insert(it.next().mid(folder.size() + 1).toStdString());
    return names;
}
} // namespace
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(std::vector<std::string>)

class TestShellFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // In a sanitized build the leak check refuses to run under ptrace and
        // fails the traced transfer at its exit; leaks are the untraced tests' concern.
        const QByteArray options = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", options + (options.isEmpty() ? "" : ":") + "detect_leaks=0");
        WritesBefore = WritesBeforeTheTransfer();
        NearlyFullFat = std::make_unique<TMountedDisk>(TDiskKind::Fat, DiskMegabytes);
        if (NearlyFullFat->Unavailable().empty() && !FillNearly(NearlyFullFat->Path()))
            QFAIL("cannot fill the FAT disk to less than 4 MiB free");
    }
    void cleanupTestCase() { NearlyFullFat.reset(); }

    void faultEndsTheTransferAsItShould_data() {
        QTest::addColumn<Fault>("fault");
        const auto inject = [](const std::string &what) {
            return std::vector<std::string>{"-e", "inject=" + what};
        };
        const std::vector<std::string> unlinkRefused = {"-P", SourceMark, "-e",
                                                        "inject=unlink,unlinkat:error=EACCES"};
        const auto syncFails = [&](const char *error) {
            return inject(std::string("fsync,fdatasync:error=") + error);
        };
        // The kernel's copy refused, the data goes by read() and write(). A
        // write that answers 0 wrote nothing, as on a disk with no room: the
        // transfer stops there, though the next write would work. Only the
        // transfer's first write answers so: in a sanitized build the run
        // time's own writes must not.
        std::vector<std::string> writeAnswersZero = inject("copy_file_range:error=EXDEV:when=1");
        for (const std::string &argument : inject("write:retval=0:when={1}"))
            writeAnswersZero.push_back(argument);
        QTest::newRow("copy_file_range answers 0 before the end") << Fault{
            "copy", Place::RootDisk, false, 10 << 20, inject("copy_file_range:retval=0:when=2"),
            {}};
        QTest::newRow("write answers 0 on the read/write path")
            << Fault{"copy", Place::RootDisk, false, 1 << 20, writeAnswersZero, FullDisk};
        QTest::newRow("move across over an old target, the source cannot go")
            << Fault{"move", Place::Memory, true, 1 << 20, unlinkRefused, "Acesso negado"};
        QTest::newRow("move across to a new name, the source cannot go")
            << Fault{"move", Place::Memory, false, 1 << 20, unlinkRefused, "Acesso negado"};
        // A local copy to a new name leaves the writing to the system, as cp
        // does (FUSE and network disks flush it first: tst_shell shows that on
        // a share that refuses writes).
        QTest::newRow("copy on the root disk, which makes no sync")
            << Fault{"copy", Place::RootDisk, false, 1 << 20, syncFails("EIO"), {}};
        // fusefat says EPERM for a full disk; other errors keep their reason.
        QTest::newRow("move onto a nearly full FAT disk, sync says EPERM")
            << Fault{"move", Place::NearlyFullFat, false, 100000, syncFails("EPERM"), FullDisk};
        QTest::newRow("move onto a nearly full FAT disk, sync fails")
            << Fault{"move", Place::NearlyFullFat, false, 100000, syncFails("EIO"), DiskError};
        QTest::newRow("copy onto a nearly full FAT disk, write fails") << Fault{
            "copy",   Place::NearlyFullFat, false, 100000, inject("write:error=EIO:when={1}"),
            DiskError};
    }
    void faultEndsTheTransferAsItShould() {
        QFETCH(Fault, fault);
        if (QString reason; !StraceCanInject(reason))
            QSKIP(qPrintable(reason));
        if (const QString reason = Unavailable(fault.Destination); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        const TTemporaryFolder origin(QDir::tempPath() + "/faults-XXXXXX"),
            destination(Root(fault.Destination) + "/faults-XXXXXX");
        const std::string source = origin.path().toStdString() + "/123.mp3",
                          target = destination.path().toStdString() + "/Cancao.mp3";
        const std::string content = Content(fault.Size, 0);
        Write(source, content);
        if (fault.OldTarget) {
            Write(target, Content(70000, 7));
            chmod(target.c_str(), 0640);
            const struct timespec times[2] = {{981173106, 0}, {981173106, 0}};
            utimensat(AT_FDCWD, target.c_str(), times, 0);
        }
        const FileState targetBefore = StateOf(target);
        const std::set<std::string> destinationBefore = Names(destination.path());

        std::vector<std::string> command = {"timeout", "-k",  "5",  "20",
                                            "strace",  "-qq", "-o", "/dev/null"};
        for (const std::string &argument : fault.Injection)
            command.push_back(argument == SourceMark ? source
                                                     : AtTransfersWrites(argument, WritesBefore));
        for (const std::string &argument :
             {std::string(SHELL_TRANSFER), fault.Verb, source, target})
            command.push_back(argument);
        std::string printed;
        const int status = Spawn(command, &printed);

        QVERIFY2(!Exited(status, 124), "the transfer did not end within 20 s");
        const QString boxes = QString::fromUtf8(printed);
        QVERIFY2(Exited(status, fault.Box.isEmpty() ? 0 : 1), qPrintable(boxes));
        if (fault.Box.isEmpty()) {
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes));
            QVERIFY(Read(target) == content);
            QCOMPARE(Read(source).has_value(), fault.Verb == "copy");
        } else {
            const qsizetype lastBox = boxes.lastIndexOf("box: ");
            QVERIFY2(lastBox >= 0 && boxes.indexOf(fault.Box, lastBox) >= 0, qPrintable(boxes));
            QVERIFY(Read(source) == content);
            QVERIFY(StateOf(target) == targetBefore);
            QCOMPARE(Names(destination.path()), destinationBefore);
        }
        for (const TTemporaryFolder *folder : {&origin, &destination})
            for (const std::string &name : Names(folder->path()))
                QVERIFY2(!name.ends_with(".partial"), name.c_str());
    }

    // A move across over an old target, held by strace at its source's
    // removal while something else happens in its folder. Another run's sweep
    // there leaves the old target it keeps aside, locked through its own name
    // (FUSE disks give each name a lock of its own), so that the move, whose
    // source then cannot go, puts it back. A move that ends well removes the
    // kept name only while it still holds the old file.
    void anOldTargetKeptAsideOutlastsWhatHappensMeanwhile_data() {
        QTest::addColumn<int>("disk"); // a TDiskKind, or -1: memory (/dev/shm)
        QTest::addColumn<bool>("anotherRun"); // else the kept name takes another file
        for (const auto &[name, disk] :
             {std::pair("memory", -1), std::pair("NTFS", int(TDiskKind::Ntfs)),
              std::pair("bindfs", int(TDiskKind::Bindfs)),
              std::pair("sshfs", int(TDiskKind::Sshfs))}) {
            QTest::newRow(qPrintable(QString(name) + ": another run's sweep, the source cannot go"))
                << disk << true;
            QTest::newRow(qPrintable(QString(name) + ": the kept name takes another file"))
                << disk << false;
        }
    }
    void anOldTargetKeptAsideOutlastsWhatHappensMeanwhile() {
        QFETCH(int, disk);
        QFETCH(bool, anotherRun);
        if (QString reason; !StraceCanInject(reason))
            QSKIP(qPrintable(reason));
        std::optional<TMountedDisk> mounted;
        if (disk >= 0) {
            mounted.emplace(TDiskKind(disk), DiskMegabytes);
            if (!mounted->Unavailable().empty())
                QSKIP(mounted->Unavailable().c_str());
        } else if (const QString reason = Unavailable(Place::Memory); !reason.isEmpty()) {
            QSKIP(qPrintable(reason));
        }
        const TTemporaryFolder origin(QDir::tempPath() + "/faults-XXXXXX"),
            destination((mounted ? QString::fromStdString(mounted->Path()) : "/dev/shm") +
                        "/faults-XXXXXX");
        const std::string folder = destination.path().toStdString();
        const std::string source = origin.path().toStdString() + "/123.mp3",
                          target = folder + "/Cancao.mp3", content = Content(1 << 20),
                          old = Content(70000, 7);
        Write(source, content);
        Write(target, old);

        int status = -1;
        std::string printed;
        std::thread move([&] {
            status = Spawn({"timeout", "-k", "5", "30", "strace", "-qq", "-o", "/dev/null", "-P",
                            source, "-e",
                            std::string("inject=unlink:") + (anotherRun ? "error=EACCES:" : "") +
                                "delay_enter=2000000",
                            SHELL_TRANSFER, "move", source, target},
                           &printed);
        });
        std::string kept;
        for (int wait = 0; wait < 2000 && kept.empty(); ++wait, usleep(10000))
            for (const std::string &name : Names(destination.path()))
                if (name.ends_with(".partial") && Read(folder + "/" + name) == old)
                    kept = folder + "/" + name;
        if (!kept.empty() && anotherRun) {
            // A copy onto the same target, its first transfer into the folder.
            const std::string other = origin.path().toStdString() + "/456.mp3";
            Write(other, "outra");
            TScriptedPresenter presenter; // "Sim" to replace
            QCOMPARE(TransferFile({TTransferKind::Copy, other, target, presenter}),
                     TTransferOutcome::Done);
        } else if (!kept.empty()) {
            Write(folder + "/outro", "outro");
            QVERIFY(rename((folder + "/outro").c_str(), kept.c_str()) == 0);
        }
        move.join();
        QVERIFY2(!kept.empty(), "the move kept no old target aside");

        const QString boxes = QString::fromUtf8(printed);
        if (anotherRun) {
            // Refused at the source's removal, or, where the other copy took
            // the target's name before the move looked, told at that look.
            QVERIFY2(Exited(status, 1) && (boxes.contains("Acesso negado") ||
                                           boxes.contains("mudou ou foi substituído")),
                     qPrintable(boxes));
            QVERIFY(Read(source) == content);
            QVERIFY(Read(target) == old);
            for (const std::string &name : Names(destination.path()))
                QVERIFY2(!name.ends_with(".partial"), name.c_str());
            return;
        }
        QVERIFY2(Exited(status, 0), qPrintable(boxes));
        QVERIFY(!Read(source));
        QVERIFY(Read(target) == content);
        QCOMPARE(Read(kept), std::optional<std::string>("outro"));
    }

    // A move whose old target, kept aside, cannot be removed once the move is
    // done: the next transfer into that folder in the same run removes it,
    // whatever its target.
    void anOldTargetThatCouldNotGoGoesWithTheNextTransferIntoTheFolder() {
        if (const QString reason = CannotTraceIntoMemory(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        const IntoMemory folders;
        const TTemporaryFolder &origin = folders.Origin, &destination = folders.Destination;
        const std::string folder = destination.path().toStdString();
        const std::string first = origin.path().toStdString() + "/123.mp3",
                          second = origin.path().toStdString() + "/456.mp3";
        Write(first, Content(1000));
        Write(second, Content(1000, 3));
        Write(folder + "/Cancao.mp3", Content(70000, 7));
        // The first unlink() removes the move's source, the second its old target.
        std::string printed;
        const int status = Spawn({"strace", "-qq", "-o", "/dev/null", "-e",
                                  "inject=unlink:error=EIO:when=2", SHELL_TRANSFER, "move", first,
                                  folder + "/Cancao.mp3", "copy", second, folder + "/Outro.mp3"},
                                 &printed);
        QVERIFY2(Exited(status, 0), printed.c_str());
        QCOMPARE(Names(destination.path()), (std::set<std::string>{"Cancao.mp3", "Outro.mp3"}));
        QVERIFY(Read(folder + "/Cancao.mp3") == Content(1000));
        QVERIFY(!Read(first));
    }

    // A move undone (its source cannot go) whose old target cannot take its
    // name again by the rename that should put it back: the new file leaves
    // the target's name for it, and it takes that name by another call; where
    // no call can give it its name, it stays under its kept name, which a
    // later run's sweep gives it back, and the box says where it is.
    void anOldTargetThatCannotGoBackStaysOutOfTheSweep_data() {
        QTest::addColumn<std::vector<std::string>>("refused");
        QTest::addColumn<bool>("putBack");
        // The move's own tries come first: renameat2() #1 and rename() #1,
        // which answer EXDEV; rename() #2 gives the copy its name.
        QTest::newRow("its rename refused")
            << std::vector<std::string>{"-e", "inject=rename:error=EIO:when=3"} << true;
        QTest::newRow("every rename refused")
            << std::vector<std::string>{"-e", "inject=rename:error=EIO:when=3+", "-e",
                                        "inject=renameat2:error=EIO:when=2+"}
            << false;
    }
    void anOldTargetThatCannotGoBackStaysOutOfTheSweep() {
        QFETCH(std::vector<std::string>, refused);
        QFETCH(bool, putBack);
        if (const QString reason = CannotTraceIntoMemory(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        const IntoMemory folders;
        const TTemporaryFolder &origin = folders.Origin, &destination = folders.Destination;
        const std::string folder = destination.path().toStdString();
        const std::string source = origin.path().toStdString() + "/123.mp3",
                          target = folder + "/Cancao.mp3", old = Content(70000, 7);
        Write(source, Content(1000));
        Write(target, old);
        std::string printed;
        std::vector<std::string> command = {
            "strace", "-qq", "-o", "/dev/null", "-e", "inject=unlink:error=EACCES:when=1"};
        command.insert(command.end(), refused.begin(), refused.end());
        for (const std::string &argument :
             {std::string(SHELL_TRANSFER), std::string("move"), source, target})
            command.push_back(argument);
        const int status = Spawn(command, &printed);
        const QString boxes = QString::fromUtf8(printed);
        QVERIFY2(Exited(status, 1) && boxes.contains("Acesso negado"), qPrintable(boxes));
        QVERIFY(Read(source) == Content(1000));
        const QString where = "está guardado em ";
        if (putBack) {
            QVERIFY2(!boxes.contains(where), qPrintable(boxes));
            QVERIFY(Read(target) == old);
            QCOMPARE(Names(destination.path()), std::set<std::string>{"Cancao.mp3"});
            return;
        }
        const qsizetype at = boxes.indexOf(where);
        QVERIFY2(at >= 0, qPrintable(boxes));
        const QString kept = boxes.mid(at + where.size()).section(".\n", 0, 0);
        QVERIFY2(Read(kept.toStdString()) == old, qPrintable(kept));
        QVERIFY(!Read(target));
        // A later run's first transfer into the folder gives it its name again.
        const std::string other = origin.path().toStdString() + "/456.mp3";
        Write(other, "outra");
        QVERIFY(Exited(Spawn({SHELL_TRANSFER, "copy", other, folder + "/Outro.mp3"}), 0));
        QVERIFY(Read(target) == old);
        QCOMPARE(Names(destination.path()), (std::set<std::string>{"Cancao.mp3", "Outro.mp3"}));
    }
};

QTEST_APPLESS_MAIN(TestShellFaults)
#include "tst_shell_faults.moc"
