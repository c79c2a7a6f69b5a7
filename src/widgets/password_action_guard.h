#pragma once

#include <QString>

class QWidget;

namespace erp {

class SessionContext;

// The password re-entry step before a sensitive action (restoring a backup,
// resetting or deactivating a user, cancelling payroll or a site fund).
class PasswordActionGuard {
public:
    // Shows the caller's title and message with a login-password field and a
    // button named after the action. True only when the signed-in user's own
    // password was given; false at once when the calling screen is gone or
    // no longer shown.
    static bool authorize(const SessionContext &session, QWidget *screen, const QString &actionLabel,
                          const QString &message, const QString &title);
};

} // namespace erp
