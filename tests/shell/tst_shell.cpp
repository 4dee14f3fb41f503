#include "FileTransfer.h"
#include "ScriptedPresenter.h"
#include "ShellAPI.h"
#include "TemporaryFolder.h"
#include "TestMain.h"
#include "Text.h"

#include <QDirIterator>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
enum class Outcome { Done, Declined, Failed };
enum class Source { File, Missing, Folder };
enum class Target { NewName, ExistingFolder, MissingFolders, ExistingFile, ParentIsFile, Source };
} // namespace
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Target)

namespace {
const struct timespec SourceTime = {981173106, 123456789}; // 2001-02-03, with nanoseconds
constexpr mode_t SourceMode = 0604;

std::string Content(size_t size) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i)
        content[i] = static_cast<char>((i * 2654435761u) >> 13);
    return content;
}

void WriteFile(const std::string &name, const std::string &content, mode_t mode = SourceMode) {
    std::ofstream(name, std::ios::binary) << content;
    chmod(name.c_str(), mode);
    const struct timespec times[2] = {SourceTime, SourceTime};
    utimensat(AT_FDCWD, name.c_str(), times, 0);
}

struct FileState {
    bool Exists = false;
    std::string Content;
    mode_t Mode = 0;
    struct timespec ModificationTime = {};
    bool operator==(const FileState &other) const {
        return Exists == other.Exists && Content == other.Content && Mode == other.Mode &&
               ModificationTime.tv_sec == other.ModificationTime.tv_sec &&
               ModificationTime.tv_nsec == other.ModificationTime.tv_nsec;
    }
};

