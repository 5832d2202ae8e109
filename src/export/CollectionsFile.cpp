#include "export/CollectionsFile.h"

#include <QDateTime>
#include <QDir>

#include "export/CollectionRecords.h"
#include "text/Cp1252.h"
#include "text/Error.h"

namespace {

// Lines are gathered up to this size before they go to the file, so a record is not a write.
constexpr qsizetype kFlushBytes = 1 << 16;

}  // namespace

QString collectionsFilePath(const QString& folder, const QString& fileName) {
    const QChar separator = QDir::separator();
    // Windows also accepts "/" between the parts of a path.
    const bool endsWithSeparator =
        folder.endsWith(separator) || (separator != u'/' && folder.endsWith(u'/'));
    if (endsWithSeparator) {
        return folder + fileName;
    }
    return folder + separator + fileName;
}

QString nextSecondsPath(const QString& path) {
    // "coletas", ddmmyyyy_hhmmss, ".csv"
    constexpr qsizetype kNameLength = 7 + 15 + 4;
    const QString name = path.right(kNameLength);
    const qsizetype folderEnd = path.size() - kNameLength;
    if (name.size() < kNameLength || !name.startsWith(u"coletas") || !name.endsWith(u".csv") ||
        (folderEnd > 0 && path[folderEnd - 1] != u'/' &&
         path[folderEnd - 1] != QDir::separator())) {
        return QString();
    }
    const QDate date = QDate::fromString(name.mid(7, 8), QStringLiteral("ddMMyyyy"));
    const QTime time = QTime::fromString(name.mid(16, 6), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid() || name[15] != u'_') {
        return QString();
    }
    // The clock's digits, not a moment: a second that a change of daylight saving time skips or
    // repeats is a name like any other.
    const QDateTime next = QDateTime(date, time, Qt::UTC).addSecs(1);
    return path.left(folderEnd) + collectionsFileName(next) + QStringLiteral(".csv");
}

template <typename Step>
void CollectionsFileWriter::reported(const QString& path, Step step) {
    try {
        step();
    } catch (const FileError& error) {
        const QString text = error.step() == FileError::Step::Create
                                 ? QStringLiteral("Cannot create file \"%1\". %2")
                                 : QStringLiteral("Cannot write file \"%1\". %2");
        throw Error(text.arg(QDir::toNativeSeparators(path), error.reason()));
    }
}

CollectionsFileWriter::CollectionsFileWriter(const QString& path) : m_path(path) {
    // Written under a temporary name in the same folder and named only at the end, so a
    // receiving system never finds a cut-off export under the expected name.
    reported(path, [&] { m_file.emplace(path, AtomicFile::Naming::NewOnly); });
    m_pending.reserve(kFlushBytes + 1024);
}

void CollectionsFileWriter::writeLine(const QString& line) {
    // Encoded straight into the buffer: one byte per UTF-16 unit at most.
    const qsizetype at = m_pending.size();
    m_pending.resize(at + line.size());
    m_pending.truncate(at + cp1252::encodeInto(line, m_pending.data() + at));
    endLine();
}

void CollectionsFileWriter::writeEncodedLine(QByteArrayView line) {
    m_pending.append(line);
    endLine();
}

void CollectionsFileWriter::endLine() {
    m_pending += "\r\n";
    if (m_pending.size() >= kFlushBytes) {
        flush();
    }
}

void CollectionsFileWriter::flush() {
    reported(m_path, [&] { m_file->write(m_pending); });
    m_pending.resize(0);  // keeps the reserved buffer
}

QString CollectionsFileWriter::commit() {
    flush();
    QString name = m_path;
    for (int tried = 1;; ++tried) {
        bool named = false;
        reported(name, [&] { named = m_file->commitAsNew(name); });
        if (named) {
            return name;
        }
        const QString next = nextSecondsPath(name);
        if (next.isEmpty() || tried == kNameTries) {
            const QString first = QDir::toNativeSeparators(m_path);
            const QString taken =
                tried == 1 ? QStringLiteral("Já existe um arquivo com o nome %1.").arg(first)
                           : QStringLiteral("Já existem arquivos com os nomes de %1 a %2.")
                                 .arg(first, QDir::toNativeSeparators(name).section(
                                                 QDir::separator(), -1));
            m_file.reset();  // the temporary file goes now, not with the writer
            throw Error(taken + u'\r' + QStringLiteral("Exportação não será realizada."));
        }
        name = next;
    }
}

QString saveCollectionsFile(const QString& path, const QStringList& lines) {
    CollectionsFileWriter file(path);
    for (const QString& line : lines) {
        file.writeLine(line);
    }
    return file.commit();
}
