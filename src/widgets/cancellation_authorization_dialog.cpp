#include "widgets/cancellation_authorization_dialog.h"

#include "services/session/app_auth.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace erp {

namespace {

const QString kDangerButton = QStringLiteral("QPushButton { background: %1; color: %2; padding: 6px 14px; }")
                                  .arg(ThemePalette::css(ThemeColor::Error), ThemePalette::css(ThemeColor::OnPrimary));

QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Enter belongs to the password field; no button fires on it.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

CancellationAuthorizationDialog::CancellationAuthorizationDialog(const QString &title, const QString &recordLabel,
                                                                 const QString &additionalMessage, QWidget *parent)
    : QDialog(parent), m_title(title)
{
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    ThemePalette::applyFont(m_titleLabel, ThemeFont::DialogTitle, true);

    m_messageLabel = new QLabel(confirmationText(recordLabel, additionalMessage), this);
    m_messageLabel->setObjectName(QStringLiteral("confirmationText"));
    m_messageLabel->setWordWrap(true);

    m_passwordPanel = new QWidget(this);
    auto *passwordLayout = new QVBoxLayout(m_passwordPanel);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    auto *passwordCaption = new QLabel(QStringLiteral("Password"), m_passwordPanel);
    m_password = new QLineEdit(m_passwordPanel);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setFixedWidth(380);
    passwordCaption->setBuddy(m_password);
    m_error = new QLabel(QStringLiteral("Invalid login password."), m_passwordPanel);
    m_error->setObjectName(QStringLiteral("passwordError"));
    m_error->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    passwordLayout->addWidget(passwordCaption);
    passwordLayout->addWidget(m_password);
    passwordLayout->addWidget(m_error);

    m_keep = plainButton(QStringLiteral("KEEP"), this);
    m_continue = plainButton(QStringLiteral("CONTINUE"), this);
    m_continue->setStyleSheet(kDangerButton);
    m_back = plainButton(QStringLiteral("BACK"), this);
    m_confirm = plainButton(QStringLiteral("CONFIRM CANCELLATION"), this);
    m_confirm->setStyleSheet(kDangerButton);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_keep);
    buttons->addWidget(m_back);
    buttons->addWidget(m_continue);
    buttons->addWidget(m_confirm);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_messageLabel);
    layout->addWidget(m_passwordPanel);
    layout->addLayout(buttons);

    connect(m_keep, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_continue, &QPushButton::clicked, this, &CancellationAuthorizationDialog::showPasswordStage);
    connect(m_back, &QPushButton::clicked, this, &CancellationAuthorizationDialog::showConfirmationStage);
    connect(m_confirm, &QPushButton::clicked, this, &CancellationAuthorizationDialog::confirm);
    connect(m_password, &QLineEdit::returnPressed, this, &CancellationAuthorizationDialog::confirm);
    // The error is about the text that was checked; any new typing clears it.
    connect(m_password, &QLineEdit::textEdited, this, [this] { setInvalidPassword(false); });

    showConfirmationStage();
}

QString CancellationAuthorizationDialog::confirmationText(const QString &recordLabel,
                                                          const QString &additionalMessage)
{
    QString text = QStringLiteral("Cancel ") + recordLabel +
                   QStringLiteral("? The record will remain in history and cannot be used for further editing or "
                                  "payments.");
    const QString extra = additionalMessage.trimmed();
    if (!extra.isEmpty())
        text += QStringLiteral("\n\n") + extra;
    return text;
}

void CancellationAuthorizationDialog::reject()
{
    // Escape and the window's close request end nothing here.
}

void CancellationAuthorizationDialog::showConfirmationStage()
{
    if (m_password->hasFocus())
        m_password->clearFocus();
    m_passwordStage = false;
    setInvalidPassword(false);
    m_password->clear();
    setWindowTitle(m_title);
    m_titleLabel->setText(m_title);
    m_messageLabel->setVisible(true);
    m_passwordPanel->setVisible(false);
    m_keep->setVisible(true);
    m_continue->setVisible(true);
    m_back->setVisible(false);
    m_confirm->setVisible(false);
}

void CancellationAuthorizationDialog::showPasswordStage()
{
    m_passwordStage = true;
    setInvalidPassword(false);
    const QString title = QStringLiteral("Enter Login Password");
    setWindowTitle(title);
    m_titleLabel->setText(title);
    m_messageLabel->setVisible(false);
    m_passwordPanel->setVisible(true);
    m_keep->setVisible(false);
    m_continue->setVisible(false);
    m_back->setVisible(true);
    m_confirm->setVisible(true);
    // The field takes the focus once it is on screen.
    QTimer::singleShot(0, m_password, [field = m_password] { field->setFocus(Qt::OtherFocusReason); });
}

void CancellationAuthorizationDialog::confirm()
{
    if (!m_passwordStage)
        return;
    bool verified = false;
    try {
        verified = AppAuth::verifyPassword(m_password->text());
    } catch (const std::exception &) {
        // A password that cannot be checked is not accepted.
    }
    if (!verified) {
        setInvalidPassword(true);
        return;
    }
    if (m_password->hasFocus())
        m_password->clearFocus();
    done(QDialog::Accepted);
}

void CancellationAuthorizationDialog::setInvalidPassword(bool invalid)
{
    m_invalidPassword = invalid;
    m_error->setVisible(invalid);
}

} // namespace erp
