#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "models/server/server_crm_lead_detail.h"
#include "pages/server/server_reading_page.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace erp {

class LoadState;

class AppBar;
class ServerCrmActivityFlows;

// One CRM lead of the company server with everything the server reports
// about it: its fields, follow-ups, site visits, status and conversion
// history and the linked quotation. From here the lead is edited, its
// follow-ups added and completed, its site visits added, edited and deleted,
// and a server quotation linked to it. A lead the server reports as locked
// (an active sale or service conversion) is read-only.
//
// Only the newest load shows: an older answer that arrives later is dropped.
// A lead once shown stays through a refresh that fails, with the failure
// on a line above it.
// One action at a time: while a flow's or a link's request runs, nothing
// that starts another can be pressed (the requests carry no idempotency
// key, so a second press would post a second record).
class ServerCrmLeadDetailPage : public QWidget, public ServerReadingPage {
    Q_OBJECT

public:
    ServerCrmLeadDetailPage(OstrelServerConfig config, OstrelServerSession session, qint64 leadId,
                            OstrelApiClient client, QWidget *parent = nullptr);
    ~ServerCrmLeadDetailPage() override;

    // Loads the lead afresh (Refresh, and after every confirmed change).
    void reload();
    // Opens the lead form with the lead; a confirmed save reloads.
    void _editLead();
    // Chooses a server quotation and links it to the lead.
    void _linkQuotation();
    // Opens the linked quotation read-only.
    void openQuotation();
    // The activity flows; an index is a row of its section, top first.
    void addFollowup();
    void completeFollowup(int index);
    void addSiteVisit();
    void editSiteVisit(int index);
    void deleteSiteVisit(int index);

    bool isBusy() const { return m_busy; }
    bool hasLead() const { return m_detail.lead.has_value(); }
    bool isLocked() const { return m_detail.locked; }
    const ServerCrmLeadDetail &detail() const { return m_detail; }

    // What the flows use of the page.
    const OstrelServerConfig &config() const { return m_config; }
    const OstrelServerSession &session() const { return m_session; }
    const OstrelApiClient &client() const { return m_client; }
    qint64 leadId() const { return m_leadId; }
    // A flow's or link's request starts or ends.
    void setBusy(bool busy);
    // Shows a failed action's text; nothing is reloaded.
    void showFailure(std::exception_ptr failure);

Q_SIGNALS:
    // The newest load ended, with or without a lead.
    void loadFinished();
    // A flow's or link's request ended.
    void actionFinished();

private:
    void build();
    void addActionButtons(QWidget *content, QVBoxLayout *column);
    void addFollowups(QWidget *content, QVBoxLayout *column);
    void addSiteVisits(QWidget *content, QVBoxLayout *column);
    QToolButton *siteVisitMenuButton(int index);
    void addHistory(QWidget *content, QVBoxLayout *column);
    void showInPlace(QWidget *content);
    void applyState();
    QWidget *pageOnTop(QWidget *page, std::function<void(const std::optional<QVariant> &)> onResult = {});
    void sendLink(qint64 quotationId);

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    qint64 m_leadId;
    OstrelApiClient m_client;
    std::unique_ptr<ServerCrmActivityFlows> m_flows;
    ServerCrmLeadDetail m_detail;
    bool m_busy = false;

    AppBar *m_bar = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_edit = nullptr;
    QLabel *m_errorLine = nullptr;
    LoadState *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_content;
    QList<QPointer<QWidget>> m_actions;
};

} // namespace erp
