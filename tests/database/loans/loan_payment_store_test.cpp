/*
 * Checks when loan payments are refused, recorded and cancelled, and what each step does to the
 * loan itself. Apart from the date arithmetic, the tests save a loan through LoanStore, pay or
 * cancel through LoanPaymentStore, then read the loan's status or next EMI date straight from the
 * table. The loan's state carries over from step to step within a test, so the order of payments
 * and cancellations matters. Refusals are compared by their exact sentence.
 */
#include "database/loans/loan_payment_store.h"
#include "database/loans/loan_store.h"
#include "support/sales_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

class LoanPaymentStoreTest : public SalesDatabaseTest {
protected:
    // The defaults give a loan with a 12-month EMI plan and no next EMI date. The principal still
    // owed at the start is total minus openingPaid; a tenure and emi of 0 make a loan without an
    // EMI plan.
    qint64 addLoan(double total, double openingPaid = 0, int tenure = 12, double emi = 1000,
                   const QVariant &nextEmi = QVariant())
    {
        return LoanStore(*db).saveLoan(map({{"loan_name", QStringLiteral("Van")},
                                            {"lender_name", QStringLiteral("Bank")},
                                            {"branch", QStringLiteral("Head Office")},
                                            {"loan_date", QStringLiteral("2026-01-01")},
                                            {"total_principal", total},
                                            {"opening_principal_paid", openingPaid},
                                            {"tenure_months", tenure},
                                            {"emi_amount", emi},
                                            {"next_emi_date", nextEmi}}));
    }
    // The reference is padded with spaces so that the listing test can see it come back trimmed,
    // as "ref".
    qint64 pay(qint64 loan, const QString &date, const QString &type, double principal, double interest = 0)
    {
        return LoanPaymentStore(*db).addLoanPayment(loan, date, type, principal, interest, QStringLiteral("Bank"),
                                                    QStringLiteral(" ref "), {});
    }
    // The column name is spliced into the SQL because a bound parameter can stand only for a
    // value. Pass literal column names only; the id is bound.
    QVariant loanValue(qint64 loan, const char *column)
    {
        return db->scalar(QStringLiteral("SELECT %1 FROM loans WHERE id = ?").arg(QLatin1String(column)), {loan});
    }
    // Counts the payments of all loans, cancelled ones included, so 0 means that no row was
    // written at all.
    qint64 paymentCount() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM loan_payments")).toLongLong(); }
};

