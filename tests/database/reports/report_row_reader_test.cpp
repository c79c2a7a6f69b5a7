// The column reader's branch, period and status tests against the report
// rules applied to each stored value, over values of every odd kind.
#include "database/reports/report_row_reader.h"
#include "database/reports/report_store_fixture.h"
#include "database/sqlite/statement.h"
#include "models/reports/report_row_rules.h"

namespace erp::test {
namespace {

// The suite adds nothing to the fixture; it takes over its database, its filter builder and its
// text helper, and SetUp runs anew for each test.
class ReportRowReaderTest : public ReportStoreFixture {};

// Writes the odd values once, then reads them back under 3 branches and 6 periods, which makes 18
// filters over 21 rows. Each answer the reader gives from the open cursor is compared with the
// rule applied to the same stored value.
TEST_F(ReportRowReaderTest, EveryTestAgreesWithTheRuleOnEachStoredValue)
{
    db->transaction([](Transaction &txn) {
        // Columns without a declared type get no text or numeric affinity in SQLite, so the
        // integer 7 and the text "9" each keep the storage class they were written with.
        txn.execute(QStringLiteral("CREATE TABLE odd_rows (day, branch, status, amount, ref)"));
    });
    const QVariantList days = {t("2025-03-12"),
                               t("2025-03-12 23:59"),
                               t("2025-03-11T10:00:00.000"),
                               t("2025-03-01T00:00:00.123456"),
                               t("2025-02-28"),
                               t("2024-04-01"),
                               t("2025-03-31"),
                               t("2025-04-01 00:00:00"),
                               t("2025-03-12T10:00:00+05:30"),
                               t("2025-03-12T23:30:00Z"),
                               t("12/03/2025"),
                               t("12-03-2025"),
                               t(" 2025-03-12 "),
                               t("2025-03-12 24:00"),
                               t("2025-02-30"),
                               t("20250312"),
                               t("not recorded"),
                               t(""),
                               QVariant(),
                               QVariant(20250312),
                               QVariant(2025.5)};
    const QVariantList branches = {t("Main"), t("South"), t(""), t("main"), QVariant(), QVariant(7)};
    const QVariantList statuses = {t("ACTIVE"), t(" cancelled "), t("CANCELLED"), t("Paid"), QVariant()};
    const QVariantList amounts = {QVariant(12.5), QVariant(3), t(" 40 rupees"), t("1e3x"), QVariant()};
    // The shorter lists repeat by remainder, which mixes the kinds. Row 7 gets branch 7 % 6 = 1
    // (South) and status 7 % 5 = 2 (CANCELLED); its ref is the integer 7, since multiples of 3 get
    // the text "9" instead.
    for (qsizetype i = 0; i < days.size(); ++i) {
        execute(*db, QStringLiteral("INSERT INTO odd_rows VALUES (?, ?, ?, ?, ?)"),
                {days.at(i), branches.at(i % branches.size()), statuses.at(i % statuses.size()),
                 amounts.at(i % amounts.size()), i % 3 == 0 ? QVariant(t("9")) : QVariant(i)});
    }

    // Custom brings its own days; the named periods leave both null and depend on the filter's
    // fixed today.
    const ReportPeriod periods[] = {
        {"Today", {}, {}}, {"Week", {}, {}}, {"Month", {}, {}},
        {"Year", {}, {}},  {"All", {}, {}},  {"Custom", QDate(2025, 3, 1), QDate(2025, 3, 11)},
    };
    for (const char *branch : {"All Branches", "Main", "South"}) {
        for (const ReportPeriod &period : periods) {
            const ReportFilter f =
                filter(QString::fromUtf8(branch), QString::fromUtf8(period.name), period.from, period.to);
            // One reader serves all rows of a filter, so its answer for a row must not depend on
            // the rows read before.
            ReportRowReader read(f);
            Statement rows(*db, QStringLiteral("SELECT day, branch, status, amount, ref FROM odd_rows"));
            while (rows.next()) {
                const QVariant day = rows.value(0);
                const std::string who = std::string(branch) + "/" + period.name + " " + day.toString().toStdString();
                const bool rule = ReportFilterRules::dateMatches(f, day);
                EXPECT_EQ(read.inPeriod(rows, 0), rule) << who;
                EXPECT_EQ(read.day(rows, 0).inPeriod, rule) << who;
                // Readability is checked apart from the period, because a day that reads as no
                // date can still count where the period sets no limit.
                EXPECT_EQ(read.day(rows, 0).reads, ReportRowRules::day(day).has_value()) << who;
                EXPECT_EQ(read.inPeriod(day), rule) << who << " as a value";
                EXPECT_EQ(read.branch(rows, 1), ReportFilterRules::branchMatches(f, rows.value(1))) << who;
                EXPECT_EQ(read.active(rows, 2), ReportRowRules::active(rows.value(2))) << who;
                EXPECT_EQ(ReportRowReader::number(rows, 3), ReportRowRules::n(rows.value(3))) << who;
                EXPECT_EQ(ReportRowReader::id(rows, 4), ReportRowRules::id(rows.value(4))) << who;
            }
        }
    }
}

} // namespace
} // namespace erp::test
