/*
 * Keeps a statement's text as lines, and every edit bumps the version.
 */
#include "db/SqlText.h"

#include <QRegularExpression>

void SqlText::Clear() {
    m_lines.clear();
    ++m_version;
}

void SqlText::Add(const QString& line) {
    m_lines.append(line);
    ++m_version;
}

void SqlText::setText(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    m_lines = text.split(lineBreak);
    // A trailing line break leaves an empty last piece, which is dropped. So "a\nb\n" becomes two
    // lines, and Text() gives "a\r\nb\r\n" with no extra blank line.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty()) {
        m_lines.removeLast();
    }
    ++m_version;
}

QString SqlText::Text() const {
    QString text;
    for (const QString& line : m_lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}
