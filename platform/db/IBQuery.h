#pragma once
// A read-only query over the Firebird client library and its text fields.
#include "db/IBDatabase.h"
#include "db/RowCache.h"

#include <QPointer>
#include <QStringList>

class TIBQuery : public TDataSet {
    Q_OBJECT
    Q_PROPERTY(TIBDatabase *Database READ Database WRITE SetDatabase)
    Q_PROPERTY(TIBTransaction *Transaction READ Transaction WRITE SetTransaction)
    Q_PROPERTY(QStringList SQL READ SQL WRITE SetSQL)
public:
    Q_INVOKABLE explicit TIBQuery(QObject *AOwner);
    ~TIBQuery() override;

    TIBDatabase *Database() const { return FDatabase; }
    void SetDatabase(TIBDatabase *database);
    TIBTransaction *Transaction() const { return FTransaction; }
    void SetTransaction(TIBTransaction *transaction);
    const QStringList &SQL() const { return FSQL; }
    void SetSQL(const QStringList &sql);

    // The bound column of a field in a fetched row, as it is stored.
    struct Cell {
        std::string_view bytes; // a CHAR value without its trailing blanks
        bool null;
        bool fixedLength;
        int declaredLength;
    };
    Cell CellAt(int row, int fieldIndex) const;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool InternalFetchRow() override;
    int CachedRowCount() const override { return FRows.Count(); }

private:
    struct BoundColumn {
        int var;
        bool fixedLength;
        int declaredLength;
    };
    void CheckInactive() const;
    TIBTransaction *StartedTransaction();
    void Prepare(TIBTransaction *transaction);
    void BindFields();
    void FreeStatement();

    QPointer<TIBDatabase> FDatabase;
    QPointer<TIBTransaction> FTransaction;
    QStringList FSQL;
    isc_stmt_handle FStatement = 0;
    std::vector<char> FDescriptor; // the XSQLDA of the result columns
    std::vector<char> FRowBuffer; // the values and null indicators it points to
    std::vector<BoundColumn> FBound;
    std::vector<TRowCache::Value> FFetchedRow;
    TRowCache FRows;
};

class TIBStringField : public TField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TIBStringField(QObject *AOwner);
    Q_INVOKABLE void SetParentComponent(QObject *parent);
    void SetDataSet(TIBQuery *query) { TField::SetDataSet(query); }

    // Null: empty. CHAR: the declared length must fit Size, then trailing
    // characters of code 32 or below go; VARCHAR: the stored length must fit.
    // A NUL byte ends the value.
    std::string ValueAt(int row) const override;
    const char *TypeName() const override { return "String"; }
};
