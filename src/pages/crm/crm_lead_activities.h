#pragma once

#include "database/sqlite/database.h"

#include <QPointer>
#include <QVariantMap>

#include <optional>

namespace erp {

class CrmLeadPage;
class SessionContext;

// A lead's activities in the CRM workspace: adding and completing follow-ups
// with their history, and its site visit with the visit history. Each reads
// the lead afresh or tests its lock before a dialog opens, reports through
// the page's message bar and does nothing more once the page is gone.
class CrmLeadActivities {
public:
    CrmLeadActivities(CrmLeadPage &page, SessionContext &session, Database &database);

    void addFollowup(const QVariantMap &lead);
    void completeFollowup(const QVariantMap &lead, std::optional<qint64> followupId = std::nullopt);
    void showFollowupHistory(const QVariantMap &lead);
    void manageSiteVisit(const QVariantMap &lead);
    void showSiteVisitHistory(const QVariantMap &lead);

private:
    // Reads the lead afresh and runs the dialog; false when it cannot open.
    void openFollowupDialog(const QVariantMap &lead, bool completing, std::optional<qint64> followupId);
    bool locked(qint64 leadId) const;

    CrmLeadPage &m_page;
    QPointer<CrmLeadPage> m_guard;
    SessionContext &m_session;
    Database &m_database;
};

} // namespace erp
