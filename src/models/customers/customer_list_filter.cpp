/*
 * Narrows a list of customer ids to one metric, counts the ids with a due and words the empty
 * list. The filter and the count read amounts through the same tolerance check, so over the same
 * ids and balances the count equals the length of the "due" list.
 */
#include "models/customers/customer_list_filter.h"

namespace erp {

QList<qint64> CustomerListFilter::applyMetric(const QList<qint64> &ids, const QString &metric,
                                              const QHash<qint64, qint64> &dueBalances,
                                              const QHash<qint64, qint64> &collection)
{
    const QHash<qint64, qint64> *by = metric == kDue ? &dueBalances : metric == kCollection ? &collection : nullptr;
    if (!by)
        return ids;
    QList<qint64> kept;
    for (qint64 id : ids) {
        // An id without an entry reads as 0 and is dropped, as 1 paisa is; 2 paise is kept.
        if (isAboveTolerance(by->value(id)))
            kept.append(id);
    }
    return kept;
}

int CustomerListFilter::dueCount(const QList<qint64> &ids, const QHash<qint64, qint64> &dueBalances)
{
    int count = 0;
    for (qint64 id : ids) {
        if (isAboveTolerance(dueBalances.value(id)))
            ++count;
    }
    return count;
}

QString CustomerListFilter::emptyText(bool anyCustomer, const QString &metric)
{
    if (!anyCustomer)
        return QStringLiteral("No Customers Yet");
    if (metric == kDue)
        return QStringLiteral("No Due Pending Customers");
    if (metric == kCollection)
        return QStringLiteral("No Collection Customers Found");
    return QStringLiteral("No Customers Found");
}

} // namespace erp
