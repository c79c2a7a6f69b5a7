#pragma once

#include <QString>

namespace erp {

// Which invoice actions a job card offers and whether its work is locked.
// The texts are compared as stored: older status names are not folded here.
class ServiceJobCardActionRules {
public:
    static bool canInvoice(const QString &jobStatus, const QString &invoiceStatus);
    static bool canEditInvoice(const QString &invoiceStatus);
    // A locked job card accepts no changes to its parts and labour.
    static bool isWorkLocked(const QString &jobStatus, const QString &invoiceStatus);
};

} // namespace erp
