// Imports a producers' file of 5,000 lines through the window's "Importar Arquivo" handler
// (real window, offscreen) into an embedded administrative database, and has isql-fb run the
// same statements per line (lookups, inserts or updates, a commit per line) on a copy of the
// same database. The mix: clients new, changed and unchanged; producers new, changed and
// unchanged; lines without a route, with an existing route and with new routes shared by
// several lines. Then the same file without the window, as importar runs it, once simulated
// (--simular: nothing committed, all rolled back at the end) and once for real, each on a fresh
// copy, in lines a second.

#include <sys/resource.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "BenchSupport.h"
#include "app/Dialogs.h"
#include "app/UPrincipal.h"
#include "config/IniFile.h"
#include "db/DataModule.h"
#include "db/FbClient.h"
#include "db/TableLayouts.h"
#include "import/ImportCounts.h"
#include "import/ImportView.h"
#include "import/ProducerImport.h"
#include "text/Cp1252.h"

namespace {

// Codes 1..5000; the thresholds below split them into unchanged, changed and new clients, and into
// unchanged, changed and new producers.
constexpr int kLines = 5000;
constexpr int kUnchangedClients = 1500;  // codes 1..1500 stored as the file has them
constexpr int kStoredClients = 3000;     // 1501..3000 stored with another name
// Producers 1..1000 are stored exactly as the file will have them, so their lines need only the
// lookup.
constexpr int kUnchangedProducers = 1000;
constexpr int kStoredProducers = 2000;  // 1001..2000 stored with another route
// Routes LINHA 1..LINHA 30 exist beforehand with codes equal to their numbers, and new routes get
// codes from 31 on.
constexpr int kRoutes = 30;
// Cities CIDADE 1..CIDADE 500 with codes equal to their numbers, which cityCode relies on.
constexpr int kCities = 500;

// The producer of line code c, as the file writes it and as the import normalises it.
struct Producer {
    int code;
    QString name, tradeName, address, district, city, postalCode, cpf, ie, location, route;
    QString latitude, longitude;  // as SQL literals

    // Every field is derived from c alone, so the seed script, the file line and the isql
    // statements describe the same producer without sharing any state.
    explicit Producer(int c) : code(c) {
        name = QString("PRODUTOR %1").arg(c);
        tradeName = QString("SITIO %1").arg(c);
        // For c = 100, 100 % 97 = 3 gives "LINHA 3 INTERIOR", so many producers share an address.
        address = QString("LINHA %1 INTERIOR").arg(c % 97);
        district = QString("BAIRRO %1").arg(c % 20);
        // New clients now and then name a city the table lacks.
        city = c > kStoredClients && c % 50 == 7 ? QString("CIDADE INEXISTENTE")
                                                 : QString("CIDADE %1").arg(c % kCities + 1);
        // arg pads c % 100 to two digits: c = 7 gives "98707000".
        postalCode = QString("987%1000").arg(c % 100, 2, 10, QChar('0'));
        // 10000000000 + 7c stays at 11 digits for every code up to 5000; c = 7 gives 10000000049.
        cpf = QString::number(10000000000LL + c * 7LL);
        ie = QString::number(4300000000LL + c);
        // Binary fractions, so the stored doubles equal the file's exactly.
        latitude = QString("-27.%1").arg((c % 8) * 125, 3, 10, QChar('0'));
        // c % 4 gives 0, 25, 50 or 75, padded to two digits, so c = 4 gives "-53.00".
        longitude = QString("-53.%1").arg((c % 4) * 25, 2, 10, QChar('0'));
        location = latitude + "," + longitude;
        // Every tenth code has no route; codes above 2000 that are multiples of 3 get one of 200
        // "NOVA LINHA" names, shared by several lines; the rest name an existing route. c = 3003
        // gives "NOVA LINHA 3", c = 30 gives no route, c = 31 gives "LINHA 2".
        if (c % 10 == 0) {
            route = QString();
        } else if (c > kStoredProducers && c % 3 == 0) {
            route = QString("NOVA LINHA %1").arg(c % 200);
        } else {
            route = QString("LINHA %1").arg(c % kRoutes + 1);
        }
    }

