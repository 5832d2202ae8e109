#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A Firebird server of one test's own, made by scripts/fbserver.sh in a folder under the test
// server's (so the test script stops it even when the test dies), for a test that takes its
// server down: the shared one goes on serving the other tests meanwhile.
class TestServer {
  public:
    // Starts it; throws std::runtime_error when it cannot (the test then fails).
    TestServer();
    // One whose only user besides SYSDBA is user, with password (handed to the script on its
    // standard input): no TAMOR there.
    TestServer(const QString& user, const QString& password);
    // Stops it by its process id.
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // "localhost/PORT:/folder/name" for a file in its data folder.
    QString location(const QString& name) const;
    // Ends the server's process with SIGKILL, as a crash or a power cut would, and returns once
    // it is gone.
    void kill();
    // Starts it again on the same port.
    void start();

  private:
    QString script(const QString& action);

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_prefix;
    QString m_user;
    QString m_password;
};
