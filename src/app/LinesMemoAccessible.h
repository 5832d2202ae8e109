#pragma once

#include <QAccessibleWidget>

class LinesMemo;

// What assistive technology finds in the export memo: a read-only multi-line text, offered as
// a read-only text edit offers its own, read from the memo's stored lines. The caret stands on
// the first line in view. The memo itself tells of cleared and appended lines (LinesMemo).
class LinesMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit LinesMemoAccessible(LinesMemo* memo);

    // Makes the memo known to Qt's accessibility; each memo calls it, the first one does it.
    static void install();
    // True while assistive technology is on: only then is it worth telling it of changes.
    static bool listening();

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

  private:
    static QAccessibleInterface* create(const QString& className, QObject* object);
    LinesMemo* memo() const;
    // Runs one of the toolkit's boundary searches over the lines around offset only, so that
    // reading a line or a word of a long export does not convert all of it.
    template <class Search>
    QString nearby(int offset, int* startOffset, int* endOffset, Search&& search) const;
};
