/*
 * Verifies an email address in two requests: the first sends the address and password and brings
 * back a challenge, the second confirms that challenge with the code. Whether m_challengeId is set
 * decides which step submit() runs and which fields refresh() shows. m_busy is raised before a
 * request and lowered in finishStep(), which success and failure both pass through. refresh()
 * derives the state of the widgets from these members, so it must run after they change.
 */
#include "widgets/email_verification_dialog.h"

#include "data/api/ostrel_account_calls.h"
#include "data/api/ostrel_api_exception.h"
#include "widgets/button_roles.h"
#include "widgets/captioned_line_edit.h"
#include "widgets/guarded_continuation.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

EmailVerificationDialog::EmailVerificationDialog(OstrelServerConfig config, OstrelServerSession session,
                                                 QString companyId, QWidget *parent)
    : QDialog(parent), m_config(std::move(config)), m_session(std::move(session)), m_companyId(std::move(companyId))
{
    setObjectName(QStringLiteral("email-verification-dialog"));
    setWindowTitle(QStringLiteral("Verify your email"));
    setModal(true);
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(ThemePalette::kSpaceSmall);
    auto *title = new QLabel(windowTitle(), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    column->addWidget(title);
    auto *intro = new QLabel(
        QStringLiteral("Link an email to your signed-in ERP server account. Your role and permissions stay the same."),
        this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    m_email =
        CaptionedLineEdit::add(QStringLiteral("Your email"), QStringLiteral("verify-email-address"), this, column);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    m_password = CaptionedLineEdit::add(QStringLiteral("Current ERP server password"),
                                        QStringLiteral("verify-email-password"), this, column, &m_passwordCaption);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    m_code = CaptionedLineEdit::add(QStringLiteral("Six-digit email code"), QStringLiteral("verify-email-code"), this,
                                    column, &m_codeCaption);
    // The hint only asks an input method for digits; the length limit below is what the field
    // itself enforces.
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    m_code->setMaxLength(6);
    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("verify-email-message"));
    m_messageLabel->setWordWrap(true);
    column->addWidget(m_messageLabel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("verify-email-close"));
    m_close->setAutoDefault(false);
    m_action = new QPushButton(this);
    ButtonRoles::set(m_action, ButtonRole::Primary);
    m_action->setObjectName(QStringLiteral("verify-email-submit"));
    // Neither button is auto-default, so pressing Enter in a field does not click one of them.
    m_action->setAutoDefault(false);
    buttons->addWidget(m_close);
    buttons->addWidget(m_action);
    column->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, &EmailVerificationDialog::reject);
    connect(m_action, &QPushButton::clicked, this, &EmailVerificationDialog::submit);
    // Gives the action button its first text and hides the code field and the empty message.
    refresh();
}

// QDialog sends Escape and the window's close button through reject() as well, so this one check
// covers them along with the Close button.
void EmailVerificationDialog::reject()
{
    // Nobody leaves while a request runs.
    if (m_busy)
        return;
    QDialog::reject();
}

void EmailVerificationDialog::submit()
{
    if (m_busy)
        return;
    // Set before refresh(), which then disables the inputs and shows the waiting text.
    m_busy = true;
    refresh();
    const OstrelAccountCalls calls;
    if (!m_challengeId) {
        continueOn(
            this, calls.startEmailVerification(m_companyId, m_config, m_email->text(), m_password->text(), m_session),
            [this](const QString &challenge) {
                // From here on the dialog is in its second step, and the next click confirms the
                // code instead of asking for another.
                m_challengeId = challenge;
                m_message = QStringLiteral("Code sent. Check your email. It expires in 10 minutes.");
                finishStep();
            },
            [this](std::exception_ptr error) { failed(error); });
        return;
    }
    // A failed confirmation leaves the challenge in place, so the user can correct the code and
    // submit it again.
    continueOn(
        this, calls.confirmEmailVerification(*m_challengeId, m_code->text(), m_companyId, m_config, m_session),
        [this] {
            // The address field has been disabled since the code was sent, so this is still the
            // address that was submitted, now without outer spaces and in lower case. It is stored
            // before accept() ends the dialog.
            m_verified = m_email->text().trimmed().toLower();
            finishStep();
            accept();
        },
        [this](std::exception_ptr error) { failed(error); });
}

void EmailVerificationDialog::failed(std::exception_ptr error)
{
    // Rethrowing lets the handlers sort the error by type, so the pointer must hold an exception.
    // The server's own message is shown except for a 404, and any other type gets the general
    // text.
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &e) {
        m_message = e.statusCode() == 404 ? QStringLiteral("Email verification is not installed on this server yet.")
                                          : e.message();
    } catch (...) {
        m_message = QStringLiteral("Verification did not finish. Check your connection.");
    }
    finishStep();
}

void EmailVerificationDialog::finishStep()
{
    // The password is dropped after each request, so a failed first step needs it typed again.
    m_password->clear();
    m_busy = false;
    refresh();
}

void EmailVerificationDialog::refresh()
{
    const bool sent = m_challengeId.has_value();
    m_email->setEnabled(!m_busy && !sent);
    m_passwordCaption->setVisible(!sent);
    m_password->setVisible(!sent);
    m_password->setEnabled(!m_busy);
    m_codeCaption->setVisible(sent);
    m_code->setVisible(sent);
    m_code->setEnabled(!m_busy);
    // submit() does not clear the message, so the last one stays visible while the next request
    // runs.
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());
    m_close->setEnabled(!m_busy);
    m_action->setEnabled(!m_busy);
    m_action->setText(m_busy ? QStringLiteral("Please wait…")
                             : (sent ? QStringLiteral("Verify email") : QStringLiteral("Send code")));
}

} // namespace erp

#include "moc_email_verification_dialog.cpp"
