/*
 * Asks for the details needed to activate a phone, reset its mobile password or deactivate it, and
 * returns them as a JSON object. ask() creates the dialog, runs it and deletes it; in between,
 * submit() checks the fields and stores the result only when they all pass. Two facts fixed at
 * construction, whether a row was given and whether access is to be active, decide which fields
 * exist, which checks apply and which keys are written.
 */
#include "pages/settings/mobile_access_dialog.h"

#include "models/server/ostrel_json.h"
#include "pages/settings/access_page_parts.h"
#include "widgets/page_dialog_runner.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace erp {

using json = nlohmann::ordered_json;

namespace {

QLineEdit *field(QFormLayout *form, const QString &label, const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(label);
    form->addRow(label, edit);
    return edit;
}

} // namespace

MobileAccessDialog::MobileAccessDialog(const QList<json> &accounts, const std::optional<json> &row, bool active,
                                       QWidget *parent)
    : QDialog(parent), m_existing(row.has_value()), m_active(active)
{
    setObjectName(QStringLiteral("mobile-access-dialog"));
    setWindowTitle(title(row, active));
    setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(windowTitle(), this);
    heading->setObjectName(QStringLiteral("mobile-access-dialog-title"));
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    layout->addWidget(heading);
    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    // With an existing row the code and number are shown read-only and the user comes from the
    // row, so only passwords are typed.
    if (m_existing) {
        m_code = field(form, QStringLiteral("Phone code"), "phone-code", this);
        m_code->setText(OstrelJson::field(*row, "device_id"));
        m_code->setReadOnly(true);
    }
    m_number = field(form, QStringLiteral("Mobile number"), "mobile-number", this);
    m_number->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    if (m_existing) {
        m_number->setText(OstrelJson::field(*row, "mobile_number"));
        m_number->setReadOnly(true);
        const json &user = OstrelJson::at(*row, "user_id");
        // Any other type leaves the user unset, and submit() then refuses the form, because an
        // existing row has no account box to choose from.
        if (user.is_number_integer())
            m_rowUserId = user.get<qint64>();
    } else {
        m_account = new QComboBox(this);
        m_account->setObjectName(QStringLiteral("erp-account"));
        m_account->setAccessibleName(QStringLiteral("ERP account"));
        // The account id travels as the item's data, where submit() picks it up; the visible text
        // is only a label.
        for (const json &account : accounts) {
            m_account->addItem(OstrelJson::field(account, "full_name") + QStringLiteral(" · ") +
                                   OstrelJson::field(account, "role"),
                               OstrelJson::asInt(OstrelJson::at(account, "id")));
        }
        // A combo box selects its first item as soon as one is added. Clearing that forces a
        // deliberate choice, since submit() takes no user from index -1.
        m_account->setCurrentIndex(-1);
        form->addRow(QStringLiteral("ERP account"), m_account);
    }
    m_serverPassword = field(form, QStringLiteral("Your company server password"), "server-password", this);
    m_serverPassword->setEchoMode(QLineEdit::Password);
    // When deactivating, this field is not created and its pointer stays null, so each later use
    // tests it first.
    if (active) {
        m_mobilePassword =
            field(form, QStringLiteral("Mobile Login Password (at least 8 characters)"), "mobile-password", this);
        m_mobilePassword->setEchoMode(QLineEdit::Password);
    }
    layout->addLayout(form);
    m_error = AccessPageParts::errorLabel(QStringLiteral("mobile-access-dialog-error"), this);
    layout->addWidget(m_error);
    AccessPageParts::dialogButtons(this, layout, [this] { submit(); });
}

MobileAccessDialog::~MobileAccessDialog()
{
    // The typed passwords go with the dialog; nothing keeps a copy.
    m_serverPassword->clear();
    if (m_mobilePassword)
        m_mobilePassword->clear();
    if (m_result)
        m_result->clear();
}

QString MobileAccessDialog::title(const std::optional<json> &row, bool active)
{
    if (!active)
        return QStringLiteral("Deactivate phone");
    // Only a JSON true counts as active; a missing row or a number such as 1 gives "Activate
    // phone".
    if (row && OstrelJson::at(*row, "active") == json(true))
        return QStringLiteral("Reset mobile password");
    return QStringLiteral("Activate phone");
}

// Strips spaces, brackets and hyphens but keeps a leading plus: "(555) 010-1234" becomes
// "5550101234", which has the ten digits submit() requires.
QString MobileAccessDialog::cleanNumber(const QString &typed)
{
    static const QRegularExpression noise(QStringLiteral("[\\s()-]"));
    return typed.trimmed().remove(noise);
}

std::optional<json> MobileAccessDialog::result() const
{
    return m_result;
}

void MobileAccessDialog::submit()
{
    // Only lowercase hex is accepted, which works because the code is lowercased before the match.
    static const QRegularExpression codePattern(QStringLiteral("^[a-f0-9]{48}$"));
    static const QRegularExpression numberPattern(QStringLiteral("^\\+?[0-9]{10,15}$"));
    const QString code = m_code ? m_code->text().trimmed().toLower() : QString();
    const QString number = cleanNumber(m_number->text());
    std::optional<qint64> user = m_rowUserId;
    if (m_account && m_account->currentIndex() >= 0)
        user = m_account->currentData().toLongLong();
    const QString serverPassword = m_serverPassword->text();
    const QString mobilePassword = m_mobilePassword ? m_mobilePassword->text() : QString();
    // The code is checked only for an existing row and the mobile password only for activation, so
    // a field that was never created cannot block the form. Passwords are taken as typed, without
    // trimming.
    const bool valid = (!m_existing || codePattern.match(code).hasMatch()) && numberPattern.match(number).hasMatch() &&
                       user.has_value() && !serverPassword.isEmpty() && (!m_active || mobilePassword.size() >= 8);
    if (!valid) {
        m_error->setText(QStringLiteral("Check the phone code, number, account and administrator password. For "
                                        "activation, set a mobile password of at least 8 characters."));
        m_error->show();
        // The dialog stays open with its input intact and m_result unset.
        return;
    }
    json out = json::object();
    // device_id is written only for an existing row, and mobile_password further down only for
    // activation; the other three keys are always present.
    if (m_existing)
        out["device_id"] = code.toStdString();
    out["mobile_number"] = number.toStdString();
    out["user_id"] = *user;
    out["reauth_password"] = serverPassword.toStdString();
    if (m_active)
        out["mobile_password"] = mobilePassword.toStdString();
    // Must be stored before accept(), because ask() reads the result once the dialog has finished.
    m_result = std::move(out);
    accept();
}

std::optional<json> MobileAccessDialog::ask(QWidget *page, const QList<json> &accounts, const std::optional<json> &row,
                                            bool active)
{
    // Owned by the window, so it outlives a page that goes away meanwhile.
    QPointer<MobileAccessDialog> dialog =
        new MobileAccessDialog(accounts, row, active, page ? page->window() : nullptr);
    const int answer = PageDialogRunner::run(dialog, page, false);
    // The dialog can be destroyed along with its window while it runs; that counts as a cancel.
    if (!dialog)
        return std::nullopt;
    // Copied out before the delete, since the destructor empties the stored result.
    std::optional<json> out = answer == QDialog::Accepted ? dialog->result() : std::nullopt;
    delete dialog.data();
    return out;
}

} // namespace erp

#include "moc_mobile_access_dialog.cpp"
