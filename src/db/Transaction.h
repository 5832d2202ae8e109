#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class Connection;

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

    unsigned int* handle() { return &m_handle; }
    QByteArray buildTpb() const;

  private:
    void checkCommittable() const;

    QString m_name;
    Connection* m_database;
    QStringList m_params;
    unsigned int m_handle = 0;
    bool m_rollbackOnly = false;
    bool m_written = false;
};
