/*
 * Exercises Query and EditableDataSet against a seeded KINDS table and the fixture's
 * administrative and collection databases. It covers the text each column type reads as, NULL
 * handling, walking and counting rows, named-parameter parsing and binding, the at-most-one-row
 * mode, reuse of prepared texts, compared-string parameters, CommitRetaining, byte and accent
 * round trips, export column naming and checks of declared columns. Most tests drive the shared
 * QConsulta query in the same order each time: Close, replace the SQL, set parameters, then Open
 * and read Fields or FieldByName.
 */
#include <gtest/gtest.h>

#include "DbFixture.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "db/EditableDataSet.h"
#include "db/Transaction.h"
#include "text/Cp1252.h"
#include "text/Error.h"

namespace {

class QueryTest : public DbFixture {
  protected:
    void SetUp() override {
        DbFixture::SetUp();
        // Row 0 has every column NULL except ID, and row 1 fills every column. Rows 2 to 4 hold
        // edge values for D, N2, N3 and TS, such as a tiny and a huge double, a negative cent
        // value and timestamps with a zero or half-second time.
        seedAdmin(
            "CREATE TABLE KINDS (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, S SMALLINT, "
            "B BIGINT, D DOUBLE PRECISION, N2 NUMERIC(18,2), N3 NUMERIC(18,3), DT DATE, "
            "TS TIMESTAMP, TM TIME, C CHAR(3), V VARCHAR(20), MEMO BLOB SUB_TYPE TEXT, "
            "BIN BLOB SUB_TYPE 0);\nCOMMIT;\n"
            "INSERT INTO KINDS (ID) VALUES (0);\n"
            "INSERT INTO KINDS VALUES (1, -42, 7, 9007199254740993, 3.85, 1500.50, 0.125, "
            "'2016-03-05', '2016-03-05 14:07:09.9', '23:59:59', 'ab', 'Jo' || ASCII_CHAR(227) "
            "|| 'o', 'a;b' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'c', x'41E7FF');\n"
            "INSERT INTO KINDS (ID, D, N2, N3, TS) VALUES (2, 1E-5, -0.05, 1500, "
            "'2016-03-05 00:00:00');\n"
            "INSERT INTO KINDS (ID, D, TS) VALUES (3, 1.5E20, '2016-03-05 00:00:00.5');\n"
            "INSERT INTO KINDS (ID, D) VALUES (4, 0.0001);\n");
    }

