/*
 * Keeps an editable dataset's row changes in memory and writes them to the database on
 * ApplyUpdates. Edit decodes the current row into the edit buffer, Insert starts an all-null one,
 * and Post encodes the buffer into the row store and records a cached change naming the row and,
 * for a modification, the row as read. ApplyUpdates sorts the changes by row, binds each
 * statement's parameters from the current or the read values, executes it and drops the change
 * only once it succeeded. The three write statements are prepared on first use and again whenever
 * their text's version changes.
 */
#include "db/EditableDataSet.h"

#include <QElapsedTimer>
#include <algorithm>

#include "db/Connection.h"
#include "db/DataSetImpl.h"
#include "db/DbError.h"
#include "db/RowCodec.h"
#include "db/SqlParameters.h"
#include "db/Transaction.h"
#include "db/ValueText.h"
#include "text/Error.h"

// The insert, modify and delete statements, each prepared once per text.
struct EditableDataSet::ApplyStatements {
    // One write statement, the text version it was prepared for and its parameter names, where
    // names[i] is read as the name of parameter i; the all-ones version forces a prepare on first
    // use.
    struct Prepared {
        std::unique_ptr<Statement> statement;
        std::uint64_t version = ~std::uint64_t(0);
        QStringList names;
    };
    Prepared insert;
    Prepared modify;
    Prepared remove;
};

EditableDataSet::EditableDataSet(QString name)
    : DataSet(std::move(name)), m_apply(std::make_unique<ApplyStatements>()) {
    // Cached changes refer to the rows as read: they must all stay in memory.
    impl().editable = true;
}

EditableDataSet::~EditableDataSet() {
    EditableDataSet::releaseStatements();
}

// Resetting each version makes the next ApplyUpdates prepare the statement again before it runs.
void EditableDataSet::releaseStatements() noexcept {
    for (auto* p : {&m_apply->insert, &m_apply->modify, &m_apply->remove}) {
        if (p->statement) {
            p->statement->drop();
            p->statement.reset();
        }
        p->version = ~std::uint64_t(0);
    }
    DataSet::releaseStatements();
}

namespace {

void requireBrowse(const DataSetImpl& d) {
    if (!d.active) {
        throw Error(QStringLiteral("%1: operação em conjunto de dados fechado").arg(d.name));
    }
}

}  // namespace

void EditableDataSet::OpenForInsert() {
    open(false);
}

void EditableDataSet::Edit() {
    DataSetImpl& d = impl();
    requireBrowse(d);
    // A pending edit or insert keeps its buffer and values untouched.
    if (d.state == DataSetState::Edit || d.state == DataSetState::Insert) {
        return;
    }
    if (d.current < 0) {
        throw Error(QStringLiteral("%1: não há registro para editar").arg(d.name));
    }
    // One Value per column, in column order, so editBuffer[i] matches columns[i].
    const char* row = d.rows.row(d.current);
    std::vector<std::uint32_t> offsets;
    rowcodec::offsets(row, static_cast<int>(d.columns.size()), offsets);
    d.editBuffer.clear();
    for (std::uint32_t at : offsets) {
        d.editBuffer.push_back(rowcodec::decode(row + at));
    }
    d.state = DataSetState::Edit;
}

void EditableDataSet::Insert() {
    DataSetImpl& d = impl();
    requireBrowse(d);
    // A pending edit is posted first; if that Post throws, the new insert never starts.
    if (d.state == DataSetState::Edit || d.state == DataSetState::Insert) {
        Post();
    }
    // Every column starts as an empty Value, so Post rejects a required declared column left
    // unset.
    d.editBuffer.assign(d.columns.size(), Value{});
    d.state = DataSetState::Insert;
}

