#include "app/PageControl.h"

#include <QTabBar>

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {}

QList<int> PageControl::visibleTabs() const {
    QList<int> tabs;
    for (int i = 0; i < count(); ++i) {
        if (isTabVisible(i)) {
            tabs << i;
        }
    }
    return tabs;
}

void PageControl::setTabVisible(int index, bool visible) {
    if (index < 0 || index >= count() || isTabVisible(index) == visible) {
        return;
    }
    if (!visible && index == currentIndex()) {
        // Move to the successor while the tab is still there, so that the tab bar never
        // picks one by its own rules.
        QList<int> tabs = visibleTabs();
        const qsizetype place = tabs.indexOf(index);
        tabs.removeAt(place);
        if (!tabs.isEmpty()) {
            setCurrentIndex(tabs[qMin(place, tabs.size() - 1)]);
        }
    }
    QTabWidget::setTabVisible(index, visible);
}

void PageControl::showPage(int index) {
    if (index >= 0 && index < count() && isTabVisible(index)) {
        setCurrentIndex(index);
    }
}
