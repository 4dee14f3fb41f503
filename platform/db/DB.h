#pragma once
// The data-access base: datasets with one shared cursor over a growing list of
// fetched rows, their fields, and the data source that links them to controls.
#include "rtl/Component.h"
#include "rtl/SysUtils.h"

#include <QPointer>
#include <QtGlobal>
#include <string>
#include <string_view>
#include <vector>

DECLARE_EXCEPTION(EDatabaseError, Exception)

// Destructors cannot throw: an error on the way out goes to the log.
template <class Action>
void RunInDestructor(Action action) noexcept {
    try {
        action();
    } catch (const std::exception &E) {
        qWarning("%s", E.what());
    }
}

class TDataSet;

class TField : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(std::string Origin READ Origin WRITE SetOrigin)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
public:
    explicit TField(QObject *AOwner);
    ~TField() override; // leaves its dataset, which closes

    const std::string &FieldName() const { return FFieldName; }
    void SetFieldName(const std::string &name) { FFieldName = name; }
    const std::string &Origin() const { return FOrigin; }
    void SetOrigin(const std::string &origin) { FOrigin = origin; }
    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }
    TDataSet *DataSet() const { return FDataSet; }

    // The value in the current row; empty on a closed dataset or without a row.
    std::string AsString() const;
    // The value in a fetched row, the cursor left where it is.
    virtual std::string ValueAt(int row) const = 0;
    // Name of the kind of data, as type mismatch messages show it.
    virtual const char *TypeName() const = 0;

protected:
    void SetDataSet(TDataSet *dataSet);

private:
    friend class TDataSet;
    std::string FFieldName;
    std::string FOrigin;
    int FSize = 0;
    TDataSet *FDataSet = nullptr;
};

// The cursor: the current row is -1 without a row; the end-of-data flag is set
// by Next on the last row and by an open or First on an empty list.
class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject *AOwner);
    ~TDataSet() override;

    void Open();
    void Close();
    bool Active() const { return FActive; }

    void First();
    void Next();
    bool Eof() const { return FEof; }
    // Makes a fetched row current.
    void MoveTo(int row);
    int CurrentRow() const { return FCurrentRow; }

    // Rows fetched so far; 0 when closed.
    int RecordCount() const;
    // Fetches up to count further rows; false when the list holds no more.
    bool FetchRows(int count);
    bool AllFetched() const { return FAllFetched; }
    void FetchAll();

    // While disabled, controls hear of nothing; enabling tells them that
    // anything may have changed.
    void DisableControls() { ++FDisableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    const std::vector<TField *> &Fields() const { return FFields; }
    TField *FindField(std::string_view fieldName) const;

signals:
    void ActiveChanged();
    void RowsAdded();
    void CursorMoved();
    void ControlsEnabled();

protected:
    // Prepares and executes; the dataset stays closed when it throws.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Appends the next row to the cache; false at the end of the list.
    virtual bool InternalFetchRow() = 0;
    virtual int CachedRowCount() const = 0;

    [[noreturn]] void DatabaseError(const std::string &message) const;

private:
    friend class TField;
    void CheckActive() const;
    void Notify(void (TDataSet::*signal)());

    std::vector<TField *> FFields;
    bool FActive = false;
    bool FEof = false;
    bool FAllFetched = false;
    int FCurrentRow = -1;
    int FDisableCount = 0;
};

// The link between a dataset and its controls: repeats the dataset's signals,
// and ActiveChanged when it is linked to another dataset.
class TDataSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(TDataSet *DataSet READ DataSet WRITE SetDataSet)
public:
    Q_INVOKABLE explicit TDataSource(QObject *AOwner);

    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *dataSet);

signals:
    void ActiveChanged();
    void RowsAdded();
    void CursorMoved();
    void ControlsEnabled();

private:
    QPointer<TDataSet> FDataSet;
};
