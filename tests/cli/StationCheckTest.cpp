// verificar run as the program on stations in each state an administrator must tell apart: the
// line that names what is wrong, with the system's or the server's reason, and the exit status.
// It must never write: not the configuration, not the export folder, never the password.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "ProgramOutcome.h"
#include "TestDatabases.h"
#ifdef _WIN32
#include <windows.h>

#include "text/WindowsError.h"
#else
#include "SmallFileSystem.h"
#include "TestServer.h"
#endif

namespace {

const QString kProgram = QStringLiteral(INTEGRACAO_PROGRAM);

// display: the DISPLAY the program gets; none at all when empty, as under cron.
QProcessEnvironment environment(const QString& display) {
    QProcessEnvironment env = headless();
    if (!display.isEmpty()) {
        env.insert("DISPLAY", display);
    }
    return env;
}

Outcome finish(QProcess& p) {
    Outcome r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
#ifdef _WIN32
    // Windows ends lines with CR LF; the words are what must be the same.
    r.out.replace("\r\n", "\n");
    r.err.replace("\r\n", "\n");
#endif
    return r;
}

// clientFolder: the client configuration the program reads (FIREBIRD); empty: the run's.
Outcome runCheck(const QString& config, const QString& display = {},
                 const QString& clientFolder = {}) {
    QProcess p;
    QProcessEnvironment env = environment(display);
    if (!clientFolder.isEmpty()) {
        env.insert("FIREBIRD", clientFolder);
    }
    p.setProcessEnvironment(env);
    p.start(kProgram, {"verificar", "--config", config});
    p.waitForFinished(300000);
    return finish(p);
}

#ifndef _WIN32
// The run's client configuration (FIREBIRD) copied into folder, with setting added to its
// firebird.conf; the rest of it is reached through links.
QString clientFolderWith(const QString& folder, const QByteArray& setting) {
    const QDir run(qEnvironmentVariable("FIREBIRD"));
    QDir().mkpath(folder);
    for (const QFileInfo& entry :
         run.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QDir(folder).filePath(entry.fileName());
        if (entry.fileName() != "firebird.conf") {
            QFile::link(entry.absoluteFilePath(), target);
            continue;
        }
        QFile::copy(entry.absoluteFilePath(), target);
        QFile conf(target);
        if (!conf.open(QIODevice::Append)) {
            throw std::runtime_error("cannot write " + target.toStdString());
        }
        conf.write("\n" + setting + "\n");
    }
    return folder;
}

// A server of the test's own gets setting in its firebird.conf, and is started again with it.
void setUpServer(TestServer& server, const QByteArray& setting) {
    // "localhost/PORT:ROOT/data/NAME"
    const QString location = server.location("x");
    const QString root =
        location.mid(location.indexOf(u':') + 1).chopped(QStringLiteral("/data/x").size());
    QFile conf(QDir(root).filePath("firebird.conf"));
    if (!conf.open(QIODevice::Append)) {
        throw std::runtime_error("cannot write " + conf.fileName().toStdString());
    }
    conf.write("\n" + setting + "\n");
    conf.close();
    server.kill();
    server.start();
}

QString systemReason(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}
#endif

// A file that is not there, in the system's words.
QString missingFileReason() {
#ifdef _WIN32
    return windowsErrorText(ERROR_FILE_NOT_FOUND);
#else
    return systemReason(ENOENT);
#endif
}

// The window's line: on Windows there is always the desktop.
QString windowLine(const QString& linuxLine) {
#ifdef _WIN32
    Q_UNUSED(linuxLine);
    return QStringLiteral("info  Janela: área de trabalho do Windows\n");
#else
    return linuxLine;
#endif
}

// A wanted line with %D and the path after it filled in: a database's location as it is
// configured, any other file as the system shows it.
QString expanded(const QString& wanted, const QString& dir) {
    static const QRegularExpression path("(local )?%D(\\S*)");
    QString line;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& m : path.globalMatch(wanted)) {
        line += wanted.mid(last, m.capturedStart() - last);
        const QString file = dir + m.captured(2);
        line += m.captured(1).isEmpty() ? QDir::toNativeSeparators(file)
                                        : m.captured(1) + testdb::databaseLocation(file);
        last = m.capturedEnd();
    }
    return line + wanted.mid(last);
}

