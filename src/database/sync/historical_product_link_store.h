#pragma once

#include <QString>

#include <optional>

namespace erp {

class SqlReader;

// The server identity of a product that older data links to a downloaded
// product. Read from historical_product_links, which only older imports left
// behind; this program never creates it.
struct HistoricalProductProof {
    qint64 serverId = 0;
    QString version;
    bool historical = false;
    QString proof;
};

class HistoricalProductLinkStore {
public:
    // The proof of the one link of productId that belongs to this device,
    // server and users and whose downloaded product is synced; none otherwise.
    static std::optional<HistoricalProductProof> proof(const SqlReader &txn, qint64 productId);
};

} // namespace erp
