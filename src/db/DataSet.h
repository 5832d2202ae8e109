#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "db/SqlText.h"
#include "db/TableLayouts.h"

class Connection;
class Transaction;
class DataSet;
struct DataSetImpl;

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

// A named parameter (":NAME" in the statement).
class Param {
  public:
    const QString& name() const { return m_name; }
    // Converted by the prepared parameter's type: dates read as dd/mm/yyyy, text encoded with
    // the connection's code page, anything else left to the server. Empty text is NULL.
    void setAsString(const QString& value);
    void Clear();
    bool IsNull() const { return m_null; }
    const QString& AsString() const { return m_value; }

    explicit Param(QString name) : m_name(std::move(name)) {}

  private:
    QString m_name;
    QString m_value;
    bool m_null = true;
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

// A select statement whose rows are fetched into memory and read through Fields. The base of
// both the read-only query and the editable dataset.
class DataSet {
  public:
    explicit DataSet(QString name);
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    const QString& name() const;
    void setDatabase(Connection* connection);
    Connection* Database() const;
    void setTransaction(Transaction* transaction);
    // The transaction named for it, else its connection's default transaction.
    Transaction* transaction() const;

    SqlText& SQL();
    const SqlText& SQL() const;

    // Declared fields: checked against the result at Open (missing column or a type that
    // cannot be read as declared fails naming the column); editable datasets write only these.
    void setDeclaredFields(std::vector<ColumnDef> fields);

    Param& ParamByName(const QString& name);

    // Opens the connection and starts the transaction when needed, prepares when the text
    // changed, binds, executes and makes the first row current. Does nothing when open.
    void Open();
    void Close();
    bool Active() const;
    DataSetState State() const;

    void First();
    void Next();
    bool Eof() const;
    void FetchAll();
    int RecordCount() const;  // rows fetched so far; all of them after FetchAll
    int RecNo() const;        // current row, from 0

    int FieldCount() const;
    Field& Fields(int index);
    Field& FieldByName(const QString& name);  // unknown name: Error
    Field* FindField(const QString& name);

    // For the connection: drop prepared statements before it detaches, and forget it when it
    // goes away first.
    virtual void releaseStatements() noexcept;
    void detachFromDatabase() noexcept;

  protected:
    DataSetImpl& impl() { return *m_impl; }
    const DataSetImpl& impl() const { return *m_impl; }

  private:
    friend class Field;
    friend class Param;
    friend class EditableDataSet;
    std::unique_ptr<DataSetImpl> m_impl;
};

using Query = DataSet;