    // For c = 7 the postal code is written as 98.707-000 and the CPF as 100.000.000-49, with the
    // name lower-cased and the state as "rs".
    QString fileLine() const {
        // Written in mixed case with the punctuation the registry uses; the import normalises.
        return QStringList{
            "PR" + QString::number(code),
            name.toLower(),
            tradeName,
            address,
            district,
            "rs",
            city,
            postalCode.left(2) + "." + postalCode.mid(2, 3) + "-" + postalCode.mid(5),
            cpf.left(3) + "." + cpf.mid(3, 3) + "." + cpf.mid(6, 3) + "-" + cpf.mid(9),
            ie,
            "nao",
            location,
            route}
            .join(';');
    }
};

// An empty text becomes NULL; any other is quoted with its inner quotes doubled, so D'AGUA becomes
// 'D''AGUA'.
QString lit(const QString& text) {
    if (text.isEmpty()) {
        return "NULL";
    }
    return "'" + QString(text).replace("'", "''") + "'";
}

// Dropping the seven characters of "CIDADE " leaves the number, which equals the seeded city code;
// the city the table lacks maps to NULL.
QString cityCode(const Producer& p) {
    return p.city == "CIDADE INEXISTENTE" ? QString("NULL") : p.city.mid(7);
}

// Dropping the six characters of "LINHA " gives the code, "LINHA 12" -> 12; callers pass it only
// names of existing routes, never "NOVA LINHA" ones.
int routeCodeOfExisting(const QString& route) {
    return route.mid(6).toInt();
}

QString seedScript() {
    // The %1 path is filled in by the caller; the script connects by itself, so runIsql is called
    // with no location.
    QString s = "SET NAMES UTF8;\nCONNECT '%1' USER 'TAMOR' PASSWORD '##384790';\n";
    for (int i = 1; i <= kCities; ++i) {
        s += QString("INSERT INTO CIDADES VALUES (%1, 'CIDADE %1', 'RS');\n").arg(i);
    }
    for (int i = 1; i <= kRoutes; ++i) {
        s += QString(
                 "INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) "
                 "VALUES (%1, 'LINHA %1', 0);\n")
                 .arg(i);
    }
    // Clients 1..1500 are stored with the file's own name and 1501..3000 with an old one, so only
    // the latter differ from the file; every other column matches it.
    for (int c = 1; c <= kStoredClients; ++c) {
        const Producer p(c);
        const QString name = c <= kUnchangedClients ? p.name : "NOME ANTIGO " + QString::number(c);
        s += QString(
                 "INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, CLI_FANTASIA, CLI_CPF, "
                 "CLI_CDPRODUTOR, CLI_ENDERECO, CLI_BAIRRO, CLI_CIDADE, CLI_UF, CLI_CEP, "
                 "CLI_TELEFONE, DIG_ALTERACAO) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, 'RS', "
                 "%9, '5555', 0);\n")
                 .arg(c)
                 .arg(lit(name), lit(p.tradeName), lit(p.cpf), lit(p.ie), lit(p.address),
                      lit(p.district), cityCode(p), lit(p.postalCode));
    }
    // Producers 1..1000 store their real route code and 1001..2000 store 999 as transporter, so
    // the import has to change them; routeless producers are stored active '1', the others '0', as
    // the import will set them.
    for (int c = 1; c <= kStoredProducers; ++c) {
        const Producer p(c);
        // A producer without a route stores 0, the code the isql statements also give it.
        const int route = p.route.isEmpty() ? 0 : routeCodeOfExisting(p.route);
        s += QString(
                 "INSERT INTO PRODUTORES (PRO_CLIFOR, PRO_CDPRODUTOR, CLI_RAZAO, "
                 "PRO_TRANSPORTADOR, PRO_LATITUDE, PRO_LONGITUDE, PRO_ATIVO, PRO_BANCO, "
                 "DIG_ALTERACAO) VALUES (%1, %2, %3, %4, %5, %6, %7, 41, 0);\n")
                 .arg(c)
                 .arg(lit(p.ie), lit(p.name))
                 .arg(c <= kUnchangedProducers ? route : 999)
                 .arg(p.latitude, p.longitude, p.route.isEmpty() ? "'1'" : "'0'");
    }
    return s + "COMMIT;\n";
}

// The statements the import sends for one line, as isql-fb runs them.
class IsqlScript {
  public:
    // The statements go straight to the file: held in memory they would weigh more than the
    // import whose memory is measured.
    explicit IsqlScript(const QString& path) : m_file(path), m_maxRoute(kRoutes) {
        if (!m_file.open(QIODevice::WriteOnly)) {
            throw std::runtime_error("cannot write the isql script");
        }
    }

