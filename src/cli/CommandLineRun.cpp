#include "cli/CommandLineRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/ConsoleExportView.h"
#include "cli/ConsoleImportView.h"
#include "cli/StationCheck.h"
#include "config/IniFile.h"
#include "config/LoginFile.h"
#include "db/DataModule.h"
#include "export/CollectionsExport.h"
#include "import/ProducerImport.h"

namespace {

enum Status { Success = 0, Failure = 1, WrongCall = 2 };

// What the start-up sequence reads from the configuration file.
struct Configuration {
    QString collectionLocation;
    QString adminLocation;
    QString exportFolder;
};

// Names on the command line are taken from the working folder, as a shell user expects, so
// that the messages show full paths.
QString fromWorkingFolder(const QString& path) {
    if (path.isEmpty() || QDir::isAbsolutePath(path)) {
        return path;
    }
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// The window reads a missing file as empty values; here a missing file is a mistake in the
// job, reported before anything is tried.
Configuration readConfiguration(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    const IniFile ini(path);
    return {ini.ReadString("BaseDados", "endereco", QString()),
            ini.ReadString("BaseDadosOrvalen", "endereco", QString()),
            ini.ReadString("Exportacao", "enderecocoletas", QString())};
}

// The start-up sequence's connections: the collection database first, then the administrative
// one, each only when its location is set; a failure is reported as the window reports it and
// the next is still tried. True when either opened, which is when the window lets the
// operator reach the export and the import.
// A login file that must not be used ends the job before anything is written (Error).
bool connectDatabases(DataModule& db, const QString& configPath, const Configuration& config,
                      Console& console) {
    const struct {
        Connection& connection;
        const QString& location;
        QString failure;
        QString section;
    } targets[] = {
        {db.BaseDadosColeta, config.collectionLocation,
         QStringLiteral("Sem conexão com a base de dados."), QStringLiteral("BaseDados")},
        {db.BaseOrvalen, config.adminLocation,
         QStringLiteral("Sem conexão com a base de dados Orvalen."),
         QStringLiteral("BaseDadosOrvalen")},
    };
    bool connected = false;
    for (const auto& t : targets) {
        if (t.location.isEmpty()) {
            continue;
        }
        t.connection.setDatabaseName(t.location);
        const DatabaseLogin login = databaseLogin(configPath, t.section);
        t.connection.setLogin(login.user, login.password);
        try {
            t.connection.Open();
            connected = true;
        } catch (const Error& e) {
            console.err(t.failure + u'\r' + QStringLiteral("A mensagem de erro é: ") + e.message());
        }
    }
    return connected;
}

Status runImport(const CommandLine& cl, const Configuration& config, DataModule& db,
                 Console& console) {
    ConsoleImportView view(console, fromWorkingFolder(cl.file), config.adminLocation, cl.simulate);
    // Nobody watches a job: a row that another connection holds ends it after a bounded wait
    // instead of stopping it, and the next night's, for good.
    db.TROrvalen.setLockTimeout(cl.lockWait);
    runProducerImport(view, db, cl.simulate ? ImportMode::Simulation : ImportMode::Write);
    return view.succeeded() ? Success : Failure;
}

Status runExport(const CommandLine& cl, const Configuration& config, DataModule& db,
                 Console& console) {
    ConsoleExportView view(
        console,
        {config.adminLocation, cl.hasFolder ? fromWorkingFolder(cl.folder) : config.exportFolder,
         cl.from, cl.to});
    runCollectionsExport(view, db);
    return view.succeeded() ? Success : Failure;
}

Status run(const CommandLine& cl, DataModule& db, Console& console) {
    const QString configPath =
        fromWorkingFolder(cl.configPath.isEmpty() ? configFilePath() : cl.configPath);
    const Configuration config = readConfiguration(configPath);
    if (!connectDatabases(db, configPath, config, console)) {
        console.err(QStringLiteral("Sem conexão a base de dados"));
        return Failure;
    }
    console.stopIfAsked();
    return cl.command == CommandLine::Command::Export ? runExport(cl, config, db, console)
                                                      : runImport(cl, config, db, console);
}

}  // namespace

int runCommandLine(int argc, char** argv) {
    QCoreApplication app(argc, argv);
#ifdef _WIN32
    // What is typed in cmd.exe, which finds the console twin (.com) before the window's .exe.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
#else
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
#endif
    Console console;

    CommandLine cl;
    try {
        cl = parseCommandLine(QCoreApplication::arguments().mid(1), QDate::currentDate());
    } catch (const UsageError& e) {
        console.err(program + QStringLiteral(": ") + e.message());
        console.err(usageText(program));
        return WrongCall;
    }
    if (cl.command == CommandLine::Command::Help) {
        console.out(usageText(program));
        return Success;
    }
    if (cl.command == CommandLine::Command::Version) {
        console.out(program + QStringLiteral(" ") + QStringLiteral(INTEGRACAO_VERSION));
        return Success;
    }

    if (cl.command == CommandLine::Command::Check) {
        return runStationCheck(
            fromWorkingFolder(cl.configPath.isEmpty() ? configFilePath() : cl.configPath), console);
    }

    DataModule db;
    int status = Failure;
    try {
        status = run(cl, db, console);
    } catch (const StopRequested& stop) {
        console.err(QStringLiteral("Execução interrompida pelo sinal %1").arg(stop.signal()));
        status = 128 + stop.signal();
    } catch (const Error& e) {
        console.err(errorBoxText(e.message()));
    } catch (const std::exception& e) {
        console.err(errorBoxText(QString::fromUtf8(e.what())));
    } catch (...) {
        console.err(QStringLiteral("Erro desconhecido"));
    }
    // Closing commits what the connections hold: every finished import line is already
    // committed, and a stop never leaves one half-done. A simulation has rolled back by now.
    db.closeAll();
    if (cl.command == CommandLine::Command::Import && cl.simulate && status != Success) {
        console.err(kSimulacaoNadaGravado);
    }
    return status;
}
