/*
 * Cancels a purchase bill inside one transaction and, separately, works out how much money a
 * cancellation would settle. The site-fund share is reversed first, because the amount it gives
 * back is taken off the paid amount before the rest is settled. Missing payment rows are then
 * filled in, serials and stock are checked, and only after both checks are stock reversed and
 * serial rows deleted. The remaining money is detached from the bill as a supplier advance, with a
 * negative refund row on top when a refund was chosen. The bill's own row is marked cancelled
 * last, so the earlier steps work from its stored amounts.
 */
#include "database/purchases/purchase_bill_cancellation.h"

#include "database/accounts/money_ledger.h"

#include "database/accounts/payment_settlement_store.h"
#include "database/numbers/document_numbers.h"
#include "database/products/product_identity_store.h"
#include "database/purchases/purchase_payment_rows.h"
#include "database/purchases/purchase_site_fund_entries.h"
#include "database/returns/return_store.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>

namespace erp {

namespace {

// Both inserts here, the top-up row and the refund row, go to this table. The SQL texts spell the
// same name out, so a change of name has to reach them too.
const QString kPayments = QStringLiteral("supplier_payments");

// Brings the bill's payment rows up to its paid amount (older bills stored
// the amount without rows) and answers the money to settle.
double ensureSupplierCancellationPaymentRows(Transaction &txn, const QVariantMap &bill, double paid)
{
    const qint64 billId = RowValue::integer(bill, QStringLiteral("id"));
    const qint64 supplierId = RowValue::integer(bill, QStringLiteral("supplier_id"));
    // Without a valid bill and supplier no payment row can be written, so nothing is reported for
    // settlement and the caller skips that whole step.
    if (billId < 1 || supplierId < 1)
        return 0.0;
    const double linked = PurchasePaymentRows::linkedTotal(txn, billId);
    // The larger figure wins, so money is not lost when the bill and its rows disagree. With paid
    // 1000 and linked 600 the answer is 1000 and a row of 400 is added; with paid 500 and linked
    // 600 the answer is 600 and no row is added.
    const double settle = Money::roundPaise(std::max(paid, linked));
    // A gap of up to 0.01 counts as rounding noise and gets no row of its own.
    if (settle - linked > 0.01) {
        // The added row is dated like the purchase, and its financial year follows from that date.
        // The current time is used only when the bill has no date.
        const QString date = RowValue::isPresent(bill, QStringLiteral("purchase_date"))
                                 ? RowValue::text(bill, QStringLiteral("purchase_date"))
                                 : Timestamp::now();
        const QString mode = RowValue::trimmedText(bill, QStringLiteral("payment_mode"));
        QVariantMap row;
        row.insert(QStringLiteral("receipt_number"), DocumentNumbers::next(txn, DocumentSeries::supplierPayment));
        row.insert(QStringLiteral("supplier_id"), supplierId);
        row.insert(QStringLiteral("purchase_bill_id"), billId);
        row.insert(QStringLiteral("payment_date"), date);
        row.insert(QStringLiteral("branch"), PurchasePaymentRows::branchOf(bill));
        row.insert(QStringLiteral("financial_year"), PaymentSettlementStore::financialYearForSettlement(date));
        row.insert(QStringLiteral("amount"), Money::roundPaise(settle - linked));
        // Trimming only decides whether a mode was given: a mode of blanks becomes Cash, while any
        // other text is stored untrimmed as the bill has it.
        row.insert(QStringLiteral("payment_mode"),
                   mode.isEmpty() ? QStringLiteral("Cash") : RowValue::text(bill, QStringLiteral("payment_mode")));
        row.insert(QStringLiteral("reference_number"), RowValue::text(bill, QStringLiteral("purchase_number")));
        row.insert(QStringLiteral("notes"),
                   QStringLiteral("Legacy Purchase payment normalized before cancellation settlement."));
        txn.insert(kPayments, row);
    }
    // This is the whole amount, not just the part added above, because the rows that were already
    // linked are settled together with the new one.
    return settle;
}

// Throws as soon as one serial of the bill is no longer free. It has to run before the serial rows
// are deleted, since those rows are its only evidence.
void guardSerials(Transaction &txn, qint64 billId)
{
    const Rows serials = txn.rawQuery(
        QStringLiteral(
            "SELECT status, sale_bill_id, service_job_card_id FROM product_serials WHERE purchase_bill_id = ?"),
        {billId});
    for (const QVariantMap &serial : serials) {
        QString status = RowValue::trimmedText(serial, QStringLiteral("status")).toUpper();
        // A serial row without a status counts as available, so it does not block the cancellation
        // by itself.
        if (!RowValue::isPresent(serial, QStringLiteral("status")))
            status = QStringLiteral("AVAILABLE");
        // The three tests stand alone: a serial still marked AVAILABLE blocks the cancellation as
        // well when it carries a sale bill or job card id.
        if (status != QLatin1String("AVAILABLE") || RowValue::integer(serial, QStringLiteral("sale_bill_id")) > 0 ||
            RowValue::integer(serial, QStringLiteral("service_job_card_id")) > 0)
            throw StateError(QStringLiteral("This Purchase Bill contains a serial/barcode that has already been sold "
                                            "or used in Service. Cancel is blocked."));
    }
}

// The lines that take part in stock. The same result feeds both the check and the reversal, so the
// two work on identical quantities; lines without a product or with a quantity below 1 are left
// out of both.
Rows countedLines(Transaction &txn, qint64 billId)
{
    return txn.rawQuery(QStringLiteral("SELECT id, product_id, quantity, purchase_rate FROM purchase_items "
                                       "WHERE purchase_bill_id = ? AND product_id >= 1 AND quantity >= 1 "
                                       "ORDER BY id ASC"),
                        {billId});
}

// Checks the stock of every product before any is changed, and names the product that falls short.
// It writes nothing itself.
void guardStock(Transaction &txn, const Rows &lines)
{
    ProductIdentityStore::StockDeltas quantities;
    // Aliases of one product are checked against their combined quantity.
    for (const QVariantMap &line : lines)
        quantities.append({RowValue::integer(line, QStringLiteral("product_id")),
                           RowValue::integer(line, QStringLiteral("quantity"))});
    // Two lines of 3 and 4 that share one stock owner are tested as 7. Against a stock of 5 each
    // line alone would pass, but together they are refused.
    const ProductIdentityStore::StockDeltas owners = ProductIdentityStore::combineStockDeltas(txn, quantities);
    for (const auto &[ownerId, quantity] : owners) {
        const std::optional<QVariantMap> product = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT id, name, stock FROM products WHERE id = ? LIMIT 1"), {ownerId}));
        if (!product)
            throw StateError(QStringLiteral("A product from this Purchase Bill no longer exists."));
        const qint64 stock = RowValue::integer(*product, QStringLiteral("stock"));
        // Stock equal to the purchase quantity is enough and leaves the product at zero after the
        // reversal.
        if (stock < quantity) {
            QString name = RowValue::text(*product, QStringLiteral("name"));
            if (!RowValue::isPresent(*product, QStringLiteral("name")))
                name = QStringLiteral("a product");
            throw StateError(QStringLiteral("Purchase Bill cannot be cancelled because stock from %1 has already been "
                                            "consumed. Available: %2, Purchase quantity: %3.")
                                 .arg(name)
                                 .arg(stock)
                                 .arg(quantity));
        }
    }
}

// Takes each line's quantity out of its stock owner and writes one history row per line. It relies
// on guardStock having passed, because it subtracts without a check of its own.
void reverseStock(Transaction &txn, const Rows &lines, qint64 billId, const QString &number)
{
    const QString now = Timestamp::now();
    for (const QVariantMap &line : lines) {
        const qint64 owner =
            ProductIdentityStore::stockOwner(txn, RowValue::integer(line, QStringLiteral("product_id")));
        // The stock is read again for each line, so lines of one owner build on each other. From a
        // stock of 10, lines of 3 and 4 give history rows 10 to 7 and then 7 to 3.
        const std::optional<QVariantMap> product = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT stock, purchase_price FROM products WHERE id = ? LIMIT 1"), {owner}));
        if (!product)
            continue;
        const qint64 quantity = RowValue::integer(line, QStringLiteral("quantity"));
        const qint64 before = RowValue::integer(*product, QStringLiteral("stock"));
        txn.rawUpdate(QStringLiteral("UPDATE products SET stock = ? WHERE id = ?"), {before - quantity, owner});
        double cost = RowValue::real(line, QStringLiteral("purchase_rate"));
        // The goods leave at the rate they were bought for; the product's current purchase price
        // stands in only when the line has no rate.
        if (!RowValue::isPresent(line, QStringLiteral("purchase_rate")))
            cost = RowValue::real(*product, QStringLiteral("purchase_price"));
        QVariantMap history;
        history.insert(QStringLiteral("product_id"), owner);
        history.insert(QStringLiteral("entry_type"), QStringLiteral("PURCHASE"));
        // Saving a bill writes a PURCHASE row with a positive quantity and the same reference. The
        // reversal keeps the type and flips the sign, so a line of 5 shows as +5 and -5 and adds
        // up to nothing.
        history.insert(QStringLiteral("quantity_change"), -quantity);
        history.insert(QStringLiteral("stock_before"), before);
        history.insert(QStringLiteral("stock_after"), before - quantity);
        history.insert(QStringLiteral("unit_cost"), cost);
        history.insert(QStringLiteral("reference_type"), QStringLiteral("PURCHASE_BILL"));
        history.insert(QStringLiteral("reference_id"), billId);
        history.insert(QStringLiteral("reference_number"), number);
        history.insert(QStringLiteral("entry_date"), now);
        history.insert(QStringLiteral("notes"), QStringLiteral("Purchase Bill cancelled; stock reversed"));
        txn.insert(QStringLiteral("stock_history"), history);
    }
}

// Clears the bill id on the payments but leaves their supplier and amount alone, which is what
// turns them into an advance. Rows added by ensureSupplierCancellationPaymentRows are picked up
// too, so that call has to come first.
void moveLinkedSupplierPaymentsToAdvance(Transaction &txn, qint64 billId, const QString &number)
{
    const Rows rows = txn.rawQuery(
        QStringLiteral("SELECT id, notes FROM supplier_payments WHERE purchase_bill_id = ? AND id >= 1"), {billId});
    const QString moved =
        QStringLiteral("Moved to Supplier Advance because Purchase Bill %1 was cancelled.").arg(number);
    for (const QVariantMap &row : rows) {
        const QString notes = RowValue::trimmedText(row, QStringLiteral("notes"));
        // Earlier notes are kept and the reason is added after a separator; the old reference
        // number is replaced.
        txn.rawUpdate(QStringLiteral("UPDATE supplier_payments SET purchase_bill_id = NULL, reference_number = ?, "
                                     "notes = ? WHERE id = ?"),
                      {QStringLiteral("Supplier Advance from cancelled Purchase ") + number,
                       notes.isEmpty() ? moved : notes + QStringLiteral(" | ") + moved,
                       RowValue::integer(row, QStringLiteral("id"))});
    }
}

} // namespace

// Reads only, so it can be called before the user decides. It follows the same idea as the
// cancellation, with the active site-fund entries subtracted instead of reversed.
double PurchaseBillCancellation::getPurchaseCancellationPaymentTotal(qint64 purchaseBillId) const
{
    const Rows bill = m_database.rawQuery(QStringLiteral("SELECT paid_amount FROM purchase_bills WHERE id = ? LIMIT 1"),
                                          {purchaseBillId});
    if (bill.isEmpty())
        return 0.0;
    // The COALESCE makes a payment without a mode count as ordinary money; comparing a null with
    // <> would drop that row from the sum.
    const double others =
        m_database
            .scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM supplier_payments WHERE purchase_bill_id = ? "
                                   "AND LOWER(TRIM(COALESCE(payment_mode, ''))) <> 'site fund'"),
                    {purchaseBillId})
            .toDouble();
    const double fund =
        m_database
            .scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM staff_site_fund_expenses WHERE "
                                   "purchase_bill_id = ? AND entry_type = 'PURCHASE' AND entry_status = 'ACTIVE'"),
                    {purchaseBillId})
            .toDouble();
    const double paid = RowValue::real(bill.first(), QStringLiteral("paid_amount"));
    // With 1000 paid, 300 of it from the fund and 500 in payment rows, the answer is 700. If the
    // rows added up to 800, the answer would be 800.
    return Money::roundPaise(std::max(others, std::max(0.0, paid - fund)));
}

