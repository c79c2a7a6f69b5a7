/*
 * Asks an administrator for a reason and a password before a staff member is deactivated or logged
 * out. ask() is the way in for pages: it creates the dialog, runs it, takes the answer out and
 * deletes the dialog. submit() fills m_answer only once both fields hold something, and just
 * before accepting. The dialog itself does not check the password against anything; it only hands
 * it to the caller.
 */
#include "pages/settings/access_confirmation.h"

#include "pages/settings/access_page_parts.h"
#include "widgets/page_dialog_runner.h"
#include "widgets/theme_palette.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

AccessConfirmation::AccessConfirmation(const QString &username, bool deactivate, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("access-confirmation"));
    setWindowTitle(deactivate ? QStringLiteral("Deactivate %1?").arg(username)
                              : QStringLiteral("Log out %1?").arg(username));
    setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(windowTitle(), this);
    heading->setObjectName(QStringLiteral("access-confirmation-title"));
    // Plain text keeps a username with markup characters from being rendered as rich text.
    heading->setTextFormat(Qt::PlainText);
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    layout->addWidget(heading);
    auto *form = new QFormLayout;
    // Puts each label above its field, as the password label is long for the fixed width.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    m_reason = new QLineEdit(QStringLiteral("Staff access changed by administrator"), this);
    m_reason->setObjectName(QStringLiteral("access-reason"));
    m_reason->setAccessibleName(QStringLiteral("Reason"));
    form->addRow(QStringLiteral("Reason"), m_reason);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("access-password"));
    m_password->setAccessibleName(QStringLiteral("Your company server password"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Your company server password"), m_password);
    layout->addLayout(form);
    m_error = AccessPageParts::errorLabel(QStringLiteral("access-confirmation-error"), this);
    layout->addWidget(m_error);
    AccessPageParts::dialogButtons(this, layout, [this] { submit(); });
    m_password->setFocus();
}

// Runs before the child widgets are destroyed, so the password field still exists here and is
// emptied first.
AccessConfirmation::~AccessConfirmation()
{
    m_password->clear();
}

void AccessConfirmation::submit()
{
    // The password is taken exactly as typed, since spaces may belong to it; the reason is
    // trimmed, so one of only spaces counts as blank.
    const QString password = m_password->text();
    const QString reason = m_reason->text().trimmed();
    if (password.isEmpty() || reason.isEmpty()) {
        m_error->setText(QStringLiteral("Enter the reason and your server password."));
        m_error->show();
        return;
    }
    // Stored before accept(), because ask() reads m_answer as soon as the run ends with Accepted.
    m_answer = Answer{password, reason};
    accept();
}

std::optional<AccessConfirmation::Answer> AccessConfirmation::ask(QWidget *page, const QString &username,
                                                                  bool deactivate)
{
    // Owned by the window, so it outlives a page that goes away meanwhile.
    QPointer<AccessConfirmation> dialog = new AccessConfirmation(username, deactivate, page ? page->window() : nullptr);
    const int result = PageDialogRunner::run(dialog, page, false);
    // If the window is destroyed while the dialog runs, the dialog goes with it and the QPointer
    // turns null. That counts as no answer, and there is nothing left to delete.
    if (!dialog)
        return std::nullopt;
    // The answer is moved out before the delete, as it is a member of the dialog. Any result other
    // than Accepted gives no answer.
    std::optional<Answer> answer = result == QDialog::Accepted ? std::move(dialog->m_answer) : std::nullopt;
    delete dialog.data();
    return answer;
}

} // namespace erp

#include "moc_access_confirmation.cpp"
