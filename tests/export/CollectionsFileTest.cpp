#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

TEST(SaveCollectionsFile, ReplacesAFileOfTheSameName) {
    QTemporaryDir dir;
    const QString path = dir.filePath("coletas.csv");
    saveCollectionsFile(path, {"'A';'1'", "'B';'2'", "'Z';'1';'1'"});
    saveCollectionsFile(path, {"'Z';'0';'0'"});
    EXPECT_EQ(readAll(path), QByteArray("'Z';'0';'0'\r\n"));
    EXPECT_EQ(entries(dir.path()), QStringList{"coletas.csv"});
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
