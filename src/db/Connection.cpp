#include "db/Connection.h"

#include <algorithm>

#ifndef _WIN32
#include <langinfo.h>
#include <clocale>
#include <cstring>
#endif

#include "db/DataSet.h"
#include "db/FbClient.h"
#include "db/Transaction.h"
#include "text/Error.h"

namespace {

// The client hands a file name to the system through the C library's locale. A process started
// with none (cron, LC_ALL=C) cannot hold an accented letter there, and the attach fails with
// "Cannot transliterate character between character sets"; the station's file names are UTF-8
// whatever the locale, so the conversion is made to read them as such.
void readFileNamesAsUtf8() {
#ifndef _WIN32
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
#endif
}

}  // namespace

Connection::Connection(QString name, QStringList params)
    : m_name(std::move(name)), m_params(std::move(params)) {}

Connection::~Connection() {
    Close();
    for (DataSet* d : m_dataSets) {
        d->detachFromDatabase();
    }
}

void Connection::setDatabaseName(const QString& location) {
    if (Connected()) {
        throw Error(
            QStringLiteral("Não é possível mudar o local de %1 com a conexão aberta").arg(m_name));
    }
    m_databaseName = location;
}

void Connection::setLogin(const QString& user, const QString& password) {
    if (Connected()) {
        throw Error(
            QStringLiteral("Não é possível mudar o acesso de %1 com a conexão aberta").arg(m_name));
    }
    m_loginRefusal.clear();
    for (QString& line : m_params) {
        const QString key = line.section('=', 0, 0).trimmed().toLower();
        if (key == "user_name") {
            line = QStringLiteral("user_name=") + user;
        } else if (key == "password") {
            line = QStringLiteral("password=") + password;
        }
    }
}

QByteArray Connection::buildDpb() const {
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    for (const QString& line : m_params) {
        const QString key = line.section('=', 0, 0).trimmed().toLower();
        // The block says its texts are UTF-8 (below), as the client passes them on.
        const QByteArray value = line.section('=', 1).toUtf8();
        char code = 0;
        if (key == "user_name") {
            code = isc_dpb_user_name;
        } else if (key == "password") {
            code = isc_dpb_password;
        } else if (key == "lc_ctype") {
            code = isc_dpb_lc_ctype;
        } else {
            continue;  // nothing else is ever configured
        }
        dpb.append(code);
        dpb.append(char(std::min<qsizetype>(value.size(), 255)));
        dpb.append(value.left(255));
    }
    // The location is given in UTF-8, the station's file names, on every system: the client
    // converts it to the system's own form where that is another.
    dpb.append(char(isc_dpb_utf8_filename));
    dpb.append(char(0));
    return dpb;
}

void Connection::Open() {
    if (Connected()) {
        return;
    }
    if (!m_loginRefusal.isEmpty()) {
        throw Error(m_loginRefusal);
    }
    const FbClient& fb = FbClient::get();
    const QByteArray dpb = buildDpb();
    const QByteArray location = m_databaseName.toUtf8();
    readFileNamesAsUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    fb.attach_database(status, static_cast<short>(location.size()), location.constData(), &handle,
                       static_cast<short>(dpb.size()), dpb.constData());
    if (statusFailed(status)) {
        throwStatus(status);
    }
    m_handle = handle;
    m_lost = false;

    // A database of an older dialect keeps its own rules: use its dialect from now on.
    const std::optional<long> dialect = infoNumber(isc_info_db_sql_dialect);
    m_dialect = dialect && *dialect > 0 && *dialect < 3 ? static_cast<int>(*dialect) : 3;
}

std::optional<long> Connection::infoNumber(char item) {
    const char items[] = {item, isc_info_end};
    char result[32] = {};
    ISC_STATUS_ARRAY status{};
    FbClient::get().database_info(status, &m_handle, sizeof items, items, sizeof result, result);
    // A server that does not know the item answers isc_info_error in its place.
    if (statusFailed(status) || result[0] != item) {
        return std::nullopt;
    }
    const int length =
        static_cast<unsigned char>(result[1]) | (static_cast<unsigned char>(result[2]) << 8);
    if (length < 1 || length > 4) {
        return std::nullopt;
    }
    long value = 0;
    for (int i = length - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(result[3 + i]);
    }
    return value;
}

std::optional<bool> Connection::wireEncrypted() {
    if (!Connected()) {
        return std::nullopt;
    }
    const std::optional<long> flags = infoNumber(fb_info_conn_flags);
    if (!flags) {
        return std::nullopt;
    }
    return (*flags & isc_dpb_addr_flag_conn_encrypted) != 0;
}

void Connection::Close() {
    if (!Connected()) {
        return;
    }
    // Statements first, then the transactions, then the attachment: detaching with anything
    // still open fails and leaves the attachment dead.
    for (DataSet* d : m_dataSets) {
        d->Close();
        d->releaseStatements();
    }
    for (Transaction* t : m_transactions) {
        if (t->Active()) {
            t->endQuietly();
        }
    }
    const FbClient& fb = FbClient::get();
    ISC_STATUS_ARRAY status{};
    fb.detach_database(status, &m_handle);
    m_handle = 0;
}

void Connection::noteLost() noexcept {
    if (Connected()) {
        m_lost = true;
    }
}

bool Connection::reopenIfLost() {
    if (!m_lost) {
        return true;
    }
    // Commits and detaches fail on a dead attachment; Close lets go of the handles regardless.
    Close();
    try {
        Open();
    } catch (const Error& e) {
        if (m_reopenReport) {
            m_reopenReport(&e);
        }
        return false;
    }
    if (m_reopenReport) {
        m_reopenReport(nullptr);
    }
    return true;
}

Transaction* Connection::defaultTransaction() const {
    if (m_defaultTransaction) {
        return m_defaultTransaction;
    }
    return m_transactions.empty() ? nullptr : m_transactions.front();
}

void Connection::registerTransaction(Transaction* t) {
    m_transactions.push_back(t);
}

void Connection::unregisterTransaction(Transaction* t) {
    std::erase(m_transactions, t);
    if (m_defaultTransaction == t) {
        m_defaultTransaction = nullptr;
    }
}

void Connection::registerDataSet(DataSet* d) {
    m_dataSets.push_back(d);
}

void Connection::unregisterDataSet(DataSet* d) {
    std::erase(m_dataSets, d);
}
