/*
 * Runs a dataset's statement and keeps its rows in memory. The SQL text is parsed for named
 * parameters, prepared into a Statement only when the text really changed, and described into
 * columns that are checked against the declared fields. Open then binds parameters by the prepared
 * parameter types, executes, and fetches rows one at a time into the row store. All state lives in
 * DataSetImpl; parsedVersion and preparedVersion are compared with the SqlText version so repeated
 * opens skip work. Replaced statements are kept as spares keyed by their text. Each dataset
 * registers with its connection, which can release its statements and detach it.
 */
#include "db/DataSet.h"

#include <algorithm>

#include "db/Connection.h"
#include "db/DataSetImpl.h"
#include "db/RowCodec.h"
#include "db/SqlParameters.h"
#include "db/Transaction.h"
#include "db/ValueText.h"
#include "text/Cp1252.h"
#include "text/Error.h"

DataSet::DataSet(QString name) : m_impl(std::make_unique<DataSetImpl>()) {
    m_impl->name = std::move(name);
}

DataSet::~DataSet() {
    // Statements are dropped first, while the connection pointer still stands. detachFromDatabase
    // has already cleared that pointer when the connection went away earlier.
    releaseStatements();
    if (m_impl->database) {
        m_impl->database->unregisterDataSet(this);
    }
}

const QString& DataSet::name() const {
    return m_impl->name;
}

void DataSet::setDatabase(Connection* connection) {
    // Rebinding the same connection keeps the prepared statements.
    if (m_impl->database == connection) {
        return;
    }
    Close();
    // Prepared statements belong to the old attachment, so they go before the switch.
    releaseStatements();
    if (m_impl->database) {
        m_impl->database->unregisterDataSet(this);
    }
    m_impl->database = connection;
    if (connection) {
        connection->registerDataSet(this);
    }
}

Connection* DataSet::Database() const {
    return m_impl->database;
}

void DataSet::setTransaction(Transaction* transaction) {
    m_impl->transaction = transaction;
}

Transaction* DataSet::transaction() const {
    // An explicit transaction wins; with neither one nor a connection the result is null, and Open
    // fails with an Error.
    if (m_impl->transaction) {
        return m_impl->transaction;
    }
    return m_impl->database ? m_impl->database->defaultTransaction() : nullptr;
}

SqlText& DataSet::SQL() {
    return m_impl->sql;
}

const SqlText& DataSet::SQL() const {
    return m_impl->sql;
}

void DataSet::setDeclaredFields(std::vector<ColumnDef> fields) {
    m_impl->declared = std::move(fields);
    // The all-ones mark and an empty preparedText force the next Open to prepare and describe
    // again. The text can never be empty at that point, because Open refuses empty SQL.
    m_impl->preparedVersion = ~std::uint64_t(0);
    m_impl->preparedText.clear();
}

