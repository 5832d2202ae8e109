#include "app/Memo.h"

#include <QTextBlock>

namespace {

// The text document ends a paragraph at either character, so inside a line they are held as
// characters it keeps: the line separator (shown as a break within the line) and a
// private-use stand-in for the carriage return.
constexpr QChar kHeldLineFeed = QChar::LineSeparator;
constexpr QChar kHeldCarriageReturn = QChar(0xE00D);

}  // namespace

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {}

void Memo::appendLine(const QString& line) {
    for (QString part : line.split(QStringLiteral("\r\n"))) {
        part.replace(QChar('\n'), kHeldLineFeed);
        part.replace(QChar('\r'), kHeldCarriageReturn);
        appendPlainText(part);
    }
    m_appended = true;
}

QStringList Memo::lines() const {
    QStringList result;
    const QTextDocument* doc = document();
    // An empty document is one empty block: no line at all, unless an empty line was added.
    if (doc->isEmpty() && !m_appended) {
        return result;
    }
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        text.replace(kHeldLineFeed, QChar('\n'));
        text.replace(kHeldCarriageReturn, QChar('\r'));
        result << text;
    }
    return result;
}

void Memo::clearLines() {
    clear();
    m_appended = false;
}
