/*
 * Creates the server pages for their openers and gives each an object name by which it can be
 * recognised. The functions share no state and differ in the page class, the mode or record handed
 * over and whether the opener's client is passed on. Pages are created without a parent, so the
 * caller has to put them on a stack or delete them. The name is set after construction because a
 * page's constructor may set one of its own, and the later call wins.
 */
#include "pages/server/server_page_factory.h"

#include "data/api/v9_catalogue.h"
#include "pages/server/server_crm_lead_detail_page.h"
#include "pages/server/server_crm_leads_page.h"
#include "pages/server/server_job_card_create_page.h"
#include "pages/server/server_job_card_detail_page.h"
#include "pages/server/server_job_cards_page.h"
#include "pages/server/server_master_page.h"
#include "pages/server/server_module_form.h"
#include "pages/server/server_module_list_page.h"
#include "pages/server/server_module_record_page.h"
#include "pages/server/server_module_report_page.h"
#include "pages/server/server_monthly_requirement_page.h"
#include "pages/server/server_purchase_create_page.h"
#include "pages/server/server_sale_quotation_create_page.h"
#include "pages/server/server_sales_page.h"
#include "pages/settings/server_sync_page.h"

namespace erp {

// Shows the general module list for one fixed module.
QWidget *ServerPageFactory::loanModuleList(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    // The lookup result is dereferenced unchecked, so "loans" has to remain a key of the
    // catalogue.
    auto *page = new ServerModuleListPage(config, session, *V9Catalogue::find(QStringLiteral("loans")));
    page->setObjectName(QStringLiteral("loan-module-list"));
    return page;
}

QWidget *ServerPageFactory::monthlyRequirementPlanner(const OstrelServerConfig &config,
                                                      const OstrelServerSession &session)
{
    auto *page = new ServerMonthlyRequirementPage(config, session);
    // Replaces "server-planner", the name the page's constructor sets.
    page->setObjectName(QStringLiteral("monthly-requirement-planner"));
    return page;
}

QWidget *ServerPageFactory::serverSync(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerSyncPage(config, session);
    page->setObjectName(QStringLiteral("server-sync"));
    return page;
}

// Uses the same page class as productMasterList(); only the master passed in differs.
QWidget *ServerPageFactory::customerMasterList(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerMasterPage(config, session, OstrelServerMaster::customers);
    page->setObjectName(QStringLiteral("customer-master-list"));
    return page;
}

// The products counterpart of customerMasterList(), so a change to ServerMasterPage affects both.
QWidget *ServerPageFactory::productMasterList(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerMasterPage(config, session, OstrelServerMaster::products);
    page->setObjectName(QStringLiteral("product-master-list"));
    return page;
}

QWidget *ServerPageFactory::salesList(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerSalesPage(config, session);
    page->setObjectName(QStringLiteral("sales-list"));
    return page;
}

QWidget *ServerPageFactory::saleEntry(const OstrelServerConfig &config, const OstrelServerSession &session,
                                      const OstrelApiClient &client)
{
    // false selects sale mode. The client comes last, so the mode has to be spelled out to pass
    // it.
    auto *page = new ServerSaleQuotationCreatePage(config, session, false, client);
    page->setObjectName(QStringLiteral("sale-entry"));
    return page;
}

QWidget *ServerPageFactory::quotationEntry(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    // true selects quotation mode in the class saleEntry() also uses; the object name tells the
    // two apart.
    auto *page = new ServerSaleQuotationCreatePage(config, session, true);
    page->setObjectName(QStringLiteral("quotation-entry"));
    return page;
}

QWidget *ServerPageFactory::purchaseEntry(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerPurchaseCreatePage(config, session);
    page->setObjectName(QStringLiteral("purchase-entry"));
    return page;
}

QWidget *ServerPageFactory::crmLeadList(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerCrmLeadsPage(config, session);
    page->setObjectName(QStringLiteral("crm-lead-list"));
    return page;
}

// `leadId` goes to the page unchecked, so the caller must supply the id of a lead.
QWidget *ServerPageFactory::crmLeadDetail(const OstrelServerConfig &config, const OstrelServerSession &session,
                                          qint64 leadId, const OstrelApiClient &client)
{
    auto *page = new ServerCrmLeadDetailPage(config, session, leadId, client);
    page->setObjectName(QStringLiteral("crm-lead-detail"));
    return page;
}

QWidget *ServerPageFactory::jobCardEntry(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerJobCardCreatePage(config, session);
    page->setObjectName(QStringLiteral("job-card-entry"));
    return page;
}

QWidget *ServerPageFactory::jobCardList(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerJobCardsPage(config, session);
    page->setObjectName(QStringLiteral("job-card-list"));
    return page;
}

// Follows the pattern of crmLeadDetail(): the id is handed on as it is, together with the list's
// client.
QWidget *ServerPageFactory::jobCardDetail(const OstrelServerConfig &config, const OstrelServerSession &session,
                                          qint64 id, const OstrelApiClient &client)
{
    auto *page = new ServerJobCardDetailPage(config, session, id, client);
    page->setObjectName(QStringLiteral("job-card-detail"));
    return page;
}

// Serves every version-9 module. The object name is the same for all of them, so it tells the kind
// of page but not the module.
QWidget *ServerPageFactory::moduleRecordDetail(const OstrelServerConfig &config, const OstrelServerSession &session,
                                               const OstrelApiClient &client, const V9Module &module, qint64 id)
{
    auto *page = new ServerModuleRecordPage(config, session, client, module, id);
    page->setObjectName(QStringLiteral("v9-record-detail"));
    return page;
}

// `path` chooses the report and `title` is passed separately, so neither is derived from the other
// here. Both, like the branch text, go through unchanged.
QWidget *ServerPageFactory::moduleReport(const OstrelServerConfig &config, const OstrelServerSession &session,
                                         const OstrelApiClient &client, const QString &path, const QString &title,
                                         const QString &branch)
{
    auto *page = new ServerModuleReportPage(config, session, client, path, title, branch);
    page->setObjectName(QStringLiteral("v9-report"));
    return page;
}

// `initial` carries the starting values, separately from the record id. The monthly requirement
// page, for instance, passes no id but a month, a branch and any saved amounts.
QWidget *ServerPageFactory::moduleForm(const OstrelServerConfig &config, const OstrelServerSession &session,
                                       const OstrelApiClient &client, const V9Module &module,
                                       std::optional<qint64> recordId, const nlohmann::ordered_json &initial)
{
    auto *page = new ServerModuleForm(config, session, client, module, recordId, initial);
    page->setObjectName(QStringLiteral("v9-form"));
    return page;
}

} // namespace erp
