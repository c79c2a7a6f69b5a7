#include "models/service/service_job_card_action_rules.h"

namespace erp {

bool ServiceJobCardActionRules::canInvoice(const QString &jobStatus, const QString &invoiceStatus)
{
    // An active invoice already exists.
    if (invoiceStatus == QLatin1String("Invoiced"))
        return false;
    if (jobStatus == QLatin1String("Cancelled"))
        return false;
    // A new invoice may replace a cancelled one whatever the work stage.
    if (invoiceStatus == QLatin1String("Cancelled"))
        return true;
    return jobStatus == QLatin1String("Completed");
}

bool ServiceJobCardActionRules::canEditInvoice(const QString &invoiceStatus)
{
    return invoiceStatus == QLatin1String("Invoiced");
}

bool ServiceJobCardActionRules::isWorkLocked(const QString &jobStatus, const QString &invoiceStatus)
{
    return invoiceStatus == QLatin1String("Invoiced") || jobStatus == QLatin1String("Cancelled");
}

} // namespace erp
