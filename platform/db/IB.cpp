/*
 * Binds the database client library at run time and turns its status vectors into exceptions.
 * LoadIBClient opens the library and has ResolveClient fill one table of function pointers, which
 * callers share by reference. Check reads error texts through that same table.
 */
#include "db/IB.h"

#include <dlfcn.h>

namespace {

template <class Function>
void Resolve(void *library, const char *name, Function &function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        throw EIBClientError(Format("InterBase library entry point %s not found", name));
}

TIBClient ResolveClient(void *library) {
    TIBClient client;
    Resolve(library, "isc_attach_database", client.attach_database);
    Resolve(library, "isc_detach_database", client.detach_database);
    Resolve(library, "isc_start_transaction", client.start_transaction);
    Resolve(library, "isc_commit_transaction", client.commit_transaction);
    Resolve(library, "isc_dsql_allocate_statement", client.dsql_allocate_statement);
    Resolve(library, "isc_dsql_prepare", client.dsql_prepare);
    Resolve(library, "isc_dsql_describe", client.dsql_describe);
    Resolve(library, "isc_dsql_execute", client.dsql_execute);
    Resolve(library, "isc_dsql_fetch", client.dsql_fetch);
    Resolve(library, "isc_dsql_free_statement", client.dsql_free_statement);
    Resolve(library, "fb_interpret", client.interpret);
    return client;
}

} // namespace

void TIBClient::Check(const ISC_STATUS *status) const {
    // An error is a leading 1 followed by a nonzero code; anything else returns quietly.
    if (status[0] != 1 || status[1] == 0)
        return;
    std::string text;
    char line[1024];
    // Each call to interpret writes one message and moves next on, until it returns 0. The
    // caller's status pointer stays put.
    for (const ISC_STATUS *next = status; interpret(line, sizeof line, &next) > 0;) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    throw EIBInterBaseError(text);
}

const TIBClient &LoadIBClient() {
    const char *name = "libfbclient.so.2";
    void *library = dlopen(name, RTLD_NOW);
    if (!library)
        throw EIBClientError(Format("InterBase library %s not found in the path. Please install "
                                    "InterBase to use this functionality",
                                    name));
    // Filled once, on the first call that succeeds: if an entry point is missing, the exception
    // leaves it uninitialized and the next call tries again.
    static const TIBClient client = ResolveClient(library);
    return client;
}