    // Close comes first because Open on an already open query keeps its current result, as
    // OpeningAnOpenQueryBindsNothingAgain shows. The helper then reads the single selected column
    // as text.
    QString text(int id, const char* column) {
        Query& q = dm().QConsulta;
        q.Close();
        q.SQL().Clear();
        q.SQL().Add(QString("SELECT %1 FROM KINDS WHERE ID = %2").arg(column).arg(id));
        q.Open();
        return q.Fields(0).AsString();
    }
};

// The forms the collections file shows, column kind by column kind.
TEST_F(QueryTest, EveryColumnKindHasItsDairyTextForm) {
    // The decimal separator is a comma, and numerics drop trailing zeros, so 1500.50 reads 1500,5
    // and 1500 in NUMERIC(18,3) reads 1500. Doubles switch to exponent form only for large or very
    // small magnitudes: 1E-5 is exponent form, but 0,0001 is not. A timestamp whose time is
    // exactly midnight shows only the date, while 00:00:00.5 shows its truncated time. CHAR keeps
    // its padding, BIGINT keeps every digit, and every NULL in row 0 reads empty.
    struct Case {
        int id;
        const char* column;
        QString expected;
    } cases[] = {
        {1, "I", "-42"},
        {1, "S", "7"},
        {1, "B", "9007199254740993"},
        {1, "D", "3,85"},
        {2, "D", "1E-5"},
        {3, "D", "1,5E20"},
        {4, "D", "0,0001"},
        {1, "N2", "1500,5"},
        {2, "N2", "-0,05"},
        {1, "N3", "0,125"},
        {2, "N3", "1500"},
        {1, "DT", "05/03/2016"},
        {1, "TS", "05/03/2016 14:07:09"},
        {2, "TS", "05/03/2016"},
        {3, "TS", "05/03/2016 00:00:00"},
        {1, "TM", "23:59:59"},
        {1, "C", "ab "},
        {1, "V", QString::fromUtf8("João")},
        {1, "MEMO", "a;b\r\nc"},
        {1, "BIN", QString::fromUtf8("Aç") + QChar(0xFF)},
        {0, "I", ""},
        {0, "D", ""},
        {0, "TS", ""},
        {0, "MEMO", ""},
        {0, "BIN", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 of row %2").arg(c.column).arg(c.id).toStdString());
        EXPECT_EQ(text(c.id, c.column), c.expected);
    }
}

TEST_F(QueryTest, NullReadsAsZeroOrEmpty) {
    // The reference f is taken only after this call. The later reads fetch Fields(0) again after
    // each reopen instead of reusing f.
    text(0, "I");
    Field& f = dm().QConsulta.Fields(0);
    EXPECT_TRUE(f.IsNull());
    EXPECT_EQ(f.AsInteger(), 0);
    EXPECT_EQ(f.AsFloat(), 0.0);
    text(1, "N2");
    EXPECT_DOUBLE_EQ(dm().QConsulta.Fields(0).AsFloat(), 1500.5);
    text(1, "I");
    EXPECT_EQ(dm().QConsulta.Fields(0).AsInteger(), -42);
}

TEST_F(QueryTest, RowsAreWalkedAndCounted) {
    Query& q = dm().QConsulta;
    q.SQL().Add("SELECT ID FROM KINDS");
    q.SQL().Add("ORDER BY ID");
    q.Open();
    EXPECT_FALSE(q.Eof());
    // RecordCount counts only the rows fetched so far: one after Open, and all five once FetchAll
    // has run.
    EXPECT_EQ(q.RecordCount(), 1);
    int seen = 0;
    while (!q.Eof()) {
        EXPECT_EQ(q.FieldByName("ID").AsInteger(), seen);
        ++seen;
        q.Next();
    }
    EXPECT_EQ(seen, 5);
    // The last row stays current after Eof.
    EXPECT_EQ(q.FieldByName("id").AsInteger(), 4);
    q.First();
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 0);
    q.FetchAll();
    EXPECT_EQ(q.RecordCount(), 5);

    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT ID FROM KINDS WHERE ID < 0");
    q.Open();
    // A query with no rows is at Eof straight after Open, counts zero rows, and its fields still
    // read as empty text instead of failing.
    EXPECT_TRUE(q.Eof());
    q.FetchAll();
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.FieldByName("ID").AsString(), "");
}

TEST_F(QueryTest, MisuseIsReportedAsErrors) {
    Query& q = dm().QConsulta;
    // Opening with no SQL text fails. An unknown field name fails with a message that names it,
    // and a text the server cannot prepare leaves the query inactive.
    EXPECT_THROW(q.Open(), Error);  // no text
    q.SQL().Add("SELECT ID FROM KINDS");
    q.Open();
    try {
        q.FieldByName("NOPE");
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("NOPE"));
    }
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT NOPE FROM KINDS");
    EXPECT_THROW(q.Open(), Error);
    EXPECT_FALSE(q.Active());
}

TEST_F(QueryTest, DateParametersAreReadDayFirstAndEmptyIsNull) {
    Query& q = dm().QConsulta;
    // The one parameter DIA appears twice in the text and is set once. An empty string binds NULL,
    // so the second Open takes the IS NULL branch and finds row 0.
    q.SQL().setText("SELECT ID FROM KINDS WHERE DT = :DIA OR (:DIA IS NULL AND ID = 0)");
    q.ParamByName("DIA").setAsString("05/03/2016");
    q.Open();
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 1);
    q.Close();
    q.ParamByName("DIA").setAsString("");
    q.Open();
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 0);
    q.Close();

    q.SQL().Clear();
    q.SQL().Add("SELECT CAST(:X AS DATE) FROM RDB$DATABASE");
    // A day of 31 cannot be read as a month, so this round trip proves the day-first reading in
    // both directions.
    q.ParamByName("X").setAsString("31/01/2024");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "31/01/2024");
}

