#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include "text/AtomicFile.h"
#ifdef _WIN32
#include <windows.h>
#include "text/WindowsError.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#include "SmallFileSystem.h"
#endif

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void save(const QString& path, const QByteArray& bytes) {
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
}

// The step that failed and the system's code, or Step::Create with code 0 when nothing failed.
std::pair<FileError::Step, int> failureOf(const QString& path, const QByteArray& bytes) {
    try {
        save(path, bytes);
    } catch (const FileError& e) {
#ifdef _WIN32
        EXPECT_EQ(e.reason(), windowsErrorText(static_cast<DWORD>(e.code())));
#else
        EXPECT_EQ(e.reason(), QString::fromLocal8Bit(std::strerror(e.code())));
#endif
        return {e.step(), e.code()};
    }
    return {FileError::Step::Create, 0};
}

#ifndef _WIN32
mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

// A disk that is full, or read-only, before the save: the old file, or the absence of one, is
// kept byte for byte, no temporary file stays, and the step and the reason come back.
TEST(AtomicFile, AFullOrReadOnlyFileSystemKeepsWhatWasThere) {
    const QByteArray old = "[BaseDados]\r\nendereco=C:\\coleta.fdb\r\n";
    const struct {
        const char* name;
        bool present;
        bool readOnly;
        FileError::Step step;
        int code;
    } cases[] = {
        {"full, file absent", false, false, FileError::Step::Write, ENOSPC},
        {"full, file present", true, false, FileError::Step::Write, ENOSPC},
        {"read-only, file absent", false, true, FileError::Step::Create, EROFS},
        {"read-only, file present", true, true, FileError::Step::Create, EROFS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmallFileSystem disk;
        REQUIRE_SMALL_FILE_SYSTEM(disk);
        const QString path = disk.filePath("rezeziruvi.ini");
        if (c.present) {
            writeAll(path, old);
        }
        c.readOnly ? disk.makeReadOnly() : disk.fill();
        const QStringList before = entries(disk.path());

        const auto [step, code] = failureOf(path, QByteArray(300, 'n'));

        EXPECT_EQ(step, c.step);
        EXPECT_EQ(code, c.code) << std::strerror(code);
        EXPECT_EQ(readAll(path), c.present ? old : QByteArray("<absent>"));
        EXPECT_EQ(entries(disk.path()), before);
    }
}

// Once space is freed the same save writes the whole file, over the old one.
TEST(AtomicFile, WritesTheWholeFileOnceSpaceIsFreed) {
    SmallFileSystem disk;
    REQUIRE_SMALL_FILE_SYSTEM(disk);
    const QString path = disk.filePath("coletas.csv");
    writeAll(path, "velho\r\n");
    disk.fill();
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i) {
        bytes += "'B';'" + QByteArray::number(i) + "';'1.234,50'\r\n";
    }
    ASSERT_EQ(failureOf(path, bytes).second, ENOSPC);

    disk.freeSpace();
    ASSERT_EQ(failureOf(path, bytes).second, 0);
    EXPECT_EQ(readAll(path), bytes);
    EXPECT_EQ(entries(disk.path()), QStringList{"coletas.csv"});
}

#endif

// Failures that need no special file system: the temporary file cannot be made where the path
// goes through a regular file, and cannot be renamed over a folder.
#ifdef _WIN32
constexpr int kNotAFolder = ERROR_PATH_NOT_FOUND;
constexpr int kIsAFolder = ERROR_ACCESS_DENIED;
#else
constexpr int kNotAFolder = ENOTDIR;
constexpr int kIsAFolder = EISDIR;
#endif

TEST(AtomicFile, CreateAndRenameFailuresLeaveNothingBehind) {
    QTemporaryDir dir;
    writeAll(dir.filePath("plain"), "x");
    ASSERT_TRUE(QDir(dir.path()).mkpath("taken/inside"));
    const QStringList before = entries(dir.path());

    EXPECT_EQ(failureOf(dir.filePath("plain/a.ini"), "v"),
              std::make_pair(FileError::Step::Create, kNotAFolder));
    EXPECT_EQ(failureOf(dir.filePath("taken"), "v"),
              std::make_pair(FileError::Step::Rename, kIsAFolder));
    EXPECT_EQ(entries(dir.path()), before);
    EXPECT_EQ(entries(dir.filePath("taken")), QStringList{"inside"});
}

TEST(AtomicFile, AnAbandonedFileLeavesNoTrace) {
    QTemporaryDir dir;
    writeAll(dir.filePath("a.csv"), "old");
    {
        AtomicFile file(dir.filePath("a.csv"));
        file.write("new");
        EXPECT_EQ(entries(dir.path()).size(), 2);  // the temporary file is beside the target
    }
    EXPECT_EQ(readAll(dir.filePath("a.csv")), "old");
    EXPECT_EQ(entries(dir.path()), QStringList{"a.csv"});
}

