// The station's login from acesso.ini, against a server of the test's own whose only user is
// the one the administrator chose (no TAMOR there): with the file the window and both commands
// work; without it, with a wrong password, or with a file that must not be used, each says why
// and nothing is written. The password shows in none of what any of them printed or showed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <memory>
#include <optional>

#include "FilePermissionsHonoured.h"
#include "TestDatabases.h"
#include "TestServer.h"
#include "WindowHarness.h"
#include "app/DateEdit.h"
#include "db/DataModule.h"
#include "text/Error.h"

namespace {

const QString kProgram = QStringLiteral(INTEGRACAO_PROGRAM);
const QString kUser = QStringLiteral("COLETOR");

// Two unloadings of March 2024 with their collections, for an export that is not empty.
const char* const kUnloadings = R"sql(
INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, DIG_ALTERACAO) VALUES (7, 'JOSE', 0);
INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (1, 'LINHA NORTE', 0);
INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DES_HORAINICIO, DES_TOTALCARGA, DES_ROTA,
  DIG_ALTERACAO) VALUES (10, '2024-03-05', '06:30', 1234.5, 1, 0);
INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_QTDE, COL_DESCARGA)
  VALUES (1, 1, '2024-03-05', 7, 1500.125, 10);
INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DIG_ALTERACAO) VALUES (20, '2024-03-06', 0);
INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_QTDE, COL_DESCARGA)
  VALUES (1, 2, '2024-03-06', 7, 2, 20);
)sql";

const QByteArray kProducers =
    "PR15;Jose da Silva;Sitio;Linha Sao Pedro;Interior;rs;Sao Pedro;98.700-000;"
    "123.456.789-01;12345;NAO;-27.5,-53.25;LINHA 3\r\n";

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// The server and its one user, made once for the whole suite: a server start and two databases
// through it cost seconds.
class StationLogin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_login = {kUser,
                   "Ordenha-" + QString::number(QRandomGenerator::global()->generate64(), 36)};
        s_server = std::make_unique<TestServer>(s_login.user, s_login.password);
    }
    static void TearDownTestSuite() { s_server.reset(); }

    static QString password() { return s_login.password; }

    // A fresh administrative database with the unloadings, and an empty collection one.
    void makeDatabases(const QString& tag) {
        m_admin = testdb::createServerDatabaseAs(s_login, s_server->location(tag + "-adm.fdb"),
                                                 true, kUnloadings);
        m_collection =
            testdb::createServerDatabaseAs(s_login, s_server->location(tag + "-col.fdb"), false);
    }

    // Whatever the test shows of a stream that failed a check goes out without the password.
    static std::string scrubbed(QString text) {
        return text.replace(password(), QStringLiteral("<senha>")).toStdString();
    }

    // Every text the window and the commands gave, searched for the password.
    void expectNoPasswordIn(const QStringList& streams, const char* where) {
        for (const QString& text : streams) {
            EXPECT_FALSE(text.contains(password())) << "the password shows in " << where;
        }
    }

    static void writeLoginFile(const QString& path, const QString& secret, int mode) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray text =
            "[BaseDados]\nusuario=" + kUser.toUtf8() + "\nsenha=" + secret.toUtf8() +
            "\n[BaseDadosOrvalen]\nusuario=" + kUser.toUtf8() + "\nsenha=" + secret.toUtf8() + "\n";
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    static Outcome run(const QStringList& args, const QStringList& prefix = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(name);
        }
        p.setProcessEnvironment(env);
        if (prefix.isEmpty()) {
            p.start(kProgram, args);
        } else {
            p.start(prefix.first(), prefix.mid(1) + QStringList{kProgram} + args);
        }
        p.waitForFinished(300000);
        Outcome o;
        o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        o.out = QString::fromUtf8(p.readAllStandardOutput());
        o.err = QString::fromUtf8(p.readAllStandardError());
        return o;
    }

    static std::string shown(const Outcome& o) {
        return scrubbed(
            QString("status %1\n-- stdout:\n%2-- stderr:\n%3").arg(o.status).arg(o.out, o.err));
    }

    int clients() const {
        return testdb::readRowsAs(s_login, m_admin, "SELECT CLI_CODIGO FROM CLI_FOR").size();
    }

    static inline testdb::Login s_login;
    static inline std::unique_ptr<TestServer> s_server;
    QString m_admin;
    QString m_collection;
};

