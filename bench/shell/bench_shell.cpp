// SHFileOperationA against the bare system calls and cp on the same files, in
// one process, round by round. Usage: bench_shell [folder on the disk to test]
#include "bench/common/Bench.h"
#include "forms/Application.h"
#include "shell/ShellAPI.h"
#include "tests/common/ScriptedPresenter.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int Rounds = 5;
// A move inside one file system leaves the contents alone, so this pass uses many small files,
// while the copy pass uses fewer large ones.
constexpr int MoveFiles = 10000;
constexpr int CopyFiles = 200;
// 4 << 20 is 4 MiB, so one copy pass writes 200 × 4 MiB = 800 MiB. Each target set is removed
// before the next pass, so the disk must hold the source and one target set, about 1600 MiB.
constexpr size_t CopySize = 4 << 20;

// Index 7 in /tmp/a gives /tmp/a/7.mp3. RemoveFiles rebuilds the same names, and the cp command
// finds the files by the .mp3 ending.
std::string Name(const std::string &folder, int i) {
    return folder + "/" + std::to_string(i) + ".mp3";
}

// mkdir also fails when the folder exists, so each name can be made once per work folder.
void MakeFolder(const std::string &folder) { Check(mkdir(folder.c_str(), 0755) == 0, "mkdir"); }

