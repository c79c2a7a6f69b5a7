/*
 * Collects a new password and its repetition and passes both on through the submitted signal.
 * Enter in the second field and the button both lead to submit(), which does nothing while the
 * busy flag is set. The owner sets the account name and the busy state, and empties the fields
 * through clear().
 */
#include "pages/login/first_run_password_step.h"

#include "pages/login/first_run_administrator.h"
#include "widgets/button_roles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

FirstRunPasswordStep::FirstRunPasswordStep(QWidget *parent) : QWidget(parent)
{
    auto *heading = new QLabel(QStringLiteral("Set Administrator Password"), this);
    heading->setObjectName(QStringLiteral("first-run-heading"));
    heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);

    m_intro = new QLabel(this);
    m_intro->setObjectName(QStringLiteral("first-run-intro"));
    m_intro->setWordWrap(true);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("new-password-field"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("New Password"));
    m_confirmation = new QLineEdit(this);
    m_confirmation->setObjectName(QStringLiteral("confirm-password-field"));
    m_confirmation->setEchoMode(QLineEdit::Password);
    m_confirmation->setPlaceholderText(QStringLiteral("Confirm Password"));

    m_save = new QPushButton(QStringLiteral("SAVE PASSWORD"), this);
    ButtonRoles::set(m_save, ButtonRole::Primary);
    m_save->setObjectName(QStringLiteral("save-password-button"));
    m_save->setAutoDefault(false);
    m_save->setMinimumHeight(40);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading);
    layout->addWidget(m_intro);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("New Password"), this));
    layout->addWidget(m_password);
    layout->addWidget(new QLabel(QStringLiteral("Confirm Password"), this));
    layout->addWidget(m_confirmation);
    layout->addSpacing(8);
    layout->addWidget(m_save);

    // Giving focus to the step as a whole puts the cursor in the first password field.
    setFocusProxy(m_password);
    // Enter in the first field only moves on, so the form is not sent before the repetition can be
    // typed.
    connect(m_password, &QLineEdit::returnPressed, m_confirmation, [this] { m_confirmation->setFocus(); });
    connect(m_confirmation, &QLineEdit::returnPressed, this, &FirstRunPasswordStep::submit);
    connect(m_save, &QPushButton::clicked, this, &FirstRunPasswordStep::submit);
    // Gives the intro its text from the start; a later call with the real user name replaces it.
    // It needs m_intro, so it cannot move above the label's creation.
    setAccountName(QStringLiteral("admin"));
}

void FirstRunPasswordStep::setAccountName(const QString &username)
{
    m_intro->setText(QStringLiteral("This is the first start of BRIVANE ZURI ERP. Choose the password of the "
                                    "administrator account \"%1\" (at least %2 characters) and type it twice. "
                                    "You will sign in with it.")
                         .arg(username)
                         .arg(FirstRunAdministrator::kMinimumPasswordLength));
}

void FirstRunPasswordStep::setBusy(bool busy)
{
    // Disabling the button is not enough, because Enter in the confirmation field calls submit()
    // directly; the flag stops that path too.
    m_busy = busy;
    m_save->setEnabled(!busy);
}

void FirstRunPasswordStep::clear()
{
    m_password->clear();
    m_confirmation->clear();
}

void FirstRunPasswordStep::submit()
{
    if (m_busy)
        return;
    // The texts go out exactly as typed, with spaces kept and differences not checked. The fields
    // stay filled, so a refused choice can be corrected without typing both again.
    Q_EMIT submitted(m_password->text(), m_confirmation->text());
}

} // namespace erp

#include "moc_first_run_password_step.cpp"
