#include "app/OperatorGuide.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

// The folders are relative to the program's, as CMake laid them out, so that a copy of the
// installed tree under another prefix finds its own guide.
QString operatorGuidePath(const QString& programDir) {
    const QDir program(programDir);
    const QString buildRoot = program.filePath(QStringLiteral(INTEGRACAO_BUILD_ROOT_FROM_PROGRAM));
    const QString folder =
        QFileInfo::exists(QDir(buildRoot).filePath(QStringLiteral("CMakeCache.txt")))
            ? QDir(buildRoot).filePath(QStringLiteral(INTEGRACAO_GUIDES_IN_BUILD))
            : program.filePath(QStringLiteral(INTEGRACAO_GUIDES_FROM_PROGRAM));
    return QDir::cleanPath(QDir(folder).filePath(QStringLiteral("guia-do-operador.html")));
}

QString openOperatorGuide(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        return QStringLiteral("O guia do operador não foi encontrado.\rO programa procurou em: ") +
               shown;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        return QStringLiteral("O sistema não abriu o guia do operador: ") + shown;
    }
    return {};
}
