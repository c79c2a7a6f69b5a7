#include "widgets/password_prompt_dialog.h"

#include "services/session/app_auth.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Enter belongs to the password field; no button fires on it.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

PasswordPromptDialog::PasswordPromptDialog(const QString &title, const QString &message, const QString &actionLabel,
                                           QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowTitle(title);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    ThemePalette::applyFont(titleLabel, ThemeFont::DialogTitle, true);

    auto *column = new QWidget(this);
    column->setFixedWidth(420);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    if (!message.isEmpty()) {
        auto *messageLabel = new QLabel(message, column);
        messageLabel->setObjectName(QStringLiteral("dialogMessage"));
        messageLabel->setWordWrap(true);
        columnLayout->addWidget(messageLabel);
        columnLayout->addSpacing(12);
    }
    auto *caption = new QLabel(QStringLiteral("Login Password"), column);
    m_password = new QLineEdit(column);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    caption->setBuddy(m_password);
    m_error = new QLabel(QStringLiteral("Invalid login password."), column);
    m_error->setObjectName(QStringLiteral("passwordError"));
    m_error->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_error->setVisible(false);
    columnLayout->addWidget(caption);
    columnLayout->addWidget(m_password);
    columnLayout->addWidget(m_error);

    auto *cancel = plainButton(QStringLiteral("CANCEL"), this);
    auto *action = plainButton(actionLabel, this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(action);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addWidget(column);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(action, &QPushButton::clicked, this, &PasswordPromptDialog::confirm);
    connect(m_password, &QLineEdit::returnPressed, this, &PasswordPromptDialog::confirm);

    m_password->setFocus(Qt::OtherFocusReason);
}

void PasswordPromptDialog::reject()
{
    // Escape and the window's close request end nothing here.
}

void PasswordPromptDialog::confirm()
{
    bool verified = false;
    try {
        verified = AppAuth::verifyPassword(m_password->text());
    } catch (const std::exception &) {
        // A password that cannot be checked is not accepted.
    }
    if (!verified) {
        // The typed text stays; the error stays until a right password.
        m_invalidPassword = true;
        m_error->setVisible(true);
        return;
    }
    done(QDialog::Accepted);
}

} // namespace erp
