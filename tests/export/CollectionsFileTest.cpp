#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#endif

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <thread>
#include <vector>

#include "Lockstep.h"
#include "export/CollectionRecords.h"
#include "export/CollectionsFile.h"
#include "text/Error.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return "<missing>";
    }
    return f.readAll();
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(CollectionsFileName, DigitsOfTheMomentWithoutSeparators) {
    struct Case {
        QDateTime moment;
        const char* name;
    } cases[] = {
        {QDateTime(QDate(2016, 3, 5), QTime(14, 7, 9)), "coletas05032016_140709"},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)), "coletas31122024_235959"},
        {QDateTime(QDate(2024, 1, 2), QTime(0, 0, 0)), "coletas02012024_000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(collectionsFileName(c.moment), QString::fromLatin1(c.name));
    }
}

TEST(ClosingRecord, CountsWithoutPaddingOrGrouping) {
    EXPECT_EQ(closingRecord(0, 0), "'Z';'0';'0'");
    EXPECT_EQ(closingRecord(2, 4), "'Z';'2';'4'");
    EXPECT_EQ(closingRecord(20000, 1234567), "'Z';'20000';'1234567'");
}

TEST(CollectionsFilePath, OneSeparatorBetweenFolderAndName) {
    const QString sep = QDir::separator();
    EXPECT_EQ(collectionsFilePath("/srv/out", "coletas.csv"), "/srv/out" + sep + "coletas.csv");
    EXPECT_EQ(collectionsFilePath("/srv/out" + sep, "coletas.csv"),
              "/srv/out" + sep + "coletas.csv");
    EXPECT_EQ(collectionsFilePath("/srv/out/", "coletas.csv"), "/srv/out/coletas.csv");
    // A backslash is an ordinary character of a folder name here, never a separator.
    if (sep == "/") {
        EXPECT_EQ(collectionsFilePath("/srv/out\\", "c.csv"), "/srv/out\\/c.csv");
    }
}

TEST(SaveCollectionsFile, Windows1252WithCrLfAfterEveryLineAndNoMark) {
    QTemporaryDir dir;
    const QString path = dir.filePath("coletas.csv");
    // "é" and "Ç" are single bytes in Windows-1252, "€" is 0x80; a character the code page lacks
    // becomes "?"; a line feed inside a line stays as it is.
    saveCollectionsFile(path, {QString::fromUtf8("'A';'JOSÉ ÇA';'5€'"),
                               QString::fromUtf8("'B';'linha 1\nlinha 2';'ć'"), "'Z';'1';'1'"});
    EXPECT_EQ(readAll(path), QByteArray("'A';'JOS\xC9 \xC7"
                                        "A';'5\x80'\r\n"
                                        "'B';'linha 1\nlinha 2';'?'\r\n"
                                        "'Z';'1';'1'\r\n"));
    EXPECT_EQ(entries(dir.path()), QStringList{"coletas.csv"});
}

TEST(SaveCollectionsFile, LargeContentIsWrittenWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.csv");
    QStringList lines;
    QByteArray expected;
    for (int i = 0; i < 50000; ++i) {
        const QString line = QStringLiteral("'B';'%1';'%2'").arg(i).arg(QString(i % 97, u'x'));
        lines << line;
        expected += line.toLatin1() + "\r\n";
    }
    saveCollectionsFile(path, lines);
    EXPECT_EQ(readAll(path), expected);
}

TEST(CollectionsFilePath, NextSecondsNameKeepsThePattern) {
    const QString sep = QDir::separator();
    const struct {
        QString path;
        QString next;  // empty: not a name of the pattern
    } cases[] = {
        {"/srv/out" + sep + "coletas05032016_140709.csv",
         "/srv/out" + sep + "coletas05032016_140710.csv"},
        {"/srv/out/coletas05032016_140759.csv", "/srv/out/coletas05032016_140800.csv"},
        {"coletas31122024_235959.csv", "coletas01012025_000000.csv"},
        {"coletas28022024_235959.csv", "coletas29022024_000000.csv"},
        // A second that a change of daylight saving time skips is a name like any other.
        {"coletas15102017_235959.csv", "coletas16102017_000000.csv"},
        {"/srv/out/coletas.csv", ""},
        {"/srv/out/coletas05032016_140709.txt", ""},
        {"/srv/out/xcoletas05032016_140709.csv", ""},
        {"/srv/out/coletas32032016_140709.csv", ""},
        {"/srv/out/coletas05032016-140709.csv", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextSecondsPath(c.path), c.next) << c.path.toStdString();
    }
}