// The notes and payment mode given here are used only for a refund. The reference number also
// reaches the audit row when the money stays as an advance.
int PurchaseBillCancellation::cancelPurchaseBill(qint64 purchaseBillId, const QString &notes,
                                                 const QString &paymentMode, const QString &referenceNumber,
                                                 const QString &settlement)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<QVariantMap> bill = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT * FROM purchase_bills WHERE id = ? LIMIT 1"), {purchaseBillId}));
        if (!bill)
            throw StateError(QStringLiteral("Purchase Bill was not found."));
        ReturnStore::assertSourceEditable(txn, ReturnKind::purchase, purchaseBillId);
        // Leaves before the first write, so cancelling twice cannot take the goods out of stock a
        // second time.
        if (RowValue::trimmedText(*bill, QStringLiteral("bill_status")).toUpper() == QLatin1String("CANCELLED"))
            return 0;
        const QString number = RowValue::text(*bill, QStringLiteral("purchase_number"));
        const double reversed = PurchaseSiteFundEntries::reversePurchaseSiteFundEntries(
            txn, purchaseBillId, QStringLiteral("Purchase Bill cancelled"), true);
        // A bill with 1000 paid and 300 returned to the fund has 700 left to settle. The floor at
        // zero covers a reversal larger than the paid amount.
        const double paid =
            std::max(0.0, Money::roundPaise(RowValue::real(*bill, QStringLiteral("paid_amount")) - reversed));
        const double settle = ensureSupplierCancellationPaymentRows(txn, *bill, paid);

        guardSerials(txn, purchaseBillId);
        const Rows lines = countedLines(txn, purchaseBillId);
        guardStock(txn, lines);
        reverseStock(txn, lines, purchaseBillId, number);
        txn.remove(QStringLiteral("product_serials"), QStringLiteral("purchase_bill_id = ?"), {purchaseBillId});

        const qint64 supplierId = RowValue::integer(*bill, QStringLiteral("supplier_id"));
        // With nothing worth settling, or no supplier to settle with, no payment or audit row is
        // written, but the bill is still cancelled below.
        if (settle > 0.01 && supplierId > 0) {
            // This happens for a refund as well: 700 of freed payments and the refund row of -700
            // cancel out, so no advance is left over.
            moveLinkedSupplierPaymentsToAdvance(txn, purchaseBillId, number);
            const QString now = Timestamp::now();
            const QString branch = PurchasePaymentRows::branchOf(*bill);
            const QString year = PaymentSettlementStore::financialYearForSettlement(now);
            const bool refund = settlement.trimmed().toUpper() == QLatin1String("REFUND");
            if (refund) {
                QVariantMap row;
                row.insert(QStringLiteral("receipt_number"),
                           DocumentNumbers::next(txn, DocumentSeries::supplierRefund));
                row.insert(QStringLiteral("supplier_id"), supplierId);
                // The refund carries no bill id, like the payments just detached, so no money
                // stays linked to the cancelled bill.
                row.insert(QStringLiteral("purchase_bill_id"), QVariant());
                row.insert(QStringLiteral("payment_date"), now);
                row.insert(QStringLiteral("branch"), branch);
                row.insert(QStringLiteral("financial_year"), year);
                row.insert(QStringLiteral("amount"), -settle);
                row.insert(QStringLiteral("payment_mode"), paymentMode);
                row.insert(QStringLiteral("reference_number"),
                           referenceNumber.isEmpty() ? QStringLiteral("Refund for ") + number : referenceNumber);
                row.insert(QStringLiteral("notes"),
                           notes.isEmpty()
                               ? QStringLiteral("Supplier Refund received for cancelled Purchase %1.").arg(number)
                               : notes);
                txn.insert(kPayments, row);
            }
            PaymentSettlementStore::Settlement audit;
            audit.partyType = QStringLiteral("SUPPLIER");
            audit.partyId = supplierId;
            audit.partyName = RowValue::text(*bill, QStringLiteral("supplier_name"));
            audit.sourceType = QStringLiteral("PURCHASE_BILL");
            audit.sourceId = purchaseBillId;
            audit.sourceNumber = number;
            audit.settlementType = refund ? QStringLiteral("SUPPLIER_REFUND") : QStringLiteral("SUPPLIER_ADVANCE");
            // The audit amount is positive in both cases; the settlement type tells an advance
            // from a refund.
            audit.amount = settle;
            audit.settlementDate = now;
            audit.branch = branch;
            audit.financialYear = year;
            audit.paymentMode = refund ? paymentMode : QString();
            audit.referenceNumber = referenceNumber;
            audit.notes = refund ? QStringLiteral("Cancelled Purchase Bill payment returned by Supplier.")
                                 : QStringLiteral("Cancelled Purchase Bill payment converted to Supplier Advance.");
            PaymentSettlementStore::recordPaymentSettlement(txn, audit);
        }
        return txn.rawUpdate(QStringLiteral("UPDATE purchase_bills SET bill_status = 'CANCELLED', paid_amount = 0, "
                                            "balance_amount = 0 WHERE id = ?"),
                             {purchaseBillId});
    }));
}

} // namespace erp
