#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Error;
class Transaction;
class DataSet;

// One attachment to a Firebird database. The location is handed to the client as given, in
// UTF-8 under any locale: a plain path opens the file through the embedded engine, "host:path"
// goes to a server.
class Connection {
  public:
    // params: "user_name=...", "password=...", optionally "lc_ctype=..." (the attach block is
    // built from these lines, in their order).
    Connection(QString name, QStringList params);
    ~Connection();  // closes, committing; never throws
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return m_name; }
    const QString& DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& location);  // only while closed
    QStringList& Params() { return m_params; }
    const QStringList& Params() const { return m_params; }
    // Puts a login in place of the user_name and password lines, keeping their place and every
    // other line; only while closed.
    void setLogin(const QString& user, const QString& password);
    // The station's login for this database must not be used: until a login is set again, every
    // attach (a dataset's open on the closed connection too) fails with this text instead of
    // trying the login in place, the built-in one say.
    void refuseLogin(const QString& reason) { m_loginRefusal = reason; }

    // Attaches; on failure throws DbError (or Error when the client library is missing) and
    // stays closed.
    void Open();
    // Closes every dataset on it, commits every active transaction (a rollback-only one, or a
    // failed commit, is rolled back silently), detaches. Does nothing on a closed connection;
    // never throws.
    void Close();
    bool Connected() const { return m_handle != 0; }

    // A call on it reported the attachment gone (network, server or database shut down). Its
    // handles are of no further use but stay until a run is over: the datasets on the stack
    // still hold them. Only an open connection can be lost.
    void noteLost() noexcept;
    bool lost() const { return m_lost; }
    // Before a run that needs it: a lost connection lets go of its dead handles without a word
    // (Close) and attaches again to the same location, once. An idle one is left alone. The
    // reopen report is told the outcome: no error when it attached, else the error. Returns
    // whether the connection can be used.
    bool reopenIfLost();
    void setReopenReport(std::function<void(const Error* failure)> report) {
        m_reopenReport = std::move(report);
    }

    int dialect() const { return m_dialect; }
    // Whether what crosses the network between client and server is encrypted, as the client
    // knows it of the open attachment (false for the embedded engine: no network at all).
    // nullopt when the server does not answer the question: servers older than 3.0 neither
    // know it nor encrypt.
    std::optional<bool> wireEncrypted();

    // The transaction datasets get when they name none: the one set here, or else the first
    // transaction that names this connection as its default database.
    Transaction* defaultTransaction() const;
    void setDefaultTransaction(Transaction* transaction) { m_defaultTransaction = transaction; }

    // The attachment handle for the client calls (isc_db_handle).
    unsigned int* handle() { return &m_handle; }

    // Bookkeeping so that Close() can close datasets and end transactions.
    void registerTransaction(Transaction* t);
    void unregisterTransaction(Transaction* t);
    void registerDataSet(DataSet* d);
    void unregisterDataSet(DataSet* d);

    // The attach parameter block built from Params(), exposed for tests.
    QByteArray buildDpb() const;

  private:
    // One number that isc_database_info gives of the open attachment; nullopt when the server
    // does not know the item.
    std::optional<long> infoNumber(char item);

    QString m_name;
    QStringList m_params;
    QString m_databaseName;
    QString m_loginRefusal;
    unsigned int m_handle = 0;
    int m_dialect = 3;
    bool m_lost = false;
    std::function<void(const Error*)> m_reopenReport;
    Transaction* m_defaultTransaction = nullptr;
    std::vector<Transaction*> m_transactions;
    std::vector<DataSet*> m_dataSets;
};
