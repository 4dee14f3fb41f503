#include "dbgrids/DBGrids.h"

#include "forms/Application.h"
#include "rtl/Text.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <climits>
#include <optional>

void TColumnTitle::SetCaption(const std::string &caption) {
    FCaption = caption;
    emit Changed();
}

void TColumnTitle::SetAlignment(TAlignment alignment) {
    FAlignment = alignment;
    emit Changed();
}

TColumn::TColumn(TDBGrid *grid, QObject *parent) : QObject(parent), FGrid(grid) {
    connect(&FTitle, &TColumnTitle::Changed, this, &TColumn::Changed);
}

void TColumn::SetFieldName(const std::string &name) {
    FFieldName = name;
    emit Changed();
}

int TColumn::Width() const { return FWidth >= 0 ? FWidth : FGrid->DefaultColumnWidth(*this); }

void TColumn::SetWidth(int width) {
    if (width == FWidth)
        return;
    FWidth = width;
    emit Changed();
}

void TColumn::ScaleStoredWidth(int numerator, int denominator) {
    if (FWidth >= 0)
        SetWidth(FWidth * numerator / denominator);
}

void TColumn::SetVisible(bool visible) {
    FVisible = visible;
    emit Changed();
}

TDBGridColumns::TDBGridColumns(TDBGrid *grid) : QObject(grid), FGrid(grid) {}

QObject *TDBGridColumns::Add() {
    auto *column = new TColumn(FGrid, this);
    FItems.push_back(column);
    connect(column, &TColumn::Changed, this, &TDBGridColumns::Changed);
    emit Changed();
    return column;
}

// The dataset's fetched rows as the grid's rows, its visible columns as the
// grid's columns. The row count follows the dataset only when the grid tells
// it, so that rows appear through the model's own insert notifications.
class TGridModel : public QAbstractTableModel {
public:
    explicit TGridModel(TDBGrid *grid) : QAbstractTableModel(grid), FGrid(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : FRowCount;
    }
    int columnCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
    }

    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        TDataSet *dataSet = FGrid->DataSet();
        if (!dataSet || !dataSet->Active() || index.row() >= dataSet->RecordCount())
            return {};
        TField *field =
            dataSet->FindField(FColumns[static_cast<size_t>(index.column())]->FieldName());
        if (!field)
            return {};
        // A value that cannot be read shows an empty cell, its error as the tip.
        QString value, error;
        try {
            value = AnsiToQString(field->ValueAt(index.row()));
        } catch (const Exception &E) {
            error = AnsiToQString(E.Message());
        }
        return role == Qt::DisplayRole ? value : error;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical) // the indicator draws itself
            return role == Qt::DisplayRole ? QString() : QVariant();
        const TColumnTitle *title = FColumns[static_cast<size_t>(section)]->Title();
        if (role == Qt::DisplayRole)
            return AnsiToQString(title->Caption());
        if (role == Qt::TextAlignmentRole) {
            static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignRight,
                                                       Qt::AlignHCenter};
            return QVariant::fromValue(horizontal[title->Alignment()] | Qt::AlignVCenter);
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    bool canFetchMore(const QModelIndex &parent) const override {
        TDataSet *dataSet = FGrid->DataSet();
        return !parent.isValid() && !FChanging && dataSet && dataSet->Active() &&
               !dataSet->AllFetched() && !dataSet->ControlsDisabled();
    }

    void fetchMore(const QModelIndex &parent) override {
        if (!canFetchMore(parent))
            return;
        try {
            FGrid->DataSet()->FetchRows(FGrid->VisibleRowCount());
        } catch (...) {
            Application->HandleException(FGrid);
        }
    }

    void Reset(std::vector<TColumn *> columns, int rowCount) {
        Changing([&] {
            beginResetModel();
            FColumns = std::move(columns);
            FRowCount = rowCount;
            endResetModel();
        });
    }

    void AddRows(int rowCount) {
        if (rowCount <= FRowCount)
            return;
        Changing([&] {
            beginInsertRows({}, FRowCount, rowCount - 1);
            FRowCount = rowCount;
            endInsertRows();
        });
    }

    const std::vector<TColumn *> &Columns() const { return FColumns; }

