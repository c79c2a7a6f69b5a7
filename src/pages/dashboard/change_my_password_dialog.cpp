/*
 * Asks for the current password and the new one twice, and returns the three texts to the caller.
 * ask() is the way in for pages: it creates the dialog, runs it, reads the fields and deletes it.
 * Nothing here compares the new password with its confirmation or checks the current one; the
 * caller gets all three texts and has to do that.
 */
#include "pages/dashboard/change_my_password_dialog.h"

#include "widgets/page_dialog_runner.h"
#include "widgets/theme_palette.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kContentWidth = 420;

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

// `required` only adds the note. Cancelling still works, so a caller that insists on a new
// password has to deal with an empty answer.
ChangeMyPasswordDialog::ChangeMyPasswordDialog(QWidget *parent, bool required) : QDialog(parent), m_required(required)
{
    setObjectName(QStringLiteral("change-my-password-dialog"));
    setWindowTitle(QStringLiteral("Change My Password"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    if (m_required) {
        auto *note = new QLabel(QStringLiteral("Your password was set by someone else. Choose your own password "
                                               "before you continue."),
                                this);
        note->setObjectName(QStringLiteral("required-note"));
        note->setWordWrap(true);
        note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        layout->addWidget(note);
    }
    auto *form = new QFormLayout;
    m_current = hiddenField(QStringLiteral("current-password"), this);
    m_new = hiddenField(QStringLiteral("new-password"), this);
    m_confirmation = hiddenField(QStringLiteral("confirm-password"), this);
    m_current->setMinimumWidth(kContentWidth / 2);
    form->addRow(QStringLiteral("Current Password"), m_current);
    form->addRow(QStringLiteral("New Password"), m_new);
    form->addRow(QStringLiteral("Confirm New Password"), m_confirmation);
    layout->addLayout(form);

    // CANCEL first, the action last, whatever the desktop's habit.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    m_change = new QPushButton(QStringLiteral("CHANGE PASSWORD"), this);
    // Otherwise CANCEL would become the default button while it has the focus, and Enter would
    // cancel.
    m_cancel->setAutoDefault(false);
    m_change->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_change);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_change, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);
    // The margins come on top of the content width: with 11 pixels on each side the minimum is 420
    // + 22 = 442.
    setMinimumWidth(kContentWidth + layout->contentsMargins().left() + layout->contentsMargins().right());
    m_current->setFocus();
}

std::optional<ChangeMyPasswordDialog::Entry> ChangeMyPasswordDialog::ask(QWidget *parent, bool required)
{
    // Owned by the window, so it outlives a page that goes away meanwhile.
    QPointer<ChangeMyPasswordDialog> dialog = new ChangeMyPasswordDialog(parent ? parent->window() : nullptr, required);
    dialog->m_current->setFocus();
    const int result = PageDialogRunner::run(dialog, parent, false);
    if (!dialog)
        return std::nullopt;
    // The texts are copied out before the dialog and its fields are deleted.
    const Entry entry = dialog->entry();
    delete dialog.data();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return entry;
}

ChangeMyPasswordDialog::Entry ChangeMyPasswordDialog::entry() const
{
    return {m_current->text(), m_new->text(), m_confirmation->text()};
}

} // namespace erp

#include "moc_change_my_password_dialog.cpp"