    // Writes one line's statements in order: the client lookup, then for clients above 1500 an
    // existence check, a city lookup and an insert or update; then the route lookup, and for a new
    // route seen for the first time a MAX lookup and an insert; then the producer lookup, and for
    // producers above 1000 an existence check and an insert or update; then a commit.
    void line(const Producer& p) {
        const QString code = QString::number(p.code);
        add("SELECT\nCLI_CODIGO, CLI_RAZAO, CLI_FANTASIA, CLI_CPF,  CLI_CDPRODUTOR, "
            "CLI_ENDERECO, CLI_BAIRRO, \nCID_NOME, CID_UF, CLI_CEP\nFROM CLI_FOR A LEFT OUTER "
            "JOIN CIDADES B ON A.CLI_CIDADE = B.CID_CODIGO\nWHERE CLI_CODIGO = " +
            code);
        if (p.code > kUnchangedClients) {
            const bool exists = p.code <= kStoredClients;
            // The existence check is sent for new clients too, with code 0 in place of their own,
            // so every changed or new line sends the same kind of statements.
            add("SELECT * FROM CLI_FOR WHERE CLI_CODIGO = " + (exists ? code : "0"));
            add("SELECT FIRST 1 CID_CODIGO from CIDADES\n Where CID_NOME = " + lit(p.city) +
                " AND CID_UF = 'RS' ");
            // The columns given a value; any other writable layout column becomes NULL on insert
            // and keeps its stored value on update (see write).
            const QMap<QString, QString> values{
                {"CLI_CODIGO", code},
                {"CLI_RAZAO", lit(p.name)},
                {"CLI_FANTASIA", lit(p.tradeName)},
                {"CLI_TPPESSOA", "'F'"},
                {"CLI_FJ", "'F'"},
                {"CLI_CPF", lit(p.cpf)},
                {"CLI_RG_INSC", "NULL"},
                {"CLI_CDPRODUTOR", lit(p.ie)},
                {"CLI_CATEGORIA", "'V'"},
                {"CLI_ENDERECO", lit(p.address)},
                {"CLI_BAIRRO", lit(p.district)},
                {"CLI_TELEFONE", "NULL"},
                {"CLI_FAX", "NULL"},
                {"CLI_CELULAR", "NULL"},
                {"CLI_ENQUADRAMENTO", "1"},
                {"CLI_CIDADE", cityCode(p)},
                {"CLI_UF", "'RS'"},
                {"CLI_CEP", lit(p.postalCode)},
                {"CLI_VENDEDOR", "0"},
                {"CLI_HOMEPAGE", "NULL"},
                {"CLI_VENCIMENTOPROGRAMADO", "'1'"},
                {"CLI_EMITEBOLETO", "'1'"},
                {"CLI_CONDPGTO", "0"},
                {"CLI_FONE_CONTATO", "NULL"},
                {"CLI_OBSERVACAO", lit("PR" + code)},
                {"CLI_OBSNF", "NULL"},
                {"CLI_PTO_REFERENCIA", "1"},
                {"CLI_VLR_LIMITE", "0"},
                {"CLI_LIMITEATUAL", "0"},
                {"CLI_DESC_ESP", "0"},
                {"CLI_LISTAPRECO", "0"},
                {"CLI_DIGFL", "1"},
                {"DIG_USUARIO", "'IMPORTACAO'"},
                {"DIG_DATAHORA", "CURRENT_TIMESTAMP"},
                {"DIG_ESTACAO", "'BENCH'"},
                {"DIG_ALTERACAO", "0"},
            };
            // Clients 1501..3000 are updated and 3001..5000 inserted.
            write(layouts::CLI_FOR(), values, exists);
        }

        int route = 0;
        if (!p.route.isEmpty()) {
            add("SELECT FIRST 1 ROT_CODIGO from ROTAS\n Where ROT_DESCRICAO = " + lit(p.route));
            // A new route is inserted only on its first line; m_routes keeps its code so later
            // lines naming it reuse that code. The first new route gets 31, since m_maxRoute
            // starts at kRoutes.
            if (p.route.startsWith("NOVA") && !m_routes.contains(p.route)) {
                add("SELECT FIRST 1 MAX(ROT_CODIGO) from ROTAS");
                m_routes[p.route] = ++m_maxRoute;
                add(QString("insert into ROTAS (ROT_CODIGO, ROT_DESCRICAO, ROT_TRANSPORTADOR, "
                            "ROT_DIGFL, DIG_USUARIO, DIG_DATAHORA, DIG_ESTACAO, DIG_ALTERACAO) "
                            "values (%1, %2, 0, 1, 'IMPORTAÇÃO', CURRENT_TIMESTAMP, 'BENCH', 0)")
                        .arg(m_maxRoute)
                        .arg(lit(p.route)));
            }
            // New routes take their remembered code, existing ones the number in their name.
            route = p.route.startsWith("NOVA") ? m_routes[p.route] : routeCodeOfExisting(p.route);
        }

        add("SELECT\nPRO_CDPRODUTOR, CLI_RAZAO, PRO_TRANSPORTADOR, PRO_LATITUDE, PRO_LONGITUDE, "
            "PRO_ATIVO\nFROM PRODUTORES\nWHERE PRO_CLIFOR = " +
            code);
        if (p.code > kUnchangedProducers) {
            const bool exists = p.code <= kStoredProducers;
            // As for clients, a new producer's existence check queries code 0.
            add("SELECT * FROM PRODUTORES WHERE PRO_CLIFOR = " + (exists ? code : "0"));
            const QMap<QString, QString> values{
                {"PRO_CLIFOR", code},
                {"PRO_CDPRODUTOR", lit(p.ie)},
                {"CLI_RAZAO", lit(p.name)},
                {"PRO_TANQUE", "'1'"},
                {"PRO_CAPACIDADE", "0"},
                {"PRO_INCENTIVO1", "0"},
                {"PRO_INCENTIVO2", "0"},
                {"PRO_INCENTIVO3", "0"},
                {"PRO_INCENTIVO4", "0"},
                {"PRO_FRETE", "0"},
                {"PRO_VALOR", "0"},
                {"PRO_TRANSPORTADOR", QString::number(route)},
                {"PRO_BANCO", "0"},
                {"PRO_AGENCIA", "NULL"},
                {"PRO_CONTABANCO", "NULL"},
                {"PRO_ORDEM", "0"},
                {"PRO_LATITUDE", p.latitude},
                {"PRO_LONGITUDE", p.longitude},
                {"PRO_ISENTOFUNRURAL", "'1'"},
                {"PRO_TITULAR", "'0'"},
                {"PRO_ATIVO", p.route.isEmpty() ? "'1'" : "'0'"},
                {"PRO_DIGFL", "1"},
                {"DIG_USUARIO", "'IMPORTAÇÃO'"},
                {"DIG_DATAHORA", "CURRENT_TIMESTAMP"},
                {"DIG_ESTACAO", "'BENCH'"},
                {"DIG_ALTERACAO", "0"},
            };
            // Producers 1001..2000 are updated and 2001..5000 inserted, each with the route code
            // worked out above.
            write(layouts::PRODUTORES_ADM(), values, exists);
        }
        // COMMIT RETAIN commits the line's work and keeps the transaction context open for the
        // next line.
        add("COMMIT RETAIN");
    }

