/*
 * Runs an isql-style script through the program's own Firebird client, and maps database locations
 * to the form the server is given. runClientScript splits the script into statements with
 * splitStatements, then feeds them in order to one ScriptRun. That ScriptRun holds the current
 * connection, its one transaction, the SQL dialect and the text collected from SELECTs. CONNECT
 * and CREATE DATABASE replace that connection and its user and password mid-script. DDL is
 * committed at once, and whatever is still open is committed by finish. Client errors are rethrown
 * naming the location and the statement that failed.
 */
#include "ClientScript.h"

#include <windows.h>

#include <QRegularExpression>
#include <memory>
#include <stdexcept>

#include "TestDatabases.h"
#include "WinePaths.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/FbClient.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "text/Cp1252.h"
#include "text/Error.h"

namespace testdb {
namespace {

// The two calls the program never makes, taken from the client it loaded.
template <class Function>
Function clientCall(const char* name) {
    // Called first so the client library is in the process before its module is looked up;
    // fbclient.dll is tried before gds32.dll.
    FbClient::get();
    HMODULE module = GetModuleHandleW(L"fbclient.dll");
    if (!module) {
        module = GetModuleHandleW(L"gds32.dll");
    }
    const auto address = module ? GetProcAddress(module, name) : nullptr;
    if (!address) {
        throw std::runtime_error(std::string("the Firebird client has no ") + name);
    }
    // The cast through void* turns the FARPROC into the asked function type; callers name that
    // type with decltype of the declared client function.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

// Splits an isql script into its statements, comments dropped, following SET TERM.
QStringList splitStatements(const QString& script) {
    // Anchored on the whole trimmed statement, so only a statement that is nothing but SET TERM x
    // changes the terminator: "SET TERM ^ ;" ends at the old ';' as "SET TERM ^", makes '^' the
    // terminator and is not itself returned.
    static const QRegularExpression setTerm(R"(^SET\s+TERM\s+(\S+)$)",
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    // Emits the collected text unless it is blank, so repeated terminators or trailing whitespace
    // give no empty statements.
    auto finish = [&] {
        const QString statement = current.trimmed();
        current.clear();
        if (statement.isEmpty()) {
            return;
        }
        const QRegularExpressionMatch term = setTerm.match(statement);
        if (term.hasMatch()) {
            terminator = term.captured(1);
        } else {
            statements << statement;
        }
    };
    for (qsizetype i = 0; i < script.size();) {
        const QChar c = script[i];
        // A quoted run is copied whole, with any terminator or comment marks inside it; an
        // unclosed quote takes the rest of the script.
        if (c == u'\'' || c == u'"') {
            const qsizetype end = script.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? script.size() : end + 1;
            current += script.mid(i, stop - i);
            i = stop;
        } else if (script.mid(i, 2) == QLatin1String("--")) {
            // Skips to the newline but keeps it, so the comment still separates the words on
            // either side.
            const qsizetype end = script.indexOf(u'\n', i);
            i = end < 0 ? script.size() : end;
        } else if (script.mid(i, 2) == QLatin1String("/*")) {
            // A block comment becomes one space so the text around it does not merge; an unclosed
            // one ends the script.
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? script.size() : end + 2;
            current += u' ';
        } else if (script.mid(i, terminator.size()) == terminator) {
            finish();
            i += terminator.size();
        } else {
            current += c;
            ++i;
        }
    }
    // The last statement needs no terminator.
    finish();
    return statements;
}

// The text after keyword: a quoted string, or a bare name (a user name, which Firebird 2.5
// refuses in quotes).
QString quoted(const QString& statement, const QString& keyword) {
    // Group 2 is a bare word and group 1 a single-quoted string with '' for each quote, so
    // PASSWORD 'it''s' gives it's. With no match both groups are empty and an empty string comes
    // back. The keyword goes into the pattern as is.
    const QRegularExpression pattern(keyword + R"(\s+(?:'((?:[^']|'')*)'|(\w+)))",
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(statement);
    if (match.hasCaptured(2)) {
        return match.captured(2);
    }
    return match.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
}

// connect makes both a connection and a transaction on it; statements start that transaction
// lazily through transaction().
class ScriptRun {
  public:
    ScriptRun(const QString& user, const QString& password) : m_user(user), m_password(password) {}

    void connect(const QString& location) {
        // The old transaction goes first, while the connection it was made on still exists.
        m_transaction.reset();
        m_connection = std::make_unique<Connection>(
            "script", QStringList{"user_name=" + m_user, "password=" + m_password});
        m_connection->setDatabaseName(serverSide(location));
        m_connection->Open();
        // Created but not started; transaction() starts it when a statement needs it.
        m_transaction = std::make_unique<Transaction>("script", m_connection.get(),
                                                      QStringList{"concurrency", "wait"});
    }

    void run(const QString& statement) {
        const QString words = statement.simplified().toUpper();
        if (words.startsWith("SET SQL DIALECT ")) {
            // Takes the fourth word, e.g. 3 from "SET SQL DIALECT 3", for a later CREATE DATABASE;
            // a word that is not a number gives 0.
            m_dialect = words.section(u' ', 3, 3).toUShort();
        } else if (words.startsWith("SET ")) {
            // Settings of isql's own display.
        } else if (words.startsWith("CREATE DATABASE ")) {
            createDatabase(statement);
        } else if (words.startsWith("CONNECT ")) {
            // The new credentials replace the old ones before connecting, since connect reads them
            // from the members.
            m_user = quoted(statement, "USER");
            m_password = quoted(statement, "PASSWORD");
            connect(quoted(statement, "CONNECT"));
        } else if (words == "DROP DATABASE") {
            dropDatabase();
        } else if (words == "COMMIT" || words == "COMMIT WORK") {
            // COMMIT with nothing started does nothing, as does ROLLBACK below.
            if (m_transaction && m_transaction->Active()) {
                m_transaction->Commit();
            }
        } else if (words == "ROLLBACK" || words == "ROLLBACK WORK") {
            if (m_transaction && m_transaction->Active()) {
                m_transaction->Rollback();
            }
        } else if (words.startsWith("SELECT ") || words.startsWith("WITH ")) {
            select(statement);
        } else {
            execute(statement);
            static const QRegularExpression ddl(
                "^(CREATE|ALTER|DROP|RECREATE|GRANT|REVOKE|COMMENT|DECLARE)\\b");
            // DDL is committed right after it runs, so later statements in the script can use the
            // objects it made.
            if (ddl.match(words).hasMatch()) {
                m_transaction->Commit();
            }
        }
    }

    void finish() {
        // Commits whatever is still open at the end of the script, then releases the transaction
        // before its connection.
        if (m_transaction && m_transaction->Active()) {
            m_transaction->Commit();
        }
        m_transaction.reset();
        m_connection.reset();
    }

    const QString& output() const { return m_output; }

  private:
    Connection& connection() {
        if (!m_connection) {
            throw std::runtime_error("no database connected");
        }
        return *m_connection;
    }
    Transaction& transaction() {
        // Called for its throw: a statement run with no connection fails with "no database
        // connected".
        connection();
        if (!m_transaction->Active()) {
            m_transaction->StartTransaction();
        }
        return *m_transaction;
    }

    void createDatabase(const QString& statement) {
        using Immediate = decltype(&isc_dsql_execute_immediate);
        using Detach = decltype(&isc_detach_database);
        const QString location = quoted(statement, "DATABASE");
        QString text = statement;
        // The location as written in the statement, with its quotes doubled, is swapped for its
        // serverSide form.
        text.replace(u'\'' + QString(location).replace("'", "''") + u'\'',
                     u'\'' + serverSide(location) + u'\'');
        // With no parameter block to say otherwise, the Windows client reads the file name in
        // the system's ANSI code page, as it converts it for the server.
        const QByteArray sql = text.toLocal8Bit();
        ISC_STATUS_ARRAY status{};
        isc_db_handle db = 0;
        isc_tr_handle tr = 0;
        // With zero handles and no descriptor, executing CREATE DATABASE attaches the new database
        // into db; it is detached at once and reopened below through Connection.
        clientCall<Immediate>("isc_dsql_execute_immediate")(status, &db, &tr, 0, sql.constData(),
                                                            m_dialect, nullptr);
        if (statusFailed(status)) {
            throw std::runtime_error("CREATE DATABASE failed: " +
                                     interpretStatus(status).toStdString());
        }
        clientCall<Detach>("isc_detach_database")(status, &db);
        // The statement's USER and PASSWORD become the credentials of the new connection; absent
        // ones become empty.
        m_user = quoted(statement, "USER");
        m_password = quoted(statement, "PASSWORD");
        connect(location);
    }

    void dropDatabase() {
        using Drop = decltype(&isc_drop_database);
        // The transaction is ended and destroyed before the database is dropped under it.
        if (m_transaction->Active()) {
            m_transaction->Rollback();
        }
        m_transaction.reset();
        ISC_STATUS_ARRAY status{};
        clientCall<Drop>("isc_drop_database")(status, connection().handle());
        if (statusFailed(status)) {
            throw std::runtime_error("DROP DATABASE failed: " +
                                     interpretStatus(status).toStdString());
        }
        // After a successful drop no connection or transaction is left until the next CONNECT or
        // CREATE DATABASE.
        m_connection.reset();
    }

    void execute(const QString& statement) {
        Statement s(connection());
        // cp1252 gives back each byte that decoding put in: the server gets the UTF-8 bytes.
        const QString text = cp1252::decode(statement.toUtf8());
        s.prepare(transaction(), text, statement);
        s.execute(transaction());
    }

    void select(const QString& statement) {
        Query q("script");
        q.setDatabase(&connection());
        q.setTransaction(&transaction());
        // Same cp1252 decoding as execute, so the server gets the statement's UTF-8 bytes.
        q.SQL().Add(cp1252::decode(statement.toUtf8()));
        q.Open();
        QStringList names;
        for (int i = 0; i < q.FieldCount(); ++i) {
            names << q.Fields(i).FieldName();
        }
        // Each SELECT adds a header of field names, one line per row with NULL shown as <null>,
        // fields split by two spaces, and a blank line after.
        m_output += names.join(QStringLiteral("  ")) + u'\n';
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i) {
                Field& f = q.Fields(i);
                values << (f.IsNull() ? QStringLiteral("<null>") : f.AsString());
            }
            m_output += values.join(QStringLiteral("  ")) + u'\n';
        }
        m_output += u'\n';
    }

    QString m_user;
    QString m_password;
    unsigned short m_dialect = 3;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Transaction> m_transaction;
    QString m_output;
};

}  // namespace

QString runClientScript(const QString& location, const QString& script, const QString& user,
                        const QString& password) {
    ScriptRun run(user, password);
    QString statement;
    try {
        // An empty location starts with no connection, for scripts that begin with CREATE DATABASE
        // or CONNECT.
        if (!location.isEmpty()) {
            run.connect(location);
        }
        for (const QString& s : splitStatements(script)) {
            // Kept so a failure can name the statement it happened at; cleared before finish, so
            // an error from the final commit names no statement.
            statement = s;
            run.run(s);
        }
        statement.clear();
        run.finish();
    } catch (const Error& e) {
        throw std::runtime_error("script failed on " + location.toStdString() + " at\n" +
                                 statement.toStdString() + "\n" + e.message().toStdString());
    }
    return run.output();
}

QString serverSide(const QString& location) {
    const QString path = linuxPath(location);
    // A location for which linuxPath gives a null string is returned unchanged; otherwise the
    // server gets serverPrefix, a colon and that path.
    return path.isNull() ? location : serverPrefix() + u':' + path;
}

}  // namespace testdb
