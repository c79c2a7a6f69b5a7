#pragma once

#include "database/sqlite/trigram_search_index.h"

namespace erp {

// The trigram index over the texts the invoice list and the bill choice
// search in (bill number, customer name and mobile), kept in step with
// bills by triggers: a search that few bills match reads only those.
class BillSearchIndex {
public:
    // Beyond this many candidates the plain scan, newest first, is cheaper.
    static constexpr int kMostCandidates = 20000;

    static const TrigramSearchIndex &index();
    // The condition that keeps `idColumn` to the candidates of the
    // lower-cased, trimmed needle, with its argument appended; empty when
    // the index cannot or should not narrow it.
    static QString candidatesOf(const SqlReader &db, const QString &idColumn, const QString &needle,
                                QVariantList &args);
};

} // namespace erp
