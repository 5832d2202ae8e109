// Several stations importing into one administrative database on a Firebird server at the same
// time: 1, 2 and 4 separate processes of the program (integracao-coletas importar FILE
// --config INI), each importing 1,000 producer lines whose routes are new (line k of every
// station names route k, so the stations race to create each route). Each round runs on a
// fresh database on the private server that scripts/bench.sh starts (INTEGRACAO_FB_SERVER,
// INTEGRACAO_FB_SERVER_DIR). One station alone with the same total lines is the yardstick. A
// run that does not end with the success message (exit status 0) counts as failed.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "BenchSupport.h"
#include "config/IniFile.h"
#include "text/Cp1252.h"

#ifndef INTEGRACAO_PROGRAM
#error "INTEGRACAO_PROGRAM must name the integracao-coletas program file"
#endif

namespace {

constexpr int kLinesPerStation = 1000;

// The file of one station: `lines` producers of its own, line k on route "ROTA k". A station
// alone with the lines of several runs its routes round again, so every round creates the same
// 1,000 routes, however many stations share them.
void writeStationFile(const QString& path, int station, int lines) {
    QByteArray text;
    for (int k = 1; k <= lines; ++k) {
        const int code = station * 100000 + k;
        const int route = (k - 1) % kLinesPerStation + 1;
        text += cp1252::encode(
            QStringLiteral("PR%1;Produtor %1;Sitio %1;Linha %2;Interior;rs;Sao Pedro;98.700-000;"
                           "%3;%1;nao;-27.5,-53.25;ROTA %2\r\n")
                .arg(code)
                .arg(route)
                .arg(10000000000LL + code));
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

struct Round {
    int stations;
    int linesPerStation;
    double seconds = 0;
    int failed = 0;
    int producers = 0;
    int duplicatedRoutes = 0;
    double linesPerSecond() const { return stations * linesPerStation / seconds; }
};

int countOf(const QString& location, const QString& query) {
    QString out;
    bench::runIsql(location, "SET HEADING OFF;\n" + query + "\n", &out);
    return out.trimmed().toInt();
}

void runRound(Round& round, const QString& serverDir, const QString& prefix) {
    static int number = 0;
    const QString tag =
        QString("%1x%2-%3").arg(round.stations).arg(round.linesPerStation).arg(++number);
    const QString location = prefix + ":" + QDir(serverDir).filePath("stations-" + tag + ".fdb");
    bench::createDatabase(location, true);
    bench::runIsql(location, "INSERT INTO CIDADES VALUES (1, 'SAO PEDRO', 'RS');\nCOMMIT;\n");

    QTemporaryDir dir;
    const QString ini = dir.filePath("rezeziruvi.ini");
    IniFile(ini).WriteString("BaseDadosOrvalen", "endereco", location);
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int s = 1; s <= round.stations; ++s) {
        const QString file = dir.filePath(QString("station%1.csv").arg(s));
        writeStationFile(file, s, round.linesPerStation);
        auto p = std::make_unique<QProcess>();
        p->setProgram(QStringLiteral(INTEGRACAO_PROGRAM));
        p->setArguments({"importar", file, "--config", ini});
        // The import's log lines are of no interest here; its errors are.
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stations.push_back(std::move(p));
    }

    QElapsedTimer timer;
    timer.start();
    for (auto& p : stations) {
        p->start();
    }
    for (auto& p : stations) {
        p->waitForFinished(-1);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            ++round.failed;
        }
    }
    round.seconds = timer.nsecsElapsed() / 1e9;

    round.producers = countOf(location, "SELECT COUNT(*) FROM PRODUTORES;");
    round.duplicatedRoutes = countOf(location,
                                     "SELECT COUNT(*) FROM (SELECT ROT_DESCRICAO FROM ROTAS "
                                     "GROUP BY ROT_DESCRICAO HAVING COUNT(*) > 1);");
    bench::runIsql(
        {},
        QString("CONNECT '%1' USER 'TAMOR' PASSWORD '##384790';\nDROP DATABASE;\n").arg(location));
}

int runBenchmark() {
    const QString prefix = qEnvironmentVariable("INTEGRACAO_FB_SERVER");
    const QString serverDir = qEnvironmentVariable("INTEGRACAO_FB_SERVER_DIR");
    if (prefix.isEmpty() || serverDir.isEmpty()) {
        std::fprintf(stderr,
                     "INTEGRACAO_FB_SERVER and INTEGRACAO_FB_SERVER_DIR are not set: run it "
                     "through scripts/bench.sh, which starts the private server\n");
        return 2;
    }
    std::vector<Round> rounds{{1, kLinesPerStation},
                              {1, 2 * kLinesPerStation},
                              {2, kLinesPerStation},
                              {1, 4 * kLinesPerStation},
                              {4, kLinesPerStation}};
    int failed = 0;
    for (Round& r : rounds) {
        runRound(r, serverDir, prefix);
        failed += r.failed;
        std::printf(
            "%d station(s) x %d lines: %.2f s, %.0f lines/s, failed runs %d, producers %d, "
            "duplicated routes %d\n",
            r.stations, r.linesPerStation, r.seconds, r.linesPerSecond(), r.failed, r.producers,
            r.duplicatedRoutes);
        std::fflush(stdout);
    }
    const Round& alone2 = rounds[1];
    const Round& two = rounds[2];
    const Round& alone4 = rounds[3];
    const Round& four = rounds[4];
    std::printf("2 stations: %.0f lines/s against %.0f alone with the same lines (x%.2f)\n",
                two.linesPerSecond(), alone2.linesPerSecond(),
                two.linesPerSecond() / alone2.linesPerSecond());
    std::printf("4 stations: %.0f lines/s against %.0f alone with the same lines (x%.2f)\n",
                four.linesPerSecond(), alone4.linesPerSecond(),
                four.linesPerSecond() / alone4.linesPerSecond());
    std::printf("RESULT ratio=%.2f failed_runs=%d\n", two.seconds / alone2.seconds, failed);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return runBenchmark();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
