#include "widgets/invoice_edit_guard.h"

#include "widgets/password_prompt_dialog.h"

#include <QPointer>

namespace erp {

bool InvoiceEditGuard::authorize(const SessionContext &session, QWidget *screen)
{
    const QString subject = QStringLiteral("Invoice Details");
    // On the heap: the screen may go away while the dialog is open and take
    // the dialog with it.
    QPointer<PasswordPromptDialog> dialog = new PasswordPromptDialog(session, QStringLiteral("Edit ") + subject,
                                                                     QString(), QStringLiteral("UNLOCK EDIT"), screen);
    const int result = dialog->exec();
    const bool authorized = dialog && result == QDialog::Accepted;
    delete dialog.data();
    return authorized;
}

} // namespace erp
