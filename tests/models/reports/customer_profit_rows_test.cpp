/*
 * Checks that the rows of a customer profit report read the same whichever way they are reached:
 * by index, by iteration, as a page or as a sum. Groups are added as figures with a balance,
 * finish() puts them in order of gross profit, and the rows then read as maps of named values. The
 * second test edits rows in place and adds a group, then finishes again to show that the edits
 * survive the new order.
 */
#include "models/reports/customer_profit_rows.h"
#include "models/reports/party_report_data.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// Three groups as a period gives them: a customer with sales and service,
// a walk-in buyer whose returns outweigh the sales, and one of no revenue.
CustomerProfitReport report()
{
    // The groups are added in an order that finish() has to change, since the walk-in loss belongs
    // last. The figures go by position: id, name, mobile, invoices, sales, service, cost and gross
    // profit, with the balance as the second argument.
    CustomerProfitReport result;
    result.add({7, QStringLiteral("Asha"), QStringLiteral("9840"), 3, 900.25, 100.5, 350.1, 650.65}, 120.75);
    result.add({0, CustomerProfitReport::kWalkInName, {}, 1, -40.0, 0.0, -10.0, -30.0}, 0.0);
    result.add({9, QStringLiteral("Bala"), {}, 0, 0.005, 0.0, 0.0, 0.005}, -55.5);
    return result;
}

// The total revenue is worked out here, but the margin is passed in, so that each expected row
// states its own, including the one where it is not a plain division.
Row rowOf(qint64 id, const QString &name, const QString &mobile, qint64 invoices, double sales, double service,
          double cost, double profit, double margin, double balance)
{
    return {{QStringLiteral("customer_id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("mobile"), mobile},
            {QStringLiteral("invoice_count"), invoices},
            {QStringLiteral("sales_revenue"), sales},
            {QStringLiteral("service_revenue"), service},
            {QStringLiteral("cost"), cost},
            {QStringLiteral("gross_profit"), profit},
            {QStringLiteral("total_revenue"), sales + service},
            {QStringLiteral("profit_margin"), margin},
            {QStringLiteral("balance"), balance}};
}

TEST(CustomerProfitRowsTest, RowsAreMadeFromTheFiguresInGrossProfitOrder)
{
    CustomerProfitReport profit = report();
    profit.finish();
    // Asha's margin is 650.65 / 1000.75, about 65.02 percent. Bala's revenue of 0.005 counts as
    // none, so the margin is 0 and not 100. The walk-in loss divides two negatives, -30 / -40, and
    // so shows as 75.
    const Rows expected = {
        rowOf(7, QStringLiteral("Asha"), QStringLiteral("9840"), 3, 900.25, 100.5, 350.1, 650.65,
              650.65 / (900.25 + 100.5) * 100.0, 120.75),
        rowOf(9, QStringLiteral("Bala"), {}, 0, 0.005, 0.0, 0.0, 0.005, 0.0, -55.5),
        rowOf(0, CustomerProfitReport::kWalkInName, {}, 1, -40.0, 0.0, -10.0, -30.0, 75.0, 0.0),
    };
    ASSERT_EQ(profit.rows.size(), expected.size());
    EXPECT_EQ(Rows(profit.rows), expected);
    qsizetype index = 0;
    for (const Row &row : profit.rows)
        EXPECT_EQ(row, expected.at(index++)) << "row " << index;
    EXPECT_EQ(profit.rows.first(), expected.first());
    EXPECT_EQ(profit.rows.last(), expected.last());
    // value() answers an index outside the rows, on either side, with an empty row.
    EXPECT_EQ(profit.rows.value(3), Row());
    EXPECT_EQ(profit.rows.value(-1), Row());
    EXPECT_DOUBLE_EQ(profit.revenue, 900.25 + 100.5 - 40.0 + 0.005);
    EXPECT_DOUBLE_EQ(profit.cost, 340.1);

    // A page at a time, as the table reads them.
    const struct {
        // A limit of -1 means all rows from the offset on. A page past the end is empty, one that
        // runs over the end is cut short, and a negative offset starts at the first row.
        qsizetype offset;
        qsizetype limit;
        Rows rows;
    } pages[] = {
        {0, -1, expected}, {0, 2, expected.mid(0, 2)},  {1, 1, expected.mid(1, 1)}, {2, 5, expected.mid(2)},
        {3, 1, {}},        {-2, 1, expected.mid(0, 1)},
    };
    for (const auto &page : pages)
        EXPECT_EQ(profit.rows.page(page.offset, page.limit), page.rows) << page.offset << "+" << page.limit;
}

TEST(CustomerProfitRowsTest, SumsAreThoseOfTheRowsBeforeAndAfterAnEdit)
{
    CustomerProfitReport profit = report();
    profit.finish();
    // Adds in row order, as the exact comparison below needs: doubles added in another order can
    // differ in the last digits.
    const auto sumOfRows = [](const Rows &rows, const QString &key) {
        double total = 0.0;
        for (const Row &row : rows)
            total += row.value(key).toDouble();
        return total;
    };
    const QStringList keys = {QStringLiteral("total_revenue"),   QStringLiteral("cost"),
                              QStringLiteral("gross_profit"),    QStringLiteral("sales_revenue"),
                              QStringLiteral("service_revenue"), QStringLiteral("balance"),
                              QStringLiteral("profit_margin"),   QStringLiteral("invoice_count")};
    for (const QString &key : keys)
        EXPECT_EQ(profit.rows.sum(key), sumOfRows(profit.rows, key)) << key.toStdString();

    // An edit in place holds: every read after it sees it, and so does a
    // group added later and the order.
    profit.rows[1][QStringLiteral("gross_profit")] = 1000.0;
    // The new cost is text, which the sum must still read as a number. It replaces the walk-in
    // cost of -10, so the costs come to 350.1 + 0 + 12.5.
    profit.rows[2][QStringLiteral("cost")] = QStringLiteral("12.5");
    EXPECT_EQ(profit.rows.at(1).value(QStringLiteral("gross_profit")).toDouble(), 1000.0);
    EXPECT_EQ(profit.rows.sum(QStringLiteral("cost")), 350.1 + 0.0 + 12.5);
    // A group added after finish() stays at the end until finish() is called again.
    profit.add({11, QStringLiteral("Chitra"), {}, 1, 20.0, 0.0, 5.0, 15.0}, 0.0);
    ASSERT_EQ(profit.rows.size(), 4);
    EXPECT_EQ(profit.rows.last().value(QStringLiteral("name")).toString(), QStringLiteral("Chitra"));
    profit.finish();
    QStringList names;
    for (const Row &row : profit.rows)
        names << row.value(QStringLiteral("name")).toString();
    // The edited profit of 1000 now puts Bala ahead of Asha. The walk-in row stays last at -30,
    // because changing its cost did not recalculate its profit.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Bala"), QStringLiteral("Asha"), QStringLiteral("Chitra"),
                                  CustomerProfitReport::kWalkInName}));
    EXPECT_EQ(profit.rows.sum(QStringLiteral("gross_profit")), 1000.0 + 650.65 + 15.0 - 30.0);
}

} // namespace
} // namespace erp
