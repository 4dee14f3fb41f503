// "Converter Tudo" clicked in the real window (offscreen) on a real database,
// against the bare system calls and cp on the same files, round by round.
// Usage: bench_convert [work folder on the disk to test]
#include "bench/common/Bench.h"
#include "forms/Application.h"
#include "tests/app/Fixture.h"
#include "tests/common/MountedDisk.h"

#include <QDir>
#include <QEvent>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// The program's folder reads: its own code is linked in, and this is the
// opendir it calls.
static int FolderReads = 0;
extern "C" DIR *opendir(const char *name) {
    static const auto next = reinterpret_cast<DIR *(*)(const char *)>(dlsym(RTLD_NEXT, "opendir"));
    ++FolderReads;
    return next(name);
}

namespace {
constexpr int CopyRounds = 5;
constexpr int CopyFiles = 200;
constexpr size_t CopySize = 4 << 20;
constexpr int NtfsCopyFiles = 50;
constexpr int NtfsMegabytes = 320;

void WriteFile(const std::string &path, const std::string &content) {
    const int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(handle >= 0 && write(handle, content.data(), content.size()) == ssize_t(content.size()) &&
              close(handle) == 0,
          "writing the files");
}

// A fresh folder.
std::string EmptyFolder(const std::string &path) {
    QDir(QString::fromStdString(path)).removeRecursively();
    Check(QDir().mkpath(QString::fromStdString(path)), "making a folder");
    return path;
}

// The window on n vignettes whose numbered files lie in Origem.
struct TBench : TConverterFixture {
    std::string Origem, Destino;
    std::vector<std::string> Sources, Targets; // row by row
    std::unique_ptr<TEventCounter> Paints;

    // The destination in the work folder, or on another disk.
    TBench(const std::string &work, const std::string &name, int n, size_t size,
           const std::string &disk = {}) {
        Origem = EmptyFolder(work + "/" + name + "/origem");
        Destino = EmptyFolder((disk.empty() ? work + "/" + name : disk) + "/destino");
        const std::string content(size, 'v');
        for (int i = 1; i <= n; ++i) {
            Sources.push_back(Origem + "/" + SpotOf(i) + ".mp3");
            Targets.push_back(Destino + "/" + TitleOf(i) + ".mp3");
            WriteFile(Sources.back(), content);
        }
        WriteConfiguration(VinhetasDatabase(work, n).toUtf8() + "\n");
        OpenWindow();
        Type(Window->EdOrigem, QString::fromStdString(Origem));
        Type(Window->EdDestino, QString::fromStdString(Destino));
        Paints = std::make_unique<TEventCounter>(Window->Progresso, QEvent::Paint);
    }
    ~TBench() { QDir(QString::fromStdString(Origem + "/..")).removeRecursively(); }

