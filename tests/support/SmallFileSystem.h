#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

// Puts the test program in a mount namespace of its own, so that the small file systems its
// tests mount are seen by it and its children only and vanish with it. Called by every test
// main before anything starts a thread (unshare refuses a process that has more than one).
// As root the namespace is a plain one; otherwise a user namespace that maps the user to
// itself, where the system allows that.
void enterOwnMountNamespace();

// A tmpfs of a few pages on a folder of its own, unmounted when the object goes. fill() takes
// its last free byte, as a disk that filled up while the program ran; freeSpace() gives it back.
class SmallFileSystem {
  public:
    SmallFileSystem();
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Empty once mounted; otherwise why it could not be.
    const QString& problem() const { return m_problem; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    void fill();
    void freeSpace();
    void makeReadOnly();

  private:
    QTemporaryDir m_dir;
    QString m_problem;
    QString m_filler;
};

// Root always gets a namespace (CI runs as root), so there a missing one fails the test; a user
// without user namespaces skips it, saying why.
#define REQUIRE_SMALL_FILE_SYSTEM(fs)                                                      \
    do {                                                                                   \
        if (!(fs).problem().isEmpty()) {                                                   \
            if (::geteuid() == 0) {                                                        \
                FAIL() << (fs).problem().toStdString();                                    \
            }                                                                              \
            GTEST_SKIP() << "no small file system here: " << (fs).problem().toStdString(); \
        }                                                                                  \
    } while (false)
