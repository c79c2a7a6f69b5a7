#pragma once

#include "database/sqlite/database.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace erp {

class CrmLeadConversions;
class CrmLeadDetailsSheet;
class CrmLeadPage;
class SessionContext;
class UrlLauncher;

// The lead operations of the CRM workspace behind its details sheet and card
// menu: the sheet itself, the status change with its lost reason, the
// conversion history, WhatsApp and the cancellation of a converted document.
// Each reports through the page's message bar, and does nothing more once
// the page is gone.
class CrmLeadActions {
public:
    CrmLeadActions(CrmLeadPage &page, SessionContext &session, Database &database, CrmLeadConversions &conversions);
    ~CrmLeadActions();

    // The desktop's link handler unless a test sets another.
    void setUrlLauncher(UrlLauncher *launcher) { m_launcher = launcher; }
    void setClickToChatHost(const QString &host) { m_clickToChatHost = host; }

    void showLeadDetails(const QVariantMap &lead);
    // The sheet of the lead with its three lists read, not yet shown.
    std::unique_ptr<CrmLeadDetailsSheet> buildLeadDetails(const QVariantMap &lead);
    void showLeadStatusChangeDialog(const QVariantMap &lead);
    // The lock test against the file, the lost reason, then the status with
    // its history row in one transaction.
    void updateLeadStatus(const QVariantMap &lead, const QString &status);
    void showConversionHistory(const QVariantMap &lead);
    void openLeadWhatsApp(const QVariantMap &lead);
    // Password, settlement of the money received, the document's
    // cancellation, then the row's final notes.
    void cancelLeadConversion(const QVariantMap &row);

private:
    UrlLauncher &launcher();
    bool cancelSale(const QString &label, const QString &reference);
    bool cancelJobCard(const QString &label, const QString &reference);

    CrmLeadPage &m_page;
    QPointer<CrmLeadPage> m_guard;
    SessionContext &m_session;
    Database &m_database;
    CrmLeadConversions &m_conversions;
    UrlLauncher *m_launcher = nullptr;
    std::unique_ptr<UrlLauncher> m_systemLauncher;
    QString m_clickToChatHost;
};

} // namespace erp