TEST_F(QueryTest, NamedParametersAreFoundOutsideLiteralsAndComments) {
    Query& q = dm().QConsulta;
    // The parameter scanner skips string literals, block comments and line comments. Only ID is a
    // parameter, and the literal ':NOTA' comes back unchanged as column T.
    q.SQL().Add("SELECT ':NOTA' AS T, ID /* :NEM */ FROM KINDS -- :NADA");
    q.SQL().Add("WHERE ID = :ID");
    q.ParamByName("ID").setAsString("1");
    EXPECT_THROW(q.ParamByName("NOTA"), Error);
    EXPECT_THROW(q.ParamByName("NEM"), Error);
    EXPECT_THROW(q.ParamByName("NADA"), Error);
    q.Open();
    EXPECT_EQ(q.FieldByName("T").AsString(), ":NOTA");
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 1);
}

TEST_F(QueryTest, OpeningAnOpenQueryBindsNothingAgain) {
    Query& q = dm().QConsulta;
    q.SQL().Add("SELECT ID FROM KINDS WHERE ID = :ID");
    q.ParamByName("ID").setAsString("1");
    q.Open();
    // The new value is held but not bound until the query is closed and opened again, so the
    // second Open still shows row 1.
    q.ParamByName("ID").setAsString("2");
    q.Open();
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 1);
    q.Close();
    q.Open();
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
}

TEST_F(QueryTest, AtMostOneRowBringsTheRowOrNoneAndRefusesASecond) {
    Query& q = dm().QConsulta;
    // With the mode on, a second row is never fetched. FetchAll counts one row, Next reaches Eof,
    // and the single row stays current.
    q.setAtMostOneRow(true);
    q.SQL().Add("SELECT ID, V FROM KINDS WHERE ID = :ID");
    q.ParamByName("ID").setAsString("1");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("V").AsString(), QString::fromUtf8("João"));
    q.FetchAll();
    EXPECT_EQ(q.RecordCount(), 1);
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 1);

    q.Close();
    q.ParamByName("ID").setAsString("99");
    q.Open();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.FieldByName("V").AsString(), "");

    // A select that does return more rows is an error, not its first row.
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT ID FROM KINDS");
    // More than one row makes Open throw a DbError and leaves the query closed. Clearing the flag
    // lets the same text return all five rows.
    EXPECT_THROW(q.Open(), DbError);
    EXPECT_FALSE(q.Active());
    q.setAtMostOneRow(false);
    q.Open();
    q.FetchAll();
    EXPECT_EQ(q.RecordCount(), 5);
}

// The import's lookups take turns on one query: each text keeps its own prepared statement,
// columns and parameters, also when more texts than are kept prepared come and go.
TEST_F(QueryTest, TextsTakingTurnsReadTheirOwnColumns) {
    // Three rounds over six texts, each ending with a failing one, check that switching texts
    // never reuses another text's columns or parameters. Only the C, V text has two columns; every
    // other text has one.
    Query& q = dm().QConsulta;
    const struct {
        const char* text;
        const char* column;
        const char* expected;
    } texts[] = {
        {"SELECT I FROM KINDS WHERE ID = :ID", "I", "-42"},
        {"SELECT C, V FROM KINDS WHERE ID = :ID", "C", "ab "},
        {"SELECT ID AS UM FROM KINDS WHERE ID = 1 AND ID <= :ID", "UM", "1"},
        {"SELECT N2 FROM KINDS WHERE ID = :ID", "N2", "1500,5"},
        {"SELECT S FROM KINDS WHERE ID = :ID", "S", "7"},
        {"SELECT DT FROM KINDS WHERE ID = :ID", "DT", "05/03/2016"},
    };
    for (int round = 0; round < 3; ++round) {
        for (const auto& t : texts) {
            q.Close();
            q.SQL().Clear();
            q.SQL().Add(t.text);
            q.ParamByName("ID").setAsString("1");
            q.Open();
            EXPECT_EQ(q.FieldCount(), QString(t.text).contains("C, V") ? 2 : 1) << t.text;
            EXPECT_EQ(q.FieldByName(t.column).AsString(), t.expected) << t.text;
        }
        // A text that cannot be prepared leaves the others as they were.
        q.Close();
        q.SQL().setText("SELECT NOPE FROM KINDS");
        EXPECT_THROW(q.Open(), Error);
    }
}

