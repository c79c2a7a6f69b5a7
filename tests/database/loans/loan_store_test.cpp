/*
 * Checks the rules for saving, editing, listing and deleting loans, and the branch list offered
 * for them. Tests start from one valid set of values and change a key or two, so a refusal can be
 * traced to that change. Payments made through LoanPaymentStore feed the totals that getLoans()
 * reports, and those same totals limit later edits. The steps inside a test build on one another,
 * so their order has to be kept.
 */
#include "database/loans/loan_payment_store.h"
#include "database/loans/loan_store.h"
#include "support/sales_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

class LoanStoreTest : public SalesDatabaseTest {
protected:
    // A set of values that saves as it stands. The optional keys, such as the interest rate, next
    // EMI date and disbursement fields, are left out, which also shows that a loan can be saved
    // without them.
    static QVariantMap loan(double total, double openingPaid = 0)
    {
        return map({{"loan_name", QStringLiteral("Shop loan")},
                    {"lender_name", QStringLiteral("Bank")},
                    {"branch", QStringLiteral("Head Office")},
                    {"loan_date", QStringLiteral("2026-01-15")},
                    {"total_principal", total},
                    {"opening_principal_paid", openingPaid},
                    {"tenure_months", 24},
                    {"emi_amount", 5000.0}});
    }
    // Takes the map by value, so the caller's base stays unchanged from case to case. An existing
    // key is replaced, and calls can be nested to change two or three keys.
    static QVariantMap with(QVariantMap values, const char *key, const QVariant &value)
    {
        values.insert(QLatin1String(key), value);
        return values;
    }
    // Reads through getLoans() rather than the table because the tests need the figures worked out
    // there, such as outstanding_principal. An id that is not listed gives an empty map, whose
    // values read as 0 or empty text.
    QVariantMap loanRow(qint64 id)
    {
        for (const QVariantMap &row : LoanStore(*db).getLoans())
            if (row.value(QStringLiteral("id")).toLongLong() == id)
                return row;
        return {};
    }
    // The table name is joined into the SQL, as it cannot be bound, so pass only a literal name.
    qint64 count(const QString &table)
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }
};

