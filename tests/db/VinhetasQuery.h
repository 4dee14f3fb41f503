/*
 * Wires a connection, a transaction, a query and three string fields together for tests, and
 * supplies SQL that makes and fills the table they read. The constructor just sets properties;
 * nothing is attached until Open or a caller's SetConnected, so a test can change the wiring
 * before that.
 */
#pragma once
// The vignette list as the program sets it up: connection, transaction, the
// query over TB_VINHETAS and its three text fields, without a form.
#include "db/IBQuery.h"

#include <QByteArray>

struct VinhetasQuery {
    // Members are destroyed in reverse order: the fields and the query go before the transaction,
    // and the connection goes last.
    TIBDatabase database{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
    TIBStringField spot{nullptr}, nome{nullptr}, extensao{nullptr};

    explicit VinhetasQuery(const std::string &databaseName) {
        database.setObjectName("DB_Varcel");
        database.SetDatabaseName(databaseName);
        database.SetSQLDialect(1);
        database.SetDefaultTransaction(&transaction);
        transaction.setObjectName("Trans_Varcel");
        transaction.SetDefaultDatabase(&database);
        transaction.SetParams({"read_committed", "rec_version", "nowait"});
        query.setObjectName("Q_Vinhetas");
        query.SetDatabase(&database);
        query.SetTransaction(&transaction);
        query.SetSQL({"SELECT VIN_DISPOSITIVO, VIN_NOME, VIN_EXTENSAO FROM TB_VINHETAS"});
        Bind(spot, "VIN_DISPOSITIVO", 8);
        Bind(nome, "VIN_NOME", 45);
        Bind(extensao, "VIN_EXTENSAO", 3);
    }

    void Open() {
        database.SetConnected(true);
        query.Open();
    }

private:
    // For VIN_NOME the object is named Q_VinhetasVIN_NOME and its origin is TB_VINHETAS.VIN_NOME.
    void Bind(TIBStringField &field, const char *name, int size) {
        field.setObjectName(QByteArray("Q_Vinhetas") + name);
        field.SetFieldName(name);
        field.SetOrigin(std::string("TB_VINHETAS.") + name);
        field.SetSize(size);
        field.SetDataSet(&query);
    }
};

// The table with its three columns of the given types.
inline QByteArray VinhetasTable(const QByteArray &spotType, const QByteArray &nomeType,
                                const QByteArray &extensaoType) {
    return "CREATE TABLE TB_VINHETAS (VIN_DISPOSITIVO " + spotType + ", VIN_NOME " + nomeType +
           ", VIN_EXTENSAO " + extensaoType + ");\n";
}

// n rows: spot "00000001".., title "Vinheta 1".., extension "mp3".
inline QByteArray VinhetasRows(int n) {
    // SET TERM makes ^ the terminator, so that the semicolons inside the block do not end it
    // early. Row 12 gets spot 00000012; n = 0 inserts nothing.
    return "SET TERM ^;\nEXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= " +
           QByteArray::number(n) +
           ") DO BEGIN INSERT INTO TB_VINHETAS VALUES (LPAD(:i, 8, '0'), 'Vinheta ' || :i, "
           "'mp3'); i = i + 1; END END^\nSET TERM ;^\n";
}