void WriteFiles(const std::string &folder, int count, size_t size) {
    const std::string content(size, 'v');
    for (int i = 0; i < count; ++i) {
        const int handle = open(Name(folder, i).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The whole content goes out in one call, and a short write fails the check instead of
        // being continued.
        Check(handle >= 0 && write(handle, content.data(), size) == ssize_t(size) &&
                  close(handle) == 0,
              "writing the files");
    }
}

void RemoveFiles(const std::string &folder, int count) {
    for (int i = 0; i < count; ++i)
        unlink(Name(folder, i).c_str());
}

void Shell(unsigned int function, const std::string &from, const std::string &to) {
    // The file operation reads lists of paths, each path ended by a zero and the list by a second
    // one. Both strings must stay named locals, because op holds only pointers into them until the
    // call returns.
    const std::string fromList = from + '\0' + '\0', toList = to + '\0' + '\0';
    SHFILEOPSTRUCTA op{};
    op.wFunc = function;
    op.pFrom = fromList.c_str();
    op.pTo = toList.c_str();
    // No flag here silences confirmations or progress, so main can check through the presenter
    // that none came up.
    op.fFlags = FOF_ALLOWUNDO;
    Check(SHFileOperationA(&op) == 0, "SHFileOperationA");
}

void CopyByCopyFileRange(const std::string &from, const std::string &to, bool durable) {
    // O_EXCL refuses a target that exists, so the caller must empty the target folder between
    // passes.
    const int in = open(from.c_str(), O_RDONLY),
              out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    Check(in >= 0 && out >= 0, "open");
    // With null offsets each call advances both file positions, so a partial copy is carried on by
    // the next call, and 0 marks the end of the source.
    while (copy_file_range(in, nullptr, out, nullptr, 4 << 20, 0) > 0) {
    }
    // Without durable the fsync is skipped by the short circuit; with it, the wait for the disk
    // falls inside the timed pass.
    Check(!durable || fsync(out) == 0, "fsync");
    close(in);
    close(out);
}

void CopyByReadWrite(const std::string &from, const std::string &to) {
    // Static, so that only the first call pays for allocating and clearing the buffer. With full
    // reads a 4 MiB file takes four rounds of 1 MiB and a last read that returns 0.
    static std::vector<char> buffer(1 << 20);
    const int in = open(from.c_str(), O_RDONLY),
              out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    Check(in >= 0 && out >= 0, "open");
    for (ssize_t n; (n = read(in, buffer.data(), buffer.size())) > 0;)
        Check(write(out, buffer.data(), size_t(n)) == n, "write");
    close(in);
    close(out);
}

void BenchMove(const std::string &root) {
    // Both folders lie under one root, which keeps them on one file system, as rename requires.
    const std::string a = root + "/move-a", b = root + "/move-b";
    MakeFolder(a);
    MakeFolder(b);
    WriteFiles(a, MoveFiles, 100);
    // One SHFileOperationA call per file, 10000 in a pass, to match the rename loop call for call.
    const auto shellPass = [](const std::string &from, const std::string &to) {
        return Seconds([&] {
            for (int i = 0; i < MoveFiles; ++i)
                Shell(FO_MOVE, Name(from, i), Name(to, i));
        });
    };
    const auto renamePass = [](const std::string &from, const std::string &to) {
        return Seconds([&] {
            for (int i = 0; i < MoveFiles; ++i)
                Check(rename(Name(from, i).c_str(), Name(to, i).c_str()) == 0, "rename");
        });
    };
    std::vector<double> ours, bare;
    // Each side goes first in every other round: the first pass of a round is the slower.
    for (int round = 0; round < Rounds; ++round) {
        // Every round takes the files from a to b and back, so the next round finds them in a
        // again. In round 0 Shell moves them out and rename brings them back; in round 1 the roles
        // are swapped. A pass that left files behind would break the next one.
        if (round % 2 == 0) {
            ours.push_back(shellPass(a, b));
            bare.push_back(renamePass(b, a));
        } else {
            bare.push_back(renamePass(a, b));
            ours.push_back(shellPass(b, a));
        }
    }
    PrintTimes("SHFileOperationA, move", MoveFiles, Median(ours), "(rename loop)", Median(bare),
               "—");
}

void BenchCopy(const std::string &root) {
    const std::string source = root + "/copy-source";
    MakeFolder(source);
    WriteFiles(source, CopyFiles, CopySize);
    struct TBaseline {
        const char *Name;
        std::function<void(const std::string &from, const std::string &to)> CopyOne;
        std::vector<double> Times;
    };
    // SHFileOperationA must stay first: the results below take runs[0] as the measured side and
    // the rest as baselines.
    std::vector<TBaseline> runs = {
        {"SHFileOperationA", [](auto &from, auto &to) { Shell(FO_COPY, from, to); }, {}},
        {"copy_file_range loop",
         [](auto &from, auto &to) { CopyByCopyFileRange(from, to, false); },
         {}},
        {"copy_file_range + fsync loop",
         [](auto &from, auto &to) { CopyByCopyFileRange(from, to, true); },
         {}},
        {"read/write loop (1 MB)", CopyByReadWrite, {}},
    };
    std::vector<double> cpTimes;
    const std::string target = root + "/copy-target";
    MakeFolder(target);
    for (int round = 0; round < Rounds; ++round) {
        for (TBaseline &run : runs) {
            sync(); // no variant pays for another's dirty pages
            run.Times.push_back(Seconds([&] {
                for (int i = 0; i < CopyFiles; ++i)
                    run.CopyOne(Name(source, i), Name(target, i));
            }));
            // Outside the timed part. The next variant needs an empty target, since the loops open
            // their targets with O_EXCL.
            RemoveFiles(target, CopyFiles);
        }
        sync();
        // The quotes cover the folders, so spaces in them do no harm, but not the *.mp3 pattern,
        // which the shell must expand. The time includes starting that shell and cp.
        const std::string cp =
            "cp --preserve=mode,timestamps '" + source + "'/*.mp3 '" + target + "'";
        cpTimes.push_back(Seconds([&] { Check(std::system(cp.c_str()) == 0, "cp"); }));
        RemoveFiles(target, CopyFiles);
    }
    const double ours = Median(runs[0].Times);
    for (size_t i = 1; i < runs.size(); ++i)
        PrintTimes("SHFileOperationA, copy 4 MB files", CopyFiles, ours,
                   std::string("(") + runs[i].Name + ")", Median(runs[i].Times), "—");
    PrintTimes("SHFileOperationA, copy 4 MB files", CopyFiles, ours, "(cp, one process, all files)",
               Median(cpTimes), "—");
}
} // namespace

int main(int argc, char **argv) {
    // The last argument, 0, keeps a platform the caller has already chosen. Qt reads the variable
    // when the application object is made, so this must come first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication app(argc, argv);
    TScriptedPresenter &presenter = InstallScriptedPresenter();
    // The X's are replaced to make a new folder name, and the folder is deleted with its contents
    // when root goes out of scope.
    QTemporaryDir root(QString::fromStdString(WorkFolder(argc, argv)) + "/bench_shell-XXXXXX");
    Check(root.isValid(), "the work folder");
    BenchMove(root.path().toStdString());
    BenchCopy(root.path().toStdString());
    // A message box or progress display in either part would have put interface work into the
    // times, so the run fails if one was shown.
    Check(presenter.Boxes.empty() && presenter.ProgressShown == 0, "the quiet run");
    return 0;
}
