/*
 * Table-driven checks of the text helpers. limpastring and tiraponto must each remove only their
 * own ASCII characters and keep everything else, multi-byte UTF-8 characters included. Lpad must
 * prepend whole copies of the pad until the length is reached and never shorten the text.
 * Func_getComputerName must return a non-empty name without NUL, no longer than 15 units, matching
 * the system's host name cut at 15.
 */
#include <gtest/gtest.h>
#include <QSysInfo>

#include "text/TextHelpers.h"

namespace {

struct StripCase {
    QString input;
    QString expected;
};

TEST(TextHelpers, limpastringRemovesSemicolonsApostrophesAndCarriageReturns) {
    // The literals reach QString as UTF-8, so "\xC3\xA7" is one character. From "\r\n" only '\r'
    // goes, leaving the '\n'.
    const StripCase cases[] = {
        {"", ""},
        {"a;b", "ab"},
        {"O'BRIEN", "OBRIEN"},
        {"linha 1\r\nlinha 2", "linha 1\nlinha 2"},
        {";;''\r\r;'\r", ""},
        {"1.234/5-6", "1.234/5-6"},
        {"\"a\",\tb\n", "\"a\",\tb\n"},
        {";\xC3\xA7;", "\xC3\xA7"},
        {"\xE2\x80\x99x\xE2\x80\x99", "\xE2\x80\x99x\xE2\x80\x99"},  // typographic quotes stay
    };
    for (const StripCase& c : cases) {
        EXPECT_EQ(limpastring(c.input), c.expected) << c.input.toStdString();
    }
}

TEST(TextHelpers, tirapontoRemovesFullStopsSlashesAndHyphens) {
    // Only the ASCII '.', '/' and '-' go. The en dash, comma, space and parentheses stay.
    const StripCase cases[] = {
        {"", ""},
        {"123.456.789-01", "12345678901"},
        {"93.800-000", "93800000"},
        {"01/02/2024", "01022024"},
        {"./-./-", ""},
        {"a;b'c\rd", "a;b'c\rd"},
        {"(51) 3333, 44 \xE2\x80\x93 5", "(51) 3333, 44 \xE2\x80\x93 5"},  // en dash stays
    };
    for (const StripCase& c : cases) {
        EXPECT_EQ(tiraponto(c.input), c.expected) << c.input.toStdString();
    }
}

TEST(TextHelpers, LpadPutsWholePadsInFrontAndNeverCuts) {
    struct Case {
        QString text;
        int length;
        QString pad;
        QString expected;
    };
    // For "7", 4, "ab": length 1 becomes 3, still below 4, then 5, giving "abab7". An empty pad or
    // a length of zero or less returns the text unchanged.
    const Case cases[] = {
        {"", 4, "0", "0000"},
        {"7", 4, "0", "0007"},
        {"12345", 4, "0", "12345"},
        {"12345678901", 11, "0", "12345678901"},
        {"123456789012", 11, "0", "123456789012"},
        {"1234567", 11, "0", "00001234567"},
        {"7", 4, "ab", "abab7"},  // overshoots by whole pads
        {"7", 3, "ab", "ab7"},
        {"7", 0, "0", "7"},
        {"7", -5, "0", "7"},
        {"7", 4, "", "7"},
        {"", 2, "", ""},
        // Lengths are UTF-16 units: a character beyond the BMP counts twice.
        {QString::fromUtf8("\xF0\x9F\x90\x84"), 3, "0", QString::fromUtf8("0\xF0\x9F\x90\x84")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lpad(c.text, c.length, c.pad), c.expected)
            << c.text.toStdString() << " " << c.length << " " << c.pad.toStdString();
    }
}

TEST(TextHelpers, computerNameFitsTheStationColumn) {
    const QString name = Func_getComputerName();
    EXPECT_FALSE(name.isEmpty());
    // The limit of 15 UTF-16 units.
    EXPECT_LE(name.size(), 15);
    EXPECT_FALSE(name.contains(QChar(u'\0')));
#ifdef _WIN32
    // Windows keeps the computer's name in the environment too.
    const QString host = qEnvironmentVariable("COMPUTERNAME");
#else
    const QString host = QSysInfo::machineHostName();
#endif
    // Without a host name from the system there is nothing to compare, so only the checks above
    // apply.
    if (!host.isEmpty()) {
        // As the system gives it: same case, no trimming, only cut.
        EXPECT_EQ(name, host.left(15));
    }
}

}  // namespace
