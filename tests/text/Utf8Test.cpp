/*
 * Runs utf8::isMultibyteText over a parameterized table. It must give true only for well-formed
 * UTF-8 that holds at least one multi-byte sequence. Empty input, pure ASCII, Windows-1252 text
 * and any malformed sequence (truncated, overlong, surrogate, beyond U+10FFFF or a bad lead byte)
 * must give false.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "text/Utf8.h"

namespace {

// name becomes the test's suffix; multibyteText is the expected result.
struct Utf8Case {
    const char* name;
    QByteArray bytes;
    bool multibyteText;
};

class Utf8Detection : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Detection, TellsUtf8FromWindows1252) {
    EXPECT_EQ(utf8::isMultibyteText(GetParam().bytes), GetParam().multibyteText);
}

// The naming lambda turns each case's name into its test name, so names must stay unique and
// usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8Detection,
    ::testing::Values(Utf8Case{"Empty", "", false}, Utf8Case{"Ascii", "JOAO;ROTA AGUA\r\n", false},
                      Utf8Case{"TwoBytes", "JO\xC3\x83O", true},
                      Utf8Case{"ThreeBytes", "\xE2\x82\xAC 10", true},
                      Utf8Case{"FourBytes", "a\xF0\x9F\x90\x84", true},
                      Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", true},
                      // What the dairy's other systems write: an accent followed by a plain letter.
                      Utf8Case{"Windows1252Accent", "JO\xC3O", false},
                      Utf8Case{"Windows1252Word", "CONCEI\xC7\xC3O", false},
                      Utf8Case{"Windows1252Euro", "\x80 10", false},
                      // Not well-formed, even where most of the text would pass.
                      Utf8Case{"LoneContinuation", "S\xC3\xA3o \xA3", false},
                      Utf8Case{"CutAtTheEnd", "S\xC3\xA3o \xC3", false},
                      Utf8Case{"CutFourBytes", "\xF0\x9F\x90", false},
                      Utf8Case{"OverlongSlash", "\xC0\xAF", false},
                      Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", false},
                      Utf8Case{"OverlongFourBytes", "\xF0\x80\x80\xAF", false},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"PastUnicode", "\xF4\x90\x80\x80", false},
                      Utf8Case{"LeadF5", "\xF5\x80\x80\x80", false},
                      Utf8Case{"LeadFF", "\xFF", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
