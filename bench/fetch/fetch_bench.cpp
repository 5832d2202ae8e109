// Fetches every row of the administrative export query over 200,000 collections and reads
// every declared field as text, as the export does; isql-fb prints the same statement into
// /dev/null for comparison. With --unidirectional the query keeps only its current row, as a
// walk that never goes back can ask of it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "db/DataModule.h"
#include "db/FbClient.h"

namespace {

// 20,000 unloadings of kPerUnloading collections each give the 200,000 rows the exit check
// expects.
constexpr int kUnloadings = 20000;
constexpr int kPerUnloading = 10;

// Fills the administrative schema with 2,000 CLI_FOR rows and 50 routes, then DESCARGAS
// 1..kUnloadings dated MOD(I,30) days after 2024-01-01, each with kPerUnloading COLETA rows whose
// COL_SEQU runs 1..200,000 and whose producer code MOD(I*7+J,2000)+1 stays among the 2,000
// clients; every date falls inside the 2024 range queried below.
QString populateScript() {
    return QString(R"(
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
DECLARE J INTEGER;
BEGIN
  WHILE (I <= 2000) DO BEGIN
    INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, CLI_FANTASIA, CLI_CPF, CLI_ENDERECO, CLI_BAIRRO,
      CLI_CEP, CLI_OBSERVACAO, DIG_ALTERACAO, DIG_USUARIO, DIG_DATAHORA, DIG_ESTACAO)
    VALUES (:I, 'PRODUTOR ' || :I, 'FANTASIA ' || :I, LPAD(:I, 11, '0'), 'LINHA ' || :I,
      'INTERIOR', '98900000', 'PR' || :I, 0, 'IMPORTACAO', CURRENT_TIMESTAMP, 'ESTACAO');
    I = I + 1;
  END
  I = 1;
  WHILE (I <= 50) DO BEGIN
    INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (:I, 'ROTA ' || :I, 0);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= %1) DO BEGIN
    INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DES_HORAINICIO, DES_HORAFIM, DES_GORDURA,
      DES_ACIDEZ, DES_ALCOOL, DES_DENSIDADE, DES_SECO, DES_TEMPERATURA, DES_CRIOSCOPIA,
      DES_TOTALCARGA, DES_PLACA, DES_OBSERVACAO, DES_ANTIBIOTICO, DES_ALIZAROL, DES_ROTA,
      DIG_ALTERACAO, DIG_USUARIO, DIG_DATAHORA, DIG_ESTACAO)
    VALUES (:I, DATEADD(MOD(:I, 30) DAY TO DATE '2024-01-01'), '06:00:00', '09:30:00', 3.85,
      16.5, 0.25, 1031.2, 8.7, 4.5, '-0,531', 4500 + :I, 'IJK1234', 'sem ocorrencias', '1',
      '0', MOD(:I, 50) + 1, 0, 'BALANCA', CURRENT_TIMESTAMP, 'ESTACAO');
    J = 1;
    WHILE (J <= %2) DO BEGIN
      INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_MESANO, COL_QTDE,
        COL_DESCONTO, COL_DESCARGA, DIG_ALTERACAO, DIG_USUARIO, DIG_DATAHORA, DIG_ESTACAO)
      VALUES (1, (:I - 1) * %2 + :J, DATEADD(MOD(:I, 30) DAY TO DATE '2024-01-01'),
        MOD(:I * 7 + :J, 2000) + 1, '0124', 450.125, 0, :I, 0, 'COLETOR', CURRENT_TIMESTAMP,
        'ESTACAO');
      J = J + 1;
    END
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
)")
        .arg(kUnloadings)
        .arg(kPerUnloading);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool uniDirectional = app.arguments().contains("--unidirectional");
    QTemporaryDir dir;
    const QString path = dir.filePath("orvalen.fdb");
    std::printf("building %d rows...\n", kUnloadings * kPerUnloading);
    std::fflush(stdout);
    bench::createDatabase(path, true);
    // Output is discarded; a failing script throws and ends the benchmark before anything is
    // timed.
    bench::runIsql(path, populateScript());

    // The statement comes from a throwaway DataModule so isql runs exactly the SQL the query
    // holds, line for line.
    QString statement;
    {
        DataModule probe;
        for (const QString& line : probe.QExportaColetasADM.SQL().lines()) {
            statement += line + "\n";
        }
    }
    // isql takes yyyy-mm-dd literals here, while the query's parameters below take dd/mm/yyyy
    // strings; both cover the whole of 2024.
    statement.replace(":DATA1", "'2024-01-01'").replace(":DATA2", "'2024-12-31'");
    const double isqlSeconds = bench::runIsql(path, statement + ";\n");

    // The timer starts before the DataModule is built, so connecting, opening, fetching and
    // closing are all in the measured time.
    QElapsedTimer timer;
    timer.start();
    qint64 rows = 0;
    qint64 characters = 0;
    {
        DataModule dm;
        dm.BaseOrvalen.setDatabaseName(path);
        Query& q = dm.QExportaColetasADM;
        // Set before Open; with --unidirectional the query is asked to keep only its current row.
        q.setUniDirectional(uniDirectional);
        q.ParamByName("DATA1").setAsString("01/01/2024");
        q.ParamByName("DATA2").setAsString("31/12/2024");
        q.Open();
        // The embedded engine sorts the joined result inside this process: most of this is its own.
        std::printf("peak after the open (engine sort and cache): %.0f MB\n", bench::peakMb());
        // The field count is read once, then every field of every row is turned into text and its
        // length added, so the formatting work is done and its total is printed.
        const int fields = q.FieldCount();
        while (!q.Eof()) {
            for (int i = 0; i < fields; ++i) {
                characters += q.Fields(i).AsString().size();
            }
            ++rows;
            q.Next();
        }
        // Connections are closed inside the scope, before the timer is read, so closing is part of
        // the measured time.
        dm.closeAll();
    }
    const double ourSeconds = timer.nsecsElapsed() / 1e9;
    // Read after the walk and the close, so it is the highest resident memory the whole fetch
    // reached.
    const double peak = bench::peakMb();
    // Called only after the DataModule is destroyed, when no connection is left.
    shutdownClientLibrary();

    std::printf("rows kept: %s\n", uniDirectional ? "the current one" : "all");
    std::printf("rows fetched: %lld (%lld characters of text)\n", static_cast<long long>(rows),
                static_cast<long long>(characters));
    std::printf("isql-fb into /dev/null: %.2f s\n", isqlSeconds);
    std::printf("fetch and format:       %.2f s\n", ourSeconds);
    std::printf("RESULT ratio=%.2f peak_mb=%.0f\n", ourSeconds / isqlSeconds, peak);
    // Exit status 0 only when exactly kUnloadings * kPerUnloading rows came back.
    return rows == kUnloadings * kPerUnloading ? 0 : 1;
}