TEST_F(StationLogin, WithTheFileTheWindowAndBothCommandsConnectExportAndImport) {
    makeDatabases("com-arquivo");
    WindowHarness h;
    h.setLocations(m_collection, m_admin);
    writeLoginFile(h.path("acesso.ini"), password(), 0600);
    const QString windowFolder = h.path("janela");
    QDir().mkpath(windowFolder);
    h.setConfig("Exportacao", "enderecocoletas", windowFolder);

    h.show();
    EXPECT_TRUE(h.dialogs().records().isEmpty())
        << scrubbed(h.dialogs().messages().join('|') + h.dialogs().errors().join('|'));
    EXPECT_EQ(h.panel("sStatusBar2", 0), "Base de dados: " + m_collection);
    EXPECT_EQ(h.panel("sStatusBar2", 1), "Base de dados Adm: " + m_admin);
    h.find<DateEdit>("sDateEdit1")->setDate(QDate(2024, 3, 5));
    h.find<DateEdit>("sDateEdit2")->setDate(QDate(2024, 3, 6));
    h.showPage(0);
    h.click("sBitBtn2");
    ASSERT_TRUE(h.dialogs().errors().isEmpty()) << scrubbed(h.dialogs().errors().join('|'));
    const QStringList written = QDir(windowFolder).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    QFile windowFile(QDir(windowFolder).filePath(written[0]));
    ASSERT_TRUE(windowFile.open(QIODevice::ReadOnly));
    const QByteArray windowBytes = windowFile.readAll();
    EXPECT_TRUE(windowBytes.contains("'B'")) << windowBytes.toStdString();
    QStringList shownByWindow = h.dialogs().messages() + h.dialogs().errors() +
                                h.memoLines("sMemo2") + h.memoLines("Memo3");
    shownByWindow << h.panel("sStatusBar2", 0) << h.panel("sStatusBar2", 1);
    h.close();

    const QString folder = h.path("comando");
    QDir().mkpath(folder);
    const Outcome exported = run({"exportar", "--config", h.configPath(), "--de", "05/03/2024",
                                  "--ate", "06/03/2024", "--pasta", folder});
    ASSERT_EQ(exported.status, 0) << shown(exported);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile commandFile(QDir(folder).filePath(files[0]));
    ASSERT_TRUE(commandFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(commandFile.readAll(), windowBytes);

    const QString producers = h.path("produtores.csv");
    QFile csv(producers);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly) && csv.write(kProducers) == kProducers.size());
    csv.close();
    const Outcome imported = run({"importar", producers, "--config", h.configPath()});
    EXPECT_EQ(imported.status, 0) << shown(imported);
    EXPECT_TRUE(imported.out.endsWith("Arquivo processado com suceso!\n")) << shown(imported);
    const auto rows = testdb::readRowsAs(
        s_login, m_admin, "SELECT CLI_RAZAO, DIG_USUARIO FROM CLI_FOR WHERE CLI_CODIGO <> 7");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["CLI_RAZAO"], "JOSE DA SILVA");

    // verificar names where each login comes from and who the server took it for. The password
    // is longer than 8 characters: a 2.5 server takes it by its own rule, comparing only the
    // first 8, and verificar tells so, without a failure; later servers use all of it.
    const Outcome checked = run({"verificar", "--config", h.configPath()});
    EXPECT_EQ(checked.status, 0) << shown(checked);
    const QString version = testdb::serverVersion();
    const bool legacy = version.section(u'.', 0, 0).toInt() < 3;
    for (const QString label : {"Base de Dados Coleta", "Base de Dados Orvalen"}) {
        EXPECT_TRUE(checked.out.contains("ok    " + label + ": login do arquivo " +
                                         h.path("acesso.ini") + ", usuário " + kUser + "\n"))
            << shown(checked);
        EXPECT_TRUE(checked.out.contains("ok    " + label + ": servidor Firebird " + version +
                                         ", conectado como " + kUser + ", conexão " +
                                         (legacy ? "sem criptografia" : "criptografada") + "\n"))
            << shown(checked);
        const QString shortPassword = "info  " + label + ": a senha do arquivo " +
                                      h.path("acesso.ini") +
                                      " tem mais de 8 caracteres; o servidor Firebird " + version +
                                      " só confere os 8 primeiros, e o resto não acrescenta "
                                      "segurança\n";
        EXPECT_EQ(checked.out.contains(shortPassword), legacy) << shown(checked);
        EXPECT_EQ(checked.out.contains("info  " + label + ": o servidor Firebird " + version +
                                       " não criptografa a conexão"),
                  legacy)
            << shown(checked);
    }

    expectNoPasswordIn(shownByWindow, "the window");
    expectNoPasswordIn(
        {exported.out, exported.err, imported.out, imported.err, checked.out, checked.err},
        "the commands");
}

