#include "widgets/cancellation_guard.h"

#include "widgets/cancellation_authorization_dialog.h"

#include <QPointer>

namespace erp {

bool CancellationGuard::confirmAndAuthorize(const SessionContext &session, QWidget *screen, const QString &recordLabel,
                                            const QString &title, const QString &additionalMessage)
{
    if (!screen || !screen->isVisible())
        return false;
    // On the heap: the screen may go away while the dialog is open and take
    // the dialog with it.
    QPointer<CancellationAuthorizationDialog> dialog =
        new CancellationAuthorizationDialog(session, title, recordLabel, additionalMessage, screen);
    const int result = dialog->exec();
    const bool authorized = dialog && result == QDialog::Accepted;
    delete dialog.data();
    return authorized;
}

} // namespace erp
