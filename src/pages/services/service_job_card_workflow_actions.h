#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

namespace erp {

class Database;
class ServiceJobCardWorkflowStore;
class SessionContext;

// The job card workspace's status workflow: the status menu, status changes
// with their confirmations (cancellation under password, the after-service
// question at delivery), completion with its checklist and the technician
// work notes. Every dialog opens over `screen`; results are reported through
// the hooks, and nothing runs on once the screen is gone.
class ServiceJobCardWorkflowActions : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // A snack bar on the workspace: red when `error`, else green.
        std::function<void(const QString &text, bool error)> message;
        // The workspace's list and figures again.
        std::function<void()> reload;
        // The details sheet of a fresh job card row.
        std::function<void(const QVariantMap &jobCard)> showDetails;
    };

    ServiceJobCardWorkflowActions(QWidget *screen, SessionContext &session, Database &database, Hooks hooks);

public Q_SLOTS:
    void showStatusMenu(const QVariantMap &jobCard);
    // `status` is a status name ("Waiting for Parts", "Completed", "Cancelled").
    void updateStatus(const QVariantMap &jobCard, const QString &status);
    void completeJobCard(const QVariantMap &jobCard);
    void addTechnicianWorkNote(const QVariantMap &jobCard);

private:
    ServiceJobCardWorkflowStore workflowStore() const;
    bool screenShown() const { return !m_screen.isNull(); }

    QPointer<QWidget> m_screen;
    SessionContext &m_session;
    Database &m_database;
    Hooks m_hooks;
};

} // namespace erp