    void close() {
        // flush is checked so a failed write to disk is reported before the file is closed.
        if (!m_file.flush()) {
            throw std::runtime_error("cannot write the isql script");
        }
        m_file.close();
    }

  private:
    // Each statement gets its ';' and goes to the file at once as UTF-8, keeping none in memory.
    void add(const QString& statement) { m_file.write((statement + ";\n").toUtf8()); }

    // Insert names every written column (NULL where the import sets none); update writes
    // every written column back, the untouched ones with their own values.
    void write(const TableLayout& table, const QMap<QString, QString>& values, bool exists) {
        QStringList columns;
        QStringList literals;
        QStringList assignments;
        for (const ColumnDef& c : table.columns) {
            // Read-only columns are left out of both the insert and the update.
            if (c.readOnly) {
                continue;
            }
            // With a column X missing from values, an update writes "X = X" and so keeps the
            // stored value, and an insert writes NULL.
            const QString value = values.value(c.name, exists ? c.name : "NULL");
            columns << c.name;
            literals << value;
            assignments << c.name + " = " + value;
        }
        if (exists) {
            // The where clause takes the key's value from values, so values must hold table.key
            // for an update.
            add("update " + table.name + " set " + assignments.join(", ") + " where " + table.key +
                " = " + values.value(table.key));
        } else {
            add("insert into " + table.name + " (" + columns.join(", ") + ") values (" +
                literals.join(", ") + ")");
        }
    }