// The collection database connects and the administrative one's login is refused: the import's
// page is reachable, and its run must end on the refusal, never log in as TAMOR in its place.
TEST_F(StationLogin, ARefusedLoginIsNeverReplacedByTheBuiltInOneLater) {
    makeDatabases("meia-recusa");
    WindowHarness h;
    h.setLocations(m_collection, m_admin);
    const QString loginFile = h.path("acesso.ini");
    QFile file(loginFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[BaseDados]\nusuario=" + kUser.toUtf8() + "\nsenha=" + password().toUtf8() +
               "\n[BaseDadosOrvalen]\nusuario=" + kUser.toUtf8() + "\n");
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(loginFile).constData(), 0600), 0);
    const QString refusal = "O arquivo de acesso " + loginFile +
                            " não foi usado: a seção [BaseDadosOrvalen] precisa de usuario= e de "
                            "senha=, cada um com o seu valor (sem a seção, a base usa o acesso "
                            "embutido).";

    h.show();
    EXPECT_EQ(h.panel("sStatusBar2", 0), "Base de dados: " + m_collection);
    EXPECT_EQ(h.panel("sStatusBar2", 1), "");
    EXPECT_EQ(h.dialogs().errors(), QStringList{refusal});
    const int clientsBefore = clients();
    const QString producers = h.path("produtores.csv");
    QFile csv(producers);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly) && csv.write(kProducers) == kProducers.size());
    csv.close();
    h.dialogs().answerOpenFile(producers);
    h.showPage(2);
    h.click("sBitBtn1");

    EXPECT_EQ(h.dialogs().errors(), (QStringList{refusal, refusal}));
    EXPECT_EQ(clients(), clientsBefore);
    expectNoPasswordIn(h.dialogs().messages() + h.dialogs().errors() + h.memoLines("Memo3"),
                       "the window");
}

enum class LoginCase { NoFile, WrongPassword, ReadableByOthers, Unreadable };

