#include "database/purchases/purchase_bill_store.h"

#include "database/returns/return_store.h"
#include "utils/row_value.h"

#include <QHash>

namespace erp {

QString PurchaseBillStore::nextPurchaseNumber(Transaction &txn)
{
    // Cancelled bills keep their numbers, so they count for the highest too.
    const qint64 highest =
        txn.scalar(QStringLiteral("SELECT COALESCE(MAX(CAST(SUBSTR(purchase_number, 5) AS INTEGER)), 0) "
                                  "FROM purchase_bills WHERE purchase_number LIKE 'PUR-%'"))
            .toLongLong();
    if (txn.rawUpdate(QStringLiteral("UPDATE purchase_counters SET purchase_number = ? WHERE id = 1"), {highest}) == 0)
        txn.execute(QStringLiteral("INSERT INTO purchase_counters (id, purchase_number) VALUES (1, ?)"), {highest});
    return QStringLiteral("PUR-%1").arg(highest + 1, 5, 10, QLatin1Char('0'));
}

QString PurchaseBillStore::generatePurchaseNumber()
{
    return m_database.transaction([](Transaction &txn) { return nextPurchaseNumber(txn); });
}

Rows PurchaseBillStore::getPurchaseBills(qint64 limit, qint64 offset) const
{
    // The page is chosen first; the fund and payment figures are grouped over
    // that page's bills only, so a page costs the same however many bills
    // the file holds.
    const Rows rows = m_database.rawQuery(
        QStringLiteral(
            "WITH page AS MATERIALIZED (SELECT * FROM purchase_bills ORDER BY purchase_date DESC, id DESC LIMIT ? "
            "OFFSET ?), "
            "fund_entries AS (SELECT purchase_bill_id, "
            "  SUM(CASE WHEN entry_status = 'ACTIVE' THEN amount ELSE 0 END) AS paid, MAX(id) AS last_id "
            "  FROM staff_site_fund_expenses WHERE entry_type = 'PURCHASE' "
            "  AND purchase_bill_id IN (SELECT id FROM page) GROUP BY purchase_bill_id), "
            "payments AS (SELECT purchase_bill_id, SUM(amount) AS total FROM supplier_payments "
            "  WHERE purchase_bill_id IN (SELECT id FROM page) GROUP BY purchase_bill_id) "
            "SELECT pb.*, "
            "CASE WHEN sf.id IS NULL THEN NULL "
            "  WHEN TRIM(COALESCE(sf.reference_number, '')) <> '' THEN TRIM(sf.reference_number) "
            "  ELSE 'Site Fund #' || sf.id END AS site_fund_reference, "
            "CASE WHEN sf.id IS NULL THEN NULL "
            "  WHEN TRIM(COALESCE(sf.site_name, '')) <> '' THEN COALESCE(sf.staff_name, '') || ' - ' || sf.site_name "
            "  ELSE sf.staff_name END AS site_fund_label, "
            "COALESCE(fe.paid, 0) AS site_fund_paid_amount, "
            "last_entry.entry_status AS site_fund_payment_status, "
            "CASE WHEN pay.purchase_bill_id IS NOT NULL THEN pay.total ELSE COALESCE(pb.paid_amount, 0) END "
            "  AS linked_paid_amount, "
            "MAX(COALESCE(pb.grand_total, 0) - CASE WHEN pay.purchase_bill_id IS NOT NULL THEN pay.total "
            "  ELSE COALESCE(pb.paid_amount, 0) END, 0) AS linked_balance_amount "
            "FROM page pb "
            "LEFT JOIN staff_site_funds sf ON sf.id = pb.site_fund_id "
            "LEFT JOIN fund_entries fe ON fe.purchase_bill_id = pb.id "
            "LEFT JOIN staff_site_fund_expenses last_entry ON last_entry.id = fe.last_id "
            "LEFT JOIN payments pay ON pay.purchase_bill_id = pb.id "
            "ORDER BY pb.purchase_date DESC, pb.id DESC"),
        {limit, limit < 0 ? 0 : offset});
    return ReturnStore(m_database).projectBills(ReturnKind::purchase, rows);
}

QString PurchaseBillStore::purchaseNumberOf(qint64 purchaseBillId) const
{
    return m_database
        .scalar(QStringLiteral("SELECT purchase_number FROM purchase_bills WHERE id = ?"), {purchaseBillId})
        .toString();
}

Rows PurchaseBillStore::getPurchaseBillItems(qint64 purchaseBillId) const
{
    return m_database.transaction(
        [&](Transaction &txn) {
            const Rows lines =
                txn.rawQuery(QStringLiteral("SELECT * FROM purchase_items WHERE purchase_bill_id = ? ORDER BY id ASC"),
                             {purchaseBillId});
            const Rows serials = txn.rawQuery(QStringLiteral("SELECT id, purchase_item_id, serial_number, barcode "
                                                             "FROM product_serials WHERE purchase_bill_id = ? "
                                                             "ORDER BY id ASC"),
                                              {purchaseBillId});
            QHash<qint64, QVariantList> byLine;
            for (const QVariantMap &serial : serials) {
                QVariantMap entry;
                entry.insert(QStringLiteral("serial_number"), RowValue::text(serial, QStringLiteral("serial_number")));
                entry.insert(QStringLiteral("barcode"), RowValue::text(serial, QStringLiteral("barcode")));
                byLine[RowValue::integer(serial, QStringLiteral("purchase_item_id"))].append(entry);
            }
            Rows result;
            result.reserve(lines.size());
            for (QVariantMap line : lines) {
                line.insert(QStringLiteral("serial_entries"),
                            byLine.value(RowValue::integer(line, QStringLiteral("id"))));
                result.append(line);
            }
            return result;
        },
        Database::TransactionMode::Deferred);
}

} // namespace erp