// What verificar says of the way to the run's server. The tests' servers run with their own
// settings: from 3.0 on, those encrypt what a 3.0 client sends; 2.5 cannot encrypt at all, and
// verificar must then tell the station what that costs it.
bool runServerEncrypts() {
    return testdb::serverVersion().section(u'.', 0, 0).toInt() >= 3;
}
QString runServerWire() {
    return runServerEncrypts() ? QStringLiteral("conexão criptografada")
                               : QStringLiteral("conexão sem criptografia");
}
// An info line for each database named: "info  ", its label, then rest.
QStringList infoLines(const QStringList& labels, const QString& rest) {
    QStringList lines;
    for (const QString& label : labels) {
        lines << "info  " + label + rest;
    }
    return lines;
}
// The line that tells of a server that cannot encrypt, for each database named.
QStringList serverWarnings(const QStringList& labels) {
    return infoLines(labels, ": o servidor Firebird " + testdb::serverVersion() +
                                 " não criptografa a conexão: a senha e os dados passam pela rede "
                                 "sem proteção; atualizar o servidor para o Firebird 3.0 ou mais "
                                 "novo resolve isso\n");
}

// Whether an output line is the wanted one: the whole line when wanted ends with a line feed,
// else its start; "…" in wanted stands for any text within the line.
bool matches(const QString& line, const QString& wanted) {
    const bool whole = wanted.endsWith(u'\n');
    QStringList pieces = (whole ? wanted.chopped(1) : wanted).split(u'…');
    for (QString& piece : pieces) {
        piece = QRegularExpression::escape(piece);
    }
    const QRegularExpression form(QRegularExpression::anchoredPattern(
        pieces.join(QStringLiteral(".*")) + (whole ? QString() : QStringLiteral(".*"))));
    return form.match(line).hasMatch();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A station's folder: its configuration, its export folder and its embedded collection
// database, made when a case asks for them.
class Station {
  public:
    Station() { QDir().mkpath(folder()); }

    QString dir() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString folder() const { return path("saida"); }
    QString config() const { return path("rezeziruvi.ini"); }

    QString collection() {
        if (m_collection.isEmpty()) {
            m_collection = testdb::createCollectionDatabase(m_dir.path());
        }
        return m_collection;
    }

    // The file as an administrator writes it; an empty value leaves its key out.
    void configure(const QString& collection, const QString& admin, const QString& folder) {
        QByteArray text;
        const struct {
            const char* section;
            const char* key;
            QString value;
        } keys[] = {{"BaseDados", "endereco", collection},
                    {"BaseDadosOrvalen", "endereco", admin},
                    {"Exportacao", "enderecocoletas", folder}};
        for (const auto& k : keys) {
            if (!k.value.isEmpty()) {
                text +=
                    QByteArray("[") + k.section + "]\r\n" + k.key + "=" + k.value.toUtf8() + "\r\n";
            }
        }
        QFile f(config());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

#ifdef _WIN32
    bool hasDisk() const {
        return false;
    }
#else
    // A small file system of the station's own, for an export folder that is full or read-only.
    SmallFileSystem& disk() {
        if (!m_disk) {
            m_disk = std::make_unique<SmallFileSystem>();
        }
        return *m_disk;
    }
    bool hasDisk() const {
        return m_disk != nullptr;
    }
#endif

  private:
    QTemporaryDir m_dir;
    QString m_collection;
#ifndef _WIN32
    std::unique_ptr<SmallFileSystem> m_disk;
#endif
};

const QString kReady =
    QStringLiteral("Resumo: %1 itens verificados, nenhuma falha: a estação está pronta.");
const QRegularExpression kNotReady(
    QStringLiteral("^Resumo: \\d+ itens verificados, \\d+ com falha: a estação não está pronta\\."
                   "$"));

TEST(Verificar, TellsForEachStationWhatIsNotReady) {
    // A server of the test's own, whose login is changed and which is then killed; the shared
    // one serves the administrative databases of the other stations.
#ifndef _WIN32
    std::unique_ptr<TestServer> own;
    auto ownServer = [&own]() -> TestServer& {
        if (!own) {
            own = std::make_unique<TestServer>();
        }
        return *own;
    };
#endif
#ifdef _WIN32
    // No embedded engine there: the collection database is on the run's server as well.
    const QString collectionEngine =
        testdb::serverVersion() + ", conectado como TAMOR, " + runServerWire() + "\n";
#else
    // Debian's embedded engine opens the file itself.
    const QString collectionEngine =
        QStringLiteral("3.…, conectado como TAMOR, acesso direto ao arquivo, sem rede\n");
#endif
    // The databases of the ready station, by where they are.
#ifdef _WIN32
    const QStringList onRunServer{"Base de Dados Coleta", "Base de Dados Orvalen"};
    const QStringList onEmbeddedEngine;
#else
    const QStringList onRunServer{"Base de Dados Orvalen"};
    const QStringList onEmbeddedEngine{"Base de Dados Coleta"};
#endif
    // The client configuration a case gives the program; the run's when it leaves it empty.
    QString clientFolder;
    const struct {
        const char* name;
        // Makes the station; returns the --config to give, or empty for the station's own file.
        std::function<QString(Station&)> make;
        int status;
        // Each must be a line of standard output (matches); %D is the station's folder.
        QStringList lines;
        QString display = {};
        // None may be a line of it.
        QStringList absent = {};
    } cases[] = {
        {"ready",
         [](Station& s) {
             s.configure(s.collection(), testdb::createServerAdminDatabase("verificar-pronta.fdb"),
                         s.folder());
             return QString();
         },
         0,
         QStringList{
             "ok    Configuração: %D/rezeziruvi.ini\n",
             "ok    Base de Dados Coleta: local %D/coleta.fdb\n",
             "ok    Base de Dados Coleta: login embutido no programa, usuário TAMOR\n",
             "ok    Base de Dados Coleta: abre\n",
             "ok    Base de Dados Coleta: servidor Firebird " + collectionEngine,
             "ok    Base de Dados Coleta: tabela CARGAS, as ",
             "ok    Base de Dados Coleta: tabela ROTAS, as ",
             "ok    Base de Dados Orvalen: local " + testdb::serverPrefix() + ":",
             "ok    Base de Dados Orvalen: abre\n",
             "ok    Base de Dados Orvalen: servidor Firebird " + testdb::serverVersion() +
                 ", conectado como TAMOR, " + runServerWire() + "\n",
             "ok    Base de Dados Orvalen: tabela CLI_FOR, as ",
             "ok    Base de Dados Orvalen: tabela CIDADES, as 3 colunas usadas existem com tipos "
             "usáveis\n",
             "ok    Pasta de exportação: %D/saida existe\n",
             "ok    Pasta de exportação: um arquivo pode ser criado e removido\n",
             "ok    Pasta de exportação: espaço livre ",
             windowLine("info  Janela: sessão gráfica X11 (DISPLAY=:42)\n")} +
             serverWarnings(runServerEncrypts() ? QStringList() : onRunServer),
         ":42",
         // Told only where the server cannot encrypt; the built-in password is no longer than
         // any server compares.
         infoLines(runServerEncrypts() ? onRunServer + onEmbeddedEngine : onEmbeddedEngine,
                   ": o servidor") +
             infoLines(onRunServer + onEmbeddedEngine, ": a senha")},
        {"no configuration",
         [](Station& s) { return s.path("nao.ini"); },
         1,
         {"FALHA Configuração: não foi possível ler %D/nao.ini: " + missingFileReason() + "\n",
          "FALHA Bases de dados: nenhuma configurada", "FALHA Pasta de exportação: não configurada",
          windowLine("info  Janela: sem sessão gráfica")}},
        {"a location that does not exist",
         [](Station& s) {
             s.configure(testdb::databaseLocation(s.path("nao-existe.fdb")), QString(), s.folder());
             return QString();
         },
         1,
         {"ok    Base de Dados Coleta: local %D/nao-existe.fdb\n",
          "FALHA Base de Dados Coleta: não abre: ", "info  Base de Dados Orvalen: não configurada",
          "ok    Pasta de exportação: um arquivo pode ser criado e removido\n"}},
#ifndef _WIN32
        // A server of the test's own.
        // The words on the wire come from the connection, not from the server's version: one
        // that can encrypt but lets a client refuse it is reached in the clear, and then only
        // a server that cannot encrypt at all gets the line about upgrading.
        {"a client that does not encrypt",
         [&ownServer, &clientFolder](Station& s) {
             if (runServerEncrypts()) {
                 setUpServer(ownServer(), "WireCrypt = Enabled");
             }
             clientFolder = clientFolderWith(s.path("cliente"), "WireCrypt = Disabled");
             s.configure(
                 QString(),
                 testdb::createServerDatabaseAt(ownServer().location("verificar-rede.fdb"), true),
                 s.folder());
             return QString();
         },
         0,
         QStringList{"ok    Base de Dados Orvalen: servidor Firebird " + testdb::serverVersion() +
                     ", conectado como TAMOR, conexão sem criptografia\n"} +
             serverWarnings(runServerEncrypts() ? QStringList() : onRunServer),
         {},
         infoLines(runServerEncrypts() ? onRunServer : QStringList(), ": o servidor")},
        {"a wrong login",
         [&ownServer](Station& s) {
             const QString admin =
                 testdb::createServerDatabaseAt(ownServer().location("verificar-login.fdb"), true);
             // Another password in the first 8 characters too, which are all 2.5 compares.
             testdb::runIsql(admin, "ALTER USER TAMOR SET PASSWORD 'outra123';\nCOMMIT;\n");
             s.configure(QString(), admin, s.folder());
             return QString();
         },
         1,
         {"ok    Base de Dados Orvalen: login embutido no programa, usuário TAMOR\n",
          "FALHA Base de Dados Orvalen: não abre: Your user name and password are not defined"}},
        {"a server that is down",
         [&ownServer](Station& s) {
             ownServer().kill();
             s.configure(QString(), ownServer().location("verificar-login.fdb"), s.folder());
             return QString();
         },
         1,
         {"FALHA Base de Dados Orvalen: não abre: Unable to complete network request to host"}},
#endif
        {"a database lacking a column, one too short, one of another type, one computed",
         [](Station& s) {
             const QString admin = testdb::createServerAdminDatabase("verificar-colunas.fdb");
             testdb::runIsql(admin,
                             "ALTER TABLE CLI_FOR DROP CLI_PIS;\n"
                             "ALTER TABLE CLI_FOR DROP CLI_FANTASIA;\n"
                             "ALTER TABLE CLI_FOR ADD CLI_FANTASIA VARCHAR(10);\n"
                             "ALTER TABLE PRODUTORES DROP PRO_NIRF;\n"
                             "ALTER TABLE PRODUTORES ADD PRO_NIRF DATE;\n"
                             "ALTER TABLE ROTAS DROP ROT_DIGFL;\n"
                             "ALTER TABLE ROTAS ADD ROT_DIGFL COMPUTED BY (1);\n"
                             "COMMIT;\n");
             s.configure(QString(), admin, s.folder());
             return QString();
         },
         1,
         {"ok    Base de Dados Orvalen: abre\n",
          "FALHA Base de Dados Orvalen: coluna CLI_FOR.CLI_PIS não existe\n",
          "FALHA Base de Dados Orvalen: coluna CLI_FOR.CLI_FANTASIA é VARCHAR(10); a importação "
          "grava nela até 30 caracteres\n",
          "FALHA Base de Dados Orvalen: coluna PRODUTORES.PRO_NIRF é DATE; o programa usa "
          "VARCHAR(20)\n",
          "FALHA Base de Dados Orvalen: coluna ROTAS.ROT_DIGFL é calculada pelo banco; a "
          "importação grava nela\n",
          // Its computed column is only read.
          "ok    Base de Dados Orvalen: tabela DESCARGAS, as "}},
        {"a collection database lacking a table",
         [](Station& s) {
             testdb::runIsql(s.collection(), "DROP TABLE ROTAS;\nCOMMIT;\n");
             s.configure(s.collection(), QString(), s.folder());
             return QString();
         },
         1,
         {"FALHA Base de Dados Coleta: tabela ROTAS não existe\n",
          "ok    Base de Dados Coleta: tabela CARGAS, as "}},
        {"an export folder that does not exist",
         [](Station& s) {
             s.configure(s.collection(), QString(), s.path("nao-existe"));
             return QString();
         },
         1,
         {"ok    Base de Dados Coleta: abre\n",
          "FALHA Pasta de exportação: %D/nao-existe não existe\n"}},
#ifndef _WIN32
        // A small disk of the station's own.
        {"an export folder on a read-only file system",
         [](Station& s) {
             if (s.disk().problem().isEmpty()) {
                 s.disk().makeReadOnly();
             }
             s.configure(s.collection(), QString(), s.disk().path());
             return QString();
         },
         1,
         {"FALHA Pasta de exportação: não foi possível gravar um arquivo: " + systemReason(EROFS) +
          "\n"}},
        {"an export folder on a full disk",
         [](Station& s) {
             if (s.disk().problem().isEmpty()) {
                 s.disk().fill();
             }
             s.configure(s.collection(), QString(), s.disk().path());
             return QString();
         },
         1,
         {"FALHA Pasta de exportação: não foi possível gravar um arquivo: " + systemReason(ENOSPC) +
              "\n",
          "FALHA Pasta de exportação: nenhum espaço livre no disco\n"}},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Station s;
        QString config;
        clientFolder.clear();
        ASSERT_NO_THROW(config = c.make(s));
#ifndef _WIN32
        if (s.hasDisk() && !s.disk().problem().isEmpty()) {
            if (::geteuid() == 0) {
                ADD_FAILURE() << s.disk().problem().toStdString();
            }
            continue;
        }
#endif
        if (config.isEmpty()) {
            config = s.config();
        }
        const QByteArray configBefore = readFile(config);
#ifdef _WIN32
        const QString watched = s.folder();
#else
        const QString watched = s.hasDisk() ? s.disk().path() : s.folder();
#endif
        const QStringList folderBefore =
            QDir(watched).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        const Outcome r = runCheck(config, c.display, clientFolder);

        EXPECT_EQ(r.status, c.status) << shown(r);
        EXPECT_EQ(r.err, "") << shown(r);
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        for (const QString& wanted : c.lines) {
            const QString line = expanded(wanted, s.dir());
            const bool found = std::any_of(lines.begin(), lines.end(),
                                           [&line](const QString& l) { return matches(l, line); });
            EXPECT_TRUE(found) << "no line " << line.toStdString() << "\n" << shown(r);
        }
        for (const QString& unwanted : c.absent) {
            const QString line = expanded(unwanted, s.dir());
            for (const QString& l : lines) {
                EXPECT_FALSE(matches(l, line)) << "a line " << l.toStdString() << "\n" << shown(r);
            }
        }
        // Every line is an item marked one of three ways, and the summary ends it.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].startsWith("ok    ") || lines[i].startsWith("FALHA ") ||
                        lines[i].startsWith("info  "))
                << lines[i].toStdString();
        }
        // The client is named by a file that exists, with the version it gives of itself.
        const QRegularExpression clientLine(
            QStringLiteral("^ok    Cliente Firebird: (.+), versão (\\d+\\.\\d+)\\.\\d+\\.\\d+ "
                           "\\(\\S+ Firebird (\\d+\\.\\d+)\\)$"));
        const QStringList clients = lines.filter(clientLine);
        ASSERT_EQ(clients.size(), 1) << shown(r);
        const QRegularExpressionMatch client = clientLine.match(clients.first());
        EXPECT_TRUE(QFileInfo(client.captured(1)).isFile()) << shown(r);
        EXPECT_EQ(client.captured(2), client.captured(3)) << shown(r);
        const qsizetype failures = lines.filter(QRegularExpression("^FALHA ")).size();
        EXPECT_EQ(failures == 0, c.status == 0) << shown(r);
        if (c.status == 0) {
            EXPECT_EQ(lines.value(lines.size() - 1),
                      kReady.arg(lines.filter(QRegularExpression("^(ok|FALHA) ")).size()))
                << shown(r);
        } else {
            EXPECT_TRUE(kNotReady.match(lines.value(lines.size() - 1)).hasMatch()) << shown(r);
        }

        EXPECT_FALSE((r.out + r.err).contains("##384790")) << shown(r);
        EXPECT_EQ(readFile(config), configBefore);
        EXPECT_EQ(QDir(watched).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  folderBefore);
    }
}

