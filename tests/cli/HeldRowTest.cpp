// A row that another connection changed and has not committed: importar waits for it a bounded
// time and says who it waited for, the window waits as long as it takes while it keeps
// answering, a run that a line ended lets go of that line's rows at once, and the export never
// waits. The other connection is the test's own, on the private server.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include "EventWatch.h"
#include "ProducerFixture.h"
#include "ProgramOutcome.h"
#include "QtPrinters.h"
#include "TestDatabases.h"
#include "WindowHarness.h"
#include "app/StatusBar.h"
#include "config/IniFile.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/Statement.h"

namespace {

const QString kProgram = QStringLiteral(INTEGRACAO_PROGRAM);
const QString kDone = QStringLiteral("Arquivo processado com suceso!");
const QString kWaiting =
    QStringLiteral("Aguardando registro em uso por outra conexão: CLI_FOR 202");

// Client 202 is stored under another name than the file's, so the import rewrites it.
const char* const kSeed = R"sql(
INSERT INTO CIDADES VALUES (1, 'SAO PEDRO', 'RS');
INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, CLI_CPF, CLI_CIDADE, DIG_ALTERACAO)
  VALUES (202, 'NOME ANTIGO', '10000000202', 1, 0);
INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (1, 'LINHA 1', 0);
INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DES_ROTA, DIG_ALTERACAO)
  VALUES (10, CURRENT_DATE, 1, 0);
INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_QTDE, COL_DESCARGA)
  VALUES (1, 1, CURRENT_DATE, 202, 100, 10);
COMMIT;
)sql";

const QString kHoldClient =
    QStringLiteral("UPDATE CLI_FOR SET CLI_RAZAO = 'OUTRA ESTACAO' WHERE CLI_CODIGO = 202");

QString line(int code, const QString& route = QStringLiteral("LINHA 1")) {
    return numberedProducerLine(code, route);
}

// A second connection of the test's own, as another station or the administrative system's
// screens would hold one: its writes stay uncommitted until commit() or rollback().
class OtherConnection {
  public:
    explicit OtherConnection(const QString& location, int lockTimeout = 0) {
        m_db.BaseOrvalen.setDatabaseName(location);
        m_db.TROrvalen.setLockTimeout(lockTimeout);
    }
    ~OtherConnection() { m_db.closeAll(); }

    void write(const QString& sql) {
        Transaction& tr = m_db.TROrvalen;
        tr.StartTransaction();
        Statement s(m_db.BaseOrvalen);
        s.prepare(tr, sql, sql);
        s.execute(tr);
    }
    void commit() { m_db.TROrvalen.Commit(); }
    void rollback() { m_db.TROrvalen.Rollback(); }

  private:
    DataModule m_db;
};

// Whether another connection can change client 202 at once, without waiting.
bool clientIsFree(const QString& location) {
    OtherConnection probe(location);
    try {
        probe.write(
            QStringLiteral("UPDATE CLI_FOR SET CLI_RAZAO = CLI_RAZAO WHERE CLI_CODIGO = 202"));
    } catch (const DbError& e) {
        if (e.rowHeld()) {
            return false;
        }
        throw;
    }
    probe.rollback();
    return true;
}

QString clientName(const QString& location, int code) {
    return testdb::readRows(
               location, QString("SELECT CLI_RAZAO FROM CLI_FOR WHERE CLI_CODIGO = %1").arg(code))
        .value(0)
        .value("CLI_RAZAO");
}

QList<int> producers(const QString& location) {
    QList<int> codes;
    for (const auto& row :
         testdb::readRows(location, "SELECT PRO_CLIFOR FROM PRODUTORES ORDER BY PRO_CLIFOR")) {
        codes << row.value("PRO_CLIFOR").toInt();
    }
    return codes;
}

