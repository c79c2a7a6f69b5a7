/*
 * Copies serials from purchase lines into product_serials, one insert for each line that holds a
 * serial. A single query joins the lines to their bills, and the loop then cleans the text and
 * fills in defaults. Conflicting inserts are ignored, so a repeat run leaves existing rows alone.
 */
#include "database/schema/serial_backfill.h"

#include "utils/timestamp.h"

namespace erp {

void SerialBackfill::run(SqlExecutor &db)
{
    // The inner join drops a line whose purchase bill no longer exists, since number, branch and
    // date come from the bill.
    const Rows items = db.rawQuery(QStringLiteral(
        "SELECT purchase_items.id AS purchase_item_id, purchase_items.purchase_bill_id AS purchase_bill_id, "
        "purchase_items.product_id AS product_id, purchase_items.serial_number AS serial_number, "
        "purchase_bills.purchase_number AS purchase_number, purchase_bills.branch AS branch, "
        "purchase_bills.purchase_date AS purchase_date "
        "FROM purchase_items JOIN purchase_bills ON purchase_bills.id = purchase_items.purchase_bill_id "
        "WHERE purchase_items.serial_number IS NOT NULL AND TRIM(purchase_items.serial_number) != ''"));
    for (const Row &item : items) {
        const QString serial = item.value(QStringLiteral("serial_number")).toString().trimmed();
        // SQL TRIM strips only spaces while trimmed() strips all whitespace, so a serial holding
        // just a tab passes the query and is stopped here.
        if (serial.isEmpty())
            continue;
        // Only NULL takes the fallback: a NULL branch becomes 'Head Office', but a branch stored
        // as '' stays ''.
        auto textOr = [&](const char *key, const QString &fallback) {
            const QVariant value = item.value(QString::fromLatin1(key));
            return value.isValid() && !value.isNull() ? value.toString() : fallback;
        };
        // The trimmed serial is stored, so ' SN1 ' and 'SN1' both arrive as 'SN1'.
        db.insert(QStringLiteral("product_serials"),
                  {{QStringLiteral("product_id"), item.value(QStringLiteral("product_id"))},
                   {QStringLiteral("serial_number"), serial},
                   {QStringLiteral("barcode"), QString()},
                   {QStringLiteral("purchase_bill_id"), item.value(QStringLiteral("purchase_bill_id"))},
                   {QStringLiteral("purchase_item_id"), item.value(QStringLiteral("purchase_item_id"))},
                   {QStringLiteral("purchase_number"), textOr("purchase_number", QString())},
                   {QStringLiteral("branch"), textOr("branch", QStringLiteral("Head Office"))},
                   {QStringLiteral("purchase_date"), textOr("purchase_date", QString())},
                   {QStringLiteral("status"), QStringLiteral("AVAILABLE")},
                   {QStringLiteral("sale_bill_id"), QVariant()},
                   {QStringLiteral("sale_bill_number"), QString()},
                   {QStringLiteral("customer_id"), QVariant()},
                   {QStringLiteral("customer_name"), QString()},
                   {QStringLiteral("service_job_card_id"), QVariant()},
                   {QStringLiteral("service_job_card_number"), QString()},
                   {QStringLiteral("created_at"), Timestamp::now()}},
                  ConflictAlgorithm::Ignore);
    }
}

} // namespace erp
