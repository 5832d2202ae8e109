/*
 * Starts, kills and stops a Firebird server private to one test by running the fbserver.sh script
 * with an action and this object's own temporary folder. The folder is made under the shared test
 * server's directory before the first start. The text the "start" action prints, trimmed, becomes
 * the prefix that location() puts before paths in the folder's data subfolder. kill() reads
 * firebird.pid from the folder, sends SIGKILL and then polls /proc, so a later start() finds the
 * process gone. The destructor runs "stop" and ignores any failure.
 */
#include "TestServer.h"

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <stdexcept>

#include "TestDatabases.h"

#ifndef INTEGRACAO_FBSERVER_SCRIPT
#error "INTEGRACAO_FBSERVER_SCRIPT must name scripts/fbserver.sh"
#endif

namespace {

// Ended, or ended and waiting for its parent to collect it.
bool gone(qint64 pid) {
    // No stat file means the process no longer exists. Otherwise the state letter comes two
    // characters after the last ')', past the command name and a space; lastIndexOf is used
    // because the name itself may contain ')'. A state of "Z" counts as gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

}  // namespace

TestServer::TestServer() : TestServer(QString(), QString()) {}

TestServer::TestServer(const QString& user, const QString& password)
    : m_user(user), m_password(password) {
    // The shared server directory must be known before a folder can be made inside it, so the
    // constructor throws here first.
    if (testdb::serverDirectory().isEmpty()) {
        throw std::runtime_error(
            "INTEGRACAO_FB_SERVER_DIR is not set: run the tests through scripts/test.sh");
    }
    m_root =
        std::make_unique<QTemporaryDir>(QDir(testdb::serverDirectory()).filePath("own-XXXXXX"));
    if (!m_root->isValid()) {
        throw std::runtime_error("cannot make a folder for a test server");
    }
    start();
}

TestServer::~TestServer() {
    try {
        script(QStringLiteral("stop"));
    } catch (const std::exception&) {
        // The folder goes anyway; the test script stops whatever is left by its pid.
    }
}

QString TestServer::location(const QString& name) const {
    return m_prefix + ":" + QDir(m_root->path()).filePath("data/" + name);
}

void TestServer::start() {
    m_prefix = script(QStringLiteral("start")).trimmed();
}

void TestServer::kill() {
    QFile pidFile(QDir(m_root->path()).filePath("firebird.pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the test server has no pid file");
    }
    const qint64 pid = pidFile.readAll().trimmed().toLongLong();
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), SIGKILL) != 0) {
        throw std::runtime_error("cannot kill the test server");
    }
    // Polls up to 100 times 50 ms, about five seconds. If the process is still there after that,
    // this returns without throwing.
    for (int i = 0; i < 100 && !gone(pid); ++i) {
        QThread::msleep(50);
    }
}

QString TestServer::script(const QString& action) {
    QProcess p;
    QStringList args{action, m_root->path()};
    // Only "start" gets --user. The password goes to the script's standard input for every action
    // whenever a user was given, and the write channel is closed either way so the script does not
    // wait for input.
    if (action == QStringLiteral("start") && !m_user.isEmpty()) {
        args << QStringLiteral("--user") << m_user;
    }
    p.start(QStringLiteral(INTEGRACAO_FBSERVER_SCRIPT), args);
    if (!m_user.isEmpty()) {
        p.write(m_password.toUtf8() + '\n');
    }
    p.closeWriteChannel();
    // A timeout after 60000 ms, a crash or a non-zero exit code all throw, carrying the script's
    // standard error. Only a clean run returns its standard output.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        throw std::runtime_error("scripts/fbserver.sh " + action.toStdString() +
                                 " failed: " + p.readAllStandardError().toStdString());
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}
