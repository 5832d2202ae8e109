#pragma once

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/EditableDataSet.h"
#include "db/Transaction.h"

// The two connections, their transactions and the six datasets the window owns for the whole
// run, bound and set up the way the import and the export expect them. Members are declared so
// that the datasets go first and the connections (which commit on close) last.
struct DataModule {
    DataModule();
    ~DataModule();

    Connection BaseDadosColeta;
    Connection BaseOrvalen;
    Transaction TR;
    Transaction TROrvalen;

    Query QConsulta;
    Query QExportaColetasADM;
    EditableDataSet DTClifor;
    EditableDataSet DTProdutores;
    EditableDataSet DTRotas;
    Query QExportaColetas;

    // Program exit: close both connections, committing what their transactions hold.
    void closeAll() noexcept;
};
