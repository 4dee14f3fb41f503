// A transfer killed at each of its system calls in turn, by strace's fault
// injection. After every kill nothing is lost: the source is whole or the
// target holds all the new data, and an old target is untouched or wholly
// new. The same transfer run again then completes and leaves no partial file.
#include "tests/common/MountedDisk.h"
#include "tests/common/TemporaryFolder.h"
#include "tests/shell/ShellTests.h"

#include <QDirIterator>
#include <QTest>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr size_t SourceSize = (5 << 20) + 1000; // two chunks and a bit
constexpr int DiskMegabytes = 160; // room for every worker's files at once

const std::string NewContent = Content(SourceSize, 0), OldContent = Content(70000, 7);

struct Scenario {
    std::string Verb; // "copy" or "move"
    bool Across;
    bool OldTarget;
    // Where the target goes: a mounted disk, or memory (/dev/shm) across from
    // the root disk. On a disk the origin is on it too, unless across.
    std::optional<TDiskKind> Disk = std::nullopt;
    // The target under the source's name, which the engine tells from the
    // source by a probe file beside it.
    bool TargetNamedAsSource = false;
    std::string OriginRoot = {}, DestinationRoot = {}; // set once the disk is there
};

// The source "123.mp3" in an origin folder; the target "Canção.mp3" (or
// "123.mp3") beside it or, across, on the other file system.
struct Sandbox {
    explicit Sandbox(const Scenario &scenario)
        : Origin(QString::fromStdString(scenario.OriginRoot) + "/crash-XXXXXX"),
          Destination(QString::fromStdString(scenario.DestinationRoot) + "/crash-XXXXXX"),
          TargetName(scenario.TargetNamedAsSource ? "123.mp3" : "Canção.mp3") {
        Write(Source(), NewContent);
        if (scenario.OldTarget)
            Write(Target(), OldContent);
    }
    std::string Source() const { return Origin.path().toStdString() + "/123.mp3"; }
    std::string Target() const { return Destination.path().toStdString() + "/" + TargetName; }
    std::vector<std::string> Transfer(const Scenario &scenario) const {
        return {SHELL_TRANSFER, scenario.Verb, Source(), Target()};
    }
    // Partial files anywhere in the two folders.
    QStringList Partials() const {
        QStringList found;
        for (const TTemporaryFolder *folder : {&Origin, &Destination}) {
            QDirIterator it(folder->path(), QDir::Files | QDir::Hidden | QDir::System);
            while (it.hasNext())
                if (const QString name = it.next(); name.endsWith(".partial"))
                    found << name;
        }
        return found;
    }

    // A FUSE file system keeps a removed file as .fuse_hidden* until the
    // kernel has released it, which it does a moment after the process ended.
    ~Sandbox() {
        for (const TTemporaryFolder *folder : {&Origin, &Destination})
            for (int attempt = 0; attempt < 50 && !QDir(folder->path()).removeRecursively();
                 ++attempt)
                usleep(20000);
    }

    TTemporaryFolder Origin;
    TTemporaryFolder Destination;
    std::string TargetName;
};

struct Call {
    std::string Name;
    int Ordinal; // among the calls of that name since the program started, as strace counts
};

// The system calls the transfer makes, from one traced run.
std::vector<Call> CallsOfTheTransfer(const Scenario &scenario, QString &problem) {
    const Sandbox sandbox(scenario);
    TTemporaryFolder logFolder;
    const std::string log = logFolder.path().toStdString() + "/trace";
    std::vector<std::string> command = {"strace", "-qq", "-o", log};
    for (const std::string &argument : sandbox.Transfer(scenario))
        command.push_back(argument);
    if (!Exited(Spawn(command), 0)) {
        problem = "the traced transfer did not succeed";
        return {};
    }
    std::ifstream trace(log);
    std::map<std::string, int> counts;
    std::vector<Call> calls;
    int markers = 0;
    for (std::string line; std::getline(trace, line);) {
        const size_t parenthesis = line.find('(');
        if (line.starts_with("---") || line.starts_with("+++") || parenthesis == std::string::npos)
            continue;
        const std::string name = line.substr(0, parenthesis);
        const int ordinal = ++counts[name];
        // getrandom() changes nothing on disk, so a kill there is the kill at
        // the next call; and its count varies, as glibc's mkostemps now and
        // then draws again for a biased value.
        if (name == "getppid")
            ++markers;
        else if (markers == 1 && name != "getrandom")
            calls.push_back({name, ordinal});
    }
    if (markers != 2)
        problem = "the trace does not hold the transfer's two getppid() marks";
    return calls;
}

