/*
 * Checks that a forward-only query reads the same rows as a normal one, while its row storage
 * never grows past its size at the first row. SetUp fills a table whose row lengths keep changing.
 * walk opens a ProbedQuery and turns every row into text. It records the reserved row bytes at the
 * first row and at their peak, checks record numbers and the row left current after Eof, then
 * closes. The tests run walk before and after setUniDirectional(true) and compare the results.
 * They also check that operations needing rows already passed throw Error.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <vector>

#include "DbFixture.h"
#include "db/DataSetImpl.h"
#include "db/EditableDataSet.h"
#include "text/Error.h"

namespace {

constexpr int kRows = 2000;

// A query that shows how much memory its rows hold.
class ProbedQuery : public DataSet {
  public:
    using DataSet::DataSet;
    // Reserved bytes of the implementation's row storage: a buffer that keeps every row grows with
    // the result, one that reuses a row does not.
    size_t rowBytes() const { return impl().rows.reservedBytes(); }
};

// Every row as the export reads it: each column's text, NULL told apart from empty text.
struct Walk {
    std::vector<QString> rows;
    size_t bytesAtFirstRow = 0;
    // The maximum over every row, so equality with bytesAtFirstRow means the storage never grew
    // after the first row.
    size_t mostBytes = 0;
};

class UniDirectionalQueryTest : public DbFixture {
  protected:
    // Rows whose encoded lengths differ from one to the next (long and short text, NULLs
    // scattered), so a row written over the one before shows if any of it is read stale.
    void SetUp() override {
        DbFixture::SetUp();
        seedAdmin(QString(R"(
CREATE TABLE WALK (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, N2 NUMERIC(18,2),
  D DOUBLE PRECISION, DT DATE, TS TIMESTAMP, TM TIME, C CHAR(3), V VARCHAR(300),
  MEMO BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE 0);
COMMIT;
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE K INTEGER = 0;
BEGIN
  WHILE (K < %1) DO BEGIN
    INSERT INTO WALK VALUES (:K,
      IIF(MOD(:K, 7) = 0, NULL, :K - 1000),
      IIF(MOD(:K, 5) = 0, NULL, (:K - 1000) * 0.05),
      IIF(MOD(:K, 11) = 0, NULL, :K * 1.25E-3),
      DATEADD(:K DAY TO DATE '2020-01-01'),
      IIF(MOD(:K, 13) = 0, NULL, DATEADD(:K * 37 MINUTE TO TIMESTAMP '2020-01-01 00:00:00')),
      DATEADD(:K SECOND TO TIME '00:00:00'),
      IIF(MOD(:K, 3) = 0, NULL, SUBSTRING('abcdef' FROM MOD(:K, 4) + 1 FOR 2)),
      IIF(MOD(:K, 9) = 0, NULL, LPAD(:K, MOD(:K * 31, 300), ASCII_CHAR(227))),
      IIF(MOD(:K, 10) = 0, 'memo ' || :K || ASCII_CHAR(13) || ASCII_CHAR(10) || 'linha', NULL),
      IIF(MOD(:K, 25) = 0, x'41E7FF', NULL));
    K = K + 1;
  END
END^
SET TERM ; ^
)")
                      .arg(kRows));
    }

    Walk walk(ProbedQuery& q) {
        Walk w;
        q.Open();
        q.First();
        while (!q.Eof()) {
            // RecNo counts from zero, so before each push it equals the number of rows read so
            // far.
            EXPECT_EQ(q.RecNo(), static_cast<int>(w.rows.size()));
            QStringList row;
            for (int i = 0; i < q.FieldCount(); ++i) {
                const Field& f = q.Fields(i);
                row << (f.IsNull() ? QStringLiteral("<NULL>") : f.AsString());
            }
            w.rows.push_back(row.join('|'));
            if (w.rows.size() == 1) {
                w.bytesAtFirstRow = q.rowBytes();
            }
            w.mostBytes = std::max(w.mostBytes, q.rowBytes());
            q.Next();
        }
        // Forward-only queries must still count every row they passed.
        EXPECT_EQ(q.RecordCount(), static_cast<int>(w.rows.size()));
        // The last row stays current after Eof.
        EXPECT_EQ(q.RecNo(), static_cast<int>(w.rows.size()) - 1);
        if (!w.rows.empty()) {
            // Field 0 is ID, which runs from 0 upward in each statement, so the current ID equals
            // the last row's number; an empty result has no row to check.
            EXPECT_EQ(q.Fields(0).AsInteger(), static_cast<int>(w.rows.size()) - 1);
        }
        q.Close();
        return w;
    }
};

TEST_F(UniDirectionalQueryTest, ForwardOnlyWalkReadsWhatTheNormalWalkReads) {
    const char* statements[] = {
        "SELECT * FROM WALK ORDER BY ID",
        "SELECT * FROM WALK WHERE ID = 0",
        "SELECT * FROM WALK WHERE ID < 0",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        ProbedQuery q("QWalk");
        q.setDatabase(&dm().BaseOrvalen);
        q.SQL().Add(statement);
        // The reference walk runs in normal mode first; walk closes the query, so the mode can be
        // switched afterwards.
        const Walk kept = walk(q);
        q.setUniDirectional(true);
        // Twice: a forward-only query opens again after a close as it did the first time.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            const Walk forward = walk(q);
            ASSERT_EQ(forward.rows.size(), kept.rows.size());
            for (size_t i = 0; i < kept.rows.size(); ++i) {
                ASSERT_EQ(forward.rows[i], kept.rows[i]) << "row " << i;
            }
            // Equal values mean row storage stayed at its first-row size for the whole result.
            EXPECT_EQ(forward.mostBytes, forward.bytesAtFirstRow);
        }
    }
}

TEST_F(UniDirectionalQueryTest, OnlyTheNormalWalkGrowsWithTheResult) {
    ProbedQuery q("QWalk");
    q.setDatabase(&dm().BaseOrvalen);
    q.SQL().Add("SELECT * FROM WALK ORDER BY ID");
    const Walk kept = walk(q);
    q.setUniDirectional(true);
    const Walk forward = walk(q);

    // The rows hold what the comparison above relies on: NULLs, blobs, dates, signed NUMERIC.
    ASSERT_EQ(kept.rows.size(), size_t(kRows));
    // For K = 0 every MOD test is 0, so I, N2, D, TS, C and V are NULL, while MEMO and BIN are
    // set.
    EXPECT_EQ(kept.rows[0],
              "0|<NULL>|<NULL>|<NULL>|01/01/2020|<NULL>|00:00:00|<NULL>|<NULL>|"
              "memo 0\r\nlinha|" +
                  QString::fromUtf8("Aç") + QChar(0xFF));
    // K = 999: MOD(999, 5) = 4, so N2 = (999 - 1000) * 0.05 = -0.05, shown with a decimal comma.
    EXPECT_EQ(kept.rows[999].section('|', 2, 2), "-0,05");
    // The normal walk keeps all 2000 rows, the forward-only one just the current row.
    EXPECT_GT(kept.mostBytes, 20 * forward.mostBytes);
}

TEST_F(UniDirectionalQueryTest, WhatNeedsThePassedRowsIsRefused) {
    ProbedQuery q("QWalk");
    q.setDatabase(&dm().BaseOrvalen);
    EXPECT_FALSE(q.UniDirectional());
    q.setUniDirectional(true);
    q.SQL().Add("SELECT ID FROM WALK ORDER BY ID");
    q.Open();
    q.First();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    EXPECT_THROW(q.FetchAll(), Error);
    // Leaving forward-only mode is refused while the query is open.
    EXPECT_THROW(q.setUniDirectional(false), Error);
    q.Next();
    try {
        // Going back to the first row after Next must throw, with the query's name in the message,
        // and leave the position on row 1.
        q.First();
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("QWalk"));
    }
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    EXPECT_EQ(q.RecNo(), 1);
    q.Close();
    // Once the query is closed, switching back is accepted.
    q.setUniDirectional(false);
    EXPECT_FALSE(q.UniDirectional());

    EditableDataSet& editable = dm().DTRotas;
    // An editable data set refuses forward-only mode and stays as it was.
    EXPECT_THROW(editable.setUniDirectional(true), Error);
    EXPECT_FALSE(editable.UniDirectional());
}

}  // namespace
