#include "config/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QStringView>
#include <QtEndian>

#include "text/AtomicFile.h"
#include "text/Cp1252.h"
#include "text/Error.h"

namespace {

// The longest value a read returns, as the profile functions read into a buffer of 2048.
constexpr qsizetype maxValueLength = 2047;

// The file as lines without their ends, and the encoding to write it back in.
struct ProfileText {
    bool utf16 = false;
    QStringList lines;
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
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        profile.utf16 = true;
        const qsizetype units = (bytes.size() - 2) / 2;
        text.resize(units);
        const char* in = bytes.constData() + 2;
        for (qsizetype i = 0; i < units; ++i) {
            text[i] = QChar(qFromLittleEndian<char16_t>(in + 2 * i));
        }
    } else {
        text = cp1252::decode(bytes);
    }
    profile.lines = splitLines(text);
    return LoadResult::Loaded;
}

QByteArray serialize(const ProfileText& profile) {
    QString text;
    for (const QString& line : profile.lines) {
        text.append(line);
        text.append(u"\r\n");
    }
    if (!profile.utf16) {
        return cp1252::encode(text);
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

// The value of a key (quotes around it removed, at most maxValueLength characters); nullopt
// when the section or the key is missing.
std::optional<QString> valueIn(const QStringList& lines, const QString& section,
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
        return value.first(std::min(value.size(), maxValueLength)).toString();
    }
    return std::nullopt;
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
    const QString newLine = keyText + u'=' + singleLine(value);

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
