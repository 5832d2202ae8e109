/*
 * Shows a long, growing list of text lines in a scroll area without keeping a QString per line.
 * appendLine packs each line as one-byte-per-character text into large shared blocks and records
 * where it starts; every lookup, drawing and copy decodes from those bytes. Lines and character
 * offsets are related by counting one separator per earlier line, which gives the positions used
 * by assistive technology. Appends only start a short single-shot timer, so a burst of lines leads
 * to one refresh. That refresh measures the new lines, resets the scroll ranges, repaints and
 * announces the added text to a listening reader.
 */
#include "app/LinesMemo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "app/LinesMemoAccessible.h"
#include "text/Cp1252.h"

namespace {

constexpr int kMargin = 2;
constexpr int kRefreshMs = 50;
// Large enough that a run of 200,000 lines fills a few dozen blocks, small enough that the
// unused end of the last one does not matter.
constexpr qsizetype kBlockBytes = 1 << 20;

// What the screen shows of a line: breaks held inside it are drawn as blanks.
QString shown(QByteArrayView bytes) {
    QString line = cp1252::decode(bytes.data(), bytes.size());
    line.replace(QChar('\r'), QChar(' '));
    line.replace(QChar('\n'), QChar(' '));
    return line;
}

int clampedInt(qsizetype value) {
    return static_cast<int>(std::clamp<qsizetype>(value, 0, INT_MAX));
}

}  // namespace

LinesMemo::LinesMemo(QWidget* parent) : QAbstractScrollArea(parent) {
    LinesMemoAccessible::install();
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &LinesMemo::refresh);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    measure(0);
}

void LinesMemo::appendLine(const QString& line) {
    // One byte per UTF-16 unit at most: the room is reserved, then cut to what was written.
    const qsizetype room = line.size();
    if (m_blocks.empty() ||
        m_blocks.back().bytes.capacity() - m_blocks.back().bytes.size() < room) {
        // The new block records the byte count and line count before it, which blockOf and
        // bytesBefore use to place any line.
        m_blocks.push_back({QByteArray(), m_bytes, lineCount()});
        // A line longer than a block still gets a block large enough for it.
        m_blocks.back().bytes.reserve(std::max(kBlockBytes, room));
    }
    QByteArray& block = m_blocks.back().bytes;
    const qsizetype offset = block.size();
    block.resize(offset + room);
    const qsizetype written = cp1252::encodeInto(line, block.data() + offset);
    block.truncate(offset + written);
    // The offset is relative to its block, so it stays small however much text the memo holds.
    m_offsets.push_back(static_cast<quint32>(offset));
    m_bytes += written;
    if (!m_refreshTimer.isActive()) {
        m_refreshTimer.start();
    }
}

void LinesMemo::clearLines() {
    // A listening reader keeps its own copy of the text and is told what leaves it: once a run.
    if (m_announced > 0 && LinesMemoAccessible::listening()) {
        QAccessibleTextRemoveEvent removed(this, 0, text(0, lineEnd(m_announced - 1)));
        QAccessible::updateAccessibility(&removed);
    }
    m_announced = 0;
    m_blocks.clear();
    m_offsets.clear();
    m_bytes = 0;
    m_measured = 0;
    m_widest = 0;
    refresh();
}

size_t LinesMemo::blockOf(qsizetype index) const {
    const auto after =
        std::upper_bound(m_blocks.begin(), m_blocks.end(), index,
                         [](qsizetype i, const Block& block) { return i < block.firstLine; });
    // upper_bound finds the first block starting after index; the one before it holds the line.
    // This needs at least one block and an index below lineCount().
    return static_cast<size_t>(after - m_blocks.begin()) - 1;
}

qint64 LinesMemo::bytesBefore(qsizetype index) const {
    return m_blocks[blockOf(index)].start + m_offsets[static_cast<size_t>(index)];
}