TEST_F(LoanPaymentStoreTest, MonthStepsClampTheDayAndWriteDateOnly)
{
    struct Case {
        QDate from;
        int months;
        QDate to;
    };
    // A day that the target month lacks becomes that month's last day: 31 January gives 28
    // February, or 29 in the leap year 2028. The lost days do not come back, as 28 February then
    // gives 28 March. Negative steps clamp the same way, and steps across December change the
    // year.
    const QList<Case> cases = {
        {QDate(2026, 1, 31), 1, QDate(2026, 2, 28)},  {QDate(2026, 2, 28), 1, QDate(2026, 3, 28)},
        {QDate(2026, 12, 15), 1, QDate(2027, 1, 15)}, {QDate(2026, 12, 15), -12, QDate(2025, 12, 15)},
        {QDate(2028, 1, 31), 1, QDate(2028, 2, 29)},  {QDate(2026, 3, 31), -1, QDate(2026, 2, 28)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoanPaymentStore::shiftLoanEmiMonth(c.from, c.months), c.to) << c.from.toString().toStdString();
    EXPECT_EQ(LoanPaymentStore::loanDateOnly(QDate(2026, 3, 5)), QStringLiteral("2026-03-05"));
    // A year below 1000 is padded to four digits, so the text keeps its yyyy-MM-dd width.
    EXPECT_EQ(LoanPaymentStore::loanDateOnly(QDate(987, 3, 5)), QStringLiteral("0987-03-05"));
}

TEST_F(LoanPaymentStoreTest, RefusalsStoreNothing)
{
    // Leaves 100000 - 30000 = 70000 outstanding, the figure that the limit cases below sit just
    // above and just below.
    const qint64 loan = addLoan(100000, 30000);
    const qint64 noPlan = addLoan(5000, 0, 0, 0);
    LoanPaymentStore store(*db);
    struct Case {
        std::function<void()> action;
        QString sentence;
    };
    // Most cases carry a single fault. Types in lower case or with spaces around them still reach
    // the later checks, which shows that the type is normalised before it is compared. Against the
    // outstanding 70000, a part payment of 70000.02 is too much and a full settlement of 69999.98
    // too little.
    const QList<Case> cases = {
        {[&] { pay(loan, QStringLiteral("2026-02-01"), QStringLiteral("REFUND"), 10); },
         QStringLiteral("Select a valid Loan Payment Type.")},
        {[&] { pay(loan, QStringLiteral("2026-02-01"), QStringLiteral("part payment"), -1); },
         QStringLiteral("Enter a valid Principal amount.")},
        {[&] { pay(loan, QStringLiteral("2026-02-01"), QStringLiteral("part payment"), 1, qInf()); },
         QStringLiteral("Enter a valid Interest amount.")},
        {[&] { pay(loan, QStringLiteral("2026-02-01"), QStringLiteral("part payment"), 0, 0); },
         QStringLiteral("Payment amount must be greater than zero.")},
        {[&] {
             // Calls the store directly because pay() always sends a payment mode; one made of
             // spaces counts as missing.
             store.addLoanPayment(loan, QStringLiteral("2026-02-01"), QStringLiteral("PART PAYMENT"), 1, 0,
                                  QStringLiteral("  "), {}, {});
         },
         QStringLiteral("Select a Payment Mode.")},
        {[&] { pay(loan, QStringLiteral("2026-02-30"), QStringLiteral("PART PAYMENT"), 1); },
         QStringLiteral("Enter a valid Payment Date.")},
        {[&] { pay(999, QStringLiteral("2026-02-01"), QStringLiteral("PART PAYMENT"), 1); },
         QStringLiteral("Loan record was not found.")},
        {[&] { pay(loan, QStringLiteral("2026-02-01"), QStringLiteral("PART PAYMENT"), 70000.02); },
         QStringLiteral("Principal payment cannot exceed outstanding principal.")},
        {[&] { pay(loan, QStringLiteral("2026-02-01"), QStringLiteral(" full settlement "), 69999.98); },
         QStringLiteral("Full Settlement principal must equal the outstanding principal.")},
        {[&] { pay(noPlan, QStringLiteral("2026-02-01"), QStringLiteral("EMI PAYMENT"), 100); },
         QStringLiteral("EMI Payment is not available because this loan has no EMI plan.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failureOf(c.action), c.sentence) << c.sentence.toStdString();
    // Checked only after all the refusals, so a row left behind by any one of them would show
    // here.
    EXPECT_EQ(paymentCount(), 0);
    EXPECT_EQ(loanValue(loan, "loan_status").toString(), QStringLiteral("ACTIVE"));

    // Interest alone leaves the principal as it was.
    EXPECT_GT(pay(noPlan, QStringLiteral("2026-02-01"), QStringLiteral("PART PAYMENT"), 0, 1500), 0);
    EXPECT_EQ(loanValue(noPlan, "loan_status").toString(), QStringLiteral("ACTIVE"));
}

TEST_F(LoanPaymentStoreTest, PaymentsCloseAndCancellationsReopen)
{
    const qint64 loan = addLoan(100000, 30000);
    // The opening 30000 plus this 70000 reaches the total of 100000. It is the principal paid that
    // closes the loan, even when the type is not a full settlement.
    const qint64 part = pay(loan, QStringLiteral("2026-02-01"), QStringLiteral("PART PAYMENT"), 70000);
    EXPECT_EQ(loanValue(loan, "loan_status").toString(), QStringLiteral("CLOSED"));
    EXPECT_EQ(failureOf([&] { pay(loan, QStringLiteral("2026-02-02"), QStringLiteral("PART PAYMENT"), 1); }),
              QStringLiteral("Only an active loan can receive a payment."));
    LoanPaymentStore store(*db);
    // The result is the number of payments cancelled. Cancelling the same one again is not an
    // error and gives 0, while an unknown id fails with a sentence.
    EXPECT_EQ(store.cancelLoanPayment(part), 1);
    EXPECT_EQ(store.cancelLoanPayment(part), 0);
    EXPECT_EQ(loanValue(loan, "loan_status").toString(), QStringLiteral("ACTIVE"));
    EXPECT_EQ(failureOf([&] { store.cancelLoanPayment(999); }), QStringLiteral("Loan payment was not found."));

    // Accepted only because the cancellation made the whole 70000 outstanding again; a settlement
    // has to match that figure.
    const qint64 full = pay(loan, QStringLiteral("2026-03-01"), QStringLiteral("FULL SETTLEMENT"), 70000);
    EXPECT_EQ(loanValue(loan, "loan_status").toString(), QStringLiteral("CLOSED"));
    // Cancelled payments stay in the list, newest first, so the settlement comes before the
    // cancelled part payment.
    const Rows listed = store.getLoanPayments(loan);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.first().value(QStringLiteral("id")).toLongLong(), full);
    EXPECT_EQ(listed.first().value(QStringLiteral("reference_number")).toString(), QStringLiteral("ref"));
    // cancelLoanPayment() was given only an id, so this reason is filled in by the store.
    EXPECT_EQ(listed.last().value(QStringLiteral("cancellation_reason")).toString(),
              QStringLiteral("Cancelled from Loan Management"));
    EXPECT_DOUBLE_EQ(listed.first().value(QStringLiteral("total_amount")).toDouble(), 70000);
}

TEST_F(LoanPaymentStoreTest, EmiPaymentsMoveTheNextEmiDate)
{
    // The date is padded with spaces and must still work as the starting point for the month steps
    // below.
    const qint64 loan = addLoan(100000, 0, 12, 9000, QStringLiteral(" 2026-01-31 "));
    pay(loan, QStringLiteral("2026-01-31"), QStringLiteral("emi payment"), 8000, 1000);
    // One month on from 31 January, clamped to the end of February. The next step starts from this
    // stored date, so it gives 28 March and not 31 March.
    EXPECT_EQ(loanValue(loan, "next_emi_date").toString(), QStringLiteral("2026-02-28"));
    const qint64 second = pay(loan, QStringLiteral("2026-02-28"), QStringLiteral("EMI PAYMENT"), 8000, 1000);
    EXPECT_EQ(loanValue(loan, "next_emi_date").toString(), QStringLiteral("2026-03-28"));
    // Undoing the latest EMI also takes its month step back, from 28 March to 28 February.
    EXPECT_EQ(LoanPaymentStore(*db).cancelLoanPayment(second), 1);
    EXPECT_EQ(loanValue(loan, "next_emi_date").toString(), QStringLiteral("2026-02-28"));

    // An older EMI cancelled while a later one stands leaves the date.
    const qint64 third = pay(loan, QStringLiteral("2026-03-01"), QStringLiteral("EMI PAYMENT"), 8000, 1000);
    Q_UNUSED(third);
    // The list runs newest first, so its last entry is the EMI paid on 31 January.
    const qint64 first = LoanPaymentStore(*db).getLoanPayments(loan).last().value(QStringLiteral("id")).toLongLong();
    LoanPaymentStore(*db).cancelLoanPayment(first);
    EXPECT_EQ(loanValue(loan, "next_emi_date").toString(), QStringLiteral("2026-03-28"));

    // With no next EMI date on the loan, the step counts from the payment's own date: paid on 10
    // May, next due on 10 June.
    const qint64 undated = addLoan(50000, 0, 10, 5000);
    pay(undated, QStringLiteral("2026-05-10"), QStringLiteral("EMI PAYMENT"), 4000, 1000);
    EXPECT_EQ(loanValue(undated, "next_emi_date").toString(), QStringLiteral("2026-06-10"));
}

} // namespace
