#pragma once

#include <ibase.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class Connection;
class Transaction;

// XSQLDA sized for n variables, freed with the owner.
struct SqldaDeleter {
    void operator()(XSQLDA* p) const noexcept { std::free(p); }
};
using SqldaPtr = std::unique_ptr<XSQLDA, SqldaDeleter>;
SqldaPtr allocateSqlda(int count);

// One prepared DSQL statement on a connection: its handle, its described output columns with
// buffers allocated once per prepare, and its described parameters.
class Statement {
  public:
    explicit Statement(Connection& connection) : m_connection(connection) {}
    ~Statement();  // drops the handle; never throws
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Prepares text (with "?" placeholders); `shown` is the text reported with errors.
    void prepare(Transaction& tr, const QString& text, const QString& shown);
    bool prepared() const { return m_prepared; }
    bool isSelect() const {
        return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
    }

    int columnCount() const { return m_out ? m_out->sqld : 0; }
    const XSQLVAR& column(int i) const { return m_out->sqlvar[i]; }
    int paramCount() const { return m_in ? m_in->sqld : 0; }
    XSQLVAR& param(int i) { return m_in->sqlvar[i]; }
    // The parameter types as described at prepare (param() may be overridden for binding).
    const XSQLVAR& describedParam(int i) const { return m_describedIn[i]; }

    // Executes with the bound parameters; a select opens its cursor.
    void execute(Transaction& tr);
    // A select of at most one row: executes it and brings the row back in the same exchange
    // with the server, leaving no cursor open. False when there is no row. A second row is an
    // error of the server's.
    bool executeSingleton(Transaction& tr);
    // Next row into the column buffers; false at the end.
    bool fetch();
    void closeCursor() noexcept;
    void drop() noexcept;

    const QString& text() const { return m_shown; }
    Connection& connection() const { return m_connection; }

  private:
    Connection& m_connection;
    isc_stmt_handle m_handle = 0;
    bool m_prepared = false;
    bool m_cursorOpen = false;
    int m_type = 0;
    QString m_shown;
    SqldaPtr m_out;
    SqldaPtr m_in;
    std::vector<XSQLVAR> m_describedIn;
    std::vector<char> m_outBuffer;  // data and indicators of every output column
};

// Blob access in a transaction.
QByteArray readBlob(Connection& connection, Transaction& tr, const ISC_QUAD& id);
ISC_QUAD writeBlob(Connection& connection, Transaction& tr, const QByteArray& bytes);
