#include "config/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QStringView>
#include <QtEndian>
#include <algorithm>

#include "text/AtomicFile.h"
#include "text/Cp1252.h"
#include "text/Error.h"
#include "text/Utf8.h"

namespace {

// The longest value a read returns, as the profile functions read into a buffer of 2048.
constexpr qsizetype maxValueLength = 2047;

// How the file is written: as it was read, so an edit changes nothing but its own line.
enum class Encoding {
    // A file copied from a Windows station, read as it was there.
    Windows1252,
    // What Linux editors write, and every file this program creates.
    Utf8,
    Utf8WithMark,
    Utf16LE,
};

// The file as lines without their ends, and the encoding to write it back in.
struct ProfileText {
    Encoding encoding = Encoding::Utf8;
    QStringList lines;
    // A file whose lines all end in a bare LF, as a Linux editor writes it, keeps them.
    QStringView lineEnd = u"\r\n";
};

enum class LoadResult { Loaded, Missing, Unreadable };

QStringList splitLines(const QString& text) {
    // A line ends at LF, with the CR in front of it if there is one; a lone CR is content, so
    // whatever else the file holds comes back byte for byte.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = text.indexOf(u'\n', start);
        const qsizetype next = end < 0 ? size : end + 1;
        if (end < 0) {
            end = size;
        }
        qsizetype contentEnd = end;
        if (end < size && contentEnd > start && text.at(contentEnd - 1) == u'\r') {
            --contentEnd;
        }
        lines.append(text.mid(start, contentEnd - start));
        start = next;
    }
    return lines;
}

bool isAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

LoadResult load(const QString& path, ProfileText& profile) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A link to a file not made yet (an installed station's before its first save) is a
        // missing file too.
        return QFileInfo::exists(path) ? LoadResult::Unreadable : LoadResult::Missing;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return LoadResult::Unreadable;
    }
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        profile.encoding = Encoding::Utf16LE;
        const qsizetype units = (bytes.size() - 2) / 2;
        text.resize(units);
        const char* in = bytes.constData() + 2;
        for (qsizetype i = 0; i < units; ++i) {
            text[i] = QChar(qFromLittleEndian<char16_t>(in + 2 * i));
        }
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        profile.encoding = Encoding::Utf8WithMark;
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    } else if (isAscii(bytes) || utf8::isMultibyteText(bytes)) {
        // Plain ASCII reads the same in both; written back, it is the station's own file.
        profile.encoding = Encoding::Utf8;
        text = QString::fromUtf8(bytes);
    } else {
        profile.encoding = Encoding::Windows1252;
        text = cp1252::decode(bytes);
    }
    if (text.contains(u'\n') && !text.contains(u"\r\n")) {
        profile.lineEnd = u"\n";
    }
    profile.lines = splitLines(text);
    return LoadResult::Loaded;
}

QByteArray serialize(const ProfileText& profile) {
    QString text;
    for (const QString& line : profile.lines) {
        text.append(line);
        text.append(profile.lineEnd);
    }
    switch (profile.encoding) {
        case Encoding::Windows1252:
            return cp1252::encode(text);
        case Encoding::Utf8:
            return text.toUtf8();
        case Encoding::Utf8WithMark:
            return "\xEF\xBB\xBF" + text.toUtf8();
        case Encoding::Utf16LE:
            break;
    }
    QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
    bytes[0] = static_cast<char>(0xFF);
    bytes[1] = static_cast<char>(0xFE);
    char* out = bytes.data() + 2;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qToLittleEndian<char16_t>(text.at(i).unicode(), out + 2 * i);
    }
    return bytes;
}

QStringView trimmedBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) {
        ++begin;
    }
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// The name of a "[name]" line; false for any other line.
bool sectionLine(const QString& line, QStringView& name) {
    const QStringView text = trimmedBlanks(line);
    if (!text.startsWith(u'[')) {
        return false;
    }
    qsizetype close = text.indexOf(u']');
    if (close < 0) {
        close = text.size();
    }
    name = trimmedBlanks(text.mid(1, close - 1));
    return true;
}

// The name and the value of a "name=value" line; false for any other line (comments too).
bool keyLine(const QString& line, QStringView& name, QStringView& value) {
    const QStringView text = line;
    const QStringView start = trimmedBlanks(text);
    if (start.isEmpty() || start.front() == u';' || start.front() == u'[') {
        return false;
    }
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0) {
        return false;
    }
    name = trimmedBlanks(text.first(equals));
    value = trimmedBlanks(text.sliced(equals + 1));
    return true;
}

