/*
 * Tests the database components against real Firebird databases: how text fields read stored
 * values, how the query fetches and moves, what closing and failing leave behind, and how
 * settings, signals and form descriptions take effect. The usual path is a script turned into a
 * database by TestDatabases, a VinhetasQuery on it, a connect, and a check of the state or,
 * through ExpectError, of the exact error. Qt Test runs the functions in the order of their
 * declaration, and missingClientLibrary depends on being first. Environment variables belong to
 * the whole process, so the tests that set them unset them at their end.
 */
#include "db/IBQuery.h"
#include "forms/FormReader.h"
#include "forms/Forms.h"
#include "rtl/Text.h"
#include "tests/common/TestMain.h"
#include "tests/db/FirebirdServer.h"
#include "tests/db/VinhetasQuery.h"

#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <typeinfo>
#include <unistd.h>

// Runs action, which must throw exactly E with that message.
template <class E, class Action>
void ExpectError(Action action, const std::string &message) {
    try {
        action();
    } catch (const E &error) {
        // The catch also takes classes derived from E; comparing the typeid refuses those. An
        // exception of an unrelated class is not caught here and goes on to the caller.
        QVERIFY2(typeid(error) == typeid(E), error.ClassName());
        QCOMPARE(error.Message(), message);
        return;
    }
    QFAIL("no error");
}

// A form with the components that the description in fromFormDescription names. The pointers start
// null and are filled while that text is read, so property and slot names must match it:
// AfterConnect = DB_VarcelAfterConnect finds the slot by its name. The slot opens the query as
// soon as the connection is up.
class TFrm_Db : public TForm {
    Q_OBJECT
    Q_PROPERTY(TIBDatabase *DB_Varcel MEMBER DB_Varcel)
    Q_PROPERTY(TIBTransaction *Trans_Varcel MEMBER Trans_Varcel)
    Q_PROPERTY(TDataSource *DS_Musicas MEMBER DS_Musicas)
    Q_PROPERTY(TIBQuery *Q_Vinhetas MEMBER Q_Vinhetas)
    Q_PROPERTY(TIBStringField *Q_VinhetasVIN_NOME MEMBER Q_VinhetasVIN_NOME)
public:
    TIBDatabase *DB_Varcel = nullptr;
    TIBTransaction *Trans_Varcel = nullptr;
    TDataSource *DS_Musicas = nullptr;
    TIBQuery *Q_Vinhetas = nullptr;
    TIBStringField *Q_VinhetasVIN_NOME = nullptr;
public slots:
    void DB_VarcelAfterConnect(QObject *) { Q_Vinhetas->Open(); }
};

// A private slot is a test, and the slot with _data after the same name supplies its rows: the
// test runs once per row and takes the columns with QFETCH. The databases share one folder, so a
// test that picks its own file name must pick one no other test uses.
class TestDb : public QObject {
    Q_OBJECT
    TestDatabases databases;
    // Declared after databases and so destroyed first: the server is stopped before the member
    // that holds its folder goes.
    std::unique_ptr<FirebirdServer> server; // started by the first test that needs one

    std::string Database(const QByteArray &script) { return databases.Create(script); }