namespace {

FieldType fieldTypeOf(const XSQLVAR& var) {
    // The low bit of sqltype is Firebird's nullable flag, so nullable and non-nullable columns map
    // alike.
    switch (var.sqltype & ~1) {
        case SQL_SHORT:
            // A negative scale means a scaled decimal: NUMERIC with two decimals stored as
            // SQL_LONG has scale -2 and reads as Numeric.
            return var.sqlscale < 0 ? FieldType::Numeric : FieldType::SmallInt;
        case SQL_LONG:
            return var.sqlscale < 0 ? FieldType::Numeric : FieldType::Integer;
        case SQL_INT64:
            return var.sqlscale < 0 ? FieldType::Numeric : FieldType::BigInt;
        case SQL_BOOLEAN:
            return FieldType::SmallInt;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return FieldType::Double;
        case SQL_TEXT:
            return FieldType::Char;
        case SQL_VARYING:
            return FieldType::VarChar;
        case SQL_TYPE_DATE:
            return FieldType::Date;
        case SQL_TYPE_TIME:
            return FieldType::Time;
        case SQL_TIMESTAMP:
            return FieldType::Timestamp;
        case SQL_BLOB:
            // Subtype 1 is a text blob; every other subtype is binary.
            return var.sqlsubtype == 1 ? FieldType::TextBlob : FieldType::BinaryBlob;
        default:
            // Types not listed are read as VarChar.
            return FieldType::VarChar;
    }
}

void reparse(DataSetImpl& d) {
    if (d.parsedVersion == d.sql.version()) {
        return;
    }
    QStringList names;
    // names receives the placeholder names by position, which is how Open indexes
    // placeholderParams.
    d.parsedText = parseParameters(d.sql.Text(), names);
    d.placeholderParams.clear();
    // Names match case-insensitively, and existing Params keep their values across reparses.
    // ":DATA1 ... :data1" yields one Param and placeholderParams [0, 0]. Params are never removed,
    // even when the text stops using them.
    for (const QString& name : names) {
        int index = -1;
        for (size_t i = 0; i < d.params.size(); ++i) {
            if (d.params[i].name().compare(name, Qt::CaseInsensitive) == 0) {
                index = static_cast<int>(i);
                break;
            }
        }
        if (index < 0) {
            d.params.push_back(Param(name));
            index = static_cast<int>(d.params.size() - 1);
        }
        d.placeholderParams.push_back(index);
    }
    d.parsedVersion = d.sql.version();
}

void describeColumns(DataSet& owner, DataSetImpl& d) {
    const Statement& s = *d.statement;
    d.columns.clear();
    d.columns.reserve(static_cast<size_t>(s.columnCount()));
    for (int i = 0; i < s.columnCount(); ++i) {
        const XSQLVAR& v = s.column(i);
        ColumnInfo c;
        // The alias is trimmed of surrounding spaces before it is used as the field name.
        const QString base = QString::fromLatin1(v.aliasname, v.aliasname_length).trimmed();
        // A name already taken in the result gets 1, or the next number free.
        QString name = base;
        auto taken = [&](const QString& candidate) {
            for (const ColumnInfo& other : d.columns) {
                if (other.name.compare(candidate, Qt::CaseInsensitive) == 0) {
                    return true;
                }
            }
            return false;
        };
        // In the collection export both A.CAR_CODIGO and B.CAR_CODIGO are named CAR_CODIGO, so the
        // second becomes CAR_CODIGO1, or CAR_CODIGO2 if that is taken too.
        for (int n = 1; taken(name); ++n) {
            name = base + QString::number(n);
        }
        c.name = name;
        c.scale = v.sqlscale;
        c.type = fieldTypeOf(v);
        d.columns.push_back(c);
    }
    // Declared names are looked up among the renamed names, first match first. The declared
    // pointer aims into d.declared, which only setDeclaredFields replaces, and that also forces a
    // new describe.
    for (const ColumnDef& def : d.declared) {
        const QString& wanted = def.name;
        ColumnInfo* found = nullptr;
        for (ColumnInfo& c : d.columns) {
            if (c.name.compare(wanted, Qt::CaseInsensitive) == 0) {
                found = &c;
                break;
            }
        }
        if (!found) {
            // Throwing here leaves columns half set; Open catches it and drops the statement.
            throw Error(QStringLiteral("%1: campo '%2' não encontrado").arg(d.name, wanted));
        }
        if (!readableAs(def.type, found->type)) {
            throw Error(
                QStringLiteral("%1: tipo incompatível para o campo '%2'").arg(d.name, wanted));
        }
        found->type = def.type;
        found->declared = &def;
    }
    d.fields.clear();
    // Fields run parallel to columns, one per index, and are rebuilt on each describe.
    for (int i = 0; i < static_cast<int>(d.columns.size()); ++i) {
        d.fields.push_back(Field(&owner, i));
    }
}

bool fetchOne(DataSetImpl& d) {
    if (d.allFetched) {
        return false;
    }
    if (!d.statement->fetch()) {
        // Once the end is reached the cursor is closed, and later calls return false without
        // touching the statement.
        d.allFetched = true;
        d.statement->closeCursor();
        return false;
    }
    rowcodec::encodeFetched(*d.statement, d.scratch);
    // In forward-only mode the previous row is counted into passedRows and the store rewound, so
    // the store holds only the new row.
    if (d.uniDirectional && d.rows.count() > 0) {
        d.passedRows += d.rows.count();
        d.rows.rewind();
        // The new row may sit where the old one did: its column offsets are not the old ones.
        d.offsetsRow = -1;
    }
    d.rows.append(d.scratch.data(), d.scratch.size());
    return true;
}

// Makes the statement for `text` current: one prepared for it before, else a new one. The
// statement it replaces is kept for when its text comes back; the least recently used beyond
// a few is dropped.
void takePrepared(DataSetImpl& d, Transaction& tr, const QString& text) {
    constexpr size_t kSpareStatements = 4;
    std::unique_ptr<Statement> next;
    const auto found = std::find_if(d.spare.begin(), d.spare.end(),
                                    [&](const auto& spare) { return spare.text == text; });
    // A spare that is taken leaves the spare list.
    if (found != d.spare.end()) {
        next = std::move(found->statement);
        d.spare.erase(found);
    }
    // A prepared current statement is parked under its old text with its cursor closed. Past four
    // spares, the oldest one at the front is dropped.
    if (d.statement && d.statement->prepared()) {
        d.statement->closeCursor();
        d.spare.push_back({d.preparedText, std::move(d.statement)});
        if (d.spare.size() > kSpareStatements) {
            d.spare.front().statement->drop();
            d.spare.erase(d.spare.begin());
        }
    }
    if (next) {
        d.statement = std::move(next);
        return;
    }
    // A current statement that was never prepared is reused for the new prepare. A prepared one
    // was parked above, so a new Statement is made.
    if (!d.statement) {
        d.statement = std::make_unique<Statement>(*d.database);
    }
    d.statement->prepare(tr, d.parsedText, text);
}

// An opened dataset before its first row: empty, browsing, with nothing more to fetch when
// allFetched says so.
void startBrowsing(DataSetImpl& d, bool allFetched) {
    // Eof stays true and no row is current until the caller places the cursor.
    d.rows.clear();
    d.passedRows = 0;
    d.changes.clear();
    d.allFetched = allFetched;
    d.offsetsRow = -1;
    d.active = true;
    d.state = DataSetState::Browse;
    d.current = -1;
    d.eof = true;
}

}  // namespace

