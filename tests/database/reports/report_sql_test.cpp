// The report SQL's quick tests against the plain SQL forms they stand in for,
// on stored values of every shape.
#include "database/dashboard/dashboard_date_sql.h"
#include "database/reports/report_sql.h"
#include "database/reports/report_store_fixture.h"

namespace erp::test {
namespace {

// Both tests write the same list of dates into `probe` and let two forms of one rule judge it. The
// first compares a C++ check on the text with the SQL pattern, value by value; the second compares
// the row numbers two WHERE clauses select.
class ReportSqlTest : public ReportStoreFixture {
protected:
    // Stored dates near the plain form and far from it.
    static QVariantList dates()
    {
        QVariantList values;
        // Many of these differ from a plain date in one respect: a separator, a digit too many,
        // hour 24, minute 60, a day the month lacks. 2024 and 2000 are leap years while 2023 and
        // 1900 are not, so 29 February is tried both ways. The last text has digits outside ASCII.
        for (const char *text : {"2025-03-12",
                                 "2025-03-12T10:00",
                                 "2025-03-12 10:00",
                                 "2025-03-12T10:00:59",
                                 "2025-03-12T10:00:00.123",
                                 "2025-03-12T10:00:00.123456",
                                 "2025-03-12T10:00:00.12",
                                 "2025-03-12T10:00:00.1234567",
                                 "2025-03-12T23:59",
                                 "2025-03-12T24:00",
                                 "2025-03-12T19:60",
                                 "2025-03-12t10:00",
                                 "2025-03-12X10:00",
                                 "2025-03-12 ",
                                 " 2025-03-12",
                                 "2024-02-29",
                                 "2023-02-29",
                                 "2000-02-29",
                                 "1900-02-29",
                                 "2025-04-31",
                                 "2025-04-30",
                                 "2025-13-01",
                                 "2025-00-10",
                                 "2025-03-00",
                                 "2025-03-32",
                                 "2025-03-40",
                                 "0999-03-12",
                                 "9999-12-31",
                                 "2025/03/12",
                                 "12/03/2025",
                                 "2025-3-12",
                                 "2025-03-12T10:00+05:30",
                                 "2025-03-12T10:00:00Z",
                                 "2025-03-12T10:00:00,123",
                                 "",
                                 "-",
                                 "garbage",
                                 "२०२५-०३-१२"})
            values.append(QString::fromUtf8(text));
        // Values that are not text at all: an integer, a real and NULL.
        values << 20250312 << 2025.5 << QVariant();
        return values;
    }
    // One row per value, in the table `probe` (value, row number).
    void writeProbe(const QVariantList &values)
    {
        // `value` has no declared type, so numbers stay numbers and NULL stays NULL. The table is
        // temporary and belongs to this connection, and `n` ties a result back to its place in the
        // list.
        execute(*db, QStringLiteral("CREATE TEMP TABLE probe (n INTEGER, value)"));
        for (qsizetype i = 0; i < values.size(); ++i)
            execute(*db, QStringLiteral("INSERT INTO probe VALUES (?, ?)"), {i, values.at(i)});
    }
};

// The SQL pattern gives the expected answer here and the C++ check is the one under test.
TEST_F(ReportSqlTest, PlainDateIsThePatternTestsRegularDate)
{
    const QVariantList values = dates();
    writeProbe(values);
    // COALESCE turns the NULL that a test on a NULL value may give into 0. The cast hands the C++
    // check text for numbers too, so the integer 20250312 arrives as those eight digits.
    const Rows rows = db->rawQuery(QStringLiteral("SELECT n, COALESCE(%1, 0) AS regular, CAST(value AS TEXT) AS text "
                                                  "FROM probe ORDER BY n")
                                       .arg(DashboardDateSql::regularDate(QStringLiteral("value"))));
    ASSERT_EQ(rows.size(), values.size());
    int regular = 0;
    for (const Row &row : rows) {
        const QByteArray text = row.value(QStringLiteral("text")).toString().toUtf8();
        const bool expected = row.value(QStringLiteral("regular")).toLongLong() != 0;
        regular += expected ? 1 : 0;
        EXPECT_EQ(ReportSql::plainDate(text), expected) << text.constData();
    }
    // The table holds both kinds.
    EXPECT_GT(regular, 5);
    // With 41 values this and the check above need at least 6 regular and 6 irregular ones, so a
    // check that gives one answer for everything can't pass.
    EXPECT_LT(regular, rows.size() - 5);
}

// A row may match both parts of the two-part form, but OR returns it once, so the ordered lists of
// row numbers can be compared directly.
TEST_F(ReportSqlTest, PeriodScanTakesTheRowsOfTheTwoPartForm)
{
    writeProbe(dates());
    // Not used by name below; building a store readies the connection with the rules that report
    // SQL may call, so it comes before the queries.
    ReportStore store(*db);
    const ReportPeriod periods[] = {
        {"Today", {}, {}},
        {"Month", {}, {}},
        {"Year", {}, {}},
        {"Custom", QDate(2024, 2, 1), QDate(2025, 3, 12)},
        {"Custom", QDate(1900, 1, 1), QDate(9999, 12, 31)},
    };
    for (const ReportPeriod &period : periods) {
        const ReportFilter f =
            filter(QStringLiteral("All Branches"), QString::fromUtf8(period.name), period.from, period.to);
        const ReportClause scan = ReportSql::date(f, QStringLiteral("value"));
        const ReportClause regular = ReportSql::regularDate(f, QStringLiteral("value"));
        const ReportClause irregular = ReportSql::irregularDate(f, QStringLiteral("value"));
        // The clause text is put into the query while its values are bound, and ORDER BY makes the
        // lists comparable by position.
        const auto numbers = [this](const QString &where, const QVariantList &args) {
            QList<qint64> result;
            for (const Row &row :
                 db->rawQuery(QStringLiteral("SELECT n FROM probe WHERE %1 ORDER BY n").arg(where), args))
                result << row.value(QStringLiteral("n")).toLongLong();
            return result;
        };
        const QList<qint64> taken = numbers(scan.sql, scan.args);
        // The arguments are joined in the order of the two clauses, as they bind by position.
        EXPECT_EQ(taken, numbers(QStringLiteral("(%1) OR (%2)").arg(regular.sql, irregular.sql),
                                 regular.args + irregular.args))
            << period.name;
        // Two empty lists would be equal as well, so each period must take some row.
        EXPECT_FALSE(taken.isEmpty()) << period.name;
    }
}

} // namespace
} // namespace erp::test