    FirebirdServer &Server() {
        if (!server)
            server = std::make_unique<FirebirdServer>(databases.Path("server"));
        return *server;
    }

private slots:
    // First, while this process has not loaded the client library: a child
    // hides it behind an empty file in a mount namespace of its own (root).
    void missingClientLibrary() {
        if (geteuid() != 0)
            QSKIP("a mount namespace needs root");
        char library[PATH_MAX];
        QVERIFY(realpath("/usr/lib/x86_64-linux-gnu/libfbclient.so.2", library));
        const pid_t child = fork();
        if (child == 0) {
            // Making / private keeps the mount from spreading to the parent's namespace, where it
            // would hide the library from the tests that follow. With /dev/null bound over it the
            // file name still exists, but there is nothing to load.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("/dev/null", library, nullptr, MS_BIND, nullptr) != 0)
                _exit(2);
            try {
                // The constructor alone must raise the error; no connection is tried.
                TIBDatabase database(nullptr);
            } catch (const EIBClientError &error) {
                // _exit skips the exit handlers and buffers the child copied from the test
                // program. The codes keep the cases apart: 0 for the right message, 2 for a failed
                // mount, 3 for another message, 4 for no error.
                _exit(error.Message() ==
                              "InterBase library libfbclient.so.2 not found in the path. "
                              "Please install InterBase to use this functionality"
                          ? 0
                          : 3);
            }
            _exit(4);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // The parent still sees the library, so here the same constructor must not throw.
        TIBDatabase database(nullptr);
    }

    // Each row gives the type of VIN_NOME, the SQL expression stored in it, and then either the
    // value the field must return or the error it must raise. The field's size is 45 in all rows.
    void fieldValue_data() {
        QTest::addColumn<QByteArray>("nomeType");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("error");
        const QByteArray tooSmall = "Size Mismatch - Field VIN_NOME size is too small for data";
        const QByteArray x45(45, 'x');
        QTest::newRow("char loses trailing blanks")
            << QByteArray("CHAR(8)") << QByteArray("'ab      '") << QByteArray("ab")
            << QByteArray();
        // The two letters and the tab are padded with five blanks to 8 characters; trimming takes
        // the blanks and the tab as well.
        QTest::newRow("char loses a trailing tab")
            << QByteArray("CHAR(8)") << QByteArray("'ab' || ASCII_CHAR(9)") << QByteArray("ab")
            << QByteArray();
        QTest::newRow("char keeps leading blanks")
            << QByteArray("CHAR(8)") << QByteArray("'  ab'") << QByteArray("  ab") << QByteArray();
        // Stored are "ab ", a NUL, "c" and three padding blanks. Trimming takes the padding and
        // stops at the c; then the NUL cuts, which leaves "ab " with its blank. The other order
        // would give "ab".
        QTest::newRow("char trims before NUL cuts")
            << QByteArray("CHAR(8)") << QByteArray("'ab ' || ASCII_CHAR(0) || 'c'")
            << QByteArray("ab ") << QByteArray();
        QTest::newRow("varchar keeps blanks")
            << QByteArray("VARCHAR(8)") << QByteArray("'  ab    '") << QByteArray("  ab    ")
            << QByteArray();
        QTest::newRow("varchar keeps a tab")
            << QByteArray("VARCHAR(8)") << QByteArray("'ab' || ASCII_CHAR(9)") << QByteArray("ab\t")
            << QByteArray();
        QTest::newRow("NUL ends the value")
            << QByteArray("VARCHAR(8)") << QByteArray("'ab' || ASCII_CHAR(0) || 'cd'")
            << QByteArray("ab") << QByteArray();
        QTest::newRow("null") << QByteArray("VARCHAR(45)") << QByteArray("NULL") << QByteArray()
                              << QByteArray();
        // The column may hold 60 characters, more than the field's 45, but for VARCHAR the stored
        // length counts: 45 pass and 46 fail.
        QTest::newRow("45 characters")
            << QByteArray("VARCHAR(60)") << "'" + x45 + "'" << x45 << QByteArray();
        QTest::newRow("46 characters")
            << QByteArray("VARCHAR(60)") << "'" + x45 + "y'" << QByteArray() << tooSmall;
        QTest::newRow("char(45) full size")
            << QByteArray("CHAR(45)") << QByteArray("'abc'") << QByteArray("abc") << QByteArray();
        // A CHAR value comes padded to its declared length, so "abc" in CHAR(50) counts as 50
        // against 45 and fails, while in CHAR(45) it just fits.
        QTest::newRow("char(50) short title")
            << QByteArray("CHAR(50)") << QByteArray("'abc'") << QByteArray() << tooSmall;
        // A null has no length to check: it reads as an empty string without an error.
        QTest::newRow("char(50) null")
            << QByteArray("CHAR(50)") << QByteArray("NULL") << QByteArray() << QByteArray();
        // The source holds the accented letters as two UTF-8 bytes each; the replacements make
        // them one byte, E7 and E3. The field must return these bytes unconverted.
        QTest::newRow("accented bytes")
            << QByteArray("VARCHAR(45)")
            << QByteArray("'Canção de Natal'").replace("ç", "\xE7").replace("ã", "\xE3")
            << QByteArray("Can\xE7\xE3o de Natal") << QByteArray();
    }
    void fieldValue() {
        QFETCH(QByteArray, nomeType);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, error);
        VinhetasQuery list(Database(VinhetasTable("VARCHAR(8)", nomeType, "VARCHAR(3)") +
                                    "INSERT INTO TB_VINHETAS VALUES ('1', " + stored +
                                    ", 'mp3');"));
        list.Open();
        // Opening the query and reading another field work even where VIN_NOME does not fit: the
        // size error comes when that field itself is read.
        QCOMPARE(list.extensao.AsString(), std::string("mp3"));
        if (error.isEmpty()) {
            QCOMPARE(list.nome.AsString(), value.toStdString());
            // The cursor is on row 0 after Open, so both ways of reading must agree.
            QCOMPARE(list.nome.ValueAt(0), value.toStdString());
        } else {
            ExpectError<EIBClientError>([&] { list.nome.AsString(); }, error.toStdString());
        }
    }

