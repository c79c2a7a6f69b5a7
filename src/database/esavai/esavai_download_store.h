#pragma once

#include <QtGlobal>

namespace erp {

class SqlReader;

// Downloaded E-Sevai bills and their proven local identities.
class EsavaiDownloadStore {
public:
    // Translates a server internal-bill reference (a customer receipt of an
    // E-Sevai bill: -(server bill id + 1000000000)) into the local one, when
    // the bill's mapping is proven and the bill belongs to that customer.
    static qint64 localLedger(const SqlReader &txn, qint64 serverReference, qint64 localCustomerId);
};

} // namespace erp
