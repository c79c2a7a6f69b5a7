#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_customer_page.h"
#include "data/api/ostrel_server_master.h"
#include "data/api/ostrel_server_master_page.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>
#include <QList>
#include <QPair>

#include <nlohmann/json.hpp>

#include <optional>

namespace erp {

// Customer and product master records on the company server. Each request
// has an HTTP client of its own and its own wording, which sends the user
// back to the list before saving again; every write is checked field by field
// before anything is sent.
class OstrelMasterCalls {
public:
    static QFuture<OstrelServerMasterPage> loadMasterPage(const OstrelServerConfig &config,
                                                          OstrelServerMaster::Kind master,
                                                          const OstrelServerSession &session, int limit = 100,
                                                          int offset = 0, const QString &query = QString());
    static QFuture<nlohmann::ordered_json> loadMaster(const OstrelServerConfig &config, qint64 id,
                                                      OstrelServerMaster::Kind master,
                                                      const OstrelServerSession &session);
    // Creates without an id, changes with one.
    static QFuture<nlohmann::ordered_json> saveMaster(const OstrelServerConfig &config, OstrelServerMaster::Kind master,
                                                      const OstrelServerSession &session,
                                                      const nlohmann::ordered_json &values,
                                                      std::optional<qint64> id = std::nullopt);
    // The server customer picker.
    static QFuture<OstrelServerCustomerPage> loadCustomers(const OstrelServerConfig &config, int offset,
                                                           const QString &search, const OstrelServerSession &session);

    static QFuture<nlohmann::ordered_json> masterRequest(const OstrelServerConfig &config,
                                                         const OstrelServerSession &session,
                                                         OstrelServerMaster::Kind master, const QByteArray &method,
                                                         std::optional<qint64> id = std::nullopt,
                                                         const QList<QPair<QString, QString>> &query = {},
                                                         const std::optional<nlohmann::ordered_json> &values = {});
};

} // namespace erp
