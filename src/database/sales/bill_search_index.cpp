/*
 * Offers the bill search index to queries as an extra condition on the bill id, or an empty string
 * when it does not narrow the search.
 */
#include "database/sales/bill_search_index.h"

namespace erp {

const TrigramSearchIndex &BillSearchIndex::index()
{
    static const TrigramSearchIndex index("bill_search", "bills", {"bill_number", "customer_name", "customer_mobile"});
    return index;
}

QString BillSearchIndex::candidatesOf(const SqlReader &db, const QString &idColumn, const QString &needle,
                                      QVariantList &args)
{
    const std::optional<QString> match = index().narrowingMatch(db, needle, kMostCandidates);
    if (!match)
        return {};
    // Appended only together with the condition that uses it.
    args << *match;
    return QStringLiteral("%1 IN (SELECT rowid FROM bill_search WHERE bill_search MATCH ?)").arg(idColumn);
}

} // namespace erp
