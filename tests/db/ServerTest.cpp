#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <QDir>
#include <QFile>

#include "DbFixture.h"
#include "TestDatabases.h"
#include "TestServer.h"
#include "db/DataModule.h"
#include "db/DbError.h"
#include "db/Ptab.h"
#include "text/Error.h"

namespace {

// The same connection-level behaviour through the private Firebird server on 127.0.0.1 that
// the test script starts. Without it these tests fail: a missing server must never look like a
// pass.
class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(testdb::serverDirectory().isEmpty() || testdb::serverPrefix().isEmpty())
            << "INTEGRACAO_FB_SERVER(_DIR) is not set: run the tests through scripts/test.sh";
        const QString name =
            QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_admin = testdb::createServerAdminDatabase(name + "-orvalen.fdb");
        m_collection = testdb::createServerCollectionDatabase(name + "-coleta.fdb");
        m_dm.BaseOrvalen.setDatabaseName(m_admin);
        m_dm.BaseDadosColeta.setDatabaseName(m_collection);
    }

    QString m_admin;
    QString m_collection;
    DataModule m_dm;
};

TEST_F(ServerTest, AttachesThroughTheServerInDialectThree) {
    m_dm.BaseOrvalen.Open();
    m_dm.BaseDadosColeta.Open();
    EXPECT_EQ(m_dm.BaseOrvalen.dialect(), 3);
    EXPECT_TRUE(m_dm.BaseDadosColeta.Connected());
}

// Each pass of the tests claims a server version; the server it reached must be that one, and
// the databases the tests made through it must have its own on-disk structure (a file of an
// older structure is refused by a newer server, so a test on one would prove nothing about it).
TEST_F(ServerTest, TheServerIsTheVersionThisPassIsForAndTheFilesAreItsOwn) {
    ASSERT_FALSE(testdb::serverVersion().isEmpty())
        << "INTEGRACAO_FB_SERVER_VERSION is not set: run the tests through scripts/test.sh";
    Query& q = m_dm.QConsulta;
    q.SQL().Add(
        "SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION'), MON$ODS_MAJOR, MON$ODS_MINOR "
        "FROM MON$DATABASE");
    q.Open();
    const QString version = q.Fields(0).AsString().trimmed();
    EXPECT_EQ(version.toStdString(), testdb::serverVersion().toStdString());
    // The structure each server version writes: a file made by the server under test must be
    // of its own, never one an older server could also have left.
    const struct {
        const char* release;
        const char* ods;
    } structures[] = {{"2.5.", "11.2"}, {"3.0.", "12.0"}, {"4.0.", "13.0"}, {"5.0.", "13.1"}};
    const auto known = std::find_if(std::begin(structures), std::end(structures),
                                    [&](const auto& s) { return version.startsWith(s.release); });
    ASSERT_NE(known, std::end(structures))
        << "no known on-disk structure for Firebird " << version.toStdString();
    EXPECT_EQ(
        QString("%1.%2").arg(q.Fields(1).AsInteger()).arg(q.Fields(2).AsInteger()).toStdString(),
        known->ods)
        << version.toStdString();

#ifndef _WIN32
    // So is a server that a test starts of its own, to kill it (a Linux process: the Windows
    // build's tests reach only the run's server).
    TestServer own;
    DataModule module;
    module.BaseOrvalen.setDatabaseName(
        testdb::createServerDatabaseAt(own.location("own-orvalen.fdb"), true));
    Query& ownQuery = module.QConsulta;
    ownQuery.SQL().Add("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE");
    ownQuery.Open();
    EXPECT_EQ(ownQuery.Fields(0).AsString().trimmed().toStdString(),
              testdb::serverVersion().toStdString());
#endif
}

TEST_F(ServerTest, AMissingDatabaseGivesTheServersTextWithoutFinalFullStop) {
    m_dm.BaseOrvalen.Close();
    m_dm.BaseOrvalen.setDatabaseName(testdb::serverLocation("nope.fdb"));
    try {
        m_dm.BaseOrvalen.Open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("nope.fdb")) << e.message().toStdString();
        EXPECT_FALSE(e.message().endsWith('.'));
    }
    EXPECT_FALSE(m_dm.BaseOrvalen.Connected());
}

