// exportar and importar run as the program itself, with no display: an export must be the
// window's file byte for byte, an import must log and write what the window does, and every
// way a job can end must give its exit status.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <cstring>

#include "ProducerFixture.h"
#include "ProgramOutcome.h"
#include "QtPrinters.h"
#ifndef _WIN32
#include "SmallFileSystem.h"
#endif
#include "TestDatabases.h"
#include "WindowHarness.h"
#include "app/DateEdit.h"
#include "config/IniFile.h"
#include "export/CollectionRecords.h"
#include "text/Cp1252.h"

namespace {

const QString kProgram = QStringLiteral(INTEGRACAO_PROGRAM);

enum class Stop { None, TermOnceTheFileIsBegun, InterruptAfterTheFirstLogLine };

#ifndef _WIN32
// Whether the process holds a file of folder open: the export's temporary file, which may be
// hidden, is found by its descriptor.
bool holdsFileIn(qint64 pid, const QString& folder) {
    const QString fds = QString("/proc/%1/fd").arg(pid);
    const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    for (const QString& fd : QDir(fds).entryList(all)) {
        char target[4096];
        const ssize_t n = ::readlink(qPrintable(fds + "/" + fd), target, sizeof target);
        if (n > 0 && QString::fromLocal8Bit(target, n).startsWith(folder + "/")) {
            return true;
        }
    }
    return false;
}
#endif

// Runs the program with args; a stop is sent once the run is seen under way: the export holds
// its file in folder open, or the import's first log line reaches standard output.
Outcome runProgram(const QStringList& args, Stop stop = Stop::None, const QString& folder = {}) {
    QProcess p;
    p.setProcessEnvironment(headless());
    p.start(kProgram, args);
    if (!p.waitForStarted()) {
        return {-2, {}, "did not start"};
    }
    QByteArray out;
    bool sent = false;
#ifndef _WIN32
    while (stop != Stop::None && !sent && p.state() == QProcess::Running) {
        p.waitForReadyRead(2);
        out += p.readAllStandardOutput();
        const bool underWay = stop == Stop::TermOnceTheFileIsBegun
                                  ? holdsFileIn(p.processId(), folder)
                                  : out.contains('\n');
        if (underWay) {
            ::kill(static_cast<pid_t>(p.processId()),
                   stop == Stop::TermOnceTheFileIsBegun ? SIGTERM : SIGINT);
            sent = true;
        }
    }
#else
    Q_UNUSED(folder);
#endif
    p.waitForFinished(300000);
    out += p.readAllStandardOutput();
    Outcome o;
    o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(out);
    o.err = QString::fromUtf8(p.readAllStandardError());
#ifdef _WIN32
    // Windows ends lines with CR LF; the words are what must be the same.
    o.out.replace("\r\n", "\n");
    o.err.replace("\r\n", "\n");
#endif
    if (stop != Stop::None && !sent) {
        o.err += "<the run ended before the stop could be sent>";
    }
    return o;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll()
                                       : QByteArray("<cannot read " + path.toUtf8() + ">");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A configuration file with the two locations and the export folder.
QString writeConfig(const QString& path, const QString& collection, const QString& admin,
                    const QString& folder = {}) {
    IniFile ini(path);
    ini.WriteString("BaseDados", "endereco", collection);
    ini.WriteString("BaseDadosOrvalen", "endereco", admin);
    ini.WriteString("Exportacao", "enderecocoletas", folder);
    return path;
}

int count(const QString& db, const QString& table) {
    const QString out = testdb::isqlOutput(db, "SELECT COUNT(*) FROM " + table + ";\n");
    const QRegularExpressionMatch m = QRegularExpression("(\\d+)\\s*$").match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// ---- exportar: the window's file

// Two loads in March 2024 and one dated today, for each source; values that the file must
// clean or spell out (";", "'", a CR LF inside a note, a letter outside ASCII, midnight).
const char* const kCollections = R"sql(
INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO) VALUES (1, 'LINHA;D''OESTE');
INSERT INTO PRODUTORES (PRO_CLIFOR, CLI_RAZAO) VALUES (7, x'4A4F53C9');
INSERT INTO PRODUTORES (PRO_CLIFOR, CLI_RAZAO, ID_OUTROSISTEMA) VALUES (8, 'ANA', 'EXT8');
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA, CAR_DATAHORAINICIO, CAR_ROTA, CAR_OBSERVACAO,
  CAR_GORDURA, CAR_ALIZAROL) VALUES (10, '2024-03-05', '2024-03-05 00:00:00', 1,
  x'613B620D0A63', 3.85, '0');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_DATAHORA, COL_QTDE, COL_CANCELADA,
  COL_TESTEACIDEZ) VALUES (10, 1, 7, '2024-03-05 06:45:00', 150.5, 'N', 'S');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_QTDE, COL_CANCELADA)
  VALUES (10, 2, 8, 1e-5, 'N');
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA) VALUES (20, '2024-03-06');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_CANCELADA) VALUES (20, 3, 9, 'N');
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA, CAR_ROTA) VALUES (30, CURRENT_DATE, 1);
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_QTDE, COL_CANCELADA)
  VALUES (30, 4, 7, 12.25, 'N');