    // The click on a freshly opened query, as after start-up; the paints of
    // the gauge during the click.
    double ConvertAll(int &paints) {
        Window->Q_Vinhetas->Close();
        Window->Q_Vinhetas->Open();
        Presenter->Boxes.clear();
        Paints->Count = 0;
        const double time = Seconds([&] { Click(Window->SbAll); });
        paints = Paints->Count;
        Check(Presenter->Texts() ==
                  std::vector<std::string>{std::to_string(Sources.size()) +
                                           " Vinhetas foram convertidas com sucesso!"},
              "the conversion");
        return time;
    }
};

double StatAndRenameLoop(const std::vector<std::string> &from, const std::vector<std::string> &to) {
    return Seconds([&] {
        struct stat status;
        for (size_t i = 0; i < from.size(); ++i)
            Check(stat(from[i].c_str(), &status) == 0 &&
                      rename(from[i].c_str(), to[i].c_str()) == 0,
                  "stat and rename");
    });
}

void RenameAll(const std::vector<std::string> &from, const std::vector<std::string> &to) {
    for (size_t i = 0; i < from.size(); ++i)
        Check(rename(from[i].c_str(), to[i].c_str()) == 0, "putting the files back");
}

void BenchMove(const std::string &work, int n, int rounds) {
    TBench bench(work, "move", n, 64);
    int maxPaints = 0;
    const TMedians times = Alternate(
        rounds,
        [&] {
            int paints;
            const double time = bench.ConvertAll(paints);
            maxPaints = std::max(maxPaints, paints);
            RenameAll(bench.Targets, bench.Sources);
            return time;
        },
        [&] {
            const double time = StatAndRenameLoop(bench.Sources, bench.Targets);
            RenameAll(bench.Targets, bench.Sources);
            return time;
        });
    PrintTimes("Converter Tudo, move", n, times.Ours, "(stat + rename loop)", times.Baseline,
               "≤ 1.5");
    PrintRow("gauge repaints in that click", n, std::to_string(maxPaints), "101", maxPaints / 101.0,
             "≤ 1");
}

// One read of a whole folder, as the lookup by letter case makes it.
void ReadFolder(const std::string &folder) {
    DIR *entries = opendir(folder.c_str());
    Check(entries != nullptr, "opening the folder");
    while (readdir(entries)) {
    }
    closedir(entries);
}

// The numbered files of the rows under another letter case (".MP3" where the
// rows say "mp3"), or under other names: the folder is read once per run,
// not once per row (that would cost n whole reads of n names).
void BenchOtherNames(const std::string &work, int n, int rounds) {
    TBench bench(work, "names", n, 64);
    std::vector<std::string> upper, other;
    for (const std::string &source : bench.Sources) {
        upper.push_back(source.substr(0, source.size() - 3) + "MP3");
        other.push_back(source + ".old");
    }
    RenameAll(bench.Sources, upper);
    struct stat status;
    int reads = 0;
    // The click, and the most folder reads of any round in reads.
    const auto click = [&] {
        int paints;
        FolderReads = 0;
        const double time = bench.ConvertAll(paints);
        reads = std::max(reads, FolderReads);
        return time;
    };
    const TMedians moved = Alternate(
        rounds,
        [&] {
            const double time = click();
            RenameAll(bench.Targets, upper);
            return time;
        },
        [&] {
            const double time = Seconds([&] {
                ReadFolder(bench.Origem);
                for (size_t i = 0; i < upper.size(); ++i)
                    Check(stat(bench.Sources[i].c_str(), &status) != 0 &&
                              rename(upper[i].c_str(), bench.Targets[i].c_str()) == 0,
                          "stat and rename");
            });
            RenameAll(bench.Targets, upper);
            return time;
        });
    PrintTimes("Converter Tudo, move, names in another letter case", n, moved.Ours,
               "(one folder read + failed stat + rename loop)", moved.Baseline, "—");
    PrintRow("folder reads in that click", n, std::to_string(reads), "1", reads, "≤ 1");
    RenameAll(upper, other);
    reads = 0;
    const TMedians missing = Alternate(rounds, click, [&] {
        return Seconds([&] {
            ReadFolder(bench.Origem);
            for (const std::string &source : bench.Sources)
                Check(stat(source.c_str(), &status) != 0, "stat");
        });
    });
    PrintTimes("Converter Tudo, every file missing from a folder of n others", n, missing.Ours,
               "(one folder read + failed stat loop)", missing.Baseline, "—");
    PrintRow("folder reads in that click", n, std::to_string(reads), "1", reads, "≤ 1");
    RenameAll(other, bench.Sources);
}

void RemoveAll(const std::vector<std::string> &files) {
    for (const std::string &file : files)
        unlink(file.c_str());
    sync(); // no side pays for the other's dirty pages
}

double Cp(const std::vector<std::string> &files, const std::string &folder) {
    std::vector<char *> argv = {const_cast<char *>("cp"), const_cast<char *>("--")};
    for (const std::string &file : files)
        argv.push_back(const_cast<char *>(file.c_str()));
    argv.push_back(const_cast<char *>(folder.c_str()));
    argv.push_back(nullptr);
    return Seconds([&] {
        pid_t pid;
        int status;
        Check(posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) == 0 &&
                  waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0,
              "cp");
    });
}

void BenchCopy(const std::string &work, const std::string &what, int files,
               const std::string &disk = {}) {
    TBench bench(work, "copy", files, CopySize, disk);
    bench.ToggleConservar();
    std::vector<std::string> cpTargets;
    for (int i = 1; i <= files; ++i)
        cpTargets.push_back(bench.Destino + "/" + SpotOf(i) + ".mp3");
    sync();
    const TMedians times = Alternate(
        CopyRounds,
        [&] {
            int paints;
            const double time = bench.ConvertAll(paints);
            RemoveAll(bench.Targets);
            return time;
        },
        [&] {
            const double time = Cp(bench.Sources, bench.Destino);
            RemoveAll(cpTargets);
            return time;
        });
    PrintTimes(what, files, times.Ours, "(cp -- files... dir)", times.Baseline,
               "≤ 1.11 (0.9 × cp's throughput)");
}

// The disk a station carries its audio on, through ntfs-3g, from the work folder.
void BenchCopyOntoNtfs(const std::string &work) {
    const std::string what = "Converter Tudo, copy onto an NTFS disk";
    const TMountedDisk disk(TDiskKind::Ntfs, NtfsMegabytes);
    if (!disk.Unavailable().empty()) {
        std::printf("| %s | %d | — | skipped: %s | — | ≤ 1.11 |\n", what.c_str(), NtfsCopyFiles,
                    disk.Unavailable().c_str());
        return;
    }
    BenchCopy(work, what, NtfsCopyFiles, disk.Path());
}
} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication app(argc, argv);
    const std::string work = WorkFolder(argc, argv);
    // The larger run is quieter and takes long.
    BenchMove(work, 10000, 9);
    BenchMove(work, 100000, 5);
    BenchOtherNames(work, 10000, 9);
    BenchCopy(work, "Converter Tudo, copy 4 MB files", CopyFiles);
    BenchCopyOntoNtfs(work);
    return 0;
}
