/*
 * Turns six counts of linked records into a yes-or-no answer on deletion and into short phrases
 * naming what is linked.
 */
#include "database/customers/customer_delete_impact.h"

namespace erp {

bool CustomerDeleteImpact::canDelete() const
{
    return invoices == 0 && quotations == 0 && jobCards == 0 && payments == 0 && crmLeads == 0 && soldSerials == 0;
}

QStringList CustomerDeleteImpact::linkedRecordLabels() const
{
    // A count added to the class needs an entry here and a term in canDelete, and its noun must
    // take a plain s as plural.
    const std::pair<qint64, const char *> counts[] = {
        {invoices, "invoice"}, {quotations, "quotation"}, {jobCards, "job card"},
        {payments, "payment"}, {crmLeads, "CRM lead"},    {soldSerials, "sold serial record"},
    };
    QStringList labels;
    for (const auto &[count, noun] : counts) {
        if (count > 0) {
            labels << QStringLiteral("%1 %2%3")
                          .arg(count)
                          .arg(QLatin1String(noun))
                          .arg(count == 1 ? QString() : QStringLiteral("s"));
        }
    }
    return labels;
}

} // namespace erp