struct RefusalCase {
    const char* name;
    LoginCase login;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class StationLoginRefused : public StationLogin, public ::testing::WithParamInterface<RefusalCase> {
  protected:
    // What the database layer says when the login is refused by the server, found with a
    // connection of our own set up as the program's.
    static QString serverRefusal(const QString& location, const QString& user,
                                 const QString& secret) {
        DataModule probe;
        probe.BaseOrvalen.setDatabaseName(location);
        probe.BaseOrvalen.setLogin(user, secret);
        try {
            probe.BaseOrvalen.Open();
        } catch (const Error& e) {
            return e.message();
        }
        ADD_FAILURE() << "the server let " << user.toStdString() << " in";
        return {};
    }
};

TEST_P(StationLoginRefused, EachSaysWhyAndNothingIsWritten) {
    const RefusalCase& c = GetParam();
    makeDatabases(QString("recusa-%1").arg(int(c.login)));
    WindowHarness h;
    h.setLocations(m_collection, m_admin);
    const QString loginFile = h.path("acesso.ini");
    // Wrong within the first 8 characters as well: a 2.5 server compares no more of it.
    const QString wrong = "Errada-" + password();

    // What the window shows (a message box for each database the server refused, an error box
    // for each database whose login file is refused) and what a command prints on standard
    // error, with its CR shown as a blank.
    QStringList messages;
    QStringList errors;
    QStringList pieces;
    QStringList checkPieces;  // what verificar says, a reason kept on its item's line
    QStringList prefix;
    std::optional<FilePermissionsHonoured> honoured;
    switch (c.login) {
        case LoginCase::NoFile:
        case LoginCase::WrongPassword: {
            const QString user = c.login == LoginCase::NoFile ? "TAMOR" : kUser;
            const QString secret = c.login == LoginCase::NoFile ? "##384790" : wrong;
            if (c.login == LoginCase::WrongPassword) {
                writeLoginFile(loginFile, wrong, 0600);
            }
            const QString refusal = serverRefusal(m_admin, user, secret);
            ASSERT_TRUE(refusal.contains("Your user name and password are not defined"))
                << scrubbed(refusal);
            messages << "Sem conexão com a base de dados.\rA mensagem de erro é: " + refusal
                     << "Sem conexão com a base de dados Orvalen.\rA mensagem de erro é: " +
                            refusal;
            pieces << "Sem conexão com a base de dados. A mensagem de erro é: " +
                          QString(refusal).replace("\r\n", "\n");
            checkPieces << QString(refusal).replace("\r\n", " / ");
            break;
        }
        case LoginCase::ReadableByOthers: {
            writeLoginFile(loginFile, password(), 0644);
            const QString text = "O arquivo de acesso " + loginFile +
                                 " não foi usado: outros usuários podem lê-lo ou alterá-lo "
                                 "(permissões 0644). Corrija com: \"chmod o-rwx " +
                                 loginFile + "\"";
            errors << text << text;
            pieces << text;
            checkPieces << text;
            break;
        }
        case LoginCase::Unreadable:
            writeLoginFile(loginFile, password(), 0000);
            pieces << "O arquivo de acesso " + loginFile + " existe, mas "
                   << "não pode lê-lo: "
                   << "O acesso embutido não é usado no lugar dele.";
            checkPieces = pieces;
            prefix = FilePermissionsHonoured::forChild();
            honoured.emplace();
            break;
    }

    h.show();
    honoured.reset();
    if (c.login == LoginCase::Unreadable) {
        ASSERT_EQ(h.dialogs().errors().size(), 2) << scrubbed(h.dialogs().errors().join('|'));
        for (const QString& piece : pieces) {
            EXPECT_TRUE(h.dialogs().errors()[0].contains(piece))
                << scrubbed(h.dialogs().errors()[0]) << "\n  lacks: " << piece.toStdString();
        }
        EXPECT_TRUE(h.dialogs().messages().isEmpty());
    } else {
        EXPECT_EQ(h.dialogs().messages(), messages) << scrubbed(h.dialogs().messages().join('|'));
        EXPECT_EQ(h.dialogs().errors(), errors) << scrubbed(h.dialogs().errors().join('|'));
    }
    EXPECT_EQ(h.panel("sStatusBar2", 0), "Não conectado a base de dados.");
    EXPECT_EQ(h.panel("sStatusBar2", 1), "");
    EXPECT_THROW(h.showPage(0), std::runtime_error) << "the export's page is reachable";
    const QStringList shownByWindow = h.dialogs().messages() + h.dialogs().errors();
    h.close();

    const int clientsBefore = clients();
    const QString folder = h.path("comando");
    QDir().mkpath(folder);
    const QString producers = h.path("produtores.csv");
    QFile csv(producers);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly) && csv.write(kProducers) == kProducers.size());
    csv.close();
    const Outcome exported = run({"exportar", "--config", h.configPath(), "--de", "05/03/2024",
                                  "--ate", "06/03/2024", "--pasta", folder},
                                 prefix);
    const Outcome imported = run({"importar", producers, "--config", h.configPath()}, prefix);
    const Outcome checked = run({"verificar", "--config", h.configPath()}, prefix);
    EXPECT_EQ(checked.status, 1) << shown(checked);
    for (const QString& piece : checkPieces) {
        EXPECT_TRUE(checked.out.contains(piece))
            << shown(checked) << "\n  lacks: " << scrubbed(piece);
    }
    for (const Outcome* o : {&exported, &imported}) {
        EXPECT_EQ(o->status, 1) << shown(*o);
        EXPECT_EQ(o->out, "") << shown(*o);
        for (const QString& piece : pieces) {
            EXPECT_TRUE(o->err.contains(piece)) << shown(*o) << "\n  lacks: " << scrubbed(piece);
        }
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(clients(), clientsBefore);

    expectNoPasswordIn(shownByWindow, "the window");
    expectNoPasswordIn(
        {exported.out, exported.err, imported.out, imported.err, checked.out, checked.err},
        "the commands");
}

INSTANTIATE_TEST_SUITE_P(Logins, StationLoginRefused,
                         ::testing::Values(RefusalCase{"NoFile", LoginCase::NoFile},
                                           RefusalCase{"WrongPassword", LoginCase::WrongPassword},
                                           RefusalCase{"ReadableByOthers",
                                                       LoginCase::ReadableByOthers},
                                           RefusalCase{"Unreadable", LoginCase::Unreadable}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
