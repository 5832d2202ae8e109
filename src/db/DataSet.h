#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "db/Field.h"
#include "db/Param.h"
#include "db/SqlText.h"
#include "db/TableLayouts.h"

class Connection;
class Transaction;
struct DataSetImpl;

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

    // Forward-only: only the current row is kept, so one walk over a large result needs the
    // memory of a single row. Next drops the row it leaves. First is allowed only while no row
    // has been dropped (later it throws Error: the rows passed are gone); FetchAll throws Error;
    // RecordCount and RecNo still count within the whole result. Set only while closed; an
    // editable dataset refuses it. Off by default.
    void setUniDirectional(bool value);
    bool UniDirectional() const;

    // The select returns at most one row, as a lookup by key does: Open then brings the row
    // back in the same exchange with the server as the execution, and a second row is the
    // server's error. Off by default; kept until changed.
    void setAtMostOneRow(bool value);
    bool AtMostOneRow() const;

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
    // Open; without `execute`, the select is only prepared (for its columns) and the dataset
    // opens on no row.
    void open(bool execute);
    DataSetImpl& impl() { return *m_impl; }
    const DataSetImpl& impl() const { return *m_impl; }

  private:
    friend class Field;
    friend class Param;
    friend class EditableDataSet;
    std::unique_ptr<DataSetImpl> m_impl;
};

using Query = DataSet;
