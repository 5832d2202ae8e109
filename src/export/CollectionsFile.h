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

// The path of the file named one second later (coletas05032016_140709.csv gives
// coletas05032016_140710.csv, 23:59:59 gives the next day's 00:00:00); empty when the path does
// not end in a name of that pattern.
QString nextSecondsPath(const QString& path);

// The collections file while it is being written. Lines go, each followed by CR LF, in
// Windows-1252 without a byte-order mark (a line feed inside a line is written as it stands),
// to a temporary file beside the final one; commit() syncs it and, once it is whole, gives it
// its name only where no file has that name. Another station's export of the same second keeps
// its file: a name that is taken is followed by the next second's, up to kNameTries names, after
// which the run ends with an error and nothing written. A writer destroyed before commit() (a
// failed run, a full disk, a stop) leaves no file behind. Failures throw Error with the system's
// reason.
class CollectionsFileWriter {
  public:
    explicit CollectionsFileWriter(const QString& path);
    CollectionsFileWriter(const CollectionsFileWriter&) = delete;
    CollectionsFileWriter& operator=(const CollectionsFileWriter&) = delete;

    const QString& path() const { return m_path; }
    void writeLine(const QString& line);
    // A line already in Windows-1252, written as it stands.
    void writeEncodedLine(QByteArrayView line);
    // Returns the path the file was given: path(), or a later second's.
    QString commit();

    static constexpr int kNameTries = 60;

  private:
    // Ends the line just put in the buffer, and hands the buffer to the file once it is full.
    void endLine();
    void flush();
    // Runs a step of the file's write; a failure comes out as the Error the operator sees.
    template <typename Step>
    void reported(const QString& path, Step step);

    QString m_path;
    std::optional<AtomicFile> m_file;
    QByteArray m_pending;
};

// Writes the lines as the whole collections file at path, or at the first later second's name
// that is free (see CollectionsFileWriter); returns the path written.
QString saveCollectionsFile(const QString& path, const QStringList& lines);
