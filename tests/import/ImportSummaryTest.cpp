// Runs of the import without the window, as the command line makes them: what the summary
// counts, and a simulation, which another connection must not see and which must leave the
// database as it found it.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "ProducerFixture.h"
#include "QtPrinters.h"
#include "TestDatabases.h"
#ifndef _WIN32
#include "TestServer.h"
#endif
#include "db/DataModule.h"
#include "db/DbError.h"
#include "import/ImportCounts.h"
#include "import/ImportView.h"
#include "import/ProducerImport.h"
#include "text/Cp1252.h"

// Found by gtest beside ImportCounts, in the global namespace.
void PrintTo(const ImportCounts& c, std::ostream* os) {
    *os << "read " << c.linesRead << ", skipped " << c.notThirteenFields << "/" << c.codeNotPr
        << "/" << c.blocked << "/" << c.cpfAllZeros << ", clients " << c.clientsCreated << "+"
        << c.clientsRewritten << "(" << c.clientsRewrittenWithDifferencesLogged << "), routes "
        << c.routesCreated << ", producers " << c.producersCreated << "+" << c.producersRewritten;
}

namespace {

using Rows = QList<QMap<QString, QString>>;

// What a run shows, kept; onLog is called with each log line as it comes.
class RecordingView : public ImportView {
  public:
    RecordingView(QString file, QString admin)
        : m_file(std::move(file)), m_admin(std::move(admin)) {}

    QString chooseProducerFile() override { return m_file; }
    QString adminDatabaseLocation() const override { return m_admin; }
    void setImportStatus(int, const QString&) override {}
    void setImportProgressRange(int, int) override {}
    void setImportProgressPosition(int) override {}
    void appendImportLog(const QString& line) override {
        log << line;
        if (onLog) {
            onLog(line);
        }
    }
    void showMessage(const QString& text) override { messages << text; }
    void processEvents() override {}
    void showImportSummary(const ImportCounts& counts) override {
        EXPECT_FALSE(summary.has_value()) << "a second summary";
        summary = counts;
    }

    QStringList log;
    QStringList messages;
    std::optional<ImportCounts> summary;
    std::function<void(const QString&)> onLog;

  private:
    QString m_file;
    QString m_admin;
};

// Every row of the tables the import writes, as another connection reads them.
const char* const kAllRows[] = {
    "SELECT * FROM CLI_FOR ORDER BY CLI_CODIGO",
    "SELECT * FROM ROTAS ORDER BY ROT_CODIGO",
    "SELECT * FROM PRODUTORES ORDER BY PRO_CLIFOR",
};

class ImportRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_admin = testdb::createAdminDatabase(m_dir.path());
        testdb::runIsql(m_admin, kStoredProducers);
        m_db.BaseOrvalen.setDatabaseName(m_admin);
    }

    QString writeFile(const QStringList& lines) {
        const QString path = m_dir.filePath("produtores.csv");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cp1252::encode(lines.join("\r\n") + "\r\n"));
        return path;
    }

    QList<Rows> allRows() const {
        QList<Rows> all;
        for (const char* sql : kAllRows) {
            all << testdb::readRows(m_admin, sql);
        }
        return all;
    }

    QTemporaryDir m_dir;
    QString m_admin;
    DataModule m_db;
};

struct SummaryCase {
    const char* name;
    QStringList lines;
    ImportCounts expected;
    bool fails = false;
};

