#pragma once

#include "models/customers/customer.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// What an opener hands the quotation entry page. Without an existing
// quotation the page writes a new one.
struct QuotationPageInputs {
    // Prefills the customer block (chosen when it has an id).
    std::optional<Customer> customer;
    // A `quotations` row: the page edits it.
    std::optional<QVariantMap> existingQuotation;
    // Its `quotation_items` rows; used only with existingQuotation.
    QList<QVariantMap> initialItems;
    // The job card number when written from a job card.
    QString serviceReference;
    // After a new quotation, close handing back the saved quotation map.
    bool returnSavedQuotation = false;
    // The CRM lead the new quotation is written for: its save links it.
    std::optional<qint64> crmLeadId;
};

} // namespace erp