private:
    // A listener that asks for more rows while it hears of a change gets none:
    // the rows would come within the change. The view asks again when it has
    // laid out the change.
    template <class Change>
    void Changing(Change change) {
        FChanging = true;
        change();
        FChanging = false;
    }

    TDBGrid *FGrid;
    std::vector<TColumn *> FColumns;
    int FRowCount = 0;
    bool FChanging = false;
};

// The indicator column, an arrow at the current row. It draws the arrow
// itself and has a fixed width: changing header data instead would make the
// header measure its sections again at every move.
class TIndicator : public QHeaderView {
public:
    explicit TIndicator(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}

    int Row() const { return FRow; }
    // Unseen: neither row is on the screen, nothing to draw again.
    void SetRow(int row, bool unseen) {
        const int previous = FRow;
        FRow = row;
        if (unseen)
            return;
        if (previous >= 0)
            updateSection(previous);
        if (row >= 0)
            updateSection(row);
    }
    QSize sizeHint() const override { return {Width, length()}; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override {
        // The style leaves the painter clipped to nothing: draw the mark on a
        // painter of our own state.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        if (logicalIndex != FRow)
            return;
        const QPoint c = rect.center();
        painter->save();
        painter->setClipRect(rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::WindowText));
        painter->drawPolygon(
            QPolygon({{c.x() - 2, c.y() - 4}, {c.x() - 2, c.y() + 4}, {c.x() + 2, c.y()}}));
        painter->restore();
    }

private:
    static constexpr int Width = 12;
    int FRow = -1;
};

// A table without a cell editor and without the search by typing; its keys
// move between the dataset's rows, fetching the rows they pass.
//
// Screen readers hear of a move by the user at once, as Qt's views tell it.
// A move that the grid makes itself, following the dataset, is told when
// control next returns to the event loop, once for all the moves since: a
// command that walks the rows would otherwise have the screen reader speak
// every row long after the walk. The current cell is also named whenever the
// view takes the focus, so that the screen reader says the row it is on.
class TGridView : public QTableView {
public:
    explicit TGridView(TDBGrid *grid) : QTableView(grid), FGrid(grid) {}
    void keyboardSearch(const QString &) override {}
    // The rows are new: none of them has been told.
    void Forget() { FHeardRow = -1; }
    void TellLater() {
        if (FTellPending || !QAccessible::isActive())
            return;
        FTellPending = true;
        Application->CallWhenIdle(this, [this] { Tell(); });
    }

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override {
        if (!FGrid->FUpdating) {
            QTableView::currentChanged(current, previous);
            FHeardRow = current.row();
            FFocusToName = false;
            return;
        }
        QAbstractItemView::currentChanged(current, previous);
        TellLater();
    }

    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override {
        if (!FGrid->FUpdating) {
            QTableView::selectionChanged(selected, deselected);
            return;
        }
        QAbstractItemView::selectionChanged(selected, deselected);
        TellLater();
    }

    // The focus event Qt sends for the view itself comes after this.
    void focusInEvent(QFocusEvent *event) override {
        QTableView::focusInEvent(event);
        FFocusToName = true;
        TellLater();
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const std::optional<int> row = AimedRow(action, modifiers);
        if (!row)
            return QTableView::moveCursor(action, modifiers);
        return model()->index(FGrid->FetchedRowNearest(*row), std::max(0, currentIndex().column()));
    }

