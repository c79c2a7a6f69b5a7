/*
 * Checks the loan report's arithmetic against rows built by hand. Loans and payments start as
 * column maps, pass through the report's own filtering steps, and then feed the summary or the
 * month table, whose results are compared with figures worked out in advance. Today is a fixed
 * date passed into the calls. Summary amounts are compared as rupee text, while month rows hold
 * hundredths of a rupee, so 850 rupees is 85000.
 */
#include "models/loans/loan_report.h"

#include "support/rule_rows.h"
#include "utils/iso_date.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::row;

// The day the tests pass as today. Being in December, its month ends in the next year, at 1
// January 2027. The EMI tests place their due dates around it, so changing it shifts their
// expected figures.
const QDate kToday(2026, 12, 20);

// Starts from a loan with nothing repaid, so the outstanding principal equals the total. Nothing
// here recomputes one from the other: a test that changes the paid principal must set the
// outstanding one too. EMI amount, next EMI date, tenure and rate are absent until a test inserts
// them.
QVariantMap loan(qint64 id, double total, const QString &loanDate, const QString &status = QStringLiteral("ACTIVE"))
{
    return row({{"id", id},
                {"loan_name", QStringLiteral("Loan %1").arg(id)},
                {"branch", QStringLiteral("Head Office")},
                {"loan_date", loanDate},
                {"total_principal", total},
                {"opening_principal_paid", 0},
                {"principal_paid", 0},
                {"outstanding_principal", total},
                {"total_interest_paid", 0},
                {"loan_status", status}});
}

// Derives the total from principal and interest, so 90 and 10 give 100 and the amounts cannot
// disagree. The date stays text, which lets a test pass an unreadable one.
QVariantMap payment(qint64 loanId, const QString &date, double principal, double interest,
                    const QString &type = QStringLiteral("EMI PAYMENT"),
                    const QString &status = QStringLiteral("ACTIVE"), const QString &kind = QStringLiteral("PAYMENT"))
{
    return row({{"loan_id", loanId},
                {"payment_date", date},
                {"payment_type", type},
                {"principal_amount", principal},
                {"interest_amount", interest},
                {"total_amount", principal + interest},
                {"payment_status", status},
                {"entry_kind", kind}});
}

// Looks a figure up by label, so checks on one amount do not depend on list order. An unknown
// label records a failure without stopping the test, and the empty string returned makes the
// caller's comparison with an amount fail as well.
QString figure(const QList<LoanReport::Figure> &figures, const QString &label)
{
    for (const LoanReport::Figure &f : figures) {
        if (f.label == label)
            return f.value;
    }
    ADD_FAILURE() << "no figure " << label.toStdString();
    return {};
}

// Fills in every field whatever the period, so a test can pass values that must be ignored. A
// financial year is named by the year it starts in: 2025 means April 2025 to March 2026.
LoanReport::Filter filterOf(const QString &period, int month = 12, int year = 2026, int fy = 2026)
{
    LoanReport::Filter filter;
    filter.period = period;
    filter.month = month;
    filter.year = year;
    filter.financialYear = fy;
    return filter;
}

