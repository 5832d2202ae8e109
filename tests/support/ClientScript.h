#pragma once

#include <QString>

// Windows only: there is no isql-fb there, and no embedded engine, so the tests' databases live
// on the private server on Linux and their SQL scripts run through the client library instead.
namespace testdb {

// Runs an isql-style script (";" or the terminator SET TERM gives; CREATE DATABASE, CONNECT,
// DROP DATABASE, COMMIT, SET SQL DIALECT) on location, as user with password; DDL is committed
// at once, as isql's autoddl does. The text goes to the server as isql would send it: its UTF-8
// bytes, on a connection with no character set. Returns the rows of each SELECT, one line per
// row after a line of column names. Throws std::runtime_error with the client's message.
QString runClientScript(const QString& location, const QString& script, const QString& user,
                        const QString& password);

// A file as the Windows side names it ("Z:/srv/x.fdb" or "Z:\srv\x.fdb", Wine's drive for the
// Linux root) as the server reaches it ("localhost/PORT:/srv/x.fdb"); anything else unchanged.
QString serverSide(const QString& location);

}  // namespace testdb
