/*
 * Makes Firebird databases by feeding SQL to isql-fb, runs a private server on a loopback port,
 * and opens ports that never answer. The server constructor works in a fixed order: pick a port,
 * fill the root folder, write the configuration, make the security database, start the process,
 * and probe the port until it accepts. FIREBIRD and FIREBIRD_LOCK steer the engine to these
 * folders, and Fail turns a failed step into std::runtime_error.
 */
#include "tests/db/FirebirdServer.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryFile>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString FirebirdHome = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");

[[noreturn]] void Fail(const QString &what) { throw std::runtime_error(what.toStdString()); }

// An apostrophe inside the path is doubled for SQL: /tmp/o'x becomes '/tmp/o''x'.
QByteArray Quoted(const QString &path) { return "'" + path.toUtf8().replace("'", "''") + "'"; }

void RunIsql(const QByteArray &script, const QProcessEnvironment &environment) {
    QTemporaryFile file;
    // isql-fb opens the script by name while this object still holds it, so the bytes must be
    // flushed first; the file goes away when the function returns.
    if (!file.open() || file.write(script) != script.size() || !file.flush())
        Fail("cannot write the isql-fb script");
    QProcess isql;
    isql.setProcessEnvironment(environment);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // -bail stops at the first failing statement and makes the exit code tell of it.
    isql.start(QStringLiteral("isql-fb"), {"-q", "-bail", "-i", file.fileName()});
    if (!isql.waitForFinished(-1) || isql.exitStatus() != QProcess::NormalExit ||
        isql.exitCode() != 0)
        Fail("isql-fb failed: " + QString::fromLocal8Bit(isql.readAll()));
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket bound to a free port of 127.0.0.1; its port number.
int BindFreePort(int s) {
    // Port 0 lets the system choose; getsockname then reads the choice back into the same address.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        Fail("no free port");
    return ntohs(address.sin_port);
}

int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const int port = BindFreePort(s);
    close(s);
    return port;
}

bool Listening(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected =
        connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    close(s);
    return connected;
}

void Copy(const QString &from, const QString &to) {
    // QFile::copy refuses to overwrite, so a folder used before needs its old file removed.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        Fail("cannot copy " + from);
}

} // namespace

void CreateDatabase(const QString &path, const QByteArray &sqlScript) {
    // The added newline keeps COMMIT off the script's last line; the script must end its own last
    // statement with a semicolon.
    RunIsql("CREATE DATABASE " + Quoted(path) + " USER 'SYSDBA' DEFAULT CHARACTER SET NONE;\n" +
                sqlScript + "\nCOMMIT;\n",
            QProcessEnvironment::systemEnvironment());
}

void UseOwnLockFolder() {
    // Made on the first call and kept until the program ends, so later calls set the same path
    // again.
    static const TTemporaryFolder folder;
    qputenv("FIREBIRD_LOCK", folder.path().toUtf8());
}

TestDatabases::TestDatabases() { UseOwnLockFolder(); }

std::string TestDatabases::Create(const QByteArray &sqlScript) {
    // The first database is db1.fdb; the count rises before the work, so the name of a failed
    // script is not used again.
    const QString path = Path(QString("db%1.fdb").arg(++FCount));
    CreateDatabase(path, sqlScript);
    return path.toStdString();
}

FirebirdServer::FirebirdServer(const QString &folder) : FPort(FreePort()) {
    const QString root = QDir(folder).absolutePath();
    if (!QDir().mkpath(root + "/intl") || !QDir().mkpath(root + "/lock"))
        Fail("cannot make " + root);
    // Real copies, not links: the server takes its character sets only so.
    Copy(FirebirdHome + "/intl/libfbintl.so", root + "/intl/libfbintl.so");
    Copy(FirebirdHome + "/intl/fbintl.conf", root + "/intl/fbintl.conf");
    Copy(FirebirdHome + "/firebird.msg", root + "/firebird.msg");
    Copy(FirebirdHome + "/plugins.conf", root + "/plugins.conf");
    const QString security = root + "/security3.fdb";
    QFile conf(root + "/firebird.conf");
    if (!conf.open(QIODevice::WriteOnly) ||
        conf.write(QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                                  "SecurityDatabase = %2\n")
                       .arg(FPort)
                       .arg(security)
                       .toUtf8()) < 0)
        Fail("cannot write firebird.conf");
    // Closed here so that the text has left the buffer before isql-fb and the server read it.
    conf.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FIREBIRD", root);
    environment.insert("FIREBIRD_LOCK", root + "/lock");
    // CREATE DATABASE fails on a file that exists.
    QFile::remove(security);
    RunIsql("CREATE DATABASE " + Quoted(security) + ";\nCREATE USER SYSDBA PASSWORD 'brisovant';\n",
            environment);

    FProcess.setProcessEnvironment(environment);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(QStringLiteral("/usr/sbin/firebird"), {});
    if (!FProcess.waitForStarted())
        Fail("cannot start /usr/sbin/firebird");
    // Ready when the port answers; a server that ends first has failed.
    while (!Listening(FPort)) {
        // Also the pause between two probes: false after 100 ms while the server still runs, true
        // once it has ended.
        if (FProcess.waitForFinished(100))
            Fail("firebird ended: " + QString::fromLocal8Bit(FProcess.readAll()));
    }
}

FirebirdServer::~FirebirdServer() {
    // The id is 0 when nothing runs, and kill with 0 would signal the whole process group, this
    // program included.
    if (FProcess.processId() > 0)
        ::kill(static_cast<pid_t>(FProcess.processId()), SIGTERM);
    // The server at times takes half a minute to end on SIGTERM; a test's
    // database needs no orderly shutdown.
    if (!FProcess.waitForFinished(3000))
        FProcess.kill();
    FProcess.waitForFinished();
}

std::string FirebirdServer::DatabaseName(const QString &path) const {
    return QStringLiteral("127.0.0.1/%1:%2")
        .arg(FPort)
        .arg(QDir(path).absolutePath())
        .toStdString();
}

// FListener is declared before FPort and so is set first, as BindFreePort needs it; a failed
// socket is -1 and is refused there.
SilentListener::SilentListener(TKind kind)
    : FListener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), FPort(BindFreePort(FListener)) {
    // The accept queue holds one more than the backlog: one connection fills 0.
    if (listen(FListener, kind == BacklogFull ? 0 : 8) != 0)
        Fail("cannot listen on 127.0.0.1");
    if (kind == BacklogFull) {
        FFiller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(FPort);
        // The system completes this connection without an accept, so it stays in the queue and
        // holds the place.
        if (connect(FFiller, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            Fail("cannot fill the backlog");
    }
}

SilentListener::~SilentListener() {
    if (FFiller >= 0)
        close(FFiller);
    close(FListener);
}

std::string SilentListener::DatabaseName() const {
    return QStringLiteral("127.0.0.1/%1:/nowhere/silent.fdb").arg(FPort).toStdString();
}
