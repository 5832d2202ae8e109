// The whole collections export, as "Gerar" runs it in the real window (offscreen), over
// 100,000 and 200,000 collection rows of the collection database, file written; isql-fb
// prints the same statement into /dev/null for comparison.

#include <sys/resource.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "app/DateEdit.h"
#include "app/Dialogs.h"
#include "app/UPrincipal.h"
#include "config/IniFile.h"
#include "db/FbClient.h"
#include "export/CollectionsExport.h"
#include "export/CollectionsFile.h"

namespace {

int kLoads = 20000;  // --loads N for a smaller run while looking into a slowdown
constexpr int kPerLoad = bench::kCollectionsPerLoad;

// The success box would wait for a click: answer every box at once, and keep errors to show.
class SilentDialogs : public Dialogs {
  public:
    void message(QWidget*, const QString& text) override { messages << text; }
    void error(QWidget*, const QString& text) override { errors << text; }
    QString openFile(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseFolder(QWidget*, const QString&) override { return {}; }
    QStringList messages;
    QStringList errors;
};

// The run without the window: the memo is a list of lines. Shows how much of the time is the
// export's own and how much the window's.
class PlainView : public ExportView {
  public:
    QString folder;
    QDate from, to;
    QStringList lines;
    QString message;
    QString adminDatabaseLocation() const override { return {}; }
    QString exportFolder() const override { return folder; }
    QDate startDate() const override { return from; }
    QDate endDate() const override { return to; }
    void appendExportLine(const QString& line) override { lines << line; }
    void rememberExportFolder(const QString&) override {}
    void clearExportLines() override { lines.clear(); }
    QString saveExportLines(const QString& path) override {
        return saveCollectionsFile(path, lines);
    }
    void showMessage(const QString& text) override { message = text; }
    void processEvents() override { QCoreApplication::processEvents(); }
};

struct Run {
    double seconds = 0;
    // Processor time of the whole process, the embedded engine's threads included: on a shared
    // machine it varies less than the elapsed time.
    double cpuSeconds = 0;
    qint64 lines = 0;
    qint64 bytes = 0;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One click on "Gerar" for the range; the file it leaves is counted and removed.
Run exportOnce(TForm1& window, SilentDialogs& dialogs, const QString& folder, const QDate& from,
               const QDate& to) {
    window.findChild<DateEdit*>("sDateEdit1")->setDate(from);
    window.findChild<DateEdit*>("sDateEdit2")->setDate(to);
    dialogs.messages.clear();
    QElapsedTimer timer;
    const double cpuBefore = cpuSeconds();
    timer.start();
    window.findChild<QPushButton*>("sBitBtn2")->click();
    Run run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpuSeconds = cpuSeconds() - cpuBefore;
    if (!dialogs.errors.isEmpty() || dialogs.messages.size() != 1) {
        std::printf("export failed: %s\n", qPrintable(dialogs.errors.join(" | ")));
        return run;
    }
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray content = f.readAll();
            run.bytes = content.size();
            run.lines = content.count("\r\n");
        }
        f.remove();
    }
    return run;
}

// What the export query's rows still hold once a run is over (the collection query stays open
// after its run): the memory that goes when it is closed.
double queryRowsMb(DataModule& db) {
    const double open = bench::residentMb();
    db.QExportaColetas.Close();
    return open - bench::residentMb();
}

struct PlainRun {
    double seconds = 0;
    double peak = 0;
    double rows = 0;
    bool ok = false;
};

// The plain-list run is made by a child process of this program over the same database, before
// the window attaches it: the list's 200,000 strings leave the heap with a large free hole
// that later allocations walk through, and a window measured after them in the same process
// would be charged with pages that are not its own.
PlainRun plainRunInChild(const QString& database) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--plain-only", "--database", database, "--loads", QString::number(kLoads)});
    PlainRun run;
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        return run;
    }
    static const QRegularExpression figures(
        R"(PLAIN seconds=([0-9.]+) peak_mb=([0-9.]+) rows_mb=(-?[0-9.]+))");
    const QRegularExpressionMatch match = figures.match(QString::fromLocal8Bit(child.readAll()));
    if (match.hasMatch()) {
        run = {match.captured(1).toDouble(), match.captured(2).toDouble(),
               match.captured(3).toDouble(), true};
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf("--loads"); i > 0 && i + 1 < args.size()) {
        kLoads = args[i + 1].toInt();
    }
    // --plain-only: only the export over a plain list of lines, to tell its time and memory
    // from the window's.
    const bool plainOnly = args.contains("--plain-only");
    // --database PATH: a collection database already made with as many loads (the parent's,
    // for the plain-list run in a child); only the plain run's figures are printed.
    QString given;
    if (const qsizetype i = args.indexOf("--database"); i > 0 && i + 1 < args.size()) {
        given = args[i + 1];
    }
    QTemporaryDir dir;
    const QString path = given.isEmpty() ? dir.filePath("coleta.fdb") : given;
    const QString folder = dir.filePath("saida");
    QDir().mkpath(folder);
    if (given.isEmpty()) {
        std::printf("building %d loads, %d collections...\n", kLoads, kLoads * kPerLoad);
        std::fflush(stdout);
        bench::createDatabase(path, false);
        const double fill = bench::runIsql(path, bench::collectionLoadsScript(kLoads));
        std::printf("data made in %.1f s\n", fill);
    }

    QString statement;
    {
        DataModule probe;
        for (const QString& line : probe.QExportaColetas.SQL().lines()) {
            statement += line + "\n";
        }
    }
    // The embedded engine holds the file exclusively: isql and the child's plain run go while
    // the window is closed.
    const bool child = plainOnly && !given.isEmpty();
    const double isqlHalf =
        child ? 0 : bench::isqlQuerySeconds(path, statement, "2024-01-01", "2024-01-31");
    const double isqlFull =
        child ? 0 : bench::isqlQuerySeconds(path, statement, "2024-01-01", "2024-02-29");
    const PlainRun plainChild = plainOnly ? PlainRun{} : plainRunInChild(path);
    if (!plainOnly && !plainChild.ok) {
        std::printf("the plain-list run failed\n");
        return 1;
    }

    const QString configPath = dir.filePath("rezeziruvi.ini");
    IniFile ini(configPath);
    ini.WriteString("BaseDados", "endereco", path);
    ini.WriteString("Exportacao", "enderecocoletas", folder);

    SilentDialogs dialogs;
    Dialogs* previous = Dialogs::install(&dialogs);
    Run half, full;
    double plainSeconds = 0;
    double plainPeak = 0;
    double plainRows = 0;
    double windowRows = 0;
    double windowStart = 0;
    {
        TForm1 window(configPath);
        window.show();
        if (!dialogs.messages.isEmpty() || !window.dataModule().BaseDadosColeta.Connected()) {
            std::printf("no connection: %s\n", qPrintable(dialogs.messages.join(" | ")));
            return 1;
        }
        const QDate jan1(2024, 1, 1), jan31(2024, 1, 31), feb29(2024, 2, 29);

        if (plainOnly) {
            PlainView plain;
            plain.folder = folder;
            plain.from = jan1;
            plain.to = feb29;
            QElapsedTimer timer;
            timer.start();
            runCollectionsExport(plain, window.dataModule());
            plainSeconds = timer.nsecsElapsed() / 1e9;
            plainPeak = bench::peakMb();
            for (const QString& name : QDir(folder).entryList(QDir::Files)) {
                QFile::remove(QDir(folder).filePath(name));
            }
            plainRows = queryRowsMb(window.dataModule());
            if (child) {
                std::printf("PLAIN seconds=%.3f peak_mb=%.1f rows_mb=%.1f\n", plainSeconds,
                            plainPeak, plainRows);
            } else {
                std::printf("isql-fb into /dev/null: %.2f s (200k rows)\n", isqlFull);
                std::printf("export over a plain list of lines: %.2f s, ratio %.2f, peak %.0f MB\n",
                            plainSeconds, plainSeconds / isqlFull, plainPeak);
                std::printf("the query's rows still held after it: %.0f MB\n", plainRows);
            }
            window.dataModule().closeAll();
            return 0;
        }
        plainSeconds = plainChild.seconds;
        plainPeak = plainChild.peak;
        plainRows = plainChild.rows;
        // The window's runs are charged with their own peak, not the opening's.
        bench::resetPeak();
        windowStart = bench::residentMb();
        // The better of two runs each, for the same reason as isql's.
        half = exportOnce(window, dialogs, folder, jan1, jan31);
        full = exportOnce(window, dialogs, folder, jan1, feb29);
        const Run half2 = exportOnce(window, dialogs, folder, jan1, jan31);
        const Run full2 = exportOnce(window, dialogs, folder, jan1, feb29);
        half.seconds = std::min(half.seconds, half2.seconds);
        full.seconds = std::min(full.seconds, full2.seconds);
        half.cpuSeconds = std::min(half.cpuSeconds, half2.cpuSeconds);
        full.cpuSeconds = std::min(full.cpuSeconds, full2.cpuSeconds);

        windowRows = queryRowsMb(window.dataModule());
        window.dataModule().closeAll();
    }
    Dialogs::install(previous);
    const double peak = bench::peakMb();
    shutdownClientLibrary();

    const qint64 expectedFull = kLoads + kLoads * kPerLoad + 1;
    const qint64 expectedHalf = expectedFull / 2 + 1;
    std::printf("file lines: %lld (100k run), %lld (200k run), %.1f MB written\n",
                static_cast<long long>(half.lines), static_cast<long long>(full.lines),
                full.bytes / 1e6);
    std::printf("isql-fb into /dev/null: %.2f s (100k rows), %.2f s (200k rows)\n", isqlHalf,
                isqlFull);
    std::printf("export, file written:   %.2f s (100k rows), %.2f s (200k rows)\n", half.seconds,
                full.seconds);
    std::printf("export, processor time: %.2f s (100k rows), %.2f s (200k rows)\n", half.cpuSeconds,
                full.cpuSeconds);
    std::printf("same export, memo as a plain list of lines: %.2f s (200k rows), peak %.0f MB\n",
                plainSeconds, plainPeak);
    std::printf("the query's rows still held after a 200k run: %.0f MB (plain), %.0f MB (window)\n",
                plainRows, windowRows);
    std::printf("ratio to isql: %.2f (100k), %.2f (200k); growth 100k -> 200k: %.2f\n",
                half.seconds / isqlHalf, full.seconds / isqlFull, full.seconds / half.seconds);
    std::printf("peak memory of the window's runs (VmHWM from their start, at %.0f MB): %.0f MB\n",
                windowStart, peak);
    std::printf("RESULT ratio=%.2f peak_mb=%.0f growth=%.2f\n", full.seconds / isqlFull, peak,
                full.seconds / half.seconds);
    return full.lines == expectedFull && half.lines == expectedHalf ? 0 : 1;
}
