/*
 * Keeps a cursor over rows that a derived class fetches and caches on demand, and announces
 * changes through signals. Open fetches the first row; Next and FetchRows extend the cache, and
 * CurrentRow is an index into it. Signals go through Notify, which drops them while controls are
 * disabled; ControlsEnabled then stands in for what was missed. Fields and dataset point at each
 * other, so whichever is destroyed first clears the link. A data source passes the signals on to
 * its listeners.
 */
#include "db/DB.h"

#include <algorithm>
#include <climits>
#include <strings.h>

TField::TField(QObject *AOwner) : QObject(AOwner) {}

TField::~TField() {
    RunInDestructor([this] { SetDataSet(nullptr); });
}

void TField::SetDataSet(TDataSet *dataSet) {
    if (dataSet == FDataSet)
        return;
    if (dataSet && dataSet->Active())
        dataSet->DatabaseError("Cannot perform this operation on an open dataset");
    // Both sides are unlinked before Close, so its listeners no longer see this field, and an
    // exception leaves no half-made link.
    if (TDataSet *old = FDataSet) {
        std::erase(old->FFields, this);
        FDataSet = nullptr;
        old->Close();
    }
    FDataSet = dataSet;
    if (dataSet)
        dataSet->FFields.push_back(this);
}

std::string TField::AsString() const {
    if (!FDataSet || !FDataSet->Active() || FDataSet->CurrentRow() < 0)
        return {};
    return ValueAt(FDataSet->CurrentRow());
}

TDataSet::TDataSet(QObject *AOwner) : QObject(AOwner) {}

TDataSet::~TDataSet() {
    // Fields may outlive the dataset; with the pointer cleared, their destructors find nothing to
    // leave. InternalClose cannot be called here, as the derived part is already gone.
    for (TField *field : FFields)
        field->FDataSet = nullptr;
}

void TDataSet::DatabaseError(const std::string &message) const {
    throw EDatabaseError(Format("%s: %s", qPrintable(objectName()), message.c_str()));
}

void TDataSet::CheckActive() const {
    if (!FActive)
        DatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::Notify(void (TDataSet::*signal)()) {
    if (FDisableCount == 0)
        (this->*signal)();
}

void TDataSet::Open() {
    if (FActive)
        return;
    InternalOpen();
    bool hasRow;
    // The dataset is not yet active, so a failed first fetch is undone by InternalClose alone and
    // no signal is sent.
    try {
        hasRow = InternalFetchRow();
    } catch (...) {
        InternalClose();
        throw;
    }
    FActive = true;
    FAllFetched = !hasRow;
    FCurrentRow = hasRow ? 0 : -1;
    FEof = !hasRow;
    Notify(&TDataSet::ActiveChanged);
}

void TDataSet::Close() {
    if (!FActive)
        return;
    FActive = false;
    FCurrentRow = -1;
    FEof = false;
    InternalClose();
    Notify(&TDataSet::ActiveChanged);
}

int TDataSet::RecordCount() const { return FActive ? CachedRowCount() : 0; }

bool TDataSet::FetchRows(int count) {
    if (!FActive || FAllFetched)
        return false;
    int fetched = 0;
    try {
        // The count is tested first, so no row beyond it is fetched. Rows added before an
        // exception are still announced.
        while (fetched < count && InternalFetchRow())
            ++fetched;
    } catch (...) {
        if (fetched > 0)
            Notify(&TDataSet::RowsAdded);
        throw;
    }
    // Asked for 50 with 30 left, this sets the flag. With exactly 50 left it stays false until the
    // next call fetches nothing.
    FAllFetched = fetched < count;
    if (fetched > 0)
        Notify(&TDataSet::RowsAdded);
    return fetched > 0;
}

void TDataSet::FetchAll() {
    if (!FActive || FAllFetched)
        return;
    // Listeners get one ControlsEnabled instead of RowsAdded. Both exits must undo this, or the
    // controls stay silent.
    DisableControls();
    try {
        FetchRows(INT_MAX);
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

void TDataSet::EnableControls() {
    if (FDisableCount > 0 && --FDisableCount == 0)
        emit ControlsEnabled();
}

void TDataSet::First() {
    CheckActive();
    if (RecordCount() == 0) {
        FEof = true;
        return;
    }
    FEof = false;
    FCurrentRow = 0;
    Notify(&TDataSet::CursorMoved);
}

void TDataSet::Next() {
    CheckActive();
    if (FEof)
        return;
    // At the end the cursor stays on the last row and only FEof changes. FetchRows may send
    // RowsAdded while the cursor is still on the old row.
    if (FCurrentRow + 1 < RecordCount() || FetchRows(1)) {
        ++FCurrentRow;
        Notify(&TDataSet::CursorMoved);
    } else {
        FEof = true;
    }
}

void TDataSet::MoveTo(int row) {
    CheckActive();
    Q_ASSERT(row >= 0 && row < RecordCount());
    FEof = false;
    if (row == FCurrentRow)
        return;
    FCurrentRow = row;
    Notify(&TDataSet::CursorMoved);
}

TField *TDataSet::FindField(std::string_view fieldName) const {
    // A string_view need not end in a zero byte, which strcasecmp requires.
    const std::string name(fieldName);
    for (TField *field : FFields)
        if (strcasecmp(field->FieldName().c_str(), name.c_str()) == 0)
            return field;
    return nullptr;
}

TDataSource::TDataSource(QObject *AOwner) : QObject(AOwner) {}

void TDataSource::SetDataSet(TDataSet *dataSet) {
    if (dataSet == FDataSet)
        return;
    if (FDataSet)
        disconnect(FDataSet, nullptr, this, nullptr);
    FDataSet = dataSet;
    // The QPointer is already null when destroyed is emitted, so listeners to ActiveChanged then
    // read no dataset.
    if (dataSet) {
        connect(dataSet, &TDataSet::ActiveChanged, this, &TDataSource::ActiveChanged);
        connect(dataSet, &TDataSet::RowsAdded, this, &TDataSource::RowsAdded);
        connect(dataSet, &TDataSet::CursorMoved, this, &TDataSource::CursorMoved);
        connect(dataSet, &TDataSet::ControlsEnabled, this, &TDataSource::ControlsEnabled);
        // A dataset that goes away leaves its controls empty.
        connect(dataSet, &QObject::destroyed, this, &TDataSource::ActiveChanged);
    }
    emit ActiveChanged();
}