QByteArrayView LinesMemo::encodedLine(qsizetype index) const {
    const size_t b = blockOf(index);
    const Block& block = m_blocks[b];
    const qsizetype begin = m_offsets[static_cast<size_t>(index)];
    const bool lastInBlock = index + 1 == lineCount() ||
                             (b + 1 < m_blocks.size() && m_blocks[b + 1].firstLine == index + 1);
    const qsizetype end =
        lastInBlock ? block.bytes.size() : m_offsets[static_cast<size_t>(index + 1)];
    return QByteArrayView(block.bytes.constData() + begin, end - begin);
}

QString LinesMemo::line(qsizetype index) const {
    const QByteArrayView bytes = encodedLine(index);
    return cp1252::decode(bytes.data(), bytes.size());
}

qsizetype LinesMemo::characterCount() const {
    // One separator sits between each pair of lines, so lines "ab" and "cde" give 5 + 1 = 6
    // characters.
    return lineCount() == 0 ? 0 : m_bytes + lineCount() - 1;
}

qsizetype LinesMemo::lineStart(qsizetype index) const {
    return bytesBefore(index) + index;
}

qsizetype LinesMemo::lineEnd(qsizetype index) const {
    return lineStart(index) + encodedLine(index).size();
}

qsizetype LinesMemo::lineAt(qsizetype offset) const {
    // The last line whose start is at or before offset.
    qsizetype low = 0;
    qsizetype high = lineCount();
    while (high - low > 1) {
        const qsizetype middle = low + (high - low) / 2;
        if (lineStart(middle) <= offset) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

QString LinesMemo::text(qsizetype start, qsizetype end) const {
    start = std::max<qsizetype>(start, 0);
    end = std::min(end, characterCount());
    QString result;
    if (start >= end) {
        return result;
    }
    result.reserve(end - start);
    for (qsizetype i = lineAt(start); i < lineCount() && lineStart(i) < end; ++i) {
        const QByteArrayView bytes = encodedLine(i);
        // The range may begin or end in the middle of a line, so only the overlapping bytes are
        // decoded.
        const qsizetype from = std::max<qsizetype>(start - lineStart(i), 0);
        const qsizetype to = std::min<qsizetype>(end - lineStart(i), bytes.size());
        if (from < to) {
            result += cp1252::decode(bytes.data() + from, to - from);
        }
        // The separator at position lineEnd(i) is copied only when it lies inside [start, end), so
        // a range ending on a line's last character takes no newline.
        if (lineEnd(i) >= start && lineEnd(i) < end) {
            result += QChar('\n');
        }
    }
    return result;
}

int LinesMemo::lineHeight() const {
    return fontMetrics().height();
}

int LinesMemo::visibleLines() const {
    return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight());
}

qsizetype LinesMemo::topLine() const {
    return verticalScrollBar()->value();
}

qsizetype LinesMemo::caretOffset() const {
    return lineCount() == 0 ? 0 : lineStart(topLine());
}

void LinesMemo::scrollToLine(qsizetype index) {
    // Scroll bar values are int, so line numbers outside that range are clamped to 0 or INT_MAX.
    verticalScrollBar()->setValue(clampedInt(index));
}

QRect LinesMemo::lineRect(qsizetype index) const {
    const int height = lineHeight();
    const int y = kMargin + clampedInt(index - topLine()) * height;
    return QRect(kMargin - horizontalScrollBar()->value(), y, std::max(m_widest, 1), height);
}

qsizetype LinesMemo::lineAtY(int y) const {
    const qsizetype index = topLine() + (y - kMargin) / lineHeight();
    // With no lines this gives 0; otherwise a point above or below the text picks the first or
    // last line.
    return std::clamp<qsizetype>(index, 0, std::max<qsizetype>(lineCount() - 1, 0));
}

int LinesMemo::columnX(qsizetype index, qsizetype column) const {
    // The width is measured on the drawn text, so breaks inside a line count as the blanks shown
    // on screen.
    const QString drawn = shown(encodedLine(index));
    return kMargin - horizontalScrollBar()->value() +
           fontMetrics().horizontalAdvance(drawn.left(column));
}

void LinesMemo::measure(qsizetype from) {
    // Measuring from 0 rebuilds the per-byte width table, which depends on the font, and starts
    // the widest width again.
    if (from == 0) {
        const QFontMetricsF metrics(font());
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            const QString drawn = shown(QByteArrayView(&c, 1));
            m_advance[static_cast<size_t>(byte)] =
                static_cast<float>(metrics.horizontalAdvance(drawn.front()));
        }
        m_widest = 0;
    }
    for (qsizetype i = from; i < lineCount(); ++i) {
        float width = 0;
        // The width is a sum of single-character advances with no kerning. paintEvent widens
        // m_widest if a drawn line turns out wider.
        for (const char c : encodedLine(i)) {
            width += m_advance[static_cast<unsigned char>(c)];
        }
        m_widest = std::max(m_widest, static_cast<int>(std::ceil(width)));
    }
    m_measured = lineCount();
}

