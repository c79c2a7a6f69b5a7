#pragma once

#include <QStringList>

#include <utility>

namespace erp {

// How many stored records still name a customer; a customer may be deleted
// only when none do.
class CustomerDeleteImpact {
public:
    qint64 invoices = 0;
    qint64 quotations = 0;
    qint64 jobCards = 0;
    qint64 payments = 0;
    qint64 crmLeads = 0;
    qint64 soldSerials = 0;

    bool canDelete() const;
    // "1 invoice", "2 payments", ... for each count above 0, in field order.
    QStringList linkedRecordLabels() const;
};

} // namespace erp
