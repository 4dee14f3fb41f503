#pragma once
// The InterBase errors and the Firebird client library, loaded at run time.
#include "db/DB.h"

#include <ibase.h>
#include <string>

DECLARE_EXCEPTION(EIBError, EDatabaseError)
// An error that the server or the client library reports in a status vector.
DECLARE_EXCEPTION(EIBInterBaseError, EIBError)
// An error that the components find themselves.
DECLARE_EXCEPTION(EIBClientError, EIBError)

// The entry points of the client library that the components call.
struct TIBClient {
    decltype(&isc_attach_database) attach_database;
    decltype(&isc_detach_database) detach_database;
    decltype(&isc_start_transaction) start_transaction;
    decltype(&isc_commit_transaction) commit_transaction;
    decltype(&isc_dsql_allocate_statement) dsql_allocate_statement;
    decltype(&isc_dsql_prepare) dsql_prepare;
    decltype(&isc_dsql_describe) dsql_describe;
    decltype(&isc_dsql_execute) dsql_execute;
    decltype(&isc_dsql_fetch) dsql_fetch;
    decltype(&isc_dsql_free_statement) dsql_free_statement;
    decltype(&fb_interpret) interpret;

    // Throws EIBInterBaseError with the library's own messages when status
    // holds an error.
    void Check(const ISC_STATUS *status) const;
};

// Loads "libfbclient.so.2";
// EIBClientError when it cannot be loaded. The library stays loaded.
const TIBClient &LoadIBClient();
