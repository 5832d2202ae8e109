/*
 * Tests how IniFile reads and writes settings files through its ReadString and WriteString calls.
 * Each test works in a fresh temporary folder, lays down exact bytes, runs reads or writes, and
 * then compares the file byte for byte with what is expected. The tests pin down several rules:
 * how sections and keys are matched, how values are trimmed and unquoted, the 2047-character limit
 * on a read, and what a read falls back to. They also check that a write keeps every other line
 * and keeps the file's encoding and line ends. The failure tests check that a save which cannot
 * finish leaves no partial or temporary file behind.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "config/IniFile.h"
#include "text/Error.h"
#ifdef _WIN32
#include <windows.h>
#include "text/WindowsError.h"
#else
#include <sys/resource.h>
#include "SmallFileSystem.h"
#endif

namespace {

class IniFileTest : public ::testing::Test {
  protected:
    // The default name is the one configFilePath() is expected to give beside the program, as the
    // last test checks.
    QString path(const QString& name = QStringLiteral("rezeziruvi.ini")) const {
        return m_dir.filePath(name);
    }

    static void writeBytes(const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }

    // A fixed marker stands in for a missing or unopenable file, so a test can compare an absent
    // file like any other content.
    static QByteArray readBytes(const QString& file) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            return "<unreadable>";
        }
        return in.readAll();
    }

    // Hidden entries are listed too, so a temporary file left behind by a save would make the
    // count or list differ.
    QStringList entries() const {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Runs the write and returns the text of the error it must raise.
    static QString failedWrite(IniFile& ini, const QString& value = QStringLiteral("novo")) {
        // A write that succeeds returns "<no error>", so an EXPECT_EQ on the message also fails
        // when no error was raised.
        try {
            ini.WriteString("BaseDados", "endereco", value);
        } catch (const Error& e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }

    // One folder per test, removed with the fixture, so no test sees another's files.
    QTemporaryDir m_dir;
};

// The text of a write that failed at one of its steps, with the system's reason.
QString unableToWrite(const QString& path, int code) {
#ifdef _WIN32
    // Builds the message for a system error code, in the form "Unable to write to <path>.
    // <reason>"; on POSIX the reason is strerror's text in the current locale.
    const QString reason = windowsErrorText(static_cast<DWORD>(code));
#else
    const QString reason = QString::fromLocal8Bit(std::strerror(code));
#endif
    return "Unable to write to " + path + ". " + reason;
}

// What someone may have left in the file by hand, around the keys the system reads.
const QByteArray handWritten =
    "junk line without equals\r\n"
    "; comment=no\r\n"
    "before=any section\r\n"
    "[BaseDados]\r\n"
    "endereco=C:\\dados\\COLETA.FDB\r\n"
    "\r\n"
    "[ BASEDADOSORVALEN ]\r\n"
    "  ENDERECO = \"srv:/dados/orvalen.fdb\"  \r\n"
    "[Exportacao]\n"
    "enderecocoletas='D:\\coletas'\n"
    "vazio=\n"
    "aspas=\"a\n"
    "misturadas='a\"\n"
    "so=\"\"\n"
    "acentos=S\xE3o Jos\xE9\n"
    "[Outra]\r\n"
    "x==y\r\n"
    "endereco=da outra\r\n";

// Shows the rules of a read. Section and key names match in any case, and blanks inside the
// brackets and around key and value are dropped. A value loses one pair of matching quotes
// ("srv:/..." and 'D:\coletas'), while unmatched quotes ("a, 'a") stay. The line splits at its
// first '=', so "x==y" gives "=y". Bytes E3 and E9 are read as Windows-1252. Lines before any
// section can be reached under no section name, not even an empty one.
TEST_F(IniFileTest, readsKeysOfTheirOwnSectionInAnyCase) {
    writeBytes(path(), handWritten);
    const IniFile ini(path());
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    };
    const Case cases[] = {
        {"BaseDados", "endereco", "C:\\dados\\COLETA.FDB"},
        {"BASEDADOS", "Endereco", "C:\\dados\\COLETA.FDB"},
        {"BaseDadosOrvalen", "endereco", "srv:/dados/orvalen.fdb"},
        {"Exportacao", "enderecocoletas", "D:\\coletas"},
        {"Exportacao", "vazio", ""},
        {"Exportacao", "aspas", "\"a"},
        {"Exportacao", "misturadas", "'a\""},
        {"Exportacao", "so", ""},
        {"Exportacao", "acentos", QString::fromUtf16(u"S\u00E3o Jos\u00E9")},
        {"Outra", "x", "=y"},
        {"Outra", "endereco", "da outra"},
        // Missing section or key, a key of another section, lines outside any section.
        {"Faltando", "endereco", "<def>"},
        {"BaseDados", "faltando", "<def>"},
        {"Exportacao", "endereco", "<def>"},
        {"BaseDados", "before", "<def>"},
        {"BaseDados", "; comment", "<def>"},
        {"", "before", "<def>"},
    };
    // The section and key are printed with each failure, so the message shows which case broke.
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.expected)
            << c.section << "/" << c.key;
    }
}

// No file, a folder with the file's name, an empty file, and keys outside any section all give the
// default, whether it is empty or not.
TEST_F(IniFileTest, readingMissingOrUnusableFilesGivesTheDefaultAndCreatesNothing) {
    EXPECT_EQ(IniFile(path()).ReadString("BaseDados", "endereco", ""), "");
    EXPECT_EQ(IniFile(path()).ReadString("BaseDados", "endereco", "x"), "x");
    EXPECT_FALSE(QFileInfo::exists(path()));

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("pasta.ini"));
    EXPECT_EQ(IniFile(path("pasta.ini")).ReadString("BaseDados", "endereco", "x"), "x");

    writeBytes(path("vazio.ini"), "");
    EXPECT_EQ(IniFile(path("vazio.ini")).ReadString("BaseDados", "endereco", "x"), "x");

    writeBytes(path("semsecao.ini"), "endereco=C:\\a.fdb\r\nBaseDados=1\r\n");
    EXPECT_EQ(IniFile(path("semsecao.ini")).ReadString("BaseDados", "endereco", "x"), "x");
    // Only the three entries made here remain: a read never creates the missing rezeziruvi.ini.
    EXPECT_EQ(entries().size(), 3);
}

// The quoted value must come back as 2047 'a's. If the cut came before unquoting, the opening
// quote would stay and be the first character.
TEST_F(IniFileTest, longValuesAreReadAsTheirFirst2047Characters) {
    const QByteArray longValue(5000, 'a');
    QByteArray exact(2047, 'b');
    writeBytes(path(), "[BaseDados]\r\nendereco=" + longValue + "\r\nexato=" + exact +
                           "\r\naspas=\"" + longValue + "\"\r\n");
    const IniFile ini(path());
    EXPECT_EQ(ini.ReadString("BaseDados", "endereco", ""), QString(2047, u'a'));
    EXPECT_EQ(ini.ReadString("BaseDados", "exato", ""), QString(2047, u'b'));
    EXPECT_EQ(ini.ReadString("BaseDados", "aspas", ""), QString(2047, u'a'));
}

// With no file yet, each write appends its section and key with CRLF line ends, and a later write
// to the same key replaces that line in place.
TEST_F(IniFileTest, firstSaveCreatesTheTwoDatabaseSections) {
    IniFile ini(path());
    ini.WriteString("BaseDados", "endereco", "C:\\dados\\COLETA.FDB");
    ini.WriteString("BaseDadosOrvalen", "endereco", "");
    EXPECT_EQ(readBytes(path()),
              "[BaseDados]\r\nendereco=C:\\dados\\COLETA.FDB\r\n"
              "[BaseDadosOrvalen]\r\nendereco=\r\n");
    // An empty value is a value, not a missing key.
    EXPECT_EQ(ini.ReadString("BaseDadosOrvalen", "endereco", "x"), "");

    ini.WriteString("BaseDados", "endereco", "");
    EXPECT_EQ(readBytes(path()), "[BaseDados]\r\nendereco=\r\n[BaseDadosOrvalen]\r\nendereco=\r\n");
}

// Covers every byte but CR and LF, so the bytes of the [Fim] line survive a rewrite unchanged. In
// the expected result, the existing ENDERECO line is replaced in place under the key name the
// caller gave. The key missing from [BaseDadosOrvalen] goes after that section's last non-blank
// line, ahead of its blank lines. The new [Exportacao] section goes at the end. The LF-only line
// becomes CRLF like the rest, a lone CR inside a line stays, and the second write to
// enderecocoletas replaces the first.
TEST_F(IniFileTest, writingKeepsEveryOtherLineInPlace) {
    QByteArray binary;
    for (int i = 0; i < 256; ++i) {
        if (i != '\r' && i != '\n') {
            binary.append(static_cast<char>(i));
        }
    }
    writeBytes(path(),
               "junk\r\n"
               "[Outra]\r\n"
               "chave=valor\r\n"
               "lone\rcr\r\n"
               "[basedados]\r\n"
               "; comment\r\n"
               "ENDERECO=antigo\r\n"
               "extra=1\r\n"
               "\r\n"
               "[BaseDadosOrvalen]\r\n"
               "outro=2\r\n"
               "\r\n"
               "\r\n"
               "[Fim]\n" +
                   binary + "\n");
    IniFile ini(path());
    ini.WriteString("BaseDados", "endereco", "novo");
    ini.WriteString("BaseDadosOrvalen", "endereco", "srv:/o.fdb");
    ini.WriteString("Exportacao", "enderecocoletas", "D:\\coletas");
    ini.WriteString("Exportacao", "enderecocoletas", "E:\\coletas");
    EXPECT_EQ(readBytes(path()),
              "junk\r\n"
              "[Outra]\r\n"
              "chave=valor\r\n"
              "lone\rcr\r\n"
              "[basedados]\r\n"
              "; comment\r\n"
              "endereco=novo\r\n"
              "extra=1\r\n"
              "\r\n"
              "[BaseDadosOrvalen]\r\n"
              "outro=2\r\n"
              "endereco=srv:/o.fdb\r\n"
              "\r\n"
              "\r\n"
              "[Fim]\r\n" +
                  binary +
                  "\r\n"
                  "[Exportacao]\r\n"
                  "enderecocoletas=E:\\coletas\r\n");
}

// A file is read in the encoding its bytes show and written back in it (a Linux editor's
// line ends too); a new file, and a Windows-1252 one given a value the code page cannot hold,
// are UTF-8. No value is ever stored as a question mark.
TEST_F(IniFileTest, eachFileIsWrittenInTheEncodingItWasReadIn) {
    // Walks one file per case. € is 0x80 in Windows-1252 and fits that code page. Ł and the emoji
    // do not fit, so the whole file becomes UTF-8, and its existing ç and õ move from E7 F5 to C3
    // A7 C3 B5. An ASCII file counts as new and is written as UTF-8. An LF-only file keeps LF, and
    // a byte-order mark is kept.
    struct Case {
        const char* name;
        QByteArray before;  // "<none>": no file
        QString written;
        QByteArray after;
        QString other;  // enderecocoletas, before and after
    };
    const QString saida = QString::fromUtf16(u"/srv/sa\u00EDda \u20AC");
    const QString lodz = QString::fromUtf16(u"/srv/\u0141\u00F3d\u017A \U0001F404");
    const QByteArray lodzUtf8 = "/srv/\xC5\x81\xC3\xB3\x64\xC5\xBA \xF0\x9F\x90\x84";
    const QString colecoes = QString::fromUtf16(u"D:\\Cole\u00E7\u00F5es");
    const Case cases[] = {
        {"new file", "<none>", saida,
         "[BaseDados]\r\nendereco=/srv/sa\xC3\xAD"
         "da \xE2\x82\xAC\r\n",
         ""},
        {"Windows-1252 file, value it holds",
         "[Exportacao]\r\nenderecocoletas=D:\\Cole\xE7\xF5\x65s\r\n", saida,
         "[Exportacao]\r\nenderecocoletas=D:\\Cole\xE7\xF5\x65s\r\n"
         "[BaseDados]\r\nendereco=/srv/sa\xED"
         "da \x80\r\n",
         colecoes},
        {"Windows-1252 file, value it cannot hold",
         "[Exportacao]\r\nenderecocoletas=D:\\Cole\xE7\xF5\x65s\r\n", lodz,
         "[Exportacao]\r\nenderecocoletas=D:\\Cole\xC3\xA7\xC3\xB5\x65s\r\n"
         "[BaseDados]\r\nendereco=" +
             lodzUtf8 + "\r\n",
         colecoes},
        {"ASCII file", "[Exportacao]\r\nenderecocoletas=D:\\x\r\n", saida,
         "[Exportacao]\r\nenderecocoletas=D:\\x\r\n"
         "[BaseDados]\r\nendereco=/srv/sa\xC3\xAD"
         "da \xE2\x82\xAC\r\n",
         "D:\\x"},
        {"UTF-8 file from a Linux editor",
         "[Exportacao]\nenderecocoletas=D:\\Cole\xC3\xA7\xC3\xB5\x65s\n", lodz,
         "[Exportacao]\nenderecocoletas=D:\\Cole\xC3\xA7\xC3\xB5\x65s\n"
         "[BaseDados]\nendereco=" +
             lodzUtf8 + "\n",
         colecoes},
        {"UTF-8 file with its mark", "\xEF\xBB\xBF[Exportacao]\r\nenderecocoletas=D:\\x\r\n", saida,
         "\xEF\xBB\xBF[Exportacao]\r\nenderecocoletas=D:\\x\r\n"
         "[BaseDados]\r\nendereco=/srv/sa\xC3\xAD"
         "da \xE2\x82\xAC\r\n",
         "D:\\x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no file, or from exactly its before bytes.
        QFile::remove(path());
        if (c.before != "<none>") {
            writeBytes(path(), c.before);
            // Reads once before writing, to prove the existing text was decoded in the encoding
            // the case names.
            EXPECT_EQ(IniFile(path()).ReadString("Exportacao", "enderecocoletas", "?"), c.other);
        }
        IniFile ini(path());
        ini.WriteString("BaseDados", "endereco", c.written);
        EXPECT_EQ(readBytes(path()), c.after);
        // The object that wrote reads back both its own value and the one that was already there.
        EXPECT_EQ(ini.ReadString("BaseDados", "endereco", ""), c.written);
        EXPECT_EQ(ini.ReadString("Exportacao", "enderecocoletas", ""), c.other);
    }
}

// Writing what a key already holds touches nothing: not a byte, not the time, not the encoding
// (a rewrite would turn the Windows-1252 file into one it was not); a different value is written
// as any other.
TEST_F(IniFileTest, aValueTheFileAlreadyHoldsLeavesItUntouched) {
    struct Case {
        const char* name;
        QByteArray before;
        QString section;
        QString key;
        QString value;
        QByteArray afterChange;  // the file once the key is given "E:\novo"
    };
    const QString colecoes = QString::fromUtf16(u"D:\\Cole\u00E7\u00F5es");
    const QString longValue(3000, u'z');
    const Case cases[] = {
        {"Windows-1252 file",
         "[BaseDados]\r\nendereco=x\r\n[Exportacao]\r\nenderecocoletas=D:\\Cole\xE7\xF5\x65s\r\n",
         "Exportacao", "enderecocoletas", colecoes,
         "[BaseDados]\r\nendereco=x\r\n[Exportacao]\r\nenderecocoletas=E:\\novo\r\n"},
        {"UTF-8 file from a Linux editor",
         "[Exportacao]\nenderecocoletas=D:\\Cole\xC3\xA7\xC3\xB5\x65s\n[BaseDados]\nendereco=x\n",
         "Exportacao", "enderecocoletas", colecoes,
         "[Exportacao]\nenderecocoletas=E:\\novo\n[BaseDados]\nendereco=x\n"},
        {"names in other case, quotes and blanks written by hand",
         "[BASEDADOS]\r\n  ENDERECO = \"srv:/dados/c.fdb\"  \r\n", "BaseDados", "endereco",
         "srv:/dados/c.fdb", "[BASEDADOS]\r\nendereco=E:\\novo\r\n"},
        {"an empty value", "[BaseDadosOrvalen]\r\nendereco=\r\n", "BaseDadosOrvalen", "endereco",
         "", "[BaseDadosOrvalen]\r\nendereco=E:\\novo\r\n"},
        {"a value longer than a read returns",
         "[Exportacao]\r\nenderecocoletas=" + longValue.toLatin1() + "\r\n", "Exportacao",
         "enderecocoletas", longValue, "[Exportacao]\r\nenderecocoletas=E:\\novo\r\n"},
    };
    // The file is given an old modification time, so a rewrite of any kind shows up as a newer
    // time.
    const QDateTime longAgo(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(), c.before);
        {
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
        IniFile ini(path());
        // The value equals what the key holds after trimming, unquoting and decoding, so the bytes
        // and the time must not change.
        ini.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(readBytes(path()), c.before);
        EXPECT_EQ(QFileInfo(path()).lastModified().toUTC(), longAgo);

        // The same text cut to what a read returns is another value.
        if (c.value.size() > 2047) {
            // Cut to 2047 characters, the value differs from the stored 3000-character one, so it
            // is written. The comparison is made against the whole stored value, not against what
            // a read returns.
            ini.WriteString(c.section, c.key, c.value.left(2047));
            EXPECT_EQ(readBytes(path()),
                      QByteArray(c.before).replace(longValue.toLatin1(),
                                                   longValue.left(2047).toLatin1()));
        }
        // Any other value rewrites the line, which moves the time forward and leaves no extra
        // file.
        ini.WriteString(c.section, c.key, "E:\\novo");
        EXPECT_EQ(readBytes(path()), c.afterChange);
        EXPECT_GT(QFileInfo(path()).lastModified().toUTC(), longAgo);
        EXPECT_EQ(entries(), QStringList{"rezeziruvi.ini"});
    }
}

TEST_F(IniFileTest, aUtf16FileIsReadAndWrittenInUtf16) {
    const QString original = QString::fromUtf16(
        u"; \u65E5\u672C\r\n[BaseDados]\r\nendereco=C:\\\u0160\u65E5.fdb\r\n[Outra]\r\nk=v");
    // Builds little-endian UTF-16 with an FF FE mark, one 16-bit unit per QChar, which is enough
    // for the characters used here.
    auto utf16 = [](const QString& text) {
        QByteArray bytes("\xFF\xFE");
        for (const QChar ch : text) {
            bytes.append(static_cast<char>(ch.unicode() & 0xFF));
            bytes.append(static_cast<char>(ch.unicode() >> 8));
        }
        return bytes;
    };
    writeBytes(path(), utf16(original));
    IniFile ini(path());
    EXPECT_EQ(ini.ReadString("BaseDados", "endereco", ""),
              QString::fromUtf16(u"C:\\\u0160\u65E5.fdb"));

    ini.WriteString("basedados", "ENDERECO", QString::fromUtf16(u"\u0394:\\novo"));
    ini.WriteString("Exportacao", "enderecocoletas", "D:\\");
    // The existing line takes the caller's key spelling (ENDERECO). The final "k=v", which has no
    // line end, gains a CRLF before the appended section.
    EXPECT_EQ(
        readBytes(path()),
        utf16(QString::fromUtf16(u"; \u65E5\u672C\r\n[BaseDados]\r\nENDERECO=\u0394:\\novo\r\n"
                                 u"[Outra]\r\nk=v\r\n[Exportacao]\r\nenderecocoletas=D:\\\r\n")));
}

TEST_F(IniFileTest, lineBreaksInAValueCannotForgeLines) {
    IniFile ini(path());
    ini.WriteString("BaseDados", "endereco", "a\r\n[BaseDadosOrvalen]\nendereco=b");
    // Each CR and each LF becomes a blank, so CRLF gives two blanks, and no new section or key
    // line can appear.
    EXPECT_EQ(readBytes(path()), "[BaseDados]\r\nendereco=a  [BaseDadosOrvalen] endereco=b\r\n");
    EXPECT_EQ(ini.ReadString("BaseDadosOrvalen", "endereco", "x"), "x");
}

TEST_F(IniFileTest, aFolderThatIsARegularFileCannotBeWritten) {
    writeBytes(path("arquivo"), "not a folder");
    const QString target = path("arquivo") + "/rezeziruvi.ini";
    IniFile ini(target);
#ifdef _WIN32
    // The parent path is a regular file, so opening fails with the system's path error and the
    // file keeps its bytes.
    EXPECT_EQ(failedWrite(ini), unableToWrite(target, ERROR_PATH_NOT_FOUND));
#else
    EXPECT_EQ(failedWrite(ini), unableToWrite(target, ENOTDIR));
#endif
    EXPECT_EQ(readBytes(path("arquivo")), "not a folder");
    EXPECT_EQ(entries(), QStringList{"arquivo"});
}

TEST_F(IniFileTest, aNameTakenByAFolderCannotBeWritten) {
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("rezeziruvi.ini/dentro"));
    IniFile ini(path());
    // When a folder holds the name, the message carries no system reason, and the folder and its
    // content stay.
    EXPECT_EQ(failedWrite(ini), "Unable to write to " + path());
    EXPECT_TRUE(QFileInfo(path("rezeziruvi.ini/dentro")).isDir());
    EXPECT_EQ(entries(), QStringList{"rezeziruvi.ini"});  // no temporary file left behind
}

#ifndef _WIN32
// Holds the size a process may write to a file below what a write needs, which fails the write
// the way a full disk does, root or not.
class FileSizeLimit {
  public:
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process.
    // The old limit and handler are saved first, so the destructor can put both back.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

  private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST_F(IniFileTest, aFailedWriteLeavesTheOldFileWhole) {
    const QByteArray old = "[BaseDados]\r\nendereco=C:\\antigo.fdb\r\n[Exportacao]\r\nx=1\r\n";
    writeBytes(path(), old);
    IniFile ini(path());
    QString message;
    {
        // 100000 characters far exceed 64 bytes. The limit is lifted at the end of the block,
        // before the file is read for checking.
        const FileSizeLimit limit(64);
        message = failedWrite(ini, QString(100000, u'z'));
    }
    EXPECT_EQ(message, unableToWrite(path(), EFBIG));
    EXPECT_EQ(readBytes(path()), old);
    EXPECT_EQ(entries(), QStringList{"rezeziruvi.ini"});
}

// A disk without one free byte: the save says why, and the file stays byte for byte as it was,
// or absent; once space is freed the same save writes it whole.
TEST_F(IniFileTest, aFullDiskKeepsTheFileAsItWasUntilThereIsSpace) {
    const QByteArray old =
        "[BaseDados]\r\nendereco=C:\\coleta.fdb\r\n[BaseDadosOrvalen]\r\n"
        "endereco=srv:/dados/adm.fdb\r\n[Exportacao]\r\nenderecocoletas=D:\\\r\n";
    // Runs once with the file absent and once with it present. In both runs, the failed save must
    // leave only what was there before, plus the filler.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "file present" : "file absent");
        SmallFileSystem disk;
        REQUIRE_SMALL_FILE_SYSTEM(disk);
        const QString file = disk.filePath("rezeziruvi.ini");
        if (present) {
            writeBytes(file, old);
        }
        disk.fill();
        IniFile ini(file);

        EXPECT_EQ(failedWrite(ini), unableToWrite(file, ENOSPC));
        EXPECT_EQ(readBytes(file), present ? old : QByteArray("<unreadable>"));
        EXPECT_EQ(
            QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            present ? (QStringList{"filler", "rezeziruvi.ini"}) : QStringList{"filler"});

        disk.freeSpace();
        // The same IniFile object saves after space is freed: a failure leaves nothing in it that
        // blocks a later write.
        ini.WriteString("BaseDados", "endereco", "novo");
        EXPECT_EQ(readBytes(file), present ? QByteArray(old).replace("C:\\coleta.fdb", "novo")
                                           : QByteArray("[BaseDados]\r\nendereco=novo\r\n"));
    }
}

#endif

TEST(ConfigFilePath, isBesideTheProgramWhateverTheWorkingFolder) {
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    // The working folder is changed so a path relative to it would show. It is restored before the
    // checks, so a failed check cannot leave it changed.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const QString file = configFilePath();
    QDir::setCurrent(before);
    const QFileInfo program(QCoreApplication::applicationFilePath());
    EXPECT_EQ(file, program.absolutePath() + "/rezeziruvi.ini");
    EXPECT_TRUE(QFileInfo(file).isAbsolute());
}

}  // namespace
