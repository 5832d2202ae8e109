#include "export/CollectionsFile.h"

#include <QDir>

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

template <typename Step>
void CollectionsFileWriter::reported(Step step) {
    try {
        step();
    } catch (const FileError& error) {
        const QString text = error.step() == FileError::Step::Create
                                 ? QStringLiteral("Cannot create file \"%1\". %2")
                                 : QStringLiteral("Cannot write file \"%1\". %2");
        throw Error(text.arg(QDir::toNativeSeparators(m_path), error.reason()));
    }
}

CollectionsFileWriter::CollectionsFileWriter(const QString& path) : m_path(path) {
    // Written under a temporary name in the same folder and renamed over the final name at the
    // end, so a receiving system never finds a cut-off export under the expected name.
    reported([&] { m_file.emplace(path); });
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
    reported([&] { m_file->write(m_pending); });
    m_pending.resize(0);  // keeps the reserved buffer
}

void CollectionsFileWriter::commit() {
    flush();
    reported([&] { m_file->commit(); });
}

void saveCollectionsFile(const QString& path, const QStringList& lines) {
    CollectionsFileWriter file(path);
    for (const QString& line : lines) {
        file.writeLine(line);
    }
    file.commit();
}