// The end of a range is exclusive: it is the midnight that opens the next period, so February 2024
// ends at 1 March and the leap day is covered.
TEST(LoanReportTest, PeriodsCoverWholeMonthsFromLocalMidnight)
{
    struct Case {
        const char *name;
        LoanReport::Filter filter;
        QDateTime start;
        QDateTime end;
        const char *label;
        int slices;
    };
    // The first case passes March 2020 yet expects December 2026, because the current month comes
    // from today and not from the filter. In the last one the label keeps two digits of the second
    // year: 2099 + 1 = 2100 becomes 00.
    const Case cases[] = {
        {"this month", filterOf(LoanReport::kThisMonth, 3, 2020, 2020), test::at(2026, 12, 1), test::at(2027, 1, 1),
         "This Month", 1},
        {"a chosen month", filterOf(LoanReport::kMonth, 2, 2024), test::at(2024, 2, 1), test::at(2024, 3, 1),
         "February 2024", 1},
        {"December rolls into January", filterOf(LoanReport::kMonth, 12, 2025), test::at(2025, 12, 1),
         test::at(2026, 1, 1), "December 2025", 1},
        {"financial year", filterOf(LoanReport::kFinancialYear, 1, 2026, 2025), test::at(2025, 4, 1),
         test::at(2026, 4, 1), "FY 2025-26", 12},
        {"financial year across a century", filterOf(LoanReport::kFinancialYear, 1, 2026, 2099), test::at(2099, 4, 1),
         test::at(2100, 4, 1), "FY 2099-00", 12},
    };
    for (const Case &c : cases) {
        const LoanReport::Range range = LoanReport::selectedRange(c.filter, kToday);
        EXPECT_EQ(range.start, c.start) << c.name;
        EXPECT_EQ(range.end, c.end) << c.name;
        EXPECT_EQ(LoanReport::periodLabel(c.filter), QString::fromUtf8(c.label)) << c.name;
        EXPECT_EQ(LoanReport::monthRanges(range).size(), c.slices) << c.name;
    }
    EXPECT_EQ(LoanReport::financialYearOf(QDate(2026, 3, 31)), 2025);
    EXPECT_EQ(LoanReport::financialYearOf(QDate(2026, 4, 1)), 2026);

    // A range that does not start on the first is clipped, not widened.
    const QList<LoanReport::Range> clipped =
        LoanReport::monthRanges({test::at(2026, 1, 15, 10), test::at(2026, 3, 10)});
    // Stops the test on a wrong count, because first() and last() need a non-empty list. The slice
    // between the two checked below is the whole of February.
    ASSERT_EQ(clipped.size(), 3);
    EXPECT_EQ(clipped.first().start, test::at(2026, 1, 15, 10));
    EXPECT_EQ(clipped.first().end, test::at(2026, 2, 1));
    EXPECT_EQ(clipped.last().start, test::at(2026, 3, 1));
    EXPECT_EQ(clipped.last().end, test::at(2026, 3, 10));
}

// Compares two readings of the same text: the direct one from string to number and the full one
// through a QDateTime. The full parse supplies the expected answer, so both must agree on whether
// a text is a date at all and, if it is, on the exact stamp.
TEST(LoanReportTest, StoredDatesReadAsTheFullIsoReadingReadsThem)
{
    const char *const texts[] = {
        "2026-12-20",
        "2026-12-20T14:05",
        "2026-12-20T14:05:09",
        "2026-12-20 14:05:09.250",
        "2026-12-20T14:05:09.250417",
        "2026-12-20T14:05:09.2",
        " 2026-12-20T00:00:00.000 ",
        "2026-12-20T24:00",
        "20261220",
        "2026-12-20T14:05:09Z",
        "2026-12-20T14:05:09.250+05:30",
        "2026-02-30",
        "2026-12-20T25:00",
        "2026-12-20T14:60",
        "2026-12-20X14:05:09",
        "2026-12-20T14:05:09.25x",
        "someday",
        "",
    };
    for (const char *raw : texts) {
        const QString text = QString::fromUtf8(raw);
        const std::optional<QDateTime> full = IsoDate::parseDateTime(text);
        const std::optional<qint64> fast = LoanReport::stampOf(text);
        // This has to be fatal: if only the full reading succeeded, the comparison below would
        // dereference an empty optional.
        ASSERT_EQ(fast.has_value(), full.has_value()) << raw;
        if (full) {
            EXPECT_EQ(*fast, LoanReport::stampOf(*full)) << raw;
        }
    }
    // One running scale: a later moment is a larger stamp across days.
    EXPECT_LT(*LoanReport::stampOf(QStringLiteral("2026-12-20T23:59:59.999")),
              *LoanReport::stampOf(QStringLiteral("2026-12-21")));
}

TEST(LoanReportTest, BranchNamesAreTrimmedAndKeptOnce)
{
    // With no usable name, whether there are no rows or just blank and null ones, the list falls
    // back to Head Office.
    EXPECT_EQ(LoanReport::branchNames({}), QStringList{QStringLiteral("Head Office")});
    EXPECT_EQ(
        LoanReport::branchNames({row({{"branch_name", QStringLiteral("  ")}}), row({{"branch_name", QVariant()}})}),
        QStringList{QStringLiteral("Head Office")});
    // Town comes twice, once with spaces, and is kept once. The expected order is that of first
    // appearance, not alphabetical.
    EXPECT_EQ(LoanReport::branchNames({row({{"branch_name", QStringLiteral(" Town ")}}),
                                       row({{"branch_name", QStringLiteral("")}}),
                                       row({{"branch_name", QStringLiteral("Head Office")}}),
                                       row({{"branch_name", QStringLiteral("Town")}})}),
              (QStringList{QStringLiteral("Town"), QStringLiteral("Head Office")}));
}

