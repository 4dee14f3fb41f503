#include "DBGrids.h"
#include "FirebirdServer.h"
#include "FormReader.h"
#include "Forms.h"
#include "ScriptedPresenter.h"
#include "EventCounter.h"
#include "TestMain.h"
#include "Text.h"
#include "VinhetasQuery.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

// The program's grid over the vignette list, shown.
struct Grid {
    VinhetasQuery list;
    TDataSource source{nullptr};
    QWidget window;
    TDBGrid *grid = new TDBGrid(&window);
    QLineEdit *next = new QLineEdit(&window);

    explicit Grid(const std::string &database) : list(database) {
        source.SetDataSet(&list.query);
        grid->SetOptions(TDBGrid::dgTitles | TDBGrid::dgIndicator | TDBGrid::dgColumnResize |
                         TDBGrid::dgColLines | TDBGrid::dgRowLines | TDBGrid::dgTabs |
                         TDBGrid::dgRowSelect | TDBGrid::dgAlwaysShowSelection |
                         TDBGrid::dgConfirmDelete | TDBGrid::dgCancelOnExit);
        AddColumn("VIN_DISPOSITIVO", "Spot", -1);
        AddColumn("VIN_NOME", "Nome", 369);
        grid->SetDataSource(&source);
        grid->setGeometry(14, 80, 468, 197);
        next->setGeometry(14, 280, 100, 20);
        window.resize(500, 310);
        window.show();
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
    QString Cell(int row, int column, int role = Qt::DisplayRole) const {
        return Model()->index(row, column).data(role).toString();
    }
    QList<int> SelectedRows() const {
        QList<int> rows;
        for (const QModelIndex &index : View()->selectionModel()->selectedRows())
            rows << index.row();
        return rows;
    }
    void Click(int row) {
        const QRect cell = View()->visualRect(Model()->index(row, 1));
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, cell.center());
    }
};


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
    std::string Rows(int n) {
        return Database(VinhetasTable("VARCHAR(8)", "VARCHAR(60)", "VARCHAR(3)") + VinhetasRows(n));
    }

