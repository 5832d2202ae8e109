// The login file on real files: what a station logs in with, and every file that must not be
// used, each refused with the file, the reason and the command that mends it, never with the
// password.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FilePermissionsHonoured.h"
#include "config/LoginFile.h"
#include "text/Error.h"

namespace {

// These passwords are only ever written into login files. The test fails if either one appears in
// any refusal text.
const QByteArray kPassword = "Ordenha#2026-7f3a";
const QByteArray kAdminPassword = "Tanque 'frio' 4";

// Chooses what make() puts at the login file's path: nothing at all, a regular file, a directory,
// or a symbolic link whose target is never created.
enum class Kind { None, File, Directory, DanglingLink };
// A SomeoneElse file is handed to another uid with chown, which needs root, so the test skips
// these cases for any other user.
enum class Owner { Runner, SomeoneElse };

struct FileCase {
    const char* name;
    Kind kind;
    QByteArray content;
    // Permission bits given to chmod. Only Kind::File cases use them.
    int mode;
    Owner owner;
    // The logins read for BaseDados and BaseDadosOrvalen ("" when it must be refused), as
    // "user/password"; TAMOR's is the built-in one.
    QString collection;
    QString admin;
    // Pieces of the refusal; %f stands for the file's path.
    QStringList refusal;
    // When set, both reads run while a FilePermissionsHonoured object is alive, and that object is
    // gone before any check runs.
    bool unreadable = false;
};

// Makes gtest show a case by its name in test output instead of dumping the struct's bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds both sections. It mixes CRLF and LF line ends, writes the second section's name in
// lowercase with spaces inside the brackets, pads and upper-cases a key, and wraps the admin
// password in double quotes. kAdminLogin shows that case and padding are ignored, the outer quotes
// are dropped, and the inner space and single quotes stay.
const QByteArray kBoth = "\xEF\xBB\xBF[BaseDados]\r\nusuario=COLETOR\r\nsenha=" + kPassword +
                         "\r\n\r\n[ basedadosorvalen ]\n  USUARIO = leitor_adm \nsenha=\"" +
                         kAdminPassword + "\"\n";
// The login expected when the file gives none for a section. loginOf recognises it by the user
// TAMOR and expects it to name no file.
const QString kBuiltIn = QStringLiteral("TAMOR/##384790");
const QString kCollectionLogin = "COLETOR/" + kPassword;
const QString kAdminLogin = "leitor_adm/" + kAdminPassword;

class LoginFileCases : public ::testing::TestWithParam<FileCase> {
  protected:
    // The configuration file itself is never created. Only its directory decides where the login
    // file is looked for, as the last check in LoginFilePath shows.
    QString config() const { return m_dir.filePath("rezeziruvi.ini"); }
    QString loginFile() const { return m_dir.filePath("acesso.ini"); }

    // An ASSERT failing here returns only from make(), which is why the test checks
    // HasFatalFailure before going on.
    void make(const FileCase& c) {
        switch (c.kind) {
            case Kind::None:
                return;
            case Kind::Directory:
                ASSERT_TRUE(QDir().mkpath(loginFile()));
                return;
            case Kind::DanglingLink:
                // The target name is never created, so the link dangles. A dangling link must be
                // refused rather than treated as a missing file.
                ASSERT_TRUE(QFile::link(m_dir.filePath("removido.ini"), loginFile()));
                return;
            case Kind::File:
                break;
        }
        QFile file(loginFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.content), c.content.size());
        file.close();
        // chmod runs after the write, so the file ends with exactly c.mode whatever the process
        // umask would have given it.
        ASSERT_EQ(::chmod(QFile::encodeName(loginFile()).constData(), c.mode), 0);
        if (c.owner == Owner::SomeoneElse) {
            ASSERT_EQ(::chown(QFile::encodeName(loginFile()).constData(), 65534, 65534), 0);
        }
    }

    // "user/password", or the refusal's text after "!".
    QString loginOf(const QString& section) const {
        try {
            const DatabaseLogin login = databaseLogin(config(), section);
            // Any login other than the built-in one must report the login file it was read from.
            const bool builtIn = login.user == "TAMOR";
            EXPECT_EQ(login.file, builtIn ? QString() : loginFile()) << section.toStdString();
            return login.user + "/" + login.password;
        } catch (const Error& e) {
            return "!" + e.message();
        }
    }

    QTemporaryDir m_dir;
};