// An administrative database on the private server, and a folder with the configuration and
// the file of lines 201, 202 (held by the other connection) and 203.
class HeldRow : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString name =
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_admin = testdb::createServerAdminDatabase("HeldRow-" + name + ".fdb");
        testdb::runIsql(m_admin, kSeed);
        writeProducerFile(path("produtores.csv"), {line(201), line(202), line(203)});
        IniFile ini(path("rezeziruvi.ini"));
        ini.WriteString("BaseDadosOrvalen", "endereco", m_admin);
        ini.WriteString("Exportacao", "enderecocoletas", path("saida"));
        QDir(m_dir.path()).mkdir("saida");
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    const QString& admin() const { return m_admin; }

    // The window on the import's page, the file answered in advance to its open dialog.
    TForm1& openWindow(WindowHarness& h) {
        h.setLocations({}, m_admin);
        TForm1& w = h.show();
        h.showPage(2);
        h.dialogs().answerOpenFile(path("produtores.csv"));
        return w;
    }

    // importar of the file; once the database shows that line 201 was committed (the run's
    // output is not flushed line by line into a pipe), `then` runs.
    Outcome importar(const QStringList& options, const std::function<void()>& then = {}) {
        QProcess p;
        p.setProcessEnvironment(headless());
        p.start(kProgram, QStringList{"importar", path("produtores.csv"), "--config",
                                      path("rezeziruvi.ini")} +
                              options);
        if (!p.waitForStarted()) {
            return {-2, {}, "did not start"};
        }
        while (then && !p.waitForFinished(100)) {
            if (producers(m_admin).contains(201)) {
                then();
                break;
            }
        }
        p.waitForFinished(120000);
        Outcome o;
        o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        o.out = QString::fromUtf8(p.readAllStandardOutput());
        o.err = QString::fromUtf8(p.readAllStandardError());
        return o;
    }

  private:
    QTemporaryDir m_dir;
    QString m_admin;
};

// ---- importar

TEST_F(HeldRow, ImportarGivesUpAfterItsWaitWithTheEarlierLinesCommitted) {
    const struct {
        const char* name;
        QStringList options;
        qint64 waitMs;
    } cases[] = {
        {"a short wait", {"--espera", "2"}, 2000},
        {"no wait", {"--espera=0"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testdb::runIsql(admin(),
                        "DELETE FROM PRODUTORES; DELETE FROM CLI_FOR WHERE CLI_CODIGO <> 202; "
                        "COMMIT;");
        OtherConnection other(admin());
        other.write(kHoldClient);

        QElapsedTimer clock;
        clock.start();
        const Outcome o = importar(c.options);
        const qint64 took = clock.elapsed();

        EXPECT_EQ(o.status, 1) << shown(o);
        // Not a measurement: a run that waited without end would never come back at all.
        EXPECT_LT(took, c.waitMs + 20000) << shown(o);
        EXPECT_TRUE(
            o.err.contains("Cod Produtor:PR202 - o registro de CLI_FOR está em uso por "
                           "outra conexão. A mensagem de erro é: "))
            << shown(o);
        EXPECT_TRUE(o.err.contains("update conflicts with concurrent update")) << shown(o);
        EXPECT_TRUE(o.out.contains("Resumo: linhas lidas 2; ")) << shown(o);
        EXPECT_FALSE(o.out.contains("PR203")) << shown(o);
        EXPECT_FALSE(o.out.contains(kDone)) << shown(o);

        // Line 201 committed; 202 neither rewritten nor given a producer.
        other.rollback();
        EXPECT_EQ(producers(admin()), QList<int>{201});
        EXPECT_EQ(clientName(admin(), 201), "PRODUTOR 201");
        EXPECT_EQ(clientName(admin(), 202), "NOME ANTIGO");
    }
}

TEST_F(HeldRow, ImportarGoesOnOnceTheRowIsLetGoInTime) {
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "the other connection commits" : "it rolls back");
        testdb::runIsql(admin(), "DELETE FROM PRODUTORES; COMMIT;");
        OtherConnection other(admin());
        other.write(kHoldClient);

        // The run reaches line 202 and waits there; a moment later the other lets go.
        const Outcome o = importar({"--espera", "60"}, [&] {
            QThread::msleep(1500);
            commit ? other.commit() : other.rollback();
        });

        EXPECT_EQ(o.status, 0) << shown(o);
        EXPECT_TRUE(o.out.endsWith(kDone + "\n")) << shown(o);
        EXPECT_EQ(producers(admin()), (QList<int>{201, 202, 203}));
        EXPECT_EQ(clientName(admin(), 202), "PRODUTOR 202");
    }
}