TEST(LoanReportTest, FiltersPickLoansAndOnlyRepaymentsCount)
{
    // Outer spaces and lower case are put in the stored text, so the filters below find this loan
    // under Town and CLOSED only if they trim it and ignore the case of the status.
    QVariantMap closed = loan(2, 300, QStringLiteral("2026-01-10T09:00:00.000"), QStringLiteral(" closed "));
    closed.insert(QStringLiteral("branch"), QStringLiteral(" Town "));
    closed.insert(QStringLiteral("principal_paid"), 300);
    closed.insert(QStringLiteral("outstanding_principal"), 0);
    const Rows loans = {loan(1, 1000, QStringLiteral("2026-01-10T09:00:00.000")), closed};

    EXPECT_EQ(LoanReport::reportLoans(loans, LoanReport::kAll, LoanReport::kAll).size(), 2);
    EXPECT_EQ(LoanReport::reportLoans(loans, QStringLiteral("Town"), LoanReport::kAll).size(), 1);
    EXPECT_EQ(LoanReport::reportLoans(loans, LoanReport::kAll, QStringLiteral("CLOSED")).size(), 1);
    EXPECT_TRUE(LoanReport::reportLoans(loans, QStringLiteral("Town"), QStringLiteral("ACTIVE")).isEmpty());

    struct Case {
        const char *name;
        QVariantMap payment;
        bool counts;
    };
    // A disbursement is known by its kind or by its type, and one sign is enough: the first such
    // case has the type X, the second keeps the default kind PAYMENT. The last row is a valid
    // repayment, but of loan 9, which is not among the loans.
    const Case cases[] = {
        {"active EMI", payment(1, QStringLiteral("2026-12-05"), 90, 10), true},
        {"cancelled",
         payment(1, QStringLiteral("2026-12-05"), 90, 10, QStringLiteral("EMI PAYMENT"), QStringLiteral(" cancelled ")),
         false},
        {"disbursement by kind",
         payment(1, QStringLiteral("2026-12-05"), 0, 0, QStringLiteral("X"), QStringLiteral("ACTIVE"),
                 QStringLiteral("disbursement")),
         false},
        {"disbursement by type", payment(1, QStringLiteral("2026-12-05"), 0, 0, QStringLiteral("loan disbursement")),
         false},
        {"another loan's", payment(9, QStringLiteral("2026-12-05"), 90, 10), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LoanReport::reportPayments(loans, LoanReport::paymentsOf({c.payment})).size(), c.counts ? 1 : 0)
            << c.name;
    }

    // Status "ACTIVE": the closed loan counts nowhere.
    const Rows active = LoanReport::reportLoans(loans, LoanReport::kAll, QStringLiteral("ACTIVE"));
    const QList<LoanReport::Figure> figures = LoanReport::summary(filterOf(LoanReport::kThisMonth), active, {}, kToday);
    EXPECT_EQ(figure(figures, QStringLiteral("Total Loan Amount")), QStringLiteral("₹1000.00"));
    EXPECT_EQ(figure(figures, QStringLiteral("Active Loan Count")), QStringLiteral("1"));
    EXPECT_EQ(figure(figures, QStringLiteral("Closed Loan Count")), QStringLiteral("0"));
}

