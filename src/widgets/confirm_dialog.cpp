#include "widgets/confirm_dialog.h"

#include <QPointer>
#include <QPushButton>

namespace erp {

ConfirmDialog::ConfirmDialog(QWidget *parent, const QString &title, const QString &text, const QString &cancelLabel,
                             const QString &confirmLabel)
    : QMessageBox(parent)
{
    setWindowTitle(title);
    setText(title);
    setInformativeText(text);
    m_cancel = addButton(cancelLabel, QMessageBox::RejectRole);
    m_confirm = addButton(confirmLabel, QMessageBox::DestructiveRole);
    setDefaultButton(m_cancel);
    setEscapeButton(m_cancel);
}

bool ConfirmDialog::confirmed() const
{
    return clickedButton() == m_confirm;
}

bool ConfirmDialog::ask(QWidget *parent, const QString &title, const QString &text, const QString &cancelLabel,
                        const QString &confirmLabel)
{
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(parent, title, text, cancelLabel, confirmLabel);
    dialog->exec();
    if (!dialog)
        return false;
    const bool answer = dialog->confirmed();
    delete dialog;
    return answer;
}

} // namespace erp

#include "moc_confirm_dialog.cpp"
