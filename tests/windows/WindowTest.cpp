#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "AppTestSupport.h"
#include "ProducerFixture.h"
#include "TestDatabases.h"
#include "app/DateEdit.h"
#include "config/IniFile.h"
#include "text/Cp1252.h"

// The real window under Windows (Wine in CI, on the system's own platform) with its dialogs
// recorded, through the Firebird client beside the test program, against the private server on
// Linux: the start-up connects both databases, "Gerar" writes the file, "Importar Arquivo"
// imports, and "Gravar Configuração" writes the file whole and reconnects to what it names.

namespace {

using Kind = DialogRecorder::Kind;
using Record = DialogRecorder::Record;

const QStringList kReduced{kFaturamentos, kConexao};

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

QStringList folderEntries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

// One unloading on 06/03/2024 with no collection, whose route does not exist.
const char* const kUnloading = R"sql(
INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DES_HORAFIM, DES_ANTIBIOTICO, DES_ROTA,
  DIG_ALTERACAO, DIG_DATAHORA)
  VALUES (20, '2024-03-06', '', 'N', 99, 0, '2024-03-06 00:00:00');
COMMIT;
)sql";
const QByteArray kUnloadingFile =
    "'A';'20';'06/03/2024';'06/03/2024 ';'06/03/2024 ';'';'';'0';'';'';'';'';'';'';'';'';"
    "'NEGATIVO';'NEGATIVO';'';'';'';'';'';'06/03/2024';'0';'0'\r\n"
    "'B';'';'PR0000';'';'';' 00:00:00';'';'0';'0';'0';'0';'0';''\r\n"
    "'Z';'1';'1'\r\n";

// A window started on a collection and an administrative database of the server, with an
// export folder whose name is beyond ASCII.
class ConnectedWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        m_collection = testdb::createCollectionDatabase(h.dir());
        m_admin = testdb::createAdminDatabase(h.dir());
        testdb::runIsql(m_admin, kUnloading);
        m_folder = h.path(QStringLiteral("Coleções"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
        h.setLocations(m_collection, m_admin);
        h.setConfig("Exportacao", "enderecocoletas", m_folder);
        h.show();
    }

    DataModule& db() { return h.window().dataModule(); }

    WindowHarness h;
    QString m_collection;
    QString m_admin;
    QString m_folder;
};

TEST_F(ConnectedWindow, TheStartUpConnectsBothDatabasesAndGerarWritesTheFile) {
    EXPECT_TRUE(h.dialogs().records().isEmpty()) << h.dialogs().messages().join("\n").toStdString();
    EXPECT_EQ(visibleTabs(h), kAllTabs);
    EXPECT_EQ(shownPage(h), kColetas);
    EXPECT_EQ(h.panel("sStatusBar2", 0), "Base de dados: " + m_collection);
    EXPECT_EQ(h.panel("sStatusBar2", 1), "Base de dados Adm: " + m_admin);
    EXPECT_TRUE(db().BaseDadosColeta.Connected());
    EXPECT_TRUE(db().BaseOrvalen.Connected());

    h.find<DateEdit>("sDateEdit1")->setDate(QDate(2024, 3, 6));
    h.find<DateEdit>("sDateEdit2")->setDate(QDate(2024, 3, 6));
    h.click("sBitBtn2");

    const QStringList made = folderEntries(m_folder);
    ASSERT_EQ(made.size(), 1) << made.join(u' ').toStdString();
    const QString file = QDir(m_folder).filePath(made.front());
    EXPECT_EQ(readFile(file), kUnloadingFile);
    ASSERT_EQ(h.dialogs().messages().size(), 1);
    const QString message = h.dialogs().messages().front();
    EXPECT_TRUE(message.endsWith(made.front() + "\rgerado com sucesso!")) << message.toStdString();
    EXPECT_TRUE(h.dialogs().errors().isEmpty());
}

