/*
 * Runs a query through the Firebird client and keeps its rows for text fields to read. Opening
 * makes sure of a connection and a transaction, prepares the statement, matches each field to a
 * result column by name, and executes. Each fetch has the client write one row into a shared
 * buffer, from which the bound values are copied into the row cache; fields read from that cache.
 * Bindings, cache columns and the dataset's field list share one order, so a field's position is
 * its index in all three. Closing empties the cache and drops the statement.
 */
#include "db/IBQuery.h"

#include "rtl/Text.h"

#include <algorithm>
#include <cstring>

namespace {

XSQLDA *Descriptor(std::vector<char> &storage) {
    return reinterpret_cast<XSQLDA *>(storage.data());
}

// An XSQLDA ends in a variable number of column slots, so its size depends on the count; at least
// one slot is kept. The storage may move here, which makes pointers taken from Descriptor earlier
// stale.
void AllocateDescriptor(std::vector<char> &storage, int columns) {
    storage.assign(XSQLDA_LENGTH(columns < 1 ? 1 : columns), 0);
    Descriptor(storage)->version = SQLDA_VERSION1;
    Descriptor(storage)->sqln = static_cast<ISC_SHORT>(columns < 1 ? 1 : columns);
}

// The name of the kind of data a column holds, as the field types name it.
const char *ColumnTypeName(const XSQLVAR &column) {
    // A nonzero scale marks an integer that stands for a decimal: 1234 with scale -2 is 12.34.
    const bool scaled = column.sqlscale != 0;
    // The lowest bit of sqltype says only whether the column may be null; the rest is the kind.
    switch (column.sqltype & ~1) {
    case SQL_TEXT:
    case SQL_VARYING: return "String";
    case SQL_SHORT: return scaled ? "BCD" : "SmallInt";
    case SQL_LONG: return scaled ? "BCD" : "Integer";
    case SQL_INT64: return scaled ? "BCD" : "Largeint";
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return "Float";
    case SQL_TIMESTAMP: return "DateTime";
    case SQL_TYPE_DATE: return "Date";
    case SQL_TYPE_TIME: return "Time";
    case SQL_BLOB: return column.sqlsubtype == 1 ? "Memo" : "Blob";
    case SQL_ARRAY: return "Array";
    case SQL_BOOLEAN: return "Boolean";
    default: return "Unknown";
    }
}

std::string_view WithoutTrailingBlanks(const char *bytes, int length) {
    // Compared as unsigned, so that bytes from 0x80 up, negative in a signed char, are not taken
    // for blanks. A value of blanks alone becomes empty.
    while (length > 0 && static_cast<unsigned char>(bytes[length - 1]) <= ' ')
        --length;
    return {bytes, static_cast<size_t>(length)};
}

} // namespace

TIBQuery::TIBQuery(QObject *AOwner) : TDataSet(AOwner) {}

TIBQuery::~TIBQuery() {
    // Closing has to happen here: once this destructor is done, virtual calls no longer reach this
    // class's overrides and its members are gone.
    RunInDestructor([this] { Close(); });
}

void TIBQuery::CheckInactive() const {
    if (Active())
        DatabaseError("Cannot perform this operation on an open dataset");
}

void TIBQuery::SetDatabase(TIBDatabase *database) {
    if (database == FDatabase)
        return;
    CheckInactive();
    if (FDatabase)
        disconnect(FDatabase, nullptr, this, nullptr);
    FDatabase = database;
    // Disconnecting comes while the connection is still open, so the statement can be dropped on
    // it.
    if (database)
        connect(database, &TIBDatabase::Disconnecting, this, &TIBQuery::Close);
}

void TIBQuery::SetTransaction(TIBTransaction *transaction) {
    CheckInactive();
    FTransaction = transaction;
}

void TIBQuery::SetSQL(const QStringList &sql) {
    CheckInactive();
    FSQL = sql;
}

