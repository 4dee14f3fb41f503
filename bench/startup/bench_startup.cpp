// Start-up to the window shown with the grid's first rows, on a table of 100
// rows and on one of 1,000,000, in turns; in-process, offscreen.
// Usage: bench_startup [work folder]
#include "bench/common/Bench.h"
#include "forms/Application.h"
#include "tests/app/Fixture.h"

#include <QTableView>
#include <QTest>

namespace {
constexpr int Rounds = 7;

// Set once a grid's rows are painted.
class TGridPainted : public QObject {
public:
    bool Painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            if (auto *view = qobject_cast<QTableView *>(watched->parent()))
                Painted |= watched == view->viewport() && view->model()->rowCount() > 0;
        return false;
    }
};

// From before the form is made to its grid painted with rows.
double StartUp(const QString &database) {
    TConverterFixture fixture;
    fixture.WriteConfiguration(database.toUtf8() + "\n");
    TGridPainted grid;
    qApp->installEventFilter(&grid);
    const double time = Seconds([&] {
        fixture.OpenWindow();
        Check(QTest::qWaitFor([&] { return grid.Painted; }), "the grid's rows shown");
    });
    Check(fixture.Presenter->Boxes.empty(), "a quiet start");
    return time;
}
} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication app(argc, argv);
    const std::string work = WorkFolder(argc, argv);
    const QString small = VinhetasDatabase(work, 100), large = VinhetasDatabase(work, 1000000);
    StartUp(small); // the engine's first attachment loads it
    const TMedians times = Alternate(
        Rounds, [&] { return StartUp(large); }, [&] { return StartUp(small); });
    PrintTimes("start-up to the grid's first rows", 1000000, times.Ours, "(100 rows)",
               times.Baseline, "≤ 1.2");
    return 0;
}
