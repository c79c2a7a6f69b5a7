#include "pages/server/server_page_factory.h"

#include "pages/server/server_master_page.h"
#include "pages/server/server_sales_page.h"
#include "pages/settings/server_sync_page.h"

#include "pages/dashboard/workspace_placeholder_page.h"

namespace erp {

namespace {

QWidget *notYet(const char *objectName, const QString &title)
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

QWidget *ServerPageFactory::customerMasterList(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerMasterPage(config, session, OstrelServerMaster::customers);
    page->setObjectName(QStringLiteral("customerMasterList"));
    return page;
}

QWidget *ServerPageFactory::productMasterList(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerMasterPage(config, session, OstrelServerMaster::products);
    page->setObjectName(QStringLiteral("productMasterList"));
    return page;
}

QWidget *ServerPageFactory::salesList(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerSalesPage(config, session);
    page->setObjectName(QStringLiteral("salesList"));
    return page;
}

QWidget *ServerPageFactory::saleEntry(const OstrelServerConfig &, const OstrelServerSession &, const OstrelApiClient &)
{
    return notYet("saleEntry", QStringLiteral("New Server Sale"));
}

QWidget *ServerPageFactory::quotationEntry(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("quotationEntry", QStringLiteral("Server Quotation"));
}

QWidget *ServerPageFactory::purchaseEntry(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("purchaseEntry", QStringLiteral("Server Purchase"));
}

QWidget *ServerPageFactory::crmLeadList(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("crmLeadList", QStringLiteral("Server CRM Leads"));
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
