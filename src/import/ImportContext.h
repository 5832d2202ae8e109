#pragma once

#include <QString>

class ImportView;
class DataSet;
struct DataModule;

// What the steps of one import run share: the window, the databases and the audit values that
// every written row carries.
struct ImportContext {
    ImportView& view;
    DataModule& db;
    QString estacao;  // DIG_ESTACAO, the machine's name, asked once per run

    // PTAB on BaseOrvalen, its failure message shown in the window.
    QString ptab(const QString& tabela, const QString& campo, const QString& condicao);
    // The audit columns of the row being written: DIG_USUARIO (the import's name for that
    // table), DIG_DATAHORA now, DIG_ESTACAO and DIG_ALTERACAO 0.
    void stampAudit(DataSet& dataSet, const QString& digUsuario) const;
};

// A quoted SQL text literal for a condition built from the file's text. Apostrophes are doubled
// so a name such as D'OESTE is compared as written instead of ending the literal early.
QString sqlLiteral(const QString& text);
