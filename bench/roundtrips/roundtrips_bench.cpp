// Round trips between the program and a Firebird server, as a station over a VPN pays them:
// `integracao-coletas importar` and `exportar` run against databases on the private server
// that scripts/bench.sh starts (INTEGRACAO_FB_SERVER, INTEGRACAO_FB_SERVER_DIR), reached
// through a relay on 127.0.0.1 that counts every time the client sends and then waits for the
// server's answer.
//
// Import: files of new producers with new clients, a new route every 4 lines, imported into a
// fresh database, then the same file a second time (nothing differs). Export: an unloading
// with collections. Each is run with two sizes, so that connecting, the start-up and the end
// fall out: what a line (or a row) costs is the difference of the counts over the difference
// of the sizes. Last the new producers' import runs again with 10 ms added each way (a 20 ms
// round trip), timed.
//
// An optional argument names another program file to measure (an older build, for instance).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

#include "BenchSupport.h"
#include "RoundTripProxy.h"
#include "config/IniFile.h"
#include "text/Cp1252.h"

#ifndef INTEGRACAO_PROGRAM
#error "INTEGRACAO_PROGRAM must name the integracao-coletas program file"
#endif

namespace {

constexpr int kSmallFile = 12;
constexpr int kLargeFile = 36;
constexpr int kSmallExport = 100;
constexpr int kLargeExport = 2000;

QString program = QStringLiteral(INTEGRACAO_PROGRAM);

struct Server {
    QString prefix;  // localhost/PORT
    QString dir;
    QString host;
    std::uint16_t port = 0;
};

void writeProducerFile(const QString& path, int lines) {
    QByteArray text;
    for (int k = 1; k <= lines; ++k) {
        const int code = 1000 + k;
        text += cp1252::encode(
            QStringLiteral("PR%1;Produtor %1;Sitio %1;Linha %2;Interior;rs;Sao Pedro;98.700-000;"
                           "%3;%1;nao;-27.5,-53.25;ROTA %2\r\n")
                .arg(code)
                .arg((k - 1) / 4 + 1)
                .arg(10000000000LL + code));
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

void dropDatabase(const QString& location) {
    bench::runIsql(
        {},
        QString("CONNECT '%1' USER 'TAMOR' PASSWORD '##384790';\nDROP DATABASE;\n").arg(location));
}

// A fresh administrative database on the server: its direct location, and the one through
// the proxy that the program is given.
struct Database {
    QString direct;
    QString proxied;
};

Database freshDatabase(const Server& server, RoundTripProxy& proxy, const QString& name) {
    const QString path = QDir(server.dir).filePath(name + ".fdb");
    Database db{server.prefix + ":" + path,
                QStringLiteral("%1/%2:%3").arg(server.host).arg(proxy.port()).arg(path)};
    bench::createDatabase(db.direct, true);
    bench::runIsql(db.direct, "INSERT INTO CIDADES VALUES (1, 'SAO PEDRO', 'RS');\nCOMMIT;\n");
    return db;
}

// Runs the program with the arguments and a configuration naming the database through the
// proxy; returns the round trips it made.
long runProgram(RoundTripProxy& proxy, const Database& db, QStringList args,
                double* seconds = nullptr) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("rezeziruvi.ini");
    IniFile(ini).WriteString("BaseDadosOrvalen", "endereco", db.proxied);
    QProcess p;
    p.setProgram(program);
    p.setArguments(args << "--config" << ini);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proxy.resetCount();
    QElapsedTimer timer;
    timer.start();
    p.start();
    p.waitForFinished(-1);
    if (seconds) {
        *seconds = timer.nsecsElapsed() / 1e9;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        throw std::runtime_error("the program failed: " + args.join(' ').toStdString());
    }
    return proxy.roundTrips();
}

struct ImportCount {
    long newFile = 0;
    long unchangedFile = 0;
};

ImportCount countImport(const Server& server, RoundTripProxy& proxy, int lines) {
    QTemporaryDir dir;
    const QString file = dir.filePath("produtores.csv");
    writeProducerFile(file, lines);
    const Database db = freshDatabase(server, proxy, QString("roundtrips-import-%1").arg(lines));
    ImportCount count;
    count.newFile = runProgram(proxy, db, {"importar", file});
    count.unchangedFile = runProgram(proxy, db, {"importar", file});
    dropDatabase(db.direct);
    return count;
}

long countExport(const Server& server, RoundTripProxy& proxy, int rows) {
    const Database db = freshDatabase(server, proxy, QString("roundtrips-export-%1").arg(rows));
    QString script;
    for (int r = 0; r < rows; ++r) {
        if (r % 10 == 0) {
            script += QString(
                          "INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DIG_ALTERACAO)"
                          " VALUES (%1, '2024-03-05', 0);\n")
                          .arg(r / 10 + 1);
        }
        script += QString(
                      "INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR,"
                      " COL_QTDE, COL_DESCARGA) VALUES (1, %1, '2024-03-05', %1, 100, %2);\n")
                      .arg(r + 1)
                      .arg(r / 10 + 1);
    }
    bench::runIsql(db.direct, script + "COMMIT;\n");
    QTemporaryDir out;
    const long trips = runProgram(
        proxy, db,
        {"exportar", "--de", "05/03/2024", "--ate", "05/03/2024", "--pasta", out.path()});
    dropDatabase(db.direct);
    return trips;
}

double secondsOfNewFile(const Server& server, RoundTripProxy& proxy, int lines) {
    QTemporaryDir dir;
    const QString file = dir.filePath("produtores.csv");
    writeProducerFile(file, lines);
    const Database db = freshDatabase(server, proxy, QString("roundtrips-delay-%1").arg(lines));
    double seconds = 0;
    runProgram(proxy, db, {"importar", file}, &seconds);
    dropDatabase(db.direct);
    return seconds;
}

int runBenchmark() {
    Server server;
    server.prefix = qEnvironmentVariable("INTEGRACAO_FB_SERVER");
    server.dir = qEnvironmentVariable("INTEGRACAO_FB_SERVER_DIR");
    const qsizetype slash = server.prefix.indexOf('/');
    if (server.prefix.isEmpty() || server.dir.isEmpty() || slash < 0) {
        std::fprintf(stderr,
                     "INTEGRACAO_FB_SERVER and INTEGRACAO_FB_SERVER_DIR are not set: run it "
                     "through scripts/bench.sh, which starts the private server\n");
        return 2;
    }
    server.host = server.prefix.left(slash);
    server.port = static_cast<std::uint16_t>(server.prefix.mid(slash + 1).toUInt());
    RoundTripProxy proxy(server.host.toStdString(), server.port);

    const ImportCount small = countImport(server, proxy, kSmallFile);
    const ImportCount large = countImport(server, proxy, kLargeFile);
    const double lines = kLargeFile - kSmallFile;
    const double newLine = (large.newFile - small.newFile) / lines;
    const double unchangedLine = (large.unchangedFile - small.unchangedFile) / lines;
    std::printf("importar, new producers: %ld round trips for %d lines, %ld for %d\n",
                small.newFile, kSmallFile, large.newFile, kLargeFile);
    std::printf("importar, the same file again: %ld round trips for %d lines, %ld for %d\n",
                small.unchangedFile, kSmallFile, large.unchangedFile, kLargeFile);
    std::fflush(stdout);

    const long exportSmall = countExport(server, proxy, kSmallExport);
    const long exportLarge = countExport(server, proxy, kLargeExport);
    const double rowsPerTrip =
        double(kLargeExport - kSmallExport) / double(std::max(1L, exportLarge - exportSmall));
    const double exportFixed = exportSmall - kSmallExport / rowsPerTrip;
    std::printf("exportar: %ld round trips for %d rows, %ld for %d\n", exportSmall, kSmallExport,
                exportLarge, kLargeExport);
    std::fflush(stdout);

    proxy.setDelayMs(10);
    const double delayedSmall = secondsOfNewFile(server, proxy, kSmallFile / 2);
    const double delayedLarge = secondsOfNewFile(server, proxy, kLargeFile / 2);
    const double msPerLine = (delayedLarge - delayedSmall) * 1000 / (lines / 2);
    std::printf("importar at 20 ms a round trip: %.2f s for %d new lines, %.2f s for %d\n",
                delayedSmall, kSmallFile / 2, delayedLarge, kLargeFile / 2);

    std::printf(
        "RESULT new_line_round_trips=%.2f unchanged_line_round_trips=%.2f "
        "export_fixed_round_trips=%.1f export_rows_per_round_trip=%.1f "
        "ms_per_new_line_at_20ms=%.0f\n",
        newLine, unchangedLine, exportFixed, rowsPerTrip, msPerLine);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1) {
        program = QString::fromLocal8Bit(argv[1]);
    }
    try {
        return runBenchmark();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
