#pragma once

#include <QString>

#include "db/TableLayouts.h"

class DataSet;

// A column of the current row.
class Field {
  public:
    const QString& FieldName() const;
    FieldType DataType() const;
    bool IsNull() const;
    QString AsString() const;   // NULL: empty
    int AsInteger() const;      // NULL: 0
    double AsFloat() const;     // NULL: 0
    double AsDateTime() const;  // days since 30/12/1899; NULL: 0

    // Only on a row in Edit or Insert.
    void setAsString(const QString& value);  // empty text stores NULL
    void setAsInteger(int value);            // into a text column: its decimal text
    void setAsFloat(double value);
    void setAsDateTime(double value);
    void Clear();

    // Made by the dataset for each column of its result.
    Field(DataSet* owner, int index) : m_owner(owner), m_index(index) {}

  private:
    DataSet* m_owner;
    int m_index;
};
