/*
 * Lays out the password step and turns its outcome into the dialog's result code. Both Enter in
 * the field and the action button lead to confirm(), which ends the dialog as accepted once the
 * field verifies the text. Both endings call done() directly, because reject() is overridden to do
 * nothing.
 */
#include "widgets/password_prompt_dialog.h"

#include "widgets/password_confirm_field.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

// The session goes on to the password field, which keeps a reference, so it must live as long as
// the dialog.
PasswordPromptDialog::PasswordPromptDialog(const SessionContext &session, const QString &title, const QString &message,
                                           const QString &actionLabel, QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowTitle(title);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(titleLabel, ThemeFont::DialogTitle, true);

    auto *column = new QWidget(this);
    // The fixed width gives the word-wrapped message a line length, so a long text grows the
    // dialog downwards, not sideways.
    column->setFixedWidth(420);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    // Without a message neither the label nor its spacing is added, so no gap is left above the
    // field.
    if (!message.isEmpty()) {
        auto *messageLabel = new QLabel(message, column);
        messageLabel->setObjectName(QStringLiteral("dialog-message"));
        messageLabel->setWordWrap(true);
        columnLayout->addWidget(messageLabel);
        columnLayout->addSpacing(12);
    }
    // The typed text stays after a wrong password; the error stays until a right one.
    m_password = new PasswordConfirmField(session, QStringLiteral("Login Password"),
                                          PasswordConfirmField::ErrorReset::OnRightPassword, column);
    columnLayout->addWidget(m_password);

    auto *cancel = PasswordConfirmField::dialogButton(QStringLiteral("CANCEL"), this);
    auto *action = PasswordConfirmField::dialogButton(actionLabel, this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(action);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addWidget(column);
    layout->addLayout(buttons);

    // Calling reject() here would leave the dialog open, since the override ignores it.
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(action, &QPushButton::clicked, this, &PasswordPromptDialog::confirm);
    connect(m_password, &PasswordConfirmField::submitted, this, &PasswordPromptDialog::confirm);

    // The field passes focus on to its line edit, so the user can type at once.
    m_password->setFocus(Qt::OtherFocusReason);
}

bool PasswordPromptDialog::isInvalidPassword() const
{
    return m_password->isInvalid();
}

// QDialog calls this for Escape and for a close request. As the dialog stays visible, the close
// event is ignored too.
void PasswordPromptDialog::reject()
{
    // Escape and the window's close request end nothing here.
}

void PasswordPromptDialog::confirm()
{
    // On failure the field has already shown its error, so the dialog just stays open for another
    // try.
    if (m_password->verify())
        done(QDialog::Accepted);
}

} // namespace erp

#include "moc_password_prompt_dialog.cpp"