COMMIT;
)sql";

const char* const kUnloadings = R"sql(
INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, DIG_ALTERACAO) VALUES (7, x'4A4F53C9203B27', 0);
INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (1, 'LINHA NORTE', 0);
INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DES_HORAINICIO, DES_TOTALCARGA, DES_OBSERVACAO,
  DES_ROTA, DIG_ALTERACAO, DIG_DATAHORA) VALUES (10, '2024-03-05', '06:30', 1234.5,
  'linha 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'linha 2', 1, 0, '2024-03-05 10:11:12');
INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_QTDE, COL_DESCARGA)
  VALUES (1, 1, '2024-03-05', 7, 1500.125, 10);
INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_QTDE, COL_DESCARGA)
  VALUES (1, 2, NULL, 888, 0.5, 10);
INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DIG_ALTERACAO) VALUES (20, '2024-03-06', 0);
INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DIG_ALTERACAO) VALUES (30, CURRENT_DATE, 0);
INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_QTDE, COL_DESCARGA)
  VALUES (1, 3, CURRENT_DATE, 7, 2, 30);
COMMIT;
)sql";

struct ExportCase {
    const char* name;
    bool administrative;
    // Empty: the dates are left as they are (today in the window, not given to the command).
    QDate from, to;
    // The command takes its folder from the configuration instead of --pasta.
    bool configuredFolder;
};

