#include "config/LoginFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include "config/IniFile.h"
#include "db/BuiltInLogin.h"
#include "text/Error.h"
#include "text/Retried.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace {

// The command in quotes, so that the full stop the error box adds after a message cannot be
// taken for part of it.
QString mendedWith(const QString& command, const QString& note = {}) {
    QString text = QStringLiteral(" Corrija com: \"%1\"").arg(command);
    if (!note.isEmpty()) {
        text += u' ' + note;
    }
    return text;
}

QString refused(const QString& path, const QString& why, const QString& fix = {}) {
    QString text = QStringLiteral("O arquivo de acesso %1 não foi usado: %2.").arg(path, why);
    if (!fix.isEmpty()) {
        text += mendedWith(fix);
    }
    return text;
}

#ifndef _WIN32

// The group that an installed station's operators belong to.
const QString kStationGroup = QStringLiteral("integracao-coletas");

// A path as it can be pasted into a shell.
QString shellWord(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./@%+=:,-]+$"));
    if (plain.match(text).hasMatch()) {
        return text;
    }
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString userName(uid_t uid) {
    if (const passwd* entry = ::getpwuid(uid)) {
        return QString::fromLocal8Bit(entry->pw_name);
    }
    return QString::number(uid);
}

QString groupName(gid_t gid) {
    if (const group* entry = ::getgrgid(gid)) {
        return QString::fromLocal8Bit(entry->gr_name);
    }
    return QString::number(gid);
}

bool stationGroupExists() {
    return ::getgrnam(QFile::encodeName(kStationGroup).constData()) != nullptr;
}

// Whether a file may hold a secret, the way ssh judges a private key: it is owned by root or by
// the user running the program, and others can neither read it nor change it. The group may
// read it: that is how an installed station's operators get the login. The reason it must not
// be used, with the command that mends it; empty when it may.
QString unsafeSecretFile(const QString& path, const struct stat& info) {
    const uid_t runner = ::geteuid();
    if (info.st_uid != 0 && info.st_uid != runner) {
        const QString owner =
            stationGroupExists() ? QStringLiteral("root:") + kStationGroup : userName(runner);
        const QString allowed =
            runner == 0
                ? QStringLiteral("ao root, que executa o programa")
                : QStringLiteral("ao root nem a %1, que executa o programa").arg(userName(runner));
        return refused(
            path, QStringLiteral("pertence a %1, e não %2").arg(userName(info.st_uid), allowed),
            QStringLiteral("chown %1 %2").arg(owner, shellWord(path)));
    }
    if ((info.st_mode & S_IRWXO) != 0) {
        return refused(path,
                       QStringLiteral("outros usuários podem lê-lo ou alterá-lo (permissões %1)")
                           .arg(info.st_mode & 07777, 4, 8, QChar(u'0')),
                       QStringLiteral("chmod o-rwx ") + shellWord(path));
    }
    return {};
}

// The file is there (or a link to it is) but this user cannot read it. The built-in login is not
// put in its place: the station would then log in as someone the administrator did not choose.
QString unreadable(const QString& path, int code) {
    const QString runner = userName(::geteuid());
    QString text = QStringLiteral(
                       "O arquivo de acesso %1 existe, mas %2 não pode lê-lo: %3. O "
                       "acesso embutido não é usado no lugar dele.")
                       .arg(path, runner, qt_error_string(code));
    struct stat info {};
    if (code != EACCES || ::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return text;
    }
    const QString file = shellWord(path);
    const QString fromNextLogin =
        QStringLiteral("(vale a partir do próximo login de %1)").arg(runner);
    if (info.st_uid == ::geteuid()) {
        return text + mendedWith(QStringLiteral("chmod u+r ") + file);
    }
    // Joining root's group would give far more than this file.
    if (info.st_gid != 0 && (info.st_mode & S_IRGRP) != 0) {
        return text +
               mendedWith(QStringLiteral("adduser %1 %2").arg(runner, groupName(info.st_gid)),
                          fromNextLogin);
    }
    if (stationGroupExists()) {
        return text + mendedWith(QStringLiteral("chgrp %1 %2 && chmod 0640 %2 && adduser %3 %1")
                                     .arg(kStationGroup, file, runner),
                                 fromNextLogin);
    }
    return text + mendedWith(QStringLiteral("chown %1 %2").arg(runner, file));
}

struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

// The file's bytes; false when there is no file. The checks are made on the descriptor that is
// read, so the file cannot be swapped between the check and the read.
bool readSecretFile(const QString& path, QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = retried(
        [&] { return ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
    if (fd < 0) {
        const int code = errno;
        struct stat link {};
        if ((code == ENOENT || code == ENOTDIR) && ::lstat(name.constData(), &link) != 0) {
            return false;
        }
        throw Error(unreadable(path, code));
    }
    const Descriptor owned{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        throw Error(unreadable(path, errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw Error(refused(path, QStringLiteral("não é um arquivo comum")));
    }
    if (const QString unsafe = unsafeSecretFile(path, info); !unsafe.isEmpty()) {
        throw Error(unsafe);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = retried([&] { return ::read(fd, buffer, sizeof buffer); });
        if (n < 0) {
            throw Error(unreadable(path, errno));
        }
        if (n == 0) {
            return true;
        }
        bytes.append(buffer, n);
    }
}

#else

// On Windows the file is protected by its own access list, set by the administrator: the
// station's folder lets every operator save the configuration, so only the rule on the file
// keeps others from reading it (and so logging in) or putting another in its place.
bool readSecretFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.exists()) {
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(
            QStringLiteral("O arquivo de acesso %1 existe, mas não pode ser lido: %2. O acesso "
                           "embutido não é usado no lugar dele.")
                .arg(path, file.errorString()));
    }
    bytes = file.readAll();
    return true;
}

#endif

}  // namespace

QString loginFilePath(const QString& configPath) {
    const QFileInfo config(configPath);
    QString target = config.absoluteFilePath();
    if (config.isSymLink()) {
        const QString canonical = config.canonicalFilePath();
        target = canonical.isEmpty() ? config.symLinkTarget() : canonical;
    }
    return QFileInfo(target).absolutePath() + QStringLiteral("/acesso.ini");
}

DatabaseLogin databaseLogin(const QString& configPath, const QString& section) {
    const DatabaseLogin builtIn{QString::fromLatin1(builtInLogin::kUser),
                                QString::fromLatin1(builtInLogin::kPassword), QString()};
    const QString path = loginFilePath(configPath);
    QByteArray bytes;
    if (!readSecretFile(path, bytes)) {
        return builtIn;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        throw Error(refused(path, QStringLiteral("não está em UTF-8; grave-o de novo em UTF-8")));
    }
    if (!profileHasSection(text, section)) {
        return builtIn;
    }
    const QString user = profileValue(text, section, QStringLiteral("usuario")).value_or(QString());
    const QString password =
        profileValue(text, section, QStringLiteral("senha")).value_or(QString());
    if (user.isEmpty() || password.isEmpty()) {
        throw Error(refused(
            path, QStringLiteral("a seção [%1] precisa de usuario= e de senha=, cada um com o seu "
                                 "valor (sem a seção, a base usa o acesso embutido)")
                      .arg(section)));
    }
    return {user, password, path};
}
