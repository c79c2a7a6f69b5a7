/*
 * Asks for a corrected mobile number in a modal dialog and returns the typed text, trimmed but not
 * checked for length or digits. The input hint and placeholder only guide typing, so judging the
 * number is left to the caller.
 */
#include "pages/settings/server_sync_mobile_dialog.h"

#include "widgets/theme_palette.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

std::optional<QString> ServerSyncMobileDialog::ask(QWidget *parent, const QString &customerName, const QString &mobile)
{
    // On the heap: the page under it may close while it is open.
    const QPointer<QDialog> owned = new QDialog(parent);
    QDialog &dialog = *owned;
    dialog.setObjectName(QStringLiteral("mobile-dialog"));
    dialog.setWindowTitle(QStringLiteral("Correct mobile — %1").arg(customerName));
    dialog.setMinimumWidth(ThemePalette::kNarrowDialogWidth);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("10-digit Indian mobile"), &dialog));
    auto *field = new QLineEdit(mobile, &dialog);
    field->setObjectName(QStringLiteral("mobile-field"));
    field->setPlaceholderText(QStringLiteral("9876543210"));
    field->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("mobile-cancel"));
    save->setObjectName(QStringLiteral("mobile-save"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    // exec() runs a nested event loop in which the parent may be deleted and take the dialog with
    // it. The pointer is then null, and the field must not be read.
    const bool saved = dialog.exec() == QDialog::Accepted && owned;
    // Saving an emptied field gives an empty string, which the caller can tell apart from the
    // missing value of Cancel.
    const std::optional<QString> typed = saved ? std::optional<QString>(field->text().trimmed()) : std::nullopt;
    // The field dies with the dialog, so its text is read first. Deleting a null pointer does
    // nothing.
    delete owned.data();
    return typed;
}

} // namespace erp
