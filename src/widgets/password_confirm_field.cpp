/*
 * Builds the caption, hidden entry and error line, and checks the typed text against the session
 * when the owning dialog calls verify(). Enter only emits submitted(), so the dialog decides when
 * to check and what follows. setInvalid() is the one place that changes the error state.
 */
#include "widgets/password_confirm_field.h"

#include "services/session/session_context.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

// The session is kept by reference and must outlive this widget.
PasswordConfirmField::PasswordConfirmField(const SessionContext &session, const QString &caption, ErrorReset reset,
                                           QWidget *parent)
    : QWidget(parent), m_session(session)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *captionLabel = new QLabel(caption, this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password-field"));
    m_password->setEchoMode(QLineEdit::Password);
    captionLabel->setBuddy(m_password);
    m_error = new QLabel(QStringLiteral("Invalid login password."), this);
    m_error->setObjectName(QStringLiteral("password-error"));
    m_error->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_error->setVisible(false);
    layout->addWidget(captionLabel);
    layout->addWidget(m_password);
    layout->addWidget(m_error);
    // Focus given to this widget lands in the entry, so a dialog need not reach for the inner
    // field.
    setFocusProxy(m_password);

    connect(m_password, &QLineEdit::returnPressed, this, &PasswordConfirmField::submitted);
    // There the error is about the text that was checked, so new typing clears it.
    if (reset == ErrorReset::OnTyping)
        connect(m_password, &QLineEdit::textEdited, this, [this] { setInvalid(false); });
}

bool PasswordConfirmField::verify()
{
    // Stays false when the check throws, so an exception takes the same path as a wrong password.
    bool verified = false;
    try {
        verified = m_session.verifyPassword(m_password->text());
    } catch (const std::exception &) {
        // A password that cannot be checked is not accepted.
    }
    if (!verified)
        setInvalid(true);
    return verified;
}

void PasswordConfirmField::setInvalid(bool invalid)
{
    // The flag is kept apart from the label because isVisible() is also false while the dialog
    // itself is hidden.
    m_invalid = invalid;
    m_error->setVisible(invalid);
}

// Push buttons in a dialog are auto-default unless told otherwise, and Enter in the entry would
// then also click one of them, possibly the cancel button.
QPushButton *PasswordConfirmField::dialogButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void PasswordConfirmField::clear()
{
    // Hidden explicitly: clearing the entry by code does not emit textEdited, so the typing
    // connection would not do it.
    setInvalid(false);
    m_password->clear();
}

} // namespace erp

#include "moc_password_confirm_field.cpp"
