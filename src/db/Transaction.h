#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class Connection;
class DbError;

// Told when a write meets a row that another connection changed and has not committed, once
// the transaction's lock time-out has run out: waitAgain decides whether the write is sent
// again (and waits again), rowFree comes once a write that waited went through.
class HeldRowWait {
  public:
    virtual ~HeldRowWait() = default;
    virtual bool waitAgain(const DbError& held) = 0;
    virtual void rowFree() = 0;
};

// A transaction on one connection, started implicitly by the first dataset Open on it and
// never ended by anything but CommitRetaining (which keeps it running), its connection's
// Close, or program exit. A rollback-only one (a simulated import) ends every way by rolling
// back.
class Transaction {
  public:
    // params: "read_committed", "rec_version", ... (the TPB is built from these lines).
    Transaction(QString name, Connection* defaultDatabase, QStringList params);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const QString& name() const { return m_name; }
    Connection* DefaultDatabase() const { return m_database; }

    bool Active() const { return m_handle != 0; }
    void StartTransaction();  // opens the connection first when it is closed
    void CommitRetaining();   // error when not active or rollback-only
    void Commit();            // error when not active or rollback-only
    void Rollback();
    // Commit (roll back when rollback-only); on failure roll back; report nothing. Used by
    // Close and at exit.
    void endQuietly() noexcept;

    // Whether nothing sent in it may ever become permanent: commits are refused with an Error
    // and Close, exit or a lost attachment roll it back. Changed only while not active, so
    // that work sent before cannot change fate half-way.
    void setRollbackOnly(bool rollbackOnly);
    bool rollbackOnly() const { return m_rollbackOnly; }

    // Whether a statement that writes has run since the start or the last commit: a commit
    // without one would only cost a round trip to the server.
    bool hasUncommittedWrites() const { return m_written; }
    void noteWrite() { m_written = true; }

    // How long a write waits for a row that another connection holds: kWaitForever (the
    // server's default), 0 not at all, else that many seconds (the server's lock time-out).
    // Changed only while not active: it goes to the server when the transaction starts.
    static constexpr int kWaitForever = -1;
    void setLockTimeout(int seconds);
    int lockTimeout() const { return m_lockTimeout; }
    // Whether a write that the server refused on a held row, after waiting waitedMs, waited for
    // the whole lock time-out. Servers before 4.0 also refuse a write whose wait ended because
    // the other transaction committed: that one is worth sending again at once. Their lock
    // manager counts whole seconds, so a time-out of N seconds can end after N - 1.
    bool lockWaitRanOut(qint64 waitedMs) const;
    // Who decides, after a wait that ran out, whether to wait again; none: the write fails.
    void setHeldRowWait(HeldRowWait* wait) { m_heldRowWait = wait; }
    HeldRowWait* heldRowWait() const { return m_heldRowWait; }

    unsigned int* handle() { return &m_handle; }
    QByteArray buildTpb() const;

  private:
    // Settings that go to the server at the start change only before it.
    void requireInactive() const;
    void checkCommittable() const;

    QString m_name;
    Connection* m_database;
    QStringList m_params;
    unsigned int m_handle = 0;
    bool m_rollbackOnly = false;
    bool m_written = false;
    int m_lockTimeout = kWaitForever;
    HeldRowWait* m_heldRowWait = nullptr;
};
