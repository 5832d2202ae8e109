#pragma once

#include <QList>
#include <QMap>
#include <QString>

// Real Firebird databases for the tests, built from the project's DDL (sql/*.sql).
namespace testdb {

// A new embedded administrative database (WIN1252 default character set) at dir/name, copied
// from a template built once per test program. Returns its path.
QString createAdminDatabase(const QString& dir, const QString& name = "orvalen.fdb");
// A new embedded collection database (character set NONE) at dir/name.
QString createCollectionDatabase(const QString& dir, const QString& name = "coleta.fdb");

// The location that opens the database file at path: path itself on Linux; on Windows, where
// the file lives on the private server, the server's location of it.
QString databaseLocation(const QString& path);

// The file of a database made by createAdminDatabase or createCollectionDatabase, as this process
// reaches it (to copy it, say): location itself on Linux.
QString databaseFile(const QString& location);

// Runs an isql-fb script on a location (plain path or host:path) as TAMOR; throws
// std::runtime_error with isql's output when it reports an error.
void runIsql(const QString& location, const QString& script);
// Runs a query through isql-fb and returns its output (for checks independent of our layer).
QString isqlOutput(const QString& location, const QString& script);

// The rows of a query, read through a connection of their own (TAMOR, WIN1252) that sees only
// what was committed: column name to text, NULL as "<NULL>".
QList<QMap<QString, QString>> readRows(const QString& location, const QString& sql);

// The test server that scripts/test.sh starts: the folder it writes its databases in
// (INTEGRACAO_FB_SERVER_DIR) and the prefix that reaches it, "localhost/PORT"
// (INTEGRACAO_FB_SERVER). Empty when unset: server tests must then fail, never pass silently.
QString serverDirectory();
QString serverPrefix();
// The version that test server is, "3.0.11" or "5.0.4" (INTEGRACAO_FB_SERVER_VERSION): the
// tests run once against each server version.
QString serverVersion();
// Whether that test server is a release before major.minor: a test that cannot hold on an
// older server skips there, naming the version and why.
bool serverBefore(int major, int minor = 0);
// "localhost/PORT:/folder/name" for a file in the test server's folder.
QString serverLocation(const QString& name);
// A new administrative / collection database created through the test server; returns its
// location. A file of that name left by an earlier run is dropped first.
QString createServerAdminDatabase(const QString& name);
QString createServerCollectionDatabase(const QString& name);
// The same through any server: location is "prefix:/path". Made by that server, the file has
// its on-disk structure.
QString createServerDatabaseAt(const QString& location, bool admin);

// A login other than TAMOR's, handed to isql-fb on its standard input, never on its command
// line.
struct Login {
    QString user;
    QString password;
};
// A new database created through a server as login's user, who owns it, with script (rows to
// insert, say) run on it as that user.
QString createServerDatabaseAs(const Login& login, const QString& location, bool admin,
                               const QString& script = {});
// readRows through a connection as login's user.
QList<QMap<QString, QString>> readRowsAs(const Login& login, const QString& location,
                                         const QString& sql);

}  // namespace testdb
