#pragma once
// The connection and the transaction of InterBase Express over the Firebird
// client library.
#include "db/IB.h"

#include <QPointer>
#include <QStringList>

class TIBTransaction;

class TIBDatabase : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE SetLoginPrompt)
    Q_PROPERTY(int SQLDialect READ SQLDialect WRITE SetSQLDialect)
    Q_PROPERTY(
        TIBTransaction *DefaultTransaction READ DefaultTransaction WRITE SetDefaultTransaction)
    Q_PROPERTY(TNotifyEvent AfterConnect MEMBER AfterConnect)
public:
    // Loads the client library: EIBClientError when it cannot.
    Q_INVOKABLE explicit TIBDatabase(QObject *AOwner);
    ~TIBDatabase() override;

    const std::string &DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string &name);
    bool Connected() const { return FHandle != 0; }
    // True attaches with the user name and password of the settings (ISC_USER,
    // ISC_PASSWORD), then runs AfterConnect; false detaches.
    void SetConnected(bool connected);
    // No login dialog is ever shown; the setting is kept for the description.
    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool prompt) { FLoginPrompt = prompt; }
    int SQLDialect() const { return FSQLDialect; }
    void SetSQLDialect(int dialect) { FSQLDialect = dialect; }
    TIBTransaction *DefaultTransaction() const { return FDefaultTransaction; }
    void SetDefaultTransaction(TIBTransaction *transaction) { FDefaultTransaction = transaction; }

    TNotifyEvent AfterConnect;

    const TIBClient &Client() const { return FClient; }
    isc_db_handle *Handle() { return &FHandle; }

signals:
    // Before the connection closes: what runs on it ends.
    void Disconnecting();

private:
    void Attach();
    void Detach();

    const TIBClient &FClient;
    std::string FDatabaseName;
    bool FLoginPrompt = true;
    int FSQLDialect = 3;
    QPointer<TIBTransaction> FDefaultTransaction;
    isc_db_handle FHandle = 0;
};

class TIBTransaction : public QObject {
    Q_OBJECT
    Q_PROPERTY(TIBDatabase *DefaultDatabase READ DefaultDatabase WRITE SetDefaultDatabase)
    Q_PROPERTY(QStringList Params READ Params WRITE SetParams)
public:
    Q_INVOKABLE explicit TIBTransaction(QObject *AOwner);
    ~TIBTransaction() override; // an active transaction is committed

    TIBDatabase *DefaultDatabase() const { return FDefaultDatabase; }
    void SetDefaultDatabase(TIBDatabase *database);
    const QStringList &Params() const { return FParams; }
    void SetParams(const QStringList &params) { FParams = params; }

    // The transaction parameter block: the version byte, then one code per
    // line of Params in order; EIBClientError for a name it does not know.
    std::string TPB() const;

    bool Active() const { return FHandle != 0; }
    void StartTransaction();
    void Commit();
    isc_tr_handle *Handle() { return &FHandle; }

private:
    TIBDatabase *CheckDatabase() const;

    QPointer<TIBDatabase> FDefaultDatabase;
    QStringList FParams;
    isc_tr_handle FHandle = 0;
};
