/*
 * Builds the New Bill form and keeps its widgets in step with the bill held in the page's members:
 * type, date, branch, product lines and labour lines. The constructor builds the cards first, then
 * loads, because loading writes into widgets that must already exist. A change made on the form
 * goes into a member first, and refresh() then redraws lines and totals from the members. Totals
 * are not stored: figures() works them out anew from the lines, the bill type, the payment text
 * and the tax heads. typedState() is compared with a snapshot taken at the end of a load to decide
 * whether leaving must ask first.
 */
#include "pages/billing/billing_page.h"

#include "database/numbers/document_numbers.h"
#include "database/sales/customer_document_store.h"
#include "database/sqlite/database.h"
#include "pages/billing/bill_preview_page.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "widgets/date_field_keys.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/entry/document_form.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/fast_labour_entry_row.h"
#include "widgets/form_input_policy.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/scrolling_form.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace erp {

namespace {

// The same name goes to the frame and to the style builder, so a card's object name and its style
// cannot drift apart.
QFrame *card(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(ThemePalette::cardStyle(name));
    return frame;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(ThemePalette::css(ThemeColor::Border)));
    return line;
}

} // namespace

// The inputs are moved into m_inputs, so the body reads the member and not the parameter. An
// opener that names no branch gets the session's default one.
BillingPage::BillingPage(SessionContext &session, Database &database, PageStack *stack, BillingPageInputs inputs,
                         QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_inputs(std::move(inputs)),
      m_billDate(session.now()), m_customerLookup(database), m_productLookup(database)
{
    setObjectName(QStringLiteral("billing-page"));
    m_branch = m_session.normalizeBranch(m_inputs.branch.isEmpty() ? m_session.defaultBranch() : m_inputs.branch);
    m_customer = new CustomerEntryController(this);
    // The default way to a preview. setPreviewFactory() replaces it, and an empty factory makes
    // saveBill() go on without a preview.
    m_previewFactory = [this](const QVariantMap &bill, const QList<QVariantMap> &items, const QString &branch) {
        return BillPreviewPage::withSystemDialogs(m_session, m_database, bill, items, branch);
    };
    // The load needs the finished widgets, and the focus choice after it needs m_customerLocked,
    // which the load sets. These steps cannot change places.
    buildUi();
    loadBillingData();
    // The page opens ready for the customer, or for the first item when the
    // opener chose the customer.
    setFocusProxy(m_customerLocked ? m_itemTable->searchField() : m_customerFields->nameField());
}

BillingPage::~BillingPage() = default;

// Cards appear in the order they are added to the layout, and they are children of m_form, which
// ScrollingForm::build hands back together with the load state m_body. Signals that end in
// refreshTotals() are connected once the labels it writes to exist.
void BillingPage::buildUi()
{
    QVBoxLayout *layout = ScrollingForm::build(this, QStringLiteral("New Bill"), &m_form, &m_body);
    layout->addWidget(buildTypeCard());
    layout->addWidget(buildBranchCard());

    m_customerFields = new CustomerEntryFields(m_customer, &m_customerLookup, QStringLiteral("sale"), m_form);
    m_customerFields->setObjectName(QStringLiteral("customer-fields"));
    layout->addWidget(m_customerFields);

    FastItemEntryRow::Options options;
    m_itemTable = new FastItemEntryRow(
        &m_productLookup, [this](const Product &product) { return quickAddProduct(product); }, options, m_form);
    m_itemTable->setObjectName(QStringLiteral("item-table"));
    m_itemTable->setOnBulkAdd([this] { addProductsInBulk(); });
    layout->addWidget(m_itemTable);

    m_labourTable = new FastLabourEntryRow(true, m_form, QStringLiteral("Labour / Service"));
    m_labourTable->setObjectName(QStringLiteral("labour-table"));
    m_labourTable->setOnAdd([this] { addLabourToBill(); });
    // The same starting rate that commitPendingLabour() puts back after it has taken a line.
    m_labourTable->rate()->setText(QStringLiteral("0"));
    layout->addWidget(m_labourTable);

    layout->addWidget(buildTotalsCard());
    // Keys first: a customer taken from the suggestions goes on to the first
    // item; Enter in the empty item goes on to the payment taken.
    connect(m_customerFields, &CustomerEntryFields::suggestionPicked, this, [this] {
        if (m_itemTable->searchField()->isEnabled())
            m_itemTable->searchField()->setFocus(Qt::OtherFocusReason);
    });
    m_itemTable->setOnEmptyEnter([this] {
        m_received->setFocus(Qt::OtherFocusReason);
        m_received->selectAll();
    });
    m_save = DocumentForm::saveButton(QStringLiteral("save-bill"), QStringLiteral("SAVE BILL"),
                                      QStringLiteral("receipt"), m_form);
    connect(m_save, &QPushButton::clicked, this, [this] { saveBill(); });
    layout->addWidget(m_save);
    layout->addStretch(1);
    // Connected after the totals card is built, because a customer's GST number can change the tax
    // heads and refreshTotals() writes straight to that card's labels.
    connect(m_customer, &CustomerEntryController::changed, this, [this] { refreshTotals(); });
}

QWidget *BillingPage::buildTypeCard()
{
    QFrame *frame = card(QStringLiteral("billing-type-card"), m_form);
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(heading(QStringLiteral("Billing Type"), frame));
    // A button group is exclusive by default, so checking one type unchecks the other.
    auto *group = new QButtonGroup(frame);
    // The note label comes in as a reference to a pointer, so the lambda fills m_gstNext or
    // m_plainNext itself. Switching types toggles both radio buttons, one off and one on; the test
    // on the new state lets just the checked one change the bill type.
    const auto choice = [&](const QString &text, const QString &noteName, const QString &type, QLabel *&note) {
        auto *radio = new QRadioButton(text, frame);
        radio->setObjectName(type);
        note = new QLabel(frame);
        note->setObjectName(noteName);
        note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        note->setContentsMargins(24, 0, 0, 0);
        group->addButton(radio);
        layout->addWidget(radio);
        layout->addWidget(note);
        connect(radio, &QRadioButton::toggled, this, [this, type](bool on) {
            if (on)
                changeBillType(type);
        });
        return radio;
    };
    m_gstChoice = choice(QStringLiteral("GST Bill"), QStringLiteral("gst-next-number"), BillFigures::kGst, m_gstNext);
    m_plainChoice =
        choice(QStringLiteral("Bill"), QStringLiteral("bill-next-number"), BillFigures::kNonGst, m_plainNext);
    // This fires the toggled handler while the form is half built. It does no harm because
    // m_billType already starts as GST, so changeBillType() returns before refresh() could reach
    // widgets that are still null. Another default here would need the member changed to match.
    m_gstChoice->setChecked(true);
    layout->addWidget(divider(frame));
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(QStringLiteral("Bill Number: "), frame));
    m_billNumber = new QLabel(kNumberPending, frame);
    m_billNumber->setObjectName(QStringLiteral("bill-number"));
    QFont bold = m_billNumber->font();
    bold.setBold(true);
    m_billNumber->setFont(bold);
    numberRow->addWidget(m_billNumber);
    numberRow->addStretch(1);
    layout->addLayout(numberRow);
    auto *form = new QFormLayout;
    m_dateField = new QLineEdit(frame);
    m_dateField->setObjectName(QStringLiteral("invoice-date"));
    m_dateField->setReadOnly(true);
    QAction *pick = m_dateField->addAction(
        MaterialIcons::icon(QStringLiteral("calendar_today"), ThemePalette::color(ThemeColor::TextSecondary)),
        QLineEdit::TrailingPosition);
    connect(pick, &QAction::triggered, this, [this] { pickBillDate(); });
    // The field is read-only, so a date comes in through the picker alone: by the trailing icon,
    // by a click that eventFilter() catches, or by the keys set up below.
    m_dateField->installEventFilter(this);
    DateFieldKeys::opensPicker(m_dateField, [this] { pickBillDate(); });
    form->addRow(QStringLiteral("Invoice Date"), m_dateField);
    layout->addLayout(form);
    return frame;
}