// A text that prepares but lacks a declared column is never taken for the text before it, nor
// kept as its own.
TEST_F(QueryTest, ATextThatFailsItsDeclaredColumnsIsNotKept) {
    // DTRotas declares the columns it expects, so SELECT * gives its eight fields, while a text
    // that selects only ROT_CODIGO lacks declared columns and fails to open. Alternating the
    // failing text with the two accepted ones checks that a failure neither reuses the preceding
    // text nor is cached.
    EditableDataSet& r = dm().DTRotas;
    const struct {
        const char* text;
        bool opens;
    } turns[] = {
        {"SELECT * FROM ROTAS WHERE ROT_CODIGO = 0", true},
        {"SELECT ROT_CODIGO FROM ROTAS", false},
        {"SELECT * FROM ROTAS WHERE ROT_CODIGO = 0", true},
        {"SELECT * FROM ROTAS WHERE ROT_CODIGO = 1", true},
        {"SELECT ROT_CODIGO FROM ROTAS", false},
        {"SELECT * FROM ROTAS WHERE ROT_CODIGO = 1", true},
        {"SELECT ROT_CODIGO FROM ROTAS", false},
    };
    for (const auto& turn : turns) {
        r.Close();
        r.SelectSQL().setText(turn.text);
        if (turn.opens) {
            r.Open();
            EXPECT_EQ(r.FieldCount(), 8) << turn.text;
        } else {
            EXPECT_THROW(r.Open(), Error) << turn.text;
        }
    }
}

TEST_F(QueryTest, ComparedStringsGoAsWrittenAndTooLongOnesMatchNothing) {
    Query& q = dm().QConsulta;
    // RDB$DATABASE has one row, so COUNT(*) is 1 when either comparison holds and 0 otherwise,
    // which makes the count show how each parameter was bound.
    q.SQL().setText(
        "SELECT COUNT(*) FROM RDB$DATABASE WHERE CAST('' AS VARCHAR(5)) = :V OR "
        "CAST('ABCDE' AS VARCHAR(5)) = :W");
    const struct {
        const char* v;
        const char* w;
        bool compared;
        const char* count;
    } cases[] = {
        {"", "x", true, "1"},        // empty text is compared, not NULL
        {"", "x", false, "0"},       // as a plain string it is NULL
        {"x", "ABCDE", true, "1"},   // fits the column exactly
        {"x", "ABCDEF", true, "0"},  // longer than the column: no match, no error
    };
    for (const auto& c : cases) {
        q.Close();
        if (c.compared) {
            q.ParamByName("V").setAsComparedString(c.v);
            q.ParamByName("W").setAsComparedString(c.w);
        } else {
            q.ParamByName("V").setAsString(c.v);
            q.ParamByName("W").setAsString(c.w);
        }
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), c.count) << c.v << " / " << c.w;
    }
    // The same text as a plain string is too long for the parameter's type.
    q.Close();
    q.ParamByName("W").setAsString("ABCDEF");
    // Only setAsComparedString turns a value too long for VARCHAR(5) into a non-match. With
    // setAsString, the same value makes Open throw a DbError.
    EXPECT_THROW(q.Open(), DbError);
}

TEST_F(QueryTest, CommitRetainingLeavesAnOpenQueryOnItsRow) {
    Query& q = dm().QConsulta;
    q.SQL().Add("SELECT ID FROM KINDS ORDER BY ID");
    q.Open();
    // After two Next calls from row 0, the cursor is on ID 2. CommitRetaining keeps the
    // transaction and the cursor, so the next row is 3.
    q.Next();
    q.Next();
    dm().TROrvalen.CommitRetaining();
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(dm().TROrvalen.Active());
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
    q.Next();
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 3);
}

TEST_F(QueryTest, AccentedNamesRoundTripThroughTheAdministrativeConnection) {
    // The name mixes Latin accents with characters such as the dash and Š, which WIN1252 also
    // holds. The insert goes through ApplyUpdates and CommitRetaining before the plain query reads
    // it back.
    const QString name = QString::fromUtf8("SÃO LOURENÇO D'OESTE – ŠÉ");
    EditableDataSet& rotas = dm().DTRotas;
    rotas.Open();
    rotas.Insert();
    rotas.FieldByName("ROT_CODIGO").setAsInteger(1);
    rotas.FieldByName("ROT_DESCRICAO").setAsString(name);
    rotas.FieldByName("DIG_ALTERACAO").setAsInteger(0);
    rotas.ApplyUpdates();
    dm().TROrvalen.CommitRetaining();

    Query& q = dm().QConsulta;
    q.SQL().Add("SELECT ROT_DESCRICAO, OCTET_LENGTH(ROT_DESCRICAO) FROM ROTAS");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), name);
    EXPECT_EQ(q.Fields(1).AsInteger(), name.size());  // one byte a character in WIN1252
}

