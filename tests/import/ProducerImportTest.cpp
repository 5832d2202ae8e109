// Whole runs of "Importar Arquivo" through the real window on a real administrative database.
// The database is checked through a connection of its own, which sees only what the import
// committed.

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QProgressBar>
#include <QStringConverter>
#include <QTimer>

#include "ProducerFixture.h"
#include "QtPrinters.h"
#include "TestDatabases.h"
#include "WindowHarness.h"
#include "text/Cp1252.h"
#include "text/TextHelpers.h"

namespace {

using Row = QMap<QString, QString>;
// testdb::readRows reports a NULL column as this text; expectColumns requires it for every column
// left out of the expected row, so a column the import should leave empty but filled fails under
// its own name.
const QString kNull = QStringLiteral("<NULL>");
// The text of the message box that closes a run which got through every line; tests compare it
// exactly, so it must match the window's text character for character.
const QString kDone = QStringLiteral("Arquivo processado com suceso!");

// One line of the producers' file, field by field.
struct Line {
    // The default code PR15 makes client and producer 15, the code writtenClient and
    // writtenProducer expect; each test overrides single fields with designated initializers.
    QString code = "PR15";
    QString name = "Jose da Silva";
    QString tradeName = "Sitio Boa Vista";
    QString address = "Linha Sao Pedro";
    QString district = "Interior";
    // Given in lower case while writtenClient expects CLI_UF as RS, so the default line also
    // checks that the state is stored upper-cased.
    QString state = "rs";
    QString city = "Sao Pedro";
    // Stored without punctuation: writtenClient expects CLI_CEP 98700000.
    QString postalCode = "98.700-000";
    // Stored as 12345678901 in both CLI_CPF and CLI_ID; an empty or all-zero CPF makes the line
    // logged but not written (see SkippedLinesAndTheirLogLines).
    QString cpf = "123.456.789-01";
    QString ie = "1234567890";
    // Logged upper-cased as "Bloqueado:NAO"; the line is written although the field is lower case.
    QString blocked = "nao";
    // Latitude and longitude split at the comma and read back with a decimal comma: -27.5 becomes
    // PRO_LATITUDE "-27,5".
    QString location = "-27.5,-53.25";
    // Empty route gives PRO_TRANSPORTADOR 0 and no row in ROTAS.
    QString route = "";

