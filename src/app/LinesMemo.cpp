#include "app/LinesMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr int kMargin = 2;
constexpr int kRefreshMs = 50;

// What the screen shows of a line: breaks held inside it are drawn as blanks.
QString shown(QString line) {
    line.replace(QChar('\r'), QChar(' '));
    line.replace(QChar('\n'), QChar(' '));
    return line;
}

}  // namespace

LinesMemo::LinesMemo(QWidget* parent) : QAbstractScrollArea(parent) {
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &LinesMemo::refresh);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void LinesMemo::appendLine(const QString& line) {
    m_lines.append(line);
    if (!m_refreshTimer.isActive()) {
        m_refreshTimer.start();
    }
}

void LinesMemo::clearLines() {
    m_lines.clear();
    m_measured = 0;
    m_widest = 0;
    refresh();
}

int LinesMemo::lineHeight() const {
    return fontMetrics().height();
}

int LinesMemo::visibleLines() const {
    return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight());
}

void LinesMemo::refresh() {
    m_refreshTimer.stop();
    const QFontMetrics metrics = fontMetrics();
    for (; m_measured < m_lines.size(); ++m_measured) {
        m_widest = std::max(m_widest, metrics.horizontalAdvance(shown(m_lines[m_measured])));
    }
    QScrollBar* v = verticalScrollBar();
    // A memo scrolled to its end follows new lines, as a text memo does when lines are added.
    const bool following = v->value() >= v->maximum();
    const int lines = static_cast<int>(std::min<qsizetype>(m_lines.size(), INT_MAX));
    v->setRange(0, std::max(0, lines - visibleLines()));
    v->setPageStep(visibleLines());
    v->setSingleStep(1);
    if (following) {
        v->setValue(v->maximum());
    }
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, m_widest + 2 * kMargin - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(metrics.averageCharWidth() * 4);
    viewport()->update();
}

void LinesMemo::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype last = std::min<qsizetype>(m_lines.size(), first + visibleLines() + 1);
    const int x = kMargin - horizontalScrollBar()->value();
    for (qsizetype i = first; i < last; ++i) {
        const int y = kMargin + static_cast<int>(i - first) * height + ascent;
        painter.drawText(x, y, shown(m_lines[i]));
    }
}

void LinesMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    refresh();
}

void LinesMemo::scrollContentsBy(int, int) {
    viewport()->update();
}

void LinesMemo::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        // Nothing to select line by line: both give the whole export to the clipboard.
        QApplication::clipboard()->setText(m_lines.join(QStringLiteral("\r\n")));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(0);
    } else if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}
