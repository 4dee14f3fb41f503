#pragma once
// TDBGrid: the rows of a dataset in a table whose selected row is always the
// dataset's current row; it shows its stored columns and edits nothing.
#include "db/DB.h"
#include "forms/Controls.h"

#include <QPointer>
#include <vector>

class QTableView;
class TDBGrid;
class TGridModel;
class TGridView;
class TIndicator;

class TColumnTitle : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

    explicit TColumnTitle(QObject *parent) : QObject(parent) {}
    const std::string &Caption() const { return FCaption; }
    void SetCaption(const std::string &caption);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);

signals:
    void Changed();

private:
    std::string FCaption;
    TAlignment FAlignment = taLeftJustify;
};

class TColumn : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(TColumnTitle *Title READ Title)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
public:
    TColumn(TDBGrid *grid, QObject *parent);

    const std::string &FieldName() const { return FFieldName; }
    void SetFieldName(const std::string &name);
    TColumnTitle *Title() { return &FTitle; }
    const TColumnTitle *Title() const { return &FTitle; }
    // The stored width, else the grid's default for the column's field.
    int Width() const;
    void SetWidth(int width);
    // A stored width follows the form's scaling; the default follows the font.
    void ScaleStoredWidth(int numerator, int denominator);
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);

signals:
    void Changed();

private:
    TDBGrid *FGrid;
    std::string FFieldName;
    TColumnTitle FTitle{this};
    int FWidth = -1; // -1: not stored
    bool FVisible = true;
};

class TDBGridColumns : public QObject {
    Q_OBJECT
public:
    explicit TDBGridColumns(TDBGrid *grid);
    Q_INVOKABLE QObject *Add();
    const std::vector<TColumn *> &Items() const { return FItems; }

signals:
    // A column was added or one of its settings changed.
    void Changed();

private:
    TDBGrid *FGrid;
    std::vector<TColumn *> FItems;
};

class TDBGrid : public TControl {
    Q_OBJECT
    Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(TDBGridOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TDBGridColumns *Columns READ Columns)
public:
    enum TDBGridOption {
        dgEditing = 0x1,
        dgTitles = 0x2,
        dgIndicator = 0x4,
        dgColumnResize = 0x8,
        dgColLines = 0x10,
        dgRowLines = 0x20,
        dgTabs = 0x40,
        dgRowSelect = 0x80,
        dgAlwaysShowSelection = 0x100,
        dgConfirmDelete = 0x200,
        dgCancelOnExit = 0x400,
    };
    Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
    Q_FLAG(TDBGridOptions)

    Q_INVOKABLE explicit TDBGrid(QObject *AOwner);
    ~TDBGrid() override;

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *dataSource);
    TDBGridOptions Options() const { return FOptions; }
    void SetOptions(TDBGridOptions options);
    TDBGridColumns *Columns() { return &FColumns; }

    // The field's display width in '0's of the grid's font plus 4, at least
    // the title's width plus 4; 64 without a field.
    int DefaultColumnWidth(const TColumn &column) const;
    // The rows that the grid's height can show.
    int VisibleRowCount() const;

    QTableView *View() const { return FView; }
    // The row that the indicator marks; -1 for none.
    int IndicatorRow() const;
    TDataSet *DataSet() const;

    void ScaleStoredSizes(int numerator, int denominator) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Reset();
    void AddFetchedRows();
    void SelectCurrentRow();
    void ApplyColumnWidths();
    void ApplyRowHeight();
    bool RowShown(int row) const;
    void ScrollToCurrentRow();
    void CurrentRowSelected(int row);
    // Fetches the rows up to row as far as the list goes (INT_MAX: to its
    // end); the fetched row nearest to it.
    int FetchedRowNearest(int row);
    // Runs action as the grid's own update, which the grid does not answer.
    template <class Action>
    void Updating(Action action);

    friend class TGridModel;
    friend class TGridView;
    QPointer<TDataSource> FDataSource;
    TDBGridOptions FOptions{dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines |
                            dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit};
    TDBGridColumns FColumns{this};
    QTableView *FView;
    TIndicator *FIndicator;
    TGridModel *FModel;
    bool FUpdating = false;
    bool FScrollPending = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGrid::TDBGridOptions)
