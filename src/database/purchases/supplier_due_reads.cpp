#include "database/purchases/supplier_due_reads.h"

#include "database/returns/return_credit_store.h"
#include "database/returns/return_store.h"

namespace erp {

SupplierDueRequirement SupplierDueReads::dueRequirement(const QString &branch, const QDate &month) const
{
    return m_database.transaction(
        [&](Transaction &txn) {
            const Rows suppliers =
                txn.rawQuery(QStringLiteral("SELECT id, name, credit_days, opening_balance FROM suppliers"));
            const Rows bills = txn.rawQuery(
                QStringLiteral("SELECT id, supplier_id, branch, bill_status, credit_days, purchase_date, paid_amount, "
                               "grand_total, purchase_number FROM purchase_bills"));
            const ReturnStore returns(txn);
            Rows payments = txn.rawQuery(QStringLiteral("SELECT supplier_id, branch, purchase_bill_id, "
                                                        "payment_date, amount FROM supplier_payments"));
            payments.append(returns.refundPayments(ReturnKind::purchase));
            return SupplierDueRequirement::calculate(branch, month, suppliers, bills, payments,
                                                     returns.notes(ReturnKind::purchase),
                                                     ReturnCreditStore(txn).allocations(ReturnKind::purchase));
        },
        Database::TransactionMode::Deferred);
}

} // namespace erp
