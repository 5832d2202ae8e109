// The collections export as a scheduled job runs it: "integracao-coletas exportar" in a child
// process with no display, over 200,000 collections of the collection database, file written;
// isql-fb prints the same statement into /dev/null for comparison. The child's peak memory is
// what the kernel kept for it (wait4), so the engine's sort, which runs inside the program
// with the embedded engine, is counted.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "config/IniFile.h"
#include "db/DataModule.h"

extern char** environ;

namespace {

int kLoads = 20000;  // --loads N for a smaller run

struct ChildRun {
    double seconds = 0;
    double peakMb = 0;
    int status = -1;
};

// Runs program with args, standard input from inFile when given, standard output into outFile,
// with no display in its environment; the time until it has ended and its peak resident memory.
ChildRun runChild(const QString& program, const QStringList& args, const QString& inFile,
                  const QString& outFile) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(name);
    }
    std::vector<QByteArray> storage;
    storage.push_back(program.toLocal8Bit());
    for (const QString& a : args) {
        storage.push_back(a.toLocal8Bit());
    }
    const qsizetype argCount = static_cast<qsizetype>(storage.size());
    for (const QString& e : env.toStringList()) {
        storage.push_back(e.toLocal8Bit());
    }
    std::vector<char*> argv, envp;
    for (qsizetype i = 0; i < static_cast<qsizetype>(storage.size()); ++i) {
        (i < argCount ? argv : envp).push_back(storage[static_cast<size_t>(i)].data());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray in = inFile.toLocal8Bit();
    if (!in.isEmpty()) {
        posix_spawn_file_actions_addopen(&actions, 0, in.constData(), O_RDONLY, 0);
    }
    const QByteArray out = outFile.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    ChildRun run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.peakMb = usage.ru_maxrss / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf("--loads"); i > 0 && i + 1 < args.size()) {
        kLoads = args[i + 1].toInt();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("coleta.fdb");
    const QString folder = dir.filePath("saida");
    QDir().mkpath(folder);
    const int collections = kLoads * bench::kCollectionsPerLoad;
    std::printf("building %d loads, %d collections...\n", kLoads, collections);
    std::fflush(stdout);
    bench::createDatabase(path, false);
    std::printf("data made in %.1f s\n",
                bench::runIsql(path, bench::collectionLoadsScript(kLoads)));

    QString statement;
    {
        DataModule probe;
        for (const QString& line : probe.QExportaColetas.SQL().lines()) {
            statement += line + "\n";
        }
    }
    const double isql = bench::isqlQuerySeconds(path, statement, "2024-01-01", "2024-02-29");
    // isql's own peak over the same statement: with the embedded engine its sort and page cache
    // live in the process that asks, ours as much as isql's.
    QFile script(dir.filePath("consulta.sql"));
    script.open(QIODevice::WriteOnly);
    script.write(QString(statement)
                     .replace(":DATA1", "'2024-01-01'")
                     .replace(":DATA2", "'2024-02-29'")
                     .toUtf8() +
                 ";\n");
    script.close();
    const ChildRun isqlPeak =
        runChild("isql-fb", {"-q", "-b", "-user", "TAMOR", "-password", "##384790", path},
                 script.fileName(), "/dev/null");

    const QString config = dir.filePath("rezeziruvi.ini");
    IniFile ini(config);
    ini.WriteString("BaseDados", "endereco", path);
    const QStringList exportar{"exportar", "--de", "01/01/2024", "--ate", "29/02/2024",
                               "--pasta",  folder, "--config",   config};

    // The better of two runs, as for isql; the peak is the larger of the two.
    double seconds = 0;
    double peak = 0;
    qint64 lines = 0;
    qint64 bytes = 0;
    for (int round = 0; round < 2; ++round) {
        const ChildRun run =
            runChild(INTEGRACAO_PROGRAM, exportar, QString(), dir.filePath("saida.txt"));
        if (run.status != 0) {
            std::printf("exportar ended with status %d\n", run.status);
            return 1;
        }
        seconds = round == 0 ? run.seconds : std::min(seconds, run.seconds);
        peak = std::max(peak, run.peakMb);
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            QFile f(QDir(folder).filePath(name));
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray content = f.readAll();
                bytes = content.size();
                lines = content.count("\r\n");
            }
            f.remove();
        }
    }

    const qint64 expected = kLoads + collections + 1;
    std::printf("file lines: %lld of %lld, %.1f MB written\n", static_cast<long long>(lines),
                static_cast<long long>(expected), bytes / 1e6);
    std::printf("isql-fb into /dev/null: %.2f s, peak %.0f MB\n", isql, isqlPeak.peakMb);
    std::printf("exportar, file written: %.2f s, peak %.0f MB\n", seconds, peak);
    std::printf("RESULT ratio=%.2f peak_mb=%.0f\n", seconds / isql, peak);
    return lines == expected ? 0 : 1;
}