    QFile m_file;
    int m_maxRoute;
    // Maps each new route name to the code it was given, so a shared route is inserted once.
    QMap<QString, int> m_routes;
};

// Answers the file dialog with the generated file and every box with OK; keeps the errors.
class BenchDialogs : public Dialogs {
  public:
    explicit BenchDialogs(QString file) : m_file(std::move(file)) {}
    void message(QWidget*, const QString& text) override { messages << text; }
    void error(QWidget*, const QString& text) override { errors << text; }
    // Every file dialog gets the generated producers' file, so the window's handler runs without
    // an operator.
    QString openFile(QWidget*, const QString&, const QString&) override { return m_file; }
    QString chooseFolder(QWidget*, const QString&) override { return {}; }

    QStringList messages;
    QStringList errors;

  private:
    QString m_file;
};

// What both runs must agree on.
QString summary(const QString& path) {
    // Three aggregate selects over clients, producers and routes; their whole printed output,
    // errors included, is the text compared, so two databases pass only when isql prints identical
    // results.
    QString out;
    bench::runIsql(
        {},
        QString(
            "CONNECT '%1' USER 'TAMOR' PASSWORD '##384790';\n"
            "SELECT COUNT(*), SUM(CLI_CIDADE), COUNT(CLI_CIDADE), "
            "SUM(CHAR_LENGTH(CLI_RAZAO)), MIN(DIG_USUARIO) FROM CLI_FOR;\n"
            "SELECT COUNT(*), SUM(PRO_TRANSPORTADOR), SUM(CAST(PRO_LATITUDE * 1000 AS INTEGER)), "
            "SUM(PRO_BANCO), MIN(DIG_USUARIO) FROM PRODUTORES;\n"
            "SELECT COUNT(*), SUM(ROT_CODIGO), COUNT(DISTINCT ROT_DESCRICAO) "
            "FROM ROTAS;\n")
            .arg(path),
        &out);
    return out;
}

// isql-fb reading its script from a file: fed through a pipe it reads a byte at a time and
// spends more time in read(2) than in the database.
// Processor time (user + system) of this process, or of its finished children, in seconds.
double cpuSeconds(int who) {
    // who is RUSAGE_SELF or RUSAGE_CHILDREN; RUSAGE_CHILDREN counts only children already waited
    // for, so a difference taken around a finished isql is that isql's own time.
    rusage usage{};
    getrusage(who, &usage);
    // Converts a timeval to seconds, e.g. 2 s and 500000 µs give 2.5.
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
    double seconds = 0;
    double cpu = 0;
};

Timing timeIsqlScript(const QString& scriptPath) {
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    // Standard error stays on its own channel so it can be read for the failure check below while
    // standard output goes to the null device.
    isql.setProcessChannelMode(QProcess::SeparateChannels);
    // Read before the start and after the wait, so only this isql's processor time is in the
    // difference.
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    // -i has isql read the file itself; the script connects by itself, so no database argument is
    // given.
    isql.start("isql-fb", {"-q", "-b", "-i", scriptPath});
    if (!isql.waitForStarted() || !isql.waitForFinished(-1)) {
        throw std::runtime_error("isql-fb did not run");
    }
    const Timing timing{timer.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
    const QByteArray err = isql.readAllStandardError();
    // Any text on standard error counts as a failure, even with exit code 0.
    if (isql.exitCode() != 0 || !err.isEmpty()) {
        throw std::runtime_error("isql-fb failed: " + err.toStdString());
    }
    return timing;
}

struct OurRun {
    Timing timing;
    int logLines = 0;
    QStringList messages;
    QStringList errors;
};

// The window as the operator has it: its configuration names the database, the start-up
// sequence connects, and "Importar Arquivo" runs with the file picked in the dialog.
OurRun timeImport(const QString& folder, const QString& database, const QString& producers) {
    const QString config = folder + "/rezeziruvi.ini";
    // Written before the window is built, so the window finds this database in its configuration
    // when it starts.
    IniFile(config).WriteString("BaseDadosOrvalen", "endereco", database);
    BenchDialogs dialogs(producers);
    // install returns the Dialogs in use, which is put back once the window is destroyed.
    Dialogs* previous = Dialogs::install(&dialogs);
    OurRun run;
    {
        TForm1 window(config);
        window.show();
        QCoreApplication::processEvents();
        if (!window.dataModule().BaseOrvalen.Connected()) {
            throw std::runtime_error("the window did not connect to the database");
        }
        std::printf("window shown and connected: peak so far %.0f MB\n", bench::peakMb());
        // The engine runs inside this process: its threads count here, as isql's count there.
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        // The handler is called directly with no sender; BenchDialogs answers its file choice and
        // collects its messages.
        window.sBitBtn1Click(nullptr);
        run.timing = {timer.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_SELF) - cpuBefore};
        // The memo's blockCount is the number of log lines the run left in it.
        run.logLines = window.findChild<QObject*>("Memo3")->property("blockCount").toInt();
        window.dataModule().closeAll();
    }
    Dialogs::install(previous);
    // Copied after the window is gone, so any message shown while it closed is included.
    run.messages = dialogs.messages;
    run.errors = dialogs.errors;
    return run;
}

// The import as the command line drives it: no memo, no event loop, nothing shown.
class HeadlessImportView : public ImportView {
  public:
    HeadlessImportView(QString file, QString admin)
        : m_file(std::move(file)), m_admin(std::move(admin)) {}

