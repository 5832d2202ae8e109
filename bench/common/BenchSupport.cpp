/*
 * Helpers the benchmarks share, all of them driving isql-fb as a child process. createDatabase
 * reads a DDL file and passes CREATE DATABASE plus that DDL to runIsql. collectionLoadsScript
 * builds the EXECUTE BLOCK that fills a collection database. isqlQuerySeconds puts dates into a
 * select and times it twice through runIsql. runIsql throws std::runtime_error when isql cannot
 * start, exits nonzero or reports "Statement failed", so a caller stops at the first failing
 * script; peakMb reads the calling process's own high-water mark of resident memory, which isql's
 * memory never enters.
 */
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <stdexcept>

namespace bench {

// Picks the admin DDL or the collection DDL from the directory the build defines as
// INTEGRACAO_SQL_DIR, and throws instead of returning an empty script when the file cannot be
// opened.
static QString ddl(bool admin) {
    QFile f(QStringLiteral(INTEGRACAO_SQL_DIR) + (admin ? "/orvalen.sql" : "/coleta.sql"));
    if (!f.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the DDL");
    }
    return QString::fromUtf8(f.readAll());
}

void createDatabase(const QString& path, bool admin) {
    // Removing first lets CREATE DATABASE succeed on a path an earlier run left behind; a missing
    // file is not treated as an error.
    QFile::remove(path);
    // No location is passed because the script creates and connects by itself; only the admin
    // database gets the WIN1252 default character set, and %3 places the whole DDL before a single
    // COMMIT.
    runIsql({}, QString("CREATE DATABASE '%1' USER 'TAMOR' PASSWORD '##384790'%2;\n%3\nCOMMIT;\n")
                    .arg(path, admin ? " DEFAULT CHARACTER SET WIN1252" : "", ddl(admin)));
}

// The elapsed time runs from before the start to the end of an unbounded wait, so isql's own
// start-up and the writing of the script are included.
double runIsql(const QString& location, const QString& script, QString* keepOutput) {
    QProcess isql;
    QStringList args{"-q", "-b", "-user", "TAMOR", "-password", "##384790"};
    // An empty location leaves the choice of database to the script's own CREATE DATABASE or
    // CONNECT.
    if (!location.isEmpty()) {
        args << location;
    }
    // With keepOutput, standard error is merged into the captured text so failure markers and
    // results arrive together; without it, standard output is discarded and only standard error is
    // kept for the check below.
    if (keepOutput) {
        isql.setProcessChannelMode(QProcess::MergedChannels);
    } else {
        isql.setStandardOutputFile(QProcess::nullDevice());
    }
    QElapsedTimer timer;
    timer.start();
    isql.start("isql-fb", args);
    if (!isql.waitForStarted()) {
        throw std::runtime_error("isql-fb did not start");
    }
    isql.write(script.toUtf8());
    // Closing the write channel ends isql's input, so isql finishes after the script instead of
    // waiting for more.
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    QString err;
    if (keepOutput) {
        *keepOutput = QString::fromUtf8(isql.readAll());
        err = *keepOutput;
    } else {
        err = QString::fromUtf8(isql.readAllStandardError());
    }
    // isql can print "Statement failed" and still exit with 0, so the text is searched as well as
    // the exit code.
    if (isql.exitCode() != 0 || err.contains("Statement failed")) {
        throw std::runtime_error("isql-fb failed: " + err.toStdString());
    }
    return seconds;
}

// With loads = 20000, the integer division %1 / 2 sends loads 1..10000 to January offsets
// MOD(I,31) and the rest to 31 + MOD(I,29), that is February 1..29: load 10000 gets offset 18
// (January 19), load 10001 gets 31 + 25 = 56 (February 26). COL_SEQU = (I-1)*%2+J numbers
// collections 1..loads*kCollectionsPerLoad without gaps, and MOD(I*7+J,2000)+1 keeps each producer
// within 1..2000.
QString collectionLoadsScript(int loads) {
    return QString(R"(
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
DECLARE J INTEGER;
DECLARE D DATE;
BEGIN
  WHILE (I <= 2000) DO BEGIN
    INSERT INTO PRODUTORES (PRO_CLIFOR, CLI_RAZAO, PRO_LATITUDE, PRO_LONGITUDE, PRO_ENDERECO,
      PRO_ROTA, ID_OUTROSISTEMA)
    VALUES (:I, 'PRODUTOR ' || :I, -27.1 - :I / 10000.0, -52.3, 'LINHA ' || :I, MOD(:I, 50) + 1,
      IIF(MOD(:I, 11) = 0, 'EXT' || :I, NULL));
    I = I + 1;
  END
  I = 1;
  WHILE (I <= 50) DO BEGIN
    INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO) VALUES (:I, 'ROTA ' || :I);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= %1) DO BEGIN
    D = DATEADD(IIF(:I <= %1 / 2, MOD(:I, 31), 31 + MOD(:I, 29)) DAY TO DATE '2024-01-01');
    INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA, CAR_DATAHORAINICIO, CAR_DATAHORAFIM,
      CAR_TOTALCARGA, CAR_ROTA, CAR_NUMEROCOLETAS, CAR_DESCARGAHORAINICIO, CAR_DESCARGAHORAFIM,
      CAR_GORDURA, CAR_ACIDEZ, CAR_DENSIDADE, CAR_SECO, CAR_TEMPERATURA, CAR_CRIOSCOPIA,
      CAR_TOTALDESCARREGADO, CAR_PLACA, CAR_ANTIBIOTICO, CAR_ALIZAROL, CAR_OBSERVACAO,
      CAR_FRETEIRO, CAR_DATAHORACONFIRMACAO, CAR_KMINICIAL, CAR_KMFINAL, CAR_ALCOOL)
    VALUES (:I, :D, DATEADD(21600 + :I SECOND TO CAST(:D AS TIMESTAMP)),
      DATEADD(34200 + :I SECOND TO CAST(:D AS TIMESTAMP)), 4500 + :I / 4.0, MOD(:I, 50) + 1, %2,
      '09:40:00', '10:05:00', 3.85, 0.16, 1.031, 12.5, 4.5, '-0,531', 4490 + :I / 4.0,
      'IJK1234', '1', '0', 'sem ocorrencias; tanque ' || :I, 'TRANSPORTES ' || MOD(:I, 7),
      DATEADD(39600 SECOND TO CAST(:D AS TIMESTAMP)), 100000 + :I, 100180 + :I, 78);
    J = 1;
    WHILE (J <= %2) DO BEGIN
      INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_LATITUDE, COL_LONGITUDE,
        COL_DATAHORA, COL_QTDE, COL_USUARIO, COL_CANCELADA, COL_EXPORTADO, PRO_LATITUDE,
        PRO_LONGITUDE, COL_TANQUE, COL_TESTEACIDEZ, COL_TEMPERATURA, COL_AMOSTRA)
      VALUES (:I, (:I - 1) * %2 + :J, MOD(:I * 7 + :J, 2000) + 1, -27.123456, -52.654321,
        DATEADD(21600 + :J * 600 SECOND TO CAST(:D AS TIMESTAMP)), 150.5 + :J, 'COLETOR', 'N',
        'N', -27.1, -52.3, MOD(:J, 3), IIF(MOD(:J, 2) = 0, 'S', 'N'), 4.2,
        'AM' || ((:I - 1) * %2 + :J));
      J = J + 1;
    END
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
)")
        .arg(loads)
        .arg(kCollectionsPerLoad);
}

double isqlQuerySeconds(const QString& path, const QString& statement, const char* from,
                        const char* to) {
    QString script = statement;
    // Dates become quoted SQL literals in the order given, so from must be the yyyy-mm-dd value
    // meant for :DATA1 and to for :DATA2.
    script.replace(":DATA1", QString("'%1'").arg(from)).replace(":DATA2", QString("'%1'").arg(to));
    // The better of two runs: the machine is shared and the first may meet a cold cache.
    const double first = runIsql(path, script + ";\n");
    // Both runs send the same script, terminator included; the smaller elapsed time is returned.
    const double second = runIsql(path, script + ";\n");
    return std::min(first, second);
}

double peakMb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) {
        // Returns 0 when /proc cannot be read or has no VmHWM line, so callers print 0 MB rather
        // than fail.
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // A line such as "VmHWM:   204800 kB" loses its six-character label, its first
            // space-separated token is the kilobyte count, and dividing by 1024 gives 200 MB.
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

}  // namespace bench
