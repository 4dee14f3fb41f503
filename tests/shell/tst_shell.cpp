// The shell's file operation on real files: the root disk, memory (/dev/shm)
// and, as root, NTFS, exFAT, FAT and bindfs mounted from small images and a
// share mounted by sshfs.
#include "rtl/Termination.h"
#include "rtl/Text.h"
#include "shell/FileDetails.h"
#include "shell/FileTransfer.h"
#include "shell/ShellAPI.h"
#include "tests/common/MountedDisk.h"
#include "tests/common/ScriptedPresenter.h"
#include "tests/common/TemporaryFolder.h"
#include "tests/shell/ShellTests.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <limits>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// How the two numbers of an Operation are read: Done is a Result of 0, Declined a non-zero
// Aborted, and Failed a non-zero Result with Aborted at 0.
enum class Outcome { Done, Declined, Failed };
// What transfer() makes of the sandbox's source: Missing unlinks it, Folder puts a directory under
// its name, and Large gives it more bytes than a mounted disk can hold.
enum class Source { File, Missing, Folder, Large };
// The switch in transfer() turns each of these into two paths: the text handed to the operation
// and the file that should hold the result. A new value needs a case there, or it is run as
// NewName.
enum class Target {
    NewName,
    ExistingFolder,
    MissingFolders,
    ExistingFile,
    ParentIsFile,
    Source,
    ThroughLinkLoop,
    UnrepresentableFolder,
    Wildcard
};
// Where the destination lies. On the root disk a move across goes to memory
// (/dev/shm); on a mounted disk both folders are on it, or, across, the
// origin is on the root disk.
enum class Disk { Local, Ntfs, Exfat, Fat, Bindfs, Sshfs };
// What the link that lies under the target's name points to. Dangling names a file that the test
// does not create, so a write that followed the link would bring that file into being.
enum class Link { ToFile, ToFolder, Dangling };
} // namespace
// Qt Test keeps table cells as QVariant values, which need these types registered. The macro
// specialises a template of Qt's, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Disk)
Q_DECLARE_METATYPE(Link)
Q_DECLARE_METATYPE(TDiskKind)

