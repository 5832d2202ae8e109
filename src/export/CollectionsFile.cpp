#include "export/CollectionsFile.h"

#include <QDir>
#include <QSaveFile>

#include "text/Cp1252.h"
#include "text/Error.h"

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

void saveCollectionsFile(const QString& path, const QStringList& lines) {
    // Written under a temporary name in the same folder and renamed over the final name at the
    // end, so a receiving system never finds a cut-off export under the expected name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw Error(QStringLiteral("Cannot create file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    // Encoded in pieces so that the whole text never exists twice in memory.
    constexpr qsizetype kChunk = 1 << 16;
    QString chunk;
    chunk.reserve(kChunk + 512);
    auto flush = [&] {
        const QByteArray bytes = cp1252::encode(chunk);
        if (file.write(bytes) != bytes.size()) {
            throw Error(QStringLiteral("Cannot write file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
        }
        chunk.resize(0);  // keeps the reserved buffer
    };
    for (const QString& line : lines) {
        chunk += line;
        chunk += u"\r\n";
        if (chunk.size() >= kChunk) {
            flush();
        }
    }
    flush();
    if (!file.commit()) {
        throw Error(QStringLiteral("Cannot write file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}