#ifndef _WIN32
// Linux only: Windows' client has no embedded engine to fall back from, and tries a plain path on
// a local server through XNET alone.
// A plain path that the embedded engine cannot open (the server holds the file) is tried again
// through the Loopback provider, as operators expect. In the tests that must reach the private
// server, whose client configuration the test script hands to every process, and never the
// machine's own server on the default port.
TEST_F(ServerTest, APlainPathTheServerHoldsIsOpenedThroughThePrivateServer) {
    if (testdb::serverBefore(3)) {
        GTEST_SKIP() << "Firebird " << testdb::serverVersion().toStdString()
                     << " does not hold its files exclusively: the 3.0 client's embedded engine "
                        "opens the plain path itself and refuses its older on-disk structure, "
                        "so the client never tries the server";
    }
    QFile conf(QDir(qEnvironmentVariable("FIREBIRD")).filePath("firebird.conf"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly))
        << "FIREBIRD must name a client configuration: run the tests through scripts/test.sh";
    const QString port = testdb::serverPrefix().section(u'/', 1);
    ASSERT_TRUE(QString::fromUtf8(conf.readAll())
                    .split(u'\n')
                    .contains(QStringLiteral("RemoteServicePort = ") + port))
        << "the client configuration in FIREBIRD must reach the private server on port "
        << port.toStdString();
    m_dm.BaseOrvalen.Open();
    DataModule plain;
    plain.BaseOrvalen.setDatabaseName(m_admin.mid(m_admin.indexOf(':') + 1));
    plain.BaseOrvalen.Open();

    Query& q = plain.QConsulta;
    q.SQL().Add(
        "SELECT MON$REMOTE_PROTOCOL, MON$REMOTE_ADDRESS FROM MON$ATTACHMENTS "
        "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString().trimmed(), "TCPv4");
    EXPECT_TRUE(q.Fields(1).AsString().startsWith("127.0.0.1/"))
        << q.Fields(1).AsString().toStdString();
}
#endif

TEST_F(ServerTest, WritesCommitOnCloseAndAccentsRoundTrip) {
    const QString name = QString::fromUtf8("AÇUDE DA CONCEIÇÃO");
    EditableDataSet& r = m_dm.DTRotas;
    r.Open();
    r.Insert();
    r.FieldByName("ROT_CODIGO").setAsInteger(3);
    r.FieldByName("ROT_DESCRICAO").setAsString(name);
    r.FieldByName("DIG_ALTERACAO").setAsInteger(0);
    r.ApplyUpdates();
    m_dm.BaseOrvalen.Close();

    QStringList messages;
    const QString code = PTAB("ROTAS", "ROT_CODIGO", "ROT_DESCRICAO = '" + name + "'",
                              m_dm.BaseOrvalen, [&](const QString& m) { messages << m; });
    EXPECT_EQ(code, "3");
    EXPECT_TRUE(messages.isEmpty());
}

// "host:path" with accents: the client converts the name once and the server gets it whole,
// also in a process that cron started without a locale.
TEST_F(ServerTest, ALocationUnderAnAccentedFolderOpensUnderAnyLocale) {
    // No locale first: the client keeps the conversion its first attach found.
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        LocaleScope scope(locale);
        const QString folder =
            QDir(testdb::serverDirectory()).filePath(QString::fromUtf8("Coleções ") + locale);
        ASSERT_TRUE(QDir().mkpath(folder));
        // Created through the server under test, so that its structure is that server's own.
        const QString location = testdb::serverLocation(QString::fromUtf8("Coleções ") + locale +
                                                        QString::fromUtf8("/adm ção.fdb"));
        testdb::createServerDatabaseAt(location, true);
        // The file's path as the server has it, after the prefix.
        const QString path = location.mid(testdb::serverPrefix().size() + 1);
        {
            DataModule module;
            module.BaseOrvalen.setDatabaseName(testdb::serverPrefix() + ":" + path);
            module.BaseOrvalen.Open();
            Query& q = module.QConsulta;
            q.SQL().Add(
                "SELECT MON$DATABASE_NAME, MON$REMOTE_PROTOCOL FROM MON$DATABASE "
                "CROSS JOIN MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
            q.Open();
            EXPECT_EQ(q.Fields(0).AsString().trimmed(), path);
            EXPECT_EQ(q.Fields(1).AsString().trimmed(), "TCPv4");
        }
    }
}

TEST_F(ServerTest, CommitRetainingKeepsAnOpenQueryOnItsRow) {
    Query& q = m_dm.QConsulta;
    q.SQL().Add("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS ORDER BY 1");
    q.Open();
    q.Next();
    const QString before = q.Fields(0).AsString();
    m_dm.TROrvalen.CommitRetaining();
    EXPECT_EQ(q.Fields(0).AsString(), before);
    q.Next();
    EXPECT_NE(q.Fields(0).AsString(), before);
}

}  // namespace
