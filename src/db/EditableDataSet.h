#pragma once

#include "db/DataSet.h"

// A select statement whose rows are changed in memory (Edit, Insert, Post) and written back by
// ApplyUpdates with the insert and modify statements. A change that fails stays cached with
// every change after it, and is sent again by the next ApplyUpdates; Close discards them.
class EditableDataSet : public DataSet {
  public:
    explicit EditableDataSet(QString name);
    ~EditableDataSet() override;

    SqlText& SelectSQL() { return SQL(); }
    SqlText& InsertSQL() { return m_insertSql; }
    SqlText& ModifySQL() { return m_modifySql; }
    SqlText& DeleteSQL() { return m_deleteSql; }
    SqlText& RefreshSQL() { return m_refreshSql; }

    // The table the statements write and its key column: they name the row in an error on a
    // row that another connection holds.
    void setTable(QString table, QString keyColumn) {
        m_table = std::move(table);
        m_keyColumn = std::move(keyColumn);
    }

    // Opens on no row, without asking the server for the rows of the select (prepared once,
    // for its columns): for a dataset opened only to insert a new row into.
    void OpenForInsert();

    void Edit();
    void Insert();
    // Required declared fields must hold a value: Error naming the field, row stays in edit.
    void Post();
    void Cancel();
    // A row that another connection holds is waited for as the transaction's lock time-out
    // and its HeldRowWait say.
    void ApplyUpdates();
    int cachedChangeCount() const;
    // Drops the cached change of row `row` (used after a failed insert that must not poison
    // later applies).
    void discardCachedChange(int row);

    void releaseStatements() noexcept override;

  private:
    struct ApplyStatements;
    std::unique_ptr<ApplyStatements> m_apply;
    SqlText m_insertSql;
    SqlText m_modifySql;
    SqlText m_deleteSql;
    SqlText m_refreshSql;
    QString m_table;
    QString m_keyColumn;
};
