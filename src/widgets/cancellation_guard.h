#pragma once

#include <QString>

class QWidget;

namespace erp {

class SessionContext;

// The password re-entry step before a posted record is cancelled.
class CancellationGuard {
public:
    // Explains the cancellation, then asks for the signed-in user's login
    // password. True only when that password was given; false at once when
    // the calling screen is gone or no longer shown.
    static bool confirmAndAuthorize(const SessionContext &session, QWidget *screen, const QString &recordLabel,
                                    const QString &title, const QString &additionalMessage = QString());
};

} // namespace erp