QWidget *BillingPage::buildBranchCard()
{
    QFrame *frame = card(QStringLiteral("billing-branch-card"), m_form);
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(heading(QStringLiteral("Billing Branch"), frame));
    m_branchChoice = new QComboBox(frame);
    m_branchChoice->setObjectName(QStringLiteral("branch"));
    m_branchChoice->setPlaceholderText(QStringLiteral("Select Branch"));
    m_branchChoice->addItems(m_session.allowedBranches());
    // textActivated comes from a choice by the user, not from setCurrentIndex(), so refresh() can
    // set the combo box without running this handler again.
    connect(m_branchChoice, &QComboBox::textActivated, this, [this](const QString &name) {
        m_branch = name;
        refresh();
    });
    layout->addWidget(m_branchChoice);
    auto *addressRow = new QHBoxLayout;
    addressRow->addWidget(MaterialIcons::label(QStringLiteral("location_on"),
                                               ThemePalette::color(ThemeColor::TextSecondary), 18, QString(), frame));
    m_branchAddress = new QLabel(frame);
    m_branchAddress->setObjectName(QStringLiteral("branch-address"));
    m_branchAddress->setWordWrap(true);
    addressRow->addWidget(m_branchAddress, 1);
    layout->addLayout(addressRow);
    return frame;
}

