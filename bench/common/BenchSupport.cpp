#include "BenchSupport.h"

#include <malloc.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <stdexcept>

namespace bench {

static QString ddl(bool admin) {
    QFile f(QStringLiteral(INTEGRACAO_SQL_DIR) + (admin ? "/orvalen.sql" : "/coleta.sql"));
    if (!f.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the DDL");
    }
    return QString::fromUtf8(f.readAll());
}

void createDatabase(const QString& path, bool admin) {
    QFile::remove(path);
    runIsql({}, QString("CREATE DATABASE '%1' USER 'TAMOR' PASSWORD '##384790'%2;\n%3\nCOMMIT;\n")
                    .arg(path, admin ? " DEFAULT CHARACTER SET WIN1252" : "", ddl(admin)));
}

double runIsql(const QString& location, const QString& script, QString* keepOutput) {
    QProcess isql;
    QStringList args{"-q", "-b", "-user", "TAMOR", "-password", "##384790"};
    if (!location.isEmpty()) {
        args << location;
    }
    if (keepOutput) {
        isql.setProcessChannelMode(QProcess::MergedChannels);
    } else {
        isql.setStandardOutputFile(QProcess::nullDevice());
    }
    QElapsedTimer timer;
    timer.start();
    isql.start("isql-fb", args);
    if (!isql.waitForStarted()) {
        throw std::runtime_error("isql-fb did not start");
    }
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    QString err;
    if (keepOutput) {
        *keepOutput = QString::fromUtf8(isql.readAll());
        err = *keepOutput;
    } else {
        err = QString::fromUtf8(isql.readAllStandardError());
    }
    if (isql.exitCode() != 0 || err.contains("Statement failed")) {
        throw std::runtime_error("isql-fb failed: " + err.toStdString());
    }
    return seconds;
}

static double statusMb(const QByteArray& key) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

double peakMb() {
    return statusMb("VmHWM:");
}

double residentMb() {
    malloc_trim(0);
    return statusMb("VmRSS:");
}

void resetPeak() {
    // "5" resets the peak resident size (Linux 4.0 and later).
    QFile clear("/proc/self/clear_refs");
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
        throw std::runtime_error("cannot reset the peak memory");
    }
}

}  // namespace bench
