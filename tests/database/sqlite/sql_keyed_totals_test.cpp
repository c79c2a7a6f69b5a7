/*
 * Stores nine rows in a fresh table, totals them with SqlKeyedTotals::sum, and has SQLite total
 * the same table as the reference. The overall pair is compared with an ungrouped query, the pairs
 * by key with a grouped one. The rows must be committed before either side reads.
 */
#include "database/sqlite/sql_keyed_totals.h"

#include "database/sqlite/database.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

// The one pass answers what GROUP BY with TOTAL() answers over odd rows:
// keys interleaved and repeated, NULL, numeric and empty keys, NULL and text
// numbers, negative and fractional amounts.
TEST(SqlKeyedTotalsTest, AnswersAsGroupingWithTotalDoes)
{
    const std::unique_ptr<Database> db = Database::open(test::testHome() + QStringLiteral("/keyed_totals.db"));
    db->transaction([](Transaction &txn) {
        // The columns have no declared type, so SQLite keeps each value as bound: the number 5 and
        // the text '5' stay different keys.
        txn.execute(QStringLiteral("CREATE TABLE moves (branch, a, b)"));
        const QList<QVariantList> rows = {
            {QStringLiteral("Head"), 100, 5},
            {QStringLiteral("Kelvanur"), -40, QVariant()},
            {QStringLiteral("Head"), 2.5, 7},
            {QVariant(), 9, 1},
            {QVariant(5), 11, 3},
            {QStringLiteral("5"), 13, QStringLiteral("4")},
            {QString(QStringLiteral("")), 17, 0},
            {QStringLiteral("Kelvanur"), QVariant(), -6},
            {QStringLiteral("Head"), QStringLiteral("12"), 1},
        };
        for (const QVariantList &row : rows)
            txn.execute(QStringLiteral("INSERT INTO moves VALUES (?, ?, ?)"), row);
    });
    // No row holds 999, so the condition keeps all nine rows and the result is comparable with the
    // unfiltered queries below.
    const SqlKeyedTotals::Result totals =
        SqlKeyedTotals::sum(*db, QStringLiteral("SELECT branch, a, b FROM moves WHERE a IS NOT ? OR a IS NULL"), {999});

    const Row all = db->rawQuery(QStringLiteral("SELECT TOTAL(a) AS a, TOTAL(b) AS b FROM moves")).value(0);
    EXPECT_DOUBLE_EQ(totals.all.first, all.value(QStringLiteral("a")).toDouble());
    EXPECT_DOUBLE_EQ(totals.all.second, all.value(QStringLiteral("b")).toDouble());
    // Rows keyed by NULL or a number count in the overall totals only. Four text keys remain, and
    // '5' totals 13 in a, not 24.
    const Rows grouped = db->rawQuery(QStringLiteral(
        "SELECT branch, TOTAL(a) AS a, TOTAL(b) AS b FROM moves WHERE typeof(branch) = 'text' GROUP BY branch"));
    ASSERT_EQ(totals.byKey.size(), grouped.size());
    for (const Row &row : grouped) {
        const QString branch = row.value(QStringLiteral("branch")).toString();
        SCOPED_TRACE(branch.toStdString());
        ASSERT_TRUE(totals.byKey.contains(branch));
        EXPECT_DOUBLE_EQ(totals.byKey.value(branch).first, row.value(QStringLiteral("a")).toDouble());
        EXPECT_DOUBLE_EQ(totals.byKey.value(branch).second, row.value(QStringLiteral("b")).toDouble());
    }
}

} // namespace
} // namespace erp