TEST_F(QueryTest, CollectionConnectionPassesBytesUnchanged) {
    // The collection connection is checked at the byte level. The parameter is built with
    // cp1252::decode and the result compared with cp1252::encode as hex, so every stored byte must
    // match and come back unchanged.
    seedCollection("INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO) VALUES (1, x'C3E7818DFF');");
    Query q("q");
    q.setDatabase(&dm().BaseDadosColeta);
    q.SQL().Add("SELECT ROT_DESCRICAO FROM ROTAS WHERE ROT_DESCRICAO = :D");
    q.ParamByName("D").setAsString(cp1252::decode(QByteArray::fromHex("C3E7818DFF")));
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(cp1252::encode(q.Fields(0).AsString()).toHex(), "c3e7818dff");
}

// The export finds the columns of its four tables under the names the layouts give.
TEST_F(QueryTest, ExportResultsNameRepeatedColumnsWithTheNextFreeNumber) {
    // DIG_USUARIO appears in several joined tables. Each repeat gets the next free number, so the
    // seeded values D, C and F read under DIG_USUARIO, DIG_USUARIO1 and DIG_USUARIO2, and
    // DIG_USUARIO3 reads empty here. On the collection side, PRO_LATITUDE of COLETAS comes first
    // and that of PRODUTORES second, both with a decimal comma.
    seedAdmin(
        "INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DIG_ALTERACAO, DIG_USUARIO) VALUES "
        "(1, '2024-01-31', 0, 'D');\n"
        "INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DESCARGA, COL_CDPRODUTOR, DIG_USUARIO) "
        "VALUES (1, 1, 1, 7, 'C');\n"
        "INSERT INTO CLI_FOR (CLI_CODIGO, DIG_ALTERACAO, DIG_USUARIO) VALUES (7, 0, 'F');\n");
    seedCollection(
        "INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA) VALUES (1, '2024-01-31');\n"
        "INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_CANCELADA, PRO_LATITUDE) "
        "VALUES (1, 1, 7, 'N', -29.5);\n"
        "INSERT INTO PRODUTORES (PRO_CLIFOR, PRO_LATITUDE) VALUES (7, -30.25);\n");
    Query& adm = dm().QExportaColetasADM;
    adm.ParamByName("DATA1").setAsString("31/01/2024");
    adm.ParamByName("DATA2").setAsString("31/01/2024");
    adm.Open();
    EXPECT_EQ(adm.FieldByName("DIG_USUARIO").AsString(), "D");
    EXPECT_EQ(adm.FieldByName("DIG_USUARIO1").AsString(), "C");
    EXPECT_EQ(adm.FieldByName("DIG_USUARIO2").AsString(), "F");
    EXPECT_EQ(adm.FieldByName("DIG_USUARIO3").AsString(), "");

    Query& col = dm().QExportaColetas;
    col.ParamByName("DATA1").setAsString("31/01/2024");
    col.ParamByName("DATA2").setAsString("31/01/2024");
    col.Open();
    EXPECT_EQ(col.FieldByName("PRO_LATITUDE").AsString(), "-29,5");
    EXPECT_EQ(col.FieldByName("PRO_LATITUDE1").AsString(), "-30,25");
    EXPECT_EQ(col.FieldByName("CAR_CODIGO1").AsString(), "1");
}

TEST_F(QueryTest, ADeclaredColumnMissingOrOfAnotherKindFailsTheOpenNamingIt) {
    // Dropping one declared column and changing another's type means either fault may be the one
    // reported, so the test accepts a message that names either column. The dataset must stay
    // inactive either way.
    seedAdmin(
        "ALTER TABLE ROTAS DROP DIG_ESTACAO;\nCOMMIT;\n"
        "ALTER TABLE ROTAS ALTER ROT_TRANSPORTADOR TYPE VARCHAR(11);\n");
    try {
        dm().DTRotas.Open();
        FAIL() << "opened";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("ROT_TRANSPORTADOR") ||
                    e.message().contains("DIG_ESTACAO"))
            << e.message().toStdString();
    }
    EXPECT_FALSE(dm().DTRotas.Active());
}

}  // namespace
