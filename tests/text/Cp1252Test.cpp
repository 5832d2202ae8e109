/*
 * Tests the cp1252 functions against each other and against fixed tables. decode and encode must
 * round-trip all 256 bytes, and each listed byte must decode to its given code point. A character
 * the page lacks, including a pair of surrogates or a lone one, must encode to exactly one '?',
 * and holds must agree with a decode-then-encode round trip. allBytes supplies the whole page, and
 * its decoded string serves as the reference that maps each byte position to its character.
 */
#include <gtest/gtest.h>

#include "text/Cp1252.h"

namespace {

// Bytes 0 through 255 in order, so index i of the decoded string is what byte i decodes to.
QByteArray allBytes() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.append(static_cast<char>(i));
    }
    return bytes;
}

TEST(Cp1252, everyByteSurvivesDecodeAndEncode) {
    const QByteArray bytes = allBytes();
    const QString text = cp1252::decode(bytes);
    // One character per byte: decode drops and merges nothing, not even NUL or positions the page
    // leaves unassigned.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(cp1252::encode(text), bytes);
}

TEST(Cp1252, decodesTheCodePage) {
    struct Case {
        unsigned char byte;
        char16_t expected;
    };
    const Case cases[] = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
        {0x82, 0x201A}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F},
        {0x90, 0x0090}, {0x93, 0x201C}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x009D},
        {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xC3, 0x00C3}, {0xE7, 0x00E7}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        const char byte = static_cast<char>(c.byte);
        // The pointer-and-length overload, fed a single byte.
        const QString text = cp1252::decode(&byte, 1);
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text.at(0).unicode(), c.expected) << "byte " << int(c.byte);
    }
}

TEST(Cp1252, encodesWhatItCannotHoldAsOneQuestionMarkPerCharacter) {
    struct Case {
        QString text;
        QByteArray expected;
    };
    // The emoji and the surrogate cases show that a character outside the BMP, stored as two
    // UTF-16 units, becomes one '?', while each unpaired surrogate also becomes one '?'.
    const Case cases[] = {
        {"", ""},
        {QString::fromUtf16(u"S\u00E3o Jos\u00E9 \u20AC"), "S\xE3o Jos\xE9 \x80"},
        {QString::fromUtf16(u"\u0080\u0085\u009F"),
         "???"},  // C1 controls that the code page puts letters on
        {QString::fromUtf16(u"\u0100\u0394\u65E5\u672C"), "????"},
        {QString::fromUtf8("a\xF0\x9F\x90\x84"
                           "b"),
         "a?b"},
        {QString(QChar(0xD83D)) + "x", "?x"},  // lone high surrogate
        {QString(QChar(0xDC04)), "?"},         // lone low surrogate
        {QString(QChar(0xD83D)), "?"},         // high surrogate at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1252::encode(c.text), c.expected) << c.text.toStdString();
    }
}

TEST(Cp1252, eachBmpCharacterEncodesToItsByteOrToAQuestionMark) {
    const QString page = cp1252::decode(allBytes());
    // Every BMP character must encode to exactly one byte: its page position if decoding can
    // produce it, else '?'.
    for (int u = 0; u < 0x10000; ++u) {
        // Surrogate units are not characters on their own, and the previous test covers them.
        if (u >= 0xD800 && u < 0xE000) {
            continue;
        }
        const QString ch(QChar(static_cast<char16_t>(u)));
        const QByteArray encoded = cp1252::encode(ch);
        ASSERT_EQ(encoded.size(), 1) << u;
        // The first round-trip test shows decoding never gives one character for two bytes, so
        // indexOf finds the only position.
        const qsizetype at = page.indexOf(ch);
        if (at >= 0) {
            EXPECT_EQ(static_cast<unsigned char>(encoded[0]), at) << u;
        } else {
            EXPECT_EQ(encoded, "?") << u;
        }
    }
}

// Whatever holds says is exactly what survives encoding and decoding unchanged.
TEST(Cp1252, holdsWhatEncodesWithoutLoss) {
    const QString page = cp1252::decode(allBytes());
    EXPECT_TRUE(cp1252::holds(page));
    // Surrogates are included here, so holds must reject exactly the units that come back changed.
    // Since '?' encodes to itself, holds accepts it.
    for (int u = 0; u < 0x10000; ++u) {
        const QString ch(QChar(static_cast<char16_t>(u)));
        EXPECT_EQ(cp1252::holds(ch), cp1252::decode(cp1252::encode(ch)) == ch) << u;
    }
    EXPECT_TRUE(cp1252::holds(QString::fromUtf16(u"JO\u00C3O DA CONCEI\u00C7\u00C3O \u20AC")));
    EXPECT_FALSE(cp1252::holds(QString::fromUtf16(u"\u0141UKASZ")));
    EXPECT_FALSE(cp1252::holds(QString::fromUtf8("ROTA \xF0\x9F\x90\x84")));
}

TEST(Cp1252, decodeKeepsEmbeddedNulls) {
    // The length argument keeps the NUL, which a constructor taking only the literal would stop
    // at.
    const QByteArray bytes("a\0b", 3);
    EXPECT_EQ(cp1252::decode(bytes), QString::fromUtf16(u"a\0b", 3));
}

}  // namespace
