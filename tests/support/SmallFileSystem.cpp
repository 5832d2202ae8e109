/*
 * Gives the program a private mount namespace and records in one shared static why it could not.
 * Each SmallFileSystem copies that record when constructed, so enterOwnMountNamespace must run
 * first. On a problem it mounts nothing and unmounts nothing; otherwise it mounts a 1 MiB tmpfs on
 * its own temporary folder. fill writes until the disk is full, freeSpace deletes the filler file,
 * and makeReadOnly remounts the folder read-only.
 */
#include "SmallFileSystem.h"

#include <QFile>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>

namespace {

// Why enterOwnMountNamespace() could not give the program a namespace; empty when it did.
QString& namespaceProblem() {
    // Starts non-empty, so a program whose main never called enterOwnMountNamespace gets this
    // reason instead of a mount in the namespace it was started in.
    static QString problem = QStringLiteral("the test program never asked for a mount namespace");
    return problem;
}

// Reads errno, so it must be called right after the failing call.
QString systemReason(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeProcFile(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The map files take the whole text in one write, so a short write counts as failure.
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

}  // namespace

void enterOwnMountNamespace() {
    QString& problem = namespaceProblem();
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            problem = systemReason("unshare(CLONE_NEWNS)");
            return;
        }
    } else {
        // Taken before unshare, because inside the new user namespace, until the maps are written,
        // the ids are unmapped.
        const QByteArray uid = QByteArray::number(::geteuid());
        const QByteArray gid = QByteArray::number(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            problem = systemReason("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
            return;
        }
        // The user stays who it is inside, so the files the tests make keep their owner.
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", uid + ' ' + uid + " 1") ||
            !writeProcFile("/proc/self/gid_map", gid + ' ' + gid + " 1")) {
            // Any of the three writes failing ends here; the order matters, since an unprivileged
            // process may write gid_map only after setgroups is denied.
            problem = systemReason("mapping the user into its namespace");
            return;
        }
    }
    // Mounts made from here on stay out of the namespace the program was started in.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        problem = systemReason("making the mounts private");
        return;
    }
    // Only full success empties the problem, and that empty value is what SmallFileSystem checks.
    problem.clear();
}

SmallFileSystem::SmallFileSystem() {
    m_problem = namespaceProblem();
    if (!m_problem.isEmpty()) {
        return;
    }
    // With size=1m, fill() can add at most 256 blocks of 4096 bytes before running out.
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=1m,mode=0755") != 0) {
        m_problem = systemReason("mount -t tmpfs");
    }
}

SmallFileSystem::~SmallFileSystem() {
    // Only a mount that succeeded is undone; MNT_DETACH lets it go even while a file there is
    // still open.
    if (m_problem.isEmpty()) {
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
}

void SmallFileSystem::fill() {
    m_filler = m_dir.filePath(QStringLiteral("filler"));
    const int fd = ::open(QFile::encodeName(m_filler).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // Big pieces first, then byte by byte, so not one byte is left.
    const QByteArray block(4096, 'f');
    // First 4096-byte writes until one falls short, then 1-byte writes for whatever room is left.
    for (qsizetype piece : {block.size(), qsizetype(1)}) {
        while (::write(fd, block.constData(), size_t(piece)) == piece) {
        }
        // Each pass must end on a full disk, not on some other error.
        ASSERT_EQ(errno, ENOSPC) << std::strerror(errno);
    }
    ::close(fd);
}

void SmallFileSystem::freeSpace() {
    // Precondition: fill() ran, since otherwise m_filler is empty and the removal fails the test.
    ASSERT_TRUE(QFile::remove(m_filler));
    m_filler.clear();
}

void SmallFileSystem::makeReadOnly() {
    // The remount keeps nosuid and nodev; afterwards any write into the folder is refused as
    // read-only.
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr,
                      MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr),
              0)
        << std::strerror(errno);
}
