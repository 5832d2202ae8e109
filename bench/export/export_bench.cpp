// The whole collections export, as "Gerar" runs it in the real window (offscreen), over
// 100,000 and 200,000 collection rows of the collection database, file written; isql-fb
// prints the same statement into /dev/null for comparison.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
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
    void saveExportLines(const QString& path) override { saveCollectionsFile(path, lines); }
    void showMessage(const QString& text) override { message = text; }
    void processEvents() override { QCoreApplication::processEvents(); }
};

struct Run {
    double seconds = 0;
    qint64 lines = 0;
    qint64 bytes = 0;
};

// One click on "Gerar" for the range; the file it leaves is counted and removed.
Run exportOnce(TForm1& window, SilentDialogs& dialogs, const QString& folder, const QDate& from,
               const QDate& to) {
    window.findChild<DateEdit*>("sDateEdit1")->setDate(from);
    window.findChild<DateEdit*>("sDateEdit2")->setDate(to);
    dialogs.messages.clear();
    QElapsedTimer timer;
    timer.start();
    window.findChild<QPushButton*>("sBitBtn2")->click();
    Run run;
    run.seconds = timer.nsecsElapsed() / 1e9;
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
    QTemporaryDir dir;
    const QString path = dir.filePath("coleta.fdb");
    const QString folder = dir.filePath("saida");
    QDir().mkpath(folder);
    std::printf("building %d loads, %d collections...\n", kLoads, kLoads * kPerLoad);
    std::fflush(stdout);
    bench::createDatabase(path, false);
    const double fill = bench::runIsql(path, bench::collectionLoadsScript(kLoads));
    std::printf("data made in %.1f s\n", fill);

    QString statement;
    {
        DataModule probe;
        for (const QString& line : probe.QExportaColetas.SQL().lines()) {
            statement += line + "\n";
        }
    }
    // The embedded engine holds the file exclusively: isql runs while the window is closed.
    const double isqlHalf = bench::isqlQuerySeconds(path, statement, "2024-01-01", "2024-01-31");
    const double isqlFull = bench::isqlQuerySeconds(path, statement, "2024-01-01", "2024-02-29");

    const QString configPath = dir.filePath("rezeziruvi.ini");
    IniFile ini(configPath);
    ini.WriteString("BaseDados", "endereco", path);
    ini.WriteString("Exportacao", "enderecocoletas", folder);

    SilentDialogs dialogs;
    Dialogs* previous = Dialogs::install(&dialogs);
    Run half, full;
    double plainSeconds = 0;
    double plainPeak = 0;
    {
        TForm1 window(configPath);
        window.show();
        if (!dialogs.messages.isEmpty() || !window.dataModule().BaseDadosColeta.Connected()) {
            std::printf("no connection: %s\n", qPrintable(dialogs.messages.join(" | ")));
            return 1;
        }
        const QDate jan1(2024, 1, 1), jan31(2024, 1, 31), feb29(2024, 2, 29);

        {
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
        }

        if (plainOnly) {
            std::printf("isql-fb into /dev/null: %.2f s (200k rows)\n", isqlFull);
            std::printf("export over a plain list of lines: %.2f s, ratio %.2f, peak %.0f MB\n",
                        plainSeconds, plainSeconds / isqlFull, plainPeak);
            window.dataModule().closeAll();
            return 0;
        }
        // The better of two runs each, for the same reason as isql's.
        half = exportOnce(window, dialogs, folder, jan1, jan31);
        full = exportOnce(window, dialogs, folder, jan1, feb29);
        const Run half2 = exportOnce(window, dialogs, folder, jan1, jan31);
        const Run full2 = exportOnce(window, dialogs, folder, jan1, feb29);
        half.seconds = std::min(half.seconds, half2.seconds);
        full.seconds = std::min(full.seconds, full2.seconds);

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
    std::printf("same export, memo as a plain list of lines: %.2f s (200k rows), peak %.0f MB\n",
                plainSeconds, plainPeak);
    std::printf("ratio to isql: %.2f (100k), %.2f (200k); growth 100k -> 200k: %.2f\n",
                half.seconds / isqlHalf, full.seconds / isqlFull, full.seconds / half.seconds);
    std::printf("peak memory (VmHWM): %.0f MB\n", peak);
    std::printf("RESULT ratio=%.2f peak_mb=%.0f growth=%.2f\n", full.seconds / isqlFull, peak,
                full.seconds / half.seconds);
    return full.lines == expectedFull && half.lines == expectedHalf ? 0 : 1;
}
