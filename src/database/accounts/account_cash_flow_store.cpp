#include "database/accounts/account_cash_flow_store.h"

#include "database/returns/return_store.h"
#include "models/customers/customer_receipt_view.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <cmath>

namespace erp {

namespace {

const QString kPaymentColumns = QStringLiteral(
    "lp.id, lp.loan_id, lp.payment_date, lp.payment_type, lp.principal_amount, lp.interest_amount, "
    "lp.total_amount, lp.payment_mode, lp.reference_number, lp.notes, lp.payment_status, lp.cancelled_at, "
    "lp.cancellation_reason, lp.created_at, l.branch, l.loan_name, l.lender_name, 'PAYMENT' AS entry_kind");
const QString kDisbursementColumns = QStringLiteral(
    "-l.id, l.id, l.loan_date, 'LOAN DISBURSEMENT', 0.0, 0.0, l.disbursement_amount, l.disbursement_mode, '', "
    "'New Loan Received', 'ACTIVE', NULL, NULL, l.created_at, l.branch, l.loan_name, l.lender_name, 'DISBURSEMENT'");

// The bill columns the receipt view reads, as far as the table has them:
// bills are wide and a busy file holds hundreds of thousands.
QString reconciledBillColumns(const SqlReader &reader)
{
    static const QStringList wanted = {QStringLiteral("id"),
                                       QStringLiteral("customer_id"),
                                       QStringLiteral("branch"),
                                       QStringLiteral("bill_number"),
                                       QStringLiteral("bill_date"),
                                       QStringLiteral("bill_status"),
                                       QStringLiteral("payment_date"),
                                       QStringLiteral("payment_mode"),
                                       QStringLiteral("financial_year"),
                                       QStringLiteral("received_amount"),
                                       QStringLiteral("advance_paid")};
    const QSet<QString> &present = reader.columnSet(QStringLiteral("bills"));
    QStringList columns;
    for (const QString &column : wanted)
        if (present.contains(column))
            columns << QStringLiteral("b.") + SqlReader::quoteIdentifier(column);
    return columns.join(QStringLiteral(", "));
}

} // namespace

QVariantMap AccountCashFlowStore::getAccountOpeningBalances(const QString &branch) const
{
    const Rows rows =
        AllBranches::is(branch)
            ? m_database.rawQuery(
                  QStringLiteral("SELECT TOTAL(cash_opening) AS cash, TOTAL(digital_opening) AS digital "
                                 "FROM account_opening_balances"))
            : m_database.rawQuery(QStringLiteral("SELECT cash_opening AS cash, digital_opening AS "
                                                 "digital FROM account_opening_balances WHERE branch = ?"),
                                  {branch});
    const QVariantMap row = rows.value(0);
    return {{QStringLiteral("cash"), RowValue::real(row, QStringLiteral("cash"))},
            {QStringLiteral("digital"), RowValue::real(row, QStringLiteral("digital"))}};
}

void AccountCashFlowStore::saveAccountOpeningBalances(const QString &branch, double cash, double digital)
{
    if (AllBranches::is(branch))
        throw StateError(QStringLiteral("Select one branch before editing opening balances."));
    if (!std::isfinite(cash) || !std::isfinite(digital))
        throw StateError(QStringLiteral("Enter valid opening balances."));
    m_database.transaction([&](Transaction &txn) {
        txn.insert(QStringLiteral("account_opening_balances"),
                   {{QStringLiteral("branch"), branch},
                    {QStringLiteral("cash_opening"), cash},
                    {QStringLiteral("digital_opening"), digital},
                    {QStringLiteral("updated_at"), Timestamp::now()}},
                   ConflictAlgorithm::Replace);
    });
}

Rows AccountCashFlowStore::getLoanPaymentsForAccounts() const
{
    return m_database.rawQuery(
        QStringLiteral("SELECT ") + kPaymentColumns +
        QStringLiteral(" FROM loan_payments lp JOIN loans l ON l.id = lp.loan_id "
                       "WHERE UPPER(lp.payment_status) = 'ACTIVE' UNION ALL SELECT ") +
        kDisbursementColumns +
        QStringLiteral(" FROM loans l WHERE UPPER(COALESCE(l.disbursement_type, 'EXISTING')) = 'NEW_RECEIVED' "
                       "AND COALESCE(l.disbursement_amount, 0) > 0.01 ORDER BY payment_date DESC, id DESC"));
}

Rows AccountCashFlowStore::getSupplierCashFlowPayments() const
{
    // Read at one point in time, so payments and returns agree.
    return m_database.transaction(
        [&](Transaction &txn) {
            Rows rows =
                txn.rawQuery(QStringLiteral("SELECT * FROM supplier_payments ORDER BY payment_date DESC,id DESC"));
            rows.append(ReturnStore(txn).refundPayments(ReturnKind::purchase));
            return rows;
        },
        Database::TransactionMode::Deferred);
}

Rows AccountCashFlowStore::getCustomerCashFlowPayments() const
{
    return m_database.transaction(
        [&](Transaction &txn) {
            const Rows payments = txn.rawQuery(QStringLiteral("SELECT * FROM customer_payments"));
            // Only bills that show more received than their receipts can
            // give derived rows; the margin keeps every bill the exact test
            // might still pick, and the view decides.
            const Rows bills = txn.rawQuery(
                QStringLiteral(
                    "SELECT %1 FROM bills b LEFT JOIN (SELECT bill_id, TOTAL(amount) AS receipted "
                    "FROM customer_payments WHERE bill_id IS NOT NULL GROUP BY bill_id) p ON p.bill_id = b.id "
                    "WHERE UPPER(TRIM(COALESCE(b.bill_status, ''))) <> 'CANCELLED' "
                    "AND MAX(CAST(COALESCE(b.received_amount, 0) AS REAL), CAST(COALESCE(b.advance_paid, 0) AS REAL)) "
                    "- COALESCE(p.receipted, 0) > 0.0000005")
                    .arg(reconciledBillColumns(txn)));
            const Rows history = txn.tableExists(QStringLiteral("payment_history"))
                                     ? txn.rawQuery(QStringLiteral("SELECT * FROM payment_history"))
                                     : Rows{};
            Rows rows = CustomerReceiptView::reconcile(payments, bills, history);
            rows.append(ReturnStore(txn).refundPayments(ReturnKind::sale));
            return rows;
        },
        Database::TransactionMode::Deferred);
}

} // namespace erp