    // The row a key aims at, which may lie beyond the fetched rows or the
    // list; none for a key that does not move between rows. With row select,
    // Home and End go to the first and last row, as they do with Ctrl;
    // without it, to the first and last column. A page is the rows shown whole.
    std::optional<int> AimedRow(CursorAction action, Qt::KeyboardModifiers modifiers) const {
        TDataSet *dataSet = FGrid->DataSet();
        if (!dataSet || !dataSet->Active() || dataSet->CurrentRow() < 0)
            return {};
        const int current = dataSet->CurrentRow();
        const int page =
            std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
        const bool toAnEnd =
            (modifiers & Qt::ControlModifier) || (FGrid->Options() & TDBGrid::dgRowSelect);
        switch (action) {
        case MoveUp: return current - 1;
        case MoveDown: return current + 1;
        case MovePageUp: return current - page;
        case MovePageDown: return current + page;
        case MoveHome: return toAnEnd ? std::optional(0) : std::nullopt;
        case MoveEnd: return toAnEnd ? std::optional(INT_MAX) : std::nullopt;
        default: return {};
        }
    }

    // The current row is always the one selected: neither Ctrl nor a click
    // beside the rows takes it away.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override {
        if (!index.isValid())
            return QItemSelectionModel::NoUpdate;
        const QItemSelectionModel::SelectionFlags command =
            QTableView::selectionCommand(index, event);
        if (command & QItemSelectionModel::Deselect)
            return (command & ~QItemSelectionModel::Deselect) | QItemSelectionModel::ClearAndSelect;
        return command;
    }

private:
    // The change from the row last told to the current one, as Qt tells a
    // move: the rows deselected and selected, and the current cell as the
    // focus while the view has it and no modal window stands above it.
    void Tell() {
        FTellPending = false;
        const QModelIndex current = currentIndex();
        const int row = current.isValid() ? current.row() : -1;
        // A cell's child number in the table's interface counts the title row
        // and the indicator column, as Qt's views number them.
        const auto send = [&](int cellRow, int column, QAccessible::Event type) {
            QAccessibleEvent event(this, type);
            event.setChild((cellRow + 1) * (model()->columnCount() + 1) + column + 1);
            QAccessible::updateAccessibility(&event);
        };
        if (row != FHeardRow) {
            if (FHeardRow >= 0 && FHeardRow < model()->rowCount())
                send(FHeardRow, 0, QAccessible::SelectionRemove);
            if (row >= 0 && selectionModel()->isRowSelected(row, {}))
                send(row, 0, QAccessible::SelectionAdd);
            FHeardRow = row;
            FFocusToName = true;
        }
        const QWidget *modal = QApplication::activeModalWidget();
        if (FFocusToName && row >= 0 && hasFocus() && (!modal || modal == window())) {
            send(row, current.column(), QAccessible::Focus);
            FFocusToName = false;
        }
    }

    TDBGrid *FGrid;
    int FHeardRow = -1; // the current row that screen readers last heard of
    bool FFocusToName = false; // the current cell is to be told as the focus
    bool FTellPending = false;
};

namespace {

// Cell texts as a Windows grid draws them: 2 pixels in from the cell's
// edge, cut off at its end rather than shortened with an ellipsis.
class TCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString text = cell.text;
        cell.text.clear();
        const QWidget *view = option.widget;
        QStyle *style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
        painter->save();
        painter->setClipRect(option.rect);
        painter->setPen(cell.palette.color(
            cell.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive,
            cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(
            option.rect.adjusted(2, 0, 0, 0),
            static_cast<int>(cell.displayAlignment | Qt::AlignVCenter) | Qt::TextSingleLine, text);
        painter->restore();
    }
};

} // namespace

template <class Action>
void TDBGrid::Updating(Action action) {
    const bool updating = FUpdating;
    FUpdating = true;
    action();
    FUpdating = updating;
}

TDBGrid::TDBGrid(QObject *AOwner)
    : TControl(AOwner), FView(new TGridView(this)), FIndicator(new TIndicator(FView)),
      FModel(new TGridModel(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(FView);
    FView->setVerticalHeader(FIndicator);
    FView->setModel(FModel);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setTabKeyNavigation(false);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setWordWrap(false);
    FView->setItemDelegate(new TCellDelegate(FView));
    FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FView->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    FView->horizontalHeader()->setSectionsClickable(false);
    FView->horizontalHeader()->setHighlightSections(false);
    FView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(FView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!FUpdating && current.isValid())
                    CurrentRowSelected(current.row());
            });
    connect(FView->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int width) {
                // The user's width is the column's width from now on.
                if (!FUpdating)
                    Updating(
                        [&] { FModel->Columns()[static_cast<size_t>(section)]->SetWidth(width); });
            });
    connect(&FColumns, &TDBGridColumns::Changed, this, [this] {
        if (!FUpdating)
            Reset();
    });
    SetOptions(FOptions);
    ApplyRowHeight();
}