TEST_F(ConnectedWindow, ImportarArquivoImportsIntoTheServersDatabase) {
    testdb::runIsql(m_admin, "INSERT INTO CIDADES VALUES (1, 'SAO PEDRO', 'RS');\nCOMMIT;\n");
    QFile f(h.path("produtores.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cp1252::encode(producerFileLine("PR15", QStringLiteral("João"), "LINHA 1") + "\r\n"));
    f.close();
    h.dialogs().clear();
    h.dialogs().answerOpenFile(f.fileName());

    h.showPage(2);
    h.click("sBitBtn1");

    EXPECT_EQ(h.dialogs().messages(), QStringList{"Arquivo processado com suceso!"});
    EXPECT_TRUE(h.dialogs().errors().isEmpty());
    using Row = QMap<QString, QString>;
    EXPECT_EQ(testdb::readRows(m_admin, "SELECT CLI_CODIGO, CLI_RAZAO FROM CLI_FOR"),
              (QList<Row>{{{"CLI_CODIGO", "15"}, {"CLI_RAZAO", QStringLiteral("JOãO")}}}));
    EXPECT_EQ(testdb::readRows(m_admin, "SELECT ROT_CODIGO, ROT_DESCRICAO FROM ROTAS"),
              (QList<Row>{{{"ROT_CODIGO", "1"}, {"ROT_DESCRICAO", "LINHA 1"}}}));
    EXPECT_EQ(testdb::readRows(m_admin, "SELECT PRO_CLIFOR, PRO_TRANSPORTADOR FROM PRODUTORES"),
              (QList<Row>{{{"PRO_CLIFOR", "15"}, {"PRO_TRANSPORTADOR", "1"}}}));
}

// To an administrative database under a folder with accents, typed as the operator would.
TEST_F(ConnectedWindow, GravarConfiguracaoReconnectsToANewLocation) {
    const QString folder = h.path(QStringLiteral("Coleções/ROTA ÁGUA"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString admin = testdb::createAdminDatabase(folder, QStringLiteral("adm ção.fdb"));
    h.dialogs().clear();
    h.showPage(4);
    h.find<QLineEdit>("edtBaseOrvalen")->setText(admin);

    h.click("sButton1");

    EXPECT_EQ(h.dialogs().records(), (QList<Record>{{Kind::Message, kSaved}}));
    EXPECT_TRUE(db().BaseOrvalen.Connected());
    EXPECT_EQ(db().BaseOrvalen.DatabaseName(), admin);
    EXPECT_EQ(h.panel("sStatusBar2", 1), "Base de dados Adm: " + admin);
    EXPECT_EQ(IniFile(h.configPath()).ReadString("BaseDadosOrvalen", "endereco", {}), admin);
    // The new database is the one in use: it has no unloading.
    Query& q = db().QConsulta;
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT COUNT(*) FROM DESCARGAS");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

// Under a name beyond ASCII, which only the wide-character calls keep; locations that do not
// open give the start-up's messages with the client's own text.
TEST(WindowOnWindows, GravarConfiguracaoWritesTheFileWhole) {
    WindowHarness h(QStringLiteral("configuração.ini"));
    h.show();
    ASSERT_TRUE(h.dialogs().records().isEmpty());
    h.showPage(4);
    const QString collection = QStringLiteral("C:\\dados\\coleta.fdb");
    const QString admin = QStringLiteral("localhost/1:C:\\dados\\São José.fdb");
    h.type("edtBaseDados", collection);
    // Typed keys are ASCII only in QTest.
    h.find<QLineEdit>("edtBaseOrvalen")->setText(admin);

    h.click("sButton1");

    EXPECT_EQ(h.dialogs().records(), (QList<Record>{
                                         {Kind::Message, kSaved},
                                         {Kind::Message, collectionFailure(collection)},
                                         {Kind::Message, adminFailure(admin)},
                                     }));
    EXPECT_EQ(visibleTabs(h), kReduced);
    EXPECT_EQ(h.panel("sStatusBar2", 0), kNotConnected);
    // A new configuration is UTF-8 here too, so the accented location opens again as typed.
    EXPECT_EQ(readFile(h.configPath()),
              QByteArray("[BaseDados]\r\n"
                         "endereco=C:\\dados\\coleta.fdb\r\n"
                         "[BaseDadosOrvalen]\r\n"
                         "endereco=localhost/1:C:\\dados\\S\xC3\xA3o Jos\xC3\xA9.fdb\r\n"));
    EXPECT_EQ(QDir(h.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("configuração.ini")});
}

}  // namespace