TEST_P(LoginFileCases, LogsInWithTheFileOrRefusesItSayingHowToMendIt) {
    const FileCase& c = GetParam();
    if (c.owner == Owner::SomeoneElse && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    make(c);
    // Stops here if make() hit a fatal assertion, so nothing is read from a half-built case.
    if (HasFatalFailure()) {
        return;
    }
    QString collection;
    QString admin;
    {
        std::optional<FilePermissionsHonoured> honoured;
        if (c.unreadable) {
            honoured.emplace();
        }
        collection = loginOf("BaseDados");
        admin = loginOf("BaseDadosOrvalen");
    }
    // Runs for both sections, whether each was expected to log in or to be refused.
    for (const QString& got : {collection, admin}) {
        // A failure message here must not show the password either.
        EXPECT_FALSE(got.startsWith('!') && (got.contains(QString::fromUtf8(kPassword)) ||
                                             got.contains(QString::fromUtf8(kAdminPassword))))
            << "a refusal shows a password";
    }
    // A non-empty expectation must match the login exactly. An empty one demands a refusal that
    // contains every refusal piece, with %f replaced by the real path.
    const auto check = [&](const QString& got, const QString& expected, const char* section) {
        if (!expected.isEmpty()) {
            EXPECT_EQ(got, expected) << section;
            return;
        }
        // ASSERT inside the lambda returns only from the lambda, so the second section is still
        // checked after the first fails.
        ASSERT_TRUE(got.startsWith('!')) << section << ": not refused";
        for (QString piece : c.refusal) {
            piece.replace("%f", loginFile());
            EXPECT_TRUE(got.contains(piece))
                << section << ": " << got.toStdString() << "\n  lacks: " << piece.toStdString();
        }
    };
    check(collection, c.collection, "BaseDados");
    check(admin, c.admin, "BaseDadosOrvalen");
}

// Each case's name field becomes its test name through the final lambda.
INSTANTIATE_TEST_SUITE_P(
    Files, LoginFileCases,
    ::testing::Values(
        FileCase{
            "NoFileKeepsTheBuiltInLogin", Kind::None, {}, 0, Owner::Runner, kBuiltIn, kBuiltIn, {}},
        FileCase{
            "OwnerOnly", Kind::File, kBoth, 0600, Owner::Runner, kCollectionLogin, kAdminLogin, {}},
        FileCase{"GroupMayRead",
                 Kind::File,
                 kBoth,
                 0640,
                 Owner::Runner,
                 kCollectionLogin,
                 kAdminLogin,
                 {}},
        FileCase{"ASectionLeftOutKeepsTheBuiltInLogin",
                 Kind::File,
                 "[BaseDadosOrvalen]\nusuario=ADM\nsenha=" + kPassword + "\n",
                 0600,
                 Owner::Runner,
                 kBuiltIn,
                 "ADM/" + kPassword,
                 {}},
        FileCase{"OthersMayRead",
                 Kind::File,
                 kBoth,
                 0644,
                 Owner::Runner,
                 {},
                 {},
                 {"O arquivo de acesso %f não foi usado",
                  "outros usuários podem lê-lo ou alterá-lo (permissões 0644)",
                  "Corrija com: \"chmod o-rwx %f\""}},
        FileCase{"OthersMayWrite",
                 Kind::File,
                 kBoth,
                 0602,
                 Owner::Runner,
                 {},
                 {},
                 {"(permissões 0602)", "\"chmod o-rwx %f\""}},
        FileCase{"OwnedBySomeoneElse",
                 Kind::File,
                 kBoth,
                 0600,
                 Owner::SomeoneElse,
                 {},
                 {},
                 {"O arquivo de acesso %f não foi usado: pertence a ", "e não ao root",
                  "Corrija com: \"chown ", " %f\""}},
        FileCase{"ALoginWithoutItsPassword",
                 Kind::File,
                 "[BaseDados]\nusuario=COLETOR\nsenha=\n[BaseDadosOrvalen]\nsenha=" + kPassword,
                 0600,
                 Owner::Runner,
                 {},
                 {},
                 {"%f não foi usado", "precisa de usuario= e de senha="}},
        FileCase{"NotUtf8",
                 Kind::File,
                 "[BaseDados]\nusuario=COLETOR\nsenha=" + kPassword + "\xE7\n",
                 0600,
                 Owner::Runner,
                 {},
                 {},
                 {"%f não foi usado", "não está em UTF-8"}},
        FileCase{"ADirectory",
                 Kind::Directory,
                 {},
                 0,
                 Owner::Runner,
                 {},
                 {},
                 {"%f não foi usado: não é um arquivo comum"}},
        FileCase{"ALinkToNothingIsNoAbsentFile",
                 Kind::DanglingLink,
                 {},
                 0,
                 Owner::Runner,
                 {},
                 {},
                 {"O arquivo de acesso %f existe, mas ", "O acesso embutido não é usado"}},
        FileCase{"Unreadable",
                 Kind::File,
                 kBoth,
                 0000,
                 Owner::Runner,
                 {},
                 {},
                 {"O arquivo de acesso %f existe, mas ", "não pode lê-lo: ",
                  "O acesso embutido não é usado no lugar dele", "Corrija com: \"chmod u+r %f\""},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoginFilePath, IsBesideTheFileTheConfigurationLeadsTo) {
    QTemporaryDir dir;
    const QString station = dir.filePath("etc");
    const QString program = dir.filePath("programa");
    ASSERT_TRUE(QDir().mkpath(station) && QDir().mkpath(program));
    // Only the station's configuration file is made. It is an empty file that serves as the real
    // target of the first link.
    QFile(station + "/rezeziruvi.ini").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(station + "/rezeziruvi.ini", program + "/rezeziruvi.ini"));
    ASSERT_TRUE(QFile::link(station + "/ainda-nao.ini", program + "/novo.ini"));

    EXPECT_EQ(loginFilePath(program + "/rezeziruvi.ini"), station + "/acesso.ini");
    EXPECT_EQ(loginFilePath(program + "/novo.ini"), station + "/acesso.ini");
    EXPECT_EQ(loginFilePath(station + "/rezeziruvi.ini"), station + "/acesso.ini");
    EXPECT_EQ(loginFilePath(program + "/sem-arquivo.ini"), program + "/acesso.ini");
}

}  // namespace
