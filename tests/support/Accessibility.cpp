/*
 * Switches Qt accessibility on for the lifetime of an AssistiveTechnologyOn, and reads a control's
 * text or name through its accessibility interface, giving a marked placeholder when the control
 * offers none.
 */
#include "Accessibility.h"

#include <QAccessible>

AssistiveTechnologyOn::AssistiveTechnologyOn() {
    QAccessible::setActive(true);
}

AssistiveTechnologyOn::~AssistiveTechnologyOn() {
    QAccessible::setActive(false);
}

QString accessibleText(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    QAccessibleTextInterface* text = iface ? iface->textInterface() : nullptr;
    // Reads from offset 0 to characterCount, so the whole text.
    return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

QString accessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}