// A name that is taken, by a file of another program or another station's export of the same
// second, is never replaced: the file takes the next free second's name. After as many names as
// a run may try, the run ends saying so, with nothing written and no temporary file left.
TEST(SaveCollectionsFile, NeverReplacesAFileAndTakesTheNextFreeSecond) {
    QTemporaryDir dir;
    const QDateTime moment(QDate(2024, 3, 5), QTime(23, 59, 58));
    const auto pathAt = [&](int second) {
        return collectionsFilePath(dir.path(),
                                   collectionsFileName(moment.addSecs(second)) + ".csv");
    };
    const QByteArray others = "another program's\r\n";
    struct Case {
        const char* name;
        int taken;    // names from the run's own second on that are taken
        int written;  // the second of the file written; -1: none
    };
    const Case cases[] = {
        {"name free", 0, 0},
        {"one name taken", 1, 1},
        {"across midnight", 3, 3},
        {"all but the last name a run tries", CollectionsFileWriter::kNameTries - 1,
         CollectionsFileWriter::kNameTries - 1},
        {"every name a run tries", CollectionsFileWriter::kNameTries, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : entries(dir.path())) {
            ASSERT_TRUE(QFile::remove(dir.filePath(name)));
        }
        for (int second = 0; second < c.taken; ++second) {
            QFile file(pathAt(second));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(others), others.size());
        }
        const QStringList before = entries(dir.path());
        if (c.written >= 0) {
            EXPECT_EQ(saveCollectionsFile(pathAt(0), {"'Z';'0';'0'"}), pathAt(c.written));
            EXPECT_EQ(readAll(pathAt(c.written)), "'Z';'0';'0'\r\n");
            EXPECT_EQ(entries(dir.path()).size(), before.size() + 1);
        } else {
            try {
                saveCollectionsFile(pathAt(0), {"'Z';'0';'0'"});
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), "Já existem arquivos com os nomes de " +
                                           QDir::toNativeSeparators(pathAt(0)) +
                                           " a coletas06032024_000057.csv.\r"
                                           "Exportação não será realizada.");
            }
            EXPECT_EQ(entries(dir.path()), before);
        }
        for (int second = 0; second < c.taken; ++second) {
            EXPECT_EQ(readAll(pathAt(second)), others) << second;
        }
    }
}

// Writers that finish at the same moment on one name, as stations sharing a folder do: each
// gets a name of its own and keeps its own lines.
TEST(SaveCollectionsFile, WritersAtOnceOnOneNameEachKeepTheirOwnFile) {
    constexpr int kWriters = 8;
    QTemporaryDir dir;
    const QString first = collectionsFilePath(
        dir.path(), collectionsFileName(QDateTime(QDate(2024, 3, 5), QTime(2, 30))) + ".csv");
    Lockstep start(kWriters);
    std::vector<QString> written(kWriters);
    std::vector<QString> failures(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            start.arriveAndWait();
            try {
                written[i] = saveCollectionsFile(first, {QString("'Z';'%1';'0'").arg(i)});
            } catch (const Error& e) {
                failures[i] = e.message();
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    QSet<QString> names;
    for (int i = 0; i < kWriters; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(failures[i], QString());
        EXPECT_FALSE(names.contains(written[i])) << written[i].toStdString();
        names.insert(written[i]);
        EXPECT_EQ(readAll(written[i]), QString("'Z';'%1';'0'\r\n").arg(i).toLatin1());
    }
    EXPECT_EQ(entries(dir.path()).size(), kWriters);
}

// Failures must be real even for root: a name taken by a folder, a path through a regular
// file, a path longer than the system allows (on Windows a name it does not allow).
TEST(SaveCollectionsFile, FailureThrowsAndLeavesNothingBehind) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.csv"));
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QString longFolder = dir.path();
#ifdef _WIN32
    // Windows (Wine too) takes paths far longer than a test can make; a character it forbids in
    // names fails there instead.
    longFolder += "/" + QString(200, u'd');
    ASSERT_TRUE(QDir().mkdir(longFolder));
    const QString refused = longFolder + "/coletas?.csv";
#else
    while (longFolder.size() < 4000) {
        longFolder += "/" + QString(200, u'd');
        ASSERT_TRUE(QDir().mkdir(longFolder));
    }
    const QString refused = longFolder + "/coletas" + QString(100, u'9') + ".csv";
#endif

    const QString targets[] = {dir.filePath("taken.csv"), dir.filePath("plain/coletas.csv"),
                               refused};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.left(80).toStdString());
        try {
            saveCollectionsFile(target, {"'Z';'0';'0'"});
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(target))) << e.what();
        }
    }
    EXPECT_EQ(entries(dir.path()),
              (QStringList{"dddddddddddddddddddddddddddddddddddddddddddddddddd"
                           "dddddddddddddddddddddddddddddddddddddddddddddddddd"
                           "dddddddddddddddddddddddddddddddddddddddddddddddddd"
                           "dddddddddddddddddddddddddddddddddddddddddddddddddd",
                           "plain", "taken.csv"}));
    EXPECT_TRUE(entries(dir.filePath("taken.csv")).isEmpty());
    EXPECT_TRUE(entries(longFolder).isEmpty());
}

