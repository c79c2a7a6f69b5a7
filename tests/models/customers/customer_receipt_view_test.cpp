/*
 * Checks how receipts with no payment of their own are derived from bills and older history rows.
 * reconcile() returns the recorded payments first, then derived rows that fill the gap between
 * what a bill says was paid and what its payments add up to. History rows explain the gap first,
 * and what they leave open becomes one row for the bill itself. Each derived row names its origin
 * in _derived_source, which the tests use to tell the two kinds apart.
 */
#include "models/customers/customer_receipt_view.h"
#include "support/rule_rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::row;
using test::txt;

// Entries in more go in last and replace a default with the same key. The UPI default differs from
// the Cheque of history(), so a test can tell where a derived row took its mode from.
QVariantMap billWith(qint64 id, std::initializer_list<std::pair<const char *, QVariant>> more)
{
    QVariantMap map = row({{"id", id},
                           {"bill_number", txt("BILL-%1").arg(id)},
                           {"bill_status", txt("ACTIVE")},
                           {"customer_id", 42},
                           {"branch", txt("Head Office")},
                           {"financial_year", txt("2024-25")},
                           {"bill_date", txt("2025-01-10")},
                           {"payment_mode", txt("UPI")}});
    for (const auto &[key, value] : more)
        map.insert(QString::fromUtf8(key), value);
    return map;
}

// The bill id is a QVariant because one case passes it as text.
QVariantMap history(qint64 id, const QVariant &billId, const QVariant &amount, const char *date)
{
    return row({{"id", id},
                {"bill_id", billId},
                {"payment_amount", amount},
                {"payment_date", txt(date)},
                {"payment_mode", txt("Cheque")}});
}

TEST(CustomerReceiptViewTest, HistoryRowsExplainTheGapNewestFirst)
{
    const QList<QVariantMap> payments = {row({{"id", 1}, {"bill_id", 3}, {"amount", 600.0}})};
    // The two paid fields are not added up: the bill counts as 1000 paid, not 1200. With 600
    // recorded the gap is 400, so the newest history row takes its full 300 and the older one only
    // the 100 still open.
    const QList<QVariantMap> bills = {billWith(3, {{"advance_paid", 1000.0}, {"received_amount", 200.0}})};
    const QList<QVariantMap> rows = {history(5, 3, 300.0, "2025-01-11"), history(9, 3, 300.0, "2025-01-12")};

    const QList<QVariantMap> result = CustomerReceiptView::reconcile(payments, bills, rows);
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result.at(0), payments.at(0));

    const QVariantMap &newest = result.at(1);
    EXPECT_DOUBLE_EQ(newest.value(txt("amount")).toDouble(), 300.0);
    EXPECT_EQ(newest.value(txt("_derived_source")).toString(), txt("history:9"));
    // Date and mode are the history row's own; customer, branch, year and bill number come from
    // the bill.
    EXPECT_EQ(newest.value(txt("payment_date")).toString(), txt("2025-01-12"));
    EXPECT_EQ(newest.value(txt("payment_mode")).toString(), txt("Cheque"));
    EXPECT_EQ(newest.value(txt("bill_id")).toLongLong(), 3);
    EXPECT_EQ(newest.value(txt("customer_id")).toLongLong(), 42);
    EXPECT_EQ(newest.value(txt("branch")).toString(), txt("Head Office"));
    EXPECT_EQ(newest.value(txt("financial_year")).toString(), txt("2024-25"));
    EXPECT_EQ(newest.value(txt("receipt_number")).toString(), txt("BILL-3"));
    EXPECT_EQ(newest.value(txt("reference_number")).toString(), txt("BILL-3"));
    EXPECT_EQ(newest.value(txt("notes")).toString(), txt("Legacy invoice receipt (read-only)"));

    EXPECT_DOUBLE_EQ(result.at(2).value(txt("amount")).toDouble(), 100.0);
    EXPECT_EQ(result.at(2).value(txt("_derived_source")).toString(), txt("history:5"));
}

