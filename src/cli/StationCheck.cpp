/*
 * Checks whether a station is ready. It reads the configuration file, reports the Firebird client,
 * opens each configured database read-only to report its server and compare the tables the program
 * uses with the catalogue, tries to create and remove a file in the export folder, measures free
 * space, and says whether a graphical session exists. Every result goes through Report, which
 * counts ok and FALHA lines but not info lines. A problem in one step usually ends only that step,
 * and later steps still run. An Error that escapes the steps becomes one failure and skips the
 * remaining checks, but the display line and summary are still written.
 */
#include "cli/StationCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <cstdio>
#include <optional>

#include "cli/Console.h"
#include "cli/ImmediateStop.h"
#include "config/IniFile.h"
#include "config/LoginFile.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/FbClient.h"
#include "db/TableCheck.h"
#include "db/Transaction.h"
#include "text/Error.h"

namespace {

// Every item on a line of its own, on standard output, flushed at once: a check that hangs on a
// server shows how far it got, and a terminal, a pipe and a cron mail read the same.
class Report {
  public:
    // Only a reference is kept, so the Console must outlive the Report.
    explicit Report(Console& console) : m_console(console) {}

    void pass(const QString& item) { line("ok    ", item, false); }
    void fail(const QString& item) { line("FALHA ", item, true); }
    void info(const QString& item) { write(QStringLiteral("info  ") + item); }

    // For example, 12 counted items with 2 failures print "12 itens verificados, 2 com falha" and
    // return 1; with no failures the result is 0.
    int finish() {
        write(m_failures == 0
                  ? QStringLiteral("Resumo: %1 itens verificados, nenhuma falha: a estação está "
                                   "pronta.")
                        .arg(m_items)
                  : QStringLiteral("Resumo: %1 itens verificados, %2 com falha: a estação não "
                                   "está pronta.")
                        .arg(m_items)
                        .arg(m_failures));
        return m_failures == 0 ? 0 : 1;
    }

  private:
    // Both marks are six characters wide so the items line up; only pass and fail come through
    // here, which is why info lines are not counted.
    void line(const char* mark, const QString& item, bool failed) {
        ++m_items;
        m_failures += failed ? 1 : 0;
        write(QLatin1String(mark) + item);
    }

    void write(const QString& text) {
        m_console.out(text);
        std::fflush(stdout);
    }

    Console& m_console;
    int m_items = 0;
    int m_failures = 0;
};

// A server's reason comes in lines; here it stays on its item's line.
QString oneLine(const QString& reason) {
    // CRLF is replaced first so it becomes one separator, not two. For example, "a\r\nb\nc"
    // becomes "a / b / c", and a lone CR becomes a blank.
    QString text = reason;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    text.replace(u'\n', QStringLiteral(" / "));
    text.replace(u'\r', u' ');
    return text;
}

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

struct Configuration {
    QString collectionLocation;
    QString adminLocation;
    QString exportFolder;
};

// A folder is reported as a folder instead of with the open's error text. On any failure the empty
// Configuration makes every later location look unconfigured, so the database and export-folder
// checks report that too.
Configuration checkConfiguration(Report& report, const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        report.fail(
            QStringLiteral("Configuração: %1 é uma pasta, não um arquivo").arg(shownPath(path)));
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        report.fail(QStringLiteral("Configuração: não foi possível ler %1: %2")
                        .arg(shownPath(path), file.errorString()));
        return {};
    }
    report.pass(QStringLiteral("Configuração: %1").arg(shownPath(path)));
    const IniFile ini(path);
    // A missing key yields an empty string, which later checks treat as "not configured".
    return {ini.ReadString("BaseDados", "endereco", QString()),
            ini.ReadString("BaseDadosOrvalen", "endereco", QString()),
            ini.ReadString("Exportacao", "enderecocoletas", QString())};
}

struct DatabaseTarget {
    QString label;    // as the window's page names it
    QString section;  // of the configuration, and of the login
    QString location;
    // True for the Orvalen database; it adds the WIN1252 character set to the connection.
    bool administrative;
    std::vector<TableUse> tables;
};