// Kills the transfer at one call, checks what is left, runs it again and
// checks the end; what went wrong, or nothing.
QString KillAndRunAgain(const Scenario &scenario, const Call &call) {
    const QString where =
        QString("killed at %1 #%2: ").arg(QString::fromStdString(call.Name)).arg(call.Ordinal);
    const std::vector<std::string> strace = {
        "strace", "-qq",
        "-o",     "/dev/null",
        "-e",     "trace=" + call.Name,
        "-e",     "inject=" + call.Name + ":signal=KILL:when=" + std::to_string(call.Ordinal)};
    const Sandbox sandbox(scenario);
    std::vector<std::string> command = strace;
    for (const std::string &argument : sandbox.Transfer(scenario))
        command.push_back(argument);
    const int status = Spawn(command);
    if (status == -1 || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return where + "the transfer was not killed there";

    const std::optional<std::string> source = Read(sandbox.Source()),
                                     target = Read(sandbox.Target());
    const bool sourceWhole = source == NewContent, targetNew = target == NewContent;
    if (!sourceWhole && !targetNew)
        return where + "neither the source nor the target holds the data";
    if (scenario.Verb == "copy" && !sourceWhole)
        return where + "the copy's source is not whole";
    if (target && !targetNew && !(scenario.OldTarget && target == OldContent))
        return where + "the target is neither the old file nor wholly new";
    if (!scenario.OldTarget && target && !targetNew)
        return where + "a new target that is not whole";

    // A move killed after it removed its source has nothing left to do.
    const bool done = scenario.Verb == "move" && !source;
    if (!Exited(Spawn(sandbox.Transfer(scenario)), done ? 1 : 0))
        return where + "running the transfer again did not end as it should";
    // Also an old target kept aside by a move killed after its source went:
    // the second run's sweep removes it, the target's name holding the new file.
    if (const QStringList partials = sandbox.Partials(); !partials.isEmpty())
        return where + "partial files are left: " + partials.join(", ");
    if (Read(sandbox.Target()) != NewContent)
        return where + "the target does not hold the data after the second run";
    if (Read(sandbox.Source()).has_value() != (scenario.Verb == "copy"))
        return where + "the source is not where it should be after the second run";
    return {};
}

} // namespace
Q_DECLARE_METATYPE(Scenario)

class TestShellCrash : public QObject {
    Q_OBJECT
private slots:
    void killedAtEachSystemCall_data() {
        QTest::addColumn<Scenario>("scenario");
        QTest::newRow("move across to a new name") << Scenario{"move", true, false};
        QTest::newRow("move across over an old target") << Scenario{"move", true, true};
        QTest::newRow("copy to a new name") << Scenario{"copy", false, false};
        QTest::newRow("copy over an old target") << Scenario{"copy", false, true};
        QTest::newRow("copy over an old target of the source's name")
            << Scenario{"copy", false, true, std::nullopt, true};
        QTest::newRow("move across over an old target of the source's name")
            << Scenario{"move", true, true, std::nullopt, true};
        // Without the rename flag: link() and unlink() on NTFS, a look and a rename on exFAT.
        QTest::newRow("copy onto NTFS to a new name")
            << Scenario{"copy", true, false, TDiskKind::Ntfs};
        QTest::newRow("move onto exFAT over an old target")
            << Scenario{"move", true, true, TDiskKind::Exfat};
        // NTFS refuses the rename flag: link() and unlink(), killed between
        // them, leave two names of one file.
        QTest::newRow("move within one NTFS disk")
            << Scenario{"move", false, false, TDiskKind::Ntfs};
    }
    void killedAtEachSystemCall() {
        QFETCH(Scenario, scenario);
        if (QString reason; !StraceCanInject(reason))
            QSKIP(qPrintable(reason));
        std::optional<TMountedDisk> disk;
        if (scenario.Disk) {
            disk.emplace(*scenario.Disk, DiskMegabytes);
            if (!disk->Unavailable().empty())
                QSKIP(disk->Unavailable().c_str());
            scenario.DestinationRoot = disk->Path();
            scenario.OriginRoot = scenario.Across ? QDir::tempPath().toStdString() : disk->Path();
        } else {
            scenario.OriginRoot = QDir::tempPath().toStdString();
            scenario.DestinationRoot =
                scenario.Across ? "/dev/shm" : QDir::tempPath().toStdString();
            struct stat temporary, memory;
            if (scenario.Across && (stat("/dev/shm", &memory) != 0 ||
                                    stat(QDir::tempPath().toUtf8(), &temporary) != 0 ||
                                    memory.st_dev == temporary.st_dev))
                QSKIP("/dev/shm and the temporary folder are on one file system");
        }
        QString problem;
        const std::vector<Call> calls = CallsOfTheTransfer(scenario, problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(!calls.empty());

        std::atomic<size_t> next = 0;
        std::mutex guard;
        QStringList problems;
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency() / 2); ++i)
            workers.emplace_back([&] {
                for (size_t call; (call = next++) < calls.size();)
                    if (const QString found = KillAndRunAgain(scenario, calls[call]);
                        !found.isEmpty()) {
                        const std::lock_guard lock(guard);
                        problems << found;
                    }
            });
        for (std::thread &worker : workers)
            worker.join();
        qInfo("%zu kills", calls.size());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }
};

QTEST_APPLESS_MAIN(TestShellCrash)
#include "tst_shell_crash.moc"
