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

    bool isSignedIn() const { return userId > 0; }
    bool holds(const QString &permissionKey) const { return permissions.contains(permissionKey); }
};

} // namespace erp