void DataSet::setAtMostOneRow(bool value) {
    m_impl->atMostOneRow = value;
}

bool DataSet::AtMostOneRow() const {
    return m_impl->atMostOneRow;
}

Param& DataSet::ParamByName(const QString& name) {
    // Parsing first makes every name in the current text findable. Params left over from older
    // texts are found too.
    reparse(*m_impl);
    for (Param& p : m_impl->params) {
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) {
            return p;
        }
    }
    throw Error(QStringLiteral("%1: parâmetro '%2' não encontrado").arg(m_impl->name, name));
}

void DataSet::Open() {
    open(true);
}

void DataSet::open(bool execute) {
    DataSetImpl& d = *m_impl;
    // An open dataset ignores new SQL until it is closed.
    if (d.active) {
        return;
    }
    if (d.sql.isEmpty() || d.sql.Text().trimmed().isEmpty()) {
        throw Error(QStringLiteral("%1: comando SQL vazio").arg(d.name));
    }
    if (!d.database) {
        throw Error(QStringLiteral("%1: sem banco de dados").arg(d.name));
    }
    if (!d.database->Connected()) {
        // A closed connection is attached on demand; a failed attach throws from here.
        d.database->Open();
    }
    Transaction* tr = transaction();
    if (!tr) {
        throw Error(QStringLiteral("%1: sem transação").arg(d.name));
    }
    if (!tr->Active()) {
        tr->StartTransaction();
    }
    reparse(d);
    // A fresh statement is unprepared, so the check below always prepares it.
    if (!d.statement) {
        d.statement = std::make_unique<Statement>(*d.database);
    }
    if (d.preparedVersion != d.sql.version() || !d.statement->prepared()) {
        // Callers rewrite the same text before every use (the import's "... = 0" select): only
        // a text that really differs is prepared again.
        const QString text = d.sql.Text();
        // When the version changed but the text is the same and the statement is prepared, only
        // preparedVersion is updated.
        if (!d.statement->prepared() || text != d.preparedText) {
            // Marked unprepared during the attempt, so a throw from takePrepared or
            // describeColumns leaves the next Open to prepare again.
            d.preparedVersion = ~std::uint64_t(0);
            takePrepared(d, *tr, text);
            try {
                describeColumns(*this, d);
            } catch (...) {
                // Not kept for this text: the next Open prepares and checks it again.
                d.statement->drop();
                throw;
            }
            d.preparedText = text;
        }
        d.preparedVersion = d.sql.version();
    }
    if (!execute) {
        // Opened this way, the dataset has columns but no rows and nothing to fetch.
        startBrowsing(d, true);
        return;
    }

    // Parameters take the prepared parameter's type: dates are read in the dairy's form.
    Statement& s = *d.statement;
    std::vector<QByteArray> storage;
    std::vector<std::int64_t> numbers;
    // Capacity for two numbers per parameter plus two, and one byte buffer per parameter, so
    // appends within that never reallocate.
    numbers.reserve(static_cast<size_t>(s.paramCount()) * 2 + 2);
    storage.reserve(static_cast<size_t>(s.paramCount()));
    for (int i = 0; i < s.paramCount(); ++i) {
        // placeholderParams maps the prepared parameter at position i to its Param.
        const Param& p = d.params[static_cast<size_t>(d.placeholderParams[static_cast<size_t>(i)])];
        Value v;
        // A null Param binds an empty Value.
        if (!p.IsNull()) {
            const XSQLVAR& described = s.describedParam(i);
            const FieldType type = fieldTypeOf(described);
            if (p.comparedOnly() && isTextType(type)) {
                QByteArray bytes = cp1252::encode(p.AsString());
                // A compared-only text longer than the column's declared length in CP1252 bytes is
                // left unset and binds as an empty Value.
                if (bytes.size() <= described.sqllen) {
                    v = textValue(std::move(bytes), FieldType::VarChar);
                }
            } else if (type == FieldType::Date || type == FieldType::Time ||
                       type == FieldType::Timestamp || isTextType(type)) {
                // Dates, times and text are parsed from the Param's text by the described type and
                // scale.
                v = valueFromText(p.AsString(), type, described.sqlscale);
            } else {
                // Every other type, numbers included, is sent as CP1252 VarChar text.
                v = textValue(cp1252::encode(p.AsString()), FieldType::VarChar);
            }
        }
        bindValue(s, i, v, *tr, storage, numbers);
    }
    // Only a select can use the single-row exchange; other statements always take execute.
    const bool singleton = d.atMostOneRow && s.isSelect();
    // executeSingleton reports whether a row came back; the plain path never has one yet.
    const bool singletonRow = singleton ? s.executeSingleton(*tr) : (s.execute(*tr), false);

    // A non-select or a singleton has nothing left to fetch.
    startBrowsing(d, !s.isSelect() || singleton);
    if (singletonRow) {
        rowcodec::encodeFetched(s, d.scratch);
        d.rows.append(d.scratch.data(), d.scratch.size());
    } else {
        fetchOne(d);
    }
    d.current = d.rows.count() > 0 ? 0 : -1;
    d.eof = d.rows.count() == 0;
}