void EditableDataSet::Post() {
    DataSetImpl& d = impl();
    if (d.state != DataSetState::Edit && d.state != DataSetState::Insert) {
        return;
    }
    for (size_t i = 0; i < d.columns.size(); ++i) {
        const ColumnInfo& c = d.columns[i];
        // The check runs before anything is encoded, so a refusal leaves the buffer, the state and
        // the stored row unchanged.
        if (c.declared && c.declared->required && d.editBuffer[i].kind == Value::Null) {
            throw Error(QStringLiteral("Campo '%1' deve ter um valor").arg(c.name));
        }
    }
    rowcodec::encodeValues(d.editBuffer, d.scratch);
    if (d.state == DataSetState::Insert) {
        // The new row goes to the end and becomes current; its change has no old row because
        // nothing was read from the database.
        d.rows.append(d.scratch.data(), d.scratch.size());
        d.current = d.rows.count() - 1;
        d.changes.push_back({CachedChange::Inserted, d.current, nullptr});
    } else {
        // Taken before the replace, so a first modification records the row as it stood before
        // this Post.
        const char* before = d.rows.row(d.current);
        d.rows.replace(d.current, d.scratch.data(), d.scratch.size());
        // Example: a row inserted and then edited keeps its Inserted change, so ApplyUpdates sends
        // one insert with the final values.
        const auto existing =
            std::find_if(d.changes.begin(), d.changes.end(),
                         [&](const CachedChange& c) { return c.row == d.current; });
        // A row changed twice keeps its first kind and the values it was read with.
        if (existing == d.changes.end()) {
            d.changes.push_back({CachedChange::Modified, d.current, before});
        }
    }
    // The offsets cached for the old bytes no longer fit; -1 makes the next read recompute them.
    d.offsetsRow = -1;
    d.editBuffer.clear();
    d.eof = false;
    d.state = DataSetState::Browse;
}

void EditableDataSet::Cancel() {
    DataSetImpl& d = impl();
    if (d.state == DataSetState::Edit || d.state == DataSetState::Insert) {
        d.editBuffer.clear();
        d.state = DataSetState::Browse;
    }
}

int EditableDataSet::cachedChangeCount() const {
    return static_cast<int>(impl().changes.size());
}

void EditableDataSet::discardCachedChange(int row) {
    DataSetImpl& d = impl();
    const auto it = std::find_if(d.changes.begin(), d.changes.end(),
                                 [&](const CachedChange& c) { return c.row == row; });
    // A row with no cached change is left as it is.
    if (it == d.changes.end()) {
        return;
    }
    const bool inserted = it->kind == CachedChange::Inserted;
    d.changes.erase(it);
    // Example: erasing row 2 makes changes on rows 3 and 5 refer to rows 2 and 4; a current row
    // past the new end moves to the last row, or to -1 when none remain.
    if (inserted) {
        // A row that never reached the database leaves the dataset with its change.
        d.rows.erase(row);
        for (CachedChange& c : d.changes) {
            if (c.row > row) {
                --c.row;
            }
        }
        if (d.current >= d.rows.count()) {
            d.current = d.rows.count() - 1;
        }
        d.offsetsRow = -1;
    }
}