void PrintTo(const ExportCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(CommandLineExport, WritesTheWindowsFileAndLeavesTheConfigurationAlone) {
    const ExportCase& c = GetParam();
    WindowHarness h;
    const QString collection = testdb::createCollectionDatabase(h.dir());
    testdb::runIsql(collection, kCollections);
    QString admin;
    if (c.administrative) {
        admin = testdb::createAdminDatabase(h.dir());
        testdb::runIsql(admin, kUnloadings);
    }

    // "Gerar" in the window.
    const QString windowFolder = h.path("janela");
    QDir().mkpath(windowFolder);
    h.setLocations(collection, admin);
    h.setConfig("Exportacao", "enderecocoletas", windowFolder);
    h.show();
    if (c.from.isValid()) {
        h.find<DateEdit>("sDateEdit1")->setDate(c.from);
        h.find<DateEdit>("sDateEdit2")->setDate(c.to);
    }
    h.showPage(0);
    h.click("sBitBtn2");
    ASSERT_TRUE(h.dialogs().errors().isEmpty()) << h.dialogs().errors().join("|").toStdString();
    ASSERT_EQ(entries(windowFolder).size(), 1);
    const QByteArray windowFile = readFile(QDir(windowFolder).filePath(entries(windowFolder)[0]));
    // The embedded engine lets one process at a time open a database file.
    h.close();

    const QString folder = h.path("comando");
    QDir().mkpath(folder);
    const QString config = writeConfig(h.path("cli.ini"), collection, admin,
                                       c.configuredFolder ? folder : h.path("outra"));
    const QByteArray configBefore = readFile(config);
    QStringList args{"exportar", "--config", config};
    if (c.from.isValid()) {
        args << "--de" << c.from.toString("dd/MM/yyyy") << "--ate" << c.to.toString("dd/MM/yyyy");
    }
    if (!c.configuredFolder) {
        args << "--pasta" << folder;
    }
    const Outcome o = runProgram(args);

    ASSERT_EQ(o.status, 0) << shown(o);
    ASSERT_EQ(entries(folder).size(), 1) << entries(folder).join(", ").toStdString();
    const QString file = QDir(folder).filePath(entries(folder)[0]);
    EXPECT_TRUE(QRegularExpression("^coletas\\d{8}_\\d{6}\\.csv$")
                    .match(QFileInfo(file).fileName())
                    .hasMatch())
        << file.toStdString();
    EXPECT_EQ(readFile(file), windowFile);
    EXPECT_GT(windowFile.count("\r\n"), 1) << "the range should not be empty";
    // The folder as given, then the system's separator.
    EXPECT_EQ(o.out, "Arquivo " + folder + QDir::separator() + entries(folder)[0] +
                         " gerado com sucesso!\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(readFile(config), configBefore);
}

INSTANTIATE_TEST_SUITE_P(Exportar, CommandLineExport,
                         ::testing::Values(ExportCase{"CollectionRange", false, QDate(2024, 3, 5),
                                                      QDate(2024, 3, 6), false},
                                           ExportCase{"AdministrativeRange", true,
                                                      QDate(2024, 3, 5), QDate(2024, 3, 6), false},
                                           ExportCase{
                                               "TodayIntoTheConfiguredFolder", false, {}, {}, true},
                                           ExportCase{"AdministrativeToday", true, {}, {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A small disk of its own needs a Linux mount namespace.
// exportar into a folder on a disk without a free byte: the system's reason on standard error,
// status 1 and nothing reported done; a file of the run's name that was there stays as it was.
// Once space is freed the same command writes the whole file, as a roomy folder gets it.
TEST(CommandLineExportOnAFullDisk, SaysWhyAndWritesTheWholeFileOnceThereIsSpace) {
    QTemporaryDir dir;
    const QString collection = testdb::createCollectionDatabase(dir.path());
    testdb::runIsql(collection, kCollections);
    const QString config = writeConfig(dir.filePath("export.ini"), collection, QString());
    const QStringList range{"--de", "05/03/2024", "--ate", "06/03/2024", "--config", config};
    const QString roomy = dir.filePath("roomy");
    QDir().mkpath(roomy);
    const Outcome first = runProgram(QStringList{"exportar", "--pasta", roomy} + range);
    ASSERT_EQ(first.status, 0) << shown(first);
    const QByteArray whole = readFile(QDir(roomy).filePath(entries(roomy).value(0)));
    const QByteArray earlier = "'Z';'0';'0'\r\n";

    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "file present" : "file absent");
        SmallFileSystem disk;
        REQUIRE_SMALL_FILE_SYSTEM(disk);
        if (present) {
            // Every name the run can choose in the next minute.
            const QDateTime now = QDateTime::currentDateTime();
            for (int second = -1; second <= 60; ++second) {
                writeFile(disk.filePath(collectionsFileName(now.addSecs(second))), earlier);
            }
        }
        disk.fill();
        const QStringList before = entries(disk.path());

        const Outcome full = runProgram(QStringList{"exportar", "--pasta", disk.path()} + range);
        EXPECT_EQ(full.status, 1) << shown(full);
        EXPECT_EQ(full.out, "") << shown(full);
        EXPECT_TRUE(full.err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << shown(full);
        EXPECT_EQ(entries(disk.path()), before);
        for (const QString& name : before) {
            if (name != "filler") {
                EXPECT_EQ(readFile(disk.filePath(name)), earlier) << name.toStdString();
            }
        }

        // The earlier files keep their names; the run after them writes under a free one.
        disk.freeSpace();
        for (const QString& name : before) {
            QFile::remove(disk.filePath(name));
        }
        const Outcome freed = runProgram(QStringList{"exportar", "--pasta", disk.path()} + range);
        ASSERT_EQ(freed.status, 0) << shown(freed);
        const QRegularExpressionMatch done =
            QRegularExpression("^Arquivo (.*) gerado com sucesso!\n$").match(freed.out);
        ASSERT_TRUE(done.hasMatch()) << shown(freed);
        EXPECT_EQ(readFile(done.captured(1)), whole);
    }
}

#endif

// The station's own edges in UTF-8, as a Linux editor and cron leave them: a configuration
// written by hand in UTF-8 names a database and an export folder under folders with accents.
// "Gerar" writes into that folder, and so does exportar started with no locale (LC_ALL=C),
// byte for byte the same file; the export's own write to the configuration keeps it as it was.
TEST(CommandLineAccents, AHandWrittenUtf8ConfigurationServesGerarAndExportarWithoutALocale) {
    WindowHarness h;
    const QString folder = h.path(QString::fromUtf8("Coleções/ROTA ÁGUA"));
    const QString saida = h.path(QString::fromUtf8("saída"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(saida));
    const QString collection = testdb::createCollectionDatabase(folder);
    testdb::runIsql(collection, kCollections);
    const QByteArray config = "; escrito à mão\n[BaseDados]\nendereco=" + collection.toUtf8() +
                              "\n[Exportacao]\nenderecocoletas=" + saida.toUtf8() + "\n";
    writeFile(h.configPath(), config);

    h.show();
    ASSERT_TRUE(h.dialogs().records().isEmpty())
        << h.dialogs().texts(DialogRecorder::Kind::Message).join("|").toStdString();
    h.find<DateEdit>("sDateEdit1")->setDate(QDate(2024, 3, 5));
    h.find<DateEdit>("sDateEdit2")->setDate(QDate(2024, 3, 6));
    h.showPage(0);
    h.click("sBitBtn2");
    ASSERT_TRUE(h.dialogs().errors().isEmpty()) << h.dialogs().errors().join("|").toStdString();
    ASSERT_EQ(entries(saida).size(), 1);
    const QByteArray windowFile = readFile(QDir(saida).filePath(entries(saida)[0]));
    EXPECT_GT(windowFile.count("\r\n"), 1) << "the range should not be empty";
    EXPECT_EQ(readFile(h.configPath()), config);
    h.close();
    // The command may pick the same second's name: the window's file makes room.
    ASSERT_TRUE(QFile::rename(QDir(saida).filePath(entries(saida)[0]), h.path("janela.csv")));

    qputenv("LC_ALL", "C");
    const Outcome o = runProgram(
        {"exportar", "--de", "05/03/2024", "--ate", "06/03/2024", "--config", h.configPath()});
    qunsetenv("LC_ALL");

    ASSERT_EQ(o.status, 0) << shown(o);
    ASSERT_EQ(entries(saida).size(), 1);
    const QString file = QDir(saida).filePath(entries(saida)[0]);
    EXPECT_EQ(readFile(file), windowFile);
    EXPECT_EQ(o.out, "Arquivo " + saida + QDir::separator() + entries(saida)[0] +
                         " gerado com sucesso!\n");
}

// ---- importar: the window's log and rows

QString producerLine(const QString& code, const QString& name, const QString& blocked) {
    return QStringList{code,    name,           "Sitio",      "Linha Sao Pedro", "Interior",
                       "rs",    "Sao Pedro",    "98.700-000", "123.456.789-01",  "12345",
                       blocked, "-27.5,-53.25", "LINHA 3"}
        .join(u';');
}

// Columns the import writes, without the moment of the write.
const char* const kWrittenRows = R"sql(
SELECT CLI_CODIGO, CLI_RAZAO, CLI_FANTASIA, CLI_CPF, CLI_CEP, CLI_ENDERECO, CLI_BAIRRO
  FROM CLI_FOR ORDER BY CLI_CODIGO;
SELECT PRO_CLIFOR, PRO_CDPRODUTOR, CLI_RAZAO, PRO_TRANSPORTADOR, PRO_LATITUDE, PRO_LONGITUDE
  FROM PRODUTORES ORDER BY PRO_CLIFOR;
SELECT ROT_CODIGO, ROT_DESCRICAO FROM ROTAS ORDER BY ROT_CODIGO;
)sql";

TEST(CommandLineImport, LogsAndWritesWhatTheWindowDoes) {
    WindowHarness h;
    const QString file = h.path("produtores.csv");
    const QString text =
        QStringList{producerLine("PR15", "Jose da Silva", "nao"),
                    producerLine("PR16", "Bloqueado", "SIM"), "PR17;so;doze;campos;;;;;;;;",
                    producerLine("PR18", "São João", "NAO")}
            .join("\r\n") +
        "\r\n";
    writeFile(file, cp1252::encode(text));

    const QString windowDb = testdb::createAdminDatabase(h.dir(), "janela.fdb");
    h.setLocations(QString(), windowDb);
    h.show();
    h.dialogs().answerOpenFile(file);
    h.showPage(2);
    h.click("sBitBtn1");
    ASSERT_EQ(h.dialogs().messages(), QStringList{"Arquivo processado com suceso!"});
    const QStringList windowLog = h.memoLines("Memo3").mid(1);
    h.close();

    const QString db = testdb::createAdminDatabase(h.dir(), "comando.fdb");
    const QString config = writeConfig(h.path("cli.ini"), QString(), db);
    const QByteArray configBefore = readFile(config);
    const Outcome o = runProgram({"importar", file, "--config", config});

    EXPECT_EQ(o.status, 0) << shown(o);
    const QString summary =
        "Resumo: linhas lidas 4; ignoradas: sem 13 campos 1, código sem PR 0, bloqueadas 1, CPF "
        "zerado 0; clientes: criados 2, regravados 0 (com diferenças no log 0); rotas criadas 1; "
        "produtores: criados 2, regravados 0.";
    EXPECT_EQ(
        o.out,
        (windowLog + QStringList{summary, "Arquivo processado com suceso!"}).join('\n') + '\n');
    EXPECT_EQ(windowLog.filter("Cod Produtor:").size(), 3) << windowLog.join('\n').toStdString();
    EXPECT_EQ(o.err, "");
    const QString written = testdb::isqlOutput(db, kWrittenRows);
    EXPECT_EQ(written, testdb::isqlOutput(windowDb, kWrittenRows));
    EXPECT_TRUE(written.contains("JOSE DA SILVA") && written.contains("LINHA 3"))
        << written.toStdString();
    EXPECT_EQ(count(db, "CLI_FOR"), 2);
    EXPECT_EQ(readFile(config), configBefore);
}

// A cron job with no locale imports a UTF-8 file without a mark, named by a path with accents,
// into a database under a folder with accents: the names arrive whole, and the log on standard
// output is UTF-8.
TEST(CommandLineImport, AUtf8FileIntoAnAccentedLocationWithoutALocale) {
    WindowHarness h;
    const QString folder = h.path(QString::fromUtf8("Coleções"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString db = testdb::createAdminDatabase(folder, QString::fromUtf8("adm ção.fdb"));
    const QString file = QDir(folder).filePath(QString::fromUtf8("produtores ação.csv"));
    writeFile(file, (producerLine("PR18", "João da Conceição", "NAO") + "\n").toUtf8());
    const QString config = writeConfig(h.path("cli.ini"), QString(), db);

    qputenv("LC_ALL", "C");
    const Outcome o = runProgram({"importar", file, "--config", config});
    qunsetenv("LC_ALL");

    EXPECT_EQ(o.status, 0) << shown(o);
    EXPECT_TRUE(o.out.startsWith("Cod Produtor:PR18 - Bloqueado:NAO\n")) << shown(o);
    EXPECT_TRUE(o.out.endsWith("Arquivo processado com suceso!\n")) << shown(o);
    EXPECT_EQ(
        testdb::readRows(db, "SELECT CLI_RAZAO FROM CLI_FOR"),
        (QList<QMap<QString, QString>>{{{"CLI_RAZAO", QString::fromUtf8("JOãO DA CONCEIçãO")}}}));
}

// ---- importar --simular: the real run's output, nothing written

struct SimulationCase {
    const char* name;
    QStringList lines;
    // A client and producer whose columns that the file does not carry are filled first, and
    // must hold the same values after the real run rewrote them; 0 for none.
    int keptCode = 0;
};

void PrintTo(const SimulationCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineSimulation : public ::testing::TestWithParam<SimulationCase> {};

TEST_P(CommandLineSimulation, SaysWhatTheRealRunSaysAndLeavesTheDatabaseAsItWas) {
    QTemporaryDir dir;
    const QString simulated = testdb::createAdminDatabase(dir.path(), "simulada.fdb");
    testdb::runIsql(simulated, kStoredProducers);
    const int kept = GetParam().keptCode;
    if (kept) {
        testdb::runIsql(simulated, setKeptColumns(kept) + "COMMIT;\n");
    }
    const QString real = testdb::databaseLocation(dir.filePath("real.fdb"));
    ASSERT_TRUE(QFile::copy(testdb::databaseFile(simulated), testdb::databaseFile(real)));
    const QString file = dir.filePath("produtores.csv");
    writeFile(file, cp1252::encode(GetParam().lines.join("\r\n") + "\r\n"));
    const QString before = testdb::isqlOutput(simulated, kImportedTables);

    const Outcome sim = runProgram({"importar", file, "--simular", "--config",
                                    writeConfig(dir.filePath("sim.ini"), {}, simulated)});
    const Outcome run =
        runProgram({"importar", file, "--config", writeConfig(dir.filePath("real.ini"), {}, real)});

    EXPECT_EQ(testdb::isqlOutput(simulated, kImportedTables), before);
    EXPECT_NE(testdb::isqlOutput(real, kImportedTables), before) << "the file changes nothing";
    EXPECT_EQ(sim.status, run.status) << shown(sim) << shown(run);
    const QString done = "Arquivo processado com suceso!\n";
    if (run.status == 0) {
        ASSERT_TRUE(run.out.endsWith(done)) << shown(run);
        EXPECT_EQ(sim.out, run.out.chopped(done.size()) +
                               "Simulação concluída: a importação terminaria com sucesso. Nada "
                               "foi gravado.\n");
        EXPECT_EQ(sim.err, run.err);
    } else {
        EXPECT_EQ(sim.out, run.out);
        EXPECT_EQ(sim.err, run.err + "Simulação: nada foi gravado.\n");
    }
    EXPECT_TRUE(run.out.contains("Resumo: ")) << shown(run);

    if (kept) {
        const struct {
            const char* table;
            const char* key;
            const char* user;
        } rewritten[] = {{"CLI_FOR", "CLI_CODIGO", "IMPORTACAO"},
                         {"PRODUTORES", "PRO_CLIFOR", "IMPORTAÇÃO"}};
        for (const auto& r : rewritten) {
            QMap<QString, QString> expected = keptColumnsRead(r.table);
            const QString sql = QString("SELECT DIG_USUARIO, %1 FROM %2 WHERE %3 = %4")
                                    .arg(expected.keys().join(", "), r.table, r.key)
                                    .arg(kept);
            expected.insert("DIG_USUARIO", QString::fromUtf8(r.user));
            EXPECT_EQ(testdb::readRows(real, sql), QList{expected}) << r.table;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Importar, CommandLineSimulation,
    ::testing::Values(SimulationCase{"LaterLinesUseTheRouteAnEarlierLineCreates",
                                     {producerFileLine("PR3", "Ana", "NOVA"),
                                      producerFileLine("PR4", "Bia", "NOVA"),
                                      producerFileLine("PR2", "Novo Nome", "NOVA")}},
                      SimulationCase{"StoredRowsChangedAndUnchanged",
                                     {producerFileLine("PR1", "Jose", "LINHA 1"),
                                      producerFileLine("PR2", "Novo Nome", "LINHA 1"),
                                      producerFileLine("PR1", "Jose")}},
                      // A corrected name and another route, as the dairy's registry sends them.
                      SimulationCase{"RewrittenRowsKeepWhatTheFileDoesNotCarry",
                                     {producerFileLine("PR2", "Novo Nome", "NOVA")},
                                     2},
                      SimulationCase{
                          "SkippedLines",
                          {producerFileLine("PR5").section(u';', 0, 11), producerFileLine("pr6"),
                           producerFileLine("PR7", "Eva", {}, "SIM"),
                           producerFileLine("PR8", "Eva", {}, "NAO", ""), "",
                           producerFileLine("PR9", "Eva", "Sanga d'Areia d'Oeste")}},
                      SimulationCase{"LineThatEndsTheRun",
                                     {producerFileLine("PR3", "Ana", "NOVA"),
                                      producerFileLine("PR15A"), producerFileLine("PR4", "Bia")}},
                      // The real run's failing line has its client written, which the end of the
                      // program commits; the simulation's is rolled back with the rest.
                      SimulationCase{"LineFailingAfterItsClient",
                                     {producerFileLine("PR3", "Ana", "NOVA"),
                                      producerFileLine("PR2", "Novo Nome", QString(51, u'R'))}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- importar: a file read whole or refused

class CommandLineArrivedFile : public ::testing::TestWithParam<ArrivedFile> {};

// Unattended runs rely on the exit status: a file that a NUL would cut short is refused with
// status 1 and the window's text on standard error, by a simulation as by the real run, and
// nothing is written; a file that reads, in any encoding, is imported whole.
TEST_P(CommandLineArrivedFile, IsImportedWholeOrRefusedWithStatus1) {
    const ArrivedFile& arrived = GetParam();
    QTemporaryDir dir;
    const QString db = testdb::createAdminDatabase(dir.path());
    testdb::runIsql(db, kStoredProducers);
    const QString config = writeConfig(dir.filePath("import.ini"), {}, db);
    const QString file = dir.filePath("produtores.csv");
    writeFile(file, arrived.bytes);
    const QString before = testdb::isqlOutput(db, kImportedTables);

    if (arrived.refused()) {
        const QString refusal = arrived.refusal() + ".\n";
        const Outcome sim = runProgram({"importar", file, "--simular", "--config", config});
        EXPECT_EQ(sim.status, 1) << shown(sim);
        EXPECT_EQ(sim.err, refusal + "Simulação: nada foi gravado.\n");
        EXPECT_EQ(sim.out, "");
        const Outcome run = runProgram({"importar", file, "--config", config});
        EXPECT_EQ(run.status, 1) << shown(run);
        EXPECT_EQ(run.err, refusal);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(testdb::isqlOutput(db, kImportedTables), before);
        return;
    }
    const Outcome run = runProgram({"importar", file, "--config", config});
    EXPECT_EQ(run.status, 0) << shown(run);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.endsWith(
        "Resumo: linhas lidas 5; ignoradas: sem 13 campos 0, código sem PR 0, bloqueadas 1, CPF "
        "zerado 0; clientes: criados 2, regravados 1 (com diferenças no log 1); rotas criadas 1; "
        "produtores: criados 2, regravados 1.\nArquivo processado com suceso!\n"))
        << shown(run);
    for (const auto& [sql, expected] : smallProducerFileRows()) {
        EXPECT_EQ(testdb::readRows(db, sql), expected) << sql.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Importar, CommandLineArrivedFile, ::testing::ValuesIn(arrivedFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- how a job ends

// Loads of January 2024, ten collections each: an export long enough to be stopped in the
// middle.
QString manyCollections(int loads) {
    return QString(R"sql(
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
DECLARE J INTEGER;
BEGIN
  WHILE (I <= %1) DO BEGIN
    INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA, CAR_OBSERVACAO)
      VALUES (:I, DATEADD(MOD(:I, 31) DAY TO DATE '2024-01-01'), 'carga ' || :I);
    J = 1;
    WHILE (J <= 10) DO BEGIN
      INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_QTDE, COL_CANCELADA,
        COL_DATAHORA) VALUES (:I, (:I - 1) * 10 + :J, :J, 100.5, 'N', CURRENT_TIMESTAMP);
      J = J + 1;
    END
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
)sql")
        .arg(loads);
}

// One folder for every case: databases, configurations and files. %D in an argument stands
// for the folder.
class Place {
  public:
    Place() {
        const QString collection = testdb::createCollectionDatabase(dir());
        testdb::runIsql(collection, manyCollections(8000));
        m_admin = testdb::createAdminDatabase(dir());
        QDir().mkpath(path("saida"));
        writeConfig(path("export.ini"), collection, QString(), path("saida"));
        writeConfig(path("import.ini"), QString(), m_admin);
        writeConfig(path("semconexao.ini"), path("nao-existe.fdb"), QString());
        writeConfig(path("admsemconexao.ini"), collection, path("nao-existe.fdb"), path("saida"));
        writeFile(path("vazio.csv"), {});
        QStringList lines;
        for (int i = 1; i <= 3000; ++i) {
            lines << producerLine("PR" + QString::number(i), "Produtor " + QString::number(i),
                                  "NAO");
        }
        writeFile(path("muitos.csv"), lines.join("\r\n").toLatin1());
    }

    QString dir() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    const QString& admin() const { return m_admin; }
    QStringList expand(const QStringList& args) const {
        QStringList expanded;
        for (const QString& a : args) {
            expanded << QString(a).replace("%D", dir());
        }
        return expanded;
    }

  private:
    QTemporaryDir m_dir;
    QString m_admin;
};

TEST(CommandLineStatus, EachWayAJobEnds) {
    const Place place;
    const QString usage = "Uso:\n";
    const struct {
        const char* name;
        QStringList args;
        int status;
        // Held by standard error; standard output must be empty unless out says otherwise.
        QString err;
        QString out = {};
        Stop stop = Stop::None;
        // The administrative database must be as it was before.
        bool writesNothing = false;
    } cases[] = {
        {"unknown command", {"exporta"}, 2, "comando desconhecido: \"exporta\""},
        {"unknown option", {"exportar", "--pastas", "%D"}, 2, "opção desconhecida"},
        {"option of the other command",
         {"importar", "%D/vazio.csv", "--de", "01/01/2024"},
         2,
         "opção desconhecida"},
        {"not a real day", {"exportar", "--de", "31/02/2024"}, 2, "\"31/02/2024\""},
        {"not a DD/MM/AAAA date", {"exportar", "--ate=2024-02-01"}, 2, "\"2024-02-01\""},
        {"no file to import", {"importar", "--config", "%D/import.ini"}, 2, "falta o ARQUIVO"},
        {"option without its value", {"exportar", "--de"}, 2, "falta o valor de --de"},
        {"two files", {"importar", "%D/a.csv", "%D/b.csv"}, 2, "argumento a mais"},
        {"help", {"--help"}, 0, "", usage},
        {"help of a command", {"importar", "--help"}, 0, "", usage},
        {"version", {"--version"}, 0, "", "integracao-coletas "},
#ifndef _WIN32
        // The same program on Windows opens the window.
        {"window without a display",
         {},
         1,
         "integracao-coletas: a janela precisa de uma sessão gráfica (DISPLAY e WAYLAND_DISPLAY "
         "estão vazios).\nPara exportar ou importar sem janela, veja: integracao-coletas "
         "--help\n"},
#endif
        {"missing configuration",
         {"exportar", "--config", "%D/nao.ini"},
         1,
         "Não foi possível abrir o arquivo " + QDir::toNativeSeparators(place.path("nao.ini"))},
        {"missing file",
         {"importar", "%D/nao-existe.csv", "--config", "%D/import.ini"},
         1,
         "Não foi possível abrir o arquivo " +
             QDir::toNativeSeparators(place.path("nao-existe.csv"))},
        {"empty file",
         {"importar", "%D/vazio.csv", "--config", "%D/import.ini"},
         1,
         "Arquivo inválido. Importação cancelada\n",
         "Resumo: linhas lidas 0; "},
        {"simulated empty file",
         {"importar", "%D/vazio.csv", "--simular", "--config", "%D/import.ini"},
         1,
         "Arquivo inválido. Importação cancelada\nSimulação: nada foi gravado.\n",
         "Resumo: linhas lidas 0; "},
        {"simulation given a value",
         {"importar", "%D/vazio.csv", "--simular=sim"},
         2,
         "--simular não leva valor"},
        {"simulated export", {"exportar", "--simular"}, 2, "opção desconhecida"},
        {"a wait that is not a number of seconds",
         {"importar", "%D/vazio.csv", "--espera", "-1"},
         2,
         "valor inválido em --espera: \"-1\" (use um número de segundos)"},
        {"a wait given to exportar", {"exportar", "--espera", "5"}, 2, "opção desconhecida"},
        {"a file given to verificar", {"verificar", "%D/import.ini"}, 2, "argumento a mais"},
        {"an option of exportar given to verificar",
         {"verificar", "--pasta", "%D"},
         2,
         "opção desconhecida para verificar"},
        {"folder missing",
         {"exportar", "--pasta", "%D/nao-existe", "--config", "%D/export.ini"},
         1,
         "Diretório informado não existe. Exportação não será realizada.\n"},
        {"folder is a file",
         {"exportar", "--pasta", "%D/vazio.csv", "--config", "%D/export.ini"},
         1,
         "Diretório informado não existe. Exportação não será realizada.\n"},
        {"no connection",
         {"importar", "%D/vazio.csv", "--config", "%D/semconexao.ini"},
         1,
         "Sem conexão com a base de dados. A mensagem de erro é: "},
        {"configured administrative database not connected",
         {"exportar", "--config", "%D/admsemconexao.ini"},
         1,
         "Sem conexão com a base de dados Orvalen. A mensagem de erro é: "},
#ifndef _WIN32
        // Stop signals sent by process id.
        {"terminated during an export",
         {"exportar", "--de", "01/01/2024", "--ate", "31/01/2024", "--config", "%D/export.ini"},
         143,
         "Execução interrompida pelo sinal 15\n",
         "",
         Stop::TermOnceTheFileIsBegun},
        {"interrupted during an import",
         {"importar", "%D/muitos.csv", "--config", "%D/import.ini"},
         130,
         "Execução interrompida pelo sinal 2\n",
         "Cod Produtor:PR1 - Bloqueado:NAO\n",
         Stop::InterruptAfterTheFirstLogLine},
        {"interrupted during a simulation",
         {"importar", "%D/muitos.csv", "--simular", "--config", "%D/import.ini"},
         130,
         "Execução interrompida pelo sinal 2\nSimulação: nada foi gravado.\n",
         "Cod Produtor:PR1 - Bloqueado:NAO\n",
         Stop::InterruptAfterTheFirstLogLine,
         true},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before =
            c.writesNothing ? testdb::isqlOutput(place.admin(), kImportedTables) : QString();
        const Outcome o = runProgram(place.expand(c.args), c.stop, place.path("saida"));
        if (c.writesNothing) {
            EXPECT_EQ(testdb::isqlOutput(place.admin(), kImportedTables), before);
        }
        EXPECT_EQ(o.status, c.status) << shown(o);
        EXPECT_TRUE(o.err.contains(c.err)) << shown(o);
        if (c.out.isEmpty()) {
            EXPECT_EQ(o.out, "") << shown(o);
        } else {
            EXPECT_TRUE(o.out.startsWith(c.out)) << shown(o);
        }
        if (c.status == 2) {
            // One line of reason, then how to call the program.
            EXPECT_TRUE(o.err.startsWith("integracao-coletas: ")) << shown(o);
            EXPECT_EQ(o.err.count('\n') > 1 ? o.err.section('\n', 1, 1) : QString(), "Uso:")
                << shown(o);
        }
        EXPECT_TRUE(entries(place.path("saida")).isEmpty())
            << entries(place.path("saida")).join(", ").toStdString();
    }
#ifndef _WIN32
    // A stopped import leaves whole lines only: every client written has its producer.
    const int clients = count(place.admin(), "CLI_FOR");
    EXPECT_GT(clients, 0);
    EXPECT_LT(clients, 3000);
    EXPECT_EQ(count(place.admin(), "PRODUTORES"), clients);
#endif
}

}  // namespace
