/*
 * Lays out a row of QLabel panels across the widget: widths parsed from panelWidths fix every
 * panel but the last, which gets whatever remains. setPanelWidths rebuilds all labels and carries
 * texts over by position. layoutPanels places them again on each resize of the bar. Docking
 * installs an event filter on the parent, so each parent resize moves the bar to the parent's
 * bottom edge at full width.
 */
#include "app/StatusBar.h"

#include <QEvent>
#include <QLabel>

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    // An empty width list still makes the one stretching panel.
    setPanelWidths(QString());
}

QString StatusBar::panelWidths() const {
    QStringList parts;
    for (int w : m_widths) {
        parts << QString::number(w);
    }
    return parts.join(',');
}

void StatusBar::setPanelWidths(const QString& widths) {
    QStringList texts;
    for (QLabel* panel : m_panels) {
        // Texts are saved before the labels go: going from "100,200" (3 panels) to "100" (2
        // panels) keeps the first two texts and drops the third.
        texts << panel->text();
    }
    qDeleteAll(m_panels);
    m_panels.clear();
    m_widths.clear();
    for (const QString& part : widths.split(',', Qt::SkipEmptyParts)) {
        // A part that is not a number gives a width of 0.
        m_widths << part.trimmed().toInt();
    }
    // Runs to m_widths.size() inclusive, to add the trailing panel.
    for (qsizetype i = 0; i <= m_widths.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
        panel->setTextFormat(Qt::PlainText);
        if (i < texts.size()) {
            panel->setText(texts[i]);
        }
        panel->show();
        m_panels << panel;
    }
    layoutPanels();
}

void StatusBar::setDocked(bool docked) {
    if (m_docked == docked) {
        return;
    }
    m_docked = docked;
    // Without a parent only the flag changes. Docking places the bar at once rather than at the
    // parent's next resize.
    if (parentWidget()) {
        if (docked) {
            parentWidget()->installEventFilter(this);
            dock();
        } else {
            parentWidget()->removeEventFilter(this);
        }
    }
}

QString StatusBar::panelText(int panel) const {
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

void StatusBar::setPanelText(int panel, const QString& text) {
    if (panel >= 0 && panel < m_panels.size()) {
        m_panels[panel]->setText(text);
    }
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (m_docked && watched == parentWidget() && event->type() == QEvent::Resize) {
        dock();
    }
    return QWidget::eventFilter(watched, event);
}

void StatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanels();
}

void StatusBar::dock() {
    const QWidget* parent = parentWidget();
    setGeometry(0, parent->height() - height(), parent->width(), height());
}

void StatusBar::layoutPanels() {
    int left = 0;
    for (qsizetype i = 0; i < m_panels.size(); ++i) {
        // The last panel takes the rest: a bar 500 wide with "100,200" gives it 200, and never a
        // negative width.
        const int w = i < m_widths.size() ? m_widths[i] : qMax(0, width() - left);
        m_panels[i]->setGeometry(left, 0, w, height());
        left += w;
    }
}
