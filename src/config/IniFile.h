#pragma once

#include <QString>
#include <optional>

// A profile file of [sections] and key=value lines, CR LF line ends, names matched without
// regard to case. A file is written back in the encoding it was read in: UTF-16 LE or UTF-8
// when it starts with that byte-order mark, UTF-8 when its bytes are well-formed UTF-8 (plain
// ASCII included), else Windows-1252, as a file copied from a Windows station. A new file is
// UTF-8, and a Windows-1252 file becomes UTF-8 once it is given a value the code page cannot
// hold: no value is ever stored as a question mark.
class IniFile {
  public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // The value (quotes around it removed, at most 2047 characters) or def when the file,
    // the section or the key is missing or the file cannot be read. Never touches the file.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;

    // Creates the file, the section or the key as needed and keeps every other line in place.
    // A key that already holds the value (as a read gives it back, though not cut short) leaves
    // the file untouched: not rewritten, so it needs no right to write and keeps its time.
    // The file is replaced whole or not at all (a link is followed to the file it names).
    // Throws Error("Unable to write to <path>"), with the system's reason after it when a
    // step of the write failed.
    void WriteString(const QString& section, const QString& key, const QString& value);

  private:
    QString m_path;
};

// rezeziruvi.ini in the folder of the program file (never the working directory).
QString configFilePath();

// The same reading over a text already decoded, for a file of the station's own kept in another
// encoding (the login file is UTF-8): the value as ReadString returns it, nullopt when the
// section or the key is missing.
std::optional<QString> profileValue(const QString& text, const QString& section,
                                    const QString& key);
bool profileHasSection(const QString& text, const QString& section);
