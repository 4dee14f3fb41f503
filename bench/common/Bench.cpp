/*
 * Times the work, prints the result rows and prepares the Firebird databases behind them.
 * Alternate reduces the times of both sides to medians, which PrintTimes formats and hands to
 * PrintRow. WorkFolder comes before VinhetasDatabase, since it makes the folder and sets the lock
 * path in the environment.
 */
#include "bench/common/Bench.h"

#include "tests/db/FirebirdServer.h"
#include "tests/db/VinhetasQuery.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

double Seconds(const std::function<void()> &run) {
    // A steady clock, so that setting the system time during a run cannot bend the result.
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Nine values give the fifth smallest; an even count gives the upper of the middle two. An
    // empty list has no such element, so at least one round is needed.
    return values[values.size() / 2];
}

TMedians Alternate(int rounds, const std::function<double()> &ours,
                   const std::function<double()> &baseline) {
    std::vector<double> oursTimes, baselineTimes;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            // Round 0 runs ours first (0 + 0 is even), round 1 the baseline (1 + 0 is odd).
            if ((round + side) % 2 == 0)
                oursTimes.push_back(ours());
            else
                baselineTimes.push_back(baseline());
        }
    }
    return {Median(oursTimes), Median(baselineTimes)};
}

void Check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark: %s failed\n", what);
        // Locals of the callers are not destroyed on this exit, so folders that a destructor would
        // remove stay behind.
        std::exit(1);
    }
}

std::string Secs(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

void PrintRow(const std::string &what, long n, const std::string &ours, const std::string &baseline,
              double ratio, const std::string &target) {
    std::printf("| %s | %ld | %s | %s | %.2f | %s |\n", what.c_str(), n, ours.c_str(),
                baseline.c_str(), ratio, target.c_str());
    // Each row shows at once, even when the output goes to a pipe.
    std::fflush(stdout);
}

void PrintTimes(const std::string &what, long n, double ours, const std::string &baselineName,
                double baseline, const std::string &target) {
    PrintRow(what, n, Secs(ours), Secs(baseline) + " " + baselineName, ours / baseline, target);
}

std::string WorkFolder(int argc, char **argv) {
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : ".").absolutePath();
    Check(QDir().mkpath(folder + "/lock"), "making the work folder");
    qputenv("FIREBIRD_LOCK", (folder + "/lock").toUtf8());
    return folder.toStdString();
}

QString VinhetasDatabase(const std::string &folder, int n) {
    const QString path = QString::fromStdString(folder) + QString("/vinhetas-%1.fdb").arg(n);
    // Only n is in the name: after a change to the columns or rows below, delete the kept files.
    if (QFile::exists(path))
        return path;
    // Made under another name first: an interrupted run leaves nothing to reuse.
    const QString making = path + ".making";
    QFile::remove(making);
    CreateDatabase(making,
                   VinhetasTable("VARCHAR(8)", "VARCHAR(45)", "VARCHAR(3)") + VinhetasRows(n));
    Check(QFile::rename(making, path), "naming the database");
    return path;
}

std::string SpotOf(int i) {
    char spot[16];
    // Row 42 gives "00000042"; above 99999999 the code would outgrow its VARCHAR(8) column.
    std::snprintf(spot, sizeof spot, "%08d", i);
    return spot;
}

std::string TitleOf(int i) { return "Vinheta " + std::to_string(i); }
