#pragma once

#include <QString>
#include <initializer_list>

#include "db/DbError.h"
#include "import/ImportCounts.h"
#include "import/LineLookup.h"

class ImportView;
class DataSet;
struct DataModule;

// What the steps of one import run share: the window, the databases and the audit values that
// every written row carries.
struct ImportContext {
    ImportView& view;
    DataModule& db;
    QString estacao;  // DIG_ESTACAO, the machine's name, asked once per run
    // A simulation sends every write as a real run does but never commits: what later lines
    // look up must find what earlier lines wrote.
    bool simulation = false;
    ImportCounts counts{};
    LineAnswers answers{};  // of the line under way

    // PTAB on BaseOrvalen, its failure message shown in the window.
    QString ptab(const QString& tabela, const QString& campo, const QString& condicao);
    // The audit columns of the row being written: DIG_USUARIO (the import's name for that
    // table), DIG_DATAHORA now, DIG_ESTACAO and DIG_ALTERACAO 0.
    void stampAudit(DataSet& dataSet, const QString& digUsuario) const;
    // The end of an accepted line, and of a run that a line ended: the commit-retaining of
    // TROrvalen when something was written since the last one. A simulation leaves it out so the
    // line's writes stay in the transaction its end rolls back.
    void commitLine();
};

// A column that the producers' file does not carry, and the text a new row gets there.
struct ColumnDefault {
    const char* column;
    const char* value;
};

// The administrative system keeps these columns up to date itself (bank account, price,
// telephones, limits): a stored value is the dairy's and stays; only a column that holds NULL,
// a new row's among them, gets its default.
void fillNullColumns(DataSet& dataSet, std::initializer_list<ColumnDefault> defaults);

// A quoted SQL text literal for a condition built from the file's text. Apostrophes are doubled
// so a name such as D'OESTE is compared as written instead of ending the literal early.
QString sqlLiteral(const QString& text);

// Stations importing into one database at the same time can take, between our lookup and our
// insert, the key we were about to write: our insert then waits for their commit and fails on
// the primary key. The step runs again from its lookup, which now sees their row; after a few
// tries the error ends the run as any other would.
constexpr int kKeyTakenAttempts = 3;

template <class Step>
auto retryWhenKeyTaken(Step&& step) {
    for (int attempt = 1;; ++attempt) {
        try {
            return step();
        } catch (const DbError& e) {
            if (!e.keyViolation() || attempt == kKeyTakenAttempts) {
                throw;
            }
        }
    }
}