// The overall totals come from amounts stored on the loans, the FY figures from dated payments, so
// the two need not agree: principal paid is 800.50 overall but 150 for the period.
TEST(LoanReportTest, SummaryAddsUpLoansAndThePeriodsPayments)
{
    QVariantMap first = loan(1, 1000, QStringLiteral("2025-01-10T09:00:00.000"));
    first.insert(QStringLiteral("principal_paid"), 300.5);
    first.insert(QStringLiteral("outstanding_principal"), 699.5);
    first.insert(QStringLiteral("total_interest_paid"), 40.25);
    QVariantMap second = loan(2, 500, QStringLiteral("2025-01-10T09:00:00.000"), QStringLiteral("CLOSED"));
    second.insert(QStringLiteral("principal_paid"), 500);
    second.insert(QStringLiteral("outstanding_principal"), 0);
    const Rows loans = {first, second};
    // The payments probe the edges of 1 April 2025 to 1 April 2026: one at the first instant, one
    // in the last minute, one at the instant it ends, and one without a readable date. The part
    // payment counts along with the EMI: 110 + 55 = 165.
    const QList<LoanReport::Payment> payments = LoanReport::reportPayments(
        loans, LoanReport::paymentsOf(
                   {payment(1, QStringLiteral("2025-04-01T00:00:00.000"), 100, 10),
                    payment(1, QStringLiteral("2026-03-31T23:59:00.000"), 50, 5, QStringLiteral("PART PAYMENT")),
                    payment(2, QStringLiteral("2026-04-01T00:00:00.000"), 500, 0, QStringLiteral("FULL SETTLEMENT")),
                    payment(1, QStringLiteral("not a date"), 70, 7)}));

    const QList<LoanReport::Figure> figures =
        LoanReport::summary(filterOf(LoanReport::kFinancialYear, 1, 2026, 2025), loans, payments, kToday);
    // Comparing the whole list fixes the order and number of figures too. Three labels contain the
    // period's own label.
    QStringList labels;
    for (const LoanReport::Figure &f : figures)
        labels.append(f.label);
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("Total Loan Amount"), QStringLiteral("Total Principal Paid"),
                           QStringLiteral("Total Interest Paid"), QStringLiteral("Total Paid incl. Interest"),
                           QStringLiteral("Balance Loan Amount"), QStringLiteral("FY 2025-26 Paid"),
                           QStringLiteral("FY 2025-26 Interest Expense"), QStringLiteral("FY 2025-26 Principal Paid"),
                           QStringLiteral("This Month EMI Payable"), QStringLiteral("Active Loan Count"),
                           QStringLiteral("Closed Loan Count")}));
    // The closed loan counts in these totals as well: 1000 + 500 lent, 300.50 + 500 repaid, 699.50
    // + 0 still owed. With interest, 800.50 + 40.25 = 840.75 is paid.
    EXPECT_EQ(figure(figures, QStringLiteral("Total Loan Amount")), QStringLiteral("₹1500.00"));
    EXPECT_EQ(figure(figures, QStringLiteral("Total Principal Paid")), QStringLiteral("₹800.50"));
    EXPECT_EQ(figure(figures, QStringLiteral("Total Interest Paid")), QStringLiteral("₹40.25"));
    EXPECT_EQ(figure(figures, QStringLiteral("Total Paid incl. Interest")), QStringLiteral("₹840.75"));
    EXPECT_EQ(figure(figures, QStringLiteral("Balance Loan Amount")), QStringLiteral("₹699.50"));
    // 1 April at midnight is inside, the next 1 April outside; an
    // unreadable date counts nowhere.
    EXPECT_EQ(figure(figures, QStringLiteral("FY 2025-26 Paid")), QStringLiteral("₹165.00"));
    EXPECT_EQ(figure(figures, QStringLiteral("FY 2025-26 Interest Expense")), QStringLiteral("₹15.00"));
    EXPECT_EQ(figure(figures, QStringLiteral("FY 2025-26 Principal Paid")), QStringLiteral("₹150.00"));
    EXPECT_EQ(figure(figures, QStringLiteral("Active Loan Count")), QStringLiteral("1"));
    EXPECT_EQ(figure(figures, QStringLiteral("Closed Loan Count")), QStringLiteral("1"));
}

