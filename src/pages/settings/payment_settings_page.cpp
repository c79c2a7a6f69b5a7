/*
 * Builds the settings hub: account section, tiles that open other pages, and a form for the
 * company's payment details. Construction only makes the widgets; the first show event reads the
 * stored details, and each show applies the current access rights again. A tile builds its page
 * when clicked and open() pushes it on the stack. The form's fields are reached by their index in
 * m_fields, so the field table, the load and the save share one order. Saving writes through
 * PaymentSettingsStore and reports the outcome on this page.
 */
#include "pages/settings/payment_settings_page.h"

#include "database/company/payment_settings_store.h"
#include "pages/settings/company_setup_page.h"
#include "pages/settings/data_connection_page.h"
#include "pages/settings/default_account_settings.h"
#include "pages/settings/settings_tile.h"
#include "pages/settings/settings_tile_pages.h"
#include "services/session/session_context.h"
#include "widgets/app_bar.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kMaxBodyWidth = 760;

// One form field. The label is caption, placeholder and accessible name; the column forms the
// object name, such as "payment-upi_id", and selects the input hint. The position in kFields
// counts too, because loading and saving go by index.
struct FieldSpec {
    const char *label;
    const char *column;
};

// In the order the form shows them.
constexpr FieldSpec kFields[] = {
    {"UPI ID", "upi_id"},
    {"Bank Name", "bank_name"},
    {"Account Holder Name", "account_holder_name"},
    {"Account Number", "account_number"},
    {"IFSC Code", "ifsc_code"},
    {"UPI QR Image Path", "upi_qr_path"},
};

// Makes role comparisons independent of case and outer blanks: " md " becomes "MD".
QString upperRole(const SessionContext &session)
{
    return session.role().trimmed().toUpper();
}

} // namespace

PaymentSettingsPage::PaymentSettingsPage(SessionContext &session, Database &database, PageStack *stack,
                                         std::function<void()> logout, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_logout(std::move(logout))
{
    setObjectName(QStringLiteral("payment-settings-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppBar(QStringLiteral("Settings"), this));
    m_states = new LoadState(this);
    auto *scroll = new QScrollArea(m_states);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    auto *centre = new QHBoxLayout(holder);
    auto *body = new QWidget(holder);
    // Keeps the form from stretching across a wide window, while the scroll area still resizes its
    // holder.
    body->setMaximumWidth(kMaxBodyWidth);
    centre->addWidget(body);
    buildBody(body);
    scroll->setWidget(holder);
    m_states->setContent(scroll);
    outer->addWidget(m_states, 1);
}

void PaymentSettingsPage::buildBody(QWidget *body)
{
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceMedium);
    m_account = new DefaultAccountSettings(m_session, m_logout, body);
    column->addWidget(m_account);

    // Makes a tile, adds it to the column and to m_tiles, and returns it. The click handler
    // captures the page factory by value because it runs long after this function has returned.
    // The factory is called on the click, so each click gets a new page and none is built in
    // advance.
    const auto tile = [&](const char *name, const char *icon, const QString &title, const QString &subtitle,
                          std::function<QWidget *()> page) {
        auto *made = new SettingsTile(QStringLiteral("settings-tile-") + QLatin1String(name), QLatin1String(icon),
                                      title, subtitle, body);
        connect(made, &QPushButton::clicked, this, [this, page] { open(page()); });
        column->addWidget(made);
        m_tiles.append(made);
        return made;
    };
    m_mobileAccess = tile("mobile-access", "phonelink_setup", QStringLiteral("Mobile Access"),
                          QStringLiteral("Activate or deactivate individual phones"),
                          [this]() -> QWidget * { return SettingsTilePages::mobileAccess(m_session, m_stack); });
    // The returned pointer is not kept, since refreshAccess() does not hide this tile for anyone.
    tile("app-updates", "system_update", QStringLiteral("App updates"),
         QStringLiteral("Check for a new version and keep your existing data."),
         [this]() -> QWidget * { return SettingsTilePages::appUpdates(m_session, m_stack); });
    m_dataConnection = tile("data-connection", "cloud_sync", QStringLiteral("Local data & Company Server Sync"),
                            QStringLiteral("Use this device locally, or connect your company’s optional cloud server."),
                            [this]() -> QWidget * { return new DataConnectionPage(m_session, m_stack); });
    m_companyProfile =
        tile("company-profile", "business", QStringLiteral("Company Profile & Branches"),
             QStringLiteral("Business name, address, contact, GSTIN and branch details used throughout this ERP."),
             [this]() -> QWidget * { return new CompanySetupPage(m_session, false, {}); });
    m_backup = tile("database-backup", "backup", QStringLiteral("Data Management • Backup & Restore"),
                    QStringLiteral("Create full ERP backups and safely restore a validated backup."),
                    [this]() -> QWidget * { return SettingsTilePages::databaseBackup(m_session, m_stack); });

    auto *heading = new QLabel(QStringLiteral("Payment Details"), body);
    ThemePalette::applyFont(heading, ThemeFont::FormHeading, true);
    column->addSpacing(ThemePalette::kSpaceSmall);
    column->addWidget(heading);
    auto *note = new QLabel(QStringLiteral("These details will be used in the bill payment section."), body);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(note);
    // Fills m_fields in table order: index 0 is the UPI ID and index 5 the QR image path.
    // Reordering the table also means changing the load and the save.
    for (const FieldSpec &spec : kFields) {
        auto *caption = new QLabel(QLatin1String(spec.label), body);
        caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        auto *field = new QLineEdit(body);
        field->setObjectName(QStringLiteral("payment-") + QLatin1String(spec.column));
        field->setAccessibleName(QLatin1String(spec.label));
        field->setPlaceholderText(QLatin1String(spec.label));
        // Input hints guide an on-screen keyboard and do not validate, so text() can still hold
        // other characters.
        if (QLatin1String(spec.column) == QLatin1String("upi_id"))
            field->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        else if (QLatin1String(spec.column) == QLatin1String("account_number"))
            field->setInputMethodHints(Qt::ImhDigitsOnly);
        column->addWidget(caption);
        column->addWidget(field);
        m_fields.append(field);
    }
    m_save = new QPushButton(QStringLiteral("SAVE PAYMENT DETAILS"), body);
    m_save->setObjectName(QStringLiteral("payment-save"));
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; padding: 8px 16px; border-radius: 6px; }")
            .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));
    MaterialIcons::setButtonIcon(m_save, QStringLiteral("save"), ThemePalette::color(ThemeColor::OnPrimary), QString());
    connect(m_save, &QPushButton::clicked, this, &PaymentSettingsPage::savePaymentSettings);
    column->addWidget(m_save);
    column->addStretch(1);
}

