/*
 * Takes an advance payment from one customer and stores it as a voucher. The constructor settles
 * date, branch and financial year, builds the widgets, loads the available advance and then calls
 * render(), which copies the page's state into the label, date button, branch box and save button.
 * Amount, mode, reference, purpose and notes live only in their widgets until save() reads them.
 * save() stores the voucher through CustomerAdvanceStore, reloads the balance, shows the result in
 * a modal dialog and then closes the page; m_saving guards that whole stretch.
 */
#include "pages/customer/customer_advance_voucher_page.h"

#include "database/customers/customer_advance_store.h"
#include "models/customers/customer_ledger.h"
#include "models/customers/customer_payment_rules.h"
#include "pages/customer/customer_money_widgets.h"
#include "pages/customer/customer_payment_page.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/app_bar.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

// Greatest width of the form column in pixels; in a wider window the column stays this wide and is
// centred.
constexpr int kColumnWidth = 760;

} // namespace

// The order matters: the date comes first because an empty financial year is derived from it, the
// widgets must exist before render() writes to them, and the balance is loaded before render() so
// that the first display already shows it.
CustomerAdvanceVoucherPage::CustomerAdvanceVoucherPage(SessionContext &session, Database &database, PageStack *stack,
                                                       Customer customer, const QString &branch,
                                                       const QString &financialYear, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_customer(std::move(customer))
{
    setObjectName(QStringLiteral("customer-advance-voucher-page"));
    m_date = m_session.now();
    m_branch = resolveBranch(branch);
    const QString given = financialYear.trimmed();
    m_year = given.isEmpty() ? CustomerLedger::financialYearOf(m_date.date()) : given;
    buildUi();
    loadAdvance();
    render();
}

// Gives a branch the session allows. With allowed branches A and B, a given B stays B, while a
// name outside the list becomes A, the first one. With no allowed branches at all, the session's
// default branch is used.
QString CustomerAdvanceVoucherPage::resolveBranch(const QString &given) const
{
    const QStringList allowed = m_session.allowedBranches(false);
    if (allowed.isEmpty())
        return m_session.defaultBranch();
    const QString normalized = m_session.normalizeBranch(given, false);
    return allowed.contains(normalized) ? normalized : allowed.first();
}

void CustomerAdvanceVoucherPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("Customer Advance Voucher"), this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    auto *content = new QWidget(holder);
    content->setMaximumWidth(kColumnWidth);
    centre->addWidget(content, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceMedium);

    QFrame *customerCard = CustomerMoneyWidgets::customerCard(m_customer, {m_customer.mobile.trimmed()}, content);
    m_availableLabel = new QLabel(customerCard);
    m_availableLabel->setObjectName(QStringLiteral("available-advance"));
    ThemePalette::applyFont(m_availableLabel, ThemeFont::CardHeading, true);
    m_availableLabel->setStyleSheet(ThemePalette::textStyle(ThemeColor::Accent));
    customerCard->layout()->addWidget(m_availableLabel);
    column->addWidget(customerCard);

    auto *entry = new QFrame(content);
    entry->setObjectName(QStringLiteral("voucher-entry"));
    entry->setStyleSheet(ThemePalette::cardStyle(entry->objectName()));
    auto *form = new QFormLayout(entry);
    form->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                             ThemePalette::kSpaceMedium);
    m_dateButton = new QPushButton(entry);
    m_dateButton->setObjectName(QStringLiteral("advance-date"));
    MaterialIcons::setButtonIcon(m_dateButton, QStringLiteral("calendar_today"),
                                 ThemePalette::color(ThemeColor::Primary), QString());
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(); });
    form->addRow(QStringLiteral("Advance Date"), m_dateButton);
    m_branchBox = new QComboBox(entry);
    m_branchBox->setObjectName(QStringLiteral("advance-branch"));
    // textActivated comes only from a choice by the user, so the changes render() makes to the box
    // do not come back as a call to setBranch().
    connect(m_branchBox, &QComboBox::textActivated, this, [this](const QString &text) { setBranch(text); });
    form->addRow(QStringLiteral("Branch"), m_branchBox);
    m_amount = new QLineEdit(entry);
    m_amount->setObjectName(QStringLiteral("advance-amount"));
    MoneyFieldValidator::apply(m_amount);
    new DefaultNumberFocus(m_amount, 0, true);
    // Created with its final text but hidden; save() shows or hides it according to the amount.
    m_amountError = new QLabel(kAmountError, entry);
    m_amountError->setObjectName(QStringLiteral("advance-amount-error"));
    m_amountError->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_amountError->setVisible(false);
    auto *amountBox = new QVBoxLayout;
    amountBox->setSpacing(2);
    amountBox->addWidget(m_amount);
    amountBox->addWidget(m_amountError);
    form->addRow(QStringLiteral("Advance Amount *"), amountBox);
    m_modeBox = new QComboBox(entry);
    m_modeBox->setObjectName(QStringLiteral("advance-mode"));
    m_modeBox->addItems(CustomerPaymentPage::kPaymentModes);
    form->addRow(QStringLiteral("Payment Mode"), m_modeBox);
    m_reference = new QLineEdit(entry);
    m_reference->setObjectName(QStringLiteral("advance-reference"));
    form->addRow(QStringLiteral("Reference / UPI / Bank No."), m_reference);
    m_purpose = new QLineEdit(entry);
    m_purpose->setObjectName(QStringLiteral("advance-purpose"));
    form->addRow(QStringLiteral("Purpose / Expected Sale or Service"), m_purpose);
    m_notes = new QPlainTextEdit(entry);
    m_notes->setObjectName(QStringLiteral("advance-notes"));
    m_notes->setTabChangesFocus(true);
    // The notes box may grow from two to four text lines, plus 16 pixels each time: with a line
    // spacing of 15 that is 46 to 76 pixels.
    m_notes->setMinimumHeight(m_notes->fontMetrics().lineSpacing() * 2 + 16);
    m_notes->setMaximumHeight(m_notes->fontMetrics().lineSpacing() * 4 + 16);
    form->addRow(QStringLiteral("Notes"), m_notes);
    column->addWidget(entry);

    auto *info = new QLabel(QStringLiteral("Advance Voucher does not create Sales income or a fake invoice. The money "
                                           "is kept as Customer Advance and can be applied later from Customer "
                                           "Payment to an outstanding Sales/Service invoice."),
                            content);
    info->setObjectName(QStringLiteral("voucher-info"));
    info->setWordWrap(true);
    info->setMargin(ThemePalette::kSpaceMedium);
    info->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(ThemePalette::css(ThemeColor::InfoTint), ThemePalette::css(ThemeColor::InfoBorder)));
    column->addWidget(info);

    m_save = new QPushButton(QStringLiteral("SAVE ADVANCE VOUCHER"), content);
    m_save->setObjectName(QStringLiteral("save-advance-voucher"));
    m_save->setMinimumHeight(44);
    FilledButton::apply(m_save, ThemeColor::Primary, QStringLiteral("save"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(m_save);
    column->addStretch(1);
    // The holder is handed over once its layout is in place, as QScrollArea requires: a layout
    // added after setWidget() would leave the content invisible. The scroll area owns the holder
    // from here on.
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);
}

