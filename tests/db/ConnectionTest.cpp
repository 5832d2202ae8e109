#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "DbFixture.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "text/Error.h"

namespace {

using ConnectionTest = DbFixture;

QString openError(const QString& location,
                  QStringList params = {"user_name=TAMOR", "password=##384790"}) {
    Connection c("C", params);
    c.setDatabaseName(location);
    try {
        c.Open();
    } catch (const Error& e) {
        EXPECT_FALSE(c.Connected());
        return e.message();
    }
    ADD_FAILURE() << "open of " << location.toStdString() << " did not fail";
    return {};
}

// The file's path in a location: after the server's prefix, where there is one.
QString filePath(const QString& location) {
    return location.mid(location.indexOf(":/") + 1);
}

TEST_F(ConnectionTest, ParameterBlocksAreExactlyTheConfiguredBytes) {
    const QByteArray dpb = dm().BaseOrvalen.buildDpb();
    // Last, the item that says the location is UTF-8, with no value.
    const QByteArray utf8Filename("\x4d\x00", 2);
    const QByteArray expected = QByteArray("\x01", 1) + QByteArray("\x1c\x05TAMOR", 7) +
                                QByteArray("\x1d\x08##384790", 10) +
                                QByteArray("\x30\x07WIN1252", 9) + utf8Filename;
    EXPECT_EQ(dpb.toHex(), expected.toHex());
    EXPECT_EQ(dm().BaseDadosColeta.buildDpb().toHex(), (expected.left(18) + utf8Filename).toHex());
    EXPECT_EQ(dm().TR.buildTpb(), QByteArray("\x03\x0f\x11"));
    EXPECT_EQ(dm().TROrvalen.buildTpb(), QByteArray("\x03\x0f\x11"));
}

// A station's own login takes the built-in one's place in the attach block: every other item
// stays, in its order. A login is set only while the connection is closed.
TEST_F(ConnectionTest, AStationLoginTakesTheBuiltInOnesPlaceInTheAttachBlock) {
    Connection& c = dm().BaseOrvalen;
    const QByteArray user = QByteArrayLiteral("\x1c\x07") + "COLETOR";
    const QByteArray password = QByteArrayLiteral("\x1d\x0b") + "senha longa";
    QByteArray expected = c.buildDpb();
    expected.replace(QByteArray("\x1c\x05TAMOR", 7), user);
    expected.replace(QByteArray("\x1d\x08##384790", 10), password);
    c.setLogin("COLETOR", "senha longa");
    EXPECT_EQ(c.buildDpb().toHex(), expected.toHex());

#ifdef _WIN32
    // Through the server the login must be one it knows.
    c.setLogin("TAMOR", "##384790");
#endif
    c.Open();
    EXPECT_THROW(c.setLogin("TAMOR", "##384790"), Error);
    c.Close();
}

TEST_F(ConnectionTest, OpensAnEmbeddedFileInDialectThree) {
    Connection& c = dm().BaseOrvalen;
    c.Open();
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(c.dialect(), 3);
    c.Close();
    EXPECT_FALSE(c.Connected());
}

TEST_F(ConnectionTest, AnOlderDialectDatabaseIsUsedInItsOwnDialect) {
    const QString path = m_dir.filePath("dialect1.fdb");
    testdb::runIsql({}, QString("SET SQL DIALECT 1;\nCREATE DATABASE '%1' USER 'TAMOR' "
                                "PASSWORD '##384790';\nCOMMIT;\n")
                            .arg(path));
    Connection c("C", {"user_name=TAMOR", "password=##384790"});
    c.setDatabaseName(testdb::databaseLocation(path));
    c.Open();
    EXPECT_EQ(c.dialect(), 1);
}

// The texts the operator reads after "A mensagem de erro é: ".
TEST_F(ConnectionTest, FailuresCarryTheClientTextWithoutCodeOrFinalFullStop) {
    QFile plain(m_dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        const char* what;
        QString location;
        QStringList params;
        const char* expectedPart;
    } cases[] = {
        {"missing file",
         testdb::databaseLocation(m_dir.filePath("missing.fdb")),
         {"user_name=TAMOR", "password=##384790"},
         "missing.fdb"},
        {"path through a regular file",
         testdb::databaseLocation(m_dir.filePath("plain/x.fdb")),
         {"user_name=TAMOR", "password=##384790"},
         "plain/x.fdb"},
        {"unreachable server",
         "127.0.0.1/3099:/nowhere/x.fdb",
         {"user_name=TAMOR", "password=##384790"},
         "127.0.0.1"},
        {"unknown character set",
         m_adminPath,
         {"user_name=TAMOR", "password=##384790", "lc_ctype=NOSUCHSET"},
         "NOSUCHSET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = openError(c.location, c.params);
        EXPECT_TRUE(text.contains(c.expectedPart)) << text.toStdString();
        EXPECT_FALSE(text.endsWith('.')) << text.toStdString();
        EXPECT_FALSE(text.startsWith("335")) << text.toStdString();
        EXPECT_FALSE(text.contains("\n") && !text.contains("\r\n")) << text.toStdString();
    }
}

// File names on the station are UTF-8, and so is a location with accents, however the process
// was started: from a desktop session, or from cron with no locale at all (LC_ALL=C).
TEST_F(ConnectionTest, ALocationUnderAnAccentedFolderOpensUnderAnyLocale) {
    // No locale first: the client keeps the conversion its first attach found.
    for (const char* locale : {"C", "POSIX", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        LocaleScope scope(locale);
        const QString folder = m_dir.filePath(QString::fromUtf8("Coleções ÁGUA ") + locale);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = testdb::createAdminDatabase(folder, QString::fromUtf8("adm ção.fdb"));
        {
            DataModule module;
            module.BaseOrvalen.setDatabaseName(path);
            module.BaseOrvalen.Open();
            EXPECT_TRUE(module.BaseOrvalen.Connected());
            Query& q = module.QConsulta;
            q.SQL().Add("SELECT MON$DATABASE_NAME FROM MON$DATABASE");
            q.Open();
            EXPECT_EQ(q.Fields(0).AsString().trimmed(), filePath(path));
        }
        // A failure names the file as it is written, accents and all.
        const QString missing =
            testdb::databaseLocation(QDir(folder).filePath(QString::fromUtf8("não há.fdb")));
        const QString text = openError(missing);
        EXPECT_TRUE(text.contains(filePath(missing))) << text.toStdString();
    }
}

TEST_F(ConnectionTest, CloseOnANeverOpenedConnectionDoesNothing) {
    Connection c("C", {"user_name=TAMOR"});
    EXPECT_NO_THROW(c.Close());
    EXPECT_FALSE(c.Connected());
}

TEST_F(ConnectionTest, ExitWithNoTransactionEverStartedRaisesNothing) {
    {
        DataModule module;
        module.BaseOrvalen.setDatabaseName(m_adminPath);
        module.BaseOrvalen.Open();
        EXPECT_FALSE(module.TROrvalen.Active());
    }
    // The file is free again and untouched.
    EXPECT_TRUE(testdb::isqlOutput(m_adminPath, "SELECT COUNT(*) FROM ROTAS;").contains("0"));
}

// Sends route 5 in TROrvalen, which it starts, without committing.
void insertRouteFive(DataModule& dm) {
    dm.DTRotas.Open();
    dm.DTRotas.Insert();
    dm.DTRotas.FieldByName("ROT_CODIGO").setAsInteger(5);
    dm.DTRotas.FieldByName("ROT_DESCRICAO").setAsString("LINHA CINCO");
    dm.DTRotas.FieldByName("DIG_ALTERACAO").setAsInteger(0);
    dm.DTRotas.ApplyUpdates();
}

TEST_F(ConnectionTest, CloseCommitsWhatTheTransactionHoldsAndAFailedReopenLeavesItClosed) {
    insertRouteFive(dm());
    EXPECT_TRUE(dm().TROrvalen.Active());

    dm().BaseOrvalen.Close();
    EXPECT_FALSE(dm().TROrvalen.Active());
    EXPECT_FALSE(dm().DTRotas.Active());

    dm().BaseOrvalen.setDatabaseName(m_dir.filePath("gone.fdb"));
    EXPECT_THROW(dm().BaseOrvalen.Open(), DbError);
    EXPECT_FALSE(dm().BaseOrvalen.Connected());
    closeAll();
    EXPECT_TRUE(testdb::isqlOutput(m_adminPath, "SELECT ROT_DESCRICAO FROM ROTAS;")
                    .contains("LINHA CINCO"));
}

TEST_F(ConnectionTest, ARollbackOnlyTransactionRefusesCommitsAndExitRollsItBack) {
    dm().TROrvalen.setRollbackOnly(true);
    insertRouteFive(dm());
    EXPECT_THROW(dm().TROrvalen.CommitRetaining(), Error);
    EXPECT_THROW(dm().TROrvalen.Commit(), Error);
    // Work already sent cannot be turned into work to commit.
    EXPECT_THROW(dm().TROrvalen.setRollbackOnly(false), Error);
    EXPECT_TRUE(dm().TROrvalen.rollbackOnly());
    EXPECT_TRUE(dm().TROrvalen.Active());

    closeAll();  // as at program exit, which commits an ordinary transaction
    EXPECT_FALSE(testdb::isqlOutput(m_adminPath, "SELECT ROT_DESCRICAO FROM ROTAS;")
                     .contains("LINHA CINCO"));
}

TEST_F(ConnectionTest, ADatasetOnAClosedConnectionAttachesAndStartsItsTransaction) {
    Query& q = dm().QConsulta;
    q.SQL().Add("SELECT COUNT(*) FROM CLI_FOR");
    EXPECT_FALSE(dm().BaseOrvalen.Connected());
    q.Open();
    EXPECT_TRUE(dm().BaseOrvalen.Connected());
    EXPECT_TRUE(dm().TROrvalen.Active());
    EXPECT_FALSE(dm().TR.Active());
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);

    // The lookup's query gets the administrative transaction without naming it.
    Query own("own");
    own.setDatabase(&dm().BaseOrvalen);
    EXPECT_EQ(own.transaction(), &dm().TROrvalen);
    Query onCollection("own2");
    onCollection.setDatabase(&dm().BaseDadosColeta);
    EXPECT_EQ(onCollection.transaction(), &dm().TR);
}

TEST_F(ConnectionTest, CommitRetainingNeedsAnActiveTransaction) {
    EXPECT_THROW(dm().TROrvalen.CommitRetaining(), Error);
}

}  // namespace