TEST_F(LoanStoreTest, SaveRefusesEachFaultAndStoresNothing)
{
    LoanStore store(*db);
    const QVariantMap base = loan(100000);
    struct Case {
        QVariantMap values;
        QString sentence;
    };
    // Limits are tested just past their edge: 100000.5 already paid on a loan of 100000, 25 paid
    // EMIs on a tenure of 24, and 100000.02 received. Disbursement type is matched in any case,
    // and a missing received amount counts as zero. In the last case the amount is the text
    // "100000", which passes the amount checks and leaves the missing mode as the fault.
    const QList<Case> cases = {
        {with(base, "lender_name", QStringLiteral(" ")),
         QStringLiteral("Loan Name, Lender Name, Branch and Loan Date are required.")},
        {with(base, "total_principal", 0.0), QStringLiteral("Total Loan Amount must be greater than zero.")},
        {with(base, "opening_principal_paid", 100000.5), QStringLiteral("Enter a valid Already Paid amount.")},
        {with(base, "interest_rate", -1.0), QStringLiteral("Enter a valid Interest percentage.")},
        {with(base, "tenure_months", -1), QStringLiteral("Enter a valid Loan Tenure.")},
        {with(base, "opening_paid_emi_count", -1), QStringLiteral("Already Paid EMI Count cannot be negative.")},
        {with(with(base, "tenure_months", 0), "opening_paid_emi_count", 1),
         QStringLiteral("Enter Total EMI Tenure before entering Already Paid EMI Count.")},
        {with(base, "opening_paid_emi_count", 25),
         QStringLiteral("Already Paid EMI Count cannot exceed Total EMI Tenure.")},
        {with(base, "emi_amount", -0.5), QStringLiteral("Enter a valid EMI amount.")},
        {with(base, "loan_date", QStringLiteral("2026-02-30")), QStringLiteral("Enter a valid Loan Date.")},
        {with(base, "next_emi_date", QStringLiteral("someday")), QStringLiteral("Enter a valid Next EMI Date.")},
        {with(base, "disbursement_type", QStringLiteral("new_received")),
         QStringLiteral("Received Loan Amount must be greater than zero.")},
        {with(with(base, "disbursement_type", QStringLiteral("NEW_RECEIVED")), "disbursement_amount", 100000.02),
         QStringLiteral("Received Loan Amount cannot be greater than Total Loan Amount.")},
        {with(with(base, "disbursement_type", QStringLiteral("NEW_RECEIVED")), "disbursement_amount",
              QStringLiteral("100000")),
         QStringLiteral("Select where the New Loan Amount was received.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failureOf([&] { store.saveLoan(c.values); }), c.sentence) << c.sentence.toStdString();
    // An id asks for an edit, so one that matches no loan is refused instead of adding a new row.
    EXPECT_EQ(failureOf([&] { store.saveLoan(base, 999); }), QStringLiteral("Loan record was not found."));
    EXPECT_EQ(count(QStringLiteral("loans")), 0);

    // A tenure of 0 is allowed as long as no paid EMI count comes with it, and a blank next EMI
    // date is stored as NULL, not as empty text.
    const qint64 plain = store.saveLoan(with(with(base, "tenure_months", 0), "next_emi_date", QStringLiteral("  ")));
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT next_emi_date FROM loans WHERE id = ?"), {plain}).isNull());
    // Receiving exactly the total, 100000 of 100000, is within the limit. The type is stored
    // trimmed and in capitals, the mode only trimmed.
    const qint64 received = store.saveLoan(
        with(with(with(base, "disbursement_type", QStringLiteral(" new_received ")), "disbursement_amount", 100000.0),
             "disbursement_mode", QStringLiteral(" Bank ")));
    const QVariantMap row = loanRow(received);
    EXPECT_EQ(row.value(QStringLiteral("disbursement_type")).toString(), QStringLiteral("NEW_RECEIVED"));
    EXPECT_EQ(row.value(QStringLiteral("disbursement_mode")).toString(), QStringLiteral("Bank"));
    EXPECT_EQ(row.value(QStringLiteral("loan_status")).toString(), QStringLiteral("ACTIVE"));
}

TEST_F(LoanStoreTest, EditingChecksThePaymentsAlreadyMade)
{
    LoanStore store(*db);
    LoanPaymentStore payments(*db);
    // Starts with 20000 of 100000 already paid, so the payments below bring the principal paid to
    // 20000 + 30000 + 20000 = 70000.
    const qint64 id = store.saveLoan(loan(100000, 20000));
    payments.addLoanPayment(id, QStringLiteral("2026-02-15"), QStringLiteral("PART PAYMENT"), 30000, 0,
                            QStringLiteral("Bank"), {}, {});
    payments.addLoanPayment(id, QStringLiteral("2026-03-15"), QStringLiteral("EMI PAYMENT"), 20000, 900,
                            QStringLiteral("Bank"), {}, {});
    const qint64 cancelled = payments.addLoanPayment(id, QStringLiteral("2026-03-20"), QStringLiteral("PART PAYMENT"),
                                                     10000, 0, QStringLiteral("Bank"), {}, {});
    // Cancelled before the figures are read, so its 10000 must not count; if it did, the
    // outstanding principal would be 20000 instead of 30000.
    payments.cancelLoanPayment(cancelled);

    const QVariantMap figures = loanRow(id);
    // Covers the part payment and the EMI, 30000 + 20000, but not the opening amount, which joins
    // them only in principal_paid.
    EXPECT_DOUBLE_EQ(figures.value(QStringLiteral("paid_after_opening")).toDouble(), 50000);
    EXPECT_DOUBLE_EQ(figures.value(QStringLiteral("principal_paid")).toDouble(), 70000);
    EXPECT_DOUBLE_EQ(figures.value(QStringLiteral("outstanding_principal")).toDouble(), 30000);
    // Only the EMI payment counts as a paid EMI; the part payment lowers the principal but not the
    // EMIs left, 24 - 1 = 23.
    EXPECT_EQ(figures.value(QStringLiteral("paid_emi_count")).toInt(), 1);
    EXPECT_EQ(figures.value(QStringLiteral("remaining_emi_count")).toInt(), 23);
    EXPECT_DOUBLE_EQ(figures.value(QStringLiteral("total_interest_paid")).toDouble(), 900);

    // One below the 70000 already paid is refused, while exactly 70000 is accepted further down
    // and leaves nothing outstanding.
    EXPECT_EQ(failureOf([&] { store.saveLoan(loan(69999, 20000), id); }),
              QStringLiteral("Total Loan Amount cannot be less than principal already paid."));
    // One opening EMI in a tenure of 1 would pass for a new loan. Here the EMI already paid makes
    // it 1 + 1 = 2, which is over the tenure.
    EXPECT_EQ(failureOf([&] {
                  store.saveLoan(with(with(loan(100000, 20000), "tenure_months", 1), "opening_paid_emi_count", 1), id);
              }),
              QStringLiteral("Paid EMI Count cannot exceed Total EMI Tenure."));
    EXPECT_EQ(store.saveLoan(loan(70000, 20000), id), 1);
    EXPECT_DOUBLE_EQ(loanRow(id).value(QStringLiteral("outstanding_principal")).toDouble(), 0);

    EXPECT_EQ(failureOf([&] { store.deleteLoan(id); }),
              QStringLiteral("This loan has payment history and cannot be deleted. Keep the loan for Accounts and "
                             "audit history."));
    EXPECT_EQ(failureOf([&] { store.deleteLoan(999); }), QStringLiteral("Loan record was not found."));
}

TEST_F(LoanStoreTest, OutstandingNeverNegativeAndOnlyUnpaidLoansDelete)
{
    LoanStore store(*db);
    const qint64 id = store.saveLoan(loan(1000, 1000));
    // Written straight to the table because saveLoan() refuses an opening amount above the total.
    // The plain difference would be 500 - 1000 = -500, and the listing must show 0.
    update(*db, QStringLiteral("loans"), map({{"total_principal", 500.0}}), QStringLiteral("id = ?"), {id});
    EXPECT_DOUBLE_EQ(loanRow(id).value(QStringLiteral("outstanding_principal")).toDouble(), 0);

    const qint64 withCancelled = store.saveLoan(loan(1000));
    LoanPaymentStore payments(*db);
    payments.cancelLoanPayment(payments.addLoanPayment(withCancelled, QStringLiteral("2026-02-01"),
                                                       QStringLiteral("PART PAYMENT"), 10, 0, QStringLiteral("Cash"),
                                                       {}, {}));
    // A cancelled payment is still history, so it blocks deletion just as a standing one does.
    EXPECT_EQ(failureOf([&] { store.deleteLoan(withCancelled); }),
              QStringLiteral("This loan has payment history and cannot be deleted. Keep the loan for Accounts and "
                             "audit history."));
    // Principal paid before the loan was entered is not a payment row, so this loan can go. The
    // one left is the loan with the cancelled payment.
    EXPECT_EQ(store.deleteLoan(id), 1);
    EXPECT_EQ(count(QStringLiteral("loans")), 1);
}

TEST_F(LoanStoreTest, BranchesFallBackToHeadOffice)
{
    // Clears whatever branches a new file starts with, so the list holds only the three added
    // below.
    execute(*db, QStringLiteral("DELETE FROM company_branches"));
    for (const auto &[name, head] : {std::pair{"zeta", 0}, std::pair{"Alpha", 0}, std::pair{"Main", 1}})
        insert(*db, QStringLiteral("company_branches"),
               map({{"branch_name", QString::fromUtf8(name)}, {"is_head_office", head}, {"is_active", 1}}));
    QStringList names;
    for (const QVariantMap &row : LoanStore(*db).getLoanBranches())
        names << row.value(QStringLiteral("branch_name")).toString();
    // The head office comes first although it was added last, and the others follow by name.
    EXPECT_EQ(names, QStringList({QStringLiteral("Main"), QStringLiteral("Alpha"), QStringLiteral("zeta")}));
    // With no active branch left the list is not empty: it gives a single "Head Office" entry, so
    // a loan can still be given a branch.
    execute(*db, QStringLiteral("UPDATE company_branches SET is_active = 0"));
    const Rows none = LoanStore(*db).getLoanBranches();
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none.first().value(QStringLiteral("branch_name")).toString(), QStringLiteral("Head Office"));
}

} // namespace