#ifndef _WIN32
// Linux only: a stop signal sent by process id.
// A server that takes the connection and never answers holds the attach for as long as the
// client waits; a stop signal must still end the check at once, as it does the other commands.
TEST(Verificar, EndsAtOnceOnAStopSignalWhileAServerDoesNotAnswer) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0) << std::strerror(errno);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    Station s;
    s.configure(QString(), QString("127.0.0.1/%1:/dados/orvalen.fdb").arg(ntohs(address.sin_port)),
                s.folder());
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcess p;
        p.setProcessEnvironment(environment({}));
        p.start(kProgram, {"verificar", "--config", s.config()});
        ASSERT_TRUE(p.waitForStarted());
        // The line before the attach, then a moment in which the attach is surely under way.
        QByteArray out;
        while (!out.contains("Base de Dados Orvalen: login") && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
        }
        QThread::msleep(500);
        ASSERT_EQ(p.state(), QProcess::Running) << out.toStdString();
        ::kill(static_cast<pid_t>(p.processId()), signal);
        const bool ended = p.waitForFinished(20000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        Outcome r = finish(p);
        r.out.prepend(QString::fromUtf8(out));
        EXPECT_TRUE(ended) << shown(r);
        EXPECT_EQ(r.status, 128 + signal) << shown(r);
        EXPECT_EQ(r.err, QString("Execução interrompida pelo sinal %1\n").arg(signal)) << shown(r);
        EXPECT_FALSE(r.out.contains("não abre")) << shown(r);
    }
    ::close(listener);
}
#endif

}  // namespace
