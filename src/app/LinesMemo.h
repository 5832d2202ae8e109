#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTimer>
#include <array>
#include <vector>

// The export page's read-only memo. It holds its lines as the file holds them, in
// Windows-1252, packed one after another in large blocks; only what is shown (the lines in
// view), copied or read by assistive technology is turned into text. So an export of 200,000
// records neither fills a text document nor repaints for every line: the display catches up
// a few times a second while the run goes on. Lines are kept exactly as added (a lone CR or LF
// stays inside its line); a character the code page cannot hold is kept as the "?" the file
// gets.
//
// For assistive technology the memo is one text: the lines joined by line feeds, one character
// per stored byte, so a text offset is found from the line table without converting anything.
class LinesMemo : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit LinesMemo(QWidget* parent = nullptr);

    void appendLine(const QString& line);
    void clearLines();
    qsizetype lineCount() const { return static_cast<qsizetype>(m_offsets.size()); }
    // A line as stored; valid until the memo next changes.
    QByteArrayView encodedLine(qsizetype index) const;
    QString line(qsizetype index) const;
    bool isReadOnly() const { return true; }
    // Brings the display up to date with the lines now (scroll ranges, follow the end), and
    // tells assistive technology what changed since it was last told.
    void refresh();

    // The text as assistive technology reads it.
    qsizetype characterCount() const;
    // Offset of the first character of a line, and of the line feed (or the end) after it.
    qsizetype lineStart(qsizetype index) const;
    qsizetype lineEnd(qsizetype index) const;
    // The line holding offset; the line feed after a line belongs to that line.
    qsizetype lineAt(qsizetype offset) const;
    QString text(qsizetype start, qsizetype end) const;
    QString text() const { return text(0, characterCount()); }
    // The first line in view, which is where a reader's caret stands.
    qsizetype topLine() const;
    qsizetype caretOffset() const;
    void scrollToLine(qsizetype index);
    // Where a line is drawn, in the viewport's coordinates, and the line drawn at a height.
    QRect lineRect(qsizetype index) const;
    qsizetype lineAtY(int y) const;
    // Horizontal position, in the viewport, of the character at column of a line.
    int columnX(qsizetype index, qsizetype column) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

  private:
    // A block and the lines that start in it; a line never spans two blocks.
    struct Block {
        QByteArray bytes;
        qint64 start;         // bytes of the lines in the blocks before
        qsizetype firstLine;  // index of its first line
    };

    int lineHeight() const;
    int visibleLines() const;
    void measure(qsizetype from);
    void updateHorizontalRange();
    void announce();
    size_t blockOf(qsizetype index) const;
    // Bytes of the lines before this one.
    qint64 bytesBefore(qsizetype index) const;

    std::vector<Block> m_blocks;
    std::vector<quint32> m_offsets;  // each line's start in its block
    qint64 m_bytes = 0;
    // Width of each byte's character in the current face; a line is as wide as the sum of its
    // characters, give or take the kerning of a pair, which painting corrects.
    std::array<float, 256> m_advance{};
    qsizetype m_measured = 0;  // lines whose width is in m_widest
    int m_widest = 0;
    qsizetype m_announced = 0;  // lines assistive technology has been told of
    QTimer m_refreshTimer;
};
