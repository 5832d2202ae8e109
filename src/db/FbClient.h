#pragma once

#include <ibase.h>

#include <QString>

class Connection;

// The Firebird client library, opened at the first connect so the program starts
// (and shows its window) even on a machine without it.
struct FbClient {
    decltype(&isc_attach_database) attach_database;
    decltype(&isc_detach_database) detach_database;
    decltype(&isc_database_info) database_info;
    decltype(&isc_start_transaction) start_transaction;  // variadic
    decltype(&isc_commit_transaction) commit_transaction;
    decltype(&isc_commit_retaining) commit_retaining;
    decltype(&isc_rollback_transaction) rollback_transaction;
    decltype(&isc_dsql_allocate_statement) dsql_allocate_statement;
    decltype(&isc_dsql_prepare) dsql_prepare;
    decltype(&isc_dsql_describe) dsql_describe;
    decltype(&isc_dsql_describe_bind) dsql_describe_bind;
    decltype(&isc_dsql_execute) dsql_execute;
    decltype(&isc_dsql_execute2) dsql_execute2;
    decltype(&isc_dsql_fetch) dsql_fetch;
    decltype(&isc_dsql_free_statement) dsql_free_statement;
    decltype(&isc_dsql_sql_info) dsql_sql_info;
    decltype(&isc_open_blob2) open_blob2;
    decltype(&isc_create_blob2) create_blob2;
    decltype(&isc_get_segment) get_segment;
    decltype(&isc_put_segment) put_segment;
    decltype(&isc_close_blob) close_blob;
    decltype(&isc_cancel_blob) cancel_blob;
    decltype(&fb_interpret) interpret;
    decltype(&isc_sqlcode) sqlcode;
    decltype(&fb_shutdown) shutdown;
    decltype(&isc_get_client_version) get_client_version;

    // The file the library was loaded from, in the system's own form, and its version, then
    // the text it gives of itself: "3.0.11.33637 (WI-V6.3.11.33637 Firebird 3.0)".
    QString path;
    QString version;

    // Loads the library on first use; throws Error naming each file or name tried when none
    // loads. Never unloaded. On Linux "libfbclient.so.2", then "libfbclient.so", through the
    // system's search. On Windows only from fixed places, in this order: fbclient.dll beside the
    // program; then an installed Firebird's fbclient.dll (the folder the registry names for
    // the default instance, and its bin\); then fbclient.dll and gds32.dll in the system
    // folder. A file beside the program that is not a working client stops the search.
    static const FbClient& get();
    static bool isLoaded();
};

// Ends the client's attachments and threads; call once before the program exits.
void shutdownClientLibrary() noexcept;

// Throws DbError with the client's interpretation of status when it holds an error.
void checkStatus(const ISC_STATUS* status, const QString& statement = {});
[[noreturn]] void throwStatus(const ISC_STATUS* status, const QString& statement = {});
// The same for a call on a connection: an error saying the connection is gone marks it lost
// (Connection::noteLost) before it is thrown.
void checkStatus(const ISC_STATUS* status, Connection& connection, const QString& statement = {});
inline bool statusFailed(const ISC_STATUS* status) {
    return status[0] == 1 && status[1] != 0;
}

// The message text of an error status: fb_interpret lines joined by CR LF, one final full stop
// removed.
QString interpretStatus(const ISC_STATUS* status);