    // Each type replaces VARCHAR for VIN_EXTENSAO; typeName is what the message calls it, such as
    // Float for DOUBLE PRECISION.
    void typeMismatch_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("typeName");
        QTest::newRow("integer") << QByteArray("INTEGER") << QByteArray("Integer");
        QTest::newRow("double") << QByteArray("DOUBLE PRECISION") << QByteArray("Float");
        QTest::newRow("timestamp") << QByteArray("TIMESTAMP") << QByteArray("DateTime");
        QTest::newRow("text blob") << QByteArray("BLOB SUB_TYPE TEXT") << QByteArray("Memo");
    }
    void typeMismatch() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, typeName);
        VinhetasQuery list(Database(VinhetasTable("VARCHAR(8)", "VARCHAR(45)", type)));
        list.database.SetConnected(true);
        // The table has no rows, so the mismatch must be found from the column's type while
        // opening, not from a value.
        ExpectError<EDatabaseError>(
            [&] { list.query.Open(); },
            "Q_Vinhetas: Type mismatch for field 'VIN_EXTENSAO', expecting: "
            "String actual: " +
                typeName.toStdString());
        // A failed open leaves the query closed, but the transaction stays active and is not
        // rolled back.
        QVERIFY(!list.query.Active());
        QVERIFY(list.transaction.Active());
    }

    // An error from AfterConnect leaves SetConnected; the connection stays open.
    void missingTableInAfterConnect() {
        VinhetasQuery list(Database("CREATE TABLE OTHER (A INTEGER);"));
        bool connectedInHandler = false;
        list.database.AfterConnect = [&](QObject *sender) {
            QCOMPARE(sender, &list.database);
            connectedInHandler = list.database.Connected();
            list.query.Open();
        };
        try {
            list.database.SetConnected(true);
            QFAIL("no error");
        } catch (const EIBInterBaseError &error) {
            // Just the two parts that name the cause are looked for, not the whole text from the
            // engine.
            QVERIFY2(error.Message().find("Table unknown") != std::string::npos, error.what());
            QVERIFY2(error.Message().find("TB_VINHETAS") != std::string::npos, error.what());
        }
        QVERIFY(connectedInHandler);
        QVERIFY(list.database.Connected());
        QVERIFY(!list.query.Active());
        QVERIFY(list.transaction.Active());
        // A query that did not open counts 0 rows instead of raising an error.
        QCOMPARE(list.query.RecordCount(), 0);
    }

    void emptyTable() {
        VinhetasQuery list(Database(VinhetasTable("VARCHAR(8)", "VARCHAR(45)", "VARCHAR(3)")));
        list.Open();
        QVERIFY(list.query.Active());
        // Without rows Eof is set right after opening, and First, Next and FetchAll pass without
        // an error. CurrentRow is then -1, no row, and the fields read as empty strings.
        QVERIFY(list.query.Eof());
        list.query.First();
        QVERIFY(list.query.Eof());
        list.query.Next();
        list.query.FetchAll();
        QCOMPARE(list.query.RecordCount(), 0);
        QCOMPARE(list.query.CurrentRow(), -1);
        QCOMPARE(list.spot.AsString(), std::string());
        QCOMPARE(list.nome.AsString(), std::string());
    }

    void closedDataset() {
        VinhetasQuery list(Database(VinhetasTable("VARCHAR(8)", "VARCHAR(45)", "VARCHAR(3)")));
        const std::string closed = "Q_Vinhetas: Cannot perform this operation on a closed dataset";
        ExpectError<EDatabaseError>([&] { list.query.First(); }, closed);
        ExpectError<EDatabaseError>([&] { list.query.Next(); }, closed);
        // Unlike First and Next, these calls accept a closed query: FetchAll does nothing, the
        // count is 0 and the field reads as empty.
        list.query.FetchAll();
        QCOMPARE(list.query.RecordCount(), 0);
        QCOMPARE(list.nome.AsString(), std::string());
    }

    void nextOnLastRow() {
        VinhetasQuery list(
            Database(VinhetasTable("VARCHAR(8)", "VARCHAR(45)", "VARCHAR(3)") + VinhetasRows(2)));
        list.Open();
        QCOMPARE(list.spot.AsString(), std::string("00000001"));
        list.query.Next();
        // Standing on the last row is not Eof yet; it takes a further Next that finds no row.
        QVERIFY(!list.query.Eof());
        QCOMPARE(list.nome.AsString(), std::string("Vinheta 2"));
        // Past the end the cursor stays at index 1, the second row, and the field still reads it.
        // A second Next must neither move nor raise an error.
        for (int twice = 0; twice < 2; ++twice) {
            list.query.Next();
            QVERIFY(list.query.Eof());
            QCOMPARE(list.query.CurrentRow(), 1);
            QCOMPARE(list.nome.AsString(), std::string("Vinheta 2"));
        }
        list.query.First();
        QVERIFY(!list.query.Eof());
        QCOMPARE(list.nome.AsString(), std::string("Vinheta 1"));
    }

    void rowsFetchedOnDemand() {
        const int rows = 3500;
        VinhetasQuery list(
            Database(VinhetasTable("CHAR(8)", "VARCHAR(45)", "CHAR(3)") + VinhetasRows(rows)));
        list.Open();
        // Opening fetches one row. Four calls of Next bring the count to 5, and FetchRows(10) adds
        // ten without moving the cursor: 15.
        QCOMPARE(list.query.RecordCount(), 1);
        for (int i = 0; i < 4; ++i)
            list.query.Next();
        QCOMPARE(list.query.RecordCount(), 5);
        QVERIFY(list.query.FetchRows(10));
        QCOMPARE(list.query.RecordCount(), 15);

        // FetchAll brings in the remaining 3485 rows in silence: no RowsAdded, no CursorMoved, and
        // a single ControlsEnabled at its end for listeners to refresh on. The cursor stays at
        // index 4, which is Vinheta 5.
        QSignalSpy added(&list.query, &TDataSet::RowsAdded);
        QSignalSpy moved(&list.query, &TDataSet::CursorMoved);
        QSignalSpy enabled(&list.query, &TDataSet::ControlsEnabled);
        list.query.FetchAll();
        QCOMPARE(list.query.RecordCount(), rows);
        QCOMPARE(list.query.CurrentRow(), 4);
        QCOMPARE(list.nome.AsString(), std::string("Vinheta 5"));
        QCOMPARE(added.count(), 0);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(enabled.count(), 1);
        QVERIFY(!list.query.ControlsDisabled());
        // With nothing left to fetch, a second call must not send ControlsEnabled again.
        list.query.FetchAll();
        QCOMPARE(enabled.count(), 1);

        list.query.First();
        int walked = 0;
        // The walk checks that no row is lost, doubled or out of order between the ways of
        // fetching: row 12 must read 00000012. Eof comes with the Next after the last row, so
        // walked ends at 3500.
        while (!list.query.Eof()) {
            ++walked;
            if (list.spot.AsString() !=
                QByteArray::number(walked).rightJustified(8, '0').toStdString())
                QFAIL(qPrintable(
                    QString("row %1 reads %2").arg(walked).arg(list.spot.AsString().c_str())));
            list.query.Next();
        }
        QCOMPARE(walked, rows);
        QCOMPARE(list.query.RecordCount(), rows);
        // ValueAt counts rows from 0, so the last one is rows - 1.
        QCOMPARE(list.nome.ValueAt(rows - 1), "Vinheta " + std::to_string(rows));
    }

    void databaseNameWhileOpen() {
        const std::string name = Database(VinhetasTable("VARCHAR(8)", "VARCHAR(45)", "VARCHAR(3)"));
        VinhetasQuery list(name);
        list.database.SetConnected(true);
        // The name already set is accepted while connected; a different one is refused and leaves
        // both the name and the connection as they were.
        list.database.SetDatabaseName(name);
        ExpectError<EIBClientError>([&] { list.database.SetDatabaseName(name + "x"); },
                                    "Cannot perform operation -- DB is currently open");
        QCOMPARE(list.database.DatabaseName(), name);
        QVERIFY(list.database.Connected());
        list.database.SetConnected(false);
        // The second call finds the connection closed and must pass without an error.
        list.database.SetConnected(false);
        // Once closed, a new name is taken without a look at the file: nothing exists under this
        // one.
        list.database.SetDatabaseName(name + "x");
        QCOMPARE(list.database.DatabaseName(), name + "x");
    }

    void emptyNameFailsBeforeAttach() {
        VinhetasQuery list("");
        bool afterConnect = false;
        list.database.AfterConnect = [&](QObject *) { afterConnect = true; };
        // The name is checked before the attach, so AfterConnect must not run either.
        ExpectError<EIBClientError>([&] { list.database.SetConnected(true); },
                                    "Database name is missing");
        QVERIFY(!list.database.Connected());
        QVERIFY(!afterConnect);
    }

    void closingTheConnectionEndsWhatRunsOnIt() {
        VinhetasQuery list(
            Database(VinhetasTable("VARCHAR(8)", "VARCHAR(45)", "VARCHAR(3)") + VinhetasRows(3)));
        list.Open();
        // Nobody closes the query or ends the transaction here; closing the connection has to do
        // both.
        list.database.SetConnected(false);
        QVERIFY(!list.query.Active());
        QVERIFY(!list.transaction.Active());
        // The wiring outlives the close: the same objects connect again and the query starts from
        // its first row.
        list.Open();
        QCOMPARE(list.nome.AsString(), std::string("Vinheta 1"));
    }

    // The rows fix the encoding: a leading 03, there even without parameters, then one byte for
    // each parameter in the order given. So nowait before read_committed gives 03 07 0F, not 03 0F
    // 07.
    void transactionParameterBlock_data() {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QByteArray>("tpb");
        QTest::newRow("the program's") << QStringList{"read_committed", "rec_version", "nowait"}
                                       << QByteArray("\x03\x0F\x11\x07");
        QTest::newRow("in line order")
            << QStringList{"nowait", "read_committed"} << QByteArray("\x03\x07\x0F");
        QTest::newRow("none") << QStringList{} << QByteArray("\x03");
    }
    void transactionParameterBlock() {
        QFETCH(QStringList, params);
        QFETCH(QByteArray, tpb);
        TIBTransaction transaction(nullptr);
        transaction.SetParams(params);
        QCOMPARE(QByteArray::fromStdString(transaction.TPB()), tpb);
    }

    void unknownTransactionParameter() {
        TIBTransaction transaction(nullptr);
        // SetParams takes the unknown name without an error; names are checked when TPB builds the
        // block.
        transaction.SetParams({"read_committed", "readcommitted"});
        ExpectError<EIBClientError>([&] { transaction.TPB(); },
                                    "Unknown transaction parameter: readcommitted");
    }

    // The components as a form description sets them up.
    void fromFormDescription() {
        const std::string name =
            Database(VinhetasTable("VARCHAR(8)", "VARCHAR(45)", "VARCHAR(3)") + VinhetasRows(2));
        TFrm_Db form;
        // The text names components before it describes them, as DB_Varcel does with Trans_Varcel,
        // and such references must still resolve. The string field has no DataSet line: it belongs
        // to Q_Vinhetas because it is nested in it.
        ReadComponent(&form, QByteArray(R"(object Frm_Db: TFrm_Db
  object DB_Varcel: TIBDatabase
    DatabaseName = ')") + QByteArray::fromStdString(name) +
                                 R"('
    LoginPrompt = False
    SQLDialect = 1
    DefaultTransaction = Trans_Varcel
    AfterConnect = DB_VarcelAfterConnect
  end
  object Trans_Varcel: TIBTransaction
    DefaultDatabase = DB_Varcel
    Params = ('read_committed' 'rec_version' 'nowait')
  end
  object DS_Musicas: TDataSource
    DataSet = Q_Vinhetas
  end
  object Q_Vinhetas: TIBQuery
    Database = DB_Varcel
    Transaction = Trans_Varcel
    SQL = ('SELECT VIN_DISPOSITIVO, VIN_NOME, VIN_EXTENSAO FROM TB_VINHETAS')
    object Q_VinhetasVIN_NOME: TIBStringField
      FieldName = 'VIN_NOME'
      Origin = 'TB_VINHETAS.VIN_NOME'
      Size = 45
    end
  end
end
)");
        QCOMPARE(form.DS_Musicas->DataSet(), form.Q_Vinhetas);
        QCOMPARE(form.Q_VinhetasVIN_NOME->DataSet(), form.Q_Vinhetas);
        QVERIFY(!form.DB_Varcel->LoginPrompt());
        // Connecting runs DB_VarcelAfterConnect, and that slot opens the query; nothing else in
        // this test does.
        form.DB_Varcel->SetConnected(true);
        QVERIFY(form.Q_Vinhetas->Active());
        QCOMPARE(form.Q_VinhetasVIN_NOME->AsString(), std::string("Vinheta 1"));
    }

    // The client library puts in handlers of its own for SIGINT and SIGTERM at
    // its first attach, embedded or through a server, which would end the
    // attachment and leave the program running: the program's stay in force.
    void terminationHandlersStayInForce_data() {
        // Six rows: each of the three signals, once embedded and once through the server.
        QTest::addColumn<bool>("throughServer");
        QTest::addColumn<int>("signal");
        for (const bool throughServer : {false, true})
            for (const auto &[name, signal] :
                 {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}})
                QTest::addRow("%s, %s", throughServer ? "server" : "embedded", name)
                    << throughServer << signal;
    }
    void terminationHandlersStayInForce() {
        QFETCH(bool, throughServer);
        QFETCH(int, signal);
        // Both columns go into the name, so that each row has a file of its own: embedded SIGTERM,
        // 0 and 15, gives signal015.fdb.
        const QString path =
            databases.Path(QString("signal%1%2.fdb").arg(throughServer).arg(signal));
        CreateDatabase(path, "CREATE TABLE T (A INTEGER);");
        const std::string name = throughServer ? Server().DatabaseName(path) : path.toStdString();
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Handlers belong to a whole process, and the library puts in its own at the first attach,
        // so each row needs a fresh program; the signal also must not hit the test program. Its
        // output carries the reason when it fails.
        child.start(SIGNAL_ON_ATTACHMENT, {QString::fromStdString(name), QString::number(signal)});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAll().constData());
    }

    // ZELTO_CONNECT_TIMEOUT gives the seconds an attach may wait for a server.
    void connectTimeoutSetting_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("negative") << QByteArray("-3");
        QTest::newRow("no number") << QByteArray("abc");
        QTest::newRow("with a unit") << QByteArray("15s");
        QTest::newRow("with a blank") << QByteArray(" 15");
        // A variable that is set but empty is an error, unlike one that is not set.
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("too large") << QByteArray("99999999999");
    }
    void connectTimeoutSetting() {
        QFETCH(QByteArray, value);
        // The database is made before the variable is set. The value is checked at SetConnected,
        // even though this attach is embedded and has no server to wait for.
        VinhetasQuery list(Database(VinhetasTable("VARCHAR(8)", "VARCHAR(45)", "VARCHAR(3)")));
        qputenv("ZELTO_CONNECT_TIMEOUT", value);
        ExpectError<EIBClientError>([&] { list.database.SetConnected(true); },
                                    "Invalid connect timeout: " + value.toStdString());
        // The same object must connect once the value is valid: the refused try may leave nothing
        // behind that blocks it.
        qputenv("ZELTO_CONNECT_TIMEOUT", "1");
        list.database.SetConnected(true);
        qunsetenv("ZELTO_CONNECT_TIMEOUT");
        QVERIFY(list.database.Connected());
    }

    // The wait cursor shows from the attach to the end of AfterConnect, and
    // the cursor before it comes back on every way out.
    void waitCursorWhileConnecting_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("listOpen");
        QTest::newRow("connected")
            << VinhetasTable("VARCHAR(8)", "VARCHAR(45)", "VARCHAR(3)") << true;
        QTest::newRow("AfterConnect fails")
            << QByteArray("CREATE TABLE OTHER (A INTEGER);") << false;
        QTest::newRow("the attach fails") << QByteArray() << false;
    }
    void waitCursorWhileConnecting() {
        QFETCH(QByteArray, script);
        QFETCH(bool, listOpen);
        // An empty script stands for a file that is not created, so the attach itself fails and
        // AfterConnect does not run.
        VinhetasQuery list(script.isEmpty() ? databases.Path("missing.fdb").toStdString()
                                            : Database(script));
        // Stays empty when the handler does not run or finds no override cursor.
        std::optional<Qt::CursorShape> inAfterConnect;
        list.database.AfterConnect = [&](QObject *) {
            if (const QCursor *cursor = QGuiApplication::overrideCursor())
                inAfterConnect = cursor->shape();
            list.query.Open();
        };
        // Two of the rows end in an error. It is dropped here because the checks below are about
        // the state it leaves.
        try {
            list.database.SetConnected(true);
        } catch (const EIBError &) {
        }
        QCOMPARE(list.query.Active(), listOpen);
        QCOMPARE(inAfterConnect, script.isEmpty() ? std::nullopt : std::optional(Qt::WaitCursor));
        // Null means that no override is left, whether SetConnected returned or threw.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // A server of its own checks the password, which the settings give.
    void serverChecksPassword() {
        const QString path = databases.Path("server.fdb");
        CreateDatabase(path,
                       VinhetasTable("VARCHAR(8)", "VARCHAR(45)", "VARCHAR(3)") + VinhetasRows(1));
        FirebirdServer server(databases.Path("server"));
        // With both variables unset, the first connection must succeed with the login used by
        // default.
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
        {
            // The inner block ends this connection before the one with the wrong password is
            // tried.
            VinhetasQuery list(server.DatabaseName(path));
            list.Open();
            QCOMPARE(list.nome.AsString(), std::string("Vinheta 1"));
        }
        qputenv("ISC_PASSWORD", "not-brisovant");
        TIBDatabase database(nullptr);
        database.SetDatabaseName(server.DatabaseName(path));
        try {
            database.SetConnected(true);
            QFAIL("no error");
        } catch (const EIBInterBaseError &error) {
            QVERIFY2(error.Message().find("user name and password") != std::string::npos,
                     error.what());
            // The message may say that the login was refused but must not repeat the password.
            QVERIFY(error.Message().find("not-brisovant") == std::string::npos);
        }
        qunsetenv("ISC_PASSWORD");
        QVERIFY(!database.Connected());
    }
};

VCL_TEST_MAIN(TestDb)
#include "tst_db.moc"
