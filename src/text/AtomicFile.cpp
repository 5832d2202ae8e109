#include "text/AtomicFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "text/Retried.h"

namespace {

// Links point to links at most this deep, as the kernel itself allows.
constexpr int kMaxLinks = 40;

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return QByteArrayLiteral(".");
    }
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The path whose file the save replaces: a symbolic link is followed to the file it names, even
// one that does not exist yet, so that a station's link to its shared configuration stays a link.
// Only links of the user's own or root's are followed: in a folder that a group may write, a
// member's link to a file of someone else (root's, say, when root saves) would otherwise have
// that file replaced. Such a link is itself replaced by the file.
QByteArray replacedPath(QByteArray path) {
    const uid_t user = ::geteuid();
    for (int depth = 0; depth < kMaxLinks; ++depth) {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode) ||
            (info.st_uid != user && info.st_uid != 0)) {
            return path;
        }
        QByteArray target(info.st_size > 0 ? info.st_size + 1 : 4096, '\0');
        const ssize_t length = ::readlink(path.constData(), target.data(), target.size());
        if (length < 0 || length >= target.size()) {
            return path;  // changed under us: the rename reports whatever is wrong
        }
        target.truncate(length);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    return path;
}

// Syncs the folder that holds file, so its new name survives a power cut too.
void syncFolder(const QByteArray& file) {
    const int folder = retried(
        [&] { return ::open(folderOf(file).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (folder < 0) {
        throw FileError(FileError::Step::Sync, errno);
    }
    // A file system that cannot sync a folder (EINVAL) keeps its entries some other way.
    const int synced = retried([&] { return ::fsync(folder); });
    const int code = errno;
    ::close(folder);
    if (synced != 0 && code != EINVAL) {
        throw FileError(FileError::Step::Sync, code);
    }
}

}  // namespace

AtomicFile::AtomicFile(const QString& path, Naming naming)
    : m_target(naming == Naming::Replace ? replacedPath(QFile::encodeName(path))
                                         : QFile::encodeName(path)) {
    struct stat old {};
    const bool replacing = naming == Naming::Replace && ::stat(m_target.constData(), &old) == 0 &&
                           S_ISREG(old.st_mode);

    const QByteArray folder = folderOf(m_target);
    const QByteArray name = m_target.mid(m_target.lastIndexOf('/') + 1);
    for (;;) {
        // Hidden and in the target's own folder, so the rename stays on one file system and a
        // receiving system that lists the folder does not take it for a finished file.
        m_temporary = folder + "/." + name + '.' +
                      QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        m_fd = retried([&] {
            return ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        });
        if (m_fd >= 0) {
            break;
        }
        if (errno != EEXIST) {
            const int code = errno;
            m_temporary.clear();
            throw FileError(FileError::Step::Create, code);
        }
    }
    if (replacing) {
        // Owner and group first: changing them may clear the set-id bits the mode then restores.
        // Only root may give a file away; a member of the file's group may still keep the group.
        if (::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
            (void)::fchown(m_fd, static_cast<uid_t>(-1), old.st_gid);
        }
        if (::fchmod(m_fd, old.st_mode & 07777) != 0) {
            const int code = errno;
            discard();
            throw FileError(FileError::Step::Create, code);
        }
    }
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::write(QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = retried([&] { return ::write(m_fd, data, size_t(left)); });
        if (written < 0) {
            throw FileError(FileError::Step::Write, errno);
        }
        // A short count is not an error yet; the next write says why the disk took no more.
        data += written;
        left -= written;
    }
}

void AtomicFile::finishWriting() {
    if (m_fd < 0) {
        return;
    }
    // Some file systems report a full disk or a failed device only here.
    if (retried([&] { return ::fsync(m_fd); }) != 0) {
        throw FileError(FileError::Step::Sync, errno);
    }
    const int fd = m_fd;
    m_fd = -1;
    // After a failed close the descriptor is gone all the same; EINTR leaves the synced data.
    if (::close(fd) != 0 && errno != EINTR) {
        throw FileError(FileError::Step::Close, errno);
    }
}

void AtomicFile::commit() {
    finishWriting();
    if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
        throw FileError(FileError::Step::Rename, errno);
    }
    m_temporary.clear();
    syncFolder(m_target);
}

bool AtomicFile::commitAsNew(const QString& path) {
    finishWriting();
    const QByteArray name = QFile::encodeName(path);
    if (::renameat2(AT_FDCWD, m_temporary.constData(), AT_FDCWD, name.constData(),
                    RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        // A file system without the flag (a network share, say) refuses it with EINVAL. A hard
        // link is as safe: it never replaces a name either.
        if (errno != EINVAL && errno != ENOSYS) {
            throw FileError(FileError::Step::Rename, errno);
        }
        if (::link(m_temporary.constData(), name.constData()) != 0) {
            if (errno == EEXIST) {
                return false;
            }
            throw FileError(FileError::Step::Rename, errno);
        }
        // The file has its name; a temporary name that will not go is only a hidden second name
        // of the same bytes.
        ::unlink(m_temporary.constData());
    }
    m_temporary.clear();
    syncFolder(name);
    return true;
}

void AtomicFile::discard() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}
