#pragma once

#include <QString>
#include <QStringList>

// The chosen folder and the file name joined with the platform's separator. A folder text that
// already ends with a separator gets no second one.
QString collectionsFilePath(const QString& folder, const QString& fileName);

// Writes the lines to path, each followed by CR LF (the last one too), in Windows-1252 without
// a byte-order mark; a line feed inside a line is written as it stands. The file replaces any
// file of that name only once it has been written whole: a save that fails (a full disk, a
// folder that refuses the file) leaves no partial file behind and throws Error.
void saveCollectionsFile(const QString& path, const QStringList& lines);
