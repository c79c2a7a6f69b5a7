#include "database/purchases/supplier_due_reads.h"

#include "database/returns/return_credit_store.h"
#include "database/returns/return_store.h"
#include "database/sqlite/statement.h"

namespace erp {

SupplierDueRequirement SupplierDueReads::dueRequirement(const QString &branch, const QDate &month) const
{
    return m_database.transaction(
        [&](Transaction &txn) {
            std::vector<SupplierDueRequirement::Supplier> suppliers;
            for (const Row &row :
                 txn.rawQuery(QStringLiteral("SELECT id, name, credit_days, opening_balance FROM suppliers")))
                suppliers.push_back(SupplierDueRequirement::Supplier::fromMap(row));
            // The two large tables are read column by column, without a map
            // per row.
            std::vector<SupplierDueRequirement::Bill> bills;
            Statement billRows(txn, QStringLiteral("SELECT id, supplier_id, branch, bill_status, credit_days, "
                                                   "purchase_date, paid_amount, grand_total, purchase_number FROM "
                                                   "purchase_bills"));
            while (billRows.next()) {
                bills.push_back(SupplierDueRequirement::billOf(
                    billRows.value(0), billRows.value(1), billRows.value(2), billRows.value(3), billRows.value(4),
                    billRows.value(5), billRows.value(6), billRows.value(7), billRows.value(8)));
            }
            std::vector<SupplierDueRequirement::Payment> payments;
            Statement paymentRows(txn, QStringLiteral("SELECT supplier_id, branch, purchase_bill_id, payment_date, "
                                                      "amount FROM supplier_payments"));
            while (paymentRows.next()) {
                payments.push_back(SupplierDueRequirement::Payment::of(paymentRows.value(0), paymentRows.value(1),
                                                                       paymentRows.value(2), QVariant(),
                                                                       paymentRows.value(3), paymentRows.value(4)));
            }
            const ReturnStore returns(txn);
            for (const Row &refund : returns.refundPayments(ReturnKind::purchase))
                payments.push_back(SupplierDueRequirement::Payment::fromMap(refund));
            return SupplierDueRequirement::calculate(branch, month, suppliers, bills, payments,
                                                     returns.notes(ReturnKind::purchase),
                                                     ReturnCreditStore(txn).allocations(ReturnKind::purchase));
        },
        Database::TransactionMode::Deferred);
}

} // namespace erp
