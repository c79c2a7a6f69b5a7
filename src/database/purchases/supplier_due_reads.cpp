/*
 * Works out what is due to suppliers for one branch and month by loading suppliers, bills and
 * payments into vectors and passing them, with purchase return notes and credit allocations, to
 * SupplierDueRequirement::calculate. When the supplier_bill_dues table and two indexes exist, the
 * two large reads are narrowed to the bills and payments the month may need; otherwise both tables
 * are read whole. Both ways use the same columns and row order, and one transaction surrounds all
 * the reads so that they agree with each other.
 */
#include "database/purchases/supplier_due_reads.h"

#include "database/purchases/supplier_bill_dues.h"
#include "database/returns/return_credit_store.h"
#include "database/returns/return_store.h"
#include "database/sqlite/statement.h"
#include "utils/iso_date.h"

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
            // per row, and only the bills the month may show (those settled
            // before it show nothing and spend no credit) with their
            // payments and the payments naming no bill; in row order, as a
            // whole read gives them.
            const bool kept = txn.tableExists(QStringLiteral("supplier_bill_dues")) &&
                              txn.indexExists(QStringLiteral("idx_purchase_bills_untyped_supplier")) &&
                              txn.indexExists(QStringLiteral("idx_supplier_payments_no_bill"));
            // The day within the month plays no part: 17 March and 31 March both give the text for
            // 1 March.
            const QString monthStart = IsoDate::toIsoDate(QDate(month.year(), month.month(), 1));
            const QString chosen = SupplierBillDues::billsOpenAtSql();
            std::vector<SupplierDueRequirement::Bill> bills;
            Statement billRows(txn, QStringLiteral("SELECT id, supplier_id, branch, bill_status, credit_days, "
                                                   "purchase_date, paid_amount, grand_total, purchase_number FROM "
                                                   "purchase_bills") +
                                        (kept ? QStringLiteral(" WHERE id IN (%1)").arg(chosen) : QString()) +
                                        QStringLiteral(" ORDER BY id"));
            // The parameter belongs to the chosen subquery, so without the narrowing the statement
            // has no placeholder to bind.
            if (kept)
                billRows.bind(1, monthStart);
            while (billRows.next()) {
                // The positions follow the SELECT list above; a column added or moved there has to
                // be moved here too.
                bills.push_back(SupplierDueRequirement::billOf(
                    billRows.value(0), billRows.value(1), billRows.value(2), billRows.value(3), billRows.value(4),
                    billRows.value(5), billRows.value(6), billRows.value(7), billRows.value(8)));
            }
            std::vector<SupplierDueRequirement::Payment> payments;
            // The UNION brings together payments without a bill and payments of the chosen bills,
            // and drops repeated rowids. The two-argument arg() fills both places in one pass, so
            // a percent mark inside the inserted SQL is not taken for a place of its own.
            Statement paymentRows(
                txn, QStringLiteral("SELECT supplier_id, branch, purchase_bill_id, payment_date, amount FROM "
                                    "supplier_payments") +
                         (kept ? QStringLiteral(" WHERE rowid IN (SELECT rowid FROM supplier_payments WHERE %1 UNION "
                                                "SELECT p.rowid FROM (%2) c JOIN supplier_payments p ON "
                                                "p.purchase_bill_id = c.bill_id)")
                                     .arg(SupplierBillDues::paymentWithoutBill(), chosen)
                               : QString()) +
                         QStringLiteral(" ORDER BY rowid"));
            if (kept)
                paymentRows.bind(1, monthStart);
            while (paymentRows.next()) {
                // The fourth argument has no column in this read and gets an invalid QVariant, so
                // date and amount come from columns 3 and 4.
                payments.push_back(SupplierDueRequirement::Payment::of(paymentRows.value(0), paymentRows.value(1),
                                                                       paymentRows.value(2), QVariant(),
                                                                       paymentRows.value(3), paymentRows.value(4)));
            }
            const ReturnStore returns(txn);
            // Refunds join the same list after the stored payments, so the calculation receives
            // them as payments too.
            for (const Row &refund : returns.refundPayments(ReturnKind::purchase))
                payments.push_back(SupplierDueRequirement::Payment::fromMap(refund));
            return SupplierDueRequirement::calculate(branch, month, suppliers, bills, payments,
                                                     returns.notes(ReturnKind::purchase),
                                                     ReturnCreditStore(txn).allocations(ReturnKind::purchase));
        },
        Database::TransactionMode::Deferred);
}

} // namespace erp