// The connection comes first, since a transaction starts on it. The query's own transaction wins
// over the database's default one, and one that is already active is joined as it is.
TIBTransaction *TIBQuery::StartedTransaction() {
    if (!FDatabase)
        throw EIBClientError(Format("%s: Database not assigned", qPrintable(objectName())));
    if (!FDatabase->Connected())
        FDatabase->SetConnected(true);
    TIBTransaction *transaction =
        FTransaction ? FTransaction.data() : FDatabase->DefaultTransaction();
    if (!transaction)
        throw EIBClientError(Format("%s: Transaction not assigned", qPrintable(objectName())));
    if (!transaction->Active())
        transaction->StartTransaction();
    return transaction;
}

void TIBQuery::InternalOpen() {
    TIBTransaction *transaction = StartedTransaction();
    try {
        Prepare(transaction);
        BindFields();
        ISC_STATUS_ARRAY status;
        FDatabase->Client().dsql_execute(status, transaction->Handle(), &FStatement, SQLDA_VERSION1,
                                         nullptr);
        FDatabase->Client().Check(status);
    } catch (...) {
        // Whichever step failed, no statement stays behind. For an empty query none was allocated
        // yet, and this does nothing.
        FreeStatement();
        throw;
    }
}

void TIBQuery::Prepare(TIBTransaction *transaction) {
    const std::string text = QStringToAnsi(FSQL.join('\n'));
    if (Trim(text).empty())
        throw EIBClientError("Empty query");
    const TIBClient &client = FDatabase->Client();
    ISC_STATUS_ARRAY status;
    client.dsql_allocate_statement(status, FDatabase->Handle(), &FStatement);
    client.Check(status);
    // One slot is enough to ask: the client reports the full column count in sqld even when the
    // slots are too few. For five columns sqld is 5, so the descriptor is allocated again with
    // five slots and described again.
    AllocateDescriptor(FDescriptor, 1);
    // The length 0 tells the client that the text ends at its NUL.
    client.dsql_prepare(status, transaction->Handle(), &FStatement, 0, text.c_str(),
                        static_cast<unsigned short>(FDatabase->SQLDialect()),
                        Descriptor(FDescriptor));
    client.Check(status);
    if (const int columns = Descriptor(FDescriptor)->sqld; columns > 1) {
        AllocateDescriptor(FDescriptor, columns);
        client.dsql_describe(status, &FStatement, SQLDA_VERSION1, Descriptor(FDescriptor));
        client.Check(status);
    }
    // One buffer for every column's value and null indicator, each aligned.
    XSQLDA *descriptor = Descriptor(FDescriptor);
    // Offsets, not pointers: the buffer gets its memory only when the total size is known.
    struct Place {
        size_t data, indicator;
    };
    std::vector<Place> places;
    size_t size = 0;
    for (int i = 0; i < descriptor->sqld; ++i) {
        const XSQLVAR &column = descriptor->sqlvar[i];
        Place place;
        // Values start at multiples of 8, indicators at multiples of 2. For VARCHAR(10) then
        // CHAR(3), in single-byte characters: data at 0, indicator at 12, then data at 16,
        // indicator at 20, 22 bytes in all.
        place.data = size = (size + 7) & ~size_t{7};
        // sqllen of a VARCHAR leaves out the two-byte length stored before its characters.
        size += static_cast<size_t>(column.sqllen) +
                ((column.sqltype & ~1) == SQL_VARYING ? sizeof(short) : 0);
        place.indicator = size = (size + 1) & ~size_t{1};
        size += sizeof(ISC_SHORT);
        places.push_back(place);
    }
    FRowBuffer.assign(size, 0);
    for (int i = 0; i < descriptor->sqld; ++i) {
        XSQLVAR &column = descriptor->sqlvar[i];
        column.sqldata = FRowBuffer.data() + places[static_cast<size_t>(i)].data;
        column.sqlind = reinterpret_cast<ISC_SHORT *>(FRowBuffer.data() +
                                                      places[static_cast<size_t>(i)].indicator);
    }
}