TEST(CustomerReceiptViewTest, BillRowDatedByPaymentDateWhenItReads)
{
    // A payment date that can be read is kept as typed, not rewritten to ISO form. The others give
    // way to the bill_date of billWith(), 2025-01-10; 31-02-2025 has the right shape, but there is
    // no such day.
    struct Case {
        const char *name;
        QVariant paymentDate;
        const char *expectedDate;
    };
    const QList<Case> cases = {
        {"iso date", txt("2025-01-15"), "2025-01-15"},
        {"iso date-time", txt("2025-01-15T09:30:00"), "2025-01-15T09:30:00"},
        {"day first", txt("15-01-2025"), "15-01-2025"},
        {"day first, slashes", txt("15/01/2025"), "15/01/2025"},
        {"short day first", txt("5-1-2025"), "5-1-2025"},
        {"impossible date", txt("31-02-2025"), "2025-01-10"},
        {"dash", txt("-"), "2025-01-10"},
        {"null text", txt("NULL"), "2025-01-10"},
        {"missing", QVariant(), "2025-01-10"},
    };
    for (const Case &c : cases) {
        const QVariantMap b = billWith(11, {{"received_amount", 500.0}, {"payment_date", c.paymentDate}});
        const QList<QVariantMap> result = CustomerReceiptView::reconcile({}, {b}, {});
        ASSERT_EQ(result.size(), 1) << c.name;
        EXPECT_DOUBLE_EQ(result.first().value(txt("amount")).toDouble(), 500.0) << c.name;
        EXPECT_EQ(result.first().value(txt("_derived_source")).toString(), txt("bill:11")) << c.name;
        EXPECT_EQ(result.first().value(txt("payment_date")).toString(), txt(c.expectedDate)) << c.name;
        EXPECT_EQ(result.first().value(txt("payment_mode")).toString(), txt("UPI")) << c.name;
    }

    // All the bills in one reading, each date twice in a row and then all
    // again: a date judged for one bill is judged the same for the next.
    QList<QVariantMap> bills;
    QList<const char *> expected;
    for (int round = 0; round < 2; ++round) {
        for (const Case &c : cases) {
            for (int twice = 0; twice < 2; ++twice) {
                // The size is read before the append, so 9 cases, twice each in 2 rounds, give
                // bills 100 to 135 and result row i must come from bill 100 + i.
                bills << billWith(100 + bills.size(), {{"received_amount", 500.0}, {"payment_date", c.paymentDate}});
                expected << c.expectedDate;
            }
        }
    }
    const QList<QVariantMap> result = CustomerReceiptView::reconcile({}, bills, {});
    ASSERT_EQ(result.size(), bills.size());
    for (qsizetype i = 0; i < result.size(); ++i) {
        EXPECT_EQ(result.at(i).value(txt("payment_date")).toString(), txt(expected.at(i))) << i;
        EXPECT_EQ(result.at(i).value(txt("_derived_source")).toString(), txt("bill:%1").arg(100 + i)) << i;
    }
}

TEST(CustomerReceiptViewTest, BillsThatAddNothing)
{
    // Bill 1 is cancelled despite case and blanks, so even its history row is left out. Bill 2 has
    // 700 recorded against 500, bill 4 lacks only 0.0000005, which is tolerated, and bill 5 names
    // no paid amount.
    const QList<QVariantMap> payments = {row({{"bill_id", 2}, {"amount", 700.0}}),
                                         row({{"bill_id", 4}, {"amount", 499.9999995}})};
    const QList<QVariantMap> bills = {
        billWith(1, {{"bill_status", txt(" cancelled ")}, {"received_amount", 900.0}}),
        billWith(2, {{"received_amount", 500.0}}),
        billWith(4, {{"received_amount", 500.0}}),
        billWith(5, {}),
    };
    const QList<QVariantMap> rows = {history(1, 1, 900.0, "2025-01-11"), history(2, 2, 100.0, "2025-01-11")};
    const QList<QVariantMap> result = CustomerReceiptView::reconcile(payments, bills, rows);
    EXPECT_EQ(result, payments);
}

TEST(CustomerReceiptViewTest, HistoryRowsWithoutMoneyAndOtherBillsAreIgnored)
{
    const QList<QVariantMap> bills = {billWith(6, {{"advance_paid", 250.0}, {"payment_mode", QVariant()}})};
    // Only row 3 counts, as its text id still matches bill 6: zero and negative amounts explain
    // nothing, and bill 7 is not in the list. It covers 100 of the 250, which leaves 150 for the
    // bill's own row.
    const QList<QVariantMap> rows = {history(20, 6, 0.0, "2025-01-11"), history(21, 6, -50.0, "2025-01-11"),
                                     history(22, 7, 100.0, "2025-01-11"), history(3, txt("6"), 100.0, "2025-01-11")};
    const QList<QVariantMap> result = CustomerReceiptView::reconcile({}, bills, rows);
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result.at(0).value(txt("_derived_source")).toString(), txt("history:3"));
    EXPECT_DOUBLE_EQ(result.at(0).value(txt("amount")).toDouble(), 100.0);
    EXPECT_EQ(result.at(1).value(txt("_derived_source")).toString(), txt("bill:6"));
    EXPECT_DOUBLE_EQ(result.at(1).value(txt("amount")).toDouble(), 150.0);
    // The null mode replaced the UPI default, so the row falls back to Cash.
    EXPECT_EQ(result.at(1).value(txt("payment_mode")).toString(), txt("Cash"));
}

} // namespace
} // namespace erp