#ifndef _WIN32
// A folder on a file system of 64 KiB, mounted for the test and unmounted after it.
class SmallFileSystem {
  public:
    SmallFileSystem() {
        m_mounted = ::mount("tmpfs", qPrintable(m_dir.path()), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=64k") == 0;
    }
    ~SmallFileSystem() {
        if (m_mounted) {
            ::umount2(qPrintable(m_dir.path()), MNT_DETACH);
        }
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

  private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// The file system of RenameFlagsRefusedFs.cpp mounted over a folder of its own, for as long as
// the object lives; unmounting ends its process.
class RenameFlagsRefusedFs {
  public:
    RenameFlagsRefusedFs() {
        const QString program = QStringLiteral(INTEGRACAO_RENAME_FLAGS_REFUSED_FS);
        if (program.isEmpty()) {
            m_problem = "built without libfuse3 (scripts/install-deps.sh installs it)";
            return;
        }
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(program, {m_backing.path(), m_mount.path()});
        // Mounted once the folder is on another device than its parent.
        for (int wait = 0; wait < 200 && m_process.state() != QProcess::NotRunning; ++wait) {
            if (deviceOf(m_mount.path()) != deviceOf(m_mount.path() + "/..")) {
                m_mounted = true;
                return;
            }
            QThread::msleep(50);
        }
        m_problem = "the file system did not mount";
    }
    ~RenameFlagsRefusedFs() {
        if (m_mounted) {
            ::umount2(qPrintable(m_mount.path()), MNT_DETACH);
        }
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    const QString& problem() const { return m_problem; }
    QString path() const { return m_mount.path(); }
    // The folder underneath, as the server of a share holds it.
    QString serverPath() const { return m_backing.path(); }

  private:
    static dev_t deviceOf(const QString& path) {
        struct stat info {};
        return ::stat(qPrintable(path), &info) == 0 ? info.st_dev : 0;
    }

    QTemporaryDir m_backing;
    QTemporaryDir m_mount;
    QProcess m_process;
    bool m_mounted = false;
    QString m_problem;
};

// Where the file system refuses a rename that will not replace (a network share, say), the file
// is named by a hard link: a name that is taken, even by a file that this station does not see
// yet, is left as it was and the next second's is taken; no temporary name stays.
TEST(SaveCollectionsFile, WhereRenamesCannotRefuseToReplaceAHardLinkNamesTheFile) {
    RenameFlagsRefusedFs share;
    if (!share.problem().isEmpty()) {
        if (::geteuid() == 0) {
            FAIL() << share.problem().toStdString();
        }
        GTEST_SKIP() << share.problem().toStdString();
    }
    const QString probe = share.path() + "/probe";
    {
        QFile file(probe);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_NE(::renameat2(AT_FDCWD, qPrintable(probe), AT_FDCWD,
                          qPrintable(share.path() + "/other"), RENAME_NOREPLACE),
              0);
    ASSERT_EQ(errno, EINVAL) << "the file system takes RENAME_NOREPLACE: nothing is proven";
    ASSERT_TRUE(QFile::remove(probe));

    const QDateTime moment(QDate(2024, 3, 5), QTime(2, 30));
    const auto nameAt = [&](int second) {
        return collectionsFileName(moment.addSecs(second)) + ".csv";
    };
    const auto pathAt = [&](int second) {
        return collectionsFilePath(share.path(), nameAt(second));
    };
    const QByteArray others = "another station's\r\n";
    const auto makeTaken = [&](const QString& path) {
        QFile taken(path);
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        ASSERT_EQ(taken.write(others), others.size());
    };
    // Seen by this station, so the system refuses the name itself; unseen (made on the server by
    // another station), only the server can.
    makeTaken(pathAt(0));
    const QString unseen = QDir(share.serverPath()).filePath(nameAt(2));
    makeTaken(unseen);
    ASSERT_EQ(::chown(qPrintable(unseen), 65534, 65534), 0);
    ASSERT_FALSE(QFileInfo::exists(pathAt(2)));

    EXPECT_EQ(saveCollectionsFile(pathAt(0), {"'Z';'0';'0'"}), pathAt(1));
    EXPECT_EQ(saveCollectionsFile(pathAt(2), {"'Z';'1';'0'"}), pathAt(3));

    const QDir server(share.serverPath());
    EXPECT_EQ(readAll(server.filePath(nameAt(0))), others);
    EXPECT_EQ(readAll(server.filePath(nameAt(1))), "'Z';'0';'0'\r\n");
    EXPECT_EQ(readAll(server.filePath(nameAt(2))), others);
    EXPECT_EQ(readAll(server.filePath(nameAt(3))), "'Z';'1';'0'\r\n");
    EXPECT_EQ(entries(server.path()), (QStringList{nameAt(0), nameAt(1), nameAt(2), nameAt(3)}));
}

TEST(SaveCollectionsFile, FullDiskKeepsTheEarlierFileWholeAndLeavesNoPart) {
    SmallFileSystem disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    }
    const QString path = disk.path() + "/coletas.csv";
    saveCollectionsFile(path, {"'Z';'0';'0'"});

    QStringList lines;
    for (int i = 0; i < 4000; ++i) {
        lines << QStringLiteral("'B';'%1';'%2'").arg(i).arg(QString(60, u'x'));
    }
    EXPECT_THROW(saveCollectionsFile(path, lines), Error);
    EXPECT_EQ(readAll(path), QByteArray("'Z';'0';'0'\r\n"));
    EXPECT_EQ(entries(disk.path()), QStringList{"coletas.csv"});
}

#endif

}  // namespace
