/*
 * Runs EditableDataSet against fresh embedded databases from DbFixture, covering the generated
 * statements, cached changes, field conversion and row locks. Edits made with Insert, Edit and
 * Post stay in a cache and reach the database only at ApplyUpdates, and they are committed only
 * later. Fixture rows go in through isql before the DataModule attaches. Results are read back
 * through stored(), which sees writes that were applied but not yet committed. The last test runs
 * a second connection and a thread to show a write waiting on a row locked elsewhere.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <atomic>
#include <thread>

#include "DbFixture.h"
#include "db/DbError.h"
#include "db/EditableDataSet.h"
#include "db/Transaction.h"
#include "text/BrFormat.h"
#include "text/Error.h"

namespace {

class EditableDataSetTest : public DbFixture {
  protected:
    // Reads one value through a separate query on the same transaction.
    QString stored(const QString& select) {
        // A query given only the BaseOrvalen connection takes TROrvalen, so it sees what
        // ApplyUpdates sent before any commit. "<no row>" keeps an empty result from looking like
        // an empty value.
        Query q("check");
        q.setDatabase(&dm().BaseOrvalen);
        q.SQL().Add(select);
        q.Open();
        return q.Eof() ? QString("<no row>") : q.Fields(0).AsString();
    }

    // The dataset is closed before its select text changes. With no seeded rows, code 0 opens an
    // empty dataset ready for Insert.
    void openClient(int code) {
        EditableDataSet& c = dm().DTClifor;
        c.Close();
        c.SelectSQL().Clear();
        c.SelectSQL().setText(QString("SELECT * FROM CLI_FOR WHERE CLI_CODIGO = %1").arg(code));
        c.Open();
    }
};

TEST_F(EditableDataSetTest, RouteStatementsAreTheWindowDescriptionsLines) {
    EditableDataSet& r = dm().DTRotas;
    EXPECT_EQ(r.SelectSQL().lines(), QStringList{"SELECT * FROM ROTAS WHERE ROT_CODIGO = 0"});
    EXPECT_EQ(r.InsertSQL().lines(),
              (QStringList{"insert into ROTAS",
                           "  (ROT_CODIGO, ROT_DESCRICAO, ROT_TRANSPORTADOR, ROT_DIGFL, "
                           "DIG_USUARIO, ",
                           "   DIG_DATAHORA, DIG_ESTACAO, DIG_ALTERACAO)", "values",
                           "  (:ROT_CODIGO, :ROT_DESCRICAO, :ROT_TRANSPORTADOR, :ROT_DIGFL, "
                           ":DIG_USUARIO, ",
                           "   :DIG_DATAHORA, :DIG_ESTACAO, :DIG_ALTERACAO)"}));
    // The where clause uses the OLD_ parameter, so an update that changes ROT_CODIGO still finds
    // the row by the key it was read with.
    EXPECT_EQ(r.ModifySQL().lines(),
              (QStringList{"update ROTAS", "set", "  ROT_CODIGO = :ROT_CODIGO,",
                           "  ROT_DESCRICAO = :ROT_DESCRICAO,",
                           "  ROT_TRANSPORTADOR = :ROT_TRANSPORTADOR,", "  ROT_DIGFL = :ROT_DIGFL,",
                           "  DIG_USUARIO = :DIG_USUARIO,", "  DIG_DATAHORA = :DIG_DATAHORA,",
                           "  DIG_ESTACAO = :DIG_ESTACAO,", "  DIG_ALTERACAO = :DIG_ALTERACAO",
                           "where", "  ROT_CODIGO = :OLD_ROT_CODIGO"}));
    EXPECT_EQ(r.DeleteSQL().lines(),
              (QStringList{"delete from ROTAS", "where", "  ROT_CODIGO = :OLD_ROT_CODIGO"}));
    // Unlike modify and delete, refresh looks the row up by the current key value.
    EXPECT_EQ(
        r.RefreshSQL().lines(),
        (QStringList{"Select ", "  ROT_CODIGO,", "  ROT_DESCRICAO,", "  ROT_TRANSPORTADOR,",
                     "  ROT_DIGFL,", "  DIG_USUARIO,", "  DIG_DATAHORA,", "  DIG_ESTACAO,",
                     "  DIG_ALTERACAO", "from ROTAS ", "where", "  ROT_CODIGO = :ROT_CODIGO"}));
    // The computed and read-only columns are never written.
    EXPECT_FALSE(dm().DTClifor.InsertSQL().Text().contains("CLI_ID"));
    EXPECT_TRUE(dm().DTClifor.RefreshSQL().Text().contains("CLI_ID"));
    EXPECT_FALSE(dm().DTProdutores.ModifySQL().Text().contains("PRO_DATAINICIO"));
}

TEST_F(EditableDataSetTest, InsertWritesExplicitNullsEvenWhereTheColumnHasADefault) {
    openClient(0);
    EditableDataSet& c = dm().DTClifor;
    EXPECT_TRUE(c.Eof());
    c.Insert();
    c.FieldByName("CLI_CODIGO").setAsInteger(10);
    c.FieldByName("CLI_CPF").setAsString("01234567890");
    c.FieldByName("CLI_FANTASIA").setAsString("");
    c.FieldByName("CLI_VENCIMENTOPROGRAMADO").setAsInteger(1);
    c.FieldByName("CLI_VLR_LIMITE").setAsInteger(0);
    c.FieldByName("DIG_DATAHORA")
        .setAsDateTime(br::toDateTimeValue(QDateTime(QDate(2024, 1, 31), QTime(8, 30, 15))));
    c.FieldByName("DIG_ALTERACAO").setAsInteger(0);
    c.Post();
    // Post only caches the row. The count reads 1 while the table is still empty.
    EXPECT_EQ(c.cachedChangeCount(), 1);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM CLI_FOR"), "0");  // nothing sent before apply
    c.ApplyUpdates();
    EXPECT_EQ(c.cachedChangeCount(), 0);

    // These two columns were never set, yet they come back null. This shows the insert lists every
    // column and sends the unset ones as explicit nulls, not leaving them to their defaults.
    EXPECT_EQ(stored("SELECT COALESCE(CLI_CONSULTASPC, 'null') FROM CLI_FOR"), "null");
    EXPECT_EQ(stored("SELECT COALESCE(CLI_ENQUADRAMENTO, -1) FROM CLI_FOR"), "-1");
    EXPECT_EQ(stored("SELECT COALESCE(CLI_FANTASIA, 'null') FROM CLI_FOR"), "null");
    EXPECT_EQ(stored("SELECT CLI_ID FROM CLI_FOR"), "01234567890");
    EXPECT_EQ(stored("SELECT CLI_VENCIMENTOPROGRAMADO FROM CLI_FOR"), "1");
    EXPECT_EQ(stored("SELECT CLI_VLR_LIMITE FROM CLI_FOR"), "0");
    // stored() returns dates as day/month/year with the time after them.
    EXPECT_EQ(stored("SELECT DIG_DATAHORA FROM CLI_FOR"), "31/01/2024 08:30:15");
}

// Opened only for a new row: no row is read, not even the one the select would find, and
// the transaction knows of a write only once the row is sent.
TEST_F(EditableDataSetTest, OpenForInsertHoldsNoRowAndInsertsAsOpenDoes) {
    // Row 0 matches the select text, so the empty dataset proves OpenForInsert reads nothing.
    seedAdmin("INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, DIG_ALTERACAO) VALUES (0, 'ZERO', 0);");
    EditableDataSet& c = dm().DTClifor;
    c.SelectSQL().setText("SELECT * FROM CLI_FOR WHERE CLI_CODIGO = 0");
    for (int code : {10, 11}) {
        c.Close();
        c.OpenForInsert();
        EXPECT_TRUE(c.Active());
        EXPECT_TRUE(c.Eof());
        EXPECT_EQ(c.RecordCount(), 0);
        EXPECT_FALSE(dm().TROrvalen.hasUncommittedWrites());
        c.Insert();
        c.FieldByName("CLI_CODIGO").setAsInteger(code);
        c.FieldByName("CLI_RAZAO").setAsString("NOVO");
        c.FieldByName("DIG_ALTERACAO").setAsInteger(0);
        c.Post();
        EXPECT_FALSE(dm().TROrvalen.hasUncommittedWrites());
        c.ApplyUpdates();
        EXPECT_TRUE(dm().TROrvalen.hasUncommittedWrites());
        // CommitRetaining keeps the transaction active for the next round. After two rounds the
        // table holds 0, 10 and 11.
        dm().TROrvalen.CommitRetaining();
    }
    EXPECT_EQ(stored("SELECT LIST(X, ' ') FROM (SELECT CLI_CODIGO || CLI_RAZAO AS X FROM CLI_FOR "
                     "ORDER BY CLI_CODIGO)"),
              "0ZERO 10NOVO 11NOVO");
    // The same text opened the usual way finds its row.
    c.Close();
    c.Open();
    EXPECT_EQ(c.FieldByName("CLI_RAZAO").AsString(), "ZERO");
    // Reading after the commit leaves no uncommitted write.
    EXPECT_FALSE(dm().TROrvalen.hasUncommittedWrites());
}

TEST_F(EditableDataSetTest, ModifyLeavesBlobsAndUntouchedColumnsAsTheyWere) {
    // CLI_CONCEITOS and CLI_BENS are blobs, and the first holds a CR LF pair that must come back
    // unchanged.
    seedAdmin(
        "INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, CLI_TELEFONE, CLI_CONCEITOS, CLI_BENS, "
        "CLI_VLR_LIMITE, CLI_DTREGISTRO, DIG_ALTERACAO) VALUES (7, 'OLD', '5555', "
        "'linha 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'linha 2', 'trator', 1234.56, "
        "'2001-02-03', 3);");
    openClient(7);
    EditableDataSet& c = dm().DTClifor;
    ASSERT_FALSE(c.Eof());
    c.Edit();
    c.FieldByName("CLI_RAZAO").setAsString("NEW");
    c.Post();
    c.ApplyUpdates();
    EXPECT_EQ(stored("SELECT CLI_RAZAO FROM CLI_FOR"), "NEW");
    EXPECT_EQ(stored("SELECT CLI_TELEFONE FROM CLI_FOR"), "5555");
    EXPECT_EQ(stored("SELECT CLI_CONCEITOS FROM CLI_FOR"), "linha 1\r\nlinha 2");
    EXPECT_EQ(stored("SELECT CLI_BENS FROM CLI_FOR"), "trator");
    // Numbers come back with a comma as the decimal separator.
    EXPECT_EQ(stored("SELECT CLI_VLR_LIMITE FROM CLI_FOR"), "1234,56");
    EXPECT_EQ(stored("SELECT CLI_DTREGISTRO FROM CLI_FOR"), "03/02/2001");
    // Editing one field leaves DIG_ALTERACAO at 3. The update does not raise it.
    EXPECT_EQ(stored("SELECT DIG_ALTERACAO FROM CLI_FOR"), "3");
}

TEST_F(EditableDataSetTest, PostRefusesAnEmptyRequiredFieldAndKeepsTheRowInEdit) {
    dm().DTRotas.Open();
    dm().DTRotas.Insert();
    dm().DTRotas.FieldByName("ROT_CODIGO").setAsInteger(1);
    try {
        // The missing DIG_ALTERACAO makes Post throw. The message names the field, and the row
        // stays in Insert so it can be completed.
        dm().DTRotas.Post();
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("DIG_ALTERACAO")) << e.message().toStdString();
    }
    EXPECT_EQ(dm().DTRotas.State(), DataSetState::Insert);
    dm().DTRotas.FieldByName("DIG_ALTERACAO").setAsInteger(0);
    dm().DTRotas.Post();
    EXPECT_EQ(dm().DTRotas.State(), DataSetState::Browse);
}

TEST_F(EditableDataSetTest, FieldsConvertWhatTheyAreGiven) {
    dm().DTProdutores.Open();
    EditableDataSet& p = dm().DTProdutores;
    p.Insert();
    // An integer written to a one-character text column reads back as its digits.
    p.FieldByName("PRO_TANQUE").setAsInteger(1);  // one-character text column
    EXPECT_EQ(p.FieldByName("PRO_TANQUE").AsString(), "1");
    // Empty text on this field makes it null, not zero.
    p.FieldByName("PRO_CLIFOR").setAsString("");
    EXPECT_TRUE(p.FieldByName("PRO_CLIFOR").IsNull());
    p.FieldByName("PRO_LATITUDE").setAsFloat(-29.51234);
    EXPECT_EQ(p.FieldByName("PRO_LATITUDE").AsString(), "-29,51234");
    try {
        p.FieldByName("PRO_CLIFOR").setAsString("12a");
        FAIL();
    } catch (const Error& e) {
        // The failed conversion gives this exact text.
        EXPECT_EQ(e.message(), "'12a' is not a valid integer value");
    }
    p.Cancel();
    // After Cancel the dataset is no longer editing, so any setter throws.
    EXPECT_THROW(p.FieldByName("PRO_TANQUE").setAsInteger(1), Error);  // not in edit
}

TEST_F(EditableDataSetTest, AFailedChangeStaysCachedAndIsSentAgainUntilDiscarded) {
    seedAdmin("INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (1, 'A', 0);");
    EditableDataSet& r = dm().DTRotas;
    r.Open();
    r.Insert();
    // Row 1 was seeded, so this key collides. ApplyUpdates runs with the row still in Insert. The
    // count of 1 afterwards shows the row was cached even though sending it failed.
    r.FieldByName("ROT_CODIGO").setAsInteger(1);  // taken
    r.FieldByName("DIG_ALTERACAO").setAsInteger(0);
    EXPECT_THROW(r.ApplyUpdates(), DbError);
    EXPECT_EQ(r.cachedChangeCount(), 1);

    r.Insert();
    r.FieldByName("ROT_CODIGO").setAsInteger(2);
    r.FieldByName("DIG_ALTERACAO").setAsInteger(0);
    r.Post();
    // The failed row goes first again and stops the one after it.
    EXPECT_THROW(r.ApplyUpdates(), DbError);
    EXPECT_EQ(r.cachedChangeCount(), 2);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM ROTAS"), "1");

    // Index 0 is the colliding row. Discarding it also takes it out of the dataset, leaving only
    // row 2 to send.
    r.discardCachedChange(0);
    EXPECT_EQ(r.RecordCount(), 1);
    r.ApplyUpdates();
    EXPECT_EQ(r.cachedChangeCount(), 0);
    EXPECT_EQ(stored("SELECT MAX(ROT_CODIGO) FROM ROTAS"), "2");

    // Closing discards whatever is still cached.
    r.Insert();
    r.FieldByName("ROT_CODIGO").setAsInteger(1);
    r.FieldByName("DIG_ALTERACAO").setAsInteger(0);
    r.Post();
    // Close empties the cache without sending. The table still ends with rows 1 and 2 only.
    r.Close();
    EXPECT_EQ(r.cachedChangeCount(), 0);
}

TEST_F(EditableDataSetTest, ATextLongerThanItsColumnFailsAtApplyNotBefore) {
    EditableDataSet& r = dm().DTRotas;
    r.Open();
    r.Insert();
    r.FieldByName("ROT_CODIGO").setAsInteger(1);
    r.FieldByName("ROT_DESCRICAO").setAsString(QString(51, 'X'));
    r.FieldByName("DIG_ALTERACAO").setAsInteger(0);
    // The field and Post both accept the 51 characters. Only the database rejects them, when the
    // row is sent.
    r.Post();
    try {
        r.ApplyUpdates();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("truncation") || e.message().contains("string"))
            << e.message().toStdString();
    }
    // The refused row never reached the table.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM ROTAS"), "0");
}

// A row changed and not yet committed by another connection holds the write until that
// transaction ends.
TEST_F(EditableDataSetTest, AWriteWaitsForARowLockedByAnotherConnection) {
    seedAdmin("INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (1, 'A', 0);");
    Connection other("other", {"user_name=TAMOR", "password=##384790", "lc_ctype=WIN1252"});
    other.setDatabaseName(m_adminPath);
    Transaction otherTr("otherTr", &other, {"read_committed", "rec_version"});
    Query lock("lock");
    lock.setDatabase(&other);
    lock.SQL().Add("UPDATE ROTAS SET ROT_DESCRICAO = 'B' WHERE ROT_CODIGO = 1");
    // Opening an UPDATE executes it. Row 1 then stays changed but uncommitted in otherTr, which
    // holds the row's lock after the query closes.
    lock.Open();
    lock.Close();

    EditableDataSet& r = dm().DTRotas;
    r.Close();
    r.SelectSQL().Clear();
    r.SelectSQL().Add("SELECT * FROM ROTAS WHERE ROT_CODIGO = 1");
    r.Open();
    r.Edit();
    r.FieldByName("ROT_DESCRICAO").setAsString("C");

    std::atomic<bool> released{false};
    // The flag is set just before the rollback. It can only read true once ApplyUpdates returns,
    // at about 300 ms, if the write really waited for otherTr to end.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
        otherTr.Rollback();
    });
    r.ApplyUpdates();
    // The flag is read before join, so it records the state at the moment ApplyUpdates returned.
    const bool wasReleased = released;
    releaser.join();
    EXPECT_TRUE(wasReleased);
    // The rollback undid the other connection's 'B', so the waiting write's value is the one
    // stored.
    EXPECT_EQ(stored("SELECT ROT_DESCRICAO FROM ROTAS"), "C");
}

}  // namespace
