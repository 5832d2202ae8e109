// Imports that share a Firebird server with other stations: a server that goes away in the
// middle of a run, and two stations creating the same routes at the same moment. Both run on
// private servers started for the tests; without them these tests fail.

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTimer>
#include <thread>

#include "Lockstep.h"
#include "ProducerFixture.h"
#include "QtPrinters.h"
#include "TestDatabases.h"
#ifndef _WIN32
#include "TestServer.h"
#endif
#include "WindowHarness.h"
#include "db/DataModule.h"
#include "db/FbClient.h"
#include "import/ImportView.h"
#include "import/ProducerImport.h"

namespace {

const QString kDone = QStringLiteral("Arquivo processado com suceso!");
const char* const kCity = "INSERT INTO CIDADES VALUES (1, 'SAO PEDRO', 'RS');\nCOMMIT;\n";

int count(const QString& location, const QString& table) {
    return testdb::readRows(location, "SELECT COUNT(*) AS N FROM " + table)
        .value(0)
        .value("N")
        .toInt();
}

#ifndef _WIN32
// A server of the test's own, killed by its process id: Linux only.
TEST(LostServerTest, NextImportReopensTheConnectionAfterTheServerCameBack) {
    TestServer server;
    const QString admin = testdb::createServerDatabaseAt(server.location("orvalen.fdb"), true);
    testdb::runIsql(admin, kCity);
    // Long enough for the event loop to get several passes in, however far apart the window
    // spaces them.
    constexpr int kLines = 200;
    QStringList lines;
    for (int code = 1; code <= kLines; ++code) {
        lines << numberedProducerLine(code, "LINHA " + QString::number(code % 2));
    }

    WindowHarness h;
    h.setLocations(QString(), admin);
    h.show();
    writeProducerFile(h.path("produtores.csv"), lines);
    const auto importFile = [&] {
        h.dialogs().answerOpenFile(h.path("produtores.csv"));
        h.showPage(2);
        h.click("sBitBtn1");
    };

    // The server dies at the first pass of the event loop once three lines are through; the
    // progress bar tells how many were committed by then.
    auto* progress = h.find<QProgressBar>("sProgressBar1");
    int committed = -1;
    QTimer killer;
    killer.setInterval(0);
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (progress->value() >= 3 && progress->value() < kLines) {
            killer.stop();
            committed = progress->value();
            server.kill();
        }
    });
    killer.start();
    importFile();
    ASSERT_FALSE(killer.isActive()) << "the import ended before the server was killed";
    const QStringList errors = h.dialogs().errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("connection")) << errors[0].toStdString();
    EXPECT_TRUE(h.dialogs().messages().isEmpty());
    EXPECT_EQ(h.panel("sStatusBar2", 1), "Base de dados Adm: " + admin + " (conexão perdida)");

    // While the server is still down the next run stops at the reopen, before the file dialog.
    h.dialogs().clear();
    importFile();
    ASSERT_EQ(h.dialogs().records().size(), 1);
    EXPECT_TRUE(h.dialogs().messages().value(0).startsWith(
        "Sem conexão com a base de dados Orvalen.\rA mensagem de erro é: "))
        << h.dialogs().messages().value(0).toStdString();

    server.start();
    EXPECT_EQ(count(admin, "PRODUTORES"), committed);
    EXPECT_EQ(count(admin, "CLI_FOR"), committed);

    // Nothing else done: the same file again goes through on the reopened connection.
    h.dialogs().clear();
    importFile();
    EXPECT_EQ(h.dialogs().boxes(),
              (QList<DialogRecorder::Record>{{DialogRecorder::Kind::Message, kDone}}));
    EXPECT_EQ(h.panel("sStatusBar2", 1),
              "Base de dados Adm: " + admin + " (reconectada após perda da conexão)");
    h.close();
    EXPECT_EQ(count(admin, "PRODUTORES"), kLines);
    EXPECT_EQ(count(admin, "CLI_FOR"), kLines);
    EXPECT_EQ(count(admin, "ROTAS"), 2);
}

#endif

