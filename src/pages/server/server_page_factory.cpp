#include "pages/server/server_page_factory.h"

#include "pages/server/server_job_card_create_page.h"
#include "pages/server/server_job_card_detail_page.h"
#include "pages/server/server_job_cards_page.h"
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

QWidget *ServerPageFactory::crmLeadList(const OstrelServerConfig &, const OstrelServerSession &)
{
    return notYet("crmLeadList", QStringLiteral("Server CRM Leads"));
}

QWidget *ServerPageFactory::jobCardEntry(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerJobCardCreatePage(config, session);
    page->setObjectName(QStringLiteral("jobCardEntry"));
    return page;
}

QWidget *ServerPageFactory::jobCardList(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerJobCardsPage(config, session);
    page->setObjectName(QStringLiteral("jobCardList"));
    return page;
}

QWidget *ServerPageFactory::jobCardDetail(const OstrelServerConfig &config, const OstrelServerSession &session,
                                          qint64 id, const OstrelApiClient &client)
{
    auto *page = new ServerJobCardDetailPage(config, session, id, client);
    page->setObjectName(QStringLiteral("jobCardDetail"));
    return page;
}

} // namespace erp