void LinesMemo::updateHorizontalRange() {
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, m_widest + 2 * kMargin - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(fontMetrics().averageCharWidth() * 4);
}

void LinesMemo::refresh() {
    m_refreshTimer.stop();
    measure(m_measured);
    QScrollBar* v = verticalScrollBar();
    // A memo scrolled to its end follows new lines, as a text memo does when lines are added.
    const bool following = v->value() >= v->maximum();
    v->setRange(0, std::max(0, clampedInt(lineCount()) - visibleLines()));
    v->setPageStep(visibleLines());
    v->setSingleStep(1);
    if (following) {
        v->setValue(v->maximum());
    }
    updateHorizontalRange();
    viewport()->update();
    announce();
}

void LinesMemo::announce() {
    if (m_announced == lineCount()) {
        return;
    }
    // Nobody listening: a reader that starts later asks for the whole text anyway.
    if (!LinesMemoAccessible::listening()) {
        m_announced = lineCount();
        return;
    }
    // The new text starts at the end of the last announced line, so it begins with the separator
    // before the first new line. After "ab" and "cde", from is lineEnd(1) = 6.
    const qsizetype from = m_announced == 0 ? 0 : lineEnd(m_announced - 1);
    QAccessibleTextInsertEvent inserted(this, clampedInt(from), text(from, characterCount()));
    // The count is updated before the event is sent, so a nested refresh cannot announce the same
    // lines twice.
    m_announced = lineCount();
    QAccessible::updateAccessibility(&inserted);
}

void LinesMemo::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetrics metrics = fontMetrics();
    const int height = lineHeight();
    const qsizetype first = topLine();
    const qsizetype last = std::min<qsizetype>(lineCount(), first + visibleLines() + 1);
    const int x = kMargin - horizontalScrollBar()->value();
    const int widest = m_widest;
    for (qsizetype i = first; i < last; ++i) {
        const int y = kMargin + static_cast<int>(i - first) * height + metrics.ascent();
        const QString drawn = shown(encodedLine(i));
        painter.drawText(x, y, drawn);
        // m_widest grows only for lines actually drawn. The horizontal range is reset only when it
        // changed.
        m_widest = std::max(m_widest, metrics.horizontalAdvance(drawn));
    }
    if (m_widest != widest) {
        updateHorizontalRange();
    }
}

void LinesMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    refresh();
}

void LinesMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measure(0);
        refresh();
    }
}

void LinesMemo::scrollContentsBy(int, int) {
    viewport()->update();
    if (LinesMemoAccessible::listening()) {
        // The start of the top visible line is reported as the caret, so a reader follows the
        // scroll.
        QAccessibleTextCursorEvent moved(this, clampedInt(caretOffset()));
        QAccessible::updateAccessibility(&moved);
    }
}

void LinesMemo::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        // Nothing to select line by line: both give the whole export to the clipboard.
        QString whole;
        // The reservation counts two characters of CRLF per line.
        whole.reserve(m_bytes + 2 * lineCount());
        for (qsizetype i = 0; i < lineCount(); ++i) {
            if (i > 0) {
                // The clipboard gets CRLF between lines and no break after the last.
                whole += u"\r\n";
            }
            whole += line(i);
        }
        QApplication::clipboard()->setText(whole);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Home and Ctrl+End jump to the first and last page; other keys keep the scroll
        // area's handling.
        verticalScrollBar()->setValue(0);
    } else if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}
