/*
 * Checks PTAB, which reads the first value of a field from a table under an optional condition and
 * returns it as text, or empty for no row, a NULL or a failure. The fixture's lookup binds PTAB to
 * BaseOrvalen and collects every reported text in m_messages. Each test checks both the value and
 * the message count: none on success, exactly one on failure.
 */
#include <gtest/gtest.h>

#include "DbFixture.h"
#include "db/Ptab.h"

namespace {

class PtabTest : public DbFixture {
  protected:
    QString lookup(const QString& table, const QString& field, const QString& condition) {
        return PTAB(table, field, condition, dm().BaseOrvalen,
                    [this](const QString& text) { m_messages << text; });
    }
    QStringList m_messages;
};

TEST_F(PtabTest, ReturnsTheFirstValueOrEmpty) {
    seedAdmin(
        "INSERT INTO CIDADES VALUES (4300, 'SANTA ROSA', 'RS');\n"
        "INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (7, 'L7', 0);");
    EXPECT_EQ(lookup("CIDADES", "CID_CODIGO", "CID_NOME = 'SANTA ROSA' AND CID_UF = 'RS' "),
              "4300");
    EXPECT_EQ(lookup("CIDADES", "CID_CODIGO", "CID_NOME = 'NENHUMA'"), "");
    EXPECT_EQ(lookup("ROTAS", "MAX(ROT_CODIGO)", ""), "7");
    // A condition of only blanks adds no Where line, and a NULL column comes back as empty text
    // rather than as an error.
    EXPECT_EQ(lookup("ROTAS", "ROT_DIGFL", " \t"), "");  // NULL
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(PtabTest, MaxOfAnEmptyTableIsEmpty) {
    EXPECT_EQ(lookup("ROTAS", "MAX(ROT_CODIGO)", ""), "");
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(PtabTest, AFailingStatementIsShownWithItsLinesAndGivesEmpty) {
    // The unescaped quote in D'OESTE breaks the statement, so the client's error reaches the
    // callback once and the lookup still returns empty.
    EXPECT_EQ(lookup("ROTAS", "ROT_CODIGO", "ROT_DESCRICAO = 'D'OESTE'"), "");
    ASSERT_EQ(m_messages.size(), 1);
    const QString& m = m_messages[0];
    EXPECT_TRUE(m.startsWith("erro PTAB:")) << m.toStdString();
    EXPECT_TRUE(
        m.endsWith(" - SELECT FIRST 1 ROT_CODIGO from ROTAS\r\n Where ROT_DESCRICAO = "
                   "'D'OESTE'\r\n"))
        << m.toStdString();
    // The client's text sits between the prefix and the statement.
    EXPECT_TRUE(m.contains("Dynamic SQL Error")) << m.toStdString();
}

TEST_F(PtabTest, ABlankConditionGivesAOneLineStatement) {
    EXPECT_EQ(lookup("NO_TABLE", "X", "   "), "");
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].endsWith(" - SELECT FIRST 1 X from NO_TABLE\r\n"));
}

TEST_F(PtabTest, AConnectionThatCannotOpenIsReportedWithItsError) {
    // A file that does not exist makes the attach fail inside PTAB. The message names the file,
    // and the connection is left closed.
    dm().BaseOrvalen.setDatabaseName(testdb::databaseLocation(m_dir.filePath("missing.fdb")));
    EXPECT_EQ(lookup("ROTAS", "MAX(ROT_CODIGO)", ""), "");
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains("missing.fdb")) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].endsWith(" - SELECT FIRST 1 MAX(ROT_CODIGO) from ROTAS\r\n"));
    EXPECT_FALSE(dm().BaseOrvalen.Connected());
}

}  // namespace