void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportSummaryTest : public ImportRunTest,
                          public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(ImportSummaryTest, CountsWhatTheRunDid) {
    const SummaryCase& c = GetParam();
    RecordingView view(writeFile(c.lines), m_admin);
    if (c.fails) {
        EXPECT_THROW(runProducerImport(view, m_db), Error);
        EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join('|').toStdString();
    } else {
        runProducerImport(view, m_db);
        EXPECT_EQ(view.messages, QStringList{kArquivoProcessado});
    }
    ASSERT_TRUE(view.summary.has_value());
    EXPECT_EQ(*view.summary, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportSummaryTest,
    ::testing::Values(
        // Each rule skips a different number of lines, so that no two can be swapped unnoticed.
        SummaryCase{
            "EveryRule",
            {
                producerFileLine("PR1", "Jose", "LINHA 1"),       // unchanged client and producer
                producerFileLine("PR2", "Novo Nome", "LINHA 1"),  // client and producer rewritten
                producerFileLine("PR3", "Ana", "NOVA"),           // new route, client, producer
                producerFileLine("PR4", "Bia", "NOVA"),           // the route the line above made
                producerFileLine("PR5", "Caio", "OUTRA"),
                producerFileLine("PR6", "Duda"),
                producerFileLine("PR1", "Jose", "LINHA 1").section(u';', 0, 11),
                producerFileLine("PR7") + ";",
                "",
                "lixo",
                producerFileLine("pr8"),
                producerFileLine("PR10", "Eva", {}, "SIM"),
                producerFileLine("PR11", "Eva", {}, "NÃO"),
                producerFileLine("PR12", "Eva", {}, "nao"),  // accepted: the flag is upper-cased
                producerFileLine("PR13", "Eva", {}, "SIM", ""),
                producerFileLine("PR14", "Eva", {}, "NAO", ""),
                producerFileLine("PR15", "Eva", {}, "NAO", "000.000.000-00"),
            },
            ImportCounts{.linesRead = 17,
                         .notThirteenFields = 4,
                         .codeNotPr = 1,
                         .blocked = 3,
                         .cpfAllZeros = 2,
                         .clientsCreated = 5,
                         .clientsRewritten = 1,
                         .clientsRewrittenWithDifferencesLogged = 1,
                         .routesCreated = 2,
                         .producersCreated = 5,
                         .producersRewritten = 1}},
        // The route is too long for its column: the line ends the run after its client was
        // written, and that client counts, since the end of the transaction keeps it.
        SummaryCase{"LineFailingAfterItsClient",
                    {producerFileLine("PR3", "Ana", "NOVA"),
                     producerFileLine("PR2", "Novo Nome", QString(51, u'R')),
                     producerFileLine("PR4", "Bia")},
                    ImportCounts{.linesRead = 2,
                                 .clientsCreated = 1,
                                 .clientsRewritten = 1,
                                 .clientsRewrittenWithDifferencesLogged = 1,
                                 .routesCreated = 1,
                                 .producersCreated = 1},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportRunTest, SimulationIsUnseenHoldsItsRowsAndLeavesTheDatabaseAsItWas) {
    const QList<Rows> before = allRows();
    const QString file =
        writeFile({producerFileLine("PR2", "Novo Nome", "NOVA"),
                   producerFileLine("PR3", "Ana", "NOVA"), producerFileLine("PR4", "Bia", "NOVA")});

    RecordingView simulated(file, m_admin);
    bool looked = false;
    simulated.onLog = [&](const QString& logLine) {
        if (logLine != "Cod Produtor:PR4 - Bloqueado:NAO") {
            return;
        }
        looked = true;
        // Two lines are through, which a real run would have committed by now.
        EXPECT_EQ(allRows(), before);

        // A station writing a row the simulation rewrote waits for its end; without waiting,
        // it is told the row is taken.
        Connection other("Outra", m_db.BaseOrvalen.Params());
        other.setDatabaseName(m_admin);
        Transaction noWait("TROutra", &other, {"read_committed", "rec_version", "nowait"});
        Query update("QOutra");
        update.setDatabase(&other);
        update.SQL().Add("UPDATE CLI_FOR SET CLI_FAX = '5555' WHERE CLI_CODIGO = 2");
        EXPECT_THROW(update.Open(), DbError);
        update.Close();
        other.Close();
    };
    runProducerImport(simulated, m_db, ImportMode::Simulation);

    EXPECT_TRUE(looked);
    EXPECT_EQ(simulated.messages, QStringList{kArquivoProcessado});
    EXPECT_FALSE(m_db.BaseOrvalen.Connected());
    EXPECT_FALSE(m_db.TROrvalen.rollbackOnly());
    EXPECT_EQ(allRows(), before);

    // The real run of the same file on the same database says the same and writes it.
    RecordingView real(file, m_admin);
    runProducerImport(real, m_db);
    EXPECT_EQ(real.log, simulated.log);
    EXPECT_EQ(real.messages, simulated.messages);
    ASSERT_TRUE(real.summary && simulated.summary);
    EXPECT_EQ(*real.summary, *simulated.summary);
    EXPECT_EQ(real.summary->routesCreated, 1);
    m_db.closeAll();
    EXPECT_EQ(testdb::readRows(m_admin, "SELECT COUNT(*) AS N FROM CLI_FOR WHERE CLI_CODIGO > 2"),
              (Rows{{{"N", "2"}}}));
}

#ifndef _WIN32
// A server of the test's own, killed by its process id: Linux only.
// The server dies in the middle of a simulation, as in a crash or a network cut: whatever the
// simulation had sent is gone with it, and the database is as it was.
TEST(SimulationLostServerTest, ACutConnectionLeavesTheDatabaseAsItWas) {
    TestServer server;
    const QString admin = testdb::createServerDatabaseAt(server.location("orvalen.fdb"), true);
    testdb::runIsql(admin, kStoredProducers);
    const QString before = testdb::isqlOutput(admin, kImportedTables);
    QTemporaryDir dir;
    const QString file = dir.filePath("produtores.csv");
    QStringList lines{producerFileLine("PR2", "Novo Nome")};
    for (int code = 3; code <= 20; ++code) {
        lines << producerFileLine("PR" + QString::number(code), "Produtor", "NOVA");
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cp1252::encode(lines.join("\r\n")));
    f.close();

    DataModule db;
    db.BaseOrvalen.setDatabaseName(admin);
    RecordingView view(file, admin);
    view.onLog = [&](const QString& logLine) {
        if (logLine == "Cod Produtor:PR10 - Bloqueado:NAO") {
            server.kill();
        }
    };
    EXPECT_THROW(runProducerImport(view, db, ImportMode::Simulation), Error);
    EXPECT_FALSE(db.BaseOrvalen.Connected());
    ASSERT_TRUE(view.summary.has_value());
    EXPECT_EQ(view.summary->linesRead, 9);

    server.start();
    EXPECT_EQ(testdb::isqlOutput(admin, kImportedTables), before);
}
#endif

}  // namespace
