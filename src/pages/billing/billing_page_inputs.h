#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// What an opener hands the billing page. A bare page (no customer, no
// quotation) stays open for the next bill after a save; any other closes and
// hands the saved bill back.
struct BillingPageInputs {
    // customer_id, and optionally customer_name, customer_mobile,
    // customer_address, customer_email, customer_gst.
    std::optional<QVariantMap> initialCustomer;
    // Item rows as quotation and bill item tables store them.
    QList<QVariantMap> initialItems;
    QString branch;
    // "GST" or "Non-GST"; anything else is ignored.
    QString billType;
    std::optional<qint64> quotationId;
    std::optional<qint64> crmLeadId;
};

} // namespace erp
