#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

#include "text/AtomicFile.h"

// The chosen folder and the file name joined with the platform's separator. A folder text that
// already ends with a separator gets no second one.
QString collectionsFilePath(const QString& folder, const QString& fileName);

// The collections file while it is being written. Lines go, each followed by CR LF, in
// Windows-1252 without a byte-order mark (a line feed inside a line is written as it stands),
// to a temporary file beside the final one; commit() syncs it and renames it over any file of
// that name only once it is whole. A writer destroyed before commit() (a failed run, a full
// disk, a stop) leaves no file behind. Failures throw Error with the system's reason.
class CollectionsFileWriter {
  public:
    explicit CollectionsFileWriter(const QString& path);
    CollectionsFileWriter(const CollectionsFileWriter&) = delete;
    CollectionsFileWriter& operator=(const CollectionsFileWriter&) = delete;

    const QString& path() const { return m_path; }
    void writeLine(const QString& line);
    // A line already in Windows-1252, written as it stands.
    void writeEncodedLine(QByteArrayView line);
    void commit();

  private:
    // Ends the line just put in the buffer, and hands the buffer to the file once it is full.
    void endLine();
    void flush();
    // Runs a step of the file's write; a failure comes out as the Error the operator sees.
    template <typename Step>
    void reported(Step step);

    QString m_path;
    std::optional<AtomicFile> m_file;
    QByteArray m_pending;
};

// Writes the lines as the whole collections file at path (see CollectionsFileWriter).
void saveCollectionsFile(const QString& path, const QStringList& lines);
