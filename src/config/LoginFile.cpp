#include "config/LoginFile.h"

// Until stations keep a login file, every database is reached with the login built into the
// program.
DatabaseLogin databaseLogin(const QString& configPath, const QString& section) {
    Q_UNUSED(configPath);
    Q_UNUSED(section);
    return {QStringLiteral("TAMOR"), QStringLiteral("##384790"), QString()};
}