TEST(CommandLineHelp, ListsTheWait) {
    QProcess p;
    p.setProcessEnvironment(headless());
    p.start(kProgram, {"--help"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(help.contains("[--espera SEGUNDOS]")) << help.toStdString();
    EXPECT_TRUE(help.contains("--espera  quantos segundos")) << help.toStdString();
}

// ---- the window

// A run that a line ends lets go of that line's rows before the error box appears: the
// client it wrote is committed, and another connection may change it at once.
TEST_F(HeldRow, TheWindowsFailedLineLetsGoOfItsRowsBeforeTheErrorBox) {
    // Line 202's route is longer than its column: its client is written, then the route fails.
    writeProducerFile(path("produtores.csv"), {line(201), line(202, QString(60, 'R')), line(203)});
    WindowHarness h;
    openWindow(h);
    bool freeAtTheBox = false;
    QString committedAtTheBox;
    h.dialogs().onShow = [&](const DialogRecorder::Record& r) {
        if (r.kind == DialogRecorder::Kind::Error) {
            freeAtTheBox = clientIsFree(admin());
            committedAtTheBox = clientName(admin(), 202);
        }
    };

    h.click("sBitBtn1");

    ASSERT_EQ(h.dialogs().errors().size(), 1) << h.dialogs().records().size();
    EXPECT_TRUE(freeAtTheBox);
    EXPECT_EQ(committedAtTheBox, "PRODUTOR 202");
    EXPECT_EQ(producers(admin()), QList<int>{201});
    // The window is still open, with nothing more to commit.
    EXPECT_TRUE(clientIsFree(admin()));
}

// The window waits for the held row as long as it takes, in short waits between which it
// repaints and answers; the status bar says what it waits for until the row is free.
TEST_F(HeldRow, TheWindowWaitsAnsweringUntilTheRowIsFree) {
    OtherConnection other(admin());
    other.write(kHoldClient);
    WindowHarness h;
    TForm1& w = openWindow(h);

    auto* bar = h.find<StatusBar>("sStatusBar1");
    int paintsWhileWaiting = 0;
    std::vector<std::unique_ptr<EventWatch>> watches;
    for (QWidget* panel : bar->findChildren<QWidget*>()) {
        watches.push_back(std::make_unique<EventWatch>(panel, [&](QEvent* e) {
            if (e->type() == QEvent::Paint && h.panel("sStatusBar1", 2) == kWaiting) {
                ++paintsWhileWaiting;
            }
        }));
    }
    // Let go once the window has shown the wait through several of its short waits.
    int passesWhileWaiting = 0;
    QTimer passes;
    QObject::connect(&passes, &QTimer::timeout, [&] {
        if (h.panel("sStatusBar1", 2) == kWaiting && ++passesWhileWaiting == 3) {
            passes.stop();
            other.commit();
        }
    });
    passes.start(0);

    h.click("sBitBtn1");

    EXPECT_EQ(passesWhileWaiting, 3);
    EXPECT_GT(paintsWhileWaiting, 0);
    EXPECT_EQ(h.dialogs().boxes(),
              (QList<DialogRecorder::Record>{{DialogRecorder::Kind::Message, kDone}}));
    EXPECT_EQ(h.panel("sStatusBar1", 2), "");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(producers(admin()), (QList<int>{201, 202, 203}));
    EXPECT_EQ(clientName(admin(), 202), "PRODUTOR 202");
}

// Closing the window while it waits ends the run and then the window, as closing does when no
// run is under way: what was committed stays, the held line is not written.
TEST_F(HeldRow, ClosingTheWindowWhileItWaitsEndsTheRun) {
    OtherConnection other(admin());
    other.write(kHoldClient);
    WindowHarness h;
    TForm1& w = openWindow(h);
    bool closed = true;
    QTimer passes;
    QObject::connect(&passes, &QTimer::timeout, [&] {
        if (h.panel("sStatusBar1", 2) == kWaiting) {
            passes.stop();
            closed = w.close();
        }
    });
    passes.start(0);

    h.click("sBitBtn1");

    EXPECT_FALSE(closed);  // not there and then: the run ends first
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(h.dialogs().boxes().isEmpty());
    EXPECT_FALSE(w.busy());
    other.rollback();
    EXPECT_EQ(producers(admin()), QList<int>{201});
    EXPECT_EQ(clientName(admin(), 202), "NOME ANTIGO");
}

// ---- the export

// The export only reads: rows of every table it reads, held by another connection, do not
// make it wait.
TEST_F(HeldRow, ExportarDoesNotWaitForHeldRows) {
    OtherConnection other(admin());
    other.write(kHoldClient);
    other.write("UPDATE COLETA SET COL_QTDE = 200 WHERE COL_SEQU = 1");
    other.write("UPDATE DESCARGAS SET DES_ROTA = 1 WHERE DES_CODIGO = 10");
    other.write("UPDATE ROTAS SET ROT_DESCRICAO = 'OUTRA' WHERE ROT_CODIGO = 1");

    QProcess p;
    p.setProcessEnvironment(headless());
    p.start(kProgram, {"exportar", "--config", path("rezeziruvi.ini")});
    // A wait would outlast this by far.
    ASSERT_TRUE(p.waitForFinished(60000)) << "exportar waited for the held rows";
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("gerado com sucesso!")) << out.toStdString();
    EXPECT_EQ(QDir(path("saida")).entryList(QDir::Files).size(), 1);
    other.rollback();
}

}  // namespace