// Call this after changing m_available, m_date, m_branch or m_saving; nothing else brings the
// widgets up to date. It does not touch the amount, mode, reference, purpose or notes, so calling
// it halfway through a save keeps what the user typed.
void CustomerAdvanceVoucherPage::render()
{
    m_availableLabel->setText(QStringLiteral("Available Advance: ") + MoneyText::screen(m_available));
    m_dateButton->setText(AppDate::display(m_date));
    {
        // Clearing and refilling the box passes through states with no entry or the wrong one; the
        // blocker keeps them from being signalled.
        const QSignalBlocker blocker(m_branchBox);
        QStringList branches = m_session.allowedBranches(false);
        // setCurrentText() on a box that is not editable selects only an existing entry. A branch
        // outside the allowed list, such as the default branch when that list is empty, is
        // therefore put in front first.
        if (!branches.contains(m_branch))
            branches.prepend(m_branch);
        m_branchBox->clear();
        m_branchBox->addItems(branches);
        m_branchBox->setCurrentText(m_branch);
    }
    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QStringLiteral("SAVING...") : QStringLiteral("SAVE ADVANCE VOUCHER"));
}

void CustomerAdvanceVoucherPage::loadAdvance()
{
    if (!m_customer.id || *m_customer.id <= 0)
        return;
    try {
        m_available = CustomerAdvanceStore(m_database).getCustomerAdvanceBalance(*m_customer.id);
    } catch (const std::exception &error) {
        showError(ScreenFailure::text(QStringLiteral("Could not load Customer Advance: "), error));
    }
}

