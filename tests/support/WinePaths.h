#pragma once

#include <QDir>
#include <QRegularExpression>
#include <QString>

// The Windows build's tests run under Wine, whose drive Z: is the Linux root: the one place
// that knows it, both ways, for paths met at run time (tests/windows/CMakeLists.txt gives the
// programs the paths it builds in the same way).
namespace testdb {

// "/srv/x.fdb" as the Windows side names it, "Z:/srv/x.fdb"; an empty path stays empty.
inline QString windowsPath(const QString& linuxPath) {
    return linuxPath.isEmpty() ? linuxPath : QStringLiteral("Z:") + linuxPath;
}

// "Z:/srv/x.fdb", "z:\srv\x.fdb" and the like as Linux names them, "/srv/x.fdb"; a null string
// for a path that is not on that drive.
inline QString linuxPath(const QString& windowsPath) {
    static const QRegularExpression wineDrive(R"(^[Zz]:[/\\])");
    if (!wineDrive.match(windowsPath).hasMatch()) {
        return {};
    }
    return QDir::fromNativeSeparators(windowsPath.mid(2));
}

}  // namespace testdb
