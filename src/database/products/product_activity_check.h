#pragma once

#include <QList>

namespace erp {

class SqlReader;

// Whether products still take part in local work that the server has not
// seen. Merges and server aliases are refused while they do, so that no
// unsent document ends up naming a product whose stock moved elsewhere.
class ProductActivityCheck {
public:
    // A sale, purchase or job card line of one of the products whose
    // document's outbox row is neither a baseline row nor synced or
    // consolidated. False without an outbox.
    static bool hasUnsyncedLines(const SqlReader &db, const QList<qint64> &products);
    // A return note line of one of the products whose note is not synced.
    static bool hasUnsyncedReturns(const SqlReader &db, const QList<qint64> &products);
    // A serial number recorded for one of the products.
    static bool hasSerials(const SqlReader &db, const QList<qint64> &products);
};

} // namespace erp
