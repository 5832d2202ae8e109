#pragma once

#include <QString>

// Real Firebird databases for the tests, built from the project's DDL (sql/*.sql).
namespace testdb {

// A new embedded administrative database (WIN1252 default character set) at dir/name, copied
// from a template built once per test program. Returns its path.
QString createAdminDatabase(const QString& dir, const QString& name = "orvalen.fdb");
// A new embedded collection database (character set NONE) at dir/name.
QString createCollectionDatabase(const QString& dir, const QString& name = "coleta.fdb");

// Runs an isql-fb script on a location (plain path or host:path) as TAMOR; throws
// std::runtime_error with isql's output when it reports an error.
void runIsql(const QString& location, const QString& script);
// Runs a query through isql-fb and returns its output (for checks independent of our layer).
QString isqlOutput(const QString& location, const QString& script);

// The folder the local test server writes its databases in (INTEGRACAO_FB_SERVER_DIR, set by
// the test script). Empty when unset: server tests must then fail, never pass silently.
QString serverDirectory();
// A new administrative / collection database created through the server on 127.0.0.1;
// returns its "localhost:/path" location.
QString createServerAdminDatabase(const QString& name);
QString createServerCollectionDatabase(const QString& name);

}  // namespace testdb
