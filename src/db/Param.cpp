#include "db/Param.h"

void Param::setAsString(const QString& value) {
    m_value = value;
    m_null = value.isEmpty();
}

void Param::Clear() {
    m_value.clear();
    m_null = true;
}
