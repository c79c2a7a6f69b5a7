#include "widgets/password_action_guard.h"

#include "widgets/password_prompt_dialog.h"

#include <QPointer>

namespace erp {

bool PasswordActionGuard::authorize(const SessionContext &session, QWidget *screen, const QString &actionLabel,
                                    const QString &message, const QString &title)
{
    if (!screen || !screen->isVisible())
        return false;
    // On the heap: the screen may go away while the dialog is open and take
    // the dialog with it.
    QPointer<PasswordPromptDialog> dialog = new PasswordPromptDialog(session, title, message, actionLabel, screen);
    const int result = dialog->exec();
    const bool authorized = dialog && result == QDialog::Accepted;
    delete dialog.data();
    return authorized;
}

} // namespace erp