// Several uses may name the same table, so the names are deduplicated and the catalogue is read
// once. If that read fails, one failure is reported and no table is checked. A table that is
// missing is reported once for each use that names it.
void checkTables(Report& report, const DatabaseTarget& db, Connection& connection,
                 Transaction& tr) {
    QStringList names;
    for (const TableUse& use : db.tables) {
        if (!names.contains(use.layout->name)) {
            names << use.layout->name;
        }
    }
    std::map<QString, std::vector<CatalogColumn>> catalog;
    try {
        catalog = readCatalog(connection, tr, names);
    } catch (const Error& e) {
        report.fail(QStringLiteral("%1: não foi possível ler as tabelas: %2")
                        .arg(db.label, oneLine(e.message())));
        return;
    }
    for (const TableUse& use : db.tables) {
        const auto found = catalog.find(use.layout->name);
        if (found == catalog.end()) {
            report.fail(QStringLiteral("%1: tabela %2 não existe").arg(db.label, use.layout->name));
            continue;
        }
        const QStringList problems = columnProblems(use, found->second);
        for (const QString& problem : problems) {
            report.fail(db.label + QStringLiteral(": ") + problem);
        }
        // A use passes only when columnProblems finds nothing, and its pass line gives the number
        // of columns in its layout.
        if (problems.isEmpty()) {
            report.pass(QStringLiteral("%1: tabela %2, as %3 colunas usadas existem com tipos "
                                       "usáveis")
                            .arg(db.label, use.layout->name)
                            .arg(use.layout->columns.size()));
        }
    }
}

struct ServerFacts {
    QString version;  // "2.5.9", "3.0.11", ...
    QString user;
    // Taken from NETWORK_PROTOCOL: an empty value means no network protocol was used.
    bool network;  // false: the embedded engine opened the file itself
    // As the client knows it; nullopt: the server does not say, as no server before 3.0 does,
    // and none of them can encrypt the wire.
    std::optional<bool> wireEncrypted;
};

// For example, "2.5.9" gives 2. Text that does not start with a number gives 0, which also counts
// as older than 3.
int majorVersion(const QString& version) {
    return version.section(u'.', 0, 0).toInt();
}

// The server's version, the user it took the login for and how safe the way to it is; on a
// server older than 3.0, what its age costs the station, told and never a failure.
void tellServer(Report& report, const DatabaseTarget& db, const DatabaseLogin& login,
                const ServerFacts& server) {
    // On a network connection, an unknown encryption state (nullopt) is described as unencrypted.
    const QString wire = !server.network ? QStringLiteral("acesso direto ao arquivo, sem rede")
                         : server.wireEncrypted.value_or(false)
                             ? QStringLiteral("conexão criptografada")
                             : QStringLiteral("conexão sem criptografia");
    report.pass(QStringLiteral("%1: servidor Firebird %2, conectado como %3, %4")
                    .arg(db.label, server.version, server.user, wire));
    // This tests only whether the optional holds a value: the server is told about when it gave no
    // answer at all, not when it answered false.
    if (server.network && !server.wireEncrypted) {
        report.info(QStringLiteral("%1: o servidor Firebird %2 não criptografa a conexão: a senha "
                                   "e os dados passam pela rede sem proteção; atualizar o "
                                   "servidor para o Firebird 3.0 ou mais novo resolve isso")
                        .arg(db.label, server.version));
    }
    // Legacy logins are hashed from the first 8 bytes of the password and nothing after them.
    constexpr int kLegacyPasswordBytes = 8;
    // Only logins read from a file are checked, and the length is counted in UTF-8 bytes. For
    // example, a 10-byte password on a 2.5 server gets the note, and a 7-letter password with one
    // "ç" is also 8 bytes, so it gets none.
    if (server.network && majorVersion(server.version) < 3 && !login.file.isEmpty() &&
        login.password.toUtf8().size() > kLegacyPasswordBytes) {
        report.info(QStringLiteral("%1: a senha do arquivo %2 tem mais de %3 caracteres; o "
                                   "servidor Firebird %4 só confere os %3 primeiros, e o resto "
                                   "não acrescenta segurança")
                        .arg(db.label, shownPath(login.file))
                        .arg(kLegacyPasswordBytes)
                        .arg(server.version));
    }
}