    QString chooseProducerFile() override { return m_file; }
    QString adminDatabaseLocation() const override { return m_admin; }
    void setImportStatus(int, const QString&) override {}
    void setImportProgressRange(int, int) override {}
    void setImportProgressPosition(int) override {}
    // Only the number of log lines is kept, which both headless modes must agree on.
    void appendImportLog(const QString&) override { ++logLines; }
    void showMessage(const QString& text) override { messages << text; }
    // Nothing to process, as no event loop runs in this mode.
    void processEvents() override {}
    // Keeps the counts so the simulated and the real run can be compared.
    void showImportSummary(const ImportCounts& c) override { counts = c; }

    int logLines = 0;
    QStringList messages;
    ImportCounts counts;

  private:
    QString m_file;
    QString m_admin;
};

struct HeadlessRun {
    Timing timing;
    // Held by value in the result so its messages, counts and log lines outlive the import.
    HeadlessImportView view;
};

// The connection is opened before the timer starts, so only runProducerImport is timed; closing
// happens after the timer is read.
HeadlessRun timeHeadlessImport(const QString& database, const QString& producers, ImportMode mode) {
    HeadlessRun run{{}, HeadlessImportView(producers, database)};
    DataModule db;
    db.BaseOrvalen.setDatabaseName(database);
    db.BaseOrvalen.Open();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    runProducerImport(run.view, db, mode);
    run.timing = {timer.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_SELF) - cpuBefore};
    db.closeAll();
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    // An offscreen platform is set only when none is given, so a real display can still be chosen
    // through the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // INTEGRACAO_BENCH_KEEP=1 leaves the databases, the file and the scripts for a look.
    const bool keep = qEnvironmentVariableIsSet("INTEGRACAO_BENCH_KEEP");
    if (keep) {
        // The temporary directory and everything in it stays on disk after the run.
        dir.setAutoRemove(false);
        std::printf("files kept in %s\n", qPrintable(dir.path()));
    }
    const QString seeded = dir.filePath("orvalen-seeded.fdb");
    const QString producers = dir.filePath("produtores.csv");

    std::printf("building the database and a file of %d lines...\n", kLines);
    std::fflush(stdout);
    bench::createDatabase(seeded, true);
    // seedScript's %1 becomes the seeded database's path, and the script connects by itself.
    bench::runIsql({}, seedScript().arg(seeded));

