/*
 * Checks that a database grid and the query behind it act as one: same rows, same cursor, same
 * selection, however the cursor is moved. Tests build a small window around a query on a scripted
 * database, open the query, drive it from one side (calls on the query, or keys, clicks and
 * scrolling in the view) and read the result on the other. The exception reads a form description
 * instead and checks the scaled sizes. Rows are fetched in portions, so much of the code watches
 * when more arrive. Effects that wait for the event loop, such as scrolling and screen reader
 * events, are checked after processEvents.
 */
#include "dbgrids/DBGrids.h"
#include "forms/FormReader.h"
#include "forms/Forms.h"
#include "rtl/Text.h"
#include "tests/common/EventCounter.h"
#include "tests/common/ScreenReader.h"
#include "tests/common/ScriptedPresenter.h"
#include "tests/common/TestMain.h"
#include "tests/db/FirebirdServer.h"
#include "tests/db/VinhetasQuery.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

// The program's grid over the vignette list, shown.
struct Grid {
    // Members are destroyed in reverse order, so the window and the grid in it go first, then the
    // data source the grid points to, and the query last. Keep this order when adding members.
    VinhetasQuery list;
    TDataSource source{nullptr};
    QWidget window;
    // Owned by the window through Qt's parent relation, as is the line edit below, so neither is
    // deleted here.
    TDBGrid *grid = new TDBGrid(&window);
    QLineEdit *next = new QLineEdit(&window);