namespace {
// The time is 04:05:06 UTC on that day, far from the moment of the test, so a copy that merely got
// the current time is told apart. The nine digits of nanoseconds show how finely a disk keeps
// time.
const struct timespec SourceTime = {981173106, 123456789}; // 2001-02-03, with nanoseconds
// No usual umask yields this mode, so a file that has it got it from the source and not by
// default. The read right for others lets the child that has dropped to another user still open
// the source.
constexpr mode_t SourceMode = 0604;
constexpr int DiskMegabytes = 24;
// 24 + 8 = 32 MiB, or 33554432 bytes. The size follows DiskMegabytes, so the rows for a full disk
// keep failing for want of room if that number is changed.
constexpr size_t LargerThanTheDisk = size_t(DiskMegabytes + 8) << 20;

// The order in which ForEachDisk adds its rows. A new disk has to be entered here and, unless it
// needs no mount, in MountedKinds too, because the helpers look it up in Mounts with at(), which
// throws on an unknown key.
const Disk AllDisks[] = {Disk::Local, Disk::Ntfs,   Disk::Exfat,
                         Disk::Fat,   Disk::Bindfs, Disk::Sshfs};
// Disk::Local has no entry, for it is not mounted. The helpers therefore test for it before they
// reach for Mounts.
const std::map<Disk, TDiskKind> MountedKinds = {{Disk::Ntfs, TDiskKind::Ntfs},
                                                {Disk::Exfat, TDiskKind::Exfat},
                                                {Disk::Fat, TDiskKind::Fat},
                                                {Disk::Bindfs, TDiskKind::Bindfs},
                                                {Disk::Sshfs, TDiskKind::Sshfs}};
// Filled by initTestCase and emptied by cleanupTestCase. The _data slots already read the names
// from it, which works because Qt Test calls initTestCase before them.
std::map<Disk, std::unique_ptr<TMountedDisk>> Mounts;

QString DiskName(Disk disk) { return disk == Disk::Local ? "root disk" : Mounts.at(disk)->Name(); }

QString MountPoint(Disk disk) { return QString::fromStdString(Mounts.at(disk)->Path()); }

// Why the rows of that disk cannot run, or nothing.
QString Unavailable(Disk disk, bool across) {
    // Here across does not matter: the origin of such a row is on the root disk and the
    // destination on the mounted one, so the two are on different file systems whenever the disk
    // could be mounted.
    if (disk != Disk::Local)
        return QString::fromStdString(Mounts.at(disk)->Unavailable());
    // Equal device numbers would mean that a plain rename succeeds and the copying half of a move
    // is not reached, so the row is skipped rather than passed for the wrong reason. The numbers
    // are compared last, since a failed stat leaves its structure unfilled.
    struct stat temporary, memory;
    if (across && (stat(QDir::tempPath().toUtf8(), &temporary) != 0 ||
                   stat("/dev/shm", &memory) != 0 || temporary.st_dev == memory.st_dev))
        return "/dev/shm and the temporary folder are on one file system";
    return {};
}
// A macro and not a function because QSKIP returns from the function it stands in: inside a helper
// it would leave just the helper, and the test would run on.
#define SKIP_UNLESS_AVAILABLE(disk, across)                                  \
    if (const QString reason = Unavailable(disk, across); !reason.isEmpty()) \
        QSKIP(qPrintable(reason));

// The name as that disk can take it: fusefat refuses every letter outside ASCII.
QString Named(Disk disk, const QString &name) {
    // The other disks take the name as it is. The name a test then looks for on disk must go
    // through this function as well, or it would search for a file that was stored under the plain
    // name.
    if (disk == Disk::Local || Mounts.at(disk)->TakesNonAsciiNames())
        return name;
    QString plain;
    // The decomposed form splits an accented letter into its base letter and a combining mark. The
    // marks lie above 0x7F and are dropped: "Canção" becomes "Cancao". A letter without such a
    // base, as in "日本", vanishes altogether.
    for (const QChar c : name.normalized(QString::NormalizationForm_D))
        if (c.unicode() < 0x80)
            plain += c;
    return plain;
}

void WriteFile(const std::string &name, const std::string &content, mode_t mode = SourceMode) {
    // The order matters. The unnamed stream closes at the end of this statement, so the data is on
    // file before the mode is set; chmod then overrides what the umask did; and the time comes
    // last, because writing would set it anew.
    std::ofstream(name, std::ios::binary) << content;
    chmod(name.c_str(), mode);
    // The first entry is the access time and the second the modification time. FileState compares
    // only the second.
    const struct timespec times[2] = {SourceTime, SourceTime};
    utimensat(AT_FDCWD, name.c_str(), times, 0);
}

// What a disk keeps of the source's mode and modification time.
FileState HeldBy(const std::string &folder) {
    // A disk may round times or ignore modes, so the expected values are measured with a file of
    // the same mode and time rather than written down for each kind of disk. The probe is unlinked
    // before the caller lists the folder, otherwise it would show up in the listing.
    const std::string probe = folder + "/probe";
    WriteFile(probe, "x");
    const FileState held = StateOf(probe);
    unlink(probe.c_str());
    return held;
}

// Every entry below a folder, hidden ones too, as paths relative to it.
std::set<std::string> Tree(const std::string &folder) {
    std::set<std::string> entries;
    // QDir::System brings in FIFOs and dangling links, which are entries the tests look for. Links
    // to folders are listed but not entered, as FollowSymlinks is not given.
    QDirIterator it(QString::fromStdString(folder),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The cut takes the folder's length in bytes as a count of characters, so the folder must be
    // ASCII and have no slash at its end. From "/tmp/x" (6) and "/tmp/x/a/b" the entry is "a/b";
    // given "/tmp/x/", the "a" would be lost. A folder that cannot be read gives an empty set.
    while (it.hasNext())
        entries.insert(it.next().mid(folder.size() + 1).toStdString());
    return entries;
}

// What one call gave back: the function's return value and the flag it left in the structure. A
// refused question sets both, a failure only Result.
struct Operation {
    int Result;
    int Aborted;
};

// Drives the operation through the Windows-style structure, where from and to are Windows-1252
// texts. Tests that need the outcome as an enum, or the progress from the first chunk on, call
// TransferFile instead.
Operation Run(unsigned int function, const std::string &from, const std::string &to,
              TPresenter &presenter) {
    // Each list ends with an empty name, hence the second NUL. An empty from gives a list that
    // starts with its end, and a from with a NUL inside gives two names. Both strings have to live
    // until the call returns, as the structure holds bare pointers into them.
    const std::string fromList = from + '\0' + '\0';
    const std::string toList = to + '\0' + '\0';
    SHFILEOPSTRUCTA op{};
    op.wFunc = function;
    op.pFrom = fromList.c_str();
    op.pTo = toList.c_str();
    op.fFlags = FOF_ALLOWUNDO;
    // A value the operation has to overwrite: a call that forgot to set the flag would leave 7,
    // and the checks that expect 0 would notice.
    op.fAnyOperationsAborted = 7;
    // The parts of a braced list are evaluated from left to right, so the flag is read after the
    // call has set it.
    return {SHFileOperationA(&op, presenter), op.fAnyOperationsAborted};
}

// A mounted disk holds the origin only when the transfer stays within it. For a transfer across,
// the source starts on the root disk, which has the room for a source larger than the mounted one.
QString OriginRoot(Disk disk, bool across) {
    return disk == Disk::Local || across ? QDir::tempPath() : MountPoint(disk);
}
// The mounted disk is the destination in both cases, so its limits on names, room and modes are
// what a row meets.
QString DestinationRoot(Disk disk, bool across) {
    if (disk != Disk::Local)
        return MountPoint(disk);
    return across ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

// An origin folder holding the source "123.mp3" and a destination folder.
// The folders' names are ASCII, so the same text serves as the Windows-1252
// path and as the file name.
struct Sandbox {
    // The members are initialised in the order of their declaration, so both folders and the
    // content exist when the body writes the source. The source has SourceMode and SourceTime. A
    // test that changes it must do so before it takes its first FileState.
    explicit Sandbox(Disk disk, bool across, size_t size = 1000)
        : Origin(OriginRoot(disk, across) + "/tst_shell-XXXXXX"),
          Destination(DestinationRoot(disk, across) + "/tst_shell-XXXXXX"),
          SourceContent(Content(size)) {
        WriteFile(SourcePath(), SourceContent);
    }
    std::string OriginPath() const { return Origin.path().toStdString(); }
    std::string DestinationPath() const { return Destination.path().toStdString(); }
    std::string SourcePath() const { return OriginPath() + "/123.mp3"; }

    TTemporaryFolder Origin;
    TTemporaryFolder Destination;
    // What the target must hold after a transfer. It is kept here because a move takes the source
    // away, leaving nothing on disk to compare with.
    std::string SourceContent;
};

// The texts of the boxes are Windows-1252 and the pieces Unicode, so the piece is converted first:
// compared as UTF-8, "Não" would not be found. An empty piece is found in any text.
bool Contains(const std::string &text, const QString &piece) {
    return text.find(QStringToAnsi(piece)) != std::string::npos;
}

// Each box is a question with Sim/Não or an error with OK, and carries its piece of text.
void VerifyBoxes(const std::vector<TBox> &boxes, const QStringList &pieces) {
    // The counts are compared first because the loop uses one index for both lists. A failed
    // QCOMPARE leaves this helper alone: the test is marked as failed, but the caller goes on with
    // its next check.
    QCOMPARE(boxes.size(), size_t(pieces.size()));
    for (size_t i = 0; i < boxes.size(); ++i) {
        const TBox &box = boxes[i];
        QVERIFY2(Contains(box.Text, pieces[int(i)]), box.Text.c_str());
        // The buttons are compared in order, "Sim" first. The OnBox handler in
        // aTargetThatAppearsMeanwhileIsKept relies on this when it answers with the index 0.
        if (box.Icon == TBoxIcon::Question)
            QCOMPARE(box.Buttons, (std::vector<std::string>{"Sim", "Não"_ansi}));
        else {
            QCOMPARE(box.Icon, TBoxIcon::Stop);
            QCOMPARE(box.Buttons, std::vector<std::string>{"OK"});
        }
    }
}

// What a child process reports of the operation it ran.
struct ChildReport {
    // -1 stands for a child that gave no usable report. Neither a check for success (0) nor one
    // for failure (above 0) accepts it, so a crashed child cannot pass for an expected result.
    int Result = -1;
    size_t Boxes = 0;
    std::string LastBoxText;
};

// Runs the operation in a child process, which may change its rights, its
// limits or its signal handlers without touching the test's own.
ChildReport RunInChild(const std::function<int(TScriptedPresenter &)> &operation) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    // The child works on a copy of the memory. What the operation changes in captured variables is
    // lost with it; results reach the test through the files on disk and through the report alone.
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        TScriptedPresenter presenter;
        const int result = operation(presenter);
        // The result, the number of boxes and the last box's text, a line feed between them:
        // "1\n1\nAcesso negado". The text goes last because it may hold line feeds of its own.
        const std::string report = std::to_string(result) + "\n" +
                                   std::to_string(presenter.Boxes.size()) + "\n" +
                                   (presenter.Boxes.empty() ? "" : presenter.Boxes.back().Text);
        const bool written =
            write(pipeEnds[1], report.data(), report.size()) == ssize_t(report.size());
        // _exit runs no destructors of static objects and no exit handlers. The child has copies
        // of the parent's, Mounts among them, and must not take down what the parent still uses.
        _exit(written ? 0 : 1);
    }
    // The parent gives up its own writing end, or the read below would wait forever: the end of
    // the data is reported once no process holds that end open.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    // The pipe is drained before the wait. The other way round, a child whose report did not fit
    // into the pipe would block in its write while the parent waited for its end.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::istringstream lines(output);
    ChildReport report;
    // A child that was killed, that left with _exit(2) because it could not restrict itself, or
    // that wrote an unreadable report comes back as the default report with its -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !(lines >> report.Result >> report.Boxes))
        return {};
    // The extraction of the box count stops in front of its line feed, which is taken here.
    // Reading up to a NUL then gives the whole rest, line feeds included.
    lines.get();
    std::getline(lines, report.LastBoxText, '\0');
    return report;
}

// Root passes every permission check; another user is held to them already.
void DropToNobody() {
    // Without root the child stays the user that runs the test. The expected faults must then come
    // from the modes that the test sets, which bind the owner too.
    if (geteuid() != 0)
        return;
    // The groups go first and the user last, because after setuid the process has no right left to
    // change its groups. If a step fails, exit status 2 turns the report into -1 instead of
    // running the operation with rights it should not have.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
        _exit(2);
}

// SIGXFSZ as a process starts with it: the engine itself must keep it from
// killing the program, so that the write fails with EFBIG.
void LimitFileSizeToOneMegabyte() {
    signal(SIGXFSZ, SIG_DFL);
    // The soft and the hard limit are both 1 << 20 = 1048576 bytes. A write that would pass this
    // size fails, so a source of 10 MiB breaks off well before its end.
    const struct rlimit limit = {1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        _exit(2);
}

// chattr's attributes (+i, +a) on a file or folder; false where they cannot be set.
bool SetAttributes(const std::string &path, int attributes) {
    // The flags are set through an open descriptor, and opening for reading is enough for that. It
    // also works on a folder and on a file that is immutable at the moment, which is needed to
    // take the flag off again.
    const int handle = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return false;
    int flags = 0;
    bool set = ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
    // Both attributes are cleared before the wanted one is added and the other flags stay as they
    // were. SetAttributes(path, 0) therefore undoes an earlier call.
    flags = (flags & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | attributes;
    set = set && ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
    close(handle);
    return set;
}

// Records what the progress dialog shows.
class ProgressPresenter : public TScriptedPresenter {
public:
    std::string Caption, From, To;
    void ShowProgress(const std::string &caption, const std::string &from,
                      const std::string &to) override {
        // The texts are recorded and the call is then passed to the base class, whose
        // ProgressShown and ProgressVisible the test reads as well.
        Caption = caption, From = from, To = to;
        TScriptedPresenter::ShowProgress(caption, from, to);
    }
};

// Whatever is not FO_COPY becomes a move, so this suits rows that hold FO_COPY or FO_MOVE and not
// the invalid numbers of rejectsWhatIsNotOneTransfer.
TTransferKind KindOf(unsigned int function) {
    return function == FO_COPY ? TTransferKind::Copy : TTransferKind::Move;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare name comes back whole.
std::string FileNameOf(const std::string &path) { return path.substr(path.rfind('/') + 1); }

// A move of the sandbox's source to the target (a file name), its progress
// told from the first chunk on.
TTransferOutcome MoveWithProgress(const Sandbox &sandbox, const std::string &target,
                                  TPresenter &presenter) {
    // The target is a UTF-8 file name and is turned into the Windows-1252 text that the engine
    // takes. The source path is ASCII and the same in both. The 0 ms leave no delay before the
    // progress is shown, so OnProgress is called even for a quick transfer.
    return TransferFile({TTransferKind::Move, sandbox.SourcePath(),
                         QStringToAnsi(QString::fromStdString(target)), presenter,
                         std::chrono::milliseconds(0)});
}

// The rows of a table once for each disk, named after it.
template <class AddRows>
void ForEachDisk(AddRows addRows) {
    // The prefix makes row names unique across disks and allows one disk's rows to be chosen on
    // the command line. Rows are added for a disk that could not be mounted, too; they are skipped
    // when they run.
    for (const Disk disk : AllDisks)
        addRows(disk, DiskName(disk) + ": ");
}
} // namespace

// Most slots go the same way: build a Sandbox, record the states and listings, run one transfer
// with a scripted presenter, then check the boxes, the result and the disk. Comparing whole
// listings is what uncovers leftovers such as partial files. Tests of faults compare FileState, so
// content, mode and time must all have stayed.
class TestShell : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A disk that cannot be mounted still gets its entry, which carries the reason. DiskName
        // and Unavailable can then look up any disk, and the loss is told once here and again by
        // each skipped row.
        for (const auto &[disk, kind] : MountedKinds) {
            Mounts[disk] = std::make_unique<TMountedDisk>(kind, DiskMegabytes);
            if (!Mounts[disk]->Unavailable().empty())
                qInfo("%s rows are skipped: %s", Mounts[disk]->Name(),
                      Mounts[disk]->Unavailable().c_str());
        }
    }
    // The disks go here, while the program is still whole, and not with the static objects after
    // main.
    void cleanupTestCase() { Mounts.clear(); }

    // Each row gives the starting point, the scripted answers and what must follow: the outcome
    // and a piece of text for each box in the order shown. Apart from the last few, the rows are
    // the same for every disk, since the operation has to behave alike on all of them.
    void transfer_data() {
        QTest::addColumn<Disk>("disk");
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<Source>("source");
        QTest::addColumn<Target>("target");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QStringList>("boxes");
        const QStringList none;
        const QString replace = "Deseja substituir", create = "Deseja criá-la?";
        const QString notFound = "não pode encontrar o arquivo especificado",
                      full = "Não há espaço suficiente";
        const QString wildcard = "contém ? ou *";
        ForEachDisk([&](Disk disk, const QString &prefix) {
            const auto row = [&](const char *name, unsigned int function, bool across,
                                 Source source, Target target, QStringList answers, Outcome outcome,
                                 QStringList boxes) {
                QTest::newRow(qPrintable(prefix + name)) << disk << function << across << source
                                                         << target << answers << outcome << boxes;
            };
            row("copy", FO_COPY, false, Source::File, Target::NewName, none, Outcome::Done, none);
            row("copy across", FO_COPY, true, Source::File, Target::NewName, none, Outcome::Done,
                none);
            row("move", FO_MOVE, false, Source::File, Target::NewName, none, Outcome::Done, none);
            row("move across", FO_MOVE, true, Source::File, Target::NewName, none, Outcome::Done,
                none);
            row("copy into folder", FO_COPY, false, Source::File, Target::ExistingFolder, none,
                Outcome::Done, none);
            row("move into folder", FO_MOVE, false, Source::File, Target::ExistingFolder, none,
                Outcome::Done, none);
            row("move across into folder", FO_MOVE, true, Source::File, Target::ExistingFolder,
                none, Outcome::Done, none);
            // The target's path lacks two folders, "Nova" and "Seção" within it, yet one question
            // is expected: a single "Sim" covers the whole chain.
            row("copy, create folder: Sim", FO_COPY, false, Source::File, Target::MissingFolders,
                {"Sim"}, Outcome::Done, {create});
            row("move, create folder: Sim", FO_MOVE, false, Source::File, Target::MissingFolders,
                {"Sim"}, Outcome::Done, {create});
            row("move across, create folder: Sim", FO_MOVE, true, Source::File,
                Target::MissingFolders, {"Sim"}, Outcome::Done, {create});
            row("copy, create folder: Não", FO_COPY, false, Source::File, Target::MissingFolders,
                {"Não"}, Outcome::Declined, {create});
            row("move, create folder: Não", FO_MOVE, false, Source::File, Target::MissingFolders,
                {"Não"}, Outcome::Declined, {create});
            row("copy, replace: Sim", FO_COPY, false, Source::File, Target::ExistingFile, {"Sim"},
                Outcome::Done, {replace});
            row("move, replace: Sim", FO_MOVE, false, Source::File, Target::ExistingFile, {"Sim"},
                Outcome::Done, {replace});
            row("move across, replace: Sim", FO_MOVE, true, Source::File, Target::ExistingFile,
                {"Sim"}, Outcome::Done, {replace});
            row("copy, replace: Não", FO_COPY, false, Source::File, Target::ExistingFile, {"Não"},
                Outcome::Declined, {replace});
            row("move, replace: Não", FO_MOVE, false, Source::File, Target::ExistingFile, {"Não"},
                Outcome::Declined, {replace});
            row("move across, replace: Não", FO_MOVE, true, Source::File, Target::ExistingFile,
                {"Não"}, Outcome::Declined, {replace});
            // A missing source fails without a question and must not leave a new file at the
            // target.
            row("copy missing source", FO_COPY, false, Source::Missing, Target::NewName, none,
                Outcome::Failed, {notFound});
            row("move missing source", FO_MOVE, false, Source::Missing, Target::NewName, none,
                Outcome::Failed, {notFound});
            row("copy a folder", FO_COPY, false, Source::Folder, Target::NewName, none,
                Outcome::Failed, {"Não é um arquivo comum"});
            row("move a folder across", FO_MOVE, true, Source::Folder, Target::NewName, none,
                Outcome::Failed, {"Não é um arquivo comum"});
            row("copy under a file", FO_COPY, false, Source::File, Target::ParentIsFile, none,
                Outcome::Failed, {"não é uma pasta"});
            row("move under a file", FO_MOVE, false, Source::File, Target::ParentIsFile, none,
                Outcome::Failed, {"não é uma pasta"});
            // The failure must come without a question before it. Asking whether to replace the
            // file with itself, and then doing so, could cost its data.
            row("copy onto itself", FO_COPY, false, Source::File, Target::Source, none,
                Outcome::Failed, {"são o mesmo"});
            row("move onto itself", FO_MOVE, false, Source::File, Target::Source, none,
                Outcome::Failed, {"são o mesmo"});
            row("copy to a folder the text rule made ??", FO_COPY, false, Source::File,
                Target::UnrepresentableFolder, none, Outcome::Failed, {wildcard});
            row("move to a folder the text rule made ??", FO_MOVE, false, Source::File,
                Target::UnrepresentableFolder, none, Outcome::Failed, {wildcard});
            row("move to a name with *", FO_MOVE, true, Source::File, Target::Wildcard, none,
                Outcome::Failed, {wildcard});
            // The loop is a symbolic link that leads to itself. The row stays on the root disk
            // because not every disk in the list can hold a link.
            if (disk == Disk::Local)
                row("copy through a link loop", FO_COPY, false, Source::File,
                    Target::ThroughLinkLoop, none, Outcome::Failed, {"links simbólicos demais"});
            // bindfs has the root disk's room.
            if (disk == Disk::Local || disk == Disk::Bindfs)
                return;
            // The source of 32 MiB is larger than the disk of 24, so these rows start on the root
            // disk. The copy runs out of room midway and what it wrote so far has to go again.
            row("copy across, disk full", FO_COPY, true, Source::Large, Target::NewName, none,
                Outcome::Failed, {full});
            row("move across, disk full", FO_MOVE, true, Source::Large, Target::NewName, none,
                Outcome::Failed, {full});
            // The user has already agreed to replace the file when the room runs out. The old file
            // must still be there, which holds only if the new data is written elsewhere first.
            row("copy across, replace: Sim, disk full", FO_COPY, true, Source::Large,
                Target::ExistingFile, {"Sim"}, Outcome::Failed, {replace, full});
        });
    }
    void transfer() {
        QFETCH(Disk, disk);
        QFETCH(unsigned int, function);
        QFETCH(bool, acrossFileSystems);
        QFETCH(Source, source);
        QFETCH(Target, target);
        QFETCH(QStringList, answers);
        QFETCH(Outcome, outcome);
        QFETCH(QStringList, boxes);
        SKIP_UNLESS_AVAILABLE(disk, acrossFileSystems);
        // Every row but the Large ones uses 1000 bytes, which are copied too quickly for a
        // progress dialog to appear.
        Sandbox sandbox(disk, acrossFileSystems,
                        source == Source::Large ? LargerThanTheDisk : 1000);
        const std::string destination = sandbox.DestinationPath();
        // The sandbox has written the file already, so these two cases first take it away again.
        // StateOf then reports no file for either of them, both before and after.
        if (source == Source::Missing)
            unlink(sandbox.SourcePath().c_str());
        if (source == Source::Folder)
            unlink(sandbox.SourcePath().c_str()), mkdir(sandbox.SourcePath().c_str(), 0755);

        // The target text in Windows-1252; the file it should end up as, on disk.
        const auto pathOf = [&](const QString &name) {
            // Named is applied to the path below the destination only. On a disk without accented
            // names "Pasta Ação/123.mp3" becomes "Pasta Acao/123.mp3" in both results.
            const QString path = QString::fromStdString(destination) + "/" + Named(disk, name);
            return std::make_pair(QStringToAnsi(path), path.toStdString());
        };
        // The starting values serve NewName as they are, and the cases below change what they need
        // to. Where a failure is expected, arrival may keep this path: it is then a name under
        // which nothing may appear.
        auto [to, arrival] = pathOf("Canção.mp3");
        switch (target) {
        // Here the text names the folder, while the file is to arrive inside it under the source's
        // own name.
        case Target::ExistingFolder:
            mkdir(pathOf("Pasta Ação").second.c_str(), 0755);
            to = pathOf("Pasta Ação").first;
            arrival = pathOf("Pasta Ação/123.mp3").second;
            break;
        // Nothing is created for this case. The folders must come from the operation itself, and
        // only after the "Sim".
        case Target::MissingFolders: std::tie(to, arrival) = pathOf("Nova/Seção/Canção.mp3"); break;
        // The old file has another mode than the source (0600 against 0604), so a replacement that
        // kept the old file's mode would fail the comparison at the end.
        case Target::ExistingFile: WriteFile(arrival, "antigo", 0600); break;
        case Target::ParentIsFile:
            WriteFile(destination + "/arquivo", "x");
            to = pathOf("arquivo/Canção.mp3").first;
            break;
        case Target::Source: to = arrival = sandbox.SourcePath(); break;
        case Target::ThroughLinkLoop:
            // The link names itself as its target, so resolving any path through it runs into the
            // system's limit on links.
            QVERIFY(symlink("laço", (destination + "/laço").c_str()) == 0);
            to = pathOf("laço/Canção.mp3").first;
            break;
        case Target::UnrepresentableFolder:
            to = QStringToAnsi(QString::fromStdString(destination) + "/Música 日本/Canção.mp3");
            break;
        case Target::Wildcard: to = destination + "/Can*.mp3"; break;
        case Target::NewName: break;
        }
        // Measured before the listings are taken and after the target is prepared. The probe is
        // gone again by the time destinationBefore is recorded.
        const FileState held = HeldBy(destination);
        const FileState sourceBefore = StateOf(sandbox.SourcePath());
        const FileState arrivalBefore = StateOf(arrival);
        const std::set<std::string> originBefore = Tree(sandbox.OriginPath());
        const std::set<std::string> destinationBefore = Tree(destination);

        TScriptedPresenter presenter;
        // The captions on the buttons are Windows-1252, so the answers are converted to match:
        // "Não" has to be the byte \xE3 in the middle, not two bytes.
        for (const QString &answer : answers)
            presenter.Answers.push_back(QStringToAnsi(answer));
        const Operation op = Run(function, sandbox.SourcePath(), to, presenter);

        VerifyBoxes(presenter.Boxes, boxes);
        // A small file must not bring up the progress dialog at all. For the Large rows the value
        // is compared with itself, since whether the dialog appears depends on the disk's speed.
        QCOMPARE(presenter.ProgressShown, source == Source::Large ? presenter.ProgressShown : 0);
        QCOMPARE(op.Result == 0, outcome == Outcome::Done);
        QCOMPARE(op.Aborted != 0, outcome == Outcome::Declined);
        // Whatever did not end as Done must have changed nothing: the source, the target and both
        // listings are as before. The listings also catch a folder created on the way and a
        // partial file.
        if (outcome != Outcome::Done) {
            QVERIFY(StateOf(sandbox.SourcePath()) == sourceBefore);
            QVERIFY(StateOf(arrival) == arrivalBefore);
            QCOMPARE(Tree(sandbox.OriginPath()), originBefore);
            QCOMPARE(Tree(destination), destinationBefore);
            return;
        }
        const FileState arrived = StateOf(arrival);
        QVERIFY(arrived.Content == sandbox.SourceContent);
        // The mode and the time as far as the disk holds them (FAT: neither).
        QCOMPARE(arrived.Mode, held.Mode);
        // Nanoseconds are compared only where the probe kept the second itself. A disk that stores
        // time in coarser steps returns another second for the probe, and such a disk is let off.
        if (held.ModificationTime.tv_sec == SourceTime.tv_sec)
            QCOMPARE(arrived.ModificationTime.tv_nsec, held.ModificationTime.tv_nsec);
        QCOMPARE(StateOf(sandbox.SourcePath()).Exists, function == FO_COPY);
        // Nothing else arrives: no partial file, no folder beyond the target's own.
        std::set<std::string> expected = destinationBefore;
        // Walks from the file up to the destination: "Nova/Seção/Canção.mp3" adds itself, then
        // "Nova/Seção", then "Nova". The break has to come before the next erase, because without
        // a slash rfind gives npos and erase would throw. Parts that existed already are in the
        // set and change nothing.
        for (std::string path = arrival.substr(destination.size() + 1);;
             path.erase(path.rfind('/'))) {
            expected.insert(path);
            if (path.find('/') == std::string::npos)
                break;
        }
        QCOMPARE(Tree(destination), expected);
    }

    // Without the rename flag (FUSE, NFS) no-replace is link() or a look
    // first: a file that appears while the user is asked is never replaced.
    void aTargetThatAppearsMeanwhileIsKept_data() {
        QTest::addColumn<Disk>("disk");
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("acrossFileSystems");
        ForEachDisk([](Disk disk, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "copy")) << disk << FO_COPY << false;
            QTest::newRow(qPrintable(prefix + "move")) << disk << FO_MOVE << false;
            QTest::newRow(qPrintable(prefix + "move across")) << disk << FO_MOVE << true;
        });
    }
    void aTargetThatAppearsMeanwhileIsKept() {
        QFETCH(Disk, disk);
        QFETCH(unsigned int, function);
        QFETCH(bool, acrossFileSystems);
        SKIP_UNLESS_AVAILABLE(disk, acrossFileSystems);
        Sandbox sandbox(disk, acrossFileSystems);
        // The folder does not exist, so the operation has to ask whether to create it. That
        // question is the moment at which the handler puts the other file in place.
        const std::string folder = sandbox.DestinationPath() + "/Nova";
        const std::string target = folder + "/" + Named(disk, "Canção.mp3").toStdString();
        const FileState sourceBefore = StateOf(sandbox.SourcePath());
        TScriptedPresenter presenter;
        // For the question the handler creates the folder and the file and answers 0, the button
        // "Sim". For the error box that follows it returns nothing and leaves the answer to the
        // script.
        presenter.OnBox = [&](const TBox &box) -> std::optional<int> {
            if (box.Icon != TBoxIcon::Question)
                return std::nullopt;
            mkdir(folder.c_str(), 0755);
            WriteFile(target, "chegou antes");
            return 0;
        };
        const Operation op = Run(function, sandbox.SourcePath(),
                                 QStringToAnsi(QString::fromStdString(target)), presenter);
        QVERIFY(op.Result != 0);
        VerifyBoxes(presenter.Boxes, {"Deseja criá-la?", "Já existe um arquivo com esse nome"});
        QCOMPARE(StateOf(target).Content, std::string("chegou antes"));
        QVERIFY(StateOf(sandbox.SourcePath()) == sourceBefore);
        // The listing holds the newcomer alone: the partial file or link that the operation had
        // prepared is gone.
        QCOMPARE(Tree(folder), std::set<std::string>{FileNameOf(target)});
    }

    void rejectsWhatIsNotOneTransfer_data() {
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("emptySource");
        QTest::addColumn<bool>("emptyTarget");
        QTest::addColumn<bool>("twoSources");
        QTest::addColumn<QString>("box");
        QTest::newRow("empty source list")
            << FO_COPY << true << false << false << "nenhum arquivo de origem";
        QTest::newRow("empty target list") << FO_MOVE << false << true << false << "nenhum destino";
        // An empty text in the box column means that no box may appear: the call is turned down by
        // its result alone.
        QTest::newRow("two sources") << FO_MOVE << false << false << true << QString();
        // The suffix matters: Qt Test requires the value's type to be the column's, and a plain 3
        // would be an int where unsigned int was declared.
        QTest::newRow("delete") << 3u << false << false << false << QString();
        QTest::newRow("function 0") << 0u << false << false << false << QString();
    }
    void rejectsWhatIsNotOneTransfer() {
        QFETCH(unsigned int, function);
        QFETCH(bool, emptySource);
        QFETCH(bool, emptyTarget);
        QFETCH(bool, twoSources);
        QFETCH(QString, box);
        Sandbox sandbox(Disk::Local, false);
        const std::string second = sandbox.OriginPath() + "/456.mp3";
        WriteFile(second, "b");
        const std::set<std::string> origin = Tree(sandbox.OriginPath());
        // The two names are joined by a NUL, as in "/a/123.mp3\0/a/456.mp3", and Run adds the two
        // NULs that end the list.
        const std::string from =
            emptySource ? "" : sandbox.SourcePath() + (twoSources ? '\0' + second : "");
        TScriptedPresenter presenter;
        const Operation op =
            Run(function, from, emptyTarget ? "" : sandbox.DestinationPath(), presenter);
        QVERIFY(op.Result != 0);
        // A rejected call is a failure and no refusal by the user. The flag must be 0, which also
        // shows that the 7 set by Run was overwritten.
        QCOMPARE(op.Aborted, 0);
        VerifyBoxes(presenter.Boxes, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(Tree(sandbox.OriginPath()), origin);
        QVERIFY(StateOf(sandbox.SourcePath()).Content == sandbox.SourceContent);
        QVERIFY(Tree(sandbox.DestinationPath()).empty());
    }

    // Faults that root does not meet: in a child process without root's rights
    // or with a file size limit that stops the write in the middle.
    void faultLeavesSourceWholeAndNoPartialTarget_data() {
        QTest::addColumn<std::function<void()>>("restrict");
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<int>("sourceMode");
        QTest::addColumn<int>("originMode");
        QTest::addColumn<int>("destinationMode");
        QTest::addColumn<QString>("reason");
        const std::function<void()> nobody = DropToNobody, limited = LimitFileSizeToOneMegabyte;
        const QString denied = "Acesso negado", tooLarge = "grande demais";
        // The modes apply to the source file, its folder and the destination folder, in this
        // order. Each row takes away the single right that its name speaks of and leaves the
        // others open, so the expected box can have no other cause.
        const auto row = [](const char *name, const std::function<void()> &restrict,
                            unsigned int function, bool across, int sourceMode, int originMode,
                            int destinationMode, QString reason) {
            QTest::newRow(name) << restrict << function << across << sourceMode << originMode
                                << destinationMode << reason;
        };
        row("unreadable source", nobody, FO_COPY, false, 0, 0777, 0777, denied);
        row("copy, unwritable folder", nobody, FO_COPY, false, 0604, 0777, 0555, denied);
        row("move, unwritable folder", nobody, FO_MOVE, false, 0604, 0777, 0555, denied);
        // The source can be read but its folder cannot be written to, so the copy would succeed
        // and the removal fail. The target must not be left behind as a second copy.
        row("move across, source cannot go", nobody, FO_MOVE, true, 0604, 0555, 0777, denied);
        row("copy, write fails midway", limited, FO_COPY, false, 0604, 0777, 0777, tooLarge);
        row("move across, write fails midway", limited, FO_MOVE, true, 0604, 0777, 0777, tooLarge);
    }
    void faultLeavesSourceWholeAndNoPartialTarget() {
        QFETCH(std::function<void()>, restrict);
        QFETCH(unsigned int, function);
        QFETCH(bool, acrossFileSystems);
        QFETCH(int, sourceMode);
        QFETCH(int, originMode);
        QFETCH(int, destinationMode);
        QFETCH(QString, reason);
        SKIP_UNLESS_AVAILABLE(Disk::Local, acrossFileSystems);
        // Ten MiB, ten times the limit on file size, so the rows with that limit break off with
        // data already written.
        Sandbox sandbox(Disk::Local, acrossFileSystems, 10 << 20);
        chmod(sandbox.SourcePath().c_str(), mode_t(sourceMode));
        chmod(sandbox.OriginPath().c_str(), mode_t(originMode));
        chmod(sandbox.DestinationPath().c_str(), mode_t(destinationMode));
        const FileState before = StateOf(sandbox.SourcePath());

        const ChildReport report = RunInChild([&](TScriptedPresenter &presenter) {
            // Called in the child before the transfer, so the test itself keeps its rights and can
            // inspect and clear away the files afterwards.
            restrict();
            return Run(function, sandbox.SourcePath(), sandbox.DestinationPath() + "/novo.mp3",
                       presenter)
                .Result;
        });
        // Above 0 and not merely different from 0: the -1 of a child that did not report must not
        // count as the expected failure.
        QVERIFY(report.Result > 0);
        QVERIFY2(Contains(report.LastBoxText, reason), report.LastBoxText.c_str());
        QVERIFY(StateOf(sandbox.SourcePath()) == before);
        QVERIFY(Tree(sandbox.DestinationPath()).empty());
    }

    // A move whose source cannot be removed fails before it replaces anything:
    // a sticky folder holding another user's file, chattr +i on the file,
    // chattr +a on its folder.
    void moveWhoseSourceCannotGoKeepsBothFiles_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<bool>("oldTarget");
        QTest::newRow("sticky folder, across, over an old target") << "sticky" << true << true;
        QTest::newRow("sticky folder, across, new name") << "sticky" << true << false;
        QTest::newRow("sticky folder, over an old target") << "sticky" << false << true;
        QTest::newRow("immutable source, across, over an old target")
            << "immutable" << true << true;
        QTest::newRow("immutable source, over an old target") << "immutable" << false << true;
        QTest::newRow("append-only folder, across, over an old target")
            << "append-only" << true << true;
    }
    void moveWhoseSourceCannotGoKeepsBothFiles() {
        QFETCH(QString, obstacle);
        QFETCH(bool, acrossFileSystems);
        QFETCH(bool, oldTarget);
        if (geteuid() != 0)
            QSKIP("another user's file and chattr need root");
        SKIP_UNLESS_AVAILABLE(Disk::Local, acrossFileSystems);
        Sandbox sandbox(Disk::Local, acrossFileSystems, 5 << 20);
        const std::string target = sandbox.DestinationPath() + "/antigo.mp3";
        // Target and folder are open to everyone, so nothing but the source stands in the way. If
        // the target's rights were tight, the same "Acesso negado" would appear for the wrong
        // reason.
        if (oldTarget)
            WriteFile(target, "antigo", 0666);
        chmod(sandbox.DestinationPath().c_str(), 0777);
        chmod(sandbox.SourcePath().c_str(), 0644);
        // The immutable flag goes on the file, the append-only flag on its folder, where it
        // forbids taking names away. In the sticky case nothing is set and the folder's path is
        // merely kept.
        const std::string fixed =
            obstacle == "immutable" ? sandbox.SourcePath() : sandbox.OriginPath();
        // In a folder of mode 01777 everyone may create files, but a file can be removed only by
        // its owner, the folder's owner or root. The child is none of these.
        if (obstacle == "sticky")
            chmod(sandbox.OriginPath().c_str(), 01777);
        else if (!SetAttributes(fixed, obstacle == "immutable" ? FS_IMMUTABLE_FL : FS_APPEND_FL))
            QSKIP("the temporary folder's file system takes no chattr attributes");
        // A shared_ptr calls its deleter even for a null pointer, so this clears the attributes
        // however the test is left. It is declared after the sandbox and so goes before it; the
        // temporary folder could not be emptied while the flag was set.
        const std::shared_ptr<void> unfix(nullptr, [&](void *) { SetAttributes(fixed, 0); });
        const FileState sourceBefore = StateOf(sandbox.SourcePath()),
                        targetBefore = StateOf(target);

        const ChildReport report = RunInChild([&](TScriptedPresenter &presenter) {
            // The two attributes bind root as well, so only the sticky case has to give up root's
            // rights.
            if (obstacle == "sticky")
                DropToNobody();
            return Run(FO_MOVE, sandbox.SourcePath(), target, presenter).Result;
        });
        QVERIFY(report.Result > 0);
        QVERIFY2(Contains(report.LastBoxText, "Acesso negado"), report.LastBoxText.c_str());
        QVERIFY(StateOf(sandbox.SourcePath()) == sourceBefore);
        QVERIFY(StateOf(target) == targetBefore);
        QCOMPARE(Tree(sandbox.DestinationPath()),
                 oldTarget ? std::set<std::string>{"antigo.mp3"} : std::set<std::string>{});
    }

    // A share whose server refuses to remove files: the folder's mode cannot
    // tell, so a move from it learns only at the end; it fails all the same
    // and keeps both files.
    void moveFromAShareThatDeniesRemovalKeepsBothFiles_data() {
        QTest::addColumn<bool>("oldTarget");
        QTest::newRow("over an old target") << true;
        QTest::newRow("new name") << false;
    }
    void moveFromAShareThatDeniesRemovalKeepsBothFiles() {
        QFETCH(bool, oldTarget);
        // The extra arguments go to the share's server and make it refuse requests to remove a
        // file. The other tests need a share that works, so this one is not taken from Mounts.
        const TMountedDisk share(TDiskKind::Sshfs, DiskMegabytes, {"-P", "remove"});
        if (!share.Unavailable().empty())
            QSKIP(share.Unavailable().c_str());
        // The share is this test's own, and its files stay there till it goes.
        const TTemporaryFolder destination;
        const std::string source = share.Path() + "/123.mp3",
                          target = destination.path().toStdString() + "/antigo.mp3";
        // Five MiB under the default mode. The source's state is recorded after this, as the share
        // gives it back.
        WriteFile(source, Content(5 << 20));
        if (oldTarget)
            WriteFile(target, "antigo", 0640);
        const FileState sourceBefore = StateOf(source), targetBefore = StateOf(target);
        const std::set<std::string> destinationBefore = Tree(destination.path().toStdString());

        TScriptedPresenter presenter; // "Sim" to replace
        const TTransferOutcome outcome =
            TransferFile({TTransferKind::Move, source, target, presenter});

        QCOMPARE(outcome, TTransferOutcome::Failed);
        // Both rows end in the same error. With an old target the question comes first, since the
        // refusal shows only when the source is to be removed.
        VerifyBoxes(presenter.Boxes, oldTarget ? QStringList{"Deseja substituir", "Acesso negado"}
                                               : QStringList{"Acesso negado"});
        QVERIFY(StateOf(source) == sourceBefore);
        // By that point the new file may already have had the target's name. The old one must be
        // back with its content, its mode 0640 and its time, and the listing below must hold
        // nothing that was set aside.
        QVERIFY(StateOf(target) == targetBefore);
        QCOMPARE(Tree(destination.path().toStdString()), destinationBefore);
    }

    // A share whose server refuses writes says so only once the data goes out
    // (sshfs queues its writes). A copy learns it before it takes its name, so
    // the target's name never shows a truncated file, not even for a moment.
    void aWriteTheShareRefusesNeverShowsUnderTheTargetsName() {
        const TMountedDisk share(TDiskKind::Sshfs, DiskMegabytes, {"-P", "write"});
        if (!share.Unavailable().empty())
            QSKIP(share.Unavailable().c_str());
        Sandbox sandbox(Disk::Local, false);
        const std::string target = share.Path() + "/Cancao.mp3";
        // The watch has to stand before the transfer starts, for it records names that exist just
        // for a moment and that a listing afterwards would miss. Being non-blocking, it makes the
        // read below fail once the queue is empty instead of waiting.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const std::shared_ptr<void> closeWatch(nullptr, [&](void *) { close(watch); });
        // A name can come up by being created or by a rename into the folder, and both are
        // watched.
        QVERIFY(watch >= 0 &&
                inotify_add_watch(watch, share.Path().c_str(), IN_CREATE | IN_MOVED_TO) >= 0);

        TScriptedPresenter presenter;
        const TTransferOutcome outcome =
            TransferFile({TTransferKind::Copy, sandbox.SourcePath(), target, presenter});

        QCOMPARE(outcome, TTransferOutcome::Failed);
        VerifyBoxes(presenter.Boxes, {"Erro de leitura ou de gravação"});
        QVERIFY(Tree(share.Path()).empty());
        char events[4096];
        // One read may return several events of different lengths. Each is a header followed by
        // event->len bytes for the name, filled up with NULs, so the next one begins at
        // sizeof(inotify_event) + len. The strcmp stops at the first NUL and ignores the filling.
        for (ssize_t size; (size = read(watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                QVERIFY2(event->len == 0 || std::strcmp(event->name, "Cancao.mp3") != 0,
                         "the target's name held the copy before its writes were known");
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
    }

    // A target name that is a symbolic link is an existing file: the link is
    // replaced, nothing is written through it.
    void aLinkAsTargetIsReplacedNotFollowed_data() {
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<Link>("link");
        QTest::addColumn<QString>("answer");
        // The kinds of link are crossed with the operations. "Não" is tried with the copy alone,
        // and there the link itself has to survive.
        for (const auto &[name, link] :
             {std::pair("to a file", Link::ToFile), std::pair("to a folder", Link::ToFolder),
              std::pair("dangling", Link::Dangling)}) {
            QTest::newRow(qPrintable(QString("copy over a link %1: Sim").arg(name)))
                << FO_COPY << false << link << "Sim";
            QTest::newRow(qPrintable(QString("move over a link %1: Sim").arg(name)))
                << FO_MOVE << false << link << "Sim";
            QTest::newRow(qPrintable(QString("move across over a link %1: Sim").arg(name)))
                << FO_MOVE << true << link << "Sim";
            QTest::newRow(qPrintable(QString("copy over a link %1: Não").arg(name)))
                << FO_COPY << false << link << "Não";
        }
    }
    void aLinkAsTargetIsReplacedNotFollowed() {
        QFETCH(unsigned int, function);
        QFETCH(bool, acrossFileSystems);
        QFETCH(Link, link);
        QFETCH(QString, answer);
        SKIP_UNLESS_AVAILABLE(Disk::Local, acrossFileSystems);
        Sandbox sandbox(Disk::Local, acrossFileSystems);
        // The files the links point to lie outside both sandbox folders, so a change to them can
        // be seen apart from the changes the transfer is meant to make.
        TTemporaryFolder outside;
        const std::string elsewhere = outside.path().toStdString();
        WriteFile(elsewhere + "/fora.mp3", "fora");
        mkdir((elsewhere + "/pasta").c_str(), 0755);
        const std::string pointee = elsewhere + (link == Link::ToFile     ? "/fora.mp3"
                                                 : link == Link::ToFolder ? "/pasta"
                                                                          : "/nada.mp3");
        const std::string target = sandbox.DestinationPath() + "/Canção.mp3";
        QVERIFY(symlink(pointee.c_str(), target.c_str()) == 0);
        // Following the link would show in this listing: "nada.mp3" would appear behind the
        // dangling link, or a file inside "pasta" behind the link to a folder.
        const std::set<std::string> outsideBefore = Tree(elsewhere);
        const FileState sourceBefore = StateOf(sandbox.SourcePath());

        TScriptedPresenter presenter;
        presenter.Answers = {QStringToAnsi(answer)};
        const Operation op = Run(function, sandbox.SourcePath(),
                                 QStringToAnsi(QString::fromStdString(target)), presenter);

        VerifyBoxes(presenter.Boxes, {"Deseja substituir"});
        QCOMPARE(Tree(elsewhere), outsideBefore);
        QCOMPARE(StateOf(elsewhere + "/fora.mp3").Content, std::string("fora"));
        QCOMPARE(Tree(sandbox.DestinationPath()), std::set<std::string>{"Canção.mp3"});
        if (answer == "Não") {
            // The code that a refused question returns;
            // replaceQuestionShowsTheSizeAndTimeOfBothFiles expects the same one.
            QCOMPARE(op.Result, 1223);
            QCOMPARE(QFile::symLinkTarget(QString::fromStdString(target)).toStdString(), pointee);
            QVERIFY(StateOf(sandbox.SourcePath()) == sourceBefore);
            return;
        }
        QCOMPARE(op.Result, 0);
        // StateOf does not follow links, so this content can come only from a regular file under
        // the target's own name.
        QVERIFY(StateOf(target).Content == sandbox.SourceContent);
        QCOMPARE(StateOf(sandbox.SourcePath()).Exists, function == FO_COPY);
    }

    // A link as the source: a move takes the link itself, within one file
    // system as across two (where it is made anew); a copy takes the file it
    // points to. The file it points to stays as it was.
    void aLinkAsSourceMovesItselfAndIsCopiedThrough_data() {
        QTest::addColumn<Disk>("disk");
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<bool>("oldTarget");
        QTest::addColumn<QString>("failure");
        QTest::newRow("copy") << Disk::Local << FO_COPY << false << false << QString();
        QTest::newRow("move") << Disk::Local << FO_MOVE << false << false << QString();
        QTest::newRow("move across") << Disk::Local << FO_MOVE << true << false << QString();
        QTest::newRow("move across, replace: Sim")
            << Disk::Local << FO_MOVE << true << true << QString();
        // FAT cannot store a link, so the move can neither make it anew nor silently put the file
        // in its place. It has to fail and keep the source link.
        QTest::newRow("move onto FAT, which has no links")
            << Disk::Fat << FO_MOVE << true << false << "não permite essa operação";
    }
    void aLinkAsSourceMovesItselfAndIsCopiedThrough() {
        QFETCH(Disk, disk);
        QFETCH(unsigned int, function);
        QFETCH(bool, acrossFileSystems);
        QFETCH(bool, oldTarget);
        QFETCH(QString, failure);
        SKIP_UNLESS_AVAILABLE(disk, acrossFileSystems);
        Sandbox sandbox(disk, acrossFileSystems);
        TTemporaryFolder outside;
        const std::string real = outside.path().toStdString() + "/real.mp3";
        // The sandbox's file goes to the outside folder with its mode and time, and a link takes
        // its old name. rename() works here because the origin is on the root disk in each row.
        QVERIFY(rename(sandbox.SourcePath().c_str(), real.c_str()) == 0);
        QVERIFY(symlink(real.c_str(), sandbox.SourcePath().c_str()) == 0);
        const FileState realBefore = StateOf(real);
        const std::string target = sandbox.DestinationPath() + "/Cancao.mp3";
        if (oldTarget)
            WriteFile(target, "antigo");
        const std::set<std::string> destinationBefore = Tree(sandbox.DestinationPath());

        TScriptedPresenter presenter;
        if (oldTarget)
            presenter.Answers = {"Sim"};
        const Operation op = Run(function, sandbox.SourcePath(), target, presenter);

        QVERIFY(StateOf(real) == realBefore);
        if (!failure.isEmpty()) {
            QVERIFY(op.Result != 0);
            VerifyBoxes(presenter.Boxes, {failure});
            // After the failure the source must still be a link with the same target, not a copy
            // of the file it led to.
            QCOMPARE(
                QFile::symLinkTarget(QString::fromStdString(sandbox.SourcePath())).toStdString(),
                real);
            QCOMPARE(Tree(sandbox.DestinationPath()), destinationBefore);
            return;
        }
        QCOMPARE(op.Result, 0);
        // A copy leaves the link where it was and a move takes it away.
        QCOMPARE(QFileInfo(QString::fromStdString(sandbox.SourcePath())).isSymLink(),
                 function == FO_COPY);
        QCOMPARE(Tree(sandbox.DestinationPath()), std::set<std::string>{"Cancao.mp3"});
        if (function == FO_MOVE) {
            QCOMPARE(QFile::symLinkTarget(QString::fromStdString(target)).toStdString(), real);
            return;
        }
        // StateOf reports nothing for a link, so the comparisons also prove that the copy made a
        // regular file. Its mode and time are those of the file behind the link.
        const FileState arrived = StateOf(target);
        QVERIFY(arrived.Content == realBefore.Content);
        QCOMPARE(arrived.Mode, realBefore.Mode);
        QCOMPARE(arrived.ModificationTime.tv_nsec, realBefore.ModificationTime.tv_nsec);
    }

    // While it is written the partial file is hidden, named after its target
    // (cut to the name limit at a character's start) and locked.
    void partialFileIsNamedAfterItsTargetAndLocked_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("partialPrefix");
        // The names are 251 + 4 = 255 bytes and 125 * 2 + 4 = 254 bytes long.
        const QString longAscii = QString(251, 'a') + ".mp3",
                      longAccented = QString(125, u'é') + ".mp3";
        QTest::newRow("short name") << "Canção.mp3"
                                    << ".Canção.mp3.";
        // Two dots, six characters and ".partial" take 1 + 1 + 6 + 8 = 16 of the 255 bytes and
        // leave 239 for the target's name. Of the accented name 119 letters fit, or 238 bytes; a
        // cut at byte 239 would split the next letter.
        QTest::newRow("255 bytes") << longAscii << "." + longAscii.left(239) + ".";
        QTest::newRow("254 bytes, two to a letter")
            << longAccented << "." + longAccented.left(119) + ".";
    }
    void partialFileIsNamedAfterItsTargetAndLocked() {
        QFETCH(QString, name);
        QFETCH(QString, partialPrefix);
        Sandbox sandbox(Disk::Local, false);
        const std::string folder = sandbox.DestinationPath();
        std::set<std::string> whileWritten;
        bool locked = false;
        TScriptedPresenter presenter;
        // Looks into the folder while the copy is under way. The lock is tried through a handle of
        // its own: flock belongs to the opened file and not to the process, so it meets the
        // engine's lock even from within the same program.
        presenter.OnProgress = [&](qint64, qint64) {
            whileWritten = Tree(folder);
            if (whileWritten.size() == 1) {
                const int handle =
                    open((folder + "/" + *whileWritten.begin()).c_str(), O_RDONLY | O_CLOEXEC);
                locked =
                    handle >= 0 && flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                close(handle);
            }
            return true;
        };
        const std::string target = folder + "/" + name.toStdString();
        const TTransferOutcome outcome =
            TransferFile({TTransferKind::Copy, sandbox.SourcePath(),
                          QStringToAnsi(QString::fromStdString(target)), presenter,
                          std::chrono::milliseconds(0)});
        QCOMPARE(outcome, TTransferOutcome::Done);
        QCOMPARE(whileWritten.size(), size_t(1));
        const QString partial = QString::fromStdString(*whileWritten.begin());
        // The six characters between the prefix and ".partial" are different from run to run, so
        // their shape is checked and not their value.
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(partialPrefix) +
                                    "[A-Za-z0-9]{6}\\.partial$")
                     .match(partial)
                     .hasMatch(),
                 qPrintable(partial));
        QVERIFY(partial.toUtf8().size() <= 255);
        QVERIFY(locked);
        QCOMPARE(Tree(folder), std::set<std::string>{name.toStdString()});
    }

    // The user agreed to replace the file the target's name held when asked:
    // another file that took the name meanwhile is kept, and the source too.
    void aTargetReplacedWhileAskedIsKept_data() {
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::newRow("copy") << FO_COPY << false;
        QTest::newRow("move") << FO_MOVE << false;
        QTest::newRow("move across") << FO_MOVE << true;
    }
    void aTargetReplacedWhileAskedIsKept() {
        QFETCH(unsigned int, function);
        QFETCH(bool, acrossFileSystems);
        SKIP_UNLESS_AVAILABLE(Disk::Local, acrossFileSystems);
        Sandbox sandbox(Disk::Local, acrossFileSystems);
        const std::string target = sandbox.DestinationPath() + "/Cancao.mp3";
        WriteFile(target, "antigo");
        const FileState sourceBefore = StateOf(sandbox.SourcePath());
        TScriptedPresenter presenter;
        // While the question is open another file is renamed onto the target, so the name is the
        // same but the file behind it is not. The answer then falls to the script's default, and
        // the "Sim" must not be applied to the newcomer.
        presenter.OnBox = [&](const TBox &box) -> std::optional<int> {
            if (box.Icon == TBoxIcon::Question) {
                WriteFile(sandbox.DestinationPath() + "/outro", "outro");
                rename((sandbox.DestinationPath() + "/outro").c_str(), target.c_str());
            }
            return std::nullopt; // "Sim"
        };
        // 1 is the code of a failure, as against the one that a "Não" returns: the user agreed,
        // but the operation did not go through.
        QCOMPARE(Run(function, sandbox.SourcePath(), target, presenter).Result, 1);
        VerifyBoxes(presenter.Boxes, {"Deseja substituir", "mudou ou foi substituído"});
        QCOMPARE(Read(target), std::optional<std::string>("outro"));
        QVERIFY(StateOf(sandbox.SourcePath()) == sourceBefore);
        QCOMPARE(Tree(sandbox.DestinationPath()), std::set<std::string>{"Cancao.mp3"});
    }

    // Over a network another station's sweep may take a live partial file
    // (flock does not cross it), and another file its name: a cancelled copy
    // then leaves that file alone.
    void aCancelledCopyLeavesAFileThatTookItsPartialName() {
        Sandbox sandbox(Disk::Local, false, 9 << 20); // three chunks
        const std::string folder = sandbox.DestinationPath();
        std::string partial;
        TScriptedPresenter presenter;
        presenter.OnProgress = [&](qint64, qint64) {
            // The folder was empty, so its first entry is the partial file. Another file is
            // renamed over that name, and the false result, from 0 != 0, cancels the copy. If the
            // rename failed, the copy would go on and the outcome below would not be Aborted.
            partial = folder + "/" + *Tree(folder).begin();
            WriteFile(folder + "/outro", "outro");
            return rename((folder + "/outro").c_str(), partial.c_str()) != 0; // then cancel
        };
        const TTransferOutcome outcome =
            TransferFile({TTransferKind::Copy, sandbox.SourcePath(), folder + "/Cancao.mp3",
                          presenter, std::chrono::milliseconds(0)});
        QCOMPARE(outcome, TTransferOutcome::Aborted);
        // The name is the partial file's but the file is another one, so the clearing up after a
        // cancel must look at the file before it removes a name.
        QCOMPARE(Read(partial), std::optional<std::string>("outro"));
    }

    // What a killed transfer left in the folder goes, whatever target it was
    // for: a partial file no longer locked, and a link under the engine's link
    // name (not what it points to). What the engine cannot have made stays: a
    // partial file still locked, a link under a file's partial name, a name of
    // another shape, a regular file under the link name.
    void stalePartialFilesOfTheFolderAreRemoved() {
        Sandbox sandbox(Disk::Local, false);
        // The path ends in a slash so that names can be appended to it. Tree needs it without,
        // which is why the slash is cut off again below.
        const std::string folder = sandbox.DestinationPath() + "/";
        TTemporaryFolder outside;
        const std::string elsewhere = outside.path().toStdString() + "/fora.mp3";
        WriteFile(elsewhere, "fora");
        // The shape of an abandoned partial file: a dot, the target's name, six characters and
        // ".partial". The second one belongs to another target and must go all the same.
        WriteFile(folder + ".Canção.mp3.AbCdEf.partial", "morto");
        WriteFile(folder + ".Outro.mp3.AbCdEf.partial", "morto");
        QVERIFY(symlink(elsewhere.c_str(), (folder + ".Canção.mp3.AbCdEf.link.partial").c_str()) ==
                0);
        // The first name has the right shape and is saved by its lock alone. In the second, the
        // part before ".partial" has three letters where six belong. The third has the shape of a
        // link but is a regular file.
        std::set<std::string> kept = {".Canção.mp3.LiVeXx.partial", ".Canção.mp3.v2.old.partial",
                                      ".Canção.mp3.XyZ123.link.partial"};
        for (const std::string &name : kept)
            WriteFile(folder + name, "fica");
        // "mylink" has six letters, so this name has the shape of a file's partial name, but a
        // link lies under it. It is added after the loop, which would otherwise have written a
        // regular file there.
        kept.insert(".Canção.mp3.mylink.partial");
        QVERIFY(symlink(elsewhere.c_str(), (folder + ".Canção.mp3.mylink.partial").c_str()) == 0);
        const int live =
            open((folder + ".Canção.mp3.LiVeXx.partial").c_str(), O_RDONLY | O_CLOEXEC);
        // The lock is held until release closes the descriptor at the end of the test. It stands
        // for another transfer that is still writing.
        QVERIFY(live >= 0 && flock(live, LOCK_EX) == 0);
        const std::shared_ptr<void> release(nullptr, [&](void *) { close(live); });

        TScriptedPresenter presenter;
        QCOMPARE(Run(FO_COPY, sandbox.SourcePath(),
                     QStringToAnsi(QString::fromStdString(folder + "Canção.mp3")), presenter)
                     .Result,
                 0);
        std::set<std::string> expected = kept;
        expected.insert("Canção.mp3");
        QCOMPARE(Tree(folder.substr(0, folder.size() - 1)), expected);
        QCOMPARE(StateOf(elsewhere).Content, std::string("fora"));
    }

    // Old targets that killed moves kept aside: one whose target's name is
    // free takes that name again before anything else, so that the next
    // transfer to it asks; one whose target's name holds a file goes, for
    // every target of the folder, and so does a link or a FIFO kept so. One
    // that a live transfer holds stays, and so do one whose name was cut to
    // the limit (its target is not known) and one whose target is now a folder.
    void staleOldTargetsGoBackOrGo_data() {
        QTest::addColumn<Disk>("disk");
        ForEachDisk([](Disk disk, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "move across, replace: Não")) << disk;
        });
    }
    void staleOldTargetsGoBackOrGo() {
        QFETCH(Disk, disk);
        SKIP_UNLESS_AVAILABLE(disk, true);
        Sandbox sandbox(disk, true);
        const std::string folder = sandbox.DestinationPath() + "/";
        // The name of a target set aside: a dot, the target's name, a tag of six characters and
        // ".old.partial".
        const auto kept = [&](const std::string &target, const char *tag) {
            return folder + "." + target + "." + tag + ".old.partial";
        };
        // No "Cancao.mp3" exists beside it, so this file gets its name back. It is also the target
        // of the move below, which must therefore find a file there and ask.
        WriteFile(kept("Cancao.mp3", "AbCdEf"), "antigo");
        WriteFile(kept("Livre.mp3", "FrEe12"), "livre");
        WriteFile(folder + "Outro.mp3", "outro");
        // "Outro.mp3" is already in place, so this older one is superseded and goes. It has
        // nothing to do with the target of the move, which shows that the whole folder is swept.
        WriteFile(kept("Outro.mp3", "QwErTy"), "substituído");
        WriteFile(folder + "Vivo.mp3", "vivo");
        WriteFile(kept("Vivo.mp3", "LiVeXx"), "vivo antigo");
        // The name is 1 + 235 + 1 + 6 + 12 = 255 bytes long, just at the limit. It cannot be told
        // from a longer name that was cut, and putting it back might give the file a wrong name.
        const std::string cut = kept(std::string(235, 'a'), "CuTxxx"); // of a longer name
        WriteFile(cut, "cortado");
        QVERIFY(mkdir((folder + "Pasta.mp3").c_str(), 0755) == 0);
        // The target's name is taken by a folder, so the file can neither go back nor count as
        // superseded. It may be the last copy of its data and stays.
        WriteFile(kept("Pasta.mp3", "PaStA1"), "sob uma pasta");
        std::set<std::string> expected = {"Cancao.mp3",
                                          "Livre.mp3",
                                          "Outro.mp3",
                                          "Vivo.mp3",
                                          FileNameOf(kept("Vivo.mp3", "LiVeXx")),
                                          FileNameOf(cut),
                                          "Pasta.mp3",
                                          FileNameOf(kept("Pasta.mp3", "PaStA1"))};
        // Links and FIFOs are made on the root disk only, since not every disk can hold them. Each
        // has a regular file under its target's name, so both leftovers are to go.
        if (disk == Disk::Local) {
            for (const char *name : {"Link.mp3", "Fifo.mp3"})
                WriteFile(folder + name, "novo"), expected.insert(name);
            QVERIFY(symlink("Outro.mp3", kept("Link.mp3", "LnK123").c_str()) == 0);
            QVERIFY(mkfifo(kept("Fifo.mp3", "FiFo12").c_str(), 0644) == 0);
        }
        const int live = open(kept("Vivo.mp3", "LiVeXx").c_str(), O_RDONLY | O_CLOEXEC);
        QVERIFY(live >= 0 && flock(live, LOCK_EX) == 0);
        const std::shared_ptr<void> release(nullptr, [&](void *) { close(live); });

        TScriptedPresenter presenter;
        // The refusal keeps the move itself from changing anything. Every difference in the folder
        // is then the work of the sweep that ran before the question.
        presenter.Answers = {"Não"_ansi};
        const TTransferOutcome outcome = TransferFile(
            {TTransferKind::Move, sandbox.SourcePath(), folder + "Cancao.mp3", presenter});

        QCOMPARE(outcome, TTransferOutcome::Aborted);
        VerifyBoxes(presenter.Boxes, {"Deseja substituir"});
        QCOMPARE(Tree(sandbox.DestinationPath()), expected);
        // The content shows that the file set aside came back, and not that the source arrived.
        QCOMPARE(StateOf(folder + "Cancao.mp3").Content, std::string("antigo"));
        QCOMPARE(StateOf(folder + "Livre.mp3").Content, std::string("livre"));
        QCOMPARE(StateOf(folder + "Outro.mp3").Content, std::string("outro"));
        QVERIFY(StateOf(sandbox.SourcePath()).Content == sandbox.SourceContent);
    }

    // A folder that this user may write to but not read, as a drop folder of
    // mode 0733 is to everyone but its owner: it is not swept, and transfers
    // into it work.
    void aFolderThatCannotBeReadTakesTransfers_data() {
        QTest::addColumn<unsigned int>("function");
        QTest::newRow("copy") << FO_COPY;
        QTest::newRow("move across") << FO_MOVE;
    }
    void aFolderThatCannotBeReadTakesTransfers() {
        QFETCH(unsigned int, function);
        // The copy runs within the root disk and the move across to memory, so the same expression
        // serves as the across argument.
        SKIP_UNLESS_AVAILABLE(Disk::Local, function == FO_MOVE);
        Sandbox sandbox(Disk::Local, function == FO_MOVE);
        // The child may be another user and has to take the source away in the move, so the origin
        // folder is opened to everyone.
        chmod(sandbox.OriginPath().c_str(), 0777);
        // Root's folder for another user; the user's own folder without its read right.
        chmod(sandbox.DestinationPath().c_str(), geteuid() == 0 ? 0733 : 0333);
        const std::string target = sandbox.DestinationPath() + "/novo.mp3";
        const ChildReport report = RunInChild([&](TScriptedPresenter &presenter) {
            DropToNobody();
            return Run(function, sandbox.SourcePath(), target, presenter).Result;
        });
        // The folder must be readable again before Tree lists it, or the listing would be empty
        // for a user who is not root.
        chmod(sandbox.DestinationPath().c_str(), 0755);
        QVERIFY2(report.Result == 0, report.LastBoxText.c_str());
        QCOMPARE(report.Boxes, size_t(0));
        QVERIFY(StateOf(target).Content == sandbox.SourceContent);
        QCOMPARE(StateOf(sandbox.SourcePath()).Exists, function == FO_COPY);
        QCOMPARE(Tree(sandbox.DestinationPath()), std::set<std::string>{"novo.mp3"});
    }

    // exFAT and FAT know no case: "AUDIO/123.MP3" is the file "Audio/123.mp3",
    // though their drivers give each spelling its own inode number. On NTFS
    // (as ntfs-3g mounts it) and the root disk they are two names.
    void oneFileUnderTwoSpellings_data() {
        QTest::addColumn<Disk>("disk");
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("caseless");
        // Disks that know case and disks that do not run the same steps and must end differently,
        // which the last column tells the test.
        for (const auto &[disk, caseless] :
             {std::pair(Disk::Local, false), std::pair(Disk::Ntfs, false),
              std::pair(Disk::Exfat, true), std::pair(Disk::Fat, true)})
            for (const auto &[verb, function] :
                 {std::pair("copy", FO_COPY), std::pair("move", FO_MOVE)})
                QTest::newRow(qPrintable(DiskName(disk) + ": " + verb))
                    << disk << function << caseless;
    }
    void oneFileUnderTwoSpellings() {
        QFETCH(Disk, disk);
        QFETCH(unsigned int, function);
        QFETCH(bool, caseless);
        // A disk of its own: exfat-fuse falls over when a file is renamed
        // over itself while open, and takes no other row with it.
        std::optional<TMountedDisk> own;
        // optional keeps the disk alive until the end of the test and stays empty for the root
        // disk. The sandbox is declared after it and so is removed while the disk is still
        // mounted.
        if (disk != Disk::Local) {
            own.emplace(MountedKinds.at(disk), DiskMegabytes);
            if (!own->Unavailable().empty())
                QSKIP(own->Unavailable().c_str());
        }
        const TTemporaryFolder sandbox(
            (own ? QString::fromStdString(own->Path()) : QDir::tempPath()) + "/tst_shell-XXXXXX");
        const std::string folder = sandbox.path().toStdString(), content = Content(1000);
        // Only "Audio" is created. On a disk that knows case "AUDIO" is therefore a missing
        // folder, which explains the question whether to create it; on a caseless one the target
        // is the source itself.
        QVERIFY(mkdir((folder + "/Audio").c_str(), 0755) == 0);
        const std::string source = folder + "/Audio/123.mp3", target = folder + "/AUDIO/123.MP3";
        WriteFile(source, content);
        const FileState before = StateOf(source);
        const std::set<std::string> treeBefore = Tree(folder);

        TScriptedPresenter presenter;
        if (!caseless)
            presenter.Answers = {"Sim"};
        const TTransferOutcome outcome =
            TransferFile({KindOf(function), source, target, presenter});

        // A transfer onto itself must be noticed although the spellings and the inode numbers
        // differ. The listing shows that not even the spelling of the names has changed.
        if (caseless) {
            QCOMPARE(outcome, TTransferOutcome::Failed);
            VerifyBoxes(presenter.Boxes, {"O arquivo de origem e o de destino são o mesmo."});
            QVERIFY(StateOf(source) == before);
            QCOMPARE(Tree(folder), treeBefore);
            return;
        }
        QCOMPARE(outcome, TTransferOutcome::Done);
        VerifyBoxes(presenter.Boxes, {"Deseja criá-la?"});
        QVERIFY(StateOf(target).Content == content);
        QCOMPARE(StateOf(source).Exists, function == FO_COPY);
    }

    // Two hard links of one file: a move of one name onto the other only
    // takes the source name away; a copy would write the file onto itself.
    // sshfs gives each name its own inode number, so there the engine cannot
    // tell and asks, and a rename between two links does nothing there.
    void twoLinksOfOneFile_data() {
        QTest::addColumn<Disk>("disk");
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QStringList>("boxes");
        const QString same = "são o mesmo", replace = "Deseja substituir";
        // On these two disks both names show the same inode number, so the engine can see that
        // they are one file and asks nothing.
        for (const Disk disk : {Disk::Local, Disk::Ntfs}) {
            QTest::newRow(qPrintable(DiskName(disk) + ": move"))
                << disk << FO_MOVE << QString() << Outcome::Done << QStringList();
            QTest::newRow(qPrintable(DiskName(disk) + ": copy"))
                << disk << FO_COPY << QString() << Outcome::Failed << QStringList{same};
        }
        QTest::newRow("sshfs: move, replace: Sim")
            << Disk::Sshfs << FO_MOVE << "Sim" << Outcome::Done << QStringList{replace};
        QTest::newRow("sshfs: move, replace: Não")
            << Disk::Sshfs << FO_MOVE << "Não" << Outcome::Declined << QStringList{replace};
    }
    void twoLinksOfOneFile() {
        QFETCH(Disk, disk);
        QFETCH(unsigned int, function);
        QFETCH(QString, answer);
        QFETCH(Outcome, outcome);
        QFETCH(QStringList, boxes);
        SKIP_UNLESS_AVAILABLE(disk, false);
        Sandbox sandbox(disk, false);
        const std::string target = sandbox.DestinationPath() + "/Canção.mp3";
        // The target is a second name of the source file and not a copy, so there is one set of
        // data, and writing to the target would destroy what is being read.
        QVERIFY(link(sandbox.SourcePath().c_str(), target.c_str()) == 0);
        const FileState before = StateOf(target);

        TScriptedPresenter presenter;
        if (!answer.isEmpty())
            presenter.Answers = {QStringToAnsi(answer)};
        const Operation op = Run(function, sandbox.SourcePath(),
                                 QStringToAnsi(QString::fromStdString(target)), presenter);

        VerifyBoxes(presenter.Boxes, boxes);
        QCOMPARE(op.Result == 0, outcome == Outcome::Done);
        QCOMPARE(op.Aborted != 0, outcome == Outcome::Declined);
        // Content, mode and time are unchanged in every row, including the finished move, for
        // nothing has to be written.
        QVERIFY(StateOf(target) == before);
        // A finished move must really take the source name away. On the share a rename between two
        // links reports success and leaves both names, so the rename's answer alone does not prove
        // it.
        QCOMPARE(StateOf(sandbox.SourcePath()).Exists, outcome != Outcome::Done);
        QCOMPARE(Tree(sandbox.DestinationPath()), std::set<std::string>{"Canção.mp3"});
    }

    // One folder reached by two paths, whatever the device numbers say: a
    // bindfs view of a folder, a share of a folder of this machine, a share
    // whose server links one folder to another. Copying or moving the file
    // onto its own name there would replace it with itself, even after "Sim".
    void oneFolderByTwoPaths_data() {
        QTest::addColumn<TDiskKind>("kind");
        QTest::addColumn<bool>("linkedOnTheServer");
        QTest::addColumn<unsigned int>("function");
        for (const auto &[view, kind, linked] :
             {std::tuple("bindfs", TDiskKind::Bindfs, false),
              std::tuple("sshfs", TDiskKind::Sshfs, false),
              std::tuple("sshfs, a folder linked on the server", TDiskKind::Sshfs, true)})
            for (const auto &[verb, function] :
                 {std::pair("copy", FO_COPY), std::pair("move", FO_MOVE)})
                QTest::newRow(qPrintable(QString(view) + ": " + verb))
                    << kind << linked << function;
    }
    void oneFolderByTwoPaths() {
        QFETCH(TDiskKind, kind);
        QFETCH(bool, linkedOnTheServer);
        QFETCH(unsigned int, function);
        // The third argument is for the server and the fourth for the mount. With follow_symlinks
        // the share shows a link as the thing it leads to, so "x" and "y" look like two separate
        // folders.
        const TMountedDisk disk(kind, DiskMegabytes, {},
                                linkedOnTheServer
                                    ? std::vector<std::string>{"-o", "follow_symlinks"}
                                    : std::vector<std::string>{});
        if (!disk.Unavailable().empty())
            QSKIP(disk.Unavailable().c_str());
        // "x" in the folder shown; on the server "y" is a link to it.
        const std::string shown = disk.Shown();
        QVERIFY(mkdir((shown + "/x").c_str(), 0755) == 0);
        WriteFile(shown + "/x/123.mp3", Content(1000));
        // Without the server's link one path goes straight to the folder and the other through the
        // mounted view. With it both go through the share and differ in the folder's name alone.
        std::string source = shown + "/x/123.mp3", target = disk.Path() + "/x/123.mp3";
        if (linkedOnTheServer) {
            QVERIFY(symlink("x", (shown + "/y").c_str()) == 0);
            source = disk.Path() + "/x/123.mp3", target = disk.Path() + "/y/123.mp3";
        }
        const FileState before = StateOf(source);
        const std::set<std::string> treeBefore = Tree(shown);

        TScriptedPresenter presenter; // "Sim" to whatever it asks
        const TTransferOutcome outcome =
            TransferFile({KindOf(function), source, target, presenter});

        QCOMPARE(outcome, TTransferOutcome::Failed);
        // One box and no question: the operation must find out by itself that the paths meet,
        // since a "Sim" to a question would let it destroy the file.
        VerifyBoxes(presenter.Boxes, {"O arquivo de origem e o de destino são o mesmo."});
        QVERIFY(StateOf(source) == before);
        QCOMPARE(Tree(shown), treeBefore);
    }

    // In a folder that may be searched but not read, two files of one size
    // whose names differ in case only are still two files on a disk that
    // knows case: a move of the one replaces the other after "Sim".
    void namesThatDifferInCaseInAFolderThatCannotBeRead_data() {
        QTest::addColumn<unsigned int>("function");
        QTest::newRow("copy") << FO_COPY;
        QTest::newRow("move") << FO_MOVE;
    }
    void namesThatDifferInCaseInAFolderThatCannotBeRead() {
        QFETCH(unsigned int, function);
        const TTemporaryFolder sandbox(QDir::tempPath() + "/tst_shell-XXXXXX");
        const std::string folder = sandbox.path().toStdString() + "/Pasta";
        // The child runs as another user and has to pass through the outer folder to reach
        // "Pasta", so that one needs the search right for everyone.
        QVERIFY(chmod(sandbox.path().toUtf8(), 0755) == 0 && mkdir(folder.c_str(), 0755) == 0);
        const std::string source = folder + "/Song.mp3", target = folder + "/SONG.mp3";
        // Size, mode and time are equal and only the bytes differ, from the seeds 1 and 2. Neither
        // the names nor the attributes can thus tell the two files apart, and the folder cannot be
        // listed to settle it.
        WriteFile(source, Content(1000, 1), 0666);
        WriteFile(target, Content(1000, 2), 0666);
        // On a disk without case the second write would have landed in the first file and left one
        // entry.
        if (Tree(folder).size() != 2)
            QSKIP("the temporary folder's disk knows no case");
        const std::string content = StateOf(source).Content;
        // Mode 0333 allows searching and writing but no listing. It is set last, after the files
        // are in place and the content has been read.
        QVERIFY(chmod(folder.c_str(), 0333) == 0);

        const ChildReport report = RunInChild([&](TScriptedPresenter &presenter) {
            DropToNobody();
            // Guards the test itself: if the folder can be read in spite of its mode, the case is
            // not the one to be tested. 99 is a code of the test's own and tells this apart from a
            // result of the operation.
            if (access(folder.c_str(), R_OK) == 0)
                return 99;
            return Run(function, source, target, presenter).Result; // "Sim" to replace
        });

        QVERIFY2(report.Result != 99, "the folder could be read");
        // The read right comes back before Tree is used.
        chmod(folder.c_str(), 0755);
        QCOMPARE(report.Result, 0);
        QCOMPARE(report.Boxes, size_t(1));
        QVERIFY2(Contains(report.LastBoxText, "Deseja substituir"), report.LastBoxText.c_str());
        QVERIFY(StateOf(target).Content == content);
        const std::set<std::string> left = function == FO_COPY
                                               ? std::set<std::string>{"SONG.mp3", "Song.mp3"}
                                               : std::set<std::string>{"SONG.mp3"};
        QCOMPARE(Tree(folder), left);
    }

    // A move whose source is gone when its turn to go comes (on NFS a lost
    // reply: the first unlink did it, its retry answers ENOENT) is done: the
    // copy holds all the data.
    void moveWhoseSourceVanishesBeforeItsRemovalIsDone() {
        SKIP_UNLESS_AVAILABLE(Disk::Local, true);
        Sandbox sandbox(Disk::Local, true, 9 << 20); // three chunks
        const std::string target = sandbox.DestinationPath() + "/Canção.mp3";
        TScriptedPresenter presenter;
        // When done equals total the data is complete but the source has not been removed yet. It
        // is unlinked at that moment, so the move's own removal finds nothing, which has to count
        // as success.
        presenter.OnProgress = [&](qint64 done, qint64 total) {
            if (done == total)
                unlink(sandbox.SourcePath().c_str());
            return true;
        };
        const TTransferOutcome outcome = MoveWithProgress(sandbox, target, presenter);
        QCOMPARE(outcome, TTransferOutcome::Done);
        QVERIFY(presenter.Boxes.empty());
        QVERIFY(StateOf(target).Content == sandbox.SourceContent);
        QCOMPARE(Tree(sandbox.DestinationPath()), std::set<std::string>{"Canção.mp3"});
    }

    // A source that another file of the same size replaces while it is
    // copied is not the file that was copied: a move keeps it, and the copy.
    void aSourceReplacedDuringAMoveIsNotRemoved() {
        SKIP_UNLESS_AVAILABLE(Disk::Local, true);
        Sandbox sandbox(Disk::Local, true, 9 << 20); // three chunks
        const std::string target = sandbox.DestinationPath() + "/Canção.mp3",
                          other = Content(9 << 20, 5);
        // The replacement is as large as the source and differs in its bytes, so comparing sizes
        // would not reveal it. It is swapped in once all the data is copied. Should the rename
        // fail, the false result cancels the move and the test sees Aborted.
        TScriptedPresenter presenter;
        presenter.OnProgress = [&](qint64 done, qint64 total) {
            if (done == total) {
                const std::string replacement = sandbox.OriginPath() + "/outro.mp3";
                Write(replacement, other);
                return rename(replacement.c_str(), sandbox.SourcePath().c_str()) == 0;
            }
            return true;
        };
        const TTransferOutcome outcome = MoveWithProgress(sandbox, target, presenter);
        QCOMPARE(outcome, TTransferOutcome::Failed);
        VerifyBoxes(presenter.Boxes, {"mudou ou foi substituído"});
        // Both files are whole: the newcomer under the source's name, which the move has no right
        // to remove, and the finished copy under the target's.
        QVERIFY(Read(sandbox.SourcePath()) == other);
        QVERIFY(Read(target) == sandbox.SourceContent);
    }

    // A source cut or grown while it is copied gives a copy that is not the
    // file: the transfer fails, and a move keeps its source as it now is.
    void sourceThatChangesDuringTheCopyFailsIt_data() {
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<qint64>("newSize");
        // 9 << 19 is 4.5 MiB, half of the 9 MiB source, and 10 << 20 is one MiB more than it.
        constexpr qint64 half = 9 << 19, grown = 10 << 20;
        QTest::newRow("copy, source cut to half") << FO_COPY << half;
        QTest::newRow("move across, source cut to half") << FO_MOVE << half;
        QTest::newRow("copy, source grows") << FO_COPY << grown;
        QTest::newRow("move across, source grows") << FO_MOVE << grown;
    }
    void sourceThatChangesDuringTheCopyFailsIt() {
        QFETCH(unsigned int, function);
        QFETCH(qint64, newSize);
        SKIP_UNLESS_AVAILABLE(Disk::Local, function == FO_MOVE);
        Sandbox sandbox(Disk::Local, function == FO_MOVE, 9 << 20);
        const std::string target = sandbox.DestinationPath() + "/Canção.mp3";
        TScriptedPresenter presenter;
        // The size changes once, at the first update, when chunks are still to be read. truncate
        // both cuts and extends. If it fails, the false result cancels the transfer, which then
        // ends as Aborted and not as the expected Failed.
        presenter.OnProgress = [&](qint64, qint64) {
            if (presenter.ProgressUpdates == 1 &&
                truncate(sandbox.SourcePath().c_str(), newSize) != 0)
                return false;
            return true;
        };
        const TTransferOutcome outcome = TransferFile(
            {KindOf(function), sandbox.SourcePath(), QStringToAnsi(QString::fromStdString(target)),
             presenter, std::chrono::milliseconds(0)});
        QCOMPARE(outcome, TTransferOutcome::Failed);
        VerifyBoxes(presenter.Boxes, {"o arquivo mudou durante a cópia"});
        // The source is not restored, merely left alone, so it has the size that the test gave it.
        QCOMPARE(qint64(StateOf(sandbox.SourcePath()).Content.size()), newSize);
        QVERIFY(Tree(sandbox.DestinationPath()).empty());
        QCOMPARE(Tree(sandbox.OriginPath()), std::set<std::string>{"123.mp3"});
    }

    // SIGTERM, SIGINT or SIGHUP, caught by a handler that asks the program to
    // end, cancel the transfer under way or the one about to start.
    void terminationRequestAbortsTheTransfer_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<bool>("oldTarget");
        QTest::addColumn<bool>("beforeStart");
        QTest::newRow("SIGTERM mid-copy") << SIGTERM << FO_COPY << false << false << false;
        QTest::newRow("SIGINT mid-copy over an old target")
            << SIGINT << FO_COPY << false << true << false;
        QTest::newRow("SIGHUP mid-move across") << SIGHUP << FO_MOVE << true << false << false;
        QTest::newRow("SIGTERM mid-move across over an old target")
            << SIGTERM << FO_MOVE << true << true << false;
        QTest::newRow("SIGTERM before a copy") << SIGTERM << FO_COPY << false << false << true;
        QTest::newRow("SIGTERM before a move") << SIGTERM << FO_MOVE << false << true << true;
    }
    void terminationRequestAbortsTheTransfer() {
        QFETCH(int, signal);
        QFETCH(unsigned int, function);
        QFETCH(bool, acrossFileSystems);
        QFETCH(bool, oldTarget);
        QFETCH(bool, beforeStart);
        SKIP_UNLESS_AVAILABLE(Disk::Local, acrossFileSystems);
        Sandbox sandbox(Disk::Local, acrossFileSystems, 12 << 20);
        const std::string target = sandbox.DestinationPath() + "/Canção.mp3";
        if (oldTarget)
            WriteFile(target, "antigo");
        const FileState sourceBefore = StateOf(sandbox.SourcePath()),
                        targetBefore = StateOf(target);
        const std::set<std::string> destinationBefore = Tree(sandbox.DestinationPath());

        // The handler and the request to end belong to the whole process. In a child they
        // disappear with it; in the test's own process the request would still stand when the next
        // transfer began.
        const ChildReport report = RunInChild([&](TScriptedPresenter &presenter) {
            struct sigaction action = {};
            action.sa_handler = [](int received) { RequestTermination(received); };
            sigaction(signal, &action, nullptr);
            // raise returns after the handler has run, so the request is in place before
            // TransferFile is called.
            if (beforeStart)
                raise(signal);
            // The handler answers true as long as the signal could be sent, so it does not cancel
            // the transfer by itself. The abort can come only from the request that the signal
            // handler made.
            presenter.OnProgress = [&](qint64, qint64) { return raise(signal) == 0; };
            presenter.Answers = {"Sim"};
            return int(TransferFile({KindOf(function), sandbox.SourcePath(),
                                     QStringToAnsi(QString::fromStdString(target)), presenter,
                                     std::chrono::milliseconds(0)}));
        });
        QCOMPARE(report.Result, int(TTransferOutcome::Aborted));
        // The question about the old target is asked once in the middle rows. When the request
        // came before the start nothing may be asked at all.
        QCOMPARE(report.Boxes, size_t(oldTarget && !beforeStart ? 1 : 0));
        QVERIFY(StateOf(sandbox.SourcePath()) == sourceBefore);
        QVERIFY(StateOf(target) == targetBefore);
        QCOMPARE(Tree(sandbox.DestinationPath()), destinationBefore);
    }

    void progressDialog_data() {
        QTest::addColumn<Disk>("disk");
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("existingTarget");
        QTest::addColumn<int>("cancelAtUpdate"); // 0: never
        QTest::addColumn<QString>("caption");
        // The move rows go across file systems because a move within one is a rename and has no
        // progress to show.
        ForEachDisk([](Disk disk, const QString &prefix) {
            const auto row = [&](const char *name, unsigned int function, bool existing, int cancel,
                                 const char *caption) {
                QTest::newRow(qPrintable(prefix + name))
                    << disk << function << existing << cancel << caption;
            };
            row("copy", FO_COPY, false, 0, "Copiando...");
            row("move across", FO_MOVE, false, 0, "Movendo...");
            row("copy cancelled", FO_COPY, false, 2, "Copiando...");
            row("copy over a file, cancelled", FO_COPY, true, 2, "Copiando...");
            row("move across, cancelled", FO_MOVE, false, 1, "Movendo...");
        });
    }
    void progressDialog() {
        QFETCH(Disk, disk);
        QFETCH(unsigned int, function);
        QFETCH(bool, existingTarget);
        QFETCH(int, cancelAtUpdate);
        QFETCH(QString, caption);
        constexpr qint64 size = 9 << 20; // three chunks
        // The function alone decides whether the row goes across, here and in the sandbox below;
        // the two expressions must agree.
        SKIP_UNLESS_AVAILABLE(disk, function == FO_MOVE);
        Sandbox sandbox(disk, function == FO_MOVE, size);
        const std::string target = QStringToAnsi(QString::fromStdString(sandbox.DestinationPath()) +
                                                 "/" + Named(disk, "Canção.mp3"));
        // The target is a Windows-1252 text for the engine, so it is turned into the file name
        // before the test touches the disk itself.
        if (existingTarget)
            WriteFile(AnsiToFileName(target), "antigo");
        const FileState sourceBefore = StateOf(sandbox.SourcePath());
        const FileState targetBefore = StateOf(AnsiToFileName(target));
        const std::set<std::string> destinationBefore = Tree(sandbox.DestinationPath());

        ProgressPresenter presenter;
        presenter.Answers = {"Sim"};
        std::vector<std::pair<qint64, qint64>> updates;
        presenter.OnProgress = [&](qint64 done, qint64 total) {
            updates.emplace_back(done, total);
            // Returns false at the update whose number is cancelAtUpdate. The count is at least 1
            // here, so 0 does not cancel at all.
            return int(updates.size()) != cancelAtUpdate;
        };
        const TTransferOutcome outcome =
            TransferFile({KindOf(function), sandbox.SourcePath(), target, presenter,
                          std::chrono::milliseconds(0)});

        // The dialog was opened once and is closed again, whether the transfer ended or was
        // cancelled.
        QCOMPARE(presenter.ProgressShown, 1);
        QVERIFY(!presenter.ProgressVisible);
        QCOMPARE(QString::fromStdString(presenter.Caption), caption);
        QCOMPARE(presenter.From, sandbox.SourcePath());
        QCOMPARE(presenter.To, target);
        // Each update must report more than the one before. A repeated or falling number would
        // make the bar stand still or run back.
        for (size_t i = 1; i < updates.size(); ++i)
            QVERIFY(updates[i].first > updates[i - 1].first);
        if (cancelAtUpdate == 0) {
            QCOMPARE(outcome, TTransferOutcome::Done);
            QCOMPARE(updates.back(), std::make_pair(size, size));
            QVERIFY(StateOf(AnsiToFileName(target)).Content == sandbox.SourceContent);
            return;
        }
        QCOMPARE(outcome, TTransferOutcome::Aborted);
        // No update follows the one that cancelled, so the refusal takes effect before another
        // chunk is copied.
        QCOMPARE(int(updates.size()), cancelAtUpdate);
        QVERIFY(StateOf(sandbox.SourcePath()) == sourceBefore);
        QVERIFY(StateOf(AnsiToFileName(target)) == targetBefore);
        QCOMPARE(Tree(sandbox.DestinationPath()), destinationBefore);
    }

    // The question before a replace names each file with its size and its
    // time, as the shell writes them.
    void fileSizesAreWrittenAsTheShellWritesThem_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "0 bytes";
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023 bytes";
        QTest::newRow("a kilobyte") << qint64(1024) << "1,00 KB";
        // Three digits are shown and the rest is cut off: 1340 / 1024 = 1.308 gives 1,30, and
        // 23506 / 1024 = 22.955 gives 22,9 where rounding would give 23,0.
        QTest::newRow("cut, not rounded") << qint64(1340) << "1,30 KB";
        QTest::newRow("two digits") << qint64(23506) << "22,9 KB";
        QTest::newRow("three digits") << qint64(1023999) << "999 KB";
        // 1024000 / 1024 = 1000 would need four digits, so the next unit is used although it gives
        // less than one: 1000 / 1024 = 0.976, cut to 0,97. One byte less is still 999 KB.
        QTest::newRow("a thousand kilobytes") << qint64(1024000) << "0,97 MB";
        QTest::newRow("a byte short of a megabyte") << qint64(1048575) << "0,99 MB";
        QTest::newRow("a megabyte") << qint64(1048576) << "1,00 MB";
        QTest::newRow("a megabyte and a half") << qint64(1572864) << "1,50 MB";
        QTest::newRow("ten megabytes") << qint64(10485760) << "10,0 MB";
        QTest::newRow("a gigabyte") << qint64(1073741824) << "1,00 GB";
        // The largest qint64 is one less than 2 to the 63rd, and divided by 2 to the 60th that is
        // just under 8, so cutting gives 7,99. It also shows that the calculation does not
        // overflow.
        QTest::newRow("the largest size") << std::numeric_limits<qint64>::max() << "7,99 EB";
    }
    void fileSizesAreWrittenAsTheShellWritesThem() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(FileSizeText(bytes)), text);
    }

    void replaceQuestionShowsTheSizeAndTimeOfBothFiles() {
        const QByteArray zone = qgetenv("TZ");
        // Puts the zone back however the test ends, since it belongs to the whole process. tzset
        // is needed after each change for the C library to take up the new value.
        const std::shared_ptr<void> restoreZone(nullptr, [&](void *) {
            qputenv("TZ", zone);
            tzset();
        });
        // The expected text holds clock times, which are local times. A fixed zone makes them the
        // same on every machine.
        qputenv("TZ", "UTC");
        tzset();
        Sandbox sandbox(Disk::Local, false, 3);
        const std::string target = sandbox.DestinationPath() + "/Vinheta.mp3";
        // 1572864 bytes are 1.5 * 1024 * 1024, the "1,50 MB" of the text. The time that WriteFile
        // sets is replaced below, so the two files show different dates.
        WriteFile(target, Content(1572864, 1));
        const struct timespec today[2] = {{1797589860, 0}, {1797589860, 0}}; // 18/12/2026 10:31
        utimensat(AT_FDCWD, target.c_str(), today, 0);
        const FileState before = StateOf(target);

        TScriptedPresenter presenter;
        presenter.Answers = {"Não"_ansi};
        QCOMPARE(Run(FO_COPY, sandbox.SourcePath(), target, presenter).Result, 1223);

        QCOMPARE(presenter.Boxes.size(), size_t(1));
        // The whole text is compared, not a piece. The existing file comes first and the source
        // second, with its 3 bytes and SourceTime, whose 04:05:06 is shown without the seconds.
        QCOMPARE(
            AnsiToQString(presenter.Boxes[0].Text),
            QString("Esta pasta já contém um arquivo chamado 'Vinheta.mp3'.\n\n"
                    "Deseja substituir o arquivo existente\n%1\n1,50 MB\n"
                    "modificado em: 18/12/2026 10:31\n\n"
                    "por este?\n%2\n3 bytes\nmodificado em: 03/02/2001 04:05")
                .arg(QString::fromStdString(target), QString::fromStdString(sandbox.SourcePath())));
        QVERIFY(StateOf(target) == before);
    }

    // A time that cannot be told leaves its line out.
    void anUnknownTimeLeavesItsLineOut() {
        // The largest time_t lies in a year that does not fit into struct tm, so it cannot be
        // converted to a date. The size line must still come, with no empty line or wrong date
        // after it.
        struct stat status = {};
        status.st_size = 3;
        status.st_mtim.tv_sec = std::numeric_limits<time_t>::max();
        QCOMPARE(FileDetails(status), std::string("\n3 bytes"));
    }

    // fusefat cannot hold a name with letters outside ASCII and answers EPERM:
    // the box says the disk does not take the name, not that access is denied.
    void aNameTheDiskCannotHoldIsToldSo_data() {
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("boxes");
        // EPERM usually reads as denied access, which would send the user looking for missing
        // rights. The exact sentence is expected so that the two cases stay apart.
        const QString refused = "O disco não aceita esse nome de arquivo.";
        QTest::newRow("copy") << FO_COPY << false << "Canção.mp3" << QStringList{refused};
        QTest::newRow("move") << FO_MOVE << false << "Canção.mp3" << QStringList{refused};
        QTest::newRow("move across") << FO_MOVE << true << "Canção.mp3" << QStringList{refused};
        // The file's own name is plain here and the folder's is not. The refusal comes when the
        // folder is created, after the user has agreed to it.
        QTest::newRow("copy into a new folder")
            << FO_COPY << false << "Seção/Cancao.mp3" << QStringList{"Deseja criá-la?", refused};
    }
    void aNameTheDiskCannotHoldIsToldSo() {
        QFETCH(unsigned int, function);
        QFETCH(bool, acrossFileSystems);
        QFETCH(QString, name);
        QFETCH(QStringList, boxes);
        SKIP_UNLESS_AVAILABLE(Disk::Fat, acrossFileSystems);
        Sandbox sandbox(Disk::Fat, acrossFileSystems);
        const FileState before = StateOf(sandbox.SourcePath());
        TScriptedPresenter presenter; // "Sim" to whatever it asks
        const TTransferOutcome outcome = TransferFile(
            {KindOf(function), sandbox.SourcePath(),
             QStringToAnsi(QString::fromStdString(sandbox.DestinationPath()) + "/" + name),
             presenter});
        QCOMPARE(outcome, TTransferOutcome::Failed);
        VerifyBoxes(presenter.Boxes, boxes);
        QVERIFY(StateOf(sandbox.SourcePath()) == before);
        QVERIFY(Tree(sandbox.DestinationPath()).empty());
    }

    // Every error a transfer can meet is told in Portuguese; the system's own
    // text only follows a Portuguese lead.
    void systemErrorsAreToldInPortuguese() {
        // The list covers errors from files, disks and network shares. An error number that gets
        // its own text should be added here.
        for (const int error :
             {ENOENT,    EACCES, EPERM,        ENOSPC,       EDQUOT,     EROFS,        EFBIG,
              ENOTDIR,   EISDIR, ENAMETOOLONG, EEXIST,       ELOOP,      EINVAL,       EXDEV,
              EIO,       EBUSY,  ETXTBSY,      EMLINK,       ENOTEMPTY,  ENOSYS,       EOPNOTSUPP,
              EMFILE,    ENFILE, ENOMEM,       ENOTCONN,     ENODEV,     ENXIO,        ESTALE,
              ETIMEDOUT, EAGAIN, EINTR,        ECONNABORTED, ECONNRESET, EHOSTUNREACH, ENETUNREACH,
              EREMOTEIO, EILSEQ}) {
            const std::string reason = TransferErrorReason(error);
            // Two ways a missing translation would show: the system's own text within the reason,
            // or the general lead that the last check expects for an unlisted number.
            QVERIFY2(reason.find(std::strerror(error)) == std::string::npos, reason.c_str());
            QVERIFY2(!reason.starts_with("Erro do sistema"), reason.c_str());
        }
        // EDOM serves as a number no transfer produces. It is 33 on Linux, and the general text
        // gives both the number and the system's words, so an unforeseen error can still be looked
        // up.
        QCOMPARE(TransferErrorReason(EDOM),
                 "Erro do sistema número 33 ("_ansi + std::strerror(EDOM) + ").");
    }
};

// Runs the slots without creating an application object. The .moc file included after it holds the
// code that moc generates for a class with Q_OBJECT in a .cpp file.
QTEST_APPLESS_MAIN(TestShell)
#include "tst_shell.moc"
