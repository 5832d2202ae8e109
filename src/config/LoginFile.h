#pragma once

#include <QString>

struct DatabaseLogin {
    QString user;
    QString password;
    QString file;  // full path of the login file it came from; empty for the built-in login
};

// The login for one database ("BaseDados" = collection, "BaseDadosOrvalen" = administrative),
// looked up beside the configuration file configPath. Throws Error (src/text/Error.h) with the
// operator's message when a login file exists but must not be used.
DatabaseLogin databaseLogin(const QString& configPath, const QString& section);
