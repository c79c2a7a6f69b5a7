/*
 * Shows a warning and then a password prompt in one dialog, by switching the visibility of widgets
 * that are all built once. showConfirmationStage() and showPasswordStage() are the two states,
 * with m_passwordStage recording which one is on screen. CONTINUE and BACK move between them, KEEP
 * ends the dialog as rejected, and confirm() ends it as accepted once the password field verifies.
 * Since reject() does nothing, both endings go through done().
 */
#include "widgets/cancellation_authorization_dialog.h"

#include "widgets/password_confirm_field.h"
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

} // namespace

CancellationAuthorizationDialog::CancellationAuthorizationDialog(const SessionContext &session, const QString &title,
                                                                 const QString &recordLabel,
                                                                 const QString &additionalMessage, QWidget *parent)
    : QDialog(parent), m_title(title)
{
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(m_titleLabel, ThemeFont::DialogTitle, true);

    m_messageLabel = new QLabel(confirmationText(recordLabel, additionalMessage), this);
    m_messageLabel->setObjectName(QStringLiteral("confirmation-text"));
    m_messageLabel->setWordWrap(true);

    // The error is about the text that was checked; any new typing clears it.
    m_password =
        new PasswordConfirmField(session, QStringLiteral("Password"), PasswordConfirmField::ErrorReset::OnTyping, this);
    m_password->field()->setFixedWidth(380);

    // Both stages share one button row: the first shows KEEP and CONTINUE, the second BACK and
    // CONFIRM CANCELLATION. Hidden buttons take no room in the layout.
    m_keep = PasswordConfirmField::dialogButton(QStringLiteral("KEEP"), this);
    m_continue = PasswordConfirmField::dialogButton(QStringLiteral("CONTINUE"), this);
    m_continue->setStyleSheet(kDangerButton);
    m_back = PasswordConfirmField::dialogButton(QStringLiteral("BACK"), this);
    m_confirm = PasswordConfirmField::dialogButton(QStringLiteral("CONFIRM CANCELLATION"), this);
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
    layout->addWidget(m_password);
    layout->addLayout(buttons);

    // Calls done() directly, because the usual reject() is overridden to do nothing and would
    // leave the dialog open.
    connect(m_keep, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_continue, &QPushButton::clicked, this, &CancellationAuthorizationDialog::showPasswordStage);
    connect(m_back, &QPushButton::clicked, this, &CancellationAuthorizationDialog::showConfirmationStage);
    connect(m_confirm, &QPushButton::clicked, this, &CancellationAuthorizationDialog::confirm);
    // Submitting from the field takes the same path as the button, so the password is checked in
    // one place.
    connect(m_password, &PasswordConfirmField::submitted, this, &CancellationAuthorizationDialog::confirm);

    // Sets the titles and hides the second stage's widgets, which are all still visible to the
    // layout up to here.
    showConfirmationStage();
}

QString CancellationAuthorizationDialog::confirmationText(const QString &recordLabel, const QString &additionalMessage)
{
    QString text = QStringLiteral("Cancel ") + recordLabel +
                   QStringLiteral("? The record will remain in history and cannot be used for further editing or "
                                  "payments.");
    // Trimmed before the test, so a message of blanks adds no empty paragraph: "  " gives the
    // standard text alone, "Stock returns." follows it after a blank line.
    const QString extra = additionalMessage.trimmed();
    if (!extra.isEmpty())
        text += QStringLiteral("\n\n") + extra;
    return text;
}

bool CancellationAuthorizationDialog::isInvalidPassword() const
{
    return m_password->isInvalid();
}

// QDialog sends both the Escape key and a close event through reject(), and ignores the close when
// the dialog is still visible afterwards.
void CancellationAuthorizationDialog::reject()
{
    // Escape and the window's close request end nothing here.
}

void CancellationAuthorizationDialog::showConfirmationStage()
{
    // Focus is given up before the field is hidden, since Qt would otherwise pass it on to the
    // next widget in the tab order.
    if (m_password->field()->hasFocus())
        m_password->field()->clearFocus();
    m_passwordStage = false;
    // Done on every way into this stage, so going BACK does not leave the typed password waiting
    // behind the warning.
    m_password->clear();
    setWindowTitle(m_title);
    m_titleLabel->setText(m_title);
    m_messageLabel->setVisible(true);
    m_password->setVisible(false);
    m_keep->setVisible(true);
    m_continue->setVisible(true);
    m_back->setVisible(false);
    m_confirm->setVisible(false);
}

void CancellationAuthorizationDialog::showPasswordStage()
{
    m_passwordStage = true;
    // An error mark from an earlier attempt must not greet the user on entering the stage.
    m_password->setInvalid(false);
    const QString title = QStringLiteral("Enter Login Password");
    setWindowTitle(title);
    m_titleLabel->setText(title);
    m_messageLabel->setVisible(false);
    m_password->setVisible(true);
    m_keep->setVisible(false);
    m_continue->setVisible(false);
    m_back->setVisible(true);
    m_confirm->setVisible(true);
    // The field takes the focus once it is on screen.
    QTimer::singleShot(0, m_password, [field = m_password->field()] { field->setFocus(Qt::OtherFocusReason); });
}

void CancellationAuthorizationDialog::confirm()
{
    // The field's signal can call this as well as the button, so the stage is checked here and not
    // left to what is visible.
    if (!m_passwordStage)
        return;
    // A failed check leaves the dialog open in the password stage, ready for another try.
    if (!m_password->verify())
        return;
    if (m_password->field()->hasFocus())
        m_password->field()->clearFocus();
    // The one place that accepts, reached only past verify().
    done(QDialog::Accepted);
}

} // namespace erp

#include "moc_cancellation_authorization_dialog.cpp"