private slots:
    void initTestCase() {
        InstallScriptedPresenter();
    }

    void gridAndQueryShareOneCursor() {
        Grid g(Rows(40));
        g.list.Open();
        QCOMPARE(g.SelectedRows(), QList<int>{0});
        g.list.query.Next();
        g.list.query.Next();
        QCOMPARE(g.SelectedRows(), QList<int>{2});
        QCOMPARE(g.grid->IndicatorRow(), 2);

        g.Click(5);
        QCOMPARE(g.list.query.CurrentRow(), 5);
        QCOMPARE(g.list.nome.AsString(), std::string("Vinheta 6"));
        QTest::keyClick(g.View(), Qt::Key_Down);
        QCOMPARE(g.list.query.CurrentRow(), 6);
        QTest::keyClick(g.View(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(g.list.query.CurrentRow(), 0);

        g.list.query.FetchAll();
        while (!g.list.query.Eof())
            g.list.query.Next();
        QCOMPARE(g.SelectedRows(), QList<int>{39});
        QCOMPARE(g.grid->IndicatorRow(), 39);
        QCoreApplication::processEvents();
        QVERIFY(g.View()->viewport()->rect().intersects(g.View()->visualRect(g.Model()->index(39, 0))));
        g.list.query.First();
        QCOMPARE(g.SelectedRows(), QList<int>{0});
        QCOMPARE(g.grid->IndicatorRow(), 0);
    }

    void theIndicatorMarksTheCurrentRow() {
        Grid g(Rows(5));
        g.list.Open();
        g.list.query.Next();
        g.list.query.Next();
        QCoreApplication::processEvents();
        QHeaderView *indicator = g.View()->verticalHeader();
        const QImage image = indicator->grab().toImage();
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

    void followsOpenAndClose() {
        Grid g(Rows(3));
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
        QCOMPARE(g.Model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(g.Model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(g.Cell(0, 1), QStringLiteral("Vinheta 1"));
        QVERIFY(g.View()->horizontalHeader()->isVisible());
        QVERIFY(g.View()->verticalHeader()->isVisible());

        const QFontMetrics cells(g.grid->font());
        const int spot = std::max(8 * cells.horizontalAdvance('0') + 4,
                                  g.View()->horizontalHeader()->fontMetrics().horizontalAdvance("Spot") + 4);
        QCOMPARE(g.View()->columnWidth(0), spot);
        QCOMPARE(g.View()->columnWidth(1), 369);

        // A long title widens the default; a hidden column is not shown.
        auto *spotColumn = g.grid->Columns()->Items()[0];
        spotColumn->Title()->SetCaption("Código do spot na emissora"_ansi);
        QCOMPARE(g.View()->columnWidth(0),
                 g.View()->horizontalHeader()->fontMetrics().horizontalAdvance(
                     QString::fromUtf8("Código do spot na emissora")) + 4);
        g.grid->Columns()->Items()[1]->SetVisible(false);
        QCOMPARE(g.Model()->columnCount(), 1);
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
        QCOMPARE(g.Model()->rowCount(), 5);
        QCOMPARE(g.Cell(0, 1), QStringLiteral("Vinheta 1"));
    }

    void tabLeavesTheGrid() {
        Grid g(Rows(5));
        g.list.Open();
        g.window.activateWindow();
        g.grid->setFocus();
        QVERIFY(g.View()->hasFocus());
        QTest::keyClick(g.View(), Qt::Key_Tab);
        QVERIFY(g.next->hasFocus());
        QCOMPARE(g.list.query.CurrentRow(), 0);
    }

    void rowsFetchedAsTheUserScrolls() {
        Grid g(Rows(3000));
        g.list.Open();
        const int shown = g.list.query.RecordCount();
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
        QCOMPARE(g.list.query.CurrentRow(), 0);
    }

    // During a fetch of all rows the grid hears nothing; then it updates once.
    void fetchAllUpdatesTheGridOnce() {
        Grid g(Rows(3000));
        g.list.Open();
        g.list.query.Next();
        g.list.query.Next();
        QCoreApplication::processEvents();
        TEventCounter counter(g.View()->viewport(), QEvent::Paint);
        QSignalSpy resets(g.Model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(g.Model(), &QAbstractItemModel::rowsInserted);
        g.list.query.FetchAll();
        QCoreApplication::processEvents();
        QCOMPARE(resets.count() + inserts.count(), 1);
        QCOMPARE(counter.Count, 1);
        QCOMPARE(g.Model()->rowCount(), 3000);
        QCOMPARE(g.SelectedRows(), QList<int>{2});
        QCOMPARE(g.list.query.CurrentRow(), 2);
    }

    void accentedTitlesShowAsLetters() {
        const QByteArray title = QString::fromUtf8("Canção à noite: açaí, pão").toLatin1();
        Grid g(Database(VinhetasTable("VARCHAR(8)", "VARCHAR(45)", "VARCHAR(3)") +
                        "INSERT INTO TB_VINHETAS VALUES ('00000001', '" + title + "', 'mp3');"));
        g.list.Open();
        QCOMPARE(g.Cell(0, 1), QString::fromUtf8("Canção à noite: açaí, pão"));
    }

    void unreadableValueShowsAnEmptyCell() {
        Grid g(Database(VinhetasTable("VARCHAR(8)", "VARCHAR(60)", "VARCHAR(3)") +
                        "INSERT INTO TB_VINHETAS VALUES ('1', '" + QByteArray(46, 'x') + "', 'mp3');"));
        g.list.Open();
        QCOMPARE(g.Cell(0, 1), QString());
        QCOMPARE(g.Cell(0, 1, Qt::ToolTipRole),
                 QStringLiteral("Size Mismatch - Field VIN_NOME size is too small for data"));
        QCOMPARE(g.Cell(0, 0), QStringLiteral("1"));
        QVERIFY(!g.grid->grab().isNull());
    }

    void fromFormDescription() {
        TFrm_Grid form;
        ReadComponent(&form, R"(object Frm_Grid: TFrm_Grid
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
)");
        TDBGrid *grid = form.DBGrid1;
        QVERIFY(!(grid->Options() & TDBGrid::dgEditing));
        QVERIFY(grid->Options() & TDBGrid::dgAlwaysShowSelection);
        QCOMPARE(grid->View()->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid->Columns()->Items().size(), size_t(2));
        QCOMPARE(grid->Columns()->Items()[1]->Title()->Caption(), std::string("Nome"));
        QCOMPARE(grid->Columns()->Items()[0]->Title()->Alignment(), TColumnTitle::taCenter);
        QCOMPARE(grid->Columns()->Items()[1]->Width(), 369);
        QCOMPARE(grid->View()->columnWidth(1), 369);
    }
};

VCL_TEST_MAIN(TestDbGrids)
#include "tst_dbgrids.moc"