// The payable EMI follows the month of today, not the chosen period. It adds EMI payments already
// made this month to the EMIs of open loans whose next date falls in it.
TEST(LoanReportTest, ThisMonthsEmiPayableIsPaidPlusDueWhateverThePeriod)
{
    QVariantMap due = loan(1, 1000, QStringLiteral("2025-01-10"));
    due.insert(QStringLiteral("emi_amount"), 100);
    due.insert(QStringLiteral("next_emi_date"), QStringLiteral("2026-12-28"));
    // Its next EMI date is already in January, so it counts through its December payment of 90 +
    // 10 instead.
    QVariantMap paid = loan(2, 1000, QStringLiteral("2025-01-10"));
    paid.insert(QStringLiteral("emi_amount"), 100);
    paid.insert(QStringLiteral("next_emi_date"), QStringLiteral("2027-01-05"));
    // No stored EMI: the split of the plan counts (600 over 12 at 12%).
    QVariantMap planned = loan(3, 600, QStringLiteral("2025-01-10"));
    // At 1% a month, 600 × 0.01 × 1.01^12 / (1.01^12 − 1) gives the 53.31 expected below.
    planned.insert(QStringLiteral("tenure_months"), 12);
    planned.insert(QStringLiteral("interest_rate"), 12);
    planned.insert(QStringLiteral("next_emi_date"), QStringLiteral("2026-12-01T00:00:00.000"));
    QVariantMap closed = loan(4, 1000, QStringLiteral("2025-01-10"), QStringLiteral("CLOSED"));
    closed.insert(QStringLiteral("emi_amount"), 100);
    closed.insert(QStringLiteral("next_emi_date"), QStringLiteral("2026-12-10"));

    // Only the first row counts for December: the second is a part payment and the third falls one
    // second before the month begins.
    const QList<LoanReport::Payment> payments =
        LoanReport::paymentsOf({payment(2, QStringLiteral("2026-12-03T11:00:00.000"), 90, 10),
                                payment(2, QStringLiteral("2026-12-04"), 30, 0, QStringLiteral("PART PAYMENT")),
                                payment(2, QStringLiteral("2026-11-30T23:59:59.000"), 90, 10)});
    // Each period must give the same 200: 100 due on loan 1 plus 100 paid on loan 2.
    for (const QString &period : {LoanReport::kThisMonth, LoanReport::kMonth, LoanReport::kFinancialYear}) {
        EXPECT_EQ(figure(LoanReport::summary(filterOf(period, 3, 2024, 2023), {due, paid}, payments, kToday),
                         QStringLiteral("This Month EMI Payable")),
                  QStringLiteral("₹200.00"))
            << period.toStdString();
    }
    EXPECT_EQ(figure(LoanReport::summary(filterOf(LoanReport::kThisMonth), {planned, closed}, {}, kToday),
                     QStringLiteral("This Month EMI Payable")),
              QStringLiteral("₹53.31"));
}

