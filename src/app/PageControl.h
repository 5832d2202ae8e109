#pragma once

#include <QTabWidget>

// Pages whose tabs can be hidden. Hiding the tab of the page being shown moves to the page
// whose tab then stands at the same place (the last visible tab when it was the last one),
// and a page whose tab is hidden cannot be shown.
class PageControl : public QTabWidget {
    Q_OBJECT

  public:
    explicit PageControl(QWidget* parent = nullptr);

    void setTabVisible(int index, bool visible);
    // Shows the page at index when its tab is visible; otherwise nothing changes.
    void showPage(int index);
    // Indexes of the pages whose tabs are visible, in tab order.
    QList<int> visibleTabs() const;
};
