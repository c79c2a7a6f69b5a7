#pragma once

#include "utils/row.h"

#include <QString>

#include <functional>

class QTreeWidget;
class QWidget;

namespace erp {

// What the users, login history and security audit lists show of their rows:
// the texts, and the widgets of one user (a list row when wide, a card when
// narrow) with its three actions.
class UserListRows {
public:
    struct Actions {
        std::function<void()> edit;
        std::function<void()> resetPassword;
        std::function<void()> toggleActive;
    };

    // Full name, with " • YOU" on the signed-in user's own row.
    static QString title(const Row &user, bool own);
    // "@user • role • branch • n modules" and the last login when known.
    static QString wideSubtitle(const Row &user);
    static QString loginTitle(const Row &entry);
    static QString loginSubtitle(const Row &entry);
    // "Logout " and the time, or empty while the session is open.
    static QString loginEnd(const Row &entry);
    static QString auditTitle(const Row &entry);
    static QString auditSubtitle(const Row &entry);

    // "userRow": avatar, title, subtitle, status chip and three icon buttons.
    static QWidget *wideRow(const Row &user, bool own, const Actions &actions, QWidget *parent);
    // "userCard": the same in three short lines for a narrow window.
    static QWidget *mobileUserCard(const Row &user, bool own, const Actions &actions, QWidget *parent);

    static void fillLoginHistory(QTreeWidget *list, const Rows &entries);
    static void fillAudit(QTreeWidget *list, const Rows &entries);
};

} // namespace erp
