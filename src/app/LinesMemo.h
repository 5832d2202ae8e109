#pragma once

#include <QAbstractScrollArea>
#include <QStringList>
#include <QTimer>

// The export page's read-only memo. It holds its lines in a list and paints only the lines in
// view, so an export of 200,000 records neither fills a text document nor repaints for every
// line: the display catches up with the list a few times a second while the run goes on.
// Lines are kept exactly as added (a lone CR or LF stays inside its line).
class LinesMemo : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit LinesMemo(QWidget* parent = nullptr);

    void appendLine(const QString& line);
    const QStringList& lines() const { return m_lines; }
    void clearLines();
    bool isReadOnly() const { return true; }
    // Brings the display up to date with the list now (scroll ranges, follow the end).
    void refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    int lineHeight() const;
    int visibleLines() const;

    QStringList m_lines;
    qsizetype m_measured = 0;  // lines whose width is in m_widest
    int m_widest = 0;
    QTimer m_refreshTimer;
};
