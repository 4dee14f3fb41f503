#include "db/IBDatabase.h"

#include "db/WaitCursor.h"
#include "rtl/Termination.h"
#include "rtl/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <unistd.h>

namespace {

std::string Setting(const char *variable, const char *byDefault) {
    const char *value = std::getenv(variable);
    return value ? value : byDefault;
}

// How long an attach may wait for a server, in seconds.
int ConnectTimeout() {
    const std::string text = Setting("ZELTO_CONNECT_TIMEOUT", "15");
    int seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds < 1)
        throw EIBClientError(Format("Invalid connect timeout: %s", text.c_str()));
    return seconds;
}

void AppendParameter(std::string &block, char code, const std::string &value) {
    if (value.size() > 255)
        throw EIBClientError("Connection parameter too long");
    block += code;
    block += static_cast<char>(value.size());
    block += value;
}

// A number goes as four bytes, the lowest first.
void AppendParameter(std::string &block, char code, int value) {
    block += code;
    block += '\x04';
    for (int shift = 0; shift < 32; shift += 8)
        block += static_cast<char>(static_cast<unsigned>(value) >> shift);
}

// The client library bounds by its connect timeout only its wait for the
// server's answer, not the TCP connect, which the system retries for over two
// minutes where nothing answers (a host that drops the packets, a full
// backlog). A second after the timeout, a SIGALRM to this thread interrupts
// that connect, which then fails. The library's own wait, which starts anew
// after a signal, has ended by then.
class TConnectDeadline {
public:
    explicit TConnectDeadline(int timeout) {
        struct sigaction interrupt {};
        interrupt.sa_handler = [](int) {};
        sigemptyset(&interrupt.sa_mask); // no SA_RESTART: the connect returns
        sigaction(SIGALRM, &interrupt, &FPrevious);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event._sigev_un._tid = gettid(); // sigev_notify_thread_id
        const itimerspec once{{0, 0}, {timeout + 1, 0}};
        if (timer_create(CLOCK_MONOTONIC, &event, &FTimer) != 0 ||
            timer_settime(FTimer, 0, &once, nullptr) != 0) {
            const int error = errno;
            sigaction(SIGALRM, &FPrevious, nullptr);
            throw EIBClientError(Format("Cannot time the connect: %s", std::strerror(error)));
        }
    }
    ~TConnectDeadline() {
        timer_delete(FTimer);
        sigaction(SIGALRM, &FPrevious, nullptr);
    }
    TConnectDeadline(const TConnectDeadline &) = delete;
    TConnectDeadline &operator=(const TConnectDeadline &) = delete;

private:
    struct sigaction FPrevious {};
    timer_t FTimer{};
};

} // namespace

TIBDatabase::TIBDatabase(QObject *AOwner) : QObject(AOwner), FClient(LoadIBClient()) {}

TIBDatabase::~TIBDatabase() {
    RunInDestructor([this] { SetConnected(false); });
}

void TIBDatabase::SetDatabaseName(const std::string &name) {
    if (name == FDatabaseName)
        return;
    if (Connected())
        throw EIBClientError("Cannot perform operation -- DB is currently open");
    FDatabaseName = name;
}

void TIBDatabase::SetConnected(bool connected) {
    if (connected == Connected())
        return;
    if (!connected) {
        Detach();
        return;
    }
    if (FDatabaseName.empty())
        throw EIBClientError("Database name is missing");
    const TWaitCursor busy;
    Attach();
    if (AfterConnect)
        AfterConnect(this);
}

void TIBDatabase::Attach() {
    const int timeout = ConnectTimeout();
    const TConnectDeadline deadline(timeout);
    std::string dpb(1, isc_dpb_version1);
    AppendParameter(dpb, isc_dpb_user_name, Setting("ISC_USER", "SYSDBA"));
    AppendParameter(dpb, isc_dpb_password, Setting("ISC_PASSWORD", "brisovant"));
    AppendParameter(dpb, isc_dpb_connect_timeout, timeout);
    ISC_STATUS_ARRAY status;
    FClient.attach_database(status, 0, FDatabaseName.c_str(), &FHandle,
                            static_cast<short>(dpb.size()), dpb.data());
    explicit_bzero(dpb.data(), dpb.size()); // the password goes no further
    // At its first attach, whatever its outcome, the library puts in handlers
    // of its own for SIGINT and SIGTERM, which end every attachment at once
    // and keep the program running. The program's own come back.
    ReinstateTerminationHandlers();
    if (status[1])
        FHandle = 0;
    FClient.Check(status);
}

void TIBDatabase::Detach() {
    emit Disconnecting();
    ISC_STATUS_ARRAY status;
    FClient.detach_database(status, &FHandle);
    FClient.Check(status);
}

TIBTransaction::TIBTransaction(QObject *AOwner) : QObject(AOwner) {}

TIBTransaction::~TIBTransaction() {
    RunInDestructor([this] {
        if (Active())
            Commit();
    });
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase *database) {
    if (database == FDefaultDatabase)
        return;
    if (Active())
        throw EIBClientError("Cannot change the database of an active transaction");
    if (FDefaultDatabase)
        disconnect(FDefaultDatabase, nullptr, this, nullptr);
    FDefaultDatabase = database;
    // A connection cannot close under an active transaction: it is committed.
    if (database)
        connect(database, &TIBDatabase::Disconnecting, this, [this] {
            if (Active())
                Commit();
        });
}

std::string TIBTransaction::TPB() const {
    static const struct {
        const char *name;
        char code;
    } codes[] = {
        {"consistency", isc_tpb_consistency},
        {"concurrency", isc_tpb_concurrency},
        {"shared", isc_tpb_shared},
        {"protected", isc_tpb_protected},
        {"exclusive", isc_tpb_exclusive},
        {"wait", isc_tpb_wait},
        {"nowait", isc_tpb_nowait},
        {"read", isc_tpb_read},
        {"write", isc_tpb_write},
        {"read_committed", isc_tpb_read_committed},
        {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version},
        {"no_auto_undo", isc_tpb_no_auto_undo},
    };
    std::string tpb(1, isc_tpb_version3);
    for (const QString &line : FParams) {
        const std::string name = QStringToAnsi(line);
        const auto *entry = std::find_if(std::begin(codes), std::end(codes),
                                         [&](const auto &c) { return name == c.name; });
        if (entry == std::end(codes))
            throw EIBClientError(Format("Unknown transaction parameter: %s", name.c_str()));
        tpb += entry->code;
    }
    return tpb;
}

TIBDatabase *TIBTransaction::CheckDatabase() const {
    if (!FDefaultDatabase)
        throw EIBClientError(Format("%s: Database not assigned", qPrintable(objectName())));
    if (!FDefaultDatabase->Connected())
        throw EIBClientError("Database not open");
    return FDefaultDatabase;
}

void TIBTransaction::StartTransaction() {
    if (Active())
        throw EIBClientError("Transaction is active");
    TIBDatabase *database = CheckDatabase();
    const std::string tpb = TPB();
    ISC_STATUS_ARRAY status;
    database->Client().start_transaction(status, &FHandle, 1, database->Handle(),
                                         static_cast<int>(tpb.size()), tpb.data());
    if (status[1])
        FHandle = 0;
    database->Client().Check(status);
}

void TIBTransaction::Commit() {
    if (!Active())
        throw EIBClientError("Transaction is not active");
    TIBDatabase *database = CheckDatabase();
    ISC_STATUS_ARRAY status;
    database->Client().commit_transaction(status, &FHandle);
    database->Client().Check(status);
}