// One station: its own data module and connection, a file to import and the messages the run
// shows. Every call to processEvents meets the other station at a barrier, so both start each
// line together and race for the same route codes and rows.
class Station : public ImportView {
  public:
    Station(const QString& admin, QString file, Lockstep& lockstep)
        : m_file(std::move(file)), m_admin(admin), m_lockstep(lockstep) {
        m_db.BaseOrvalen.setDatabaseName(admin);
    }

    void run() {
        try {
            runProducerImport(*this, m_db);
        } catch (const std::exception& e) {
            m_messages << QStringLiteral("error: ") + QString::fromUtf8(e.what());
        }
        m_db.closeAll();
        // The other station carries on alone.
        m_lockstep.arriveAndDrop();
    }
    const QStringList& messages() const { return m_messages; }

    QString chooseProducerFile() override { return m_file; }
    QString adminDatabaseLocation() const override { return m_admin; }
    void setImportStatus(int, const QString&) override {}
    void setImportProgressRange(int, int) override {}
    void setImportProgressPosition(int) override {}
    void appendImportLog(const QString&) override {}
    void showMessage(const QString& text) override { m_messages << text; }
    void processEvents() override { m_lockstep.arriveAndWait(); }
    void showImportSummary(const ImportCounts&) override {}

  private:
    DataModule m_db;
    QString m_file;
    QString m_admin;
    Lockstep& m_lockstep;
    QStringList m_messages;
};

TEST(TwoStationsTest, NewRoutesAndRowsTakenByTheOtherStationAreUsedInsteadOfFailing) {
    const QString admin = testdb::createServerAdminDatabase("TwoStations-orvalen.fdb");
    // Clients 301 to 303 exist as both files have them, their producers do not: both stations
    // insert the same producers.
    QString seed = kCity;
    for (int code = 301; code <= 303; ++code) {
        seed += QString(
                    "INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, CLI_FANTASIA, CLI_CPF, "
                    "CLI_CDPRODUTOR, CLI_ENDERECO, CLI_BAIRRO, CLI_CIDADE, CLI_CEP, DIG_ALTERACAO) "
                    "VALUES (%1, 'PRODUTOR %1', 'SITIO %1', '%2', '%1', 'LINHA %1', 'INTERIOR', 1, "
                    "'98700000', 0);\n")
                    .arg(code)
                    .arg(10000000000LL + code);
    }
    testdb::runIsql(admin, seed + "COMMIT;\n");

    // Odd lines name a route both stations create, even lines one of each station's own.
    const QTemporaryDir dir;
    QStringList files;
    for (const QString station : {"A", "B"}) {
        QStringList lines;
        const int base = station == "A" ? 100 : 200;
        for (int k = 1; k <= 12; ++k) {
            lines << numberedProducerLine(
                base + k,
                k % 2 ? QString("LINHA %1").arg(k) : QString("%1 LINHA %2").arg(station).arg(k));
        }
        for (int code = 301; code <= 303; ++code) {
            lines << numberedProducerLine(code, "LINHA 1");
        }
        files << dir.filePath(station + ".csv");
        writeProducerFile(files.last(), lines);
    }

    FbClient::get();  // loaded once, before two threads want it
    Lockstep lockstep(2);
    Station a(admin, files[0], lockstep);
    Station b(admin, files[1], lockstep);
    std::thread first([&] { a.run(); });
    std::thread second([&] { b.run(); });
    first.join();
    second.join();

    EXPECT_EQ(a.messages(), QStringList{kDone});
    EXPECT_EQ(b.messages(), QStringList{kDone});
    EXPECT_TRUE(testdb::readRows(admin,
                                 "SELECT ROT_DESCRICAO FROM ROTAS GROUP BY ROT_DESCRICAO "
                                 "HAVING COUNT(*) > 1")
                    .isEmpty());
    EXPECT_EQ(count(admin, "ROTAS"), 6 + 6 + 6);
    EXPECT_TRUE(testdb::readRows(admin,
                                 "SELECT PRO_CLIFOR FROM PRODUTORES WHERE NOT EXISTS "
                                 "(SELECT 1 FROM ROTAS WHERE ROT_CODIGO = PRO_TRANSPORTADOR)")
                    .isEmpty());
    EXPECT_EQ(count(admin, "PRODUTORES"), 12 + 12 + 3);
    EXPECT_EQ(count(admin, "CLI_FOR"), 12 + 12 + 3);
}

}  // namespace