void EditableDataSet::ApplyUpdates() {
    DataSetImpl& d = impl();
    requireBrowse(d);
    Post();
    // With nothing cached the transaction is neither needed nor started.
    if (d.changes.empty()) {
        return;
    }
    Transaction* tr = transaction();
    if (!tr) {
        throw Error(QStringLiteral("%1: sem transação").arg(d.name));
    }
    if (!tr->Active()) {
        tr->StartTransaction();
    }
    // Changes go out in row order; stability keeps equal rows in the order they were recorded.
    std::stable_sort(d.changes.begin(), d.changes.end(),
                     [](const CachedChange& a, const CachedChange& b) { return a.row < b.row; });

    std::vector<std::uint32_t> currentOffsets;
    std::vector<std::uint32_t> oldOffsets;
    while (!d.changes.empty()) {
        // A copy, because the change leaves the cache only after its statement succeeds; any throw
        // below leaves it at the front.
        const CachedChange change = d.changes.front();
        ApplyStatements::Prepared& prepared =
            change.kind == CachedChange::Inserted   ? m_apply->insert
            : change.kind == CachedChange::Modified ? m_apply->modify
                                                    : m_apply->remove;
        SqlText& text = change.kind == CachedChange::Inserted   ? m_insertSql
                        : change.kind == CachedChange::Modified ? m_modifySql
                                                                : m_deleteSql;
        if (text.isEmpty()) {
            throw Error(QStringLiteral("%1: comando de atualização vazio").arg(d.name));
        }
        if (!prepared.statement) {
            prepared.statement = std::make_unique<Statement>(*d.database);
        }
        // The text changed since the last prepare, or the statement is no longer prepared.
        if (prepared.version != text.version() || !prepared.statement->prepared()) {
            prepared.names.clear();
            const QString parsed = parseParameters(text.Text(), prepared.names);
            prepared.statement->prepare(*tr, parsed, text.Text());
            prepared.version = text.version();
        }

        const char* row = d.rows.row(change.row);
        // An inserted row has no read values, so its OLD_ parameters take the current ones.
        const char* oldRow = change.oldRow ? change.oldRow : row;
        rowcodec::offsets(row, static_cast<int>(d.columns.size()), currentOffsets);
        rowcodec::offsets(oldRow, static_cast<int>(d.columns.size()), oldOffsets);
        // Names match case-insensitively; -1 when no column has the name.
        auto columnIndex = [&](const QString& name) {
            for (size_t i = 0; i < d.columns.size(); ++i) {
                if (d.columns[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                    return static_cast<int>(i);
                }
            }
            return -1;
        };

        Statement& s = *prepared.statement;
        std::vector<QByteArray> storage;
        std::vector<std::int64_t> numbers;
        numbers.reserve(static_cast<size_t>(s.paramCount()) * 2 + 2);
        storage.reserve(static_cast<size_t>(s.paramCount()));
        for (int i = 0; i < s.paramCount(); ++i) {
            const QString& name = prepared.names[i];
            // OLD_CODE binds CODE as read from the database; a name matching no column binds an
            // empty Value.
            const bool old = name.startsWith("OLD_", Qt::CaseInsensitive);
            const int column = columnIndex(old ? name.mid(4) : name);
            Value v;
            if (column >= 0) {
                const char* source = old ? oldRow + oldOffsets[static_cast<size_t>(column)]
                                         : row + currentOffsets[static_cast<size_t>(column)];
                v = rowcodec::decode(source);
            }
            bindValue(s, i, v, *tr, storage, numbers);
        }
        // A failure leaves this change and those after it cached for the next ApplyUpdates.
        bool waited = false;
        // Each attempt times its own wait. Errors other than a held row are rethrown at once; a
        // held row is rethrown when the lock wait ran out and HeldRowWait does not ask for another
        // try, otherwise the statement runs again.
        for (;;) {
            QElapsedTimer waiting;
            waiting.start();
            try {
                s.execute(*tr);
                break;
            } catch (DbError& e) {
                if (!e.rowHeld()) {
                    throw;
                }
                // The key is taken from the row as read, so the error names the row another
                // connection holds.
                const int keyColumn = columnIndex(m_keyColumn);
                if (keyColumn >= 0) {
                    e.setRow(m_table,
                             textOf(rowcodec::decode(oldRow + oldOffsets[size_t(keyColumn)]),
                                    nullptr, nullptr));
                }
                // The other transaction ended while we waited: the row is free, or holds its
                // committed change, which the same statement now writes over.
                if (tr->lockWaitRanOut(waiting.elapsed()) &&
                    !(tr->heldRowWait() && tr->heldRowWait()->waitAgain(e))) {
                    throw;
                }
                waited = true;
            }
        }
        // Only a write that had to wait tells HeldRowWait the row came free.
        if (waited && tr->heldRowWait()) {
            tr->heldRowWait()->rowFree();
        }
        // Success is the only way a change leaves the cache.
        d.changes.erase(d.changes.begin());
    }
}