void TIBQuery::BindFields() {
    const XSQLDA *descriptor = Descriptor(FDescriptor);
    FBound.clear();
    for (const TField *field : Fields()) {
        int found = -1;
        for (int i = 0; i < descriptor->sqld && found < 0; ++i) {
            const XSQLVAR &column = descriptor->sqlvar[i];
            // The alias comes with a length, not a closing NUL. The comparison is exact, case
            // included, and the first of several columns with the same alias is taken.
            if (std::string_view(column.aliasname, static_cast<size_t>(column.aliasname_length)) ==
                field->FieldName())
                found = i;
        }
        if (found < 0)
            DatabaseError(Format("Field '%s' not found", field->FieldName().c_str()));
        const XSQLVAR &column = descriptor->sqlvar[found];
        const int type = column.sqltype & ~1;
        if (type != SQL_TEXT && type != SQL_VARYING)
            DatabaseError(Format("Type mismatch for field '%s', expecting: %s actual: %s",
                                 field->FieldName().c_str(), field->TypeName(),
                                 ColumnTypeName(column)));
        FBound.push_back({found, type == SQL_TEXT, column.sqllen});
    }
    FFetchedRow.resize(FBound.size());
}

bool TIBQuery::InternalFetchRow() {
    XSQLDA *descriptor = Descriptor(FDescriptor);
    ISC_STATUS_ARRAY status;
    // 100 is the client's code for the end of the rows, not an error.
    if (FDatabase->Client().dsql_fetch(status, &FStatement, SQLDA_VERSION1, descriptor) == 100)
        return false;
    FDatabase->Client().Check(status);
    for (size_t i = 0; i < FBound.size(); ++i) {
        const XSQLVAR &column = descriptor->sqlvar[FBound[i].var];
        TRowCache::Value &value = FFetchedRow[i];
        // The indicator counts only for a column that may be null; a negative one means null.
        value.null = (column.sqltype & 1) && *column.sqlind < 0;
        if (value.null) {
            value.bytes = {};
        } else if (FBound[i].fixedLength) {
            value.bytes = WithoutTrailingBlanks(column.sqldata, column.sqllen);
        } else {
            unsigned short length;
            std::memcpy(&length, column.sqldata, sizeof length);
            value.bytes = {column.sqldata + sizeof length, length};
        }
    }
    // The values are views into FRowBuffer, which the next fetch overwrites; Add copies their
    // bytes.
    FRows.Add(FFetchedRow);
    return true;
}

void TIBQuery::InternalClose() {
    FRows.Clear();
    FBound.clear();
    FreeStatement();
}

void TIBQuery::FreeStatement() {
    if (!FStatement)
        return;
    ISC_STATUS_ARRAY status;
    FDatabase->Client().dsql_free_statement(status, &FStatement, DSQL_drop);
    // Cleared before the check can throw, so that a later call does not drop the same handle
    // again.
    FStatement = 0;
    FDatabase->Client().Check(status);
}

TIBQuery::Cell TIBQuery::CellAt(int row, int fieldIndex) const {
    const BoundColumn &column = FBound[static_cast<size_t>(fieldIndex)];
    const TRowCache::Value value = FRows.At(row, fieldIndex);
    return {value.bytes, value.null, column.fixedLength, column.declaredLength};
}

TIBStringField::TIBStringField(QObject *AOwner) : TField(AOwner) {}

void TIBStringField::SetParentComponent(QObject *parent) {
    auto *query = qobject_cast<TIBQuery *>(parent);
    if (!query)
        throw EIBClientError(Format("%s: a field belongs in a query", qPrintable(objectName())));
    SetDataSet(query);
}

std::string TIBStringField::ValueAt(int row) const {
    const auto *query = static_cast<const TIBQuery *>(DataSet());
    const auto &fields = query->Fields();
    // BindFields made one entry per field in this same order, so the position in the list finds
    // the column.
    const int index =
        static_cast<int>(std::find(fields.begin(), fields.end(), this) - fields.begin());
    const TIBQuery::Cell cell = query->CellAt(row, index);
    if (cell.null)
        return {};
    // A CHAR is measured by its declared length, whatever it holds: with Size 5, "ab" from a
    // CHAR(10) is refused but from a VARCHAR(10) is read.
    const int length = cell.fixedLength ? cell.declaredLength : static_cast<int>(cell.bytes.size());
    if (length > Size())
        throw EIBClientError(
            Format("Size Mismatch - Field %s size is too small for data", FieldName().c_str()));
    return std::string(cell.bytes.substr(0, cell.bytes.find('\0')));
}
