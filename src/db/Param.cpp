/*
 * Holds a parameter's text and its null and compared-only flags; each setter sets all three
 * together.
 */
#include "db/Param.h"

void Param::setAsString(const QString& value) {
    m_value = value;
    m_null = value.isEmpty();
    m_comparedOnly = false;
}

void Param::setAsComparedString(const QString& value) {
    m_value = value;
    m_null = false;
    m_comparedOnly = true;
}

void Param::Clear() {
    m_value.clear();
    m_null = true;
    m_comparedOnly = false;
}
