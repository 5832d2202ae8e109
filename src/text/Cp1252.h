#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Windows-1252, the code page of every file and database text the dairy exchanges.
// All 256 bytes decode (the five undefined ones to their C1 control characters);
// a character the code page cannot hold encodes as "?".
namespace cp1252 {
QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes) {
    return decode(bytes.constData(), bytes.size());
}
QByteArray encode(const QString& text);
// Writes the encoded text at out, which must have room for text.size() bytes (one byte per
// UTF-16 unit at most); returns the bytes written.
qsizetype encodeInto(QStringView text, char* out);
// Whether every character of text has its own byte in the code page, so that encoding it
// loses nothing.
bool holds(QStringView text);
}  // namespace cp1252
