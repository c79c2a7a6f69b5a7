/*
 * Checks how a customer's bills are judged as due. receivedAmount settles what has come in,
 * dueAmount sets it against the bill's total, and dueDays gives the age; matches and ageLabel then
 * turn days and amount into a filter decision and a label. The input rows are plain maps whose
 * fields may be absent, null or stored as text, and many cases pin down what happens then. The
 * functions are called without an object, and the tests share no state.
 */
#include "models/customers/customer_due_rules.h"
#include "support/rule_rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::at;
using test::row;
using test::txt;

struct ReceivedCase {
    const char *name;
    QVariantMap bill;
    QList<QVariantMap> payments;
    double received;
};

TEST(CustomerDueRulesTest, ReceivedAmountIsTheLargestOfBillFiguresAndReceipts)
{
    const QVariantMap bill = row({{"id", 7}, {"advance_paid", 300.0}, {"received_amount", 200.0}});
    // The bill figures and the receipts may describe the same money, so the largest of
    // advance_paid, received_amount and the sum of receipts is taken, not their total. Receipts of
    // 100 and 150 make 250 and lose to the advance of 300; 200 and 150 make 350 and win. A bill
    // without an id must not pick up receipts on account, although both ids are then null.
    const QList<ReceivedCase> cases = {
        {"bill figures win",
         bill,
         {row({{"bill_id", 7}, {"amount", 100.0}}), row({{"bill_id", 7}, {"amount", 150.0}})},
         300.0},
        {"receipts win",
         bill,
         {row({{"bill_id", 7}, {"amount", 200.0}}), row({{"bill_id", 7}, {"amount", 150.0}})},
         350.0},
        {"id stored as text matches",
         bill,
         {row({{"bill_id", txt("7")}, {"amount", 250.0}}), row({{"bill_id", 7}, {"amount", 150.0}})},
         400.0},
        {"receipts of other bills and on account ignored",
         bill,
         {row({{"bill_id", 8}, {"amount", 900.0}}), row({{"bill_id", QVariant()}, {"amount", 900.0}}),
          row({{"amount", 900.0}})},
         300.0},
        {"lenient amounts",
         row({{"id", 7}, {"received_amount", txt(" 120.5 ")}}),
         {row({{"bill_id", 7}, {"amount", txt("20")}})},
         120.5},
        {"bill without id takes no receipts",
         row({{"advance_paid", 10.0}}),
         {row({{"bill_id", QVariant()}, {"amount", 500.0}})},
         10.0},
        {"nothing at all", row({{"id", 1}}), {}, 0.0},
    };
    for (const ReceivedCase &c : cases)
        EXPECT_DOUBLE_EQ(CustomerDueRules::receivedAmount(c.bill, c.payments), c.received) << c.name;
}