    QString fileText;
    const QString statements = dir.filePath("import-statements.sql");
    {
        IsqlScript script(statements);
        for (int c = 1; c <= kLines; ++c) {
            const Producer p(c);
            // Lines end in CRLF, as in the producers' file the import reads.
            fileText += p.fileLine() + "\r\n";
            // The same Producer writes its file line and its isql statements, so both sides get
            // identical data.
            script.line(p);
        }
        script.close();
    }
    {
        QFile f(producers);
        // The text is encoded to CP-1252 bytes; a negative write result counts as a failure, like
        // a failed open.
        if (!f.open(QIODevice::WriteOnly) || f.write(cp1252::encode(fileText)) < 0) {
            throw std::runtime_error("cannot write the producers' file");
        }
    }

    // The disk and the processors are shared and slow down at times: both sides run three times,
    // alternating, and each keeps its best time.
    constexpr int kRounds = 3;
    // Both start at zero; round 1 always replaces them, and later rounds only with a smaller
    // elapsed time.
    Timing isqlBest;
    Timing oursBest;
    QString importedSummary;  // what the file makes of the database, as isql-fb left it
    bool ok = true;
    for (int round = 1; round <= kRounds; ++round) {
        // Both sides change their database, so each round works on two fresh copies of the seeded
        // one.
        const QString theirs = dir.filePath(QString("isql-%1.fdb").arg(round));
        const QString ours = dir.filePath(QString("ours-%1.fdb").arg(round));
        // QFile::copy does not overwrite an existing file, so each round uses its own file names.
        if (!QFile::copy(seeded, theirs) || !QFile::copy(seeded, ours)) {
            throw std::runtime_error("cannot copy the database");
        }
        const QString scriptPath = dir.filePath(QString("import-%1.sql").arg(round));
        {
            QFile f(scriptPath);
            // The per-round script connects to this round's copy and INPUTs the shared statements
            // file, so one statements file serves every round.
            const QString text = QString(
                                     "SET NAMES UTF8;\nCONNECT '%1' USER 'TAMOR' PASSWORD "
                                     "'##384790';\nINPUT '%2';\n")
                                     .arg(theirs, statements);
            if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0) {
                throw std::runtime_error("cannot write the isql script");
            }
        }

        const Timing isql = timeIsqlScript(scriptPath);
        const OurRun run = timeImport(dir.path(), ours, producers);

