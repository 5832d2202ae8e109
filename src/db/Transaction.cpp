/*
 * Holds one server transaction handle per object and drives it through the client library that
 * FbClient wraps. The constructor registers the object with its connection and the destructor ends
 * any live handle quietly before unregistering it. StartTransaction sends the parameter buffer
 * from buildTpb, which is made from the parameter lines and the lock time-out. Commit and Rollback
 * clear the handle, and CommitRetaining keeps it. Rollback-only and the lock time-out can change
 * only while no handle is held, because both take effect when the transaction starts.
 */
#include "db/Transaction.h"

#include "db/Connection.h"
#include "db/FbClient.h"
#include "text/Error.h"

// Registration happens only when a connection is given. A transaction built without one throws on
// its first StartTransaction.
Transaction::Transaction(QString name, Connection* defaultDatabase, QStringList params)
    : m_name(std::move(name)), m_database(defaultDatabase), m_params(std::move(params)) {
    if (m_database) {
        m_database->registerTransaction(this);
    }
}

// The handle is ended before unregistering, so the connection still knows of this transaction
// while its commit or rollback goes out.
Transaction::~Transaction() {
    if (Active()) {
        endQuietly();
    }
    if (m_database) {
        m_database->unregisterTransaction(this);
    }
}

// Lines are trimmed and lower-cased before matching, and unknown lines are skipped without error.
// The buffer always starts with the version byte.
QByteArray Transaction::buildTpb() const {
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    for (const QString& line : m_params) {
        const QString item = line.trimmed().toLower();
        if (item == "read_committed") {
            tpb.append(char(isc_tpb_read_committed));
        } else if (item == "rec_version") {
            tpb.append(char(isc_tpb_rec_version));
        } else if (item == "no_rec_version") {
            tpb.append(char(isc_tpb_no_rec_version));
        } else if (item == "concurrency") {
            tpb.append(char(isc_tpb_concurrency));
        } else if (item == "read") {
            tpb.append(char(isc_tpb_read));
        } else if (item == "write") {
            tpb.append(char(isc_tpb_write));
        } else if (item == "wait") {
            tpb.append(char(isc_tpb_wait));
        } else if (item == "nowait") {
            tpb.append(char(isc_tpb_nowait));
        }
    }
    // The time-out items come after the lines. kWaitForever adds nothing, which leaves the wait
    // mode to the lines or to the server's default.
    if (m_lockTimeout == 0) {
        tpb.append(char(isc_tpb_nowait));
    } else if (m_lockTimeout > 0) {
        tpb.append(char(isc_tpb_wait));
        tpb.append(char(isc_tpb_lock_timeout));
        tpb.append(char(4));
        // The four value bytes go least significant first, after a length byte of 4. For example,
        // 10 seconds gives wait, lock_timeout, 4, 0x0A, 0, 0, 0.
        for (int shift = 0; shift < 32; shift += 8) {
            tpb.append(char((static_cast<quint32>(m_lockTimeout) >> shift) & 0xFF));
        }
    }
    return tpb;
}

// A second call while active does nothing, so callers may start it without checking first.
void Transaction::StartTransaction() {
    if (Active()) {
        return;
    }
    if (!m_database) {
        throw Error(QStringLiteral("%1 não tem banco de dados").arg(m_name));
    }
    if (!m_database->Connected()) {
        m_database->Open();
    }
    const QByteArray tpb = buildTpb();
    ISC_STATUS_ARRAY status{};
    isc_tr_handle handle = 0;
    FbClient::get().start_transaction(status, &handle, 1, m_database->handle(),
                                      static_cast<unsigned short>(tpb.size()), tpb.constData());
    checkStatus(status, *m_database);
    // The handle is stored only once checkStatus has returned, so Active stays false if the start
    // is not completed.
    m_handle = handle;
}

void Transaction::requireInactive() const {
    if (Active()) {
        throw Error(QStringLiteral("A transação %1 está ativa").arg(m_name));
    }
}

void Transaction::setRollbackOnly(bool rollbackOnly) {
    requireInactive();
    m_rollbackOnly = rollbackOnly;
}

void Transaction::setLockTimeout(int seconds) {
    requireInactive();
    // Any negative number is stored as kWaitForever, so -5 and -1 mean the same.
    m_lockTimeout = seconds < 0 ? kWaitForever : seconds;
}

bool Transaction::lockWaitRanOut(qint64 waitedMs) const {
    if (m_lockTimeout == kWaitForever) {
        return false;
    }
    // A little less than the whole second the lock manager may cut off, for the round trip.
    constexpr qint64 kSlackMs = 100;
    // For a time-out of 5 seconds, the limit is (5 - 1) * 1000 - 100 = 3900 ms. A refusal after
    // 3950 ms counts as a wait that ran out, and one after 1200 ms does not.
    return waitedMs >= (qint64(m_lockTimeout) - 1) * 1000 - kSlackMs;
}

void Transaction::checkCommittable() const {
    if (!Active()) {
        throw Error(QStringLiteral("A transação %1 não está ativa").arg(m_name));
    }
    if (m_rollbackOnly) {
        throw Error(QStringLiteral("A transação %1 só pode ser desfeita").arg(m_name));
    }
}

// The handle stays valid here, so Active remains true. Only the write flag is reset.
void Transaction::CommitRetaining() {
    checkCommittable();
    ISC_STATUS_ARRAY status{};
    FbClient::get().commit_retaining(status, &m_handle);
    checkStatus(status, *m_database);
    m_written = false;
}

void Transaction::Commit() {
    checkCommittable();
    ISC_STATUS_ARRAY status{};
    FbClient::get().commit_transaction(status, &m_handle);
    checkStatus(status, *m_database);
    // Clearing the handle after checkStatus keeps the transaction active if the commit is not
    // completed, so Rollback can still end it.
    m_handle = 0;
    m_written = false;
}

void Transaction::Rollback() {
    if (!Active()) {
        throw Error(QStringLiteral("A transação %1 não está ativa").arg(m_name));
    }
    ISC_STATUS_ARRAY status{};
    FbClient::get().rollback_transaction(status, &m_handle);
    checkStatus(status, *m_database);
    m_handle = 0;
    m_written = false;
}

// Rollback-only goes straight to the rollback. Otherwise the commit's status decides whether a
// rollback follows. Any status from the rollback is ignored.
void Transaction::endQuietly() noexcept {
    if (!Active()) {
        return;
    }
    const FbClient& fb = FbClient::get();
    ISC_STATUS_ARRAY status{};
    if (!m_rollbackOnly) {
        fb.commit_transaction(status, &m_handle);
    }
    if (m_rollbackOnly || statusFailed(status)) {
        ISC_STATUS_ARRAY rollbackStatus{};
        fb.rollback_transaction(rollbackStatus, &m_handle);
    }
    // Whatever the outcome, the handle is of no further use.
    m_handle = 0;
    m_written = false;
}
