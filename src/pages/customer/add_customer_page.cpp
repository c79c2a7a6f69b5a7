/*
 * Builds the customer form as a scrolling column of cards and writes it to the store as a new or
 * changed customer. The constructor keeps the optional customer in m_edited, builds the widgets,
 * then copies its values into them; whether m_edited holds a value decides the title, the button
 * text and the choice between insert and update. saveCustomer() runs from the button and from
 * Enter, checks the input, fills a fresh Customer and passes it to CustomerStore. While m_saving
 * is set, a second save returns at once and canGoBack() refuses to leave the page.
 */
#include "pages/customer/add_customer_page.h"

#include "database/customers/customer_store.h"
#include "models/customers/customer_form_values.h"
#include "pages/customer/customer_money_widgets.h"
#include "services/session/session_context.h"
#include "widgets/filled_button.h"
#include "widgets/form_keys.h"
#include "widgets/gstin_warning_line.h"
#include "widgets/money_field_validator.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/scrolling_form.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

// The object name is set before cardStyle() reads it, so the style is made for this card. The
// heading, and the subtitle if there is one, are already in the layout; callers append their
// fields below them through layout(). Some callers cast that layout back to QVBoxLayout, so its
// type must not change.
QFrame *section(QWidget *parent, const char *name, const QString &title, const QString &subtitle = QString())
{
    auto *card = new QFrame(parent);
    card->setObjectName(QString::fromLatin1(name));
    card->setStyleSheet(ThemePalette::cardStyle(card->objectName()));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                               ThemePalette::kSpaceMedium);
    auto *heading = new QLabel(title, card);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    layout->addWidget(heading);
    if (!subtitle.isEmpty()) {
        auto *line = new QLabel(subtitle, card);
        line->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        layout->addWidget(line);
    }
    return card;
}

// Tab moves on to the next field instead of typing a tab. The height is fixed at the given number
// of text lines plus 16 pixels: with a line spacing of 15, two lines give 15 * 2 + 16 = 46.
QPlainTextEdit *textBox(QWidget *parent, const char *name, int lines)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setTabChangesFocus(true);
    box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 16);
    return box;
}

} // namespace

// m_edited is filled in the initialiser list because buildUi() already asks isEdit() for the title
// and the button text. The widgets exist only after buildUi(), so the stored values are copied in
// after it; without a customer the constructor stops there and the fields keep their defaults.
AddCustomerPage::AddCustomerPage(SessionContext &session, Database &database, PageStack *stack,
                                 std::optional<Customer> customer, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_edited(std::move(customer))
{
    setObjectName(QStringLiteral("add-customer-page"));
    buildUi();
    if (!m_edited)
        return;
    const Customer &c = *m_edited;
    m_name->setText(c.name);
    m_mobile->setText(c.mobile);
    m_whatsapp->setText(c.whatsapp);
    m_address->setPlainText(c.address);
    m_city->setText(c.city);
    m_email->setText(c.email);
    m_gst->setText(c.gst);
    m_opening->setText(CustomerFormValues::amountText(c.openingBalance));
    m_creditLimit->setText(CustomerFormValues::amountText(c.creditLimit));
    m_notes->setPlainText(c.notes);
    // A stored type outside the four choices is kept unless another is chosen.
    CustomerMoneyWidgets::fillChoices(m_type, kCustomerTypes, c.customerType);
    // Searches the item data, which holds the stored value, because the visible text also contains
    // the business name. findData() gives -1 when no entry matches.
    const int balance = m_balanceType->findData(c.openingBalanceType);
    if (balance >= 0) {
        m_balanceType->setCurrentIndex(balance);
    } else {
        // An unknown balance type gets its own entry, with the value as both text and data, and is
        // selected. Otherwise the first entry would stay current and the next save would turn the
        // type into receivable.
        m_balanceType->addItem(c.openingBalanceType, c.openingBalanceType);
        m_balanceType->setCurrentIndex(m_balanceType->count() - 1);
    }
}

QLineEdit *AddCustomerPage::lineField(QWidget *parent, const char *name, const QString &placeholder)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(placeholder);
    return field;
}

