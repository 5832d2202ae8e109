/*
 * Builds Firebird test databases from the project's DDL. createDatabase puts a CREATE DATABASE
 * statement in front of the DDL and runs the whole script through isql-fb, or through the client
 * library on Windows. Local databases are copies of one template per kind, built on first use and
 * kept for the program's lifetime. Server databases are created fresh after any leftover file is
 * dropped. readRowsAs reads results back through the application's Connection, Transaction and
 * Query.
 */
#include "TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QVersionNumber>
#include <memory>
#include <stdexcept>

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Transaction.h"
#ifdef _WIN32
#include "ClientScript.h"
#include "WinePaths.h"
#endif

#ifndef INTEGRACAO_SQL_DIR
#error "INTEGRACAO_SQL_DIR must name the folder of the DDL scripts"
#endif

namespace testdb {
namespace {

// Paths are relative to the compile-time INTEGRACAO_SQL_DIR; the text is decoded as UTF-8.
QString readDdl(const QString& file) {
    QFile f(QStringLiteral(INTEGRACAO_SQL_DIR) + "/" + file);
    if (!f.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + f.fileName().toStdString());
    }
    return QString::fromUtf8(f.readAll());
}

// With an empty location isql-fb gets no database argument, so the script must open one itself; -b
// stops at the first error.
QString runIsqlProcess(const QString& location, const QString& script, bool withLogin) {
#ifdef _WIN32
    Q_UNUSED(withLogin);
    // On Windows the function returns here; the process code below runs elsewhere.
    return runClientScript(location, script, "TAMOR", "##384790");
#endif
    QProcess isql;
    QStringList args{"-q", "-b"};
    if (withLogin) {
        args << "-user"
             << "TAMOR"
             << "-password"
             << "##384790";
    }
    if (!location.isEmpty()) {
        args << location;
    }
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // The client converts a database's file name through the locale: names beyond ASCII are
    // UTF-8, also under cron's or CI's C locale.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    isql.setProcessEnvironment(env);
    isql.start("isql-fb", args);
    if (!isql.waitForStarted(10000)) {
        throw std::runtime_error("isql-fb did not start");
    }
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(120000);
    const QString out = QString::fromUtf8(isql.readAll());
    // A non-zero exit or either error marker in the merged output counts as failure.
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0 ||
        out.contains("Statement failed") || out.contains("SQLSTATE")) {
        throw std::runtime_error("isql-fb failed on " + location.toStdString() + ":\n" +
                                 out.toStdString());
    }
    return out;
}

// Doubles inner quotes: it's becomes 'it''s'.
QString sqlText(QString text) {
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString createDatabase(const QString& location, bool admin, bool withLogin,
                       const Login& login = {"TAMOR", "##384790"}, const QString& rows = {}) {
    // admin picks WIN1252 and orvalen.sql, otherwise coleta.sql with no character set clause; a
    // COMMIT after the DDL lets the rows see the tables.
    QString script = QString("CREATE DATABASE '%1' USER %2 PASSWORD %3%4;\n")
                         .arg(location, sqlText(login.user), sqlText(login.password),
                              admin ? " DEFAULT CHARACTER SET WIN1252" : "");
    script += readDdl(admin ? "orvalen.sql" : "coleta.sql");
    script += "\nCOMMIT;\n" + rows + "\nCOMMIT;\n";
    runIsqlProcess({}, script, withLogin);
    return location;
}

// One template of each kind per test program: copying a file is much cheaper than running
// the DDL for every test.
QString templatePath(bool admin) {
    // A failed build throws before path is set, so the next call tries again.
    static std::unique_ptr<QTemporaryDir> dir;
    static QString adminTemplate, collectionTemplate;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
    }
    QString& path = admin ? adminTemplate : collectionTemplate;
    if (path.isEmpty()) {
        const QString target =
            dir->filePath(admin ? "orvalen-template.fdb" : "coleta-template.fdb");
        createDatabase(target, admin, false);
        path = target;
    }
    return path;
}

QString copyTemplate(bool admin, const QString& dir, const QString& name) {
    const QString target = QDir(dir).filePath(name);
    // QFile::copy refuses an existing target, so an old file is removed first.
    QFile::remove(target);
    if (!QFile::copy(templatePath(admin), target)) {
        throw std::runtime_error("cannot copy template to " + target.toStdString());
    }
    // The copy gets owner read and write only, whatever mode the template has.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

}  // namespace

QString createAdminDatabase(const QString& dir, const QString& name) {
    return databaseLocation(copyTemplate(true, dir, name));
}

QString createCollectionDatabase(const QString& dir, const QString& name) {
    return databaseLocation(copyTemplate(false, dir, name));
}

QString databaseLocation(const QString& path) {
#ifdef _WIN32
    return serverSide(path);
#else
    return path;
#endif
}

