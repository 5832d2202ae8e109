/*
 * Exposes a LinesMemo to Qt accessibility as a read-only multi-line text, answering each query
 * from the memo's own offsets, line table and geometry. install registers a factory that builds a
 * LinesMemoAccessible for each LinesMemo object Qt asks about, plus an activation observer whose
 * flag, together with QAccessible::isActive, answers listening. Boundary queries (before, at,
 * after) convert only the lines around the offset into a TextStretch. Qt's inherited boundary
 * search then runs over that copy, and the offsets it finds are shifted back into the whole text.
 * Selection calls do nothing, and moving the caret scrolls the memo to that line.
 */
#include "app/LinesMemoAccessible.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <algorithm>

#include "app/LinesMemo.h"

namespace {

// Narrows a memo offset or count to the int that Qt's text interface uses: a negative value
// becomes 0, and anything past INT_MAX becomes INT_MAX.
int clampedInt(qsizetype value) {
    return static_cast<int>(std::clamp<qsizetype>(value, 0, INT_MAX));
}

// A stretch of the memo's text on its own, for the toolkit's boundary searches.
class TextStretch : public QAccessibleTextInterface {
  public:
    explicit TextStretch(QString text) : m_text(std::move(text)) {}
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // The inherited boundary searches read the stretch through this and characterCount, so offsets
    // they return are relative to the stretch's start.
    QString text(int startOffset, int endOffset) const override {
        return m_text.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return clampedInt(m_text.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = -1;
        return {};
    }

  private:
    QString m_text;
};

// Follows assistive technology being switched on and off: a reader attaching over the bus, or
// a program (or a test) switching it on by hand.
class Listening : public QAccessible::ActivationObserver {
  public:
    // Holds the last state Qt reported, and stays false until a report comes.
    void accessibilityActiveChanged(bool active) override { on = active; }
    bool on = false;
};

// Created once by install and shared by every memo. While it is null, listening rests on
// QAccessible::isActive alone.
Listening* g_listening = nullptr;

}  // namespace

void LinesMemoAccessible::install() {
    // Every later memo returns here, so the factory and the observer are installed only once.
    if (g_listening) {
        return;
    }
    QAccessible::installFactory(&LinesMemoAccessible::create);
    // Never removed: Qt may report a change while the program ends.
    g_listening = new Listening;
    QAccessible::installActivationObserver(g_listening);
}

bool LinesMemoAccessible::listening() {
    return QAccessible::isActive() || (g_listening && g_listening->on);
}

LinesMemoAccessible::LinesMemoAccessible(LinesMemo* memo)
    : QAccessibleWidget(memo, QAccessible::EditableText) {}

QAccessibleInterface* LinesMemoAccessible::create(const QString& className, QObject* object) {
    // Only a widget whose class name is LinesMemo gets this interface; any other object gets null
    // and is left to other factories.
    if (className == QLatin1String("LinesMemo") && object && object->isWidgetType()) {
        return new LinesMemoAccessible(static_cast<LinesMemo*>(object));
    }
    return nullptr;
}

LinesMemo* LinesMemoAccessible::memo() const {
    return static_cast<LinesMemo*>(widget());
}

QAccessible::State LinesMemoAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The role is EditableText, but the state marks it read-only and not editable.
    state.readOnly = true;
    state.editable = false;
    state.multiLine = true;
    return state;
}

QString LinesMemoAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) {
        // The Value text is the whole memo, converted in full.
        return memo()->text();
    }
    return QAccessibleWidget::text(t);
}

void* LinesMemoAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

// The memo offers nothing to select: what it shows is copied whole.
void LinesMemoAccessible::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
}

int LinesMemoAccessible::selectionCount() const {
    return 0;
}

void LinesMemoAccessible::addSelection(int, int) {}

void LinesMemoAccessible::removeSelection(int) {}

void LinesMemoAccessible::setSelection(int, int, int) {}

int LinesMemoAccessible::cursorPosition() const {
    // The caret is the first character of the top line in view, clamped into int.
    return clampedInt(memo()->caretOffset());
}

void LinesMemoAccessible::setCursorPosition(int position) {
    // With no lines there is no line for lineAt to give, so the call is ignored.
    if (memo()->lineCount() > 0) {
        memo()->scrollToLine(memo()->lineAt(position));
    }
}

QString LinesMemoAccessible::text(int startOffset, int endOffset) const {
    return memo()->text(startOffset, endOffset);
}

int LinesMemoAccessible::characterCount() const {
    return clampedInt(memo()->characterCount());
}

