#include "db/FbClient.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <QStringList>
#include <cstdlib>
#include <cstring>

#include "db/Connection.h"
#include "db/DbError.h"
#include "text/Cp1252.h"
#include "text/Error.h"
#include "text/Utf8.h"
#ifdef _WIN32
#include "text/WindowsError.h"
#endif

namespace {

FbClient g_client;
bool g_loaded = false;

// The library as each system names and opens it.
#ifdef _WIN32
using Library = HMODULE;
const QString kLibraryName = QStringLiteral("fbclient.dll");

Library openLibrary(QString& error) {
    const Library lib = LoadLibraryW(L"fbclient.dll");
    if (!lib) {
        error = windowsErrorText(GetLastError());
    }
    return lib;
}

void* symbolOf(Library lib, const char* symbol) {
    return reinterpret_cast<void*>(GetProcAddress(lib, symbol));
}
#else
using Library = void*;
const QString kLibraryName = QStringLiteral("libfbclient.so.2");

Library openLibrary(QString& error) {
    for (const char* name : {"libfbclient.so.2", "libfbclient.so"}) {
        if (void* lib = dlopen(name, RTLD_NOW | RTLD_GLOBAL)) {
            return lib;
        }
        error = QString::fromLocal8Bit(dlerror());
    }
    return nullptr;
}

void* symbolOf(Library lib, const char* symbol) {
    return dlsym(lib, symbol);
}
#endif

template <typename T>
void bind(Library lib, T& target, const char* symbol, QStringList& missing) {
    target = reinterpret_cast<T>(symbolOf(lib, symbol));
    if (!target) {
        missing << QString::fromLatin1(symbol);
    }
}

void load() {
    QString error;
    const Library lib = openLibrary(error);
    if (!lib) {
        throw Error(QStringLiteral("Não foi possível carregar a biblioteca cliente do Firebird "
                                   "(%1): %2")
                        .arg(kLibraryName, error));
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
        throw Error(QStringLiteral("A biblioteca cliente do Firebird (%1) não tem %2")
                        .arg(kLibraryName, missing.join(", ")));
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
        // A file name in the text comes as the system has it (UTF-8); the rest as Windows-1252.
        const QByteArrayView line(buffer, static_cast<qsizetype>(strlen(buffer)));
        lines << (utf8::isMultibyteText(line) ? QString::fromUtf8(line)
                                              : cp1252::decode(line.data(), line.size()));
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
