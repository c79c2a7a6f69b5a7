/*
 * Books the spending side of a purchase bill paid from a site fund, and takes it back. Insertion
 * checks the payment and the fund, then writes an expense row with type PURCHASE and status
 * ACTIVE; reversal finds rows by those two words and the bill id, so both methods must keep to the
 * same words. Both read the fund on the caller's transaction and so see its uncommitted changes.
 * Neither commits, and a StateError leaves any earlier writes of that transaction for the caller
 * to roll back.
 */
#include "database/purchases/purchase_site_fund_entries.h"

#include "database/staff/staff_site_fund_store.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <optional>

#include <cmath>

namespace erp {

namespace {

std::optional<QVariantMap> fundRow(const SqlReader &reader, qint64 fundId)
{
    return RowValue::first(reader.rawQuery(
        QStringLiteral("SELECT id, fund_status, branch, reference_number FROM staff_site_funds WHERE id = ? LIMIT 1"),
        {fundId}));
}

} // namespace

QString PurchaseSiteFundEntries::fundReference(const QVariantMap &fund)
{
    const QString reference = RowValue::trimmedText(fund, QStringLiteral("reference_number"));
    return reference.isEmpty() ? QStringLiteral("Site Fund #%1").arg(RowValue::integer(fund, QStringLiteral("id")))
                               : reference;
}

qint64 PurchaseSiteFundEntries::insertPurchaseSiteFundEntry(Transaction &txn, const Payment &payment)
{
    if (payment.fundId < 1)
        throw StateError(QStringLiteral("Select a Site Fund."));
    // NaN compares false with everything, so it would slip past both this lower bound and the
    // balance check below; isfinite stops it first.
    if (!std::isfinite(payment.amount) || payment.amount <= 0.01)
        throw StateError(QStringLiteral("Site Fund purchase payment must be greater than zero."));
    const std::optional<QVariantMap> fund = fundRow(txn, payment.fundId);
    if (!fund)
        throw StateError(QStringLiteral("Selected Site Fund was not found."));
    // A blank status is refused here, although the reversal below reads it as OPEN: such a fund
    // can take money back but cannot pay anew.
    if (RowValue::trimmedText(*fund, QStringLiteral("fund_status")).toUpper() != QLatin1String("OPEN"))
        throw StateError(QStringLiteral("Only an OPEN Site Fund can pay a Purchase Bill."));
    const QString fundBranch = RowValue::trimmedText(*fund, QStringLiteral("branch"));
    const QString billBranch = payment.billBranch.trimmed();
    // Branches are compared exactly after trimming, case included, and only when both are named; a
    // fund or bill without a branch goes with any other.
    if (!fundBranch.isEmpty() && !billBranch.isEmpty() && fundBranch != billBranch)
        throw StateError(QStringLiteral("Selected Site Fund belongs to %1, but this Purchase Bill belongs to %2.")
                             .arg(fundBranch, billBranch));
    const double remaining = StaffSiteFundStore::siteFundRemainingBalanceInTxn(txn, payment.fundId);
    // The balance is read before this entry is inserted. The 0.01 margin absorbs the rounding of
    // doubles: with 500.00 left, 500.005 passes and 500.02 is refused.
    if (payment.amount > remaining + 0.01)
        throw StateError(QStringLiteral("Site Fund balance is only %1.").arg(MoneyText::screen(remaining)));

    QVariantMap entry;
    entry.insert(QStringLiteral("site_fund_id"), payment.fundId);
    entry.insert(QStringLiteral("expense_date"), payment.purchaseDate);
    entry.insert(QStringLiteral("category"), QStringLiteral("Purchase"));
    entry.insert(QStringLiteral("description"),
                 QStringLiteral("Purchase Bill %1 - %2").arg(payment.purchaseNumber, payment.supplierName));
    entry.insert(QStringLiteral("amount"), payment.amount);
    entry.insert(QStringLiteral("notes"), QStringLiteral("Paid From: Site Fund | ") + fundReference(*fund));
    entry.insert(QStringLiteral("entry_type"), QStringLiteral("PURCHASE"));
    entry.insert(QStringLiteral("purchase_bill_id"), payment.purchaseBillId);
    // Leads a later reversal to the payment row it may have to delete; an id below 1 is skipped
    // there.
    entry.insert(QStringLiteral("supplier_payment_id"), payment.supplierPaymentId);
    entry.insert(QStringLiteral("entry_status"), QStringLiteral("ACTIVE"));
    entry.insert(QStringLiteral("reversed_at"), QVariant());
    entry.insert(QStringLiteral("reversal_reason"), QString());
    return txn.insert(QStringLiteral("staff_site_fund_expenses"), entry);
}

double PurchaseSiteFundEntries::reversePurchaseSiteFundEntries(Transaction &txn, qint64 purchaseBillId,
                                                               const QString &reason, bool deleteSupplierPayment)
{
    const Rows entries = txn.rawQuery(
        QStringLiteral("SELECT id, site_fund_id, amount, supplier_payment_id FROM staff_site_fund_expenses "
                       "WHERE purchase_bill_id = ? AND entry_type = 'PURCHASE' AND entry_status = 'ACTIVE' "
                       "ORDER BY id"),
        {purchaseBillId});
    // Entries already reversed are filtered out above, so a second call for the same bill changes
    // nothing and answers 0.
    if (entries.isEmpty())
        return 0.0;
    const QString reversedAt = Timestamp::now();
    qint64 totalPaise = 0;
    for (const QVariantMap &entry : entries) {
        const std::optional<QVariantMap> fund = fundRow(txn, RowValue::integer(entry, QStringLiteral("site_fund_id")));
        if (!fund)
            throw StateError(QStringLiteral("Linked Site Fund was not found."));
        // A fund without a status predates fund closing: it never blocks
        // taking a payment back.
        QString status = RowValue::trimmedText(*fund, QStringLiteral("fund_status")).toUpper();
        if (status.isEmpty())
            status = QStringLiteral("OPEN");
        // Checked entry by entry, since the entries of a bill may name different funds. If the
        // second fund is closed, the first entry is already marked REVERSED when this throws, so
        // the caller must not commit after the error.
        if (status != QLatin1String("OPEN"))
            throw StateError(QStringLiteral("This Purchase Bill used a Site Fund that is already %1. Correct/reopen "
                                            "the Site Fund before changing this Purchase Bill.")
                                 .arg(status));
        txn.rawUpdate(QStringLiteral("UPDATE staff_site_fund_expenses SET entry_status = 'REVERSED', reversed_at = ?, "
                                     "reversal_reason = ? WHERE id = ?"),
                      {reversedAt, reason, RowValue::integer(entry, QStringLiteral("id"))});
        const qint64 paymentId = RowValue::integer(entry, QStringLiteral("supplier_payment_id"));
        if (deleteSupplierPayment && paymentId > 0)
            txn.remove(QStringLiteral("supplier_payments"), QStringLiteral("id = ?"), {paymentId});
        // Summed in whole paise because adding doubles drifts: 0.10 and 0.20 become 10 + 20 = 30
        // paise, answered as 0.30.
        totalPaise += Money::toPaise(RowValue::real(entry, QStringLiteral("amount")));
    }
    return Money::fromPaise(totalPaise);
}

} // namespace erp