void AddCustomerPage::buildUi()
{
    QWidget *form = nullptr;
    // build() returns the column that takes the cards and sets form, which becomes the parent of
    // the cards and the save button.
    QVBoxLayout *column =
        ScrollingForm::build(this, isEdit() ? QStringLiteral("Edit Customer") : QStringLiteral("Add Customer"), &form);

    QFrame *basic = section(form, "basic-details", QStringLiteral("Basic Details"));
    auto *basicForm = new QFormLayout;
    m_name = lineField(basic, "customer-name", QStringLiteral("Customer Name *"));
    basicForm->addRow(QStringLiteral("Customer Name *"), m_name);
    m_mobile = lineField(basic, "customer-mobile", QStringLiteral("Mobile Number *"));
    // The hint only steers on-screen keyboards; it does not reject other characters.
    // saveCustomer() requires just that something is left after trimming.
    m_mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    basicForm->addRow(QStringLiteral("Mobile Number *"), m_mobile);
    m_whatsapp = lineField(basic, "customer-whatsapp", QStringLiteral("WhatsApp Number"));
    m_whatsapp->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    basicForm->addRow(QStringLiteral("WhatsApp Number"), m_whatsapp);
    m_address = textBox(basic, "customer-address", 2);
    basicForm->addRow(QStringLiteral("Address"), m_address);
    m_city = lineField(basic, "customer-city", QStringLiteral("City"));
    basicForm->addRow(QStringLiteral("City"), m_city);
    m_email = lineField(basic, "customer-email", QStringLiteral("Email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    basicForm->addRow(QStringLiteral("Email"), m_email);
    m_gst = lineField(basic, "customer-gst", QStringLiteral("GST Number"));
    auto *gstBox = new QVBoxLayout;
    gstBox->addWidget(m_gst);
    // The warning does not hold up a save: saveCustomer() takes the GST number as typed, apart
    // from trimming.
    gstBox->addWidget(new GstinWarningLine(m_gst, QStringLiteral("customer-gst-warning"), basic));
    basicForm->addRow(QStringLiteral("GST Number"), gstBox);
    // QLayout itself has no addLayout(), hence the cast; it is valid because section() gives each
    // card a QVBoxLayout.
    static_cast<QVBoxLayout *>(basic->layout())->addLayout(basicForm);
    column->addWidget(basic);

    QFrame *type = section(form, "customer-type-card", QStringLiteral("Customer Type"));
    m_type = new QComboBox(type);
    m_type->setObjectName(QStringLiteral("customer-type"));
    // Filling an empty combo box makes its first entry current, so a new customer is "Regular"
    // unless another type is chosen.
    m_type->addItems(kCustomerTypes);
    type->layout()->addWidget(m_type);
    column->addWidget(type);

    QFrame *opening = section(form, "opening-balance-card", QStringLiteral("Opening Balance"),
                              QStringLiteral("Starting balance for this customer"));
    auto *openingForm = new QFormLayout;
    m_opening = lineField(opening, "opening-balance", QStringLiteral("Opening Balance"));
    MoneyFieldValidator::apply(m_opening);
    openingForm->addRow(QStringLiteral("Opening Balance"), m_opening);
    m_balanceType = new QComboBox(opening);
    m_balanceType->setObjectName(QStringLiteral("balance-type"));
    const QString business = m_session.company().businessName();
    // The business name appears only in the visible text. The constant in the item data is what
    // gets saved and what the constructor searches for, so a renamed business does not affect
    // stored customers.
    m_balanceType->addItem(QStringLiteral("RECEIVABLE - Customer owes ") + business, Customer::kReceivable);
    m_balanceType->addItem(QStringLiteral("PAYABLE - ") + business + QStringLiteral(" owes Customer"),
                           Customer::kPayable);
    openingForm->addRow(QStringLiteral("Balance Type"), m_balanceType);
    static_cast<QVBoxLayout *>(opening->layout())->addLayout(openingForm);
    column->addWidget(opening);

    QFrame *credit = section(form, "credit-limit-card", QStringLiteral("Credit Limit"));
    m_creditLimit = lineField(credit, "credit-limit", QStringLiteral("Credit Limit"));
    MoneyFieldValidator::apply(m_creditLimit);
    credit->layout()->addWidget(m_creditLimit);
    column->addWidget(credit);

    QFrame *notes = section(form, "notes-card", QStringLiteral("Notes"));
    m_notes = textBox(notes, "customer-notes", 3);
    notes->layout()->addWidget(m_notes);
    column->addWidget(notes);

    m_save = new QPushButton(form);
    m_save->setObjectName(QStringLiteral("save-customer"));
    FilledButton::apply(m_save, ThemeColor::Primary, QStringLiteral("save"));
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, [this] { saveCustomer(); });
    column->addWidget(m_save);
    column->addStretch(1);
    // Gives the button its first text, so it has to come after m_save is created.
    setSaving(false);
    // The page opens ready for the name; Enter in a field saves.
    setFocusProxy(m_name);
    FormKeys::submitOnEnter(this, [this] { saveCustomer(); });
}

// Keeps the flag and the button in step. Leaving the saving state picks the text by isEdit()
// again, so a failed update returns to "UPDATE CUSTOMER" and a failed insert to "SAVE CUSTOMER".
void AddCustomerPage::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving...")
                           : (isEdit() ? QStringLiteral("UPDATE CUSTOMER") : QStringLiteral("SAVE CUSTOMER")));
}

