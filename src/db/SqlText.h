#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// A statement kept as a list of lines. The text sent to the server is every line followed by
// CR LF; the version changes on every edit so the owner knows when to re-prepare and re-read
// its parameters.
class SqlText {
  public:
    void Clear();
    void Add(const QString& line);
    // Replaces the whole text; it is split into lines at CR LF, LF or CR.
    void setText(const QString& text);
    QString Text() const;
    const QStringList& lines() const { return m_lines; }
    int Count() const { return static_cast<int>(m_lines.size()); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    std::uint64_t version() const { return m_version; }

  private:
    QStringList m_lines;
    std::uint64_t m_version = 0;
};
