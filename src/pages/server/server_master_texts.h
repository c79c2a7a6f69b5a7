#pragma once

#include "data/api/ostrel_server_master.h"

#include <QString>

namespace erp {

// The words the master pages put around a kind: "Customer" or "Product",
// "Customers" or "Products".
class ServerMasterTexts {
public:
    static QString kind(OstrelServerMaster::Kind kind)
    {
        return kind == OstrelServerMaster::customers ? QStringLiteral("Customer") : QStringLiteral("Product");
    }
    static QString kinds(OstrelServerMaster::Kind kind) { return ServerMasterTexts::kind(kind) + QLatin1Char('s'); }
};

} // namespace erp
