#pragma once

#include "database/sqlite/database.h"
#include "widgets/stacked_page.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace erp {

class LoadState;

class AppBar;
class LiveDataRefreshState;
class OfflineSyncController;
class SessionContext;
class UrlLauncher;

// One After Service Call: the delivered job card's facts, the four follow-up
// lines of its reminder ladder with their state and actions, the customer
// communications and the CRM conversions. A line is worked only when due and
// after every earlier line is completed; the store checks that again in each
// write. Reads its lead by id on every load.
class AfterServiceLeadDetailPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    AfterServiceLeadDetailPage(SessionContext &session, Database &database, const QVariantMap &lead,
                               OfflineSyncController *sync = nullptr, QWidget *parent = nullptr);
    ~AfterServiceLeadDetailPage() override;

    // The desktop's link handler unless a test sets another.
    void setUrlLauncher(UrlLauncher *launcher) { m_launcher = launcher; }
    void setClickToChatHost(const QString &host) { m_clickToChatHost = host; }

    void load();
    qint64 leadId() const { return m_leadId; }
    const QVariantMap &lead() const { return m_lead; }
    const Rows &reminders() const { return m_reminders; }

    // The actions of the reminder at `index` of the ladder.
    void launchContact(int index);
    void logCommunication(int index);
    void recordCorrection(int index);
    void markCorrectionDone(int index);
    void completeSatisfied(int index);
    void convertToCrm(int index);
    void openOriginalJobCard();
    void openOriginalInvoice();

    void becameCurrent() override;

private:
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildReminderCard(int index);
    void addCommunications(QVBoxLayout *layout);
    void addConversions(QVBoxLayout *layout);
    void message(const QString &text, bool error = false);
    QString labelOf(int index, const QString &fallback) const;
    UrlLauncher &launcher();

    SessionContext &m_session;
    Database &m_database;
    qint64 m_leadId = 0;
    QVariantMap m_lead;
    Rows m_reminders;
    Rows m_communications;
    Rows m_conversions;
    LiveDataRefreshState *m_live = nullptr;
    UrlLauncher *m_launcher = nullptr;
    std::unique_ptr<UrlLauncher> m_systemLauncher;
    QString m_clickToChatHost;

    AppBar *m_bar = nullptr;
    LoadState *m_body = nullptr;
};

} // namespace erp