bool sameName(QStringView a, const QString& b) {
    return a.compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// Index of the section's line, or -1.
qsizetype findSection(const ProfileText& profile, const QString& section) {
    for (qsizetype i = 0; i < profile.lines.size(); ++i) {
        QStringView name;
        if (sectionLine(profile.lines[i], name) && sameName(name, section)) {
            return i;
        }
    }
    return -1;
}

// A line break in a name or a value would split its line and could forge another key or
// section; the single-line edits never produce one, so a blank takes its place.
QString singleLine(QString text) {
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The value of a key as stored, quotes around it removed and not cut to the length a read
// returns; nullopt when the section or the key is missing.
std::optional<QStringView> storedValue(const QStringList& lines, const QString& section,
                                       const QString& key) {
    ProfileText profile;
    profile.lines = lines;
    const qsizetype sectionIndex = findSection(profile, section);
    if (sectionIndex < 0) {
        return std::nullopt;
    }
    for (qsizetype i = sectionIndex + 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        QStringView name;
        QStringView value;
        if (sectionLine(line, name)) {
            break;
        }
        if (!keyLine(line, name, value) || !sameName(name, key)) {
            continue;
        }
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front()) {
            value = value.sliced(1, value.size() - 2);
        }
        return value;
    }
    return std::nullopt;
}

// The value of a key as a read returns it (at most maxValueLength characters).
std::optional<QString> valueIn(const QStringList& lines, const QString& section,
                               const QString& key) {
    const std::optional<QStringView> value = storedValue(lines, section, key);
    if (!value) {
        return std::nullopt;
    }
    return value->first(std::min(value->size(), maxValueLength)).toString();
}

}  // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    ProfileText profile;
    if (load(m_path, profile) != LoadResult::Loaded) {
        return def;
    }
    return valueIn(profile.lines, section, key).value_or(def);
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const auto failure = [this] { return Error(QStringLiteral("Unable to write to ") + m_path); };

    ProfileText profile;
    // A file that exists but cannot be read is never replaced: its other lines would be lost.
    if (load(m_path, profile) == LoadResult::Unreadable) {
        throw failure();
    }
    const QString keyText = singleLine(key);
    const QString valueText = singleLine(value);
    // A value the file already holds is not written again: an operator who may not change the
    // station's settings, or whose program disk is full, still exports with the stored folder,
    // and the file keeps its bytes, its time and its encoding.
    if (storedValue(profile.lines, section, keyText) == QStringView(valueText)) {
        return;
    }
    const QString newLine = keyText + u'=' + valueText;

    const qsizetype sectionIndex = findSection(profile, section);
    if (sectionIndex < 0) {
        profile.lines.append(u'[' + singleLine(section) + u']');
        profile.lines.append(newLine);
    } else {
        qsizetype lastContent = sectionIndex;
        qsizetype keyIndex = -1;
        for (qsizetype i = sectionIndex + 1; i < profile.lines.size(); ++i) {
            const QString& line = profile.lines[i];
            QStringView name;
            QStringView current;
            if (sectionLine(line, name)) {
                break;
            }
            if (keyLine(line, name, current) && sameName(name, keyText)) {
                keyIndex = i;
                break;
            }
            if (!trimmedBlanks(line).isEmpty()) {
                lastContent = i;
            }
        }
        if (keyIndex >= 0) {
            profile.lines[keyIndex] = newLine;
        } else {
            // After the section's last line that holds anything, so a blank line that
            // separates it from the next section stays where it is.
            profile.lines.insert(lastContent + 1, newLine);
        }
    }
    // A question mark in place of a letter would leave a location that no longer opens. The
    // whole file moves to UTF-8 instead: every other line keeps its text, and the next read
    // finds UTF-8, since the new value holds a character beyond Windows-1252.
    if (profile.encoding == Encoding::Windows1252 && !cp1252::holds(newLine)) {
        profile.encoding = Encoding::Utf8;
    }

    // Written beside the file, synced and renamed over it: a crash, a power cut or a full disk
    // leaves the old configuration whole, and a station's link to its shared file stays a link.
    try {
        AtomicFile file(m_path);
        file.write(serialize(profile));
        file.commit();
    } catch (const FileError& e) {
        throw Error(QStringLiteral("Unable to write to %1. %2").arg(m_path, e.reason()));
    }
}

QString configFilePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/rezeziruvi.ini");
}

std::optional<QString> profileValue(const QString& text, const QString& section,
                                    const QString& key) {
    return valueIn(splitLines(text), section, key);
}

bool profileHasSection(const QString& text, const QString& section) {
    ProfileText profile;
    profile.lines = splitLines(text);
    return findSection(profile, section) >= 0;
}
