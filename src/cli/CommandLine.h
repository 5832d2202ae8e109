#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "text/Error.h"

// What the arguments ask for. Any argument at all means one of these forms; none means the
// window.
struct CommandLine {
    enum class Command { Help, Version, Export, Import, Check };

    Command command = Command::Help;
    // exportar: the range (today when not given) and the folder (the configured one when empty
    // and not given).
    QDate from;
    QDate to;
    bool hasFolder = false;
    QString folder;
    // importar: the producers' file as given, and --simular.
    QString file;
    bool simulate = false;
    // importar --espera: seconds a write waits for a row that another connection holds; 0
    // not at all.
    int lockWait = 60;
    // --config; empty: rezeziruvi.ini beside the program.
    QString configPath;
};

// A wrong call: the reason goes to standard error with the usage, and the program ends with 2.
class UsageError : public Error {
  public:
    using Error::Error;
};

// args: the arguments after the program's name. Dates are DD/MM/AAAA and must be real days.
// Throws UsageError.
CommandLine parseCommandLine(const QStringList& args, const QDate& today);

// The lines that say how to call the program, under its file name.
QString usageText(const QString& program);
