#pragma once

#include <QString>
#include <vector>

#include "text/Error.h"

// A failure reported by the server or the client library. message() is the client's own
// interpretation of the status vector (lines joined by CR LF, final full stop removed), which is
// what the operator sees; the SQL code, the statement and the status vector's error codes are
// kept for our own diagnosis and for the decisions that must not hang on a translated text.
class DbError : public Error {
  public:
    DbError(QString message, int sqlCode = 0, QString statement = {}, std::vector<long> codes = {})
        : Error(std::move(message)),
          m_sqlCode(sqlCode),
          m_statement(std::move(statement)),
          m_codes(std::move(codes)) {}

    int sqlCode() const { return m_sqlCode; }
    const QString& statement() const { return m_statement; }
    // The isc_* codes of the status vector, in order.
    const std::vector<long>& codes() const { return m_codes; }
    bool hasCode(long code) const;

    // The attachment is gone: the network failed, or the server or the database shut down.
    bool connectionLost() const;
    // A primary or unique key refused a row that another row already holds.
    bool keyViolation() const;
    // A write met a row that another transaction changed: it still holds the row (the wait
    // ran out, or there was none), or it committed while the write waited.
    bool rowHeld() const;

    // The row a write failed on, set by the dataset that sent it: its table and the text of
    // its key ("CLI_FOR", "202"); empty for any other failure.
    const QString& table() const { return m_table; }
    const QString& key() const { return m_key; }
    void setRow(QString table, QString key) {
        m_table = std::move(table);
        m_key = std::move(key);
    }

  private:
    int m_sqlCode;
    QString m_statement;
    std::vector<long> m_codes;
    QString m_table;
    QString m_key;
};
