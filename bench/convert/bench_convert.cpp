// "Converter Tudo" clicked in the real window (offscreen) on a real database,
// against the bare system calls and cp on the same files, round by round.
// Usage: bench_convert [work folder on the disk to test]
#include "bench/common/Bench.h"
#include "forms/Application.h"
#include "tests/app/Fixture.h"
#include "tests/common/MountedDisk.h"

#include <QDir>
#include <QEvent>
#include <cstdio>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// The program's reads of one folder (the destination's, swept once, is not
// counted): its own code is linked in, and this is the opendir it calls.
static std::string CountedFolder;
static int FolderReads = 0;
extern "C" DIR *opendir(const char *name) {
    static const auto next = reinterpret_cast<DIR *(*)(const char *)>(dlsym(RTLD_NEXT, "opendir"));
    FolderReads += CountedFolder == name;
    return next(name);
}

namespace {
constexpr int CopyRounds = 5;
constexpr int CopyFiles = 200;
constexpr size_t CopySize = 4 << 20;
constexpr int NtfsCopyFiles = 50;
constexpr int NtfsMegabytes = 320;

// Two descriptors closed together.
struct TFileDescriptorPair {
    TFileDescriptorPair(int in, int out) : In(in), Out(out) {}
    TFileDescriptorPair(const TFileDescriptorPair &) = delete;
    TFileDescriptorPair &operator=(const TFileDescriptorPair &) = delete;
    ~TFileDescriptorPair() {
        for (const int handle : {In, Out})
            if (handle >= 0)
                close(handle);
    }
    int In, Out;
};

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
    CountedFolder = bench.Origem;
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
    PrintRow("origin folder reads in that click", n, std::to_string(reads), "1", reads, "≤ 1");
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
    PrintRow("origin folder reads in that click", n, std::to_string(reads), "1", reads, "≤ 1");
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

// The click with "Conservar" checked against a cp of the same files, the
// targets of each side removed after it.
TMedians AlternateWithCp(TBench &bench, int rounds, const std::function<double()> &cp) {
    bench.ToggleConservar();
    std::vector<std::string> cpTargets;
    for (size_t i = 1; i <= bench.Sources.size(); ++i)
        cpTargets.push_back(bench.Destino + "/" + SpotOf(int(i)) + ".mp3");
    sync();
    return Alternate(
        rounds,
        [&] {
            int paints;
            const double time = bench.ConvertAll(paints);
            RemoveAll(bench.Targets);
            return time;
        },
        [&] {
            const double time = cp();
            RemoveAll(cpTargets);
            return time;
        });
}

void BenchCopy(const std::string &work, const std::string &what, int files,
               const std::string &disk = {}) {
    TBench bench(work, "copy", files, CopySize, disk);
    const TMedians times =
        AlternateWithCp(bench, CopyRounds, [&] { return Cp(bench.Sources, bench.Destino); });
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

// cp of the whole origin folder (it holds the sources only) in one process:
// no list of arguments is long enough for 100,000 names.
double CpFolder(const std::string &origin, const std::string &folder) {
    const std::string from = origin + "/.";
    const char *argv[] = {"cp", "-r", "--", from.c_str(), folder.c_str(), nullptr};
    return Seconds([&] {
        pid_t pid;
        int status;
        Check(posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char **>(argv), environ) == 0 &&
                  waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0,
              "cp");
    });
}

// Converter Tudo copying one-byte files into a folder that already holds
// others files; the times per file.
TMedians BenchSmallCopy(const std::string &work, int files, int others, int rounds) {
    TBench bench(work, "small-copy", files, 1);
    for (int i = 1; i <= others; ++i)
        WriteFile(bench.Destino + "/Outra " + std::to_string(i) + ".mp3", "o");
    const TMedians times =
        AlternateWithCp(bench, rounds, [&] { return CpFolder(bench.Origem, bench.Destino); });
    PrintTimes(others == 0
                   ? "Converter Tudo, copy 1-byte files into an empty folder"
                   : "Converter Tudo, copy 1-byte files into a folder of " + std::to_string(others),
               files, times.Ours, "(cp -r origin/. dir)", times.Baseline, "—");
    return {times.Ours / files, times.Baseline / files};
}

// What a move across file systems needs at the least, file by file: the copy
// on the disk, then the source removed (copy_file_range does not cross file
// systems of two kinds).
double CopySyncUnlinkLoop(const std::vector<std::string> &from,
                          const std::vector<std::string> &to) {
    return Seconds([&] {
        char buffer[4096];
        for (size_t i = 0; i < from.size(); ++i) {
            const TFileDescriptorPair files(open(from[i].c_str(), O_RDONLY | O_CLOEXEC),
                                            open(to[i].c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
            const ssize_t size = files.In >= 0 ? read(files.In, buffer, sizeof buffer) : -1;
            Check(size >= 0 && files.Out >= 0 && write(files.Out, buffer, size_t(size)) == size &&
                      fsync(files.Out) == 0 && unlink(from[i].c_str()) == 0,
                  "copy, fsync and unlink");
        }
    });
}

// The sources made anew and the targets removed, after each side.
void PutSourcesBack(const TBench &bench) {
    for (size_t i = 0; i < bench.Sources.size(); ++i) {
        unlink(bench.Targets[i].c_str());
        WriteFile(bench.Sources[i], "v");
    }
    sync();
}

// Converter Tudo moving one-byte files from the work folder to memory
// (/dev/shm), another file system; the times per file.
TMedians BenchMoveAcross(const std::string &work, int files, int rounds) {
    const std::string memory = "/dev/shm/bench_convert-across";
    struct stat workStatus, memoryStatus;
    Check(stat(work.c_str(), &workStatus) == 0 && stat("/dev/shm", &memoryStatus) == 0 &&
              workStatus.st_dev != memoryStatus.st_dev,
          "/dev/shm on another file system than the work folder");
    TMedians perFile;
    {
        TBench bench(work, "move-across", files, 1, memory);
        const TMedians times = Alternate(
            rounds,
            [&] {
                int paints;
                const double time = bench.ConvertAll(paints);
                PutSourcesBack(bench);
                return time;
            },
            [&] {
                const double time = CopySyncUnlinkLoop(bench.Sources, bench.Targets);
                PutSourcesBack(bench);
                return time;
            });
        PrintTimes("Converter Tudo, move 1-byte files to another disk (/dev/shm)", files,
                   times.Ours, "(open, read, write, fsync, unlink loop)", times.Baseline, "—");
        perFile = {times.Ours / files, times.Baseline / files};
    }
    QDir(QString::fromStdString(memory)).removeRecursively();
    return perFile;
}

// The time per file at 100,000 files against that at 10,000, ours and the
// baseline's, which tells what the system's own calls add as the folders grow.
void PrintGrowth(const std::string &what, TMedians perFileSmall, TMedians perFileLarge) {
    const auto growth = [](double small, double large) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f / %.1f µs = %.2f", large * 1e6, small * 1e6,
                      large / small);
        return std::string(text);
    };
    PrintRow(what + ": time per file at 100000 / at 10000", 100000,
             growth(perFileSmall.Ours, perFileLarge.Ours),
             growth(perFileSmall.Baseline, perFileLarge.Baseline) + " (baseline)",
             perFileLarge.Ours / perFileSmall.Ours, "≤ 1.3");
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
    const TMedians copySmall = BenchSmallCopy(work, 10000, 0, 9);
    const TMedians copyLarge = BenchSmallCopy(work, 100000, 0, 3);
    PrintGrowth("Converter Tudo, copy", copySmall, copyLarge);
    BenchSmallCopy(work, 1000, 100000, 5);
    const TMedians moveSmall = BenchMoveAcross(work, 10000, 9);
    const TMedians moveLarge = BenchMoveAcross(work, 100000, 3);
    PrintGrowth("Converter Tudo, move to another disk", moveSmall, moveLarge);
    return 0;
}
