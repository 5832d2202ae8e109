#include "text/Cp1252.h"

#include <array>

namespace cp1252 {
namespace {

// 0x80..0x9F; the five bytes the code page leaves undefined stand for their C1 controls so that
// any byte read comes back unchanged when written.
constexpr std::array<char16_t, 32> highControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::array<char16_t, 256> makeDecodeTable() {
    std::array<char16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<char16_t>(i);
    }
    for (int i = 0; i < 32; ++i) {
        table[0x80 + i] = highControls[i];
    }
    return table;
}

constexpr std::array<char16_t, 256> decodeTable = makeDecodeTable();

// Code points below 0x100 map to the byte of the same value except 0x80..0x9F, where only
// the five undefined bytes have their own code point; 0 marks "not in the code page".
constexpr std::array<unsigned char, 256> makeLatin1Table() {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<unsigned char>(i);
    }
    for (int i = 0x80; i < 0xA0; ++i) {
        table[i] = 0;
    }
    for (int i = 0; i < 32; ++i) {
        if (highControls[i] < 0x100) {
            table[highControls[i]] = static_cast<unsigned char>(0x80 + i);
        }
    }
    return table;
}

constexpr std::array<unsigned char, 256> latin1Table = makeLatin1Table();

char encodeOutsideLatin1(char16_t u) {
    for (int i = 0; i < 32; ++i) {
        if (highControls[i] == u) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

bool holdsUnit(char16_t u) {
    if (u < 0x80) {
        return true;
    }
    if (u < 0x100) {
        return latin1Table[u] != 0;
    }
    return encodeOutsideLatin1(u) != '?';
}

}  // namespace

QString decode(const char* data, qsizetype size) {
    QString text(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size; ++i) {
        out[i] = decodeTable[in[i]];
    }
    return text;
}

qsizetype encodeInto(QStringView text, char* out) {
    const qsizetype size = text.size();
    const char16_t* in = text.utf16();
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = in[i];
        if (u < 0x80) {
            out[n++] = static_cast<char>(u);
        } else if (u < 0x100) {
            const unsigned char b = latin1Table[u];
            out[n++] = b != 0 ? static_cast<char>(b) : '?';
        } else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
            // One character beyond the BMP is one question mark, not two.
            out[n++] = '?';
            ++i;
        } else {
            out[n++] = encodeOutsideLatin1(u);
        }
    }
    return n;
}

QByteArray encode(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    bytes.truncate(encodeInto(text, bytes.data()));
    return bytes;
}

bool holds(QStringView text) {
    for (const QChar c : text) {
        if (!holdsUnit(c.unicode())) {
            return false;
        }
    }
    return true;
}

}  // namespace cp1252