// The view and its model go first: they read the columns, which are members.
TDBGrid::~TDBGrid() {
    delete FView;
    delete FModel;
}

TDataSet *TDBGrid::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDBGrid::SetDataSource(TDataSource *dataSource) {
    if (dataSource == FDataSource)
        return;
    if (FDataSource)
        disconnect(FDataSource, nullptr, this, nullptr);
    FDataSource = dataSource;
    if (dataSource) {
        connect(dataSource, &TDataSource::ActiveChanged, this, &TDBGrid::Reset);
        connect(dataSource, &TDataSource::RowsAdded, this, &TDBGrid::AddFetchedRows);
        connect(dataSource, &TDataSource::CursorMoved, this, &TDBGrid::SelectCurrentRow);
        connect(dataSource, &TDataSource::ControlsEnabled, this, &TDBGrid::Reset);
        connect(dataSource, &QObject::destroyed, this, &TDBGrid::Reset);
    }
    Reset();
}

void TDBGrid::SetOptions(TDBGridOptions options) {
    FOptions = options;
    FView->horizontalHeader()->setVisible(options & dgTitles);
    FView->verticalHeader()->setVisible(options & dgIndicator);
    FView->setShowGrid(options & (dgColLines | dgRowLines));
    FView->setSelectionBehavior(options & dgRowSelect ? QAbstractItemView::SelectRows
                                                      : QAbstractItemView::SelectItems);
    FView->horizontalHeader()->setSectionResizeMode(
        options & dgColumnResize ? QHeaderView::Interactive : QHeaderView::Fixed);
    FView->horizontalHeader()->setSectionsMovable(options & dgColumnResize);
    QPalette palette = FView->palette();
    if (options & dgAlwaysShowSelection) {
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         palette.color(QPalette::Active, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Active, QPalette::HighlightedText));
    } else {
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         QPalette().color(QPalette::Inactive, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         QPalette().color(QPalette::Inactive, QPalette::HighlightedText));
    }
    FView->setPalette(palette);
}

int TDBGrid::DefaultColumnWidth(const TColumn &column) const {
    TDataSet *dataSet = DataSet();
    const TField *field = dataSet ? dataSet->FindField(column.FieldName()) : nullptr;
    if (!field)
        return 64;
    const int overhang = 0; // Qt fonts have none
    int width = field->Size() * (fontMetrics().horizontalAdvance(QLatin1Char('0')) - overhang) +
                overhang + 4;
    if (FOptions & dgTitles)
        width = std::max(width, FView->horizontalHeader()->fontMetrics().horizontalAdvance(
                                    AnsiToQString(column.Title()->Caption())) +
                                    4);
    return width;
}

int TDBGrid::IndicatorRow() const { return FIndicator->Row(); }

int TDBGrid::VisibleRowCount() const {
    return std::max(1, height() / std::max(1, FView->verticalHeader()->defaultSectionSize()) + 1);
}

void TDBGrid::Reset() {
    std::vector<TColumn *> columns;
    for (TColumn *column : FColumns.Items())
        if (column->Visible())
            columns.push_back(column);
    TDataSet *dataSet = DataSet();
    // At opening the grid fetches as many rows as it shows.
    if (dataSet && dataSet->Active() && !dataSet->ControlsDisabled()) {
        try {
            dataSet->FetchRows(VisibleRowCount() - dataSet->RecordCount());
        } catch (...) {
            Application->HandleException(this);
        }
    }
    Updating([&] {
        static_cast<TGridView *>(FView)->Forget();
        FModel->Reset(std::move(columns), dataSet ? dataSet->RecordCount() : 0);
        ApplyColumnWidths();
    });
    SelectCurrentRow();
}