// Asks the store's own rule, so the form and the store do not keep separate ideas of who may edit.
bool PaymentSettingsPage::canEditPayment() const
{
    return PaymentSettingsStore::canChange(m_session.actor());
}

QStringList PaymentSettingsPage::tileTitles() const
{
    QStringList titles;
    for (const SettingsTile *item : m_tiles) {
        // isHidden() reflects the explicit hiding done by refreshAccess(). isVisible() would also
        // be false for a permitted tile while the page itself is not on screen.
        if (!item->isHidden())
            titles.append(item->title());
    }
    return titles;
}

void PaymentSettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Rights are applied at each show, but the details are read only at the first one. Coming back
    // from another page therefore does not overwrite text the user has typed but not saved.
    refreshAccess();
    if (!m_shownOnce) {
        m_shownOnce = true;
        loadPaymentSettings();
    }
}

void PaymentSettingsPage::becameCurrent()
{
    refreshAccess();
}

// Mobile Access needs the MD role and "user_management" together, the company profile goes by role
// alone, and data connection and backup go by "data_management" alone. A MANAGER with
// "data_management" thus sees the last three but not Mobile Access. Without the right to edit, the
// payment fields stay readable and only the save button disappears.
void PaymentSettingsPage::refreshAccess()
{
    const QString role = upperRole(m_session);
    const bool dataManagement = m_session.canAccess(QStringLiteral("data_management"));
    m_mobileAccess->setHidden(!(role == QLatin1String("MD") && m_session.canAccess(QStringLiteral("user_management"))));
    m_dataConnection->setHidden(!dataManagement);
    m_companyProfile->setHidden(
        !(role == QLatin1String("MD") || role == QLatin1String("CEO") || role == QLatin1String("MANAGER")));
    m_backup->setHidden(!dataManagement);
    const bool editable = canEditPayment();
    for (QLineEdit *field : m_fields)
        field->setReadOnly(!editable);
    m_save->setHidden(!editable);
}

bool PaymentSettingsPage::isLoading() const
{
    return m_states->state() == LoadState::State::Loading;
}

void PaymentSettingsPage::loadPaymentSettings()
{
    try {
        const PaymentSettings settings = PaymentSettingsStore(m_database).read();
        // Same order and number as kFields, because the loop below pairs them by index. A failed
        // read throws before the loop, so the fields keep their text.
        const QStringList values = {settings.upiId,         settings.bankName, settings.accountHolderName,
                                    settings.accountNumber, settings.ifscCode, settings.qrImagePath};
        for (qsizetype i = 0; i < m_fields.size(); ++i)
            m_fields.at(i)->setText(values.at(i));
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not load payment settings: "), error);
    }
    // The hub's tiles stand on their own, so a failed read still shows the page.
    m_states->showContent();
}

void PaymentSettingsPage::savePaymentSettings()
{
    // Stops a second save from starting while one is running; setSaving() sets and clears this
    // flag together with the button.
    if (m_saving)
        return;
    // The store checks the permission again and refuses with its sentence.
    refreshAccess();
    setSaving(true);
    // Guards against the page being destroyed during the save: the message and the reset of the
    // button touch members or use the page as parent, so each is done only while it still exists.
    const QPointer<PaymentSettingsPage> self(this);
    try {
        // Positional, in the order of kFields. The texts are passed as typed, with no trimming
        // here.
        const PaymentSettings settings{m_fields.at(0)->text(), m_fields.at(1)->text(), m_fields.at(2)->text(),
                                       m_fields.at(3)->text(), m_fields.at(4)->text(), m_fields.at(5)->text()};
        PaymentSettingsStore(m_database).save(m_session.actor(), settings);
        if (self)
            SnackBar::showSuccess(this, QStringLiteral("Payment details saved successfully."));
    } catch (const std::exception &error) {
        if (self)
            ScreenFailure::show(this, QStringLiteral("Could not save payment details: "), error);
    }
    // Reached after success and after failure alike, so the button is enabled again and the user
    // can retry.
    if (self)
        setSaving(false);
}

void PaymentSettingsPage::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("SAVE PAYMENT DETAILS"));
}

// Takes over a page the tile has already built. Without a stack nothing could show it, so it is
// deleted here instead of being left behind.
void PaymentSettingsPage::open(QWidget *page)
{
    if (!m_stack) {
        delete page;
        return;
    }
    m_stack->push(page);
}

} // namespace erp

#include "moc_payment_settings_page.cpp"