TEST(CustomerDueRulesTest, DueAmountUsesNetTotalAndReturnCredit)
{
    const QList<QVariantMap> payments = {row({{"bill_id", 1}, {"amount", 500.0}})};
    struct Case {
        const char *name;
        QVariantMap bill;
        double due;
    };
    // With 500 received, the first case gives 800 - 500 - 100 = 200 and the second, from the grand
    // total, 1000 - 500 - 100 = 400. A net total of 0 has to be used as it is: falling back to the
    // grand total would leave 500 due instead of 0.
    const QList<Case> cases = {
        {"after a return",
         row({{"id", 1}, {"grand_total", 1000.0}, {"net_total", 800.0}, {"return_credit_applied", 100.0}}), 200.0},
        {"without net total", row({{"id", 1}, {"grand_total", 1000.0}, {"return_credit_applied", 100.0}}), 400.0},
        {"null net total falls back", row({{"id", 1}, {"grand_total", 1000.0}, {"net_total", QVariant()}}), 500.0},
        {"net total of zero is a value", row({{"id", 1}, {"grand_total", 1000.0}, {"net_total", 0.0}}), 0.0},
        {"overpaid is never negative", row({{"id", 1}, {"grand_total", 300.0}}), 0.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(CustomerDueRules::dueAmount(c.bill, payments), c.due) << c.name;
}

TEST(CustomerDueRulesTest, DueDaysCountCalendarDaysFromDueOrBillDate)
{
    // Half past midnight shows that days are counted by calendar date: 23:59:59 the evening before
    // is 31 minutes back and still counts as one day.
    const QDateTime today = at(2025, 4, 10, 0, 30);
    struct Case {
        const char *name;
        QVariantMap bill;
        int days;
    };
    // A blank due date falls back to the bill date, but one that holds unreadable text does not,
    // and the age is then 0. Dates ahead of today give 0, not a negative number. From 2024-12-31
    // to 2025-04-10 is 31 + 28 + 31 + 10 = 100 days.
    const QList<Case> cases = {
        {"blank due date ages from bill date", row({{"due_date", txt("  ")}, {"bill_date", txt("2025-04-01")}}), 9},
        {"due date wins", row({{"due_date", txt("2025-04-05")}, {"bill_date", txt("2025-03-01")}}), 5},
        {"late time of day still one day", row({{"bill_date", txt("2025-04-09T23:59:59")}}), 1},
        {"same day", row({{"bill_date", txt("2025-04-10T18:00:00")}}), 0},
        {"tomorrow is not overdue", row({{"bill_date", txt("2025-04-11")}}), 0},
        {"day-first text does not read", row({{"bill_date", txt("05-04-2025")}}), 0},
        {"unreadable due date does not fall back", row({{"due_date", txt("soon")}, {"bill_date", txt("2025-04-01")}}),
         0},
        {"no dates", row({}), 0},
        {"across the year end", row({{"bill_date", txt("2024-12-31")}}), 100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CustomerDueRules::dueDays(c.bill, today), c.days) << c.name;
}

TEST(CustomerDueRulesTest, DueFilterTable)
{
    struct Case {
        int days;
        // A reference, so each case has to name a constant that outlives the table; a temporary
        // string would leave it dangling.
        const QString &filter;
        double due;
        bool shown;
    };
    // A due of 0.01 counts as settled and 0.02 as owed, and this is decided before the age: 40
    // days with 0.01 is not shown. Both ends of a range belong to it, so 7 and 8 fall on different
    // sides, as do 30 and 31. The filter for all transactions shows a row even with nothing due.
    const QList<Case> cases = {
        {0, CustomerDueRules::kAllTransactions, 0.0, true},
        {0, CustomerDueRules::kDue, 0.01, false},
        {0, CustomerDueRules::kDueToday, 0.01, false},
        {40, CustomerDueRules::kDue31PlusDays, 0.01, false},
        {0, CustomerDueRules::kDue, 0.02, true},
        {0, CustomerDueRules::kDueToday, 0.02, true},
        {0, CustomerDueRules::kDue1To7Days, 0.02, false},
        {1, CustomerDueRules::kDueToday, 5.0, false},
        {1, CustomerDueRules::kDue1To7Days, 5.0, true},
        {7, CustomerDueRules::kDue1To7Days, 5.0, true},
        {8, CustomerDueRules::kDue1To7Days, 5.0, false},
        {8, CustomerDueRules::kDue8To30Days, 5.0, true},
        {30, CustomerDueRules::kDue8To30Days, 5.0, true},
        {31, CustomerDueRules::kDue8To30Days, 5.0, false},
        {31, CustomerDueRules::kDue31PlusDays, 5.0, true},
        {30, CustomerDueRules::kDue31PlusDays, 5.0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CustomerDueRules::matches(c.days, c.filter, c.due), c.shown)
            << c.filter.toStdString() << " " << c.days;

    // The filter texts carry en dashes; a hyphen is just another name, which shows every due row.
    EXPECT_EQ(CustomerDueRules::kDue1To7Days, QString::fromUtf8("1\xe2\x80\x93"
                                                                "7 Days"));
    EXPECT_TRUE(CustomerDueRules::matches(40, txt("1-7 Days"), 5.0));
    // An unknown filter drops the age test but still needs an amount due.
    EXPECT_FALSE(CustomerDueRules::matches(40, txt("1-7 Days"), 0.0));
}

TEST(CustomerDueRulesTest, AgeLabel)
{
    // Zero and negative days share one label, so a bill dated ahead also reads as due today. The
    // plural stays for a single day.
    EXPECT_EQ(CustomerDueRules::ageLabel(0), txt("Due today"));
    EXPECT_EQ(CustomerDueRules::ageLabel(-3), txt("Due today"));
    EXPECT_EQ(CustomerDueRules::ageLabel(1), txt("Due 1 days"));
    EXPECT_EQ(CustomerDueRules::ageLabel(45), txt("Due 45 days"));
}

} // namespace
} // namespace erp
