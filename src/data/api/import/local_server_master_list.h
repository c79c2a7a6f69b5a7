#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/import/local_server_record.h"
#include "data/api/ostrel_server_master.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>
#include <QList>

namespace erp {

// The server's customer or product list as the staged import reads it:
// pages of 500 one after another, each row reduced to a LocalServerRecord.
class LocalServerMasterList {
public:
    static constexpr int kPageSize = 500;

    // Every record; a failing page fails the whole list.
    static QFuture<QList<LocalServerRecord>> all(const OstrelServerConfig &config, const OstrelServerSession &session,
                                                 OstrelServerMaster::Kind master);
    // One search page of at most 500 rows, no further pages.
    static QFuture<QList<LocalServerRecord>> matches(const OstrelServerConfig &config,
                                                     const OstrelServerSession &session,
                                                     OstrelServerMaster::Kind master, const QString &query);

    static LocalServerRecord record(OstrelServerMaster::Kind master, const nlohmann::ordered_json &row);
};

} // namespace erp