// A new-only file takes a name only where nothing has it: a file, a folder or a link in its place
// is left as it was and the commit says so; the same bytes then take the next name offered, and
// only the named file is left behind.
TEST(AtomicFile, ANewOnlyFileNeverTakesANameThatIsTaken) {
    enum Taker { File, Folder, DanglingLink };
    const struct {
        const char* name;
        Taker taker;
    } cases[] = {
        {"a file", File},
        {"a folder", Folder},
#ifndef _WIN32
        {"a link to nothing", DanglingLink},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString taken = dir.filePath("coletas05032016_140709.csv");
        const QString free = dir.filePath("coletas05032016_140710.csv");
        switch (c.taker) {
            case File:
                writeAll(taken, "another program's");
                break;
            case Folder:
                ASSERT_TRUE(QDir(dir.path()).mkdir("coletas05032016_140709.csv"));
                break;
            case DanglingLink:
                ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), taken));
                break;
        }
        const QStringList before = entries(dir.path());
        {
            AtomicFile file(taken, AtomicFile::Naming::NewOnly);
            file.write("'Z';'0';'0'\r\n");
            EXPECT_FALSE(file.commitAsNew(taken));
            EXPECT_EQ(entries(dir.path()).size(), before.size() + 1);  // still whole, unnamed
            EXPECT_FALSE(file.commitAsNew(taken));
            EXPECT_TRUE(file.commitAsNew(free));
        }
        EXPECT_EQ(readAll(free), "'Z';'0';'0'\r\n");
        EXPECT_EQ(entries(dir.path()), before + QStringList{"coletas05032016_140710.csv"});
        switch (c.taker) {
            case File:
                EXPECT_EQ(readAll(taken), "another program's");
                break;
            case Folder:
                EXPECT_TRUE(QFileInfo(taken).isDir());
                break;
            case DanglingLink:
                EXPECT_EQ(QFileInfo(taken).symLinkTarget(), dir.filePath("nowhere"));
                break;
        }
    }
}

// A new-only file that never got a name goes with the object.
TEST(AtomicFile, ANewOnlyFileWithoutANameLeavesNoTrace) {
    QTemporaryDir dir;
    writeAll(dir.filePath("a.csv"), "old");
    {
        AtomicFile file(dir.filePath("a.csv"), AtomicFile::Naming::NewOnly);
        file.write("new");
        EXPECT_FALSE(file.commitAsNew(dir.filePath("a.csv")));
    }
    EXPECT_EQ(readAll(dir.filePath("a.csv")), "old");
    EXPECT_EQ(entries(dir.path()), QStringList{"a.csv"});
}

// Names beyond ASCII are the station's own (folders named after a farm or a town); the file
// and its temporary twin go by that name, not by a mangled one.
TEST(AtomicFile, ReplacesAFileWhoseNameIsNotAscii) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("São José/saída")));
    const QString path = dir.filePath(QStringLiteral("São José/saída/coleções.csv"));
    writeAll(path, "old");

    save(path, "new");

    EXPECT_EQ(readAll(path), "new");
    EXPECT_EQ(entries(dir.filePath(QStringLiteral("São José/saída"))),
              QStringList{QStringLiteral("coleções.csv")});
}

#ifndef _WIN32
// A link, or a chain of links, is followed to the file it names; the links stay links, and a
// file that exists keeps its permission bits.
TEST(AtomicFile, ReplacesTheFileALinkNamesAndKeepsItsMode) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("etc"));
    const QString target = dir.filePath("etc/rezeziruvi.ini");
    writeAll(target, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0664), 0);
    const auto link = [&](const char* to, const QString& name) {
        return ::symlink(to, QFile::encodeName(dir.filePath(name)).constData());
    };
    ASSERT_EQ(link("etc/rezeziruvi.ini", "first"), 0);
    ASSERT_TRUE(QDir(dir.path()).mkpath("lib"));
    ASSERT_EQ(link("../first", "lib/rezeziruvi.ini"), 0);

    save(dir.filePath("lib/rezeziruvi.ini"), "new");

    EXPECT_EQ(readAll(target), "new");
    EXPECT_EQ(modeOf(target), 0664u);
    EXPECT_TRUE(QFileInfo(dir.filePath("lib/rezeziruvi.ini")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath("first")).isSymLink());
    EXPECT_EQ(entries(dir.filePath("etc")), QStringList{"rezeziruvi.ini"});

    // A link whose file does not exist yet gets the file made where it points.
    ASSERT_EQ(link("etc/novo.ini", "pending"), 0);
    save(dir.filePath("pending"), "made");
    EXPECT_EQ(readAll(dir.filePath("etc/novo.ini")), "made");
    EXPECT_TRUE(QFileInfo(dir.filePath("pending")).isSymLink());
}

// In a folder a group may write, a member can put a link where the file was. Root saving there
// must not follow it to a file of someone else's: the link itself is replaced by the file.
TEST(AtomicFile, ALinkOfAnotherUserIsReplacedNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a link to another user";
    }
    QTemporaryDir dir;
    const QString victim = dir.filePath("shadow");
    writeAll(victim, "root's own");
    const QString station = dir.filePath("rezeziruvi.ini");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(station).constData()),
        0);
    ASSERT_EQ(::lchown(QFile::encodeName(station).constData(), 65534, 65534), 0);

    save(station, "[BaseDados]\r\n");

    EXPECT_EQ(readAll(victim), "root's own");
    EXPECT_FALSE(QFileInfo(station).isSymLink());
    EXPECT_EQ(readAll(station), "[BaseDados]\r\n");
}

#endif

}  // namespace
