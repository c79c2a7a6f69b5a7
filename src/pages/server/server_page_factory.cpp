#include "pages/server/server_page_factory.h"

#include "pages/server/server_crm_lead_detail_page.h"
#include "pages/server/server_crm_leads_page.h"
#include "pages/settings/server_sync_page.h"

#include "pages/dashboard/workspace_placeholder_page.h"

namespace erp {

namespace {

WorkspacePlaceholderPage *notYet(const char *objectName, const QString &title)
{
    auto *page = new WorkspacePlaceholderPage(title);
    page->setObjectName(QString::fromLatin1(objectName));
    return page;
}

} // namespace

QWidget *ServerPageFactory::loanModuleList(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("loanModuleList", QStringLiteral("Loan Management"));
}

QWidget *ServerPageFactory::monthlyRequirementPlanner(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("monthlyRequirementPlanner", QStringLiteral("Monthly Requirement Planner"));
}

QWidget *ServerPageFactory::serverSync(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerSyncPage(config, session);
    page->setObjectName(QStringLiteral("serverSync"));
    return page;
}

QWidget *ServerPageFactory::customerMasterList(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("customerMasterList", QStringLiteral("Server Customers"));
}

QWidget *ServerPageFactory::productMasterList(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("productMasterList", QStringLiteral("Server Products"));
}

QWidget *ServerPageFactory::salesList(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("salesList", QStringLiteral("Server Sales"));
}

QWidget *ServerPageFactory::quotationEntry(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("quotationEntry", QStringLiteral("Server Quotation"));
}

QWidget *ServerPageFactory::purchaseEntry(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("purchaseEntry", QStringLiteral("Server Purchase"));
}

QWidget *ServerPageFactory::crmLeadList(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerCrmLeadsPage(config, session);
    page->setObjectName(QStringLiteral("crmLeadList"));
    return page;
}

QWidget *ServerPageFactory::crmLeadDetail(const OstrelServerConfig &config, const OstrelServerSession &session,
                                          qint64 leadId, const OstrelApiClient &client)
{
    auto *page = new ServerCrmLeadDetailPage(config, session, leadId, client);
    page->setObjectName(QStringLiteral("crmLeadDetail"));
    return page;
}

QWidget *ServerPageFactory::jobCardEntry(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("jobCardEntry", QStringLiteral("New Server Job Card"));
}

QWidget *ServerPageFactory::jobCardList(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("jobCardList", QStringLiteral("Server Job Cards"));
}

} // namespace erp
