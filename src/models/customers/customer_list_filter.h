#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace erp {

// The dashboard metric of the customer list over customers already found by
// the search: "collection" keeps those with a period collection above 0.01,
// "due" those with a due balance above 0.01; any other metric keeps all.
// Amounts are in paise, so "above 0.01" is more than 1 paisa.
class CustomerListFilter {
public:
    static inline const QString kTotal = QStringLiteral("total");
    static inline const QString kCollection = QStringLiteral("collection");
    static inline const QString kDue = QStringLiteral("due");

    static bool isAboveTolerance(qint64 paise) { return paise > 1; }
    static QList<qint64> applyMetric(const QList<qint64> &ids, const QString &metric,
                                     const QHash<qint64, qint64> &dueBalances, const QHash<qint64, qint64> &collection);
    // How many of the ids have a due balance above 0.01.
    static int dueCount(const QList<qint64> &ids, const QHash<qint64, qint64> &dueBalances);
    // The text of an empty list.
    static QString emptyText(bool anyCustomer, const QString &metric);
};

} // namespace erp