void TDBGrid::ApplyColumnWidths() {
    const auto &columns = FModel->Columns();
    for (size_t i = 0; i < columns.size(); ++i)
        FView->horizontalHeader()->resizeSection(static_cast<int>(i), columns[i]->Width());
}

void TDBGrid::AddFetchedRows() {
    if (TDataSet *dataSet = DataSet())
        FModel->AddRows(dataSet->RecordCount());
}

void TDBGrid::SelectCurrentRow() {
    TDataSet *dataSet = DataSet();
    const int row = dataSet && dataSet->Active() ? dataSet->CurrentRow() : -1;
    Updating([&] {
        // A walk over the rows soon leaves the screen. A move between two rows
        // that are not shown changes nothing there, so the views need not hear
        // of it and measure their regions; screen readers hear where it ends.
        const bool unseen = !RowShown(FIndicator->Row()) && !RowShown(row);
        FIndicator->SetRow(row, unseen);
        if (row < 0) {
            FView->selectionModel()->clear();
            return;
        }
        const QModelIndex index = FModel->index(row, std::max(0, FView->currentIndex().column()));
        QItemSelectionModel *selection = FView->selectionModel();
        if (unseen) {
            const QSignalBlocker quiet(selection);
            const QItemSelection wholeRow(FModel->index(row, 0),
                                          FModel->index(row, FModel->columnCount() - 1));
            selection->select(wholeRow, QItemSelectionModel::ClearAndSelect);
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            static_cast<TGridView *>(FView)->TellLater();
        } else {
            // Scrolling at every move of a walk over the rows would blit the view
            // each time: the grid scrolls once, when the events are next handled.
            FView->setAutoScroll(false);
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
            FView->setAutoScroll(true);
        }
        if (!FScrollPending) {
            FScrollPending = true;
            QMetaObject::invokeMethod(this, &TDBGrid::ScrollToCurrentRow, Qt::QueuedConnection);
        }
    });
}

bool TDBGrid::RowShown(int row) const {
    if (row < 0 || row >= FModel->rowCount())
        return false;
    const int top = FView->rowViewportPosition(row);
    return top + FView->rowHeight(row) > 0 && top < FView->viewport()->height();
}

void TDBGrid::ScrollToCurrentRow() {
    FScrollPending = false;
    if (FView->currentIndex().isValid())
        FView->scrollTo(FView->currentIndex());
}

void TDBGrid::CurrentRowSelected(int row) {
    try {
        DataSet()->MoveTo(row);
    } catch (...) {
        Application->HandleException(this);
    }
}

int TDBGrid::FetchedRowNearest(int row) {
    TDataSet *dataSet = DataSet();
    if (row >= dataSet->RecordCount()) {
        try {
            dataSet->FetchRows(row == INT_MAX ? INT_MAX : row + 1 - dataSet->RecordCount());
        } catch (...) {
            Application->HandleException(this);
        }
    }
    return std::clamp(row, 0, dataSet->RecordCount() - 1);
}

void TDBGrid::ScaleStoredSizes(int numerator, int denominator) {
    Updating([&] {
        for (TColumn *column : FColumns.Items())
            column->ScaleStoredWidth(numerator, denominator);
        ApplyColumnWidths();
    });
}

void TDBGrid::resizeEvent(QResizeEvent *event) {
    TControl::resizeEvent(event);
    FView->setGeometry(rect());
}

// Rows as high as the font's text plus 3 pixels and the grid line; the
// title row likewise.
void TDBGrid::ApplyRowHeight() {
    const int height = fontMetrics().height() + 4;
    FView->verticalHeader()->setMinimumSectionSize(1);
    FView->verticalHeader()->setDefaultSectionSize(height);
    FView->horizontalHeader()->setFixedHeight(height);
}

// The default widths and the row height follow the font.
void TDBGrid::changeEvent(QEvent *event) {
    TControl::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ApplyRowHeight();
        Updating([this] { ApplyColumnWidths(); });
    }
}