void DataSet::Close() {
    DataSetImpl& d = *m_impl;
    if (d.statement) {
        // Only the cursor is closed; the statement stays prepared, so reopening the same text
        // skips the prepare.
        d.statement->closeCursor();
    }
    d.rows.clear();
    d.passedRows = 0;
    d.changes.clear();
    d.editBuffer.clear();
    d.active = false;
    d.allFetched = false;
    d.eof = true;
    d.current = -1;
    d.offsetsRow = -1;
    d.state = DataSetState::Inactive;
}

bool DataSet::Active() const {
    return m_impl->active;
}

DataSetState DataSet::State() const {
    return m_impl->state;
}

void DataSet::setUniDirectional(bool value) {
    DataSetImpl& d = *m_impl;
    // Setting the current value is accepted even on an open dataset.
    if (value == d.uniDirectional) {
        return;
    }
    if (d.active) {
        throw Error(QStringLiteral("%1: operação em conjunto de dados aberto").arg(d.name));
    }
    if (value && d.editable) {
        throw Error(QStringLiteral("%1: conjunto de dados editável não pode ser unidirecional")
                        .arg(d.name));
    }
    d.uniDirectional = value;
}

bool DataSet::UniDirectional() const {
    return m_impl->uniDirectional;
}

void DataSet::First() {
    DataSetImpl& d = *m_impl;
    if (!d.active) {
        throw Error(QStringLiteral("%1: operação em conjunto de dados fechado").arg(d.name));
    }
    // passedRows grows only in forward-only mode, once a row has been dropped.
    if (d.passedRows > 0) {
        throw Error(
            QStringLiteral("%1: conjunto de dados unidirecional não volta ao primeiro registro")
                .arg(d.name));
    }
    d.current = d.rows.count() > 0 ? 0 : -1;
    d.eof = d.rows.count() == 0;
}

