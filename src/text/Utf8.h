#pragma once

#include <QByteArrayView>

// UTF-8, what the station's own files and file names are written in.
namespace utf8 {
// Whether bytes are well-formed UTF-8 (shortest forms only, no surrogates, nothing past
// U+10FFFF) holding at least one character beyond ASCII. Windows-1252 text practically never
// is: an accented letter there is one byte followed by a plain letter, not by the 0x80..0xBF
// bytes UTF-8 continues with ("JOÃO" is 4A 4F C3 4F). So bytes that pass are read as UTF-8 and
// any others as Windows-1252, and plain ASCII reads the same either way.
bool isMultibyteText(QByteArrayView bytes);
}  // namespace utf8
