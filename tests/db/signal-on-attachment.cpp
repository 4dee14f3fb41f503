// For the termination tests: with the program's termination handlers in,
// attaches the database of the first argument, starts a transaction, and
// sends itself the signal of the second argument. Exit 0 when the handlers
// in force after the attach are the program's own, the signal was recorded,
// and the transaction still commits; otherwise 1 and the reason.
#include "db/IBDatabase.h"
#include "rtl/Termination.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace {
void (*HandlerInForce(int signal))(int) {
    struct sigaction action;
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

int Fail(const char *reason) {
    std::fprintf(stderr, "%s\n", reason);
    return 1;
}
} // namespace

int main(int argc, char **argv) {
    if (argc != 3)
        return 2;
    QCoreApplication application(argc, argv);
    const int wake = HandleTerminationSignals();
    const auto programs = HandlerInForce(SIGTERM);
    const int signal = std::atoi(argv[2]);
    try {
        TIBDatabase database(nullptr);
        TIBTransaction transaction(nullptr);
        transaction.SetDefaultDatabase(&database);
        database.SetDatabaseName(argv[1]);
        database.SetConnected(true);
        for (const int each : {SIGTERM, SIGINT, SIGHUP})
            if (HandlerInForce(each) != programs)
                return Fail("another handler is in force after the attach");
        transaction.StartTransaction();
        kill(getpid(), signal);
        pollfd woken{wake, POLLIN, 0};
        if (TerminationSignal() != signal || poll(&woken, 1, 0) != 1)
            return Fail("the signal was not recorded");
        // The library's handler ends the attachments from a thread of its
        // own: time enough for it, were it in force.
        usleep(200000);
        transaction.Commit();
        database.SetConnected(false);
    } catch (const std::exception &error) {
        return Fail(error.what());
    }
    return 0;
}
