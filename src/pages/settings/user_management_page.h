#pragma once

#include "utils/row.h"
#include "widgets/navigation_targets.h"

#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;

namespace erp {

class LoadState;

class DatabaseHelper;
class PageStack;
class SessionContext;

// "User Management & Security": the ERP accounts with their roles, branch
// access and modules, the newest login history and security audit entries,
// and the account actions (create, edit, activate, deactivate, password
// reset, own password change). Only for users holding "user_management";
// every action asks again.
class UserManagementPage : public QWidget {
    Q_OBJECT

public:
    // Below this width the users are cards instead of list rows.
    static constexpr int kWideFrom = 700;

    // `stack` receives the cloud staff access screen; none hides nothing but
    // opens nothing either.
    UserManagementPage(SessionContext &session, DatabaseHelper &helper, PageStack *stack = nullptr,
                       QWidget *parent = nullptr);

    static QWidget *create(NavigationTarget target, const NavigationContext &context);

    bool isLoading() const;
    bool isWide() const { return m_wide; }
    const Rows &users() const { return m_users; }
    const Rows &loginHistory() const { return m_history; }
    const Rows &securityAudit() const { return m_audit; }

    // Reads the three lists again; a failure keeps the lists shown.
    void reload();
    // Create (no row) or edit a user.
    void openUserForm(const std::optional<Row> &user);
    void toggleActive(const Row &user);
    void resetPassword(const Row &user);
    void changeMyPassword();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool allowed() const;
    bool isOwn(const Row &user) const;
    void buildUsersTab();
    void showLists();
    void openCloudStaffAccess();
    // Runs `step`; a failure shows `leadIn` and its sentence in red on `anchor`.
    bool attempt(QWidget *anchor, const QString &leadIn, const std::function<void()> &step);

    SessionContext &m_session;
    DatabaseHelper &m_helper;
    PageStack *m_stack = nullptr;
    bool m_wide = true;
    Rows m_users;
    Rows m_history;
    Rows m_audit;

    LoadState *m_body = nullptr;
    QTabWidget *m_tabs = nullptr;
    QScrollArea *m_usersScroll = nullptr;
    QTreeWidget *m_historyList = nullptr;
    QLabel *m_historyEmpty = nullptr;
    QTreeWidget *m_auditList = nullptr;
    QLabel *m_auditEmpty = nullptr;
};

} // namespace erp