    // Sets up columns and data source but leaves the query closed: each test calls list.Open()
    // itself, and can first change options or attach a watcher.
    explicit Grid(const std::string &database) : list(database) {
        source.SetDataSet(&list.query);
        grid->SetOptions(TDBGrid::dgTitles | TDBGrid::dgIndicator | TDBGrid::dgColumnResize |
                         TDBGrid::dgColLines | TDBGrid::dgRowLines | TDBGrid::dgTabs |
                         TDBGrid::dgRowSelect | TDBGrid::dgAlwaysShowSelection |
                         TDBGrid::dgConfirmDelete | TDBGrid::dgCancelOnExit);
        // A negative width means none is set, so this column keeps the default width that
        // columnsAndTitles works out; the next one has 369 pixels stored.
        AddColumn("VIN_DISPOSITIVO", "Spot", -1);
        AddColumn("VIN_NOME", "Nome", 369);
        grid->SetDataSource(&source);
        grid->setGeometry(14, 80, 468, 197);
        next->setGeometry(14, 280, 100, 20);
        window.resize(500, 310);
        window.show();
        // Clicks, painting and the size of the viewport depend on a window that is really on the
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    void AddColumn(const char *fieldName, const char *caption, int width) {
        auto *column = qobject_cast<TColumn *>(grid->Columns()->Add());
        column->SetFieldName(fieldName);
        column->Title()->SetCaption(caption);
        column->Title()->SetAlignment(TColumnTitle::taCenter);
        if (width >= 0)
            column->SetWidth(width);
    }

    QTableView *View() const { return grid->View(); }
    QAbstractItemModel *Model() const { return View()->model(); }
    // Goes through the model, not the painted view, so it also reads rows that are scrolled out of
    // sight. An empty string can mean an empty value or an index that does not exist.
    QString Cell(int row, int column, int role = Qt::DisplayRole) const {
        return Model()->index(row, column).data(role).toString();
    }
    // Qt's selectedRows() reports a row only when all its columns are selected, so a single
    // selected cell does not count here.
    QList<int> SelectedRows() const {
        QList<int> rows;
        for (const QModelIndex &index : View()->selectionModel()->selectedRows())
            rows << index.row();
        return rows;
    }
    // Clicks the middle of the cell in the second column. The row has to be scrolled into view and
    // that column visible, or the click misses the cell.
    void Click(int row, Qt::KeyboardModifiers modifiers = {}) {
        const QRect cell = View()->visualRect(Model()->index(row, 1));
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    // Walks forward only: a row at or before the current one leaves the cursor alone. The row must
    // exist, since the loop ends only when the cursor reaches it.
    void WalkTo(int row) {
        while (list.query.CurrentRow() < row)
            list.query.Next();
    }
    // Where the grid and the query disagree about the rows or the cursor;
    // empty when they agree.
    QString Drift() const {
        const TIBQuery &query = list.query;
        // With no current row this is negative and the expected selection is empty. On a closed
        // query the view's invalid index has row -1, so the comparisons below hold without a
        // special case.
        const int current = query.CurrentRow();
        const QList<int> selected = current < 0 ? QList<int>() : QList<int>{current};
        QStringList drift;
        // Compared with the rows fetched so far, not with those in the table: the grid must show
        // no row that the query has yet to fetch.
        if (Model()->rowCount() != query.RecordCount())
            drift << QString("%1 rows in the grid, %2 fetched")
                         .arg(Model()->rowCount())
                         .arg(query.RecordCount());
        if (View()->currentIndex().row() != current)
            drift << QString("grid at row %1, query at %2")
                         .arg(View()->currentIndex().row())
                         .arg(current);
        // With row select, exactly the current row is selected.
        if ((grid->Options() & TDBGrid::dgRowSelect) && SelectedRows() != selected)
            drift << QString("%1 rows selected").arg(SelectedRows().size());
        if (grid->IndicatorRow() != current)
            drift << QString("indicator at row %1").arg(grid->IndicatorRow());
        // All disagreements are joined, so that a failing comparison with an empty string prints
        // every one of them at once.
        return drift.join("; ");
    }
    bool CurrentRowShown() const {
        // A row shown in part counts as shown. With no current row the rectangle is empty and the
        // answer is false.
        return View()->viewport()->rect().intersects(View()->visualRect(View()->currentIndex()));
    }
};

// What screen readers hear of one object while it lives: each event's type
// and, for an event on a cell, the cell's row and text.
class TCellListener {
public:
    struct Heard {
        // Row is -1 and Text empty when the event is about the object as a whole and not about a
        // cell.
        QAccessible::Event Type;
        int Row;
        QString Text;
    };
    // Qt takes a plain function as handler, so the lambda can capture nothing and the state it
    // needs is static. Hence only one listener can be in use at a time.
    explicit TCellListener(QObject *object) {
        Object = object;
        // The list is static and outlives each listener, so what an earlier test heard must be
        // dropped here.
        Events.clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            if (event->object() != Object)
                return;
            QAccessibleInterface *target = event->accessibleInterface();
            QAccessibleTableCellInterface *cell = target ? target->tableCellInterface() : nullptr;
            // Row and text are copied while the event is being delivered, because the interface
            // belongs to the event and the cell may have changed by the time a test looks.
            Events.push_back({event->type(), cell ? cell->rowIndex() : -1,
                              cell ? target->text(QAccessible::Name) : QString()});
        });
    }
    // Without this the handler would go on recording into the static list after the test has
    // ended.
    ~TCellListener() { QAccessible::installUpdateHandler(nullptr); }
    // Type and row of each event heard.
    static QList<std::pair<QAccessible::Event, int>> Moves() {
        QList<std::pair<QAccessible::Event, int>> moves;
        for (const Heard &heard : Events)
            moves.push_back({heard.Type, heard.Row});
        return moves;
    }
    static inline QObject *Object = nullptr;
    static inline std::vector<Heard> Events;
};

// The grid is declared as a property under the name the form description uses, so that the reader
// can put the grid it creates into the member. Until the description is read the pointer is null.
class TFrm_Grid : public TForm {
    Q_OBJECT
    Q_PROPERTY(TDBGrid *DBGrid1 MEMBER DBGrid1)
public:
    TDBGrid *DBGrid1 = nullptr;
};

class TestDbGrids : public QObject {
    Q_OBJECT
    TestDatabases databases;

    std::string Database(const QByteArray &script) { return databases.Create(script); }
    // Rows are numbered from 1 while the cursor counts from 0: row 2 holds the code 00000003 and
    // row 5 the name Vinheta 6.
    std::string Rows(int n) {
        return Database(VinhetasTable("VARCHAR(8)", "VARCHAR(60)", "VARCHAR(3)") + VinhetasRows(n));
    }

private slots:
    void initTestCase() { InstallScriptedPresenter(); }