QWidget *BillingPage::buildTotalsCard()
{
    QFrame *frame = card(QStringLiteral("billing-totals-card"), m_form);
    auto *layout = new QVBoxLayout(frame);
    // Stores the value label under the row's name and returns the whole line. refreshTotals()
    // looks the labels up by the same texts and uses them without a null check, so a row renamed
    // here must be renamed there as well.
    const auto row = [&](const QString &name, bool strong) {
        QLabel *value = nullptr;
        QWidget *line = DocumentForm::totalRow(layout, frame, name, BillFigures::shown(0), strong, &value);
        m_totals.insert(name, value);
        return line;
    };
    row(QStringLiteral("Subtotal"), false);
    DocumentForm::taxHeadLines(layout, frame, &m_taxHeads, &m_placeOfSupply);
    // These lines are also kept as whole widgets, so that refreshTotals() can hide the caption
    // together with its amount.
    for (const QString &name :
         {QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("GST Total")})
        m_gstRows.insert(name, row(name, false));
    layout->addWidget(divider(frame));
    QWidget *grand = row(QStringLiteral("Grand Total"), true);
    ThemePalette::applyFont(m_totals.value(QStringLiteral("Grand Total")), ThemeFont::MetricValue, true);
    static_cast<void>(grand);

    auto *form = new QFormLayout;
    m_paymentMode = new QComboBox(frame);
    m_paymentMode->setObjectName(QStringLiteral("payment-mode"));
    m_paymentMode->addItems({QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank")});
    form->addRow(QStringLiteral("Payment Mode"), m_paymentMode);
    auto *received = new QWidget(frame);
    auto *receivedLayout = new QHBoxLayout(received);
    receivedLayout->setContentsMargins(0, 0, 0, 0);
    receivedLayout->addWidget(new QLabel(QStringLiteral("₹"), received));
    m_received = new QLineEdit(QStringLiteral("0"), received);
    m_received->setObjectName(QStringLiteral("received-payment"));
    m_received->setPlaceholderText(QStringLiteral("0.00"));
    MoneyFieldValidator::apply(m_received);
    new DefaultNumberFocus(m_received, 0);
    // The balance follows each change of the payment text, including the reset to 0 that
    // saveBill() makes.
    connect(m_received, &QLineEdit::textChanged, this, [this] { refreshTotals(); });
    receivedLayout->addWidget(m_received, 1);
    form->addRow(QStringLiteral("Received Payment"), received);
    layout->addLayout(form);
    row(QStringLiteral("Balance Amount"), true);
    return frame;
}

// Runs at construction and again from afterPreview() when the page stays open for another bill. A
// failure is shown as a message and the form still opens.
void BillingPage::loadBillingData()
{
    // The customer and product lists are asked as the user types, so a load
    // only resets the page and applies what the opener handed over once.
    try {
        m_billNumber->setText(kNumberPending);
        showNextNumbers();
        // The flag is set after the inputs were applied without an exception. Later loads then
        // skip them, so a second bill does not start with the first one's customer and lines.
        if (!m_initialApplied) {
            applyInitialInputs();
            m_initialApplied = true;
        }
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Error loading billing data: "), error));
    }
    // A failed read leaves the form usable with what it had.
    m_body->showContent();
    refresh();
    // Taken last, so that what the opener handed over counts as the starting state and not as
    // something typed.
    m_openedState = typedState();
}

// Lists the customer's name, mobile and address, the payment, the lines and a labour description
// not yet added. The payment is compared as a number with two decimals, so 50 and 50.00 are the
// same state. Bill type, date, branch, payment mode and line rates are not part of it, so changing
// just those does not make the page ask.
QStringList BillingPage::typedState() const
{
    const Customer draft = m_customer->draft();
    QStringList state{draft.name.trimmed(), draft.mobile.trimmed(), draft.address.trimmed(),
                      QString::number(Lenient::toDouble(m_received->text()), 'f', 2)};
    for (const BillItem &item : m_items)
        state << QStringLiteral("item %1 x %2").arg(item.product.id.value_or(0)).arg(item.quantity);
    for (const LabourItem &labour : m_labour)
        state << QStringLiteral("labour ") + labour.description;
    state << QStringLiteral("pending labour ") + m_labourTable->description()->text().trimmed();
    return state;
}

// During a save the answer is no, whatever the fields hold; canGoBack() is what keeps the page
// open then.
bool BillingPage::hasTypedInput() const
{
    return !m_saving && typedState() != m_openedState;
}

// The question is put when there is typed input; otherwise the test short-circuits and the page
// may go at once.
bool BillingPage::mayLeave()
{
    return !hasTypedInput() ||
           FormInputPolicy::askToLeave(this, QStringLiteral("Leave this bill?"),
                                       QStringLiteral("This bill is not saved. Leaving loses what was typed."),
                                       QStringLiteral("leave-bill-question"));
}

bool BillingPage::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

// Sets members and child widgets without redrawing lines or totals; loadBillingData() calls
// refresh() right after it.
void BillingPage::applyInitialInputs()
{
    if (!m_inputs.branch.isEmpty()) {
        const QString normalized = m_session.normalizeBranch(m_inputs.branch);
        if (m_session.allowedBranches().contains(normalized))
            m_branch = normalized;
    }
    // Any other text, an empty one included, leaves the type as it was. The member is set before
    // the radio button, so the toggled handler finds nothing to change and causes no early
    // refresh().
    if (m_inputs.billType == QLatin1String("GST"))
        m_billType = BillFigures::kGst;
    else if (m_inputs.billType == QLatin1String("Non-GST"))
        m_billType = BillFigures::kNonGst;
    (m_billType == BillFigures::kGst ? m_gstChoice : m_plainChoice)->setChecked(true);

    if (m_inputs.initialCustomer) {
        const QVariantMap &given = *m_inputs.initialCustomer;
        const qint64 id = Lenient::toInt(given.value(QStringLiteral("customer_id")));
        // A customer found in the database is filled in from there and locked. Otherwise the form
        // takes the details the opener passed along, and the customer stays open for editing.
        const std::optional<Customer> found = m_customerLookup.customerById(id);
        if (found) {
            m_customer->prefill(*found);
            // The constructor reads this too: with the customer settled, focus goes to the item
            // search.
            m_customerLocked = true;
        } else {
            Customer fresh;
            fresh.name = Lenient::toText(given.value(QStringLiteral("customer_name")));
            fresh.mobile = Lenient::toText(given.value(QStringLiteral("customer_mobile")));
            fresh.address = Lenient::toText(given.value(QStringLiteral("customer_address")));
            fresh.email = Lenient::toText(given.value(QStringLiteral("customer_email")));
            fresh.gst = Lenient::toText(given.value(QStringLiteral("customer_gst")));
            m_customer->prefill(fresh);
        }
        m_customerFields->setLocked(m_customerLocked);
    }

    if (m_inputs.initialItems.isEmpty())
        return;
    m_items.clear();
    m_labour.clear();
    // Turns each given row into a labour or a product line. A row without a type counts as a
    // product, and one without a quantity counts as 1. Product lines keep the row's own rate, not
    // the product's current sale price.
    for (const QVariantMap &row : m_inputs.initialItems) {
        const QVariant typeValue = row.value(QStringLiteral("item_type"));
        const QString type = Lenient::isPresent(typeValue) ? Lenient::toText(typeValue) : QStringLiteral("Product");
        const QVariant quantityValue = row.value(QStringLiteral("quantity"));
        const double quantity = Lenient::isPresent(quantityValue) ? Lenient::toDouble(quantityValue) : 1.0;
        const double rate = Lenient::toDouble(row.value(QStringLiteral("rate")));
        if (type.compare(QLatin1String("labour"), Qt::CaseInsensitive) == 0 ||
            type.compare(QLatin1String("service"), Qt::CaseInsensitive) == 0) {
            LabourItem labour;
            labour.description = Lenient::toText(row.value(QStringLiteral("product_name")));
            labour.quantity = static_cast<double>(static_cast<qint64>(quantity));
            labour.rate = rate;
            labour.hsnCode = Lenient::toText(row.value(QStringLiteral("hsn_code")));
            labour.gstPercentage = Lenient::toDouble(row.value(QStringLiteral("gst_percentage")));
            // Marks the rate as given, so that saveBill() checks the number itself, even a 0, and
            // not an empty value.
            labour.gstEntered = true;
            m_labour.append(labour);
            continue;
        }
        // The product is read again by its id, and a row whose product is not found adds no line.
        const std::optional<Product> product = loadedProduct(Lenient::toInt(row.value(QStringLiteral("product_id"))));
        if (!product)
            continue;
        const QString unit = Lenient::toText(row.value(QStringLiteral("unit")));
        m_items.append(BillItem(*product, static_cast<qint64>(quantity), rate,
                                unit.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(unit)));
    }
}

std::optional<Product> BillingPage::loadedProduct(qint64 id)
{
    return m_productLookup.productById(id);
}

void BillingPage::showNextNumbers()
{
    // Read by the rule the save allocates with, so each choice names the
    // number its next bill takes; the save still takes its own number.
    try {
        m_gstNext->setText(DocumentNumbers::peek(m_database, DocumentSeries::gstBill));
        m_plainNext->setText(DocumentNumbers::peek(m_database, DocumentSeries::plainBill));
    } catch (const std::exception &error) {
        // The first number may already be on show when the second read fails. Both are cleared, so
        // that a fresh number never stands beside an outdated one.
        m_gstNext->clear();
        m_plainNext->clear();
        showMessage(ScreenFailure::text(QStringLiteral("Could not read the next bill numbers: "), error));
    }
}

// Runs each time the page is shown; the check it calls limits itself to the first time.
void BillingPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    warnOfClockBehindBills();
}

void BillingPage::warnOfClockBehindBills()
{
    // The flag is set before the read, so a failed read is not tried again at the next show
    // either.
    if (std::exchange(m_clockChecked, true))
        return;
    std::optional<QDate> newest;
    try {
        newest = CustomerDocumentStore::newestBillDate(m_database);
    } catch (const std::exception &) {
        // Only a warning: a failed read keeps the form as it is.
        return;
    }
    // A day's grace: a bill typed just past midnight, or on a machine whose
    // zone differs, is no clock set back.
    if (!newest || m_session.now().date().daysTo(*newest) <= 1)
        return;
    // With the computer at 10 March, a newest bill of 11 March is 1 day ahead and passes in
    // silence; one of 12 March is 2 days ahead and brings this warning. Billing is not blocked.
    SnackBar::showWarning(this, QStringLiteral("The computer's date is earlier than your last bill (%1). Check the "
                                               "date before billing.")
                                    .arg(AppDate::display(*newest)));
}

void BillingPage::becameCurrent()
{
    // Bills saved meanwhile (another page, a download) move the numbers on.
    if (!m_saving)
        showNextNumbers();
}

// The early return also absorbs the signals that come when code, not the user, checks a radio
// button.
void BillingPage::changeBillType(const QString &type)
{
    if (m_billType == type)
        return;
    m_billType = type;
    m_billNumber->setText(kNumberPending);
    refresh();
}

void BillingPage::setBillDate(const QDateTime &date)
{
    m_billDate = date;
    refresh();
}

// A disabled field does not open the picker, which keeps the date fixed while setSaving() has the
// inputs locked. Returning true ends the handling of the click here.
bool BillingPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dateField && event->type() == QEvent::MouseButtonRelease && m_dateField->isEnabled()) {
        pickBillDate();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BillingPage::pickBillDate()
{
    // The dialog waits for an answer, and the page may be destroyed meanwhile. The guarded pointer
    // turns null in that case and is tested before any member is touched.
    QPointer<BillingPage> self(this);
    const std::optional<QDate> chosen = DatePickerDialog::pick(this, QStringLiteral("Invoice Date"), m_billDate.date(),
                                                               QDate(2020, 1, 1), QDate(2100, 1, 1));
    // A picked date starts at midnight, while a new bill's date carries the current time.
    // Cancelling leaves the date as it was.
    if (self && chosen)
        setBillDate(QDateTime(*chosen, QTime(0, 0)));
}

// Built anew at each call, so the totals on screen and the checks in saveBill() rest on the same
// inputs and there is no cached sum to keep current.
BillFigures BillingPage::figures() const
{
    return BillFigures(m_items, m_labour, m_billType, m_received->text(), taxHeads());
}

// Depends on the branch and on the customer's GST number, so a change of either must lead to
// refreshTotals().
SaleTaxHeads BillingPage::taxHeads() const
{
    return SaleTaxHeads(m_session.company().branchGstin(m_branch), m_customer->draft().gst);
}

// The one redraw to call after a member has changed. It writes to widgets and changes no bill
// data.
void BillingPage::refresh()
{
    const bool gst = m_billType == BillFigures::kGst;
    m_dateField->setText(AppDate::display(m_billDate));
    // A branch missing from the list gives index -1, which leaves the combo box without a choice
    // and shows its placeholder.
    if (m_branchChoice->currentText() != m_branch)
        m_branchChoice->setCurrentIndex(m_branchChoice->findText(m_branch));
    m_branchAddress->setText(m_session.company().branchAddress(m_branch));
    m_labourTable->setGstInvoice(gst);
    refreshLines();
    refreshTotals();
}

// Works from one BillFigures object, so the amounts shown belong together even though several
// labels are written.
void BillingPage::refreshTotals()
{
    const BillFigures bill = figures();
    m_totals.value(QStringLiteral("Subtotal"))->setText(BillFigures::shown(bill.subtotal()));
    const bool inter = bill.isInterState();
    for (auto it = m_gstRows.cbegin(); it != m_gstRows.cend(); ++it) {
        const bool igstRow = it.key() == QLatin1String("IGST");
        const bool halfRow = it.key() == QLatin1String("CGST") || it.key() == QLatin1String("SGST");
        // On a GST bill within one state CGST, SGST and GST Total show; between states IGST and
        // GST Total do. A plain bill shows none of the four.
        it.value()->setVisible(bill.isGstBill() && !(igstRow && !inter) && !(halfRow && inter));
    }
    // One rate for each line, products first and then labour, with repeats left in.
    QList<double> rates;
    for (const BillItem &item : std::as_const(m_items))
        rates.append(item.effectiveGst());
    for (const LabourItem &item : std::as_const(m_labour))
        rates.append(item.gstPercentage);
    m_taxHeads->setVisible(bill.isGstBill());
    m_taxHeads->setText(bill.heads().headsText(rates));
    m_placeOfSupply->setVisible(bill.isGstBill());
    m_placeOfSupply->setText(bill.heads().placeOfSupplyText());
    m_totals.value(QStringLiteral("CGST"))->setText(BillFigures::shown(bill.cgst()));
    m_totals.value(QStringLiteral("SGST"))->setText(BillFigures::shown(bill.sgst()));
    m_totals.value(QStringLiteral("IGST"))->setText(BillFigures::shown(bill.igst()));
    m_totals.value(QStringLiteral("GST Total"))->setText(BillFigures::shown(bill.gstTotal()));
    m_totals.value(QStringLiteral("Grand Total"))->setText(BillFigures::shown(bill.grandTotal()));
    m_totals.value(QStringLiteral("Balance Amount"))->setText(BillFigures::shown(bill.balance()));
}

// Must be called in pairs around a save, with false on the failure path too, or the form stays
// locked.
void BillingPage::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving Bill...") : QStringLiteral("SAVE BILL"));
    m_customerFields->setEntryEnabled(!saving);
    m_itemTable->setEntryEnabled(!saving);
    m_labourTable->setEntryEnabled(!saving);
    for (QWidget *input : std::initializer_list<QWidget *>{m_gstChoice, m_plainChoice, m_dateField, m_branchChoice,
                                                           m_paymentMode, m_received})
        input->setEnabled(!saving);
    // The rows take their edit callbacks and enabled buttons from m_saving, so they are rebuilt
    // after the flag has changed, in both directions.
    refreshLines();
}

void BillingPage::showMessage(const QString &text, bool success)
{
    if (success)
        SnackBar::showSuccess(this, text, QString(), {});
    else
        SnackBar::showError(this, text);
}

} // namespace erp

#include "moc_billing_page.cpp"
