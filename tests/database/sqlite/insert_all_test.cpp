#include "database/sqlite/database.h"
#include "database/sqlite/full_scan_counter.h"
#include "support/test_environment.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

class InsertAllTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = Database::open(test::testHome() + QStringLiteral("/insert-all.db"));
        db->transaction([](Transaction &txn) {
            txn.execute(QStringLiteral("CREATE TABLE lines (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                       "unit TEXT DEFAULT 'NOS', rate REAL)"));
        });
    }

    Rows lines() const { return db->rawQuery(QStringLiteral("SELECT id, name, unit, rate FROM lines ORDER BY id")); }

    std::unique_ptr<Database> db;
};

QVariantMap line(const char *name, const QVariant &rate, const char *unit = nullptr)
{
    QVariantMap row{{QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("rate"), rate}};
    if (unit)
        row.insert(QStringLiteral("unit"), QString::fromLatin1(unit));
    return row;
}

// A run of rows with the same keys is one statement; a row with other keys
// starts the next, so a missing key still takes the column's default and
// the rows keep their order.
TEST_F(InsertAllTest, RowsKeepTheirOrderValuesAndDefaultsInOneStatementARun)
{
    qint64 statements = 0;
    db->transaction([&](Transaction &txn) {
        FullScanCounter counter(txn);
        txn.insertAll(QStringLiteral("lines"), {line("camera", 1500.0, "BOX"), line("dvr", 4200.5, "NOS"),
                                                line("cable", 12.0), line("fitting", 250.0, "JOB")});
        statements = counter.statements();
    });
    EXPECT_EQ(statements, 3);
    const Rows rows = lines();
    ASSERT_EQ(rows.size(), 4);
    const QList<std::tuple<const char *, const char *, double>> expected{
        {"camera", "BOX", 1500.0}, {"dvr", "NOS", 4200.5}, {"cable", "NOS", 12.0}, {"fitting", "JOB", 250.0}};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto &[name, unit, rate] = expected[i];
        EXPECT_EQ(rows[i].value(QStringLiteral("id")).toLongLong(), i + 1);
        EXPECT_EQ(rows[i].value(QStringLiteral("name")).toString(), QLatin1String(name));
        EXPECT_EQ(rows[i].value(QStringLiteral("unit")).toString(), QLatin1String(unit));
        EXPECT_DOUBLE_EQ(rows[i].value(QStringLiteral("rate")).toDouble(), rate);
    }
}

// One bad row fails its whole statement and, thrown out of the
// transaction, every row written before it.
TEST_F(InsertAllTest, ARowTheTableRefusesFailsTheInsertAndLeavesNothing)
{
    QVariantMap nameless = line("x", 1.0);
    nameless.insert(QStringLiteral("name"), QVariant());
    EXPECT_THROW(db->transaction([&](Transaction &txn) {
        txn.insertAll(QStringLiteral("lines"), {line("camera", 1500.0), nameless, line("dvr", 10.0)},
                      ConflictAlgorithm::Abort);
    }),
                 DatabaseError);
    EXPECT_TRUE(lines().isEmpty());
}

} // namespace
} // namespace erp