// A loan dated exactly at the start of a month belongs to that month's opening; one dated later in
// the month shows as taken during it.
TEST(LoanReportTest, MonthRowsCarryBalancesFromMonthToMonth)
{
    const Rows loans = {
        loan(1, 1000, QStringLiteral("2025-01-10T09:00:00.000")),
        // Taken mid-May: missing from May's opening, in its closing.
        loan(2, 600, QStringLiteral("2025-05-15T10:30:00.000")),
        // Picked in the editor: midnight of 1 July counts from July's opening.
        loan(3, 400, QStringLiteral("2025-07-01T00:00:00.000")),
        // Unreadable: in every opening and closing.
        loan(4, 50, QStringLiteral("someday")),
    };
    QVariantMap paidBefore = loan(5, 300, QStringLiteral("2024-01-01"));
    paidBefore.insert(QStringLiteral("opening_principal_paid"), 350);
    // The March payment precedes the first row, so it lowers April's opening. Midnight on 1 June
    // belongs to June, and the cancelled payment is removed before the table is built. The 400
    // with an unreadable date reduces no balance.
    const QList<LoanReport::Payment> payments = LoanReport::reportPayments(
        loans,
        LoanReport::paymentsOf(
            {payment(1, QStringLiteral("2025-03-20"), 200, 20), payment(1, QStringLiteral("2025-04-05"), 100, 10),
             payment(2, QStringLiteral("2025-05-31T23:00:00.000"), 60, 6),
             payment(1, QStringLiteral("2025-06-01T00:00:00.000"), 40, 4),
             payment(1, QStringLiteral("2025-06-10"), 1, 1, QStringLiteral("EMI PAYMENT"), QStringLiteral("CANCELLED")),
             payment(3, QStringLiteral("garbage"), 400, 0)}));

    const QList<LoanReport::MonthRow> rows = LoanReport::detail(
        loans, payments, LoanReport::selectedRange(filterOf(LoanReport::kFinancialYear, 1, 2026, 2025), kToday));
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.first().period, QStringLiteral("April 2025"));
    EXPECT_EQ(rows.last().period, QStringLiteral("March 2026"));

    struct Expected {
        int index;
        qint64 opening, principal, interest, total, closing;
    };
    // In rupees, May is 750 + 600 taken − 60 paid = 1290, and June is 1290 − 40 = 1250. July opens
    // at 1250 + 400 = 1650 and stays there until March.
    const Expected expected[] = {
        // April: 1000 - 200 paid in March, + 50 unreadable; 100 paid.
        {0, 85000, 10000, 1000, 11000, 75000}, {1, 75000, 6000, 600, 6600, 129000},
        {2, 129000, 4000, 400, 4400, 125000},  {3, 165000, 0, 0, 0, 165000},
        {11, 165000, 0, 0, 0, 165000},
    };
    for (const Expected &e : expected) {
        const LoanReport::MonthRow &r = rows.at(e.index);
        EXPECT_EQ(r.opening, e.opening) << r.period.toStdString();
        EXPECT_EQ(r.principal, e.principal) << r.period.toStdString();
        EXPECT_EQ(r.interest, e.interest) << r.period.toStdString();
        EXPECT_EQ(r.total, e.total) << r.period.toStdString();
        EXPECT_EQ(r.closing, e.closing) << r.period.toStdString();
    }
    // Apart from the July loan, each opening is the month before's closing.
    for (int i = 1; i < rows.size(); ++i) {
        // July is left out because loan 3 is dated at its first instant: it is in July's opening
        // but not in June's closing. The check after the loop pins that gap at 400 rupees.
        if (rows.at(i).period != QStringLiteral("July 2025")) {
            EXPECT_EQ(rows.at(i).opening, rows.at(i - 1).closing) << rows.at(i).period.toStdString();
        }
    }
    EXPECT_EQ(rows.at(3).opening - rows.at(2).closing, 40000);
    // Each row adds up on its own: May's loan shows as taken.
    EXPECT_EQ(rows.at(1).taken, 60000);
    for (const LoanReport::MonthRow &r : rows) {
        // July obeys this too, with 0 taken, because its new loan is already in the opening.
        EXPECT_EQ(r.opening + r.taken - r.principal, r.closing) << r.period.toStdString();
    }

    // Opening paid above the total owes nothing rather than a negative sum.
    const QList<LoanReport::MonthRow> over =
        LoanReport::detail({paidBefore}, {}, LoanReport::selectedRange(filterOf(LoanReport::kMonth, 5, 2025), kToday));
    ASSERT_EQ(over.size(), 1);
    EXPECT_EQ(over.first().opening, 0);
    EXPECT_EQ(over.first().closing, 0);
}

// A loan of 5,00,000 taken on the 10th with its first EMI's principal paid
// on the 25th: Opening 0 + New Loans 5,00,000 - Principal = Closing.
TEST(LoanReportTest, AMonthRowWithALoanTakenInsideItAddsUp)
{
    const Rows loans = {loan(1, 500000, QStringLiteral("2026-11-10T11:00:00.000"))};
    const QList<LoanReport::Payment> payments = LoanReport::reportPayments(
        loans, LoanReport::paymentsOf({payment(1, QStringLiteral("2026-11-25T10:00:00.000"), 11876.22, 4166.67)}));
    const QList<LoanReport::MonthRow> rows =
        LoanReport::detail(loans, payments, LoanReport::selectedRange(filterOf(LoanReport::kMonth, 11, 2026), kToday));
    ASSERT_EQ(rows.size(), 1);
    const LoanReport::MonthRow &row = rows.first();
    // The loan arrives after the month's opening moment, so the opening stays 0 and the closing is
    // 50000000 − 1187622 = 48812378.
    EXPECT_EQ(row.opening, 0);
    EXPECT_EQ(row.taken, 50000000);
    EXPECT_EQ(row.principal, 1187622);
    EXPECT_EQ(row.closing, 48812378);
    EXPECT_EQ(row.opening + row.taken - row.principal, row.closing);
}

} // namespace
} // namespace erp
