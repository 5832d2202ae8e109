#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

// Calls back on every event the watched object receives (paints during a run, say), and lets
// each go on to the object.
class EventWatch : public QObject {
  public:
    EventWatch(QObject* watched, std::function<void(QEvent*)> seen) : m_seen(std::move(seen)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        m_seen(event);
        return false;
    }

  private:
    std::function<void(QEvent*)> m_seen;
};
