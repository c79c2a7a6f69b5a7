#include "pages/dashboard/change_my_password_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

QLineEdit *hiddenField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    // Every typed character shows as a bullet.
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    return field;
}

} // namespace

ChangeMyPasswordDialog::ChangeMyPasswordDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Change My Password"));
    setModal(true);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_current = hiddenField(QStringLiteral("currentPassword"), this);
    m_new = hiddenField(QStringLiteral("newPassword"), this);
    m_confirmation = hiddenField(QStringLiteral("confirmPassword"), this);
    form->addRow(QStringLiteral("Current Password"), m_current);
    form->addRow(QStringLiteral("New Password"), m_new);
    form->addRow(QStringLiteral("Confirm New Password"), m_confirmation);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(QStringLiteral("CANCEL"), QDialogButtonBox::ActionRole);
    QPushButton *change = buttons->addButton(QStringLiteral("CHANGE PASSWORD"), QDialogButtonBox::ActionRole);
    cancel->setAutoDefault(false);
    change->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(change, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    layout->addWidget(buttons);
    m_current->setFocus();
}

ChangeMyPasswordDialog::Entry ChangeMyPasswordDialog::entry() const
{
    return {m_current->text(), m_new->text(), m_confirmation->text()};
}

void ChangeMyPasswordDialog::reject()
{
    // Only CANCEL ends the dialog without a change.
}

} // namespace erp