template <class Search>
QString LinesMemoAccessible::nearby(int offset, int* startOffset, int* endOffset,
                                    Search&& search) const {
    *startOffset = *endOffset = -1;
    const LinesMemo& m = *memo();
    if (m.lineCount() == 0) {
        return {};
    }
    // A negative offset stands for the end of the text.
    const qsizetype at = offset < 0 ? m.characterCount() : offset;
    // The line before, the line itself and the line after: a line held inside a stored line
    // (a lone line feed) or a word never reaches further.
    const qsizetype line = m.lineAt(at);
    const qsizetype from = m.lineStart(std::max<qsizetype>(line - 1, 0));
    const qsizetype to = line + 1 < m.lineCount() ? m.lineEnd(line + 1) + 1 : m.characterCount();
    const TextStretch stretch(m.text(from, std::min(to, m.characterCount())));
    // The search gets the offset within the stretch: offset 4 with from 0 stays 4.
    const QString found = search(stretch, clampedInt(at - from), startOffset, endOffset);
    // A search that found nothing leaves -1 in both, and these are returned unshifted.
    if (*startOffset >= 0) {
        *startOffset += clampedInt(from);
        *endOffset += clampedInt(from);
    }
    return found;
}

QString LinesMemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                              int* startOffset, int* endOffset) const {
    return nearby(offset, startOffset, endOffset, [type](auto& s, int at, int* b, int* e) {
        return s.QAccessibleTextInterface::textBeforeOffset(at, type, b, e);
    });
}

QString LinesMemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                             int* startOffset, int* endOffset) const {
    return nearby(offset, startOffset, endOffset, [type](auto& s, int at, int* b, int* e) {
        return s.QAccessibleTextInterface::textAfterOffset(at, type, b, e);
    });
}

QString LinesMemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type,
                                          int* startOffset, int* endOffset) const {
    // NoBoundary asks for the whole text, which no stretch holds, so it is answered from the memo
    // directly.
    if (type == QAccessible::NoBoundary) {
        *startOffset = 0;
        *endOffset = characterCount();
        return memo()->text();
    }
    return nearby(offset, startOffset, endOffset, [type](auto& s, int at, int* b, int* e) {
        return s.QAccessibleTextInterface::textAtOffset(at, type, b, e);
    });
}

QRect LinesMemoAccessible::characterRect(int offset) const {
    const LinesMemo& m = *memo();
    if (m.lineCount() == 0) {
        return {};
    }
    const qsizetype line = m.lineAt(offset);
    // The column is the offset within its line; the offset of the line feed after a line gives its
    // length as the column.
    const qsizetype column = offset - m.lineStart(line);
    const int left = m.columnX(line, column);
    const int right = m.columnX(line, column + 1);
    const QRect row = m.lineRect(line);
    // At least one pixel wide, so a line feed or an empty line still gets a box; the rectangle is
    // then mapped to screen coordinates.
    const QRect local(left, row.top(), std::max(right - left, 1), row.height());
    return QRect(m.viewport()->mapToGlobal(local.topLeft()), local.size());
}

int LinesMemoAccessible::offsetAtPoint(const QPoint& point) const {
    const LinesMemo& m = *memo();
    if (m.lineCount() == 0) {
        return -1;
    }
    const QPoint local = m.viewport()->mapFromGlobal(point);
    const qsizetype line = m.lineAtY(local.y());
    const qsizetype length = m.lineEnd(line) - m.lineStart(line);
    qsizetype column = 0;
    // Advances while the right edge of the character at column lies at or left of the point. With
    // characters starting at 0, 7 and 14, x = 10 gives column 1. A point past the last character
    // gives the line feed's offset.
    while (column < length && m.columnX(line, column + 1) <= local.x()) {
        ++column;
    }
    return clampedInt(m.lineStart(line) + column);
}

void LinesMemoAccessible::scrollToSubstring(int startIndex, int) {
    LinesMemo& m = *memo();
    if (m.lineCount() == 0) {
        return;
    }
    const qsizetype line = m.lineAt(startIndex);
    const QRect row = m.lineRect(line);
    // Scrolls only when the line is not wholly in view; the end index is not used.
    if (row.top() < 0 || row.bottom() >= m.viewport()->height()) {
        m.scrollToLine(line);
    }
}

QString LinesMemoAccessible::attributes(int, int* startOffset, int* endOffset) const {
    // One face and colour throughout.
    *startOffset = 0;
    *endOffset = characterCount();
    // One run over the whole text, with no attributes.
    return {};
}
