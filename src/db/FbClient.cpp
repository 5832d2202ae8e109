#include "db/FbClient.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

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

const QString kNotLoaded =
    QStringLiteral("Não foi possível carregar a biblioteca cliente do Firebird");

// The library as each system names and opens it; a handle closes itself unless the load is
// accepted.
#ifdef _WIN32
struct LibraryCloser {
    void operator()(HMODULE lib) const { FreeLibrary(lib); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryCloser>;

void* symbolOf(const Library& lib, const char* symbol) {
    return reinterpret_cast<void*>(GetProcAddress(lib.get(), symbol));
}
#else
struct LibraryCloser {
    void operator()(void* lib) const { dlclose(lib); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

void* symbolOf(const Library& lib, const char* symbol) {
    return dlsym(lib.get(), symbol);
}
#endif

template <typename T>
void bind(const Library& lib, T& target, const char* symbol, QStringList& missing) {
    target = reinterpret_cast<T>(symbolOf(lib, symbol));
    if (!target) {
        missing << QString::fromLatin1(symbol);
    }
}

// Every entry point the program uses; empty when the library has them all.
QStringList bindAll(const Library& lib, FbClient& c) {
    QStringList missing;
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
    bind(lib, c.get_client_version, "isc_get_client_version", missing);
    return missing;
}

QString missingText(const QStringList& missing) {
    return missing.size() == 1
               ? QStringLiteral("não tem %1").arg(missing.first())
               : QStringLiteral("não tem %1 e outras %2 funções do cliente do Firebird")
                     .arg(missing.first())
                     .arg(missing.size() - 1);
}

// The client's own text puts 6.3 where its major and minor version belong, as older tools
// expect, and names them at its end: "LI-V6.3.11.33637 Firebird 3.0" is
// 3.0.11.33637.
QString versionOf(const FbClient& c) {
    char buffer[256] = {};
    c.get_client_version(buffer);
    const QString text = QString::fromLatin1(buffer);
    static const QRegularExpression form(
        QStringLiteral("^[A-Z]{2}-[A-Z]\\d+\\.\\d+\\.(\\d+)\\.(\\d+) Firebird (\\d+)\\.(\\d+)$"));
    const QRegularExpressionMatch numbers = form.match(text);
    if (!numbers.hasMatch()) {
        return text;
    }
    return QStringLiteral("%1.%2.%3.%4 (%5)")
        .arg(numbers.captured(3), numbers.captured(4), numbers.captured(1), numbers.captured(2),
             text);
}

// Takes the library as the client: the entry points are bound, its file and version noted.
void accept(Library lib, FbClient& c, const QString& path) {
    c.version = versionOf(c);
    c.path = path;
    (void)lib.release();  // never unloaded: the client's threads live until the process ends
    g_loaded = true;
    // The client's own threads must be gone before the process ends, whatever way it ends.
    std::atexit(shutdownClientLibrary);
}

#ifdef _WIN32

// The full path of a loaded module; nullptr: the program itself.
QString moduleFileName(HMODULE module) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            buffer.resize(length);
            return QString::fromStdWString(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

QString folderOfProgram() {
    const QString program = moduleFileName(nullptr);
    return program.left(program.lastIndexOf(u'\\'));
}

QString systemFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH ? QString::fromWCharArray(buffer, length) : QString();
}

// The root folder of the station's default Firebird instance, as Firebird's installer records
// it; empty when there is none.
QString installedFirebirdFolder() {
    wchar_t buffer[1024] = {};
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances",
                     L"DefaultInstance", RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
        return {};
    }
    QString folder = QString::fromWCharArray(buffer).trimmed();
    while (folder.endsWith(u'\\')) {
        folder.chop(1);
    }
    return folder;
}

const QString kAbsent = QStringLiteral("não existe");

// Why the file at path is not a working client; empty when it was taken.
QString tryLoad(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) {
        return kAbsent;
    }
    if (file.size() == 0) {
        return QStringLiteral("o arquivo está vazio");
    }
    // Its own dependencies come from its own folder and the system's, never from the current
    // folder or PATH.
    Library lib(LoadLibraryExW(reinterpret_cast<const wchar_t*>(path.utf16()), nullptr,
                               LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!lib) {
        QString reason = windowsErrorText(GetLastError()).replace(QStringLiteral("%1"), path);
        if (reason.endsWith(u'.')) {
            reason.chop(1);  // the list of places goes on after it
        }
        return reason;
    }
    FbClient candidate;
    const QStringList missing = bindAll(lib, candidate);
    if (!missing.isEmpty()) {
        return missingText(missing);
    }
    const QString loadedFrom = moduleFileName(lib.get());
    g_client = candidate;
    accept(std::move(lib), g_client, loadedFrom);
    return {};
}

// The client is looked for only in fixed folders, each by its full path. The system's
// ordinary search would also take a fbclient.dll or gds32.dll from the current folder (the
// folder of a producers' file opened by a double click, a download folder) or from any folder
// on PATH: a file planted there would run inside the program with the operator's rights.
void load() {
    struct Place {
        QString path;
        bool besideProgram;
    };
    std::vector<Place> places{{folderOfProgram() + QStringLiteral("\\fbclient.dll"), true}};
    const QString installed = installedFirebirdFolder();
    if (!installed.isEmpty()) {
        places.push_back({installed + QStringLiteral("\\fbclient.dll"), false});
        places.push_back({installed + QStringLiteral("\\bin\\fbclient.dll"), false});
    }
    const QString system = systemFolder();
    if (!system.isEmpty()) {
        places.push_back({system + QStringLiteral("\\fbclient.dll"), false});
        places.push_back({system + QStringLiteral("\\gds32.dll"), false});
    }
    QStringList tried;
    for (const Place& place : places) {
        const QString problem = tryLoad(place.path);
        if (problem.isEmpty()) {
            return;
        }
        // The copy beside the program is the one this program was tested with. When it is
        // there but broken, the folder is damaged: quietly running with another version found
        // on the station would hide that, so the search ends here and names the file.
        if (place.besideProgram && problem != kAbsent) {
            throw Error(QStringLiteral("%1 (%2: %3). O arquivo ao lado do programa não é uma "
                                       "biblioteca cliente do Firebird que funcione: copie de "
                                       "novo o fbclient.dll que acompanha o programa")
                            .arg(kNotLoaded, place.path, problem));
        }
        tried << place.path + QStringLiteral(": ") + problem;
    }
    throw Error(QStringLiteral("%1 (%2)").arg(kNotLoaded, tried.join(QStringLiteral("; "))));
}

#else

// The file the dynamic linker took for the name.
QString libraryFile(void* lib, const char* name) {
    link_map* map = nullptr;
    if (dlinfo(lib, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) {
        return QFile::decodeName(map->l_name);
    }
    return QString::fromLatin1(name);
}

void load() {
    QStringList tried;
    for (const char* name : {"libfbclient.so.2", "libfbclient.so"}) {
        Library lib(dlopen(name, RTLD_NOW | RTLD_GLOBAL));
        if (!lib) {
            tried << QString::fromLocal8Bit(dlerror());
            continue;
        }
        const QString path = libraryFile(lib.get(), name);
        const QStringList missing = bindAll(lib, g_client);
        if (!missing.isEmpty()) {
            tried << path + QStringLiteral(": ") + missingText(missing);
            continue;
        }
        accept(std::move(lib), g_client, path);
        return;
    }
    throw Error(QStringLiteral("%1 (%2)").arg(kNotLoaded, tried.join(QStringLiteral("; "))));
}

#endif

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
