#pragma once
// What the benchmarks share: timing, medians, failing loudly, the rows of the
// one table that bench/run prints, and the cached test databases.
#include "tests/common/EventCounter.h"

#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

double Seconds(const std::function<void()> &run);
double Median(std::vector<double> values);
// Each side timed rounds times, taking turns at going first; the medians.
struct TMedians {
    double Ours, Baseline;
};
TMedians Alternate(int rounds, const std::function<double()> &ours,
                   const std::function<double()> &baseline);
// Ends the program with a message unless ok.
void Check(bool ok, const char *what);

// "0.123 s"
std::string Secs(double seconds);
// One row of the results table, in Markdown; ratio is ours / baseline.
void PrintRow(const std::string &what, long n, const std::string &ours, const std::string &baseline,
              double ratio, const std::string &target);
void PrintTimes(const std::string &what, long n, double ours, const std::string &baselineName,
                double baseline, const std::string &target);

// The benchmark's work folder (argv[1], else the current folder), made if
// missing; the embedded engine keeps its locks in it.
std::string WorkFolder(int argc, char **argv);
// A database in folder whose TB_VINHETAS holds n rows: spot "00000001"..,
// title "Vinheta 1".., extension "mp3". Made once and kept for later runs.
QString VinhetasDatabase(const std::string &folder, int n);
// The spot code and the title of row i (from 1), as the database holds them.
std::string SpotOf(int i);
std::string TitleOf(int i);