// The checks stop at the first failure and show one message. They run before the saving state is
// set, so a refused input needs no reset and the page stays usable.
void AddCustomerPage::saveCustomer()
{
    if (m_saving)
        return;
    const QString name = m_name->text().trimmed();
    const QString mobile = m_mobile->text().trimmed();
    if (name.isEmpty()) {
        SnackBar::showError(this, QStringLiteral("Please enter customer name"));
        return;
    }
    if (mobile.isEmpty()) {
        SnackBar::showError(this, QStringLiteral("Please enter mobile number"));
        return;
    }
    // An empty optional means the text could not be read as an amount. Zero is a value like any
    // other and also passes the sign check below.
    const std::optional<double> openingBalance = CustomerFormValues::amount(m_opening->text());
    if (!openingBalance) {
        SnackBar::showError(this, QStringLiteral("Enter a valid opening balance."));
        return;
    }
    const std::optional<double> creditLimit = CustomerFormValues::amount(m_creditLimit->text());
    if (!creditLimit) {
        SnackBar::showError(this, QStringLiteral("Enter a valid credit limit."));
        return;
    }
    // Signs are checked only after both amounts could be read. With an opening balance of -5 and
    // an unreadable credit limit, the user hears about the credit limit first.
    if (*openingBalance < 0) {
        SnackBar::showError(this, QStringLiteral("Opening balance cannot be negative"));
        return;
    }
    if (*creditLimit < 0) {
        SnackBar::showError(this, QStringLiteral("Credit limit cannot be negative"));
        return;
    }

    setSaving(true);
    Customer customer;
    if (m_edited)
        customer.id = m_edited->id;
    customer.name = name;
    customer.mobile = mobile;
    customer.address = m_address->toPlainText().trimmed();
    customer.email = m_email->text().trimmed();
    customer.gst = m_gst->text().trimmed();
    customer.city = m_city->text().trimmed();
    customer.whatsapp = m_whatsapp->text().trimmed();
    customer.notes = m_notes->toPlainText().trimmed();
    // The type is saved by its visible text, since its entries carry no separate data, while the
    // balance type below is saved by its item data.
    customer.customerType = m_type->currentText();
    customer.openingBalanceType = m_balanceType->currentData().toString();
    customer.openingBalance = *openingBalance;
    customer.creditLimit = *creditLimit;
    try {
        CustomerStore store(m_database);
        // Both store calls report a mobile number that is already taken by returning -1 rather
        // than by throwing, so this refusal is handled here and other failures in the catch block.
        const qint64 result = isEdit() ? store.updateCustomer(customer) : store.insertCustomer(customer);
        if (result == -1) {
            setSaving(false);
            SnackBar::showError(this, QStringLiteral("Customer with this mobile number already exists."));
            return;
        }
        // The page closes at once; the message stays on the window.
        QWidget *window = m_stack ? static_cast<QWidget *>(m_stack) : this;
        SnackBar::showSuccess(window, isEdit() ? QStringLiteral("Customer updated successfully")
                                               : QStringLiteral("Customer saved successfully"));
        // Cleared before finish(), because canGoBack() answers false for as long as the flag is
        // set.
        m_saving = false;
        if (m_stack)
            m_stack->finish(this, true);
    } catch (const std::exception &error) {
        // Enables the button again and leaves the fields alone, so the user can correct the input
        // and retry.
        setSaving(false);
        SnackBar::showError(this, ScreenFailure::text(QStringLiteral("Error saving customer: "), error));
    }
}

} // namespace erp

#include "moc_add_customer_page.cpp"
