#pragma once
// Firebird for tests: databases made from SQL scripts with isql-fb (embedded
// engine), and a private server on 127.0.0.1 where logins matter.
#include "tests/common/TemporaryFolder.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <string>

// Creates the database file path (character set NONE) and runs the script in
// it, committed; the script's bytes reach the database unchanged. Throws
// std::runtime_error with isql-fb's output when it fails.
void CreateDatabase(const QString &path, const QByteArray &sqlScript);

// Points FIREBIRD_LOCK at a lock folder of this test program's own, one for
// the whole program, for the embedded engine here and in the isql-fb it
// starts: the default /tmp/firebird belongs to whoever used the engine first
// and is closed to other users. Call before the first database is made or
// opened.
void UseOwnLockFolder();

// The databases of one test program, in a temporary folder, with the lock
// folder of UseOwnLockFolder.
class TestDatabases {
public:
    TestDatabases();
    // A path in the folder.
    QString Path(const QString &name) const { return FFolder.filePath(name); }
    // A new database made by the script (CreateDatabase); its path.
    std::string Create(const QByteArray &sqlScript);

private:
    TTemporaryFolder FFolder;
    int FCount = 0;
};

// A Firebird server of its own, started on a free port with its own
// configuration root, lock folder and security database (SYSDBA, password
// "brisovant") in folder; stopped by its process id when destroyed. An
// embedded attachment cannot open a file that this server holds open.
class FirebirdServer {
public:
    explicit FirebirdServer(const QString &folder);
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    int Port() const { return FPort; }
    // The name that reaches the database file path through this server.
    std::string DatabaseName(const QString &path) const;

private:
    QProcess FProcess;
    int FPort;
};

// A port on 127.0.0.1 where a server should answer and does not: the
// system completes the handshake and nobody ever reads or answers
// (AcceptsAndStaysSilent), or the backlog is full, so that the system drops
// every new connection request unanswered (BacklogFull).
class SilentListener {
public:
    enum TKind { AcceptsAndStaysSilent, BacklogFull };
    explicit SilentListener(TKind kind);
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    // A database name that reaches this port.
    std::string DatabaseName() const;

private:
    int FListener;
    int FFiller = -1;
    int FPort;
};