FileState StateOf(const std::string &name) {
    FileState state;
    struct stat status;
    if (stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return state;
    std::ostringstream content;
    content << std::ifstream(name, std::ios::binary).rdbuf();
    return {true, content.str(), status.st_mode & 07777, status.st_mtim};
}

// Every entry below a folder, hidden ones too, as paths relative to it.
std::set<std::string> Tree(const std::string &folder) {
    std::set<std::string> entries;
    QDirIterator it(QString::fromStdString(folder),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.insert(it.next().mid(folder.size() + 1).toStdString());
    return entries;
}

dev_t DeviceOf(const std::string &name) {
    struct stat status;
    return stat(name.c_str(), &status) == 0 ? status.st_dev : 0;
}

struct Operation {
    int Result;
    int Aborted;
};

Operation Run(unsigned int function, const std::string &from, const std::string &to) {
    const std::string fromList = from + '\0' + '\0';
    const std::string toList = to + '\0' + '\0';
    SHFILEOPSTRUCTA op{};
    op.wFunc = function;
    op.pFrom = fromList.c_str();
    op.pTo = toList.c_str();
    op.fFlags = FOF_ALLOWUNDO;
    op.fAnyOperationsAborted = 7;
    return {SHFileOperationA(&op), op.fAnyOperationsAborted};
}

// An origin folder on the disk holding the source "123.mp3" and a destination
// folder on the disk or in memory. The folders' names are ASCII, so the
// same text serves as the Windows-1252 path and as the file name.
struct Sandbox {
    explicit Sandbox(bool acrossFileSystems, size_t size = 1000)
        : Destination(acrossFileSystems ? QStringLiteral("/dev/shm/tst_shell-XXXXXX")
                                        : QDir::tempPath() + "/tst_shell-XXXXXX"),
          SourceContent(Content(size)) {
        WriteFile(SourcePath(), SourceContent);
    }
    std::string OriginPath() const { return Origin.path().toStdString(); }
    std::string DestinationPath() const { return Destination.path().toStdString(); }
    std::string SourcePath() const { return OriginPath() + "/123.mp3"; }
    bool AcrossFileSystems() const { return DeviceOf(OriginPath()) != DeviceOf(DestinationPath()); }

    TTemporaryFolder Origin;
    TTemporaryFolder Destination;
    std::string SourceContent;
};

bool Contains(const std::string &text, const QString &piece) {
    return text.find(QStringToAnsi(piece)) != std::string::npos;
}

// Each box is a question with Sim/Não or an error with OK, and carries its piece of text.
void VerifyBoxes(const std::vector<TBox> &boxes, const QStringList &pieces) {
    QCOMPARE(boxes.size(), size_t(pieces.size()));
    for (size_t i = 0; i < boxes.size(); ++i) {
        const TBox &box = boxes[i];
        QVERIFY2(Contains(box.Text, pieces[int(i)]), box.Text.c_str());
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
    int Result = -1;
    std::string BoxTexts;
};

// Runs the operation in a child process that first applies its restriction.
ChildReport RunInChild(const std::function<void()> &restrict, unsigned int function,
                       const std::string &from, const std::string &to) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        restrict();
        TScriptedPresenter &presenter = InstallScriptedPresenter();
        const int result = Run(function, from, to).Result;
        const std::string report =
            std::to_string(result) + "\n" + (presenter.Boxes.empty() ? "" : presenter.Boxes[0].Text);
        const bool written = write(pipeEnds[1], report.data(), report.size()) == ssize_t(report.size());
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.find('\n') == std::string::npos)
        return {};
    const size_t end = output.find('\n');
    return {std::stoi(output.substr(0, end)), output.substr(end + 1)};
}

// Root passes every permission check; another user is held to them already.
void DropToNobody() {
    if (geteuid() != 0)
        return;
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
        _exit(2);
}

void LimitFileSizeToOneMegabyte() {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        _exit(2);
}

// Records what the progress dialog shows.
class ProgressPresenter : public TScriptedPresenter {
public:
    std::string Caption, From, To;
    void ShowProgress(const std::string &caption, const std::string &from, const std::string &to) override {
        Caption = caption, From = from, To = to;
        TScriptedPresenter::ShowProgress(caption, from, to);
    }
};
} // namespace

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void transfer_data() {
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<Source>("source");
        QTest::addColumn<Target>("target");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QStringList>("boxes");
        const QStringList none;
        const QString replace = "Deseja substituir", create = "Deseja criá-la?";
        const QString notFound = "não pode encontrar o arquivo especificado";
        const auto row = [](const char *name, unsigned int function, bool across, Source source,
                            Target target, QStringList answers, Outcome outcome, QStringList boxes) {
            QTest::newRow(name) << function << across << source << target << answers << outcome << boxes;
        };
        row("copy", FO_COPY, false, Source::File, Target::NewName, none, Outcome::Done, none);
        row("copy across", FO_COPY, true, Source::File, Target::NewName, none, Outcome::Done, none);
        row("move", FO_MOVE, false, Source::File, Target::NewName, none, Outcome::Done, none);
        row("move across", FO_MOVE, true, Source::File, Target::NewName, none, Outcome::Done, none);
        row("copy into folder", FO_COPY, false, Source::File, Target::ExistingFolder, none, Outcome::Done, none);
        row("move into folder", FO_MOVE, false, Source::File, Target::ExistingFolder, none, Outcome::Done, none);
        row("move across into folder", FO_MOVE, true, Source::File, Target::ExistingFolder, none, Outcome::Done, none);
        row("copy, create folder: Sim", FO_COPY, false, Source::File, Target::MissingFolders, {"Sim"}, Outcome::Done, {create});
        row("move, create folder: Sim", FO_MOVE, false, Source::File, Target::MissingFolders, {"Sim"}, Outcome::Done, {create});
        row("move across, create folder: Sim", FO_MOVE, true, Source::File, Target::MissingFolders, {"Sim"}, Outcome::Done, {create});
        row("copy, create folder: Não", FO_COPY, false, Source::File, Target::MissingFolders, {"Não"}, Outcome::Declined, {create});
        row("move, create folder: Não", FO_MOVE, false, Source::File, Target::MissingFolders, {"Não"}, Outcome::Declined, {create});
        row("copy, replace: Sim", FO_COPY, false, Source::File, Target::ExistingFile, {"Sim"}, Outcome::Done, {replace});
        row("move, replace: Sim", FO_MOVE, false, Source::File, Target::ExistingFile, {"Sim"}, Outcome::Done, {replace});
        row("move across, replace: Sim", FO_MOVE, true, Source::File, Target::ExistingFile, {"Sim"}, Outcome::Done, {replace});
        row("copy, replace: Não", FO_COPY, false, Source::File, Target::ExistingFile, {"Não"}, Outcome::Declined, {replace});
        row("move, replace: Não", FO_MOVE, false, Source::File, Target::ExistingFile, {"Não"}, Outcome::Declined, {replace});
        row("move across, replace: Não", FO_MOVE, true, Source::File, Target::ExistingFile, {"Não"}, Outcome::Declined, {replace});
        row("copy missing source", FO_COPY, false, Source::Missing, Target::NewName, none, Outcome::Failed, {notFound});
        row("move missing source", FO_MOVE, false, Source::Missing, Target::NewName, none, Outcome::Failed, {notFound});
        row("copy a folder", FO_COPY, false, Source::Folder, Target::NewName, none, Outcome::Failed, {"Não é um arquivo comum"});
        row("copy under a file", FO_COPY, false, Source::File, Target::ParentIsFile, none, Outcome::Failed, {"não é uma pasta"});
        row("move under a file", FO_MOVE, false, Source::File, Target::ParentIsFile, none, Outcome::Failed, {"não é uma pasta"});
        row("copy onto itself", FO_COPY, false, Source::File, Target::Source, none, Outcome::Failed, {"são o mesmo"});
        row("move onto itself", FO_MOVE, false, Source::File, Target::Source, none, Outcome::Failed, {"são o mesmo"});
    }
    void transfer() {
        QFETCH(unsigned int, function);
        QFETCH(bool, acrossFileSystems);
        QFETCH(Source, source);
        QFETCH(Target, target);
        QFETCH(QStringList, answers);
        QFETCH(Outcome, outcome);
        QFETCH(QStringList, boxes);
        Sandbox sandbox(acrossFileSystems);
        if (acrossFileSystems && !sandbox.AcrossFileSystems())
            QSKIP("/dev/shm and the temporary folder are on one file system");
        const std::string destination = sandbox.DestinationPath();
        if (source == Source::Missing)
            unlink(sandbox.SourcePath().c_str());
        if (source == Source::Folder)
            unlink(sandbox.SourcePath().c_str()), mkdir(sandbox.SourcePath().c_str(), 0755);

        // The target text in Windows-1252; the file it should end up as, on disk.
        std::string to = destination + "/" + "Canção.mp3"_ansi;
        std::string arrival = destination + "/Canção.mp3";
        switch (target) {
        case Target::ExistingFolder:
            mkdir((destination + "/Pasta Ação").c_str(), 0755);
            to = destination + "/" + "Pasta Ação"_ansi;
            arrival = destination + "/Pasta Ação/123.mp3";
            break;
        case Target::MissingFolders:
            to = destination + "/" + "Nova/Seção/Canção.mp3"_ansi;
            arrival = destination + "/Nova/Seção/Canção.mp3";
            break;
        case Target::ExistingFile:
            WriteFile(arrival, "antigo", 0600);
            break;
        case Target::ParentIsFile:
            WriteFile(destination + "/arquivo", "x");
            to = destination + "/arquivo/Canção.mp3"_ansi;
            break;
        case Target::Source:
            to = arrival = sandbox.SourcePath();
            break;
        case Target::NewName:
            break;
        }
        const FileState sourceBefore = StateOf(sandbox.SourcePath());
        const FileState arrivalBefore = StateOf(arrival);
        const std::set<std::string> originBefore = Tree(sandbox.OriginPath());
        const std::set<std::string> destinationBefore = Tree(destination);

        TScriptedPresenter &presenter = InstallScriptedPresenter();
        for (const QString &answer : answers)
            presenter.Answers.push_back(QStringToAnsi(answer));
        const Operation op = Run(function, sandbox.SourcePath(), to);

        VerifyBoxes(presenter.Boxes, boxes);
        QCOMPARE(presenter.ProgressShown, 0);
        QCOMPARE(op.Result == 0, outcome == Outcome::Done);
        QCOMPARE(op.Aborted != 0, outcome == Outcome::Declined);
        if (outcome != Outcome::Done) {
            QVERIFY(StateOf(sandbox.SourcePath()) == sourceBefore);
            QVERIFY(StateOf(arrival) == arrivalBefore);
            QCOMPARE(Tree(sandbox.OriginPath()), originBefore);
            QCOMPARE(Tree(destination), destinationBefore);
            return;
        }
        const FileState arrived = StateOf(arrival);
        QVERIFY(arrived.Content == sandbox.SourceContent);
        QCOMPARE(arrived.Mode, SourceMode);
        QCOMPARE(arrived.ModificationTime.tv_sec, SourceTime.tv_sec);
        QCOMPARE(arrived.ModificationTime.tv_nsec, SourceTime.tv_nsec);
        QCOMPARE(StateOf(sandbox.SourcePath()).Exists, function == FO_COPY);
        // Nothing else arrives: no temporary file, no folder beyond the target's own.
        std::set<std::string> expected = destinationBefore;
        for (std::string path = arrival.substr(destination.size() + 1);; path.erase(path.rfind('/'))) {
            expected.insert(path);
            if (path.find('/') == std::string::npos)
                break;
        }
        QCOMPARE(Tree(destination), expected);
    }

    void rejectsWhatIsNotOneTransfer_data() {
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("emptySource");
        QTest::addColumn<bool>("emptyTarget");
        QTest::addColumn<bool>("twoSources");
        QTest::addColumn<QString>("box");
        QTest::newRow("empty source list") << FO_COPY << true << false << false << "nenhum arquivo de origem";
        QTest::newRow("empty target list") << FO_MOVE << false << true << false << "nenhum destino";
        QTest::newRow("two sources") << FO_MOVE << false << false << true << QString();
        QTest::newRow("delete") << 3u << false << false << false << QString();
        QTest::newRow("function 0") << 0u << false << false << false << QString();
    }
    void rejectsWhatIsNotOneTransfer() {
        QFETCH(unsigned int, function);
        QFETCH(bool, emptySource);
        QFETCH(bool, emptyTarget);
        QFETCH(bool, twoSources);
        QFETCH(QString, box);
        Sandbox sandbox(false);
        const std::string second = sandbox.OriginPath() + "/456.mp3";
        WriteFile(second, "b");
        const std::set<std::string> origin = Tree(sandbox.OriginPath());
        const std::string from = emptySource ? "" : sandbox.SourcePath() + (twoSources ? '\0' + second : "");
        TScriptedPresenter &presenter = InstallScriptedPresenter();
        const Operation op = Run(function, from, emptyTarget ? "" : sandbox.DestinationPath());
        QVERIFY(op.Result != 0);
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
        const auto row = [](const char *name, const std::function<void()> &restrict, unsigned int function,
                            bool across, int sourceMode, int originMode, int destinationMode, QString reason) {
            QTest::newRow(name) << restrict << function << across << sourceMode << originMode
                                << destinationMode << reason;
        };
        row("unreadable source", nobody, FO_COPY, false, 0, 0777, 0777, denied);
        row("copy, unwritable folder", nobody, FO_COPY, false, 0604, 0777, 0555, denied);
        row("move, unwritable folder", nobody, FO_MOVE, false, 0604, 0777, 0555, denied);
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
        Sandbox sandbox(acrossFileSystems, 10 << 20);
        if (acrossFileSystems && !sandbox.AcrossFileSystems())
            QSKIP("/dev/shm and the temporary folder are on one file system");
        chmod(sandbox.SourcePath().c_str(), mode_t(sourceMode));
        chmod(sandbox.OriginPath().c_str(), mode_t(originMode));
        chmod(sandbox.DestinationPath().c_str(), mode_t(destinationMode));
        const FileState before = StateOf(sandbox.SourcePath());

        const ChildReport report = RunInChild(restrict, function, sandbox.SourcePath(),
                                              sandbox.DestinationPath() + "/novo.mp3");
        QVERIFY(report.Result > 0);
        QVERIFY2(Contains(report.BoxTexts, reason), report.BoxTexts.c_str());
        QVERIFY(StateOf(sandbox.SourcePath()) == before);
        QVERIFY(Tree(sandbox.DestinationPath()).empty());
    }

    void progressDialog_data() {
        QTest::addColumn<unsigned int>("function");
        QTest::addColumn<bool>("existingTarget");
        QTest::addColumn<int>("cancelAtUpdate"); // 0: never
        QTest::addColumn<QString>("caption");
        QTest::newRow("copy") << FO_COPY << false << 0 << "Copiando...";
        QTest::newRow("move across") << FO_MOVE << false << 0 << "Movendo...";
        QTest::newRow("copy cancelled") << FO_COPY << false << 2 << "Copiando...";
        QTest::newRow("copy over a file, cancelled") << FO_COPY << true << 2 << "Copiando...";
        QTest::newRow("move across, cancelled") << FO_MOVE << false << 1 << "Movendo...";
    }
    void progressDialog() {
        QFETCH(unsigned int, function);
        QFETCH(bool, existingTarget);
        QFETCH(int, cancelAtUpdate);
        QFETCH(QString, caption);
        Sandbox sandbox(function == FO_MOVE, 12 << 20);
        if (function == FO_MOVE && !sandbox.AcrossFileSystems())
            QSKIP("/dev/shm and the temporary folder are on one file system");
        const std::string target = sandbox.DestinationPath() + "/" + "Canção.mp3"_ansi;
        if (existingTarget)
            WriteFile(AnsiToFileName(target), "antigo");
        const FileState sourceBefore = StateOf(sandbox.SourcePath());
        const FileState targetBefore = StateOf(AnsiToFileName(target));
        const std::set<std::string> destinationBefore = Tree(sandbox.DestinationPath());

        auto owned = std::make_unique<ProgressPresenter>();
        ProgressPresenter &presenter = *owned;
        Application->SetPresenter(std::move(owned));
        presenter.Answers = {"Sim"};
        std::vector<std::pair<qint64, qint64>> updates;
        presenter.OnProgress = [&](qint64 done, qint64 total) {
            updates.emplace_back(done, total);
            return int(updates.size()) != cancelAtUpdate;
        };
        const TTransferKind kind = function == FO_COPY ? TTransferKind::Copy : TTransferKind::Move;
        const TTransferOutcome outcome =
            TransferFile({kind, sandbox.SourcePath(), target, std::chrono::milliseconds(0)});

        QCOMPARE(presenter.ProgressShown, 1);
        QVERIFY(!presenter.ProgressVisible);
        QCOMPARE(QString::fromStdString(presenter.Caption), caption);
        QCOMPARE(presenter.From, sandbox.SourcePath());
        QCOMPARE(presenter.To, target);
        for (size_t i = 1; i < updates.size(); ++i)
            QVERIFY(updates[i].first > updates[i - 1].first);
        if (cancelAtUpdate == 0) {
            QCOMPARE(outcome, TTransferOutcome::Done);
            QCOMPARE(updates.back(), std::make_pair(qint64(12 << 20), qint64(12 << 20)));
            QVERIFY(StateOf(AnsiToFileName(target)).Content == sandbox.SourceContent);
            return;
        }
        QCOMPARE(outcome, TTransferOutcome::Aborted);
        QCOMPARE(int(updates.size()), cancelAtUpdate);
        QVERIFY(StateOf(sandbox.SourcePath()) == sourceBefore);
        QVERIFY(StateOf(AnsiToFileName(target)) == targetBefore);
        QCOMPARE(Tree(sandbox.DestinationPath()), destinationBefore);
    }
};

VCL_TEST_MAIN(TestShell)
#include "tst_shell.moc"
