#pragma once

#include <QString>

#include "text/Error.h"

// A failure reported by the server or the client library. message() is the client's own
// interpretation of the status vector (lines joined by CR LF, final full stop removed), which is
// what the operator sees; the SQL code and the statement are kept for our own diagnosis.
class DbError : public Error {
  public:
    DbError(QString message, int sqlCode = 0, QString statement = {})
        : Error(std::move(message)), m_sqlCode(sqlCode), m_statement(std::move(statement)) {}

    int sqlCode() const { return m_sqlCode; }
    const QString& statement() const { return m_statement; }

  private:
    int m_sqlCode;
    QString m_statement;
};
