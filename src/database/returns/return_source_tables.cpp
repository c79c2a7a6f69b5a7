/*
 * Maps a return kind to the names that let the same queries run on sales and on purchases.
 */
#include "database/returns/return_source_tables.h"

namespace erp {

ReturnSourceTables ReturnSourceTables::of(ReturnKind kind)
{
    if (kind == ReturnKind::sale) {
        // The values fill the struct by position, so this order must follow the field order in the
        // header.
        return {QStringLiteral("bills"),           QStringLiteral("bill_items"),
                QStringLiteral("bill_id"),         QStringLiteral("customer_payments"),
                QStringLiteral("bill_id"),         QStringLiteral("customer_id"),
                QStringLiteral("bill_number"),     QStringLiteral("bill_date"),
                QStringLiteral("received_amount"), QStringLiteral("advance_paid")};
    }
    // The empty last name tells ReturnSourceReads::paidPaise that there is no advance to compare.
    return {QStringLiteral("purchase_bills"),   QStringLiteral("purchase_items"),
            QStringLiteral("purchase_bill_id"), QStringLiteral("supplier_payments"),
            QStringLiteral("purchase_bill_id"), QStringLiteral("supplier_id"),
            QStringLiteral("purchase_number"),  QStringLiteral("purchase_date"),
            QStringLiteral("paid_amount"),      QString()};
}

} // namespace erp
