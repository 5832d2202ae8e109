// Stations whose scheduled exports start at the same moment write into one shared folder: each
// run must keep its own file, whatever second the others took.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

#include "ProgramOutcome.h"
#include "TestDatabases.h"
#include "config/IniFile.h"

namespace {

const QString kProgram = QStringLiteral(INTEGRACAO_PROGRAM);

// Runs at once; more runs than seconds they take makes two of them meet in one second.
constexpr int kStations = 6;
// Rounds tried until two runs are known to have met.
constexpr int kRounds = 8;

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot read>");
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// One station: its own collection database with one load on a day of its own, its own
// configuration, and the date range of that day.
struct Station {
    QString config;
    QStringList range;
    QByteArray file;  // what its run alone writes
};

Station makeStation(const QString& dir, int index) {
    const QString own = QDir(dir).filePath(QString("estacao%1").arg(index));
    QDir().mkpath(own);
    const QString db = testdb::createCollectionDatabase(own);
    const QString day = QString("2024-03-%1").arg(index + 1, 2, 10, QChar(u'0'));
    testdb::runIsql(db, QString("INSERT INTO PRODUTORES (PRO_CLIFOR, CLI_RAZAO) VALUES (%1, "
                                "'PRODUTOR %1');\n"
                                "INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA, CAR_TOTALCARGA) VALUES "
                                "(%2, '%3', %4);\n"
                                "INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, "
                                "COL_QTDE, COL_CANCELADA) VALUES (%2, 1, %1, %4, 'N');\n"
                                "COMMIT;\n")
                            .arg(index + 7)
                            .arg(100 + index)
                            .arg(day)
                            .arg(1000 + index));
    Station s;
    s.config = QDir(own).filePath("rezeziruvi.ini");
    IniFile ini(s.config);
    ini.WriteString("BaseDados", "endereco", db);
    const QString date = QDate::fromString(day, Qt::ISODate).toString("dd/MM/yyyy");
    s.range = QStringList{"--de", date, "--ate", date, "--config", s.config};
    return s;
}

struct ExportRun {
    std::unique_ptr<QProcess> process;
    int status = -1;
    QString out;
    QString err;
};

std::unique_ptr<QProcess> startExport(const Station& s, const QString& folder) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(headless());
    p->start(kProgram, QStringList{"exportar", "--pasta", folder} + s.range);
    return p;
}

void finish(ExportRun& run) {
    run.process->waitForFinished(300000);
    run.status = run.process->exitStatus() == QProcess::NormalExit ? run.process->exitCode() : -1;
    run.out = QString::fromUtf8(run.process->readAllStandardOutput());
    run.err = QString::fromUtf8(run.process->readAllStandardError());
#ifdef _WIN32
    // Windows ends lines with CR LF.
    run.out.replace("\r\n", "\n");
#endif
}

// The file a success line names.
QString writtenFile(const QString& out) {
    const QRegularExpressionMatch done =
        QRegularExpression("Arquivo (.*) gerado com sucesso!\n$").match(out);
    return done.hasMatch() ? done.captured(1) : QString();
}

// Several stations run exportar at the same moment into one folder, round after round until the
// runs of one round were more than the seconds they could have taken their names in. Every run
// ends well, every success line names a file of its own, and every file is the one its run alone
// writes.
TEST(ConcurrentExport, StationsSharingAFolderEachKeepTheirOwnFile) {
    QTemporaryDir dir;
    std::vector<Station> stations;
    for (int i = 0; i < kStations; ++i) {
        stations.push_back(makeStation(dir.path(), i));
        const QString alone = dir.filePath(QString("sozinha%1").arg(i));
        QDir().mkpath(alone);
        ExportRun run;
        run.process = startExport(stations.back(), alone);
        finish(run);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        stations.back().file = readFile(writtenFile(run.out));
        ASSERT_TRUE(stations.back().file.contains("'Z';'1';'1'")) << run.out.toStdString();
    }

    bool met = false;
    for (int round = 0; round < kRounds && !met; ++round) {
        SCOPED_TRACE(round);
        const QString shared = dir.filePath(QString("compartilhada%1").arg(round));
        QDir().mkpath(shared);
        std::vector<ExportRun> runs(kStations);
        const QDateTime started = QDateTime::currentDateTime();
        for (int i = 0; i < kStations; ++i) {
            runs[i].process = startExport(stations[i], shared);
        }
        for (ExportRun& run : runs) {
            finish(run);
        }
        const QDateTime ended = QDateTime::currentDateTime();

        QSet<QString> named;
        for (int i = 0; i < kStations; ++i) {
            ASSERT_EQ(runs[i].status, 0) << runs[i].err.toStdString();
            const QString file = writtenFile(runs[i].out);
            ASSERT_FALSE(file.isEmpty()) << runs[i].out.toStdString();
            EXPECT_EQ(QFileInfo(file).path(), shared);
            EXPECT_FALSE(named.contains(file)) << file.toStdString();
            named.insert(file);
            EXPECT_EQ(readFile(file), stations[i].file) << file.toStdString();
        }
        EXPECT_EQ(entries(shared).size(), kStations);  // no temporary file left

        // Each run took its name's moment between the round's start and its end: with fewer
        // seconds than runs in that span, two runs took the same one.
        const qint64 seconds = started.addMSecs(-started.time().msec()).secsTo(ended) + 1;
        met = seconds < kStations;
    }
    EXPECT_TRUE(met) << "no round was quick enough for two runs to meet in one second";
}

}  // namespace