    // The thirteen fields in file order joined by ';'; the import skips a line of twelve or
    // fourteen items without a log line, so a value holding ';' would shift every field after it.
    QString text() const {
        return QStringList{code,       name, tradeName, address, district, state, city,
                           postalCode, cpf,  ie,        blocked, location, route}
            .join(u';');
    }
};

// Every line, the last included, gets CR LF, so an empty string in the list becomes an empty line
// of the file.
QString file(std::initializer_list<QString> lines) {
    QString text;
    for (const QString& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

enum class Encoding { Windows1252, Utf8, Utf8Bom, Utf16LeBom, Utf16BeBom, Utf16Le, Utf16Be };

// Gives the bytes of the same text in each encoding the window may meet: Windows-1252 through
// cp1252::encode, UTF-8 with or without the three-byte UTF-8 byte order mark, UTF-16 of either
// byte order with or without its mark through the fixture's utf16.
QByteArray encode(const QString& text, Encoding encoding) {
    switch (encoding) {
        case Encoding::Windows1252:
            return cp1252::encode(text);
        case Encoding::Utf8:
            return text.toUtf8();
        case Encoding::Utf8Bom:
            return "\xef\xbb\xbf" + text.toUtf8();
        case Encoding::Utf16LeBom:
            return utf16(text, QStringConverter::Utf16LE, true);
        case Encoding::Utf16BeBom:
            return utf16(text, QStringConverter::Utf16BE, true);
        case Encoding::Utf16Le:
            return utf16(text, QStringConverter::Utf16LE, false);
        case Encoding::Utf16Be:
            return utf16(text, QStringConverter::Utf16BE, false);
    }
    return {};
}

// Each test gets a fresh administrative database; rows are seeded through isql before the window
// opens, and the window is opened at most once per test, on the first import.
class ProducerImportTest : public ::testing::Test {
  protected:
    // m_db is that database's location, later given to the window as the administrative one and to
    // testdb for reading rows.
    void SetUp() override { m_db = testdb::createAdminDatabase(h.dir()); }

    // Before the window opens the database: isql needs it to itself.
    void seed(const QString& sql) { testdb::runIsql(m_db, sql + "\nCOMMIT;\n"); }

    // The first location, left empty, is the collection database's; tests that need one call
    // setLocations themselves.
    TForm1& open(const QString& adminLocation) {
        h.setLocations(QString(), adminLocation);
        return h.show();
    }

    // Picks the file in the dialog and presses "Importar Arquivo".
    void importBytes(const QByteArray& bytes, const QString& name = "produtores.csv") {
        // Each import overwrites the same file in the harness's directory, so a second import in
        // one test reads the new bytes.
        QFile f(h.path(name));
        // ASSERT_TRUE in a void helper returns from importBytes only; the test then goes on
        // without an import.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // Later imports reuse the open window, so state the window keeps between runs carries
        // over, as FailedRouteDoesNotBreakLaterRouteInserts needs; tests that open it themselves
        // set m_opened so it is not opened twice.
        if (!m_opened) {
            open(m_db);
            m_opened = true;
        }
        // The answer is queued before the click so the open-file dialog the click raises takes it;
        // with none queued the dialog is cancelled.
        h.dialogs().answerOpenFile(f.fileName());
        h.showPage(2);
        // The run happens inside this click: when it returns, the log, progress bar, dialogs and
        // committed rows are final.
        h.click("sBitBtn1");
    }
    // Most tests send Windows-1252, the encoding kept by writeProducerFile and the fixture's
    // files.
    void import(const QString& text) { importBytes(cp1252::encode(text)); }

    // Rows committed so far, read through a connection of our own; NULL reads as <NULL>.
    QList<Row> rows(const QString& sql) { return testdb::readRows(m_db, sql); }
    // Exactly one row is expected; on any other count the failure is recorded and value(0) gives
    // an empty Row when there are none, so later comparisons fail instead of crashing.
    Row row(const QString& sql) {
        const QList<Row> all = rows(sql);
        EXPECT_EQ(all.size(), 1) << sql.toStdString();
        return all.value(0);
    }
    // COUNT(*) is aliased N so readRows names the column; its text is turned back into a number.
    int count(const QString& table) {
        return row("SELECT COUNT(*) AS N FROM " + table).value("N").toInt();
    }

    // The client's and producer's DIG_DATAHORA were written within the last minute.
    void expectAuditTimeIsNow() {
        // Seconds from each DIG_DATAHORA to the database's current time, for the client and the
        // producer joined by code; it needs exactly one client with its producer, which row()
        // checks.
        const Row age =
            row("SELECT DATEDIFF(SECOND FROM C.DIG_DATAHORA TO CURRENT_TIMESTAMP) AS C, "
                "DATEDIFF(SECOND FROM P.DIG_DATAHORA TO CURRENT_TIMESTAMP) AS P "
                "FROM CLI_FOR C JOIN PRODUTORES P ON P.PRO_CLIFOR = C.CLI_CODIGO");
        // Both aliases, C and P, must be present; an empty Row from row() stops here.
        ASSERT_EQ(age.size(), 2);
        // Iterating a QMap yields its values; a negative age would be a time in the future, more
        // than 60 a stale one.
        for (const QString& seconds : age) {
            EXPECT_GE(seconds.toInt(), 0);
            EXPECT_LE(seconds.toInt(), 60);
        }
    }

    QStringList log() { return h.memoLines("Memo3").mid(1); }  // after the memo's own "Memo3"
    // Counts handled lines: a twelve-line file ends at 12, a refused or empty file leaves it at 0.
    int progress() { return h.find<QProgressBar>("sProgressBar1")->value(); }

    // Supplies the directory, the window, its widgets and the dialog recorder that every helper
    // goes through.
    WindowHarness h;
    QString m_db;
    // Set by importBytes, or by a test that opened the window itself, so importBytes does not open
    // it again.
    bool m_opened = false;
};

// Every column of the row, NULL included, against what is expected; audit time checked apart.
void expectColumns(const Row& actual, const Row& expected) {
    // A column the table lacks reads as "<missing>", which fails apart from a NULL one.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(actual.value(it.key(), "<missing>"), it.value()) << it.key().toStdString();
    }
    // Every other column must be NULL: writtenClient leaves out CLI_EMAIL, so a new client with an
    // email fails here by that column's name.
    for (auto it = actual.begin(); it != actual.end(); ++it) {
        if (!expected.contains(it.key())) {
            EXPECT_EQ(it.value(), kNull) << it.key().toStdString() << " should be NULL";
        }
    }
}

// City 1; the default line's "Sao Pedro" upper-cased matches it, so clients get CLI_CIDADE 1.
const char* const kCity = "INSERT INTO CIDADES VALUES (1, 'SAO PEDRO', 'RS');";

// What the client step writes for the default line (code 15, city 1).
Row writtenClient() {
    // Name, trade name, address and district upper-cased, CPF and postal code without punctuation,
    // the line's code in CLI_OBSERVACAO, fixed values for the rest; DIG_USUARIO is IMPORTACAO
    // without accents, unlike writtenProducer's. DIG_DATAHORA is left out because callers take it
    // off first.
    return {
        {"CLI_CODIGO", "15"},
        {"CLI_RAZAO", "JOSE DA SILVA"},
        {"CLI_FANTASIA", "SITIO BOA VISTA"},
        {"CLI_TPPESSOA", "F"},
        {"CLI_FJ", "F"},
        {"CLI_CPF", "12345678901"},
        {"CLI_ID", "12345678901"},
        {"CLI_CDPRODUTOR", "1234567890"},
        {"CLI_CATEGORIA", "V"},
        {"CLI_ENDERECO", "LINHA SAO PEDRO"},
        {"CLI_BAIRRO", "INTERIOR"},
        {"CLI_ENQUADRAMENTO", "1"},
        {"CLI_CIDADE", "1"},
        {"CLI_UF", "RS"},
        {"CLI_CEP", "98700000"},
        {"CLI_VENDEDOR", "0"},
        {"CLI_VENCIMENTOPROGRAMADO", "1"},
        {"CLI_EMITEBOLETO", "1"},
        {"CLI_CONDPGTO", "0"},
        {"CLI_OBSERVACAO", "PR15"},
        {"CLI_PTO_REFERENCIA", "1"},
        {"CLI_VLR_LIMITE", "0"},
        {"CLI_LIMITEATUAL", "0"},
        {"CLI_DESC_ESP", "0"},
        {"CLI_LISTAPRECO", "0"},
        {"CLI_DIGFL", "1"},
        {"DIG_ALTERACAO", "0"},
        {"DIG_USUARIO", "IMPORTACAO"},
        {"DIG_ESTACAO", Func_getComputerName()},
    };
}

// What the producer step writes for the default line with the given route.
Row writtenProducer(const QString& route, const QString& active) {
    // `route` is the PRO_TRANSPORTADOR code as text and `active` the PRO_ATIVO flag; in these
    // tests the flag reads "1" only where the line gives no route, as
    // RoutesAreFoundOrCreatedAfterTheHighestCodeAndReused shows.
    return {
        {"PRO_CLIFOR", "15"},
        {"PRO_CDPRODUTOR", "1234567890"},
        {"CLI_RAZAO", "JOSE DA SILVA"},
        {"PRO_TANQUE", "1"},
        {"PRO_CAPACIDADE", "0"},
        {"PRO_INCENTIVO1", "0"},
        {"PRO_INCENTIVO2", "0"},
        {"PRO_INCENTIVO3", "0"},
        {"PRO_INCENTIVO4", "0"},
        {"PRO_FRETE", "0"},
        {"PRO_VALOR", "0"},
        {"PRO_TRANSPORTADOR", route},
        {"PRO_BANCO", "0"},
        {"PRO_ORDEM", "0"},
        {"PRO_LATITUDE", "-27,5"},
        {"PRO_LONGITUDE", "-53,25"},
        {"PRO_ISENTOFUNRURAL", "1"},
        {"PRO_TITULAR", "0"},
        {"PRO_ATIVO", active},
        {"PRO_DIGFL", "1"},
        {"DIG_ALTERACAO", "0"},
        {"DIG_USUARIO", "IMPORTAÇÃO"},
        {"DIG_ESTACAO", Func_getComputerName()},
    };
}

TEST_F(ProducerImportTest, NewClientGetsTheTableValuesAndNullEverywhereElse) {
    seed(kCity);
    // The second time, the line finds what the first one committed and writes nothing.
    import(file({Line{}.text(), Line{}.text()}));

    // One message box and no error box: the second, identical line is not an error.
    EXPECT_EQ(h.dialogs().boxes(),
              (QList<DialogRecorder::Record>{{DialogRecorder::Kind::Message, kDone}}));
    // The second line logs only its code: it finds client 15 as the first line committed it, so no
    // "Cadastro não existe" and no change line.
    EXPECT_EQ(log(), (QStringList{"Cod Produtor:PR15 - Bloqueado:NAO",
                                  "Cadastro não existe - CPF: 12345678901 Código: 15",
                                  "Cod Produtor:PR15 - Bloqueado:NAO"}));
    // CLI_CONSULTASPC has a default, but the insert names it with NULL.
    Row client = row("SELECT * FROM CLI_FOR WHERE CLI_CODIGO = 15");
    // Taken off so expectColumns does not require NULL; its recency is checked by
    // expectAuditTimeIsNow.
    EXPECT_NE(client.take("DIG_DATAHORA"), kNull);
    expectColumns(client, writtenClient());

    Row producer = row("SELECT * FROM PRODUTORES WHERE PRO_CLIFOR = 15");
    EXPECT_NE(producer.take("DIG_DATAHORA"), kNull);
    EXPECT_NE(producer.take("PRO_DATAINICIO"), kNull);  // never written: the column's default
    // The line has no route, so the producer gets route 0 and PRO_ATIVO 1.
    expectColumns(producer, writtenProducer("0", "1"));

    expectAuditTimeIsNow();

    // The run ends with the panels cleared and the bar full.
    EXPECT_EQ(h.panel("sStatusBar1", 0), "");
    // One step per line of the two-line file, the line that changed nothing included.
    EXPECT_EQ(progress(), 2);
}

// keptColumnsFilled chooses whether the seeded rows hold the values of kKeptColumns or NULL in
// each of those columns.
struct RewriteCase {
    const char* name;
    bool keptColumnsFilled;
};

// Google Test prints the parameter by its name in failure messages.
void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.name;
}

class RewriteTest : public ProducerImportTest, public ::testing::WithParamInterface<RewriteCase> {};

// A corrected name and a new route rewrite both rows: the file's columns and the audit columns
// take the line's values, stale ones included; a column the file does not carry keeps what the
// dairy stored there, and gets the new row's value only where it held NULL. Columns the import
// never writes keep their values, text blob included.
TEST_P(RewriteTest, SetsTheFileColumnsAndKeepsWhatTheDairyStored) {
    // Chooses both what setKeptColumns seeds and which values expectColumns demands.
    const bool filled = GetParam().keptColumnsFilled;
    // Client 15 under another name, with UF SC, stale audit values and columns the import never
    // writes; producer 15 with another producer code, route 4, PRO_ATIVO 1 and DIG_ALTERACAO 9.
    // The line moves it to route 5.
    seed(QString(kCity) +
         "INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (4, 'LINHA 4', 0);"
         "INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (5, 'LINHA 5', 0);"
         "INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, CLI_FANTASIA, CLI_CPF, CLI_CDPRODUTOR, "
         "CLI_ENDERECO, CLI_BAIRRO, CLI_CIDADE, CLI_UF, CLI_CEP, CLI_OBSERVACAO, CLI_EMAIL, "
         "CLI_CONSULTASPC, CLI_CONCEITOS, CLI_DTREGISTRO, CLI_DIGFL, DIG_USUARIO, DIG_DATAHORA, "
         "DIG_ESTACAO, DIG_ALTERACAO) VALUES (15, 'JOSE DA SILVA FILHO', 'SITIO BOA VISTA', "
         "'12345678901', '1234567890', 'LINHA SAO PEDRO', 'INTERIOR', 1, 'SC', '98700000', "
         "'antigo', 'jose@exemplo', 'S', 'bom pagador', '2020-05-04', 0, 'OUTRO', "
         "'2001-02-03 04:05:06', 'OUTRA', 3);"
         "INSERT INTO PRODUTORES (PRO_CLIFOR, PRO_CDPRODUTOR, CLI_RAZAO, PRO_TRANSPORTADOR, "
         "PRO_ATIVO, PRO_FORMAPAGAMENTO, PRO_DAP, PRO_DIGFL, DIG_USUARIO, DIG_DATAHORA, "
         "DIG_ESTACAO, DIG_ALTERACAO) VALUES (15, '999', 'JOSE DA SILVA FILHO', 4, '1', 'B', "
         "'DAP-1', 0, 'OUTRO', '2001-02-03 04:05:06', 'OUTRA', 9);" +
         setKeptColumns(15, filled));
    import(file({Line{.route = "LINHA 5"}.text()}));

    // The rewrite ends with the closing message and no error.
    EXPECT_EQ(h.dialogs().boxes(),
              (QList<DialogRecorder::Record>{{DialogRecorder::Kind::Message, kDone}}));
    // Only CLI_RAZAO is logged, old value before the '|', yet the checks below show the client's
    // UF, observation and audit columns rewritten too.
    EXPECT_EQ(log(), (QStringList{"Cod Produtor:PR15 - Bloqueado:NAO", "CLI_RAZAO",
                                  "JOSE DA SILVA FILHO|JOSE DA SILVA",
                                  "TEVE ALTERAÇÃO 12345678901Campo 131: 15Cli_código:15"}));

    expectAuditTimeIsNow();

    // DIG_DATAHORA is removed here; its recency was checked just above.
    Row client = row("SELECT * FROM CLI_FOR WHERE CLI_CODIGO = 15");
    client.remove("DIG_DATAHORA");
    // Starts from what a new client gets; the file's columns and audit columns must equal it
    // whatever was stored.
    Row expectedClient = writtenClient();
    // QMap::insert of a map replaces existing keys: CLI_TPPESSOA expects the stored J instead of
    // F. With the columns NULL the expected row keeps writtenClient's values.
    if (filled) {
        expectedClient.insert(keptColumnsRead("CLI_FOR"));
    }
    // Columns the import never writes keep what was seeded; CLI_DTREGISTRO '2020-05-04' reads back
    // as 04/05/2020.
    expectedClient.insert({{"CLI_EMAIL", "jose@exemplo"},
                           {"CLI_CONSULTASPC", "S"},
                           {"CLI_CONCEITOS", "bom pagador"},
                           {"CLI_DTREGISTRO", "04/05/2020"}});
    expectColumns(client, expectedClient);

    Row producer = row("SELECT * FROM PRODUTORES WHERE PRO_CLIFOR = 15");
    producer.remove("DIG_DATAHORA");
    // Seeded without a start date, the producer still reads one: the column's default.
    EXPECT_NE(producer.take("PRO_DATAINICIO"), kNull);
    // Route 5 from the line, PRO_ATIVO 0 although the seeded row had 1, and PRO_CDPRODUTOR 999
    // replaced by 1234567890.
    Row expectedProducer = writtenProducer("5", "0");
    if (filled) {
        expectedProducer.insert(keptColumnsRead("PRODUTORES"));
    }
    // Never written by the import, so the seeded values stay.
    expectedProducer.insert({{"PRO_FORMAPAGAMENTO", "B"}, {"PRO_DAP", "DAP-1"}});
    expectColumns(producer, expectedProducer);
}

// The test names come from the cases' names, so the two runs are told apart in reports.
INSTANTIATE_TEST_SUITE_P(StoredRows, RewriteTest,
                         ::testing::Values(RewriteCase{"KeptColumnsFilled", true},
                                           RewriteCase{"KeptColumnsNull", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Seeded without CLI_CIDADE or CLI_UF; the city the line names is found, so the client is
// rewritten.
TEST_F(ProducerImportTest, ClientWithoutCityIsRewrittenWhenTheFileNamesOne) {
    seed(QString(kCity) +
         "INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, CLI_FANTASIA, CLI_CPF, CLI_CDPRODUTOR, "
         "CLI_ENDERECO, CLI_BAIRRO, CLI_CEP, DIG_ALTERACAO) VALUES (15, 'JOSE DA SILVA', "
         "'SITIO BOA VISTA', '12345678901', '1234567890', 'LINHA SAO PEDRO', 'INTERIOR', "
         "'98700000', 0);");
    import(file({Line{}.text()}));

    // The city's fields are logged by their CIDADES column names, with an empty old value before
    // the '|'.
    EXPECT_EQ(log(),
              (QStringList{"Cod Produtor:PR15 - Bloqueado:NAO", "CID_NOME", "|SAO PEDRO", "CID_UF",
                           "|RS", "TEVE ALTERAÇÃO 12345678901Campo 131: 15Cli_código:15"}));
    EXPECT_EQ(row("SELECT CLI_CIDADE FROM CLI_FOR").value("CLI_CIDADE"), "1");
}

// The client matches every value the line carries but has no producer; extra columns and stale
// audit values make any update visible.
TEST_F(ProducerImportTest, UnchangedClientIsLeftAloneButItsMissingProducerIsInserted) {
    seed(QString(kCity) +
         "INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, CLI_FANTASIA, CLI_CPF, CLI_CDPRODUTOR, "
         "CLI_ENDERECO, CLI_BAIRRO, CLI_CIDADE, CLI_CEP, CLI_TELEFONE, CLI_OBSERVACAO, "
         "DIG_USUARIO, DIG_ALTERACAO) VALUES (15, 'JOSE DA SILVA', 'SITIO BOA VISTA', "
         "'12345678901', '1234567890', 'LINHA SAO PEDRO', 'INTERIOR', 1, '98700000', '5555', "
         "'antigo', 'OUTRO', 3);");
    import(file({Line{}.text()}));

    // No "Cadastro não existe" and no change line: the stored client is taken as it is.
    EXPECT_EQ(log(), QStringList{"Cod Produtor:PR15 - Bloqueado:NAO"});
    // CLI_UF and CLI_OBSERVACAO differ from what a new client gets, yet no update ran:
    // DIG_DATAHORA is still NULL, so neither column is among the values the client step compares.
    EXPECT_EQ(row("SELECT CLI_TELEFONE, CLI_OBSERVACAO, DIG_USUARIO, DIG_ALTERACAO, CLI_UF, "
                  "DIG_DATAHORA FROM CLI_FOR"),
              (Row{{"CLI_TELEFONE", "5555"},
                   {"CLI_OBSERVACAO", "antigo"},
                   {"DIG_USUARIO", "OUTRO"},
                   {"DIG_ALTERACAO", "3"},
                   {"CLI_UF", kNull},
                   {"DIG_DATAHORA", kNull}}));
    // The missing producer is inserted as for a new client; DIG_DATAHORA and PRO_DATAINICIO are
    // left out of the comparison.
    Row producer = row("SELECT * FROM PRODUTORES WHERE PRO_CLIFOR = 15");
    producer.remove("DIG_DATAHORA");
    producer.remove("PRO_DATAINICIO");
    expectColumns(producer, writtenProducer("0", "1"));
}

TEST_F(ProducerImportTest, RoutesAreFoundOrCreatedAfterTheHighestCodeAndReused) {
    QString routes = kCity;
    // Seeds LINHA 1 to LINHA 7 under codes 1 to 7.
    for (int i = 1; i <= 7; ++i) {
        routes += QString(
                      "INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) "
                      "VALUES (%1, 'LINHA %1', 0);")
                      .arg(i);
    }
    seed(routes);
    import(file({Line{.code = "PR1", .route = "LINHA 3"}.text(),
                 Line{.code = "PR2", .route = "Nova Linha"}.text(),
                 Line{.code = "PR3", .route = "Nova Linha"}.text(),
                 Line{.code = "PR4", .route = ""}.text()}));

    EXPECT_EQ(h.dialogs().messages(), QStringList{kDone});
    // LINHA 3 is found as route 3; Nova Linha becomes 8, the highest code 7 plus one, and PR3
    // reuses it; PR4 with no route gets 0 and PRO_ATIVO 1.
    EXPECT_EQ(rows("SELECT PRO_CLIFOR, PRO_TRANSPORTADOR, PRO_ATIVO FROM PRODUTORES "
                   "ORDER BY PRO_CLIFOR"),
              (QList<Row>{
                  {{"PRO_CLIFOR", "1"}, {"PRO_TRANSPORTADOR", "3"}, {"PRO_ATIVO", "0"}},
                  {{"PRO_CLIFOR", "2"}, {"PRO_TRANSPORTADOR", "8"}, {"PRO_ATIVO", "0"}},
                  {{"PRO_CLIFOR", "3"}, {"PRO_TRANSPORTADOR", "8"}, {"PRO_ATIVO", "0"}},
                  {{"PRO_CLIFOR", "4"}, {"PRO_TRANSPORTADOR", "0"}, {"PRO_ATIVO", "1"}},
              }));
    // Exactly one row above 7: the second "Nova Linha" reused route 8 instead of creating another.
    Row route = row("SELECT * FROM ROTAS WHERE ROT_CODIGO > 7");
    EXPECT_NE(route.take("DIG_DATAHORA"), kNull);
    // The description is stored as written, not upper-cased like client names, and the new route
    // gets transporter 0.
    EXPECT_EQ(route, (Row{{"ROT_CODIGO", "8"},
                          {"ROT_DESCRICAO", "Nova Linha"},
                          {"ROT_TRANSPORTADOR", "0"},
                          {"ROT_DIGFL", "1"},
                          {"DIG_USUARIO", "IMPORTAÇÃO"},
                          {"DIG_ESTACAO", Func_getComputerName()},
                          {"DIG_ALTERACAO", "0"}}));
}

// With no highest code to add one to, the first route starts at 1.
TEST_F(ProducerImportTest, FirstRouteOfAnEmptyTableGetsCodeOne) {
    seed(kCity);
    import(file({Line{.route = "LINHA UNICA"}.text()}));
    EXPECT_EQ(rows("SELECT ROT_CODIGO, ROT_DESCRICAO FROM ROTAS"),
              (QList<Row>{{{"ROT_CODIGO", "1"}, {"ROT_DESCRICAO", "LINHA UNICA"}}}));
    EXPECT_EQ(row("SELECT PRO_TRANSPORTADOR FROM PRODUTORES").value("PRO_TRANSPORTADOR"), "1");
}

// Compares producer route, location, active flag and the other values the file carries with what
// is stored; only producer 16, on route 4, differs.
TEST_F(ProducerImportTest, ProducerIsWrittenOnlyWhenOneOfItsSixValuesDiffers) {
    // 15 matches the line (no route, no location given as 0); 16 has another route.
    seed(QString(kCity) +
         "INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (5, 'LINHA 5', 0);"
         "INSERT INTO PRODUTORES (PRO_CLIFOR, PRO_CDPRODUTOR, CLI_RAZAO, PRO_TRANSPORTADOR, "
         "PRO_ATIVO, PRO_BANCO, PRO_AGENCIA, PRO_ORDEM, PRO_TANQUE, DIG_USUARIO, DIG_ALTERACAO) "
         "VALUES (15, '1234567890', 'JOSE DA SILVA', 5, '0', 7, '0123', 3, '0', 'OUTRO', 9);"
         "INSERT INTO PRODUTORES (PRO_CLIFOR, PRO_CDPRODUTOR, CLI_RAZAO, PRO_TRANSPORTADOR, "
         "PRO_LATITUDE, PRO_LONGITUDE, PRO_ATIVO, PRO_BANCO, PRO_AGENCIA, PRO_CONTABANCO, "
         "PRO_ORDEM, PRO_FRETE, PRO_INCENTIVO2, PRO_DAP, DIG_USUARIO, DIG_ALTERACAO) VALUES "
         "(16, '1234567890', 'JOSE DA SILVA', 4, -27.5, -53.25, '0', 7, '0123', '99', 3, 1.5, "
         "2, 'DAP-1', 'OUTRO', 9);");
    import(file({Line{.code = "PR15", .location = "", .route = "LINHA 5"}.text(),
                 Line{.code = "PR16", .route = "LINHA 5"}.text()}));

    // Producer 15 kept DIG_USUARIO OUTRO and DIG_ALTERACAO 9, so no update touched it; an empty
    // location matched the NULL columns.
    EXPECT_EQ(row("SELECT PRO_BANCO, PRO_AGENCIA, PRO_ORDEM, PRO_TANQUE, DIG_USUARIO, "
                  "DIG_ALTERACAO FROM PRODUTORES WHERE PRO_CLIFOR = 15"),
              (Row{{"PRO_BANCO", "7"},
                   {"PRO_AGENCIA", "0123"},
                   {"PRO_ORDEM", "3"},
                   {"PRO_TANQUE", "0"},
                   {"DIG_USUARIO", "OUTRO"},
                   {"DIG_ALTERACAO", "9"}}));
    // Producer 16 is rewritten with the line's values; the dates are left out of the comparison.
    Row changed = row("SELECT * FROM PRODUTORES WHERE PRO_CLIFOR = 16");
    changed.remove("DIG_DATAHORA");
    changed.remove("PRO_DATAINICIO");
    // writtenProducer is built for code 15, so only the key is changed.
    Row expected = writtenProducer("5", "0");
    expected["PRO_CLIFOR"] = "16";
    // Not carried by the file: kept, the column's default included.
    expected.insert({{"PRO_TANQUE", "0"},
                     {"PRO_BANCO", "7"},
                     {"PRO_AGENCIA", "0123"},
                     {"PRO_CONTABANCO", "99"},
                     {"PRO_ORDEM", "3"},
                     {"PRO_FRETE", "1,5"},
                     {"PRO_INCENTIVO2", "2"},
                     {"PRO_DAP", "DAP-1"}});
    // Every column not listed must be NULL, so this also proves the rewrite set no column it does
    // not carry.
    expectColumns(changed, expected);
}

TEST_F(ProducerImportTest, SkippedLinesAndTheirLogLines) {
    seed(kCity);
    // The same line cut to its first twelve items, which drops the route.
    const QString twelveFields = Line{.code = "PR30"}.text().section(u';', 0, 11);
    import(file({
        twelveFields,                                   // no log line
        Line{.code = "PR31"}.text() + ";",              // fourteen items: no log line
        "",                                             // empty line
        Line{.code = "pr32"}.text(),                    // logged, not PR
        Line{.code = "PR33", .blocked = "SIM"}.text(),  // logged, blocked
        Line{.code = "PR34", .blocked = "NÃO"}.text(),
        Line{.code = "", .route = "X"}.text(),   // "|" for the empty code
        Line{.code = "PR35", .cpf = ""}.text(),  // logged, no CPF
        Line{.code = "PR36", .cpf = "000.000.000-00"}.text(),
        Line{.code = "PR37", .city = "Cidade Inexistente"}.text(),
        Line{.code = "PR38", .name = "Ana O'Brien"}.text(),  // one apostrophe: not 13 items
        Line{.code = "PR39", .city = "barra do guarit"}.text(),
    }));

    // Skipped lines are not errors: the run still ends with the closing message.
    EXPECT_EQ(h.dialogs().messages(), QStringList{kDone});
    // Every line of thirteen items is logged with its code, empty code as "|"; only PR37 and PR39
    // pass every check and are written without a city, the others logging nothing more. PR39's
    // wrong city is logged as BARRA DO GUARITA.
    EXPECT_EQ(log(), (QStringList{
                         "Cod Produtor:pr32 - Bloqueado:NAO",
                         "Cod Produtor:PR33 - Bloqueado:SIM",
                         "Cod Produtor:PR34 - Bloqueado:NÃO",
                         "Cod Produtor:| - Bloqueado:NAO",
                         "Cod Produtor:PR35 - Bloqueado:NAO",
                         "Cod Produtor:PR36 - Bloqueado:NAO",
                         "Cod Produtor:PR37 - Bloqueado:NAO",
                         "Cadastro não existe - CPF: 12345678901 Código: 37",
                         "Nome da Cidade Errada: CIDADE INEXISTENTE",
                         "Cod Produtor:PR39 - Bloqueado:NAO",
                         "Cadastro não existe - CPF: 12345678901 Código: 39",
                         "Nome da Cidade Errada: BARRA DO GUARITA",
                     }));
    // Only the two lines that passed every check wrote a client, each with a NULL city.
    EXPECT_EQ(rows("SELECT CLI_CODIGO, CLI_CIDADE FROM CLI_FOR ORDER BY CLI_CODIGO"),
              (QList<Row>{{{"CLI_CODIGO", "37"}, {"CLI_CIDADE", kNull}},
                          {{"CLI_CODIGO", "39"}, {"CLI_CIDADE", kNull}}}));
    // Both written clients also got their producers.
    EXPECT_EQ(count("PRODUTORES"), 2);
    // All twelve lines count, the skipped ones included.
    EXPECT_EQ(progress(), 12);
}

// A line that ends the run, and the error box it shows.
struct FailingLine {
    // The test's name, printed by PrintTo.
    const char* name;
    // Placed second in a three-line file, after a line that creates route 1.
    Line line;
    const char* error;  // the error box's text, or for database errors a part of it
    // The failing line's client was written before the failure: the end of the run commits it.
    bool clientWritten = false;
};

// Google Test prints the parameter by its name in failure messages.
void PrintTo(const FailingLine& failing, std::ostream* os) {
    *os << failing.name;
}

class ImportFailureTest : public ProducerImportTest,
                          public ::testing::WithParamInterface<FailingLine> {};

// The first line commits before the failing one runs; the third line must never run.
TEST_P(ImportFailureTest, EndsTheRunKeepingWhatWasCommitted) {
    seed(kCity);
    import(file({Line{.code = "PR1", .route = "LINHA A"}.text(), GetParam().line.text(),
                 Line{.code = "PR3"}.text()}));

    // The failing line shows one error box.
    const QStringList errors = h.dialogs().errors();
    ASSERT_EQ(errors.size(), 1);
    // Texts ending with a full stop are the window's own and compared whole; the database's are
    // only checked to contain the given part.
    if (QString(GetParam().error).endsWith('.')) {
        EXPECT_EQ(errors[0], GetParam().error);
    } else {
        EXPECT_TRUE(errors[0].contains(GetParam().error)) << errors[0].toStdString();
    }
    EXPECT_TRUE(h.dialogs().messages().isEmpty());  // no closing message
    // The panel counts from 0, so the failing second line shows "Linha 1".
    EXPECT_EQ(h.panel("sStatusBar1", 0), "Linha 1");
    // Only the first line was counted.
    EXPECT_EQ(progress(), 1);
    // The first line stays committed; of the failing line only what it applied before the
    // failure is, by the time the error box shows; nothing after it.
    QList<Row> clients{{{"CLI_CODIGO", "1"}}};
    // RouteOver50 writes its client before its route insert fails; the other cases fail before the
    // client step.
    if (GetParam().clientWritten) {
        clients.append({{"CLI_CODIGO", "2"}});
    }
    EXPECT_EQ(rows("SELECT CLI_CODIGO FROM CLI_FOR ORDER BY CLI_CODIGO"), clients);
    // Only the first line's producer; the failing line never reached the producer step.
    EXPECT_EQ(rows("SELECT PRO_CLIFOR FROM PRODUTORES"), (QList<Row>{{{"PRO_CLIFOR", "1"}}}));
    // Route 1 is the first line's LINHA A; a route too long for ROT_DESCRICAO left no row.
    EXPECT_EQ(rows("SELECT ROT_CODIGO FROM ROTAS"), (QList<Row>{{{"ROT_CODIGO", "1"}}}));
}

// The code is read as the digits after "PR": "PR" gives '' and "PR15A" gives '15A'. A longitude
// "-53.1.2" is reported as '-53,1,2', dots turned to commas before conversion.
INSTANTIATE_TEST_SUITE_P(
    Lines, ImportFailureTest,
    ::testing::Values(FailingLine{"CodeWithoutNumber", Line{.code = "PR"},
                                  "'' is not a valid integer value."},
                      FailingLine{"CodeWithLetters", Line{.code = "PR15A"},
                                  "'15A' is not a valid integer value."},
                      // Read before the CPF test, so a line without CPF fails too.
                      FailingLine{"CodeOfLineWithoutCpf", Line{.code = "PR2X", .cpf = ""},
                                  "'2X' is not a valid integer value."},
                      FailingLine{"Latitude", Line{.code = "PR2", .location = "abc,-53.1"},
                                  "'abc' is not a valid floating point value."},
                      FailingLine{"Longitude", Line{.code = "PR2", .location = "-27.1,-53.1.2"},
                                  "'-53,1,2' is not a valid floating point value."},
                      // Too long for CLI_RAZAO: the apply fails with the database's text.
                      FailingLine{"NameOver50", Line{.code = "PR2", .name = QString(51, u'A')},
                                  "string right truncation"},
                      FailingLine{"RouteOver50", Line{.code = "PR2", .route = QString(51, u'R')},
                                  "string right truncation", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProducerImportTest, ApostrophesInCityAndRouteNamesAreComparedAsWritten) {
    // Apostrophes are doubled in the SQL literals, so the stored names hold one each.
    seed(
        "INSERT INTO CIDADES VALUES (7, 'PINGO D''AGUA D''OESTE', 'MG');"
        "INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) "
        "VALUES (4, 'LINHA D''ALVA', 0);");
    // Two apostrophes in one field keep the line at 13 items; in the last field one is enough.
    import(file(
        {Line{.code = "PR1", .state = "MG", .city = "Pingo d'Agua d'Oeste", .route = "LINHA D'ALVA"}
             .text(),
         Line{.code = "PR2", .route = "Sanga d'Areia d'Oeste"}.text(),
         Line{.code = "PR3", .route = "Sanga d'Areia d'Oeste"}.text()}));

    EXPECT_EQ(h.dialogs().messages(), QStringList{kDone});  // no "erro PTAB:"
    // The city with apostrophes was found, not logged as wrong.
    EXPECT_FALSE(log().contains("Nome da Cidade Errada: PINGO D'AGUA D'OESTE"));
    // Client 1 gets city 7, seeded with apostrophes, and not NULL.
    EXPECT_EQ(row("SELECT CLI_CIDADE FROM CLI_FOR WHERE CLI_CODIGO = 1").value("CLI_CIDADE"), "7");
    // LINHA D'ALVA is found as route 4; the new route with apostrophes is created once as 5 and
    // found again by PR3.
    EXPECT_EQ(rows("SELECT ROT_CODIGO, ROT_DESCRICAO FROM ROTAS ORDER BY ROT_CODIGO"),
              (QList<Row>{{{"ROT_CODIGO", "4"}, {"ROT_DESCRICAO", "LINHA D'ALVA"}},
                          {{"ROT_CODIGO", "5"}, {"ROT_DESCRICAO", "Sanga d'Areia d'Oeste"}}}));
    EXPECT_EQ(rows("SELECT PRO_TRANSPORTADOR FROM PRODUTORES ORDER BY PRO_CLIFOR"),
              (QList<Row>{{{"PRO_TRANSPORTADOR", "4"}},
                          {{"PRO_TRANSPORTADOR", "5"}},
                          {{"PRO_TRANSPORTADOR", "5"}}}));
}

// The municipality is only compared with CIDADES: one longer than the column is a city that
// is not there, as for any other name, and the client is written without one.
TEST_F(ProducerImportTest, CityNameLongerThanItsColumnIsAWrongCityNotAFailure) {
    // A 51-character city name, one past the length of the stored name.
    seed(kCity);
    const QString longCity(51, u'C');
    import(file({Line{.code = "PR1", .city = longCity}.text(), Line{.code = "PR2"}.text()}));
    // No error box: the over-long name is treated like any city missing from CIDADES.
    EXPECT_EQ(h.dialogs().boxes(),
              (QList<DialogRecorder::Record>{{DialogRecorder::Kind::Message, kDone}}));
    EXPECT_TRUE(log().contains("Nome da Cidade Errada: " + longCity));
    // The second line, with the default city, still gets city 1.
    EXPECT_EQ(rows("SELECT CLI_CODIGO, CLI_CIDADE FROM CLI_FOR ORDER BY CLI_CODIGO"),
              (QList<Row>{{{"CLI_CODIGO", "1"}, {"CLI_CIDADE", kNull}},
                          {{"CLI_CODIGO", "2"}, {"CLI_CIDADE", "1"}}}));
}

TEST_F(ProducerImportTest, FailedRouteDoesNotBreakLaterRouteInserts) {
    seed(kCity);
    import(file({Line{.code = "PR1", .route = QString(51, u'R')}.text()}));
    // The first run ends in its error box; clear() keeps it out of the second run's checks.
    ASSERT_EQ(h.dialogs().errors().size(), 1);
    h.dialogs().clear();

    // Same program run, same DTRotas.
    import(file({Line{.code = "PR2", .route = "LINHA NOVA"}.text(),
                 Line{.code = "PR3", .route = "OUTRA LINHA"}.text()}));
    // The second run of the same window ends with the closing message alone.
    EXPECT_EQ(h.dialogs().boxes(),
              (QList<DialogRecorder::Record>{{DialogRecorder::Kind::Message, kDone}}));
    // The failed route left no row, and the next new routes still start at 1 and follow on to 2.
    EXPECT_EQ(rows("SELECT ROT_CODIGO, ROT_DESCRICAO FROM ROTAS ORDER BY ROT_CODIGO"),
              (QList<Row>{{{"ROT_CODIGO", "1"}, {"ROT_DESCRICAO", "LINHA NOVA"}},
                          {{"ROT_CODIGO", "2"}, {"ROT_DESCRICAO", "OUTRA LINHA"}}}));
    // The failed line's client, applied before its route failed, went in with the next commit.
    EXPECT_EQ(count("CLI_FOR"), 3);
    // Client 1 counts among the three clients, yet only the second run's two lines reached the
    // producer step.
    EXPECT_EQ(count("PRODUTORES"), 2);
}

struct EncodingCase {
    // Test name, printed by PrintTo and used for the instance name.
    const char* name;
    // How the file's bytes are produced from the text.
    Encoding encoding;
    // What the status bar says while the run's closing message is shown.
    const char* shown;
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case sends the same two lines in one encoding.
class ImportEncodingTest : public ProducerImportTest,
                           public ::testing::WithParamInterface<EncodingCase> {};

// The same text gives the same log and the same rows in each encoding the file may come in:
// a UTF-8 file without a mark is no longer read as Windows-1252 (JOÃƒO, a second route).
TEST_P(ImportEncodingTest, SameRowsAndLogWhateverTheEncoding) {
    // The route is given as Windows-1252 bytes with a charset introducer, so it is stored as ROTA
    // ÁGUA whatever character set isql connects with.
    seed("INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (4, _WIN1252 x'" +
         cp1252::encode("ROTA ÁGUA").toHex() + "', 0);");
    QString panelAtMessage;
    // Read as the box shows, while the run's encoding is still on the panel.
    h.dialogs().onShow = [&](const DialogRecorder::Record&) {
        panelAtMessage = h.panel("sStatusBar1", 1);
    };
    // The first line matches route 4 only if "ROTA ÁGUA" is decoded right; its city is not in
    // CIDADES. The second line's new route carries accents too.
    importBytes(encode(
        file(
            {Line{.name = "João da Conceição", .city = "São José do Inhacorá", .route = "ROTA ÁGUA"}
                 .text(),
             Line{.code = "PR16",
                  .name = "Maria Conceição",
                  .city = "Sao Pedro",
                  .route = "Linha São João"}
                 .text()}),
        GetParam().encoding));
    EXPECT_EQ(h.dialogs().messages(), QStringList{kDone});
    EXPECT_EQ(panelAtMessage, QString::fromUtf8(GetParam().shown));
    // Upper-casing touches only ASCII letters: "São José do Inhacorá" is logged as SãO JOSé DO
    // INHACORá. No CIDADES row is seeded, so Sao Pedro is a wrong city as well.
    EXPECT_EQ(log(), (QStringList{"Cod Produtor:PR15 - Bloqueado:NAO",
                                  "Cadastro não existe - CPF: 12345678901 Código: 15",
                                  "Nome da Cidade Errada: SãO JOSé DO INHACORá",
                                  "Cod Produtor:PR16 - Bloqueado:NAO",
                                  "Cadastro não existe - CPF: 12345678901 Código: 16",
                                  "Nome da Cidade Errada: SAO PEDRO"}));
    // The names are stored with the same partial upper-casing, the same in every encoding.
    EXPECT_EQ(rows("SELECT CLI_CODIGO, CLI_RAZAO FROM CLI_FOR ORDER BY CLI_CODIGO"),
              (QList<Row>{{{"CLI_CODIGO", "15"}, {"CLI_RAZAO", "JOãO DA CONCEIçãO"}},
                          {{"CLI_CODIGO", "16"}, {"CLI_RAZAO", "MARIA CONCEIçãO"}}}));
    // Route 4 is reused and only one new route is created, with its accents intact.
    EXPECT_EQ(rows("SELECT ROT_CODIGO, ROT_DESCRICAO FROM ROTAS ORDER BY ROT_CODIGO"),
              (QList<Row>{{{"ROT_CODIGO", "4"}, {"ROT_DESCRICAO", "ROTA ÁGUA"}},
                          {{"ROT_CODIGO", "5"}, {"ROT_DESCRICAO", "Linha São João"}}}));
    EXPECT_EQ(rows("SELECT PRO_CLIFOR, PRO_TRANSPORTADOR FROM PRODUTORES ORDER BY PRO_CLIFOR"),
              (QList<Row>{{{"PRO_CLIFOR", "15"}, {"PRO_TRANSPORTADOR", "4"}},
                          {{"PRO_CLIFOR", "16"}, {"PRO_TRANSPORTADOR", "5"}}}));
}

// The status text expected for each encoding, read while the closing message shows.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportEncodingTest,
    ::testing::Values(EncodingCase{"Windows1252", Encoding::Windows1252,
                                   "Codificação: Windows-1252"},
                      EncodingCase{"Utf8", Encoding::Utf8, "Codificação: UTF-8"},
                      EncodingCase{"Utf8Bom", Encoding::Utf8Bom, "Codificação: UTF-8 com BOM"},
                      EncodingCase{"Utf16LeBom", Encoding::Utf16LeBom, "Codificação: UTF-16 LE"},
                      EncodingCase{"Utf16BeBom", Encoding::Utf16BeBom, "Codificação: UTF-16 BE"},
                      EncodingCase{"Utf16Le", Encoding::Utf16Le, "Codificação: UTF-16 LE sem BOM"},
                      EncodingCase{"Utf16Be", Encoding::Utf16Be, "Codificação: UTF-16 BE sem BOM"}),
    [](const auto& info) { return std::string(info.param.name); });

// A UTF-8 file can carry what the WIN1252 connection cannot: the value is stored with a "?" for
// each such character, and the log names the producer's code, the field and both texts. The
// next import of the same file finds what it stored: nothing differs, no second route.
TEST_F(ProducerImportTest, CharactersTheDatabaseCannotHoldAreLoggedNeverSilentlyReplaced) {
    // City 1 lets both runs write the client with a city, so the logs hold only the code, unheld
    // and new-client lines.
    seed(kCity);
    // Ł and ő and the emoji have no Windows-1252 byte; í and € have one and are stored as they
    // are.
    const QString line =
        Line{.name = "Łukasz Szőke", .tradeName = "Sítio €", .route = "Rota 🐄"}.text();
    // The logged text is the value as the import would store it, name upper-cased: ő stays lower
    // case; the emoji becomes a single "?".
    const QStringList unheld{
        "Cod Produtor:PR15 - Nome: \"ŁUKASZ SZőKE\" tem caracteres que a base de dados não "
        "guarda; gravado como \"?UKASZ SZ?KE\"",
        "Cod Produtor:PR15 - Linha do Leite: \"Rota 🐄\" tem caracteres que a base de dados não "
        "guarda; gravado como \"Rota ?\""};
    // The same bytes twice, through the same window.
    for (int run = 0; run < 2; ++run) {
        importBytes(encode(file({line}), Encoding::Utf8));
    }
    EXPECT_EQ(h.dialogs().messages(), (QStringList{kDone, kDone}));
    // The second run logs the unheld characters again but neither "Cadastro não existe" nor a
    // change line: its "?" values equal what the first run stored.
    EXPECT_EQ(log(), (QStringList{"Cod Produtor:PR15 - Bloqueado:NAO"} + unheld +
                      QStringList{"Cadastro não existe - CPF: 12345678901 Código: 15",
                                  "Cod Produtor:PR15 - Bloqueado:NAO"} +
                      unheld));
    // CLI_FANTASIA keeps í and € because Windows-1252 holds them.
    EXPECT_EQ(row("SELECT CLI_RAZAO, CLI_FANTASIA FROM CLI_FOR"),
              (Row{{"CLI_RAZAO", "?UKASZ SZ?KE"}, {"CLI_FANTASIA", "SíTIO €"}}));
    // One route only: the second run found "Rota ?" as stored.
    EXPECT_EQ(rows("SELECT ROT_DESCRICAO FROM ROTAS"), (QList<Row>{{{"ROT_DESCRICAO", "Rota ?"}}}));
    // The producer's copy of the name is stored with the same "?".
    EXPECT_EQ(row("SELECT CLI_RAZAO FROM PRODUTORES"), (Row{{"CLI_RAZAO", "?UKASZ SZ?KE"}}));
}

class ArrivedFileTest : public ProducerImportTest,
                        public ::testing::WithParamInterface<ArrivedFile> {
  protected:
    // On Linux the database file's bytes: the window is attached before the run, and reading
    // rows through a connection of our own would itself write to the file. On Windows the file
    // belongs to the server, which may write to it on its own: every row of the tables the
    // import writes instead.
    QList<QList<Row>> databaseState() {
#ifndef _WIN32
        // The whole file as one hex string in a single row, so any changed byte fails the
        // comparison.
        QFile f(testdb::databaseFile(m_db));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        // Braces wrap the hex text as a Row in a one-row list in a one-list state.
        return {{ { { "bytes", QString::fromLatin1(f.readAll().toHex()) } } }};
#else
        // Each query's rows in a fixed order, so before and after compare row by row.
        QList<QList<Row>> state;
        for (const char* sql : {"SELECT * FROM CLI_FOR ORDER BY CLI_CODIGO",
                                "SELECT * FROM ROTAS ORDER BY ROT_CODIGO",
                                "SELECT * FROM PRODUTORES ORDER BY PRO_CLIFOR"}) {
            state << rows(sql);
        }
        return state;
#endif
    }
};

// A file is read whole, in whichever encoding it comes, or refused before any line is handled:
// a NUL before its end never cuts it short in silence.
TEST_P(ArrivedFileTest, IsReadWholeOrRefusedLeavingTheDatabaseAsItWas) {
    // Each case is one way the small file may arrive, with its expected encoding or refusing NUL
    // line.
    const ArrivedFile& arrived = GetParam();
    // The stored clients the small file is applied over; a refused file must leave them untouched.
    seed(kStoredProducers);
    // Opened here, before the snapshot, so what opening the window writes is part of `before`;
    // m_opened stops importBytes from opening it again.
    open(m_db);
    m_opened = true;
    const QList<QList<Row>> before = databaseState();
    QString panelAtBox;
    // Records the encoding panel when the box shows; the panel after the run may differ.
    h.dialogs().onShow = [&](const DialogRecorder::Record&) {
        panelAtBox = h.panel("sStatusBar1", 1);
    };
    importBytes(arrived.bytes);

    // A refusal shows one error box, its text ending with a full stop.
    if (arrived.refused()) {
        EXPECT_EQ(h.dialogs().boxes(), (QList<DialogRecorder::Record>{{DialogRecorder::Kind::Error,
                                                                       arrived.refusal() + "."}}));
        // Nothing is logged and no line is counted: the file is refused before the first line.
        EXPECT_TRUE(log().isEmpty());
        EXPECT_EQ(progress(), 0);
        // The data module's TROrvalen is not left active by a refusal.
        EXPECT_FALSE(h.window().dataModule().TROrvalen.Active());
        // Compared as the hex of the file on Linux, or as every imported row on Windows.
        EXPECT_TRUE(databaseState() == before) << "the database changed";
        return;
    }
    EXPECT_EQ(h.dialogs().boxes(),
              (QList<DialogRecorder::Record>{{DialogRecorder::Kind::Message, kDone}}));
    // The encoding in which the file was read, NUL padding at the end included.
    EXPECT_EQ(panelAtBox, "Codificação: " + arrived.encoding);
    // Each of the five lines is logged, the blocked PR5 with SIM, whatever other lines the run
    // adds.
    EXPECT_EQ(log().filter("Cod Produtor:"),
              (QStringList{"Cod Produtor:PR1 - Bloqueado:NAO", "Cod Produtor:PR2 - Bloqueado:NAO",
                           "Cod Produtor:PR3 - Bloqueado:NAO", "Cod Produtor:PR4 - Bloqueado:NAO",
                           "Cod Produtor:PR5 - Bloqueado:SIM"}));
    // Five lines, all counted.
    EXPECT_EQ(progress(), 5);
    // The rows of smallProducerFileRows: client 2 renamed, two new producers on a new route 2 with
    // its accent, the blocked line not written.
    for (const auto& [sql, expected] : smallProducerFileRows()) {
        EXPECT_EQ(rows(sql), expected) << sql.toStdString();
    }
}

// The instance names come from each ArrivedFile's name.
INSTANTIATE_TEST_SUITE_P(Files, ArrivedFileTest, ::testing::ValuesIn(arrivedFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProducerImportTest, EmptyFileIsRefusedWithoutTouchingTheDatabase) {
    // An empty file and one holding only the UTF-8 byte order mark are refused alike.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\xef\xbb\xbf")}) {
        // Boxes from the previous pass are cleared so each pass is checked alone.
        h.dialogs().clear();
        importBytes(bytes);
        // A message box, not an error box, unlike the NUL refusal.
        EXPECT_EQ(h.dialogs().boxes(),
                  (QList<DialogRecorder::Record>{
                      {DialogRecorder::Kind::Message, "Arquivo inválido. Importação cancelada"}}));
        EXPECT_TRUE(log().isEmpty());
        EXPECT_EQ(progress(), 0);
    }
    // Neither refusal leaves TROrvalen active.
    EXPECT_FALSE(h.window().dataModule().TROrvalen.Active());
}

// No database is seeded: the lone empty line is skipped before any lookup.
TEST_F(ProducerImportTest, FileOfOneLineBreakHasOneEmptyLine) {
    QString panelAtMessage;
    // Only the closing message's moment is recorded, when the panel shows the line being handled.
    h.dialogs().onShow = [&](const DialogRecorder::Record& shown) {
        if (shown.kind == DialogRecorder::Kind::Message) {
            panelAtMessage = h.panel("sStatusBar1", 0);
        }
    };
    // One CR LF makes one empty line, not an empty file.
    importBytes("\r\n");
    EXPECT_EQ(h.dialogs().messages(), QStringList{kDone});
    // The first line is numbered 0 while it is handled; the panel is cleared at the end.
    EXPECT_EQ(panelAtMessage, "Linha 0");
    EXPECT_EQ(h.panel("sStatusBar1", 0), "");
    EXPECT_TRUE(log().isEmpty());
    // The one empty line counts as handled.
    EXPECT_EQ(progress(), 1);
}

// A first run leaves two log lines, so a second run that wrote any would show.
TEST_F(ProducerImportTest, CancellingTheDialogImportsNothing) {
    seed(kCity);
    import(file({Line{}.text()}));
    h.dialogs().clear();
    // The click goes straight to the window, reusing the page shown by the first import.
    h.click("sBitBtn1");  // no answer queued: the dialog is cancelled
    // Only the message that no file was chosen, with no error box and no closing message.
    EXPECT_EQ(h.dialogs().texts(DialogRecorder::Kind::Message),
              QStringList{"Nenhum arquivo selecionado"});
    EXPECT_EQ(log().size(), 2);  // only the first run's lines
}

// The database is empty; no line may reach it.
TEST_F(ProducerImportTest, FileThatCannotBeOpenedEndsTheRunBeforeAnyLine) {
    open(m_db);
    h.dialogs().answerOpenFile(h.dir());  // a folder, not a file
    h.showPage(2);
    h.click("sBitBtn1");
    // The folder cannot be opened as a file, which shows one error box before any line is read.
    const QStringList errors = h.dialogs().errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Não foi possível abrir o arquivo "))
        << errors[0].toStdString();
    // No closing message: the run ended before its lines.
    EXPECT_TRUE(h.dialogs().messages().isEmpty());
    EXPECT_TRUE(log().isEmpty());
}

// The window opens with a collection database and no administrative one.
TEST_F(ProducerImportTest, WithoutAdministrativeDatabaseEveryLineIsNotHandled) {
    const QString collection = testdb::createCollectionDatabase(h.dir());
    h.setLocations(collection, QString());
    h.show();
    // Marked open so importBytes does not reopen the window on m_db.
    m_opened = true;
    import(file({Line{}.text(), Line{}.text() + ";", Line{.code = "PR16"}.text()}));
    // Lines of thirteen items are reported as not handled, one message each; the fourteen-item
    // line is skipped without one, and the run still closes with kDone.
    EXPECT_EQ(h.dialogs().messages(),
              (QStringList{"Arquivo não tratado", "Arquivo não tratado", kDone}));
    EXPECT_TRUE(log().isEmpty());
}

// The run lets the window handle events after it shows the number of the first line and before it
// counts that line.
TEST_F(ProducerImportTest, WindowHandlesEventsOnceTheLineNumberIsShown) {
    seed(kCity);
    open(m_db);
    m_opened = true;
    QString panelSeen;
    int progressSeen = -1;
    // A zero-delay timer fires only when events are handled, which here means inside the run.
    QTimer::singleShot(0, [&] {
        panelSeen = h.panel("sStatusBar1", 0);
        progressSeen = progress();
    });
    import(file({Line{}.text(), Line{.code = "PR16"}.text()}));
    // The timer fired while the first line, numbered 0, was shown and not yet counted.
    EXPECT_EQ(panelSeen, "Linha 0");
    EXPECT_EQ(progressSeen, 0);
}

}  // namespace
