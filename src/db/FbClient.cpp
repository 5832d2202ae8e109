#include "db/FbClient.h"

#include <dlfcn.h>

#include <QStringList>
#include <cstdlib>
#include <cstring>

#include "db/Connection.h"
#include "db/DbError.h"
#include "text/Cp1252.h"
#include "text/Error.h"

namespace {

FbClient g_client;
bool g_loaded = false;

template <typename T>
void bind(void* lib, T& target, const char* symbol, QStringList& missing) {
    target = reinterpret_cast<T>(dlsym(lib, symbol));
    if (!target) {
        missing << QString::fromLatin1(symbol);
    }
}

void load() {
    static const char* const names[] = {"libfbclient.so.2", "libfbclient.so"};
    void* lib = nullptr;
    QString lastError;
    for (const char* name : names) {
        lib = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
        if (lib) {
            break;
        }
        lastError = QString::fromLocal8Bit(dlerror());
    }
    if (!lib) {
        throw Error(QStringLiteral("Não foi possível carregar a biblioteca cliente do Firebird "
                                   "(libfbclient.so.2): ") +
                    lastError);
    }
    QStringList missing;
    FbClient& c = g_client;
    bind(lib, c.attach_database, "isc_attach_database", missing);
    bind(lib, c.detach_database, "isc_detach_database", missing);
    bind(lib, c.database_info, "isc_database_info", missing);
    bind(lib, c.start_transaction, "isc_start_transaction", missing);
    bind(lib, c.commit_transaction, "isc_commit_transaction", missing);
    bind(lib, c.commit_retaining, "isc_commit_retaining", missing);
    bind(lib, c.rollback_transaction, "isc_rollback_transaction", missing);
    bind(lib, c.dsql_allocate_statement, "isc_dsql_allocate_statement", missing);
    bind(lib, c.dsql_prepare, "isc_dsql_prepare", missing);
    bind(lib, c.dsql_describe, "isc_dsql_describe", missing);
    bind(lib, c.dsql_describe_bind, "isc_dsql_describe_bind", missing);
    bind(lib, c.dsql_execute, "isc_dsql_execute", missing);
    bind(lib, c.dsql_execute2, "isc_dsql_execute2", missing);
    bind(lib, c.dsql_fetch, "isc_dsql_fetch", missing);
    bind(lib, c.dsql_free_statement, "isc_dsql_free_statement", missing);
    bind(lib, c.dsql_sql_info, "isc_dsql_sql_info", missing);
    bind(lib, c.open_blob2, "isc_open_blob2", missing);
    bind(lib, c.create_blob2, "isc_create_blob2", missing);
    bind(lib, c.get_segment, "isc_get_segment", missing);
    bind(lib, c.put_segment, "isc_put_segment", missing);
    bind(lib, c.close_blob, "isc_close_blob", missing);
    bind(lib, c.cancel_blob, "isc_cancel_blob", missing);
    bind(lib, c.interpret, "fb_interpret", missing);
    bind(lib, c.sqlcode, "isc_sqlcode", missing);
    bind(lib, c.shutdown, "fb_shutdown", missing);
    if (!missing.isEmpty()) {
        throw Error(QStringLiteral("A biblioteca cliente do Firebird (libfbclient.so.2) não tem ") +
                    missing.join(", "));
    }
    g_loaded = true;
    // The client's own threads must be gone before the process ends, whatever way it ends.
    std::atexit(shutdownClientLibrary);
}

}  // namespace

const FbClient& FbClient::get() {
    if (!g_loaded) {
        load();
    }
    return g_client;
}

bool FbClient::isLoaded() {
    return g_loaded;
}

void shutdownClientLibrary() noexcept {
    static bool done = false;
    if (g_loaded && !done) {
        done = true;
        g_client.shutdown(0, fb_shutrsn_app_stopped);
    }
}

QString interpretStatus(const ISC_STATUS* status) {
    const FbClient& fb = FbClient::get();
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    while (fb.interpret(buffer, sizeof buffer, &cursor) > 0) {
        lines << cp1252::decode(buffer, static_cast<qsizetype>(strlen(buffer)));
    }
    QString text = lines.join("\r\n");
    if (text.endsWith('.')) {
        text.chop(1);
    }
    return text;
}

namespace {

// The error codes of a status vector, in order (isc_arg_gds items only).
std::vector<long> errorCodes(const ISC_STATUS* status) {
    std::vector<long> codes;
    for (int i = 0; i < ISC_STATUS_LENGTH - 1 && status[i] != isc_arg_end;) {
        const ISC_STATUS kind = status[i];
        if (kind == isc_arg_gds) {
            codes.push_back(static_cast<long>(status[i + 1]));
        }
        i += kind == isc_arg_cstring ? 3 : 2;
    }
    return codes;
}

DbError errorOf(const ISC_STATUS* status, const QString& statement) {
    const int code = static_cast<int>(FbClient::get().sqlcode(status));
    return DbError(interpretStatus(status), code, statement, errorCodes(status));
}

}  // namespace

void throwStatus(const ISC_STATUS* status, const QString& statement) {
    throw errorOf(status, statement);
}

void checkStatus(const ISC_STATUS* status, Connection& connection, const QString& statement) {
    if (!statusFailed(status)) {
        return;
    }
    DbError error = errorOf(status, statement);
    if (error.connectionLost()) {
        connection.noteLost();
    }
    throw error;
}

void checkStatus(const ISC_STATUS* status, const QString& statement) {
    if (statusFailed(status)) {
        throwStatus(status, statement);
    }
}
