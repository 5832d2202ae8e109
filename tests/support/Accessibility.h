#pragma once

#include <QString>

class QObject;

// Assistive technology switched on for a scope, as when a screen reader attaches to the
// running program: controls that tell a reader of their changes only while one listens do so.
// Offscreen there is no bus to carry the notices; what a reader reads is asked of the
// controls' accessibility interfaces below.
class AssistiveTechnologyOn {
  public:
    AssistiveTechnologyOn();
    ~AssistiveTechnologyOn();
    AssistiveTechnologyOn(const AssistiveTechnologyOn&) = delete;
    AssistiveTechnologyOn& operator=(const AssistiveTechnologyOn&) = delete;
};

// What Qt's accessibility interfaces give of a control: its whole text, its name.
QString accessibleText(QObject* object);
QString accessibleName(QObject* object);
