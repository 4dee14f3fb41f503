// All rows of TB_VINHETAS through the query as the window sets it up, against
// isql-fb reading the same statement into /dev/null; and the memory the
// fetched rows take, measured in a child process of its own.
// Usage: bench_fetch [work folder] [memory: be that child]
#include "bench/common/Bench.h"
#include "tests/db/VinhetasQuery.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <cstdio>
#include <cstring>

namespace {
constexpr int Rounds = 7;
constexpr int TimedRows = 100000;
constexpr int MemoryRows = 1000000;
const char *const Select = "SELECT VIN_DISPOSITIVO, VIN_NOME, VIN_EXTENSAO FROM TB_VINHETAS";

// Open, fetch all, every value read through the cursor; the bytes read.
size_t ReadAll(VinhetasQuery &list) {
    size_t bytes = 0;
    list.query.Open();
    list.query.FetchAll();
    for (list.query.First(); !list.query.Eof(); list.query.Next())
        for (const TField *field : list.query.Fields())
            bytes += field->AsString().size();
    list.query.Close();
    return bytes;
}

double Ours(const QString &database) {
    VinhetasQuery list(database.toStdString());
    list.database.SetConnected(true);
    size_t bytes = 0;
    const double time = Seconds([&] { bytes = ReadAll(list); });
    Check(bytes > 0, "reading the rows");
    // An embedded attachment holds the file: isql-fb must find it free.
    list.database.SetConnected(false);
    return time;
}

double Isql(const QString &database, const QString &script) {
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    return Seconds([&] {
        isql.start("isql-fb", {"-q", "-user", "SYSDBA", "-i", script, database});
        Check(isql.waitForFinished(-1) && isql.exitStatus() == QProcess::NormalExit &&
                  isql.exitCode() == 0,
              "isql-fb");
    });
}

void BenchFetch(const std::string &work) {
    const QString database = VinhetasDatabase(work, TimedRows);
    QTemporaryFile script;
    const QByteArray text = QByteArray("SET HEADING OFF;\n") + Select + ";\n";
    Check(script.open() && script.write(text) == text.size() && script.flush(),
          "the isql-fb script");
    const TMedians times = Alternate(
        Rounds, [&] { return Ours(database); }, [&] { return Isql(database, script.fileName()); });
    PrintTimes("TIBQuery Open + FetchAll + every value", TimedRows, times.Ours,
               "(isql-fb > /dev/null, its start included)", times.Baseline, "≤ 1");
}

long StatusKilobytes(const char *key) {
    QFile status("/proc/self/status");
    Check(status.open(QIODevice::ReadOnly), "reading /proc/self/status");
    for (QByteArray line; !(line = status.readLine()).isEmpty();)
        if (line.startsWith(key))
            return line.mid(static_cast<int>(std::strlen(key)))
                .trimmed()
                .split(' ')
                .first()
                .toLong();
    Check(false, key);
    return 0;
}

// The child: resident size before and peak after a fetch of all rows, and
// the bytes of the values, on one line.
int MeasureMemory(const std::string &work) {
    VinhetasQuery list(VinhetasDatabase(work, MemoryRows).toStdString());
    list.Open();
    const long before = StatusKilobytes("VmRSS:");
    list.query.FetchAll();
    const long peak = StatusKilobytes("VmHWM:");
    size_t bytes = 0;
    for (int row = 0; row < list.query.RecordCount(); ++row)
        for (const TField *field : list.query.Fields())
            bytes += field->ValueAt(row).size();
    std::printf("%ld %ld %zu %d\n", before, peak, bytes, list.query.RecordCount());
    return 0;
}

void BenchMemory(const std::string &work) {
    VinhetasDatabase(work, MemoryRows); // made before the child measures
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromStdString(work), "memory"});
    Check(child.waitForFinished(-1) && child.exitCode() == 0, "the memory child");
    long before, peak;
    size_t bytes;
    int rows;
    Check(std::sscanf(child.readAllStandardOutput().constData(), "%ld %ld %zu %d", &before, &peak,
                      &bytes, &rows) == 4 &&
              rows == MemoryRows,
          "the memory child's answer");
    const double perRow = (peak - before) * 1024.0 / rows, values = double(bytes) / rows;
    char ours[64], baseline[64], target[64];
    std::snprintf(ours, sizeof ours, "%.1f B/row peak RSS growth", perRow);
    std::snprintf(baseline, sizeof baseline, "%.1f B/row (the three values)", values);
    std::snprintf(target, sizeof target, "overhead %.1f B/row < 64", perRow - values);
    PrintRow("FetchAll memory", rows, ours, baseline, perRow / values, target);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const std::string work = WorkFolder(argc, argv);
    if (argc > 2 && std::strcmp(argv[2], "memory") == 0)
        return MeasureMemory(work);
    BenchFetch(work);
    BenchMemory(work);
    return 0;
}