void DataSet::Next() {
    DataSetImpl& d = *m_impl;
    if (!d.active) {
        throw Error(QStringLiteral("%1: operação em conjunto de dados fechado").arg(d.name));
    }
    if (d.eof) {
        return;
    }
    // Rows already in the store come first; after that one more is fetched. In forward-only mode
    // fetchOne leaves one row, so current becomes 0.
    if (d.current + 1 < d.rows.count()) {
        ++d.current;
    } else if (fetchOne(d)) {
        d.current = d.rows.count() - 1;
    } else {
        d.eof = true;
    }
}

bool DataSet::Eof() const {
    return m_impl->eof;
}

void DataSet::FetchAll() {
    DataSetImpl& d = *m_impl;
    if (!d.active) {
        throw Error(QStringLiteral("%1: operação em conjunto de dados fechado").arg(d.name));
    }
    if (d.uniDirectional) {
        throw Error(
            QStringLiteral("%1: conjunto de dados unidirecional não guarda todos os registros")
                .arg(d.name));
    }
    while (fetchOne(d)) {
    }
}

int DataSet::RecordCount() const {
    // Counts fetched rows only, including those dropped in forward-only mode.
    return m_impl->passedRows + m_impl->rows.count();
}

int DataSet::RecNo() const {
    return m_impl->current < 0 ? -1 : m_impl->passedRows + m_impl->current;
}

int DataSet::FieldCount() const {
    return static_cast<int>(m_impl->columns.size());
}

Field& DataSet::Fields(int index) {
    // Negative indexes and indexes from FieldCount upward throw Error.
    if (index < 0 || index >= FieldCount()) {
        throw Error(QStringLiteral("%1: índice de campo fora dos limites (%2)")
                        .arg(m_impl->name)
                        .arg(index));
    }
    return m_impl->fields[static_cast<size_t>(index)];
}

Field* DataSet::FindField(const QString& name) {
    // The first name matching case-insensitively wins; fields share column indexes.
    for (size_t i = 0; i < m_impl->columns.size(); ++i) {
        if (m_impl->columns[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            return &m_impl->fields[i];
        }
    }
    return nullptr;
}

Field& DataSet::FieldByName(const QString& name) {
    if (Field* f = FindField(name)) {
        return *f;
    }
    throw Error(QStringLiteral("%1: campo '%2' não encontrado").arg(m_impl->name, name));
}

void DataSet::releaseStatements() noexcept {
    if (m_impl->statement) {
        m_impl->statement->drop();
        m_impl->statement.reset();
    }
    for (auto& spare : m_impl->spare) {
        spare.statement->drop();
    }
    m_impl->spare.clear();
    // With nothing prepared left, the next Open prepares and describes again.
    m_impl->preparedVersion = ~std::uint64_t(0);
    m_impl->preparedText.clear();
}

void DataSet::detachFromDatabase() noexcept {
    // No unregistering here: the connection calls this as it goes away.
    releaseStatements();
    m_impl->database = nullptr;
}
