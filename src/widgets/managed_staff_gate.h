#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace erp {

class AutomaticSyncController;
class DatabaseHelper;
class ManagedStaffAccess;
class PageStack;
class SessionContext;

// Outermost layer around the page stack: the company staff access gate.
// While the signed-in user may not work under the company's staff lease, the
// page underneath takes no input and no focus and an opaque notice covers the
// whole window with "Check connection" (one sync cycle), "Reconnect company
// account" and "Sign out". A revoked lease signs the user out by itself, once
// per occasion, back to the "/login" route.
class ManagedStaffGate : public QWidget {
    Q_OBJECT

public:
    // Opens the reconnect dialog for a local user; true when access came back.
    using Reconnect = std::function<bool(QWidget *context, qint64 localUserId)>;

    static inline const QString kRetained =
        QStringLiteral("Your invoices and pending transactions have been retained.");

    ManagedStaffGate(QWidget *child, PageStack *navigator, SessionContext &session, DatabaseHelper &helper,
                     Reconnect openReconnect, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    PageStack *navigator() const { return m_navigator; }

    bool isBlocked() const;
    QWidget *overlay() const { return m_overlay; }
    QLabel *reasonLabel() const { return m_reason; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *reconnectButton() const { return m_reconnectButton; }
    QPushButton *signOutButton() const { return m_signOut; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void checkConnection();
    void reconnect();
    void signOut();

    QWidget *m_child = nullptr;
    QPointer<PageStack> m_navigator;
    SessionContext &m_session;
    DatabaseHelper &m_helper;
    Reconnect m_reconnect;
    QPointer<ManagedStaffAccess> m_staffAccess;
    QPointer<AutomaticSyncController> m_controller;
    bool m_signingOut = false;
    bool m_checking = false;
    bool m_signOutScheduled = false;

    QWidget *m_overlay = nullptr;
    QLabel *m_reason = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_reconnectButton = nullptr;
    QPushButton *m_signOut = nullptr;
};

} // namespace erp