    void gridAndQueryShareOneCursor() {
        Grid g(Rows(40));
        g.list.Open();
        QCOMPARE(g.SelectedRows(), QList<int>{0});
        g.list.query.Next();
        g.list.query.Next();
        QCOMPARE(g.SelectedRows(), QList<int>{2});
        QCOMPARE(g.grid->IndicatorRow(), 2);

        // Now the other way round: the view is clicked and keyed, and the query has to follow.
        // Reading the field as well shows that the record changed and not just the row number.
        g.Click(5);
        QCOMPARE(g.list.query.CurrentRow(), 5);
        QCOMPARE(g.list.nome.AsString(), std::string("Vinheta 6"));
        QTest::keyClick(g.View(), Qt::Key_Down);
        QCOMPARE(g.list.query.CurrentRow(), 6);
        QTest::keyClick(g.View(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(g.list.query.CurrentRow(), 0);

        g.list.query.FetchAll();
        // Eof turns true only when Next finds no further row, so the loop leaves the cursor on the
        // last row, 39 of 0 to 39.
        while (!g.list.query.Eof())
            g.list.query.Next();
        QCOMPARE(g.SelectedRows(), QList<int>{39});
        QCOMPARE(g.grid->IndicatorRow(), 39);
        // The view scrolls to the current row when events are processed; selection and indicator,
        // checked above, must be right before that.
        QCoreApplication::processEvents();
        QVERIFY(
            g.View()->viewport()->rect().intersects(g.View()->visualRect(g.Model()->index(39, 0))));
        g.list.query.First();
        QCOMPARE(g.SelectedRows(), QList<int>{0});
        QCOMPARE(g.grid->IndicatorRow(), 0);
    }

    // With row select, Home and End go to the ends of the list as they do
    // with Ctrl, End fetching every row at once; without it, they go to the
    // first and last column. The arrows stop at the ends.
    void keysMoveTheSharedCursor_data() {
        QTest::addColumn<bool>("rowSelect");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        // Default construction gives an empty set of modifiers.
        const Qt::KeyboardModifiers none, ctrl = Qt::ControlModifier;
        QTest::newRow("Home") << true << 30 << int(Qt::Key_Home) << none << 0 << 0;
        QTest::newRow("Ctrl+Home") << true << 30 << int(Qt::Key_Home) << ctrl << 0 << 0;
        QTest::newRow("End") << true << 0 << int(Qt::Key_End) << none << 49 << 0;
        QTest::newRow("Ctrl+End") << true << 3 << int(Qt::Key_End) << ctrl << 49 << 0;
        QTest::newRow("End on the last row") << true << 49 << int(Qt::Key_End) << none << 49 << 0;
        QTest::newRow("Up on the first row") << true << 0 << int(Qt::Key_Up) << none << 0 << 0;
        QTest::newRow("Down on the last row") << true << 49 << int(Qt::Key_Down) << none << 49 << 0;
        // The row stays 3 and only the column moves, to 1, the last of the two.
        QTest::newRow("End without row select") << false << 3 << int(Qt::Key_End) << none << 3 << 1;
        // With Ctrl the row moves to the end but the column stays 0.
        QTest::newRow("Ctrl+End without row select")
            << false << 3 << int(Qt::Key_End) << ctrl << 49 << 0;
    }
    void keysMoveTheSharedCursor() {
        QFETCH(bool, rowSelect);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, row);
        QFETCH(int, column);
        Grid g(Rows(50));
        // Without row select, Drift leaves out its comparison of selected rows, so these cases
        // check the row count, the current row and the indicator.
        if (!rowSelect)
            g.grid->SetOptions(g.grid->Options() & ~TDBGrid::dgRowSelect);
        g.list.Open();
        g.WalkTo(start);
        // Lets the work left over from opening and walking finish, so that the spy below counts
        // only what the key causes.
        QCoreApplication::processEvents();
        QSignalSpy inserts(g.Model(), &QAbstractItemModel::rowsInserted);
        QTest::keyClick(g.View(), Qt::Key(key), modifiers);
        QCOMPARE(g.list.query.CurrentRow(), row);
        QCOMPARE(g.View()->currentIndex().column(), column);
        QCOMPARE(g.Drift(), QString());
        // Every row is fetched, and the grid hears of them once.
        if (row == 49) {
            QVERIFY(g.list.query.AllFetched());
            // Zero is right for the cases that start on row 49, where the walk has already fetched
            // the rows; from row 0 or 3 the End key may announce the rest in one insertion.
            QVERIFY(inserts.count() <= 1);
        }
        QCoreApplication::processEvents();
        QVERIFY(g.CurrentRowShown());
    }

    // Down on the last row fetched so far fetches the next one, although the
    // view has not scrolled there yet.
    void downOnTheLastFetchedRowFetchesTheNext() {
        Grid g(Rows(50));
        g.list.Open();
        const int fetched = g.list.query.RecordCount();
        g.WalkTo(fetched - 1);
        // Standing on the last fetched row must not fetch by itself, or the key below would prove
        // nothing. If 20 rows were fetched, the walk ends on row 19 and Down lands on row 20. No
        // events are processed in between, so that scrolling cannot fetch the row first.
        QCOMPARE(g.list.query.RecordCount(), fetched);
        QTest::keyClick(g.View(), Qt::Key_Down);
        QCOMPARE(g.list.query.CurrentRow(), fetched);
        QCOMPARE(g.Drift(), QString());
    }

    // A page is the rows the grid shows whole; Page Down fetches the rows it
    // passes, and no more than the view needs, up to the last row.
    void pageKeysMoveByTheRowsShown() {
        Grid g(Rows(200));
        g.list.Open();
        // Integer division drops a row that is cut off at the bottom: a viewport of 170 pixels
        // with rows of 18 would give a page of 9.
        const int page = g.View()->viewport()->height() / g.View()->rowHeight(0);
        const int fetched = g.list.query.RecordCount();
        QVERIFY(page > 1);
        // The first Page Down then stays within the rows already fetched, and later ones run past
        // them, so both cases are covered.
        QVERIFY(page < fetched);
        int expected = 0;
        bool fetchedFurther = false;
        while (expected < 199) {
            // Mirrors the clamping expected of the grid. With a page of 9, 22 presses reach row
            // 198 and the next stops at 199 instead of 207.
            expected = std::min(199, expected + page);
            QTest::keyClick(g.View(), Qt::Key_PageDown);
            QCOMPARE(g.list.query.CurrentRow(), expected);
            QCOMPARE(g.Drift(), QString());
            // Checked once, at the first press that passes the rows fetched on opening: going
            // further must not fetch all 200.
            if (expected >= fetched && !fetchedFurther) {
                fetchedFurther = true;
                QVERIFY(g.list.query.RecordCount() < 200);
            }
            QCoreApplication::processEvents();
            QVERIFY(g.CurrentRowShown());
        }
        QTest::keyClick(g.View(), Qt::Key_PageDown);
        QCOMPARE(g.list.query.CurrentRow(), 199);
        while (expected > 0) {
            // Going back up clamps at 0: with a page of 9, 22 presses lead from 199 to 1 and one
            // more to 0.
            expected = std::max(0, expected - page);
            QTest::keyClick(g.View(), Qt::Key_PageUp);
            QCOMPARE(g.list.query.CurrentRow(), expected);
            QCOMPARE(g.Drift(), QString());
            QCoreApplication::processEvents();
            QVERIFY(g.CurrentRowShown());
        }
    }

    // With row select exactly one row is highlighted, the current one: Ctrl
    // with a click or the space bar does not take it away, nor does a click
    // below the rows.
    void clicksLeaveTheCurrentRowSelected_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("plain") << Qt::KeyboardModifiers();
        QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    void clicksLeaveTheCurrentRowSelected() {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Grid g(Rows(4));
        g.list.Open();
        g.Click(1);
        // The second click falls on the row already selected. With Ctrl, Qt's usual selection
        // would toggle it off; the cursor and the selection must both stay.
        g.Click(1, modifiers);
        QCOMPARE(g.list.query.CurrentRow(), 1);
        QCOMPARE(g.Drift(), QString());
        g.Click(3, modifiers);
        QCOMPARE(g.list.query.CurrentRow(), 3);
        QCOMPARE(g.Drift(), QString());
        QTest::keyClick(g.View(), Qt::Key_Space, modifiers);
        QCOMPARE(g.Drift(), QString());
        const QPoint belowTheRows(10, g.View()->viewport()->height() - 2);
        // Makes sure that four rows leave free space at the bottom, so that the click really hits
        // no cell.
        QVERIFY(!g.View()->indexAt(belowTheRows).isValid());
        QTest::mouseClick(g.View()->viewport(), Qt::LeftButton, modifiers, belowTheRows);
        QCOMPARE(g.list.query.CurrentRow(), 3);
        QCOMPARE(g.Drift(), QString());
    }

    // Qt's model checks watch the grid's model while rows come by scrolling,
    // by a walk, by the keys and by a fetch of all rows, and while the query
    // closes and opens again; after each step the grid and the query agree.
    void modelChecksHoldThroughFetching() {
        Grid g(Rows(300));
        // Attached before the query opens, so that the first rows to arrive are checked as well. A
        // broken model rule is reported as a failure of this test.
        QAbstractItemModelTester tester(g.Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        g.list.Open();
        QCOMPARE(g.Drift(), QString());
        const int opened = g.list.query.RecordCount();
        // Each round first processes events, so that the scroll range takes in the rows that came
        // before, and then jumps to its new end to ask for more.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            g.View()->verticalScrollBar()->setValue(g.View()->verticalScrollBar()->maximum());
        }
        QCoreApplication::processEvents();
        QVERIFY(g.list.query.RecordCount() > opened);
        QCOMPARE(g.Drift(), QString());
        // Five rows past those fetched, so that Next itself has to fetch on the way.
        g.WalkTo(g.list.query.RecordCount() + 5);
        QCOMPARE(g.Drift(), QString());
        QTest::keyClick(g.View(), Qt::Key_PageDown);
        QCOMPARE(g.Drift(), QString());
        // Confirms that the steps so far ran on a partly fetched list, which is the state they are
        // meant to cover.
        QVERIFY(!g.list.query.AllFetched());

        g.list.query.Close();
        QCOMPARE(g.Drift(), QString());
        g.list.query.Open();
        QCOMPARE(g.Drift(), QString());
        // Moves off the first row, so that a fetch of all rows that lost the cursor would show.
        g.WalkTo(2);
        g.list.query.FetchAll();
        QCOMPARE(g.list.query.RecordCount(), 300);
        QCOMPARE(g.list.query.CurrentRow(), 2);
        QCOMPARE(g.Drift(), QString());
        g.list.query.First();
        QCOMPARE(g.Drift(), QString());

        g.list.query.Close();
        g.list.query.Open();
        QTest::keyClick(g.View(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(g.list.query.CurrentRow(), 299);
        QCOMPARE(g.Drift(), QString());
        // The query is still open here; taking it away from the data source must empty the grid
        // all the same.
        g.source.SetDataSet(nullptr);
        QCOMPARE(g.Model()->rowCount(), 0);
    }

    void theIndicatorMarksTheCurrentRow() {
        Grid g(Rows(5));
        g.list.Open();
        g.list.query.Next();
        g.list.query.Next();
        QCoreApplication::processEvents();
        // The indicator is drawn in the vertical header, so its picture is taken from there and
        // not from the cells.
        QHeaderView *indicator = g.View()->verticalHeader();
        const QImage image = indicator->grab().toImage();
        // Counts pixels darker than 64 of 255 in the strip of one row; each comparison adds 0 or
        // 1. The mark is dark, while the background and the lines must stay above that limit.
        auto darkPixels = [&](int row) {
            const int top = indicator->sectionViewportPosition(row);
            int dark = 0;
            for (int y = top; y < top + indicator->sectionSize(row); ++y)
                for (int x = 0; x < image.width(); ++x)
                    dark += qGray(image.pixel(x, y)) < 64;
            return dark;
        };
        QVERIFY(darkPixels(2) > 4);
        QCOMPARE(darkPixels(1), 0);
        QCOMPARE(darkPixels(3), 0);
    }

    // While the dataset walks the rows the selection follows on the screen,
    // and screen readers hear nothing; once control returns to the event
    // loop they hear the walk as one move, to where it ended. A move by the
    // user is heard at once, as Qt's views tell it.
    void aWalkIsHeardOnceWhereItEnds() {
        REQUIRE_SCREEN_READER_BRIDGE();
        Grid g(Rows(250));
        g.list.Open();
        g.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&g.window));
        g.View()->setFocus();
        // Fetching everything first keeps row insertions out of the walk, and the processing of
        // events below lets earlier notices go out before the listener starts.
        g.list.query.FetchAll();
        QCoreApplication::processEvents();
        using Moves = QList<std::pair<QAccessible::Event, int>>;
        TCellListener listener(g.View());
        g.list.query.First();
        while (!g.list.query.Eof()) {
            g.list.query.Next();
            QCOMPARE(g.SelectedRows(), QList<int>{g.list.query.CurrentRow()});
        }
        QCOMPARE(TCellListener::Moves(), Moves());
        QCoreApplication::processEvents();
        // The selection was on row 0 before the walk, so that is the one removed; none of the 248
        // rows passed in between is mentioned.
        QCOMPARE(TCellListener::Moves(), (Moves{{QAccessible::SelectionRemove, 0},
                                                {QAccessible::SelectionAdd, 249},
                                                {QAccessible::Focus, 249}}));
        QCOMPARE(TCellListener::Events.back().Text, u"00000250"_qs);

        TCellListener::Events.clear();
        QTest::keyClick(g.View(), Qt::Key_Up);
        // Only the last event is compared, since the view may tell of the selection change before
        // the focus.
        QCOMPARE(TCellListener::Moves().back(), std::pair(QAccessible::Focus, 248));
        const int heard = static_cast<int>(TCellListener::Events.size());
        QCoreApplication::processEvents();
        // The same count after the event loop has run shows that the delayed notice does not
        // repeat a move already heard.
        QCOMPARE(static_cast<int>(TCellListener::Events.size()), heard);
    }

    // The current cell is the focus that screen readers hear whenever the
    // grid takes the focus, so that they name the current row.
    void theCurrentRowIsHeardWhenTheGridTakesTheFocus() {
        REQUIRE_SCREEN_READER_BRIDGE();
        Grid g(Rows(40));
        g.list.Open();
        g.WalkTo(3);
        g.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&g.window));
        g.next->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Installed after the focus has gone to the line edit, so that what is heard comes from
        // the return to the grid alone.
        TCellListener listener(g.View());
        QTest::keyClick(g.next, Qt::Key_Backtab);
        QVERIFY(g.View()->hasFocus());
        // An event for the view as a whole has row -1, so the wait goes on until one names a cell.
        QTRY_VERIFY(!TCellListener::Events.empty() && TCellListener::Events.back().Row >= 0);
        QCOMPARE(TCellListener::Moves().back(), std::pair(QAccessible::Focus, 3));
        QCOMPARE(TCellListener::Events.back().Text, u"00000004"_qs);
    }

    void followsOpenAndClose() {
        Grid g(Rows(3));
        // The columns are set but the query is still closed, so there are titles and no rows.
        QCOMPARE(g.Model()->rowCount(), 0);
        g.list.Open();
        QCOMPARE(g.Model()->rowCount(), 3);
        QCOMPARE(g.Cell(2, 0), QStringLiteral("00000003"));
        g.list.query.Close();
        QCOMPARE(g.Model()->rowCount(), 0);
        QVERIFY(g.SelectedRows().isEmpty());
        g.list.query.Open();
        QCOMPARE(g.SelectedRows(), QList<int>{0});
        g.source.SetDataSet(nullptr);
        QCOMPARE(g.Model()->rowCount(), 0);
    }

    void columnsAndTitles() {
        Grid g(Rows(1));
        g.list.Open();
        QCOMPARE(g.View()->geometry(), g.grid->rect());
        QCOMPARE(g.Model()->columnCount(), 2);
        QCOMPARE(g.Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Spot"));
        QCOMPARE(g.Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
        QCOMPARE(
            g.Model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
        // The title's alignment must not spread to the cells: the title is centred, the text below
        // it stays left.
        QCOMPARE(g.Model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        QCOMPARE(g.Cell(0, 1), QStringLiteral("Vinheta 1"));
        QVERIFY(g.View()->horizontalHeader()->isVisible());
        QVERIFY(g.View()->verticalHeader()->isVisible());

        const QFontMetrics cells(g.grid->font());
        // The default width is the larger of the eight characters of the field, measured as zeros
        // in the grid's font, and the title in the header's font, each with 4 pixels added. With
        // zeros 7 pixels wide and a title of 25, that is 60 against 29, so 60.
        const int spot =
            std::max(8 * cells.horizontalAdvance('0') + 4,
                     g.View()->horizontalHeader()->fontMetrics().horizontalAdvance("Spot") + 4);
        QCOMPARE(g.View()->columnWidth(0), spot);
        QCOMPARE(g.View()->columnWidth(1), 369);

        // A long title widens the default; a hidden column is not shown.
        auto *spotColumn = g.grid->Columns()->Items()[0];
        spotColumn->Title()->SetCaption("Código do spot na emissora"_ansi);
        QCOMPARE(g.View()->columnWidth(0),
                 g.View()->horizontalHeader()->fontMetrics().horizontalAdvance(
                     QString::fromUtf8("Código do spot na emissora")) +
                     4);
        g.grid->Columns()->Items()[1]->SetVisible(false);
        QCOMPARE(g.Model()->columnCount(), 1);
        // The second column has to be back before its border is moved below.
        g.grid->Columns()->Items()[1]->SetVisible(true);

        // Dragging a border stores the width; titles can be moved.
        g.View()->horizontalHeader()->resizeSection(1, 200);
        QCOMPARE(g.grid->Columns()->Items()[1]->Width(), 200);
        QVERIFY(g.View()->horizontalHeader()->sectionsMovable());
        QCOMPARE(g.View()->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
    }

    void nothingIsEdited() {
        Grid g(Rows(5));
        g.list.Open();
        g.View()->setFocus();
        // Typed characters would start an editor in an editable view, or make Qt search for a row
        // beginning with them; the check of the current row at the end rules out the second.
        QTest::keyClicks(g.View(), "0V");
        QTest::keyClick(g.View(), Qt::Key_F2);
        QTest::keyClick(g.View(), Qt::Key_Return);
        QTest::keyClick(g.View(), Qt::Key_Insert);
        QTest::keyClick(g.View(), Qt::Key_Delete, Qt::ControlModifier);
        QTest::mouseDClick(g.View()->viewport(), Qt::LeftButton, {},
                           g.View()->visualRect(g.Model()->index(0, 1)).center());
        QVERIFY(g.View()->viewport()->findChildren<QWidget *>().isEmpty()); // no cell editor
        QVERIFY(!(g.Model()->flags(g.Model()->index(0, 1)) & Qt::ItemIsEditable));
        QCOMPARE(g.list.query.CurrentRow(), 0);
        // Insert and Ctrl+Delete have neither added a row nor removed one.
        QCOMPARE(g.Model()->rowCount(), 5);
        QCOMPARE(g.Cell(0, 1), QStringLiteral("Vinheta 1"));
    }

    void tabLeavesTheGrid() {
        Grid g(Rows(5));
        g.list.Open();
        g.window.activateWindow();
        g.grid->setFocus();
        // Focus given to the grid is passed on to the view inside it, which is what receives the
        // keys.
        QVERIFY(g.View()->hasFocus());
        QTest::keyClick(g.View(), Qt::Key_Tab);
        // Tab goes to the next control although dgTabs is among the options, and the cursor does
        // not move.
        QVERIFY(g.next->hasFocus());
        QCOMPARE(g.list.query.CurrentRow(), 0);
    }

    void rowsFetchedAsTheUserScrolls() {
        Grid g(Rows(3000));
        g.list.Open();
        const int shown = g.list.query.RecordCount();
        // Opening fetches at least enough rows to fill the viewport, yet only a small part of the
        // 3000.
        QVERIFY(shown >= g.View()->viewport()->height() / g.View()->rowHeight(0));
        QVERIFY(shown < 100);
        QCOMPARE(g.Model()->rowCount(), shown);
        QCoreApplication::processEvents();
        g.View()->verticalScrollBar()->setValue(g.View()->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const int scrolled = g.list.query.RecordCount();
        QVERIFY(scrolled > shown);
        QVERIFY(scrolled < 3000);
        QCOMPARE(g.Model()->rowCount(), scrolled);
        // Scrolling fetches rows but does not move the cursor.
        QCOMPARE(g.list.query.CurrentRow(), 0);
    }

    // During a fetch of all rows the grid hears nothing; then it updates once.
    void fetchAllUpdatesTheGridOnce() {
        Grid g(Rows(3000));
        g.list.Open();
        g.list.query.Next();
        g.list.query.Next();
        // Pending paints must be done before the counter starts, or they would be counted with the
        // one expected from the fetch.
        QCoreApplication::processEvents();
        TEventCounter counter(g.View()->viewport(), QEvent::Paint);
        QSignalSpy resets(g.Model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(g.Model(), &QAbstractItemModel::rowsInserted);
        g.list.query.FetchAll();
        QCoreApplication::processEvents();
        // Either signal will do, a reset or an insertion, as long as there is one in all.
        QCOMPARE(resets.count() + inserts.count(), 1);
        QCOMPARE(counter.Count, 1);
        QCOMPARE(g.Model()->rowCount(), 3000);
        QCOMPARE(g.SelectedRows(), QList<int>{2});
        QCOMPARE(g.list.query.CurrentRow(), 2);
    }

    void accentedTitlesShowAsLetters() {
        // The title goes into the script as Latin-1, one byte per accented letter. The grid has to
        // decode those bytes the same way for the comparison below to hold.
        const QByteArray title = QString::fromUtf8("Canção à noite: açaí, pão").toLatin1();
        Grid g(Database(VinhetasTable("VARCHAR(8)", "VARCHAR(45)", "VARCHAR(3)") +
                        "INSERT INTO TB_VINHETAS VALUES ('00000001', '" + title + "', 'mp3');"));
        g.list.Open();
        QCOMPARE(g.Cell(0, 1), QString::fromUtf8("Canção à noite: açaí, pão"));
    }

    void unreadableValueShowsAnEmptyCell() {
        // The 46 characters fit the table's column of 60, but reading the field is expected to
        // fail with a size mismatch. The failure stays in its cell: the text is empty, the tooltip
        // carries the message and the neighbouring cell still reads.
        Grid g(Database(VinhetasTable("VARCHAR(8)", "VARCHAR(60)", "VARCHAR(3)") +
                        "INSERT INTO TB_VINHETAS VALUES ('1', '" + QByteArray(46, 'x') +
                        "', 'mp3');"));
        g.list.Open();
        QCOMPARE(g.Cell(0, 1), QString());
        QCOMPARE(g.Cell(0, 1, Qt::ToolTipRole),
                 QStringLiteral("Size Mismatch - Field VIN_NOME size is too small for data"));
        QCOMPARE(g.Cell(0, 0), QStringLiteral("1"));
        // Painting the grid with the failed cell in it has to work too.
        QVERIFY(!g.grid->grab().isNull());
    }

    // A stored column width follows the form's scaling, as the stored places
    // and sizes do; the default width follows the font. Stored for 64 pixels
    // per inch, the form scales on this screen as the program's form, stored
    // for 96, scales on a screen of 144. The font is one that has every size
    // (the program's bitmap font has one).
    void fromFormDescription_data() {
        QTest::addColumn<int>("pixelsPerInch");
        QTest::newRow("stored for this screen") << 96;
        QTest::newRow("as on a screen of 144 pixels per inch") << 64;
    }
    void fromFormDescription() {
        QFETCH(int, pixelsPerInch);
        // The cases are worked out for a screen of 96 pixels per inch, so anything else stops the
        // test here.
        QCOMPARE(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()), 96);
        TFrm_Grid form;
        ReadComponent(&form, QString(R"(object Frm_Grid: TFrm_Grid
  Font.Name = 'DejaVu Sans'
  Font.Height = -11
  PixelsPerInch = %1
  TextHeight = 13
  object DBGrid1: TDBGrid
    Left = 14
    Top = 80
    Width = 468
    Height = 197
    Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit]
    TabOrder = 0
    Columns = <
      item
        FieldName = 'VIN_DISPOSITIVO'
        Title.Caption = 'Spot'
        Title.Alignment = taCenter
      end
      item
        FieldName = 'VIN_NOME'
        Title.Caption = 'Nome'
        Title.Alignment = taCenter
        Width = 369
      end>
  end
end
)")
                                 .arg(pixelsPerInch)
                                 .toLatin1());
        const int textHeight = QFontMetrics(form.font()).height();
        // If the font had not grown, every scaled size would equal the stored one and this case
        // would show nothing.
        if (pixelsPerInch != 96)
            QVERIFY(textHeight > 13);
        // Sizes scale by the real text height over the stored 13, with the fraction dropped: at a
        // height of 19, 369 becomes 7011 / 13 = 539. At a height of 13 they stay as stored.
        auto scaled = [&](int v) { return v * textHeight / 13; };
        TDBGrid *grid = form.DBGrid1;
        QCOMPARE(grid->geometry(), QRect(scaled(14), scaled(80), scaled(468), scaled(197)));
        QVERIFY(!(grid->Options() & TDBGrid::dgEditing));
        QVERIFY(grid->Options() & TDBGrid::dgAlwaysShowSelection);
        QCOMPARE(grid->View()->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid->Columns()->Items().size(), size_t(2));
        QCOMPARE(grid->Columns()->Items()[1]->Title()->Caption(), std::string("Nome"));
        QCOMPARE(grid->Columns()->Items()[0]->Title()->Alignment(), TColumnTitle::taCenter);
        // The column's stored width and the width on the screen are separate values, so both are
        // checked.
        QCOMPARE(grid->Columns()->Items()[1]->Width(), scaled(369));
        QCOMPARE(grid->View()->columnWidth(1), scaled(369));
    }
};

VCL_TEST_MAIN(TestDbGrids)
#include "tst_dbgrids.moc"