// The steps run in order: location, login, open, server facts, tables. A failed login or open
// returns before the later steps, while a failed server query still lets the tables be checked.
void checkDatabase(Report& report, const QString& configPath, const DatabaseTarget& db) {
    // The location line always counts as a pass; it only tells which database follows.
    report.pass(QStringLiteral("%1: local %2").arg(db.label, db.location));
    DatabaseLogin login;
    try {
        login = databaseLogin(configPath, db.section);
    } catch (const Error& e) {
        report.fail(QStringLiteral("%1: login: %2").arg(db.label, oneLine(e.message())));
        return;
    }
    report.pass(
        login.file.isEmpty()
            ? QStringLiteral("%1: login embutido no programa, usuário %2").arg(db.label, login.user)
            : QStringLiteral("%1: login do arquivo %2, usuário %3")
                  .arg(db.label, shownPath(login.file), login.user));

    QStringList params{"user_name=" + login.user, "password=" + login.password};
    if (db.administrative) {
        params << QStringLiteral("lc_ctype=WIN1252");
    }
    Connection connection(db.section, params);
    // Read only, and rolled back however it ends: nothing the check does can become permanent
    // or hold a row.
    Transaction tr(QStringLiteral("verificar"), &connection,
                   {"read_committed", "rec_version", "read"});
    tr.setRollbackOnly(true);
    // The database is named only after the transaction is bound, so it is never opened without the
    // read-only, rollback-only transaction.
    connection.setDatabaseName(db.location);
    try {
        connection.Open();
    } catch (const Error& e) {
        report.fail(QStringLiteral("%1: não abre: %2").arg(db.label, oneLine(e.message())));
        return;
    }
    report.pass(QStringLiteral("%1: abre").arg(db.label));

    try {
        Query q(QStringLiteral("servidor"));
        q.setDatabase(&connection);
        q.setTransaction(&tr);
        q.SQL().Add(
            "SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION'), CURRENT_USER, "
            "RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') FROM RDB$DATABASE");
        q.Open();
        // CURRENT_USER is trimmed because it may come back padded. Encryption is read from the
        // client side of the connection, not from the query.
        const ServerFacts server{q.Fields(0).AsString(), q.Fields(1).AsString().trimmed(),
                                 !q.Fields(2).AsString().isEmpty(), connection.wireEncrypted()};
        q.Close();
        tellServer(report, db, login, server);
    } catch (const Error& e) {
        report.fail(QStringLiteral("%1: não foi possível perguntar a versão do servidor: %2")
                        .arg(db.label, oneLine(e.message())));
    }
    checkTables(report, db, connection, tr);
    // The connection is closed explicitly after the last check; if an Error escapes earlier, it is
    // left to the destructors.
    connection.Close();
}

// Which client this station runs with: a station that took an installed client instead of the
// one beside the program is told so here.
void checkClient(Report& report) {
    try {
        // If no client library can be found or loaded, the Error is reported as a failure, and
        // later database checks fail on their own.
        const FbClient& client = FbClient::get();
        report.pass(QStringLiteral("Cliente Firebird: %1, versão %2")
                        .arg(shownPath(client.path), client.version));
    } catch (const Error& e) {
        report.fail(QStringLiteral("Cliente Firebird: %1").arg(oneLine(e.message())));
    }
}

void checkDatabases(Report& report, const QString& configPath, const Configuration& config) {
    const DatabaseTarget targets[] = {
        {QStringLiteral("Base de Dados Coleta"), QStringLiteral("BaseDados"),
         config.collectionLocation, false, collectionTableUses()},
        {QStringLiteral("Base de Dados Orvalen"), QStringLiteral("BaseDadosOrvalen"),
         config.adminLocation, true, administrativeTableUses()},
    };
    // Only when both locations are empty is this a failure. When just one is empty it gets an info
    // line, because export can still read the other database.
    if (config.collectionLocation.isEmpty() && config.adminLocation.isEmpty()) {
        report.fail(
            QStringLiteral("Bases de dados: nenhuma configurada (endereco de [BaseDados] "
                           "e de [BaseDadosOrvalen] vazios)"));
        return;
    }
    for (const DatabaseTarget& db : targets) {
        if (db.location.isEmpty()) {
            report.info(
                db.administrative
                    ? QStringLiteral("%1: não configurada; importar não pode ser usado e "
                                     "exportar lê a Base de Dados Coleta")
                          .arg(db.label)
                    : QStringLiteral("%1: não configurada; exportar lê a Base de Dados Orvalen")
                          .arg(db.label));
            continue;
        }
        checkDatabase(report, configPath, db);
    }
}

