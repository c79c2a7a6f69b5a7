#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "data/api/v9_module.h"

#include <nlohmann/json.hpp>

#include <optional>

#include <QWidget>

namespace erp {

// The pages the server data menu and the business hub open, one function per
// tile, each handed the opener's server address and session. A page that is
// not built yet opens the "not available yet" placeholder; wiring the real
// page is a change to its one function here. Every page returned carries the
// object name of its function, so an opener's test can tell which opened.
class ServerPageFactory {
public:
    // The version-9 module list of "loans", ordinary list mode, no filters.
    static QWidget *loanModuleList(const OstrelServerConfig &config, const OstrelServerSession &session);
    static QWidget *monthlyRequirementPlanner(const OstrelServerConfig &config, const OstrelServerSession &session);
    // The staged import of local customers and products.
    static QWidget *serverSync(const OstrelServerConfig &config, const OstrelServerSession &session);
    static QWidget *customerMasterList(const OstrelServerConfig &config, const OstrelServerSession &session);
    static QWidget *productMasterList(const OstrelServerConfig &config, const OstrelServerSession &session);
    static QWidget *salesList(const OstrelServerConfig &config, const OstrelServerSession &session);
    // The sale and quotation entry in sale mode, on the sales list's client.
    static QWidget *saleEntry(const OstrelServerConfig &config, const OstrelServerSession &session,
                              const OstrelApiClient &client);
    // The sale and quotation entry in quotation mode, without a client.
    static QWidget *quotationEntry(const OstrelServerConfig &config, const OstrelServerSession &session);
    static QWidget *purchaseEntry(const OstrelServerConfig &config, const OstrelServerSession &session);
    static QWidget *crmLeadList(const OstrelServerConfig &config, const OstrelServerSession &session);
    // One server lead, opened from the lead list with the list's client.
    static QWidget *crmLeadDetail(const OstrelServerConfig &config, const OstrelServerSession &session, qint64 leadId,
                                  const OstrelApiClient &client);
    static QWidget *jobCardEntry(const OstrelServerConfig &config, const OstrelServerSession &session);
    static QWidget *jobCardList(const OstrelServerConfig &config, const OstrelServerSession &session);
    // One server job card, opened from a row of the job card list with the
    // list's client.
    static QWidget *jobCardDetail(const OstrelServerConfig &config, const OstrelServerSession &session, qint64 id,
                                  const OstrelApiClient &client);
    // One record of a version-9 module, opened from its list.
    static QWidget *moduleRecordDetail(const OstrelServerConfig &config, const OstrelServerSession &session,
                                       const OstrelApiClient &client, const V9Module &module, qint64 id);
    // A version-9 report ("loans/summary", ...) for the branch text as typed
    // in the list's branch filter.
    static QWidget *moduleReport(const OstrelServerConfig &config, const OstrelServerSession &session,
                                 const OstrelApiClient &client, const QString &path, const QString &title,
                                 const QString &branch);
    // The create (no record id) or edit form of a version-9 module; it
    // closes with true once the server confirmed the save.
    static QWidget *moduleForm(const OstrelServerConfig &config, const OstrelServerSession &session,
                               const OstrelApiClient &client, const V9Module &module, std::optional<qint64> recordId,
                               const nlohmann::ordered_json &initial);
};

} // namespace erp