QString databaseFile(const QString& location) {
#ifdef _WIN32
    // Reverses serverSide: "prefix:/srv/x.fdb" becomes the Windows path of /srv/x.fdb; other
    // locations are returned as given.
    const QString prefix = serverPrefix() + u':';
    if (location.startsWith(prefix)) {
        return windowsPath(location.mid(prefix.size()));
    }
#endif
    return location;
}

void runIsql(const QString& location, const QString& script) {
    runIsqlProcess(location, script, true);
}

QString isqlOutput(const QString& location, const QString& script) {
    return runIsqlProcess(location, script, true);
}

QList<QMap<QString, QString>> readRows(const QString& location, const QString& sql) {
    return readRowsAs({"TAMOR", "##384790"}, location, sql);
}

QList<QMap<QString, QString>> readRowsAs(const Login& login, const QString& location,
                                         const QString& sql) {
    Connection connection(
        "check", {"user_name=" + login.user, "password=" + login.password, "lc_ctype=WIN1252"});
    connection.setDatabaseName(databaseLocation(location));
    // read_committed with rec_version reads the latest committed row versions, so other
    // connections' uncommitted work stays invisible.
    Transaction transaction("TRCHECK", &connection, {"read_committed", "rec_version"});
    QList<QMap<QString, QString>> result;
    {
        Query q("QCHECK");
        q.setDatabase(&connection);
        q.setTransaction(&transaction);
        q.SQL().Add(sql);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            QMap<QString, QString> row;
            for (int i = 0; i < q.FieldCount(); ++i) {
                Field& f = q.Fields(i);
                // Rows are keyed by field name, so of two same-named columns only the last value
                // is kept.
                row[f.FieldName()] = f.IsNull() ? QStringLiteral("<NULL>") : f.AsString();
            }
            result << row;
        }
    }
    connection.Close();
    return result;
}

QString serverDirectory() {
#ifdef _WIN32
    // As the Windows side reaches it.
    return windowsPath(qEnvironmentVariable("INTEGRACAO_FB_SERVER_DIR"));
#endif
    return qEnvironmentVariable("INTEGRACAO_FB_SERVER_DIR");
}

QString serverPrefix() {
    return qEnvironmentVariable("INTEGRACAO_FB_SERVER");
}

QString serverVersion() {
    return qEnvironmentVariable("INTEGRACAO_FB_SERVER_VERSION");
}

// An unset or unparsable version counts as not older; with 3.0.11, serverBefore(4) is true and
// serverBefore(3) is false.
bool serverBefore(int major, int minor) {
    const QVersionNumber version = QVersionNumber::fromString(serverVersion());
    return !version.isNull() && version < QVersionNumber(major, minor);
}

QString serverLocation(const QString& name) {
    if (serverDirectory().isEmpty() || serverPrefix().isEmpty()) {
        throw std::runtime_error(
            "INTEGRACAO_FB_SERVER and INTEGRACAO_FB_SERVER_DIR are not set: run the tests through "
            "scripts/test.sh");
    }
#ifdef _WIN32
    return serverSide(QDir(serverDirectory()).filePath(name));
#endif
    // For example, prefix localhost/3050 and folder /srv give "localhost/3050:/srv/name".
    return serverPrefix() + ":" + QDir(serverDirectory()).filePath(name);
}

QString createServerDatabaseAt(const QString& location, bool admin) {
#ifdef _WIN32
    // The text after the first colon is the server's path: "localhost/3050:/srv/a.fdb" gives
    // "/srv/a.fdb".
    const QString path = windowsPath(location.section(u':', 1));
#else
    const QString path = location.section(u':', 1);
#endif
    // The server owns its files: drop an old one through the server as well. The user name goes
    // bare: isql-fb hands a quoted one on with its quotes, which Firebird 2.5 refuses.
    if (QFile::exists(path)) {
        runIsqlProcess({},
                       QString("CONNECT '%1' USER TAMOR PASSWORD '##384790';\n"
                               "DROP DATABASE;\n")
                           .arg(location),
                       false);
    }
    // The server itself creates the file, with no template, so the file has that server's on-disk
    // structure.
    return createDatabase(location, admin, false);
}

QString createServerAdminDatabase(const QString& name) {
    return createServerDatabaseAt(serverLocation(name), true);
}

QString createServerCollectionDatabase(const QString& name) {
    return createServerDatabaseAt(serverLocation(name), false);
}

// The login goes into CREATE DATABASE, making that user the owner, and script runs after the DDL
// in the same session.
QString createServerDatabaseAs(const Login& login, const QString& location, bool admin,
                               const QString& script) {
    return createDatabase(location, admin, false, login, script);
}

}  // namespace testdb