// A line like the export's own file, created where the export creates it, then removed.
void checkFileCanBeWritten(Report& report, const QString& folder) {
    // The process id keeps two checks in the same folder from colliding, and NewOnly makes the
    // open fail instead of overwriting an existing file.
    const QString probe = QDir(folder).filePath(
        QStringLiteral(".integracao-coletas-verificar-%1").arg(QCoreApplication::applicationPid()));
    // The file is registered before it is created, so a stop between creation and removal still
    // deletes it.
    immediateStop::setFileToRemove(probe);
    QFile file(probe);
    QString failure;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        failure = file.errorString();
    } else {
        const QByteArray line = "'Z';'0';'0'\r\n";
        // A short write or failed flush is recorded, but the file is still closed and removed. A
        // failed removal is reported only when nothing earlier failed.
        if (file.write(line) != line.size() || !file.flush()) {
            failure = file.errorString();
        }
        file.close();
        if (!file.remove() && failure.isEmpty()) {
            failure = QStringLiteral("o arquivo %1 foi criado e não pôde ser removido: %2")
                          .arg(shownPath(probe), file.errorString());
        }
    }
    // Cleared only after the removal, so a stop can never delete a file with this name that
    // someone else created later.
    immediateStop::setFileToRemove(QString());
    if (failure.isEmpty()) {
        report.pass(QStringLiteral("Pasta de exportação: um arquivo pode ser criado e removido"));
    } else {
        report.fail(QStringLiteral("Pasta de exportação: não foi possível gravar um arquivo: %1")
                        .arg(failure));
    }
}

void checkExportFolder(Report& report, const QString& folder) {
    if (folder.isEmpty()) {
        report.fail(QStringLiteral(
            "Pasta de exportação: não configurada (enderecocoletas de [Exportacao] vazio)"));
        return;
    }
    const QFileInfo info(folder);
    if (!info.exists()) {
        report.fail(QStringLiteral("Pasta de exportação: %1 não existe").arg(shownPath(folder)));
        return;
    }
    if (!info.isDir()) {
        report.fail(
            QStringLiteral("Pasta de exportação: %1 não é uma pasta").arg(shownPath(folder)));
        return;
    }
    report.pass(QStringLiteral("Pasta de exportação: %1 existe").arg(shownPath(folder)));
    // The space check runs even when the write test failed, so both problems show up in one run.
    checkFileCanBeWritten(report, folder);

    const QStorageInfo storage(folder);
    const qint64 available = storage.bytesAvailable();
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    // With one decimal in the Brazilian locale, for example 1536 bytes shows as "1,5 KB (1.536
    // bytes)".
    const QString amount =
        QStringLiteral("%1 (%2 bytes)")
            .arg(brazil.formattedDataSize(available, 1, QLocale::DataSizeTraditionalFormat),
                 brazil.toString(available));
    // Zero, or any value below it, counts as a failure.
    if (available > 0) {
        report.pass(QStringLiteral("Pasta de exportação: espaço livre %1").arg(amount));
    } else {
        report.fail(QStringLiteral("Pasta de exportação: nenhum espaço livre no disco"));
    }
}

// Information only: a station that runs only from cron needs no display.
void tellDisplay(Report& report) {
#ifdef Q_OS_WIN
    report.info(QStringLiteral("Janela: área de trabalho do Windows"));
#else
    const struct {
        const char* variable;
        const char* kind;
    } sessions[] = {{"WAYLAND_DISPLAY", "Wayland"},
                    {"DISPLAY", "X11"},
                    {"QT_QPA_PLATFORM", "plataforma escolhida"}};
    // Wayland is checked first, then X11, then the Qt platform variable; only the first one that
    // is not empty is reported.
    for (const auto& s : sessions) {
        const QString value = qEnvironmentVariable(s.variable);
        if (!value.isEmpty()) {
            report.info(QStringLiteral("Janela: sessão gráfica %1 (%2=%3)")
                            .arg(QLatin1String(s.kind), QLatin1String(s.variable), value));
            return;
        }
    }
    report.info(
        QStringLiteral("Janela: sem sessão gráfica (DISPLAY e WAYLAND_DISPLAY vazios); "
                       "a janela não abre aqui, exportar e importar não precisam dela"));
#endif
}

}  // namespace

int runStationCheck(const QString& configPath, Console& console) {
    // Started before anything can block on a server, so a stop ends even a check that hangs there.
    immediateStop::start();
    Report report(console);
    try {
        const Configuration config = checkConfiguration(report, configPath);
        checkClient(report);
        checkDatabases(report, configPath, config);
        checkExportFolder(report, config.exportFolder);
    } catch (const Error& e) {
        report.fail(oneLine(e.message()));
    }
    tellDisplay(report);
    return report.finish();
}
