#pragma once

#include <QSet>
#include <QString>

namespace erp {

// Who performs a store operation, taken from the signed-in session by the
// caller. Stores that record or check who did something take this value and
// never read a session of their own.
struct Actor {
    qint64 userId = 0;
    QString username;
    QString role;
    // Missing scope means every branch; see the session context.
    QString branchScope;
    QSet<QString> permissions;
    // The company's staff access still lets this user work.
    bool accessAllowed = true;

    bool isSignedIn() const { return userId > 0; }
    bool holds(const QString &permissionKey) const { return permissions.contains(permissionKey); }
    // May manage other accounts: "user_management" or an MD role, while the
    // staff access allows it.
    bool canManageUsers() const
    {
        return isSignedIn() && accessAllowed &&
               (holds(QStringLiteral("user_management")) || role.trimmed().toUpper() == QLatin1String("MD"));
    }
};

} // namespace erp
