#pragma once

#include <QString>

struct DatabaseLogin {
    QString user;
    QString password;
    QString file;  // full path of the login file it came from; empty for the built-in login
};

// The login for one database ("BaseDados" = collection, "BaseDadosOrvalen" = administrative),
// looked up beside the configuration file configPath. Throws Error (src/text/Error.h) with the
// operator's message (which file, why, and the command that fixes it; never the password)
// when a login file exists but must not be used.
DatabaseLogin databaseLogin(const QString& configPath, const QString& section);

// acesso.ini in the folder of the configuration file, after the links that lead to it: an
// installed station's configuration is a link to /etc/integracao-coletas, and so is its login.
QString loginFilePath(const QString& configPath);
