#pragma once

#include <QString>
#include <utility>

// A named parameter (":NAME" in the statement).
class Param {
  public:
    const QString& name() const { return m_name; }
    // Converted by the prepared parameter's type: dates read as dd/mm/yyyy, text encoded with
    // the connection's code page, anything else left to the server. Empty text is NULL.
    void setAsString(const QString& value);
    // A text only compared with a text column (a lookup's condition): sent as it is, empty
    // text included; one longer than the column can hold can equal no stored value, and is
    // sent as NULL instead of failing on its length.
    void setAsComparedString(const QString& value);
    bool comparedOnly() const { return m_comparedOnly; }
    void Clear();
    bool IsNull() const { return m_null; }
    const QString& AsString() const { return m_value; }

    explicit Param(QString name) : m_name(std::move(name)) {}

  private:
    QString m_name;
    QString m_value;
    bool m_null = true;
    bool m_comparedOnly = false;
};