        const QString oursSummary = summary(ours);
        const QString theirsSummary = summary(theirs);
        // The last round's isql result is the reference the real headless runs must match.
        importedSummary = theirsSummary;
        const bool same = oursSummary == theirsSummary;
        // A round passes only with no errors, exactly one message with that text, and both
        // databases giving the same summary.
        const bool roundOk = run.errors.isEmpty() &&
                             run.messages == QStringList{"Arquivo processado com suceso!"} && same;
        if (!roundOk) {
            std::printf("errors: %s\nmessages: %s\n", qPrintable(run.errors.join(" / ")),
                        qPrintable(run.messages.join(" / ")));
            std::printf("ours:\n%s\nisql:\n%s\n", qPrintable(oursSummary),
                        qPrintable(theirsSummary));
        }
        ok = ok && roundOk;
        std::printf(
            "round %d: isql-fb %.2f s (cpu %.2f s), Importar Arquivo %.2f s (cpu %.2f s, "
            "%d log lines), same rows: %s, peak so far %.0f MB\n",
            round, isql.seconds, isql.cpu, run.timing.seconds, run.timing.cpu, run.logLines,
            same ? "yes" : "NO", bench::peakMb());
        std::fflush(stdout);
        // Best times are chosen by elapsed time; the processor time kept is the one of that same
        // run.
        if (round == 1 || isql.seconds < isqlBest.seconds) {
            isqlBest = isql;
        }
        if (round == 1 || run.timing.seconds < oursBest.seconds) {
            oursBest = run.timing;
        }
        // With INTEGRACAO_BENCH_KEEP set, the round's databases stay on disk.
        if (!keep) {
            QFile::remove(theirs);
            QFile::remove(ours);
        }
    }
    // Read before the headless runs, so the reported peak belongs to the window rounds; isql, a
    // child process, never enters it.
    const double peak = bench::peakMb();

    // Without the window, simulated and for real, each on its own fresh copy (a rolled-back
    // simulation leaves record versions that the next run on that file would clean up). They
    // take turns at going first, as the disk warms up.
    const QString seededSummary = summary(seeded);
    Timing simulationBest;
    Timing headlessBest;
    for (int round = 1; round <= kRounds; ++round) {
        const QString simulated = dir.filePath(QString("simulada-%1.fdb").arg(round));
        const QString real = dir.filePath(QString("real-%1.fdb").arg(round));
        if (!QFile::copy(seeded, simulated) || !QFile::copy(seeded, real)) {
            throw std::runtime_error("cannot copy the database");
        }
        std::optional<HeadlessRun> simulation;
        std::optional<HeadlessRun> headless;
        for (int turn = 0; turn < 2; ++turn) {
            // The condition is true on turn 0 of odd rounds and turn 1 of even rounds, so round 1
            // runs the simulation first, round 2 the real import first, and round 3 the simulation
            // first again; both optionals are set once the two turns are over.
            if ((turn == 0) == (round % 2 == 1)) {
                simulation = timeHeadlessImport(simulated, producers, ImportMode::Simulation);
            } else {
                headless = timeHeadlessImport(real, producers, ImportMode::Write);
            }
        }
        const bool unchanged = summary(simulated) == seededSummary;
        const QStringList done{"Arquivo processado com suceso!"};
        // Both modes must end with that single message, report equal counts and log line counts,
        // and the real run must leave the same summary as isql's database.
        const bool roundOk = unchanged && simulation->view.messages == done &&
                             headless->view.messages == done &&
                             simulation->view.counts == headless->view.counts &&
                             simulation->view.logLines == headless->view.logLines &&
                             summary(real) == importedSummary;
        ok = ok && roundOk;
        std::printf(
            "round %d without the window: simulation %.2f s (cpu %.2f s), import %.2f s (cpu "
            "%.2f s), simulated database unchanged: %s, same log and counts: %s\n",
            round, simulation->timing.seconds, simulation->timing.cpu, headless->timing.seconds,
            headless->timing.cpu, unchanged ? "yes" : "NO", roundOk ? "yes" : "NO");
        std::fflush(stdout);
        // The first round seeds each best, as in the window rounds.
        if (round == 1 || simulation->timing.seconds < simulationBest.seconds) {
            simulationBest = simulation->timing;
        }
        if (round == 1 || headless->timing.seconds < headlessBest.seconds) {
            headlessBest = headless->timing;
        }
        if (!keep) {
            QFile::remove(simulated);
            QFile::remove(real);
        }
    }
    // Called only after every DataModule and window is gone.
    shutdownClientLibrary();

    std::printf("lines: %d\n", kLines);
    std::printf("isql-fb, same statements: %.2f s, cpu %.2f s (best of %d)\n", isqlBest.seconds,
                isqlBest.cpu, kRounds);
    // Lines per second are kLines over the best elapsed time: 5,000 lines in 2.5 s give 2000.
    std::printf("Importar Arquivo:         %.2f s, cpu %.2f s (best of %d), %.0f lines/s\n",
                oursBest.seconds, oursBest.cpu, kRounds, kLines / oursBest.seconds);
    std::printf("importar, no window:      %.2f s, cpu %.2f s (best of %d), %.0f lines/s\n",
                headlessBest.seconds, headlessBest.cpu, kRounds, kLines / headlessBest.seconds);
    std::printf("importar --simular:       %.2f s, cpu %.2f s (best of %d), %.0f lines/s\n",
                simulationBest.seconds, simulationBest.cpu, kRounds,
                kLines / simulationBest.seconds);
    std::printf("peak memory (VmHWM):      %.0f MB (the window's runs)\n", peak);
    std::printf("RESULT ratio=%.2f peak_mb=%.0f\n", oursBest.seconds / isqlBest.seconds, peak);
    std::printf("RESULT import_lines_per_s=%.0f simulation_lines_per_s=%.0f\n",
                kLines / headlessBest.seconds, kLines / simulationBest.seconds);
    // Exit status 0 only when every window round and every headless round passed.
    return ok ? 0 : 1;
}