// Cancelling the dialog changes nothing. A picked day replaces the whole value and starts at
// midnight, whereas an untouched date keeps the time at which the page was opened.
void CustomerAdvanceVoucherPage::pickDate()
{
    const std::optional<QDate> day = DatePickerDialog::pick(this, QStringLiteral("Advance Date"), m_date.date(),
                                                            QDate(2020, 1, 1), QDate(2100, 1, 1));
    if (!day)
        return;
    m_date = QDateTime(*day, QTime(0, 0));
    m_dayPicked = true;
    render();
}

// Ignores an empty name. It only stores the branch, which is enough when the call comes from the
// box; after a call from elsewhere the box follows at the next render().
void CustomerAdvanceVoucherPage::setBranch(const QString &branch)
{
    if (!branch.isEmpty())
        m_branch = branch;
}

void CustomerAdvanceVoucherPage::save()
{
    if (m_saving)
        return;
    const double amount = CustomerPaymentRules::parseAmount(m_amount->text());
    // Written as "not greater than zero" so that NaN, which compares false with everything, is
    // refused along with zero and negative amounts. The same line hides the message again once the
    // amount is valid.
    m_amountError->setVisible(!(amount > 0.0));
    if (!(amount > 0.0))
        return;
    // Only a stored customer has a positive id, and the voucher is attached to that id, so a
    // missing or non-positive one ends the save before anything is written.
    if (!m_customer.id || *m_customer.id <= 0) {
        showError(QStringLiteral("Customer ID is missing."));
        return;
    }
    QPointer<CustomerAdvanceVoucherPage> self(this);
    // From here canGoBack() refuses and another save() returns at once, which keeps one entry from
    // being stored twice.
    m_saving = true;
    render();
    try {
        CustomerAdvanceStore::Voucher voucher;
        voucher.customerId = *m_customer.id;
        voucher.customerName = m_customer.name;
        voucher.branch = m_branch;
        voucher.financialYear = m_year;
        voucher.amount = amount;
        // ISO text with milliseconds; a picked 1 April 2025 becomes "2025-04-01T00:00:00.000".
        voucher.paymentDate = m_date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        voucher.paymentMode = m_modeBox->currentText();
        voucher.purpose = m_purpose->text().trimmed();
        voucher.referenceNumber = m_reference->text().trimmed();
        voucher.notes = m_notes->toPlainText().trimmed();
        const QVariantMap saved =
            CustomerAdvanceStore(m_database, &m_session.customerLedgerSync()).createCustomerAdvanceVoucher(voucher);
        // Reloads the balance before the message is put together, so that the available advance it
        // quotes includes the new voucher.
        loadAdvance();
        render();
        const QString number = Lenient::toText(saved.value(QStringLiteral("voucher_number")));
        // The number and amount in the message come from the row the store returned, not from the
        // input fields.
        const double received = Lenient::toDouble(saved.value(QStringLiteral("amount")));
        const QString text =
            number + QStringLiteral("\n\nCustomer: ") + m_customer.name + QStringLiteral("\nAdvance received: ") +
            MoneyText::screen(received) + QStringLiteral("\nAvailable advance: ") + MoneyText::screen(m_available) +
            QStringLiteral("\n\nThis is a customer advance only. No Sales/Service invoice was created.");
        // exec() returns only when the dialog is closed, but it keeps handling events meanwhile.
        // m_saving is still set during that time, so the page can neither be left nor saved again
        // behind the dialog.
        QMessageBox dialog(QMessageBox::Information, QStringLiteral("Advance Voucher Saved"), text, QMessageBox::Ok,
                           this);
        dialog.setObjectName(QStringLiteral("advance-voucher-saved-dialog"));
        dialog.exec();
        if (!self)
            return;
        m_saving = false;
        if (m_stack)
            m_stack->finish(this, true);
        return;
    } catch (const std::exception &error) {
        if (self)
            showError(ScreenFailure::text(QStringLiteral("Could not save Advance Voucher: "), error));
    }
    // Reached only after a failure, since the successful path returns above. The save button
    // becomes usable again and the typed values are still in their fields.
    if (self) {
        m_saving = false;
        render();
    }
}

// Shows nothing while the page is not visible, which is the case when the constructor loads the
// balance.
void CustomerAdvanceVoucherPage::showError(const QString &text)
{
    if (isVisible())
        SnackBar::showError(this, text);
}

} // namespace erp

#include "moc_customer_advance_voucher_page.cpp"
