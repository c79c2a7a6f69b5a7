/*
 * Shows a job card as an invoice form with tax choices, customer fields, bill lines, discount,
 * payment and running totals. The constructor builds the widgets, fills them from the card and
 * refreshes them, in that order. Bill type, GST type, rate, payment status and mode live in
 * members: the combo boxes write to them and refreshChoices writes them back to the boxes. Totals
 * are not stored; refreshTotals works them out from the lines and the typed amounts each time. A
 * save locks the controls through setSaving.
 */
#include "pages/services/service_invoice_page.h"

#include "database/customers/customer_store.h"
#include "models/customers/customer.h"
#include "models/sales/bill_figures.h"
#include "models/sales/sale_tax_heads.h"
#include "models/service/service_invoice_lines.h"
#include "services/printing/print_dialog_service.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/date_field_keys.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/scrolling_form.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// One fixed width for the names in the details grid, so that the values beside them start at the
// same place.
constexpr int kDetailLabelWidth = 150;

QLabel *boldLabel(const QString &text, QWidget *parent, ThemeFont font = ThemeFont::CardHeading)
{
    auto *label = new QLabel(text, parent);
    ThemePalette::applyFont(label, font, true);
    return label;
}

QFrame *divider(QWidget *parent, int thickness = 1)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setLineWidth(thickness);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(ThemePalette::css(ThemeColor::Border)));
    return line;
}

// Each entry pairs the shown text with the stored value. The stored value becomes the item's data,
// which the handlers read and refreshChoices looks up, so a shown text can change without touching
// the logic.
QComboBox *choice(const QString &name, const QList<std::pair<QString, QString>> &entries, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    for (const auto &[shown, stored] : entries)
        box->addItem(shown, stored);
    return box;
}

// A form inside a section card; rows added to it are parented at once.
QFormLayout *formIn(QFrame *frame)
{
    auto *holder = new QWidget(frame);
    auto *form = new QFormLayout(holder);
    form->setContentsMargins(0, 0, 0, 0);
    frame->layout()->addWidget(holder);
    return form;
}

// A rupee field with its "₹ " prefix, as one form row.
QLineEdit *amountRow(QFormLayout *form, const QString &label, const QString &name)
{
    // The form's parent widget is the holder made by formIn, so the row has a parent before it
    // joins the form.
    auto *row = new QWidget(form->parentWidget());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("₹ "), row));
    auto *field = new QLineEdit(row);
    field->setObjectName(name);
    MoneyFieldValidator::apply(field);
    layout->addWidget(field, 1);
    form->addRow(label, row);
    return field;
}

// The rule applies to the button whose object name is `name`, so the two must agree. The muted
// background shows while the button is disabled, as it is during a save.
QString filledButtonStyle(const QString &name)
{
    return QStringLiteral("QPushButton#%1 { background: %2; color: %3; font-weight: bold; border: none; "
                          "border-radius: 6px; }"
                          "QPushButton#%1:disabled { background: %4; }")
        .arg(name, ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary),
             ThemePalette::css(ThemeColor::TextMuted));
}

} // namespace

// The order of the three calls matters. applyJobCard writes into fields that buildUi makes, and
// setting the GSTIN there already fires its handler, which touches the choices and the totals, so
// every section must exist by then. The final refresh is still needed, since the branch may change
// after that handler has run.
ServiceInvoicePage::ServiceInvoicePage(SessionContext &session, Database &database, PageStack *stack,
                                       QVariantMap jobCard, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_jobCard(std::move(jobCard)),
      m_invoiceDate(session.now()), m_branch(session.defaultBranch())
{
    setObjectName(QStringLiteral("service-invoice-page"));
    buildUi();
    applyJobCard();
    refresh();
    // The lines are read and the document type asked once the page is on
    // screen, so both speak from the shown page.
    QTimer::singleShot(0, this, [this] {
        loadJobCardItems();
        askBillingType();
    });
}

ServiceInvoicePage::~ServiceInvoicePage() = default;

QString ServiceInvoicePage::value(const QString &key) const
{
    return RowValue::text(m_jobCard, key);
}

// Decides the titles, section names and labels that differ between the two kinds of job. The
// comparison is exact, so an empty job type or any other text counts as service work.
bool ServiceInvoicePage::installation() const
{
    return value(QStringLiteral("job_type")) == QLatin1String("New Installation");
}

QString ServiceInvoicePage::title() const
{
    return installation() ? QStringLiteral("Create Installation Invoice") : QStringLiteral("Create Service Invoice");
}

// Copies the card into the fields and the payment state. An advance above the tolerance starts the
// invoice as partially paid and brings its payment mode along when the card names one; otherwise
// status and mode keep their initial values.
void ServiceInvoicePage::applyJobCard()
{
    m_jobCardAdvance = Lenient::toDouble(m_jobCard.value(QStringLiteral("advance_amount")));
    if (m_jobCardAdvance > Money::kTolerance) {
        const QString mode = value(QStringLiteral("advance_payment_mode")).trimmed();
        if (!mode.isEmpty())
            m_paymentMode = mode;
        m_paymentStatus = QStringLiteral("Partially Paid");
    }
    m_customerName->setText(value(QStringLiteral("customer_name")));
    m_mobile->setText(value(QStringLiteral("mobile_number")));
    QString address = value(QStringLiteral("customer_address"));
    QString gstin = value(QStringLiteral("gstin"));
    // A card keeps no address or GSTIN of its own: its customer's are the
    // bill-to address and give the place of supply.
    const qint64 customerId = Lenient::toInt(m_jobCard.value(QStringLiteral("customer_id")));
    // The customer is looked up only when something is missing, and fills only what is missing: a
    // card with a GSTIN but a blank address keeps its GSTIN and takes just the address. Without a
    // customer id, or when no customer is found, the fields keep what the card gave.
    if ((address.trimmed().isEmpty() || gstin.isEmpty()) && customerId > 0) {
        if (const std::optional<Customer> owner = CustomerStore(m_database).getCustomer(customerId)) {
            if (address.trimmed().isEmpty())
                address = owner->address.trimmed();
            if (gstin.isEmpty())
                gstin = owner->gst.trimmed();
        }
    }
    m_address->setText(address);
    m_gstin->setText(gstin);
    // A card without a branch keeps the session's default one. The branch counts for the tax heads
    // too, because followPlaceOfSupply compares its GSTIN with the customer's.
    const QString branch = value(QStringLiteral("branch"));
    if (!branch.isEmpty())
        m_branch = branch;
}

void ServiceInvoicePage::buildUi()
{
    QVBoxLayout *layout = ScrollingForm::build(this, title(), &m_form);
    // Calls inside a braced list run from left to right, so the sections are built in the order in
    // which they appear. They use m_form as parent, which is why the scrolling form is built
    // first.
    for (QWidget *part : {buildHeader(), buildDateField(), buildTax(), buildCustomerDetails(), buildServiceDetails(),
                          buildBillItems(), buildDiscount(), buildPayment(), buildTotal(), buildButtons()})
        layout->addWidget(part);
    layout->addStretch(1);
}

// The object name ties the card style to this one frame. Blanks and plus signs are dropped because
// they have a meaning in a style sheet selector: "SPARE PARTS + LABOUR" becomes
// "sectionSPAREPARTSLABOUR".
QFrame *ServiceInvoicePage::section(const QString &icon, const QString &title)
{
    auto *frame = new QFrame(m_form);
    const QString name = QStringLiteral("section") + QString(title).remove(QLatin1Char(' ')).remove(QLatin1Char('+'));
    frame->setObjectName(name);
    frame->setStyleSheet(ThemePalette::cardStyle(name));
    auto *layout = new QVBoxLayout(frame);
    auto *heading = new QHBoxLayout;
    heading->addWidget(MaterialIcons::label(icon, ThemePalette::color(ThemeColor::Primary), 22, QString(), frame));
    heading->addWidget(boldLabel(title, frame));
    heading->addStretch(1);
    layout->addLayout(heading);
    return frame;
}

QWidget *ServiceInvoicePage::buildHeader()
{
    auto *frame = new QFrame(m_form);
    frame->setObjectName(QStringLiteral("invoice-header"));
    frame->setStyleSheet(ThemePalette::cardStyle(frame->objectName()));
    auto *layout = new QVBoxLayout(frame);
    auto *business = boldLabel(m_session.company().businessName(), frame, ThemeFont::DialogTitle);
    business->setStyleSheet(ThemePalette::textStyle(ThemeColor::Primary));
    layout->addWidget(business);
    layout->addWidget(
        boldLabel(installation() ? QStringLiteral("INSTALLATION INVOICE") : QStringLiteral("SERVICE INVOICE"), frame));
    layout->addWidget(new QLabel(QStringLiteral("Job Card: ") + value(QStringLiteral("job_card_number")), frame));
    const QString jobType = value(QStringLiteral("job_type"));
    // An empty job type is shown as "Service / Repair", in line with installation(), which treats
    // it as service work.
    auto *type = new QLabel(
        QStringLiteral("Job Type: ") + (jobType.isEmpty() ? QStringLiteral("Service / Repair") : jobType), frame);
    type->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(type);
    return frame;
}

QWidget *ServiceInvoicePage::buildDateField()
{
    auto *box = new QWidget(m_form);
    auto *layout = new QFormLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_dateField = new QLineEdit(box);
    m_dateField->setObjectName(QStringLiteral("service-invoice-date"));
    // Typing is off, so the date changes only through pickInvoiceDate and the text never has to be
    // parsed. The shown text is written by refresh from m_invoiceDate.
    m_dateField->setReadOnly(true);
    QAction *pick = m_dateField->addAction(
        MaterialIcons::icon(QStringLiteral("calendar_today"), ThemePalette::color(ThemeColor::TextSecondary)),
        QLineEdit::TrailingPosition);
    connect(pick, &QAction::triggered, this, [this] { pickInvoiceDate(); });
    m_dateField->installEventFilter(this);
    DateFieldKeys::opensPicker(m_dateField, [this] { pickInvoiceDate(); });
    layout->addRow(QStringLiteral("Service Invoice Date"), m_dateField);
    return box;
}

QWidget *ServiceInvoicePage::buildTax()
{
    QFrame *frame = section(QStringLiteral("receipt"), QStringLiteral("TAX"));
    QFormLayout *form = formIn(frame);
    m_billTypeChoice = choice(QStringLiteral("billing-type"),
                              {{QStringLiteral("Bill (No GST)"), ServiceInvoiceFigures::kNonGst},
                               {QStringLiteral("GST Invoice"), ServiceInvoiceFigures::kGst}},
                              frame);
    // activated fires only for a choice made by the user, not for setCurrentIndex. refreshChoices
    // can therefore set this box and the others without setting off their handlers.
    connect(m_billTypeChoice, &QComboBox::activated, this,
            [this](int index) { setBillType(m_billTypeChoice->itemData(index).toString()); });
    form->addRow(QStringLiteral("Choose Service Billing Type"), m_billTypeChoice);
    // GST type and rate share one container, so refreshChoices can hide both together when the
    // bill carries no GST.
    m_gstChoices = new QWidget(frame);
    auto *gstForm = new QFormLayout(m_gstChoices);
    gstForm->setContentsMargins(0, 0, 0, 0);
    m_gstTypeChoice = choice(QStringLiteral("gst-type"),
                             {{ServiceInvoiceFigures::kCgstSgst, ServiceInvoiceFigures::kCgstSgst},
                              {ServiceInvoiceFigures::kIgst, ServiceInvoiceFigures::kIgst}},
                             m_gstChoices);
    connect(m_gstTypeChoice, &QComboBox::activated, this, [this](int index) {
        m_gstType = m_gstTypeChoice->itemData(index).toString();
        refresh();
    });
    gstForm->addRow(QStringLiteral("GST Type"), m_gstTypeChoice);
    m_rateChoice = choice(QStringLiteral("gst-rate"),
                          {{QStringLiteral("5%"), QStringLiteral("5")},
                           {QStringLiteral("12%"), QStringLiteral("12")},
                           {QStringLiteral("18%"), QStringLiteral("18")},
                           {QStringLiteral("28%"), QStringLiteral("28")}},
                          m_gstChoices);
    connect(m_rateChoice, &QComboBox::activated, this, [this](int index) {
        m_pageRate = m_rateChoice->itemData(index).toDouble();
        refresh();
    });
    gstForm->addRow(QStringLiteral("GST Rate"), m_rateChoice);
    frame->layout()->addWidget(m_gstChoices);
    return frame;
}

QWidget *ServiceInvoicePage::buildCustomerDetails()
{
    QFrame *frame = section(QStringLiteral("person"), QStringLiteral("CUSTOMER DETAILS"));
    QFormLayout *form = formIn(frame);
    const auto field = [&](const QString &name, const QString &label) {
        auto *edit = new QLineEdit(form->parentWidget());
        edit->setObjectName(name);
        form->addRow(label, edit);
        return edit;
    };
    m_customerName = field(QStringLiteral("customer-name"), QStringLiteral("Customer Name"));
    m_nameError = new QLabel(form->parentWidget());
    m_nameError->setObjectName(QStringLiteral("customer-name-error"));
    m_nameError->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_nameError->hide();
    form->addRow(QString(), m_nameError);
    // Checks again while typing only if the error is already on show. The message can go as soon
    // as the name is filled, and nobody is told off before the first check.
    connect(m_customerName, &QLineEdit::textChanged, this, [this] {
        if (m_nameError->isVisible())
            validateForm();
    });
    m_mobile = field(QStringLiteral("mobile-number"), QStringLiteral("Mobile Number"));
    m_mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_address = field(QStringLiteral("address"), QStringLiteral("Address"));
    m_gstin = field(QStringLiteral("gstin"), QStringLiteral("GSTIN"));
    // A new GSTIN can change the tax heads. followPlaceOfSupply has to come first, because the
    // choices and the totals both read the m_gstType it may set.
    connect(m_gstin, &QLineEdit::textChanged, this, [this] {
        followPlaceOfSupply();
        refreshChoices();
        refreshTotals();
    });
    return frame;
}

QWidget *ServiceInvoicePage::buildServiceDetails()
{
    const bool install = installation();
    QFrame *frame = section(install ? QStringLiteral("construction") : QStringLiteral("build"),
                            install ? QStringLiteral("INSTALLATION DETAILS") : QStringLiteral("SERVICE DETAILS"));
    auto *grid = new QGridLayout;
    // Pairs of label and job card key. An installation changes three of the labels but reads the
    // same keys, so the values come from the same places for both kinds of job.
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("Job Card No."), QStringLiteral("job_card_number")},
        {QStringLiteral("Category"), QStringLiteral("service_category")},
        {install ? QStringLiteral("Project / Site") : QStringLiteral("Product / Device"),
         QStringLiteral("product_or_project")},
        {QStringLiteral("Serial Number"), QStringLiteral("serial_number")},
        {install ? QStringLiteral("Installation Notes") : QStringLiteral("Complaint"), QStringLiteral("complaint")},
        {QStringLiteral("Technician / Team"), QStringLiteral("technician")},
    };
    int row = 0;
    for (const auto &[label, key] : rows) {
        QLabel *name = boldLabel(label, frame);
        name->setFixedWidth(kDetailLabelWidth);
        const QString text = value(key);
        // A dash marks a detail the card leaves empty, so the row does not look cut off.
        auto *shown = new QLabel(text.isEmpty() ? QStringLiteral("-") : text, frame);
        shown->setWordWrap(true);
        grid->addWidget(name, row, 0, Qt::AlignTop);
        grid->addWidget(shown, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    frame->layout()->addItem(grid);
    return frame;
}

// Builds only the frame of the list; refreshItems makes the cards in m_itemsLayout. The LoadState
// switches between loading, the empty text and those cards, while the total sits outside it and so
// stays visible in each state.
QWidget *ServiceInvoicePage::buildBillItems()
{
    QFrame *frame =
        section(QStringLiteral("receipt_long"), installation() ? QStringLiteral("INSTALLATION MATERIALS + LABOUR")
                                                               : QStringLiteral("SPARE PARTS + LABOUR"));
    m_itemsBody = new QWidget(frame);
    m_itemsBody->setObjectName(QStringLiteral("bill-items"));
    m_itemsLayout = new QVBoxLayout(m_itemsBody);
    m_itemsLayout->setContentsMargins(0, 0, 0, 0);
    m_itemsState = new LoadState(frame);
    m_itemsState->setEmptyText(QStringLiteral("No Job Card items found."));
    m_itemsState->setContent(m_itemsBody);
    frame->layout()->addWidget(m_itemsState);
    m_itemsTotal = boldLabel(QString(), frame);
    m_itemsTotal->setObjectName(QStringLiteral("items-total"));
    m_itemsTotal->setAlignment(Qt::AlignRight);
    frame->layout()->addWidget(m_itemsTotal);
    return frame;
}

QWidget *ServiceInvoicePage::buildDiscount()
{
    QFrame *frame = section(QStringLiteral("discount"), QStringLiteral("DISCOUNT"));
    m_discount = amountRow(formIn(frame), QStringLiteral("Discount Amount"), QStringLiteral("discount-amount"));
    // A discount changes no line, so only the totals are worked out again and the cards are left
    // alone.
    connect(m_discount, &QLineEdit::textChanged, this, [this] { refreshTotals(); });
    return frame;
}

QWidget *ServiceInvoicePage::buildPayment()
{
    QFrame *frame = section(QStringLiteral("payments"), QStringLiteral("RECEIVED PAYMENT"));
    m_advanceBox = new QFrame(frame);
    m_advanceBox->setObjectName(QStringLiteral("advance-box"));
    m_advanceBox->setStyleSheet(ThemePalette::cardStyle(m_advanceBox->objectName(), ThemeColor::SuccessTint));
    auto *advanceLayout = new QHBoxLayout(m_advanceBox);
    advanceLayout->addWidget(MaterialIcons::label(QStringLiteral("account_balance_wallet"),
                                                  ThemePalette::color(ThemeColor::Success), 22, QString(),
                                                  m_advanceBox));
    m_advanceNote = boldLabel(QString(), m_advanceBox);
    m_advanceNote->setObjectName(QStringLiteral("advance-note"));
    advanceLayout->addWidget(m_advanceNote, 1);
    frame->layout()->addWidget(m_advanceBox);

    QFormLayout *form = formIn(frame);
    // The stored words differ from the shown ones: "CREDIT / UNPAID" is kept as "Unpaid".
    // m_paymentStatus holds the stored form, and the "Partially Paid" set by applyJobCard must
    // match an entry here to be selected.
    m_statusChoice = choice(QStringLiteral("payment-status"),
                            {{QStringLiteral("PAID"), QStringLiteral("Paid")},
                             {QStringLiteral("PARTIALLY PAID"), QStringLiteral("Partially Paid")},
                             {QStringLiteral("CREDIT / UNPAID"), QStringLiteral("Unpaid")}},
                            frame);
    // Status and mode are no input to the figures, so storing them is enough and the totals need
    // no refresh.
    connect(m_statusChoice, &QComboBox::activated, this,
            [this](int index) { m_paymentStatus = m_statusChoice->itemData(index).toString(); });
    form->addRow(QStringLiteral("Payment Status"), m_statusChoice);
    m_modeChoice = choice(QStringLiteral("payment-mode"),
                          {{QStringLiteral("Cash"), QStringLiteral("Cash")},
                           {QStringLiteral("UPI"), QStringLiteral("UPI")},
                           {QStringLiteral("Bank"), QStringLiteral("Bank")},
                           {QStringLiteral("Mixed"), QStringLiteral("Mixed")}},
                          frame);
    connect(m_modeChoice, &QComboBox::activated, this,
            [this](int index) { m_paymentMode = m_modeChoice->itemData(index).toString(); });
    form->addRow(QStringLiteral("Payment Mode"), m_modeChoice);
    m_received = amountRow(form, QStringLiteral("Additional Received Now"), QStringLiteral("additional-received"));
    m_received->setPlaceholderText(QStringLiteral("0.00"));
    new DefaultNumberFocus(m_received, 0);
    connect(m_received, &QLineEdit::textChanged, this, [this] {
        updatePaymentStatusFromAmount();
        refreshTotals();
    });

    return frame;
}

// Builds one row per total and files its widget, name label and amount label in three maps under
// the row's name. refreshTotals finds them by the same text, so a name changed here must change
// there as well, or the lookup yields a null pointer. The key stays fixed even when the visible
// label gets another text.
QWidget *ServiceInvoicePage::buildTotal()
{
    auto *frame = new QFrame(m_form);
    frame->setObjectName(QStringLiteral("invoice-totals"));
    frame->setStyleSheet(ThemePalette::cardStyle(frame->objectName()));
    auto *layout = new QVBoxLayout(frame);
    const auto row = [&](const QString &name, bool bold, bool large) {
        auto *line = new QWidget(frame);
        line->setObjectName(QStringLiteral("total-row:") + name);
        auto *rowLayout = new QHBoxLayout(line);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(name, line);
        label->setObjectName(QStringLiteral("total-name:") + name);
        auto *amount = new QLabel(line);
        amount->setObjectName(name);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Large rows take the metric font and merely bold ones the card heading font; plain rows
        // keep the widget's default. So "TOTAL RECEIVED" is bold at heading size, while "GRAND
        // TOTAL" and "BALANCE" are bold and large.
        if (bold || large) {
            const ThemeFont font = large ? ThemeFont::MetricValue : ThemeFont::CardHeading;
            ThemePalette::applyFont(label, font, bold);
            ThemePalette::applyFont(amount, font, bold);
        }
        rowLayout->addWidget(label);
        rowLayout->addStretch(1);
        rowLayout->addWidget(amount);
        layout->addWidget(line);
        m_totalRows.insert(name, line);
        m_totalNames.insert(name, label);
        m_totalValues.insert(name, amount);
    };
    for (const QString &name :
         {QStringLiteral("Subtotal"), QStringLiteral("Discount"), QStringLiteral("Taxable Amount"),
          QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST")})
        row(name, false, false);
    layout->addWidget(divider(frame, 2));
    row(QStringLiteral("GRAND TOTAL"), true, true);
    layout->addWidget(divider(frame));
    row(QStringLiteral("Job Card Advance"), false, false);
    row(QStringLiteral("Additional Received Now"), false, false);
    row(QStringLiteral("TOTAL RECEIVED"), true, false);
    row(QStringLiteral("BALANCE"), true, true);
    return frame;
}

QWidget *ServiceInvoicePage::buildButtons()
{
    auto *box = new QWidget(m_form);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](const QString &name, const QString &icon, bool filled) {
        auto *push = new QPushButton(box);
        push->setObjectName(name);
        push->setMinimumHeight(44);
        const QColor ink = ThemePalette::color(filled ? ThemeColor::OnPrimary : ThemeColor::Primary);
        if (filled)
            push->setStyleSheet(filledButtonStyle(name));
        MaterialIcons::setButtonIcon(push, icon, ink, QString());
        layout->addWidget(push);
        return push;
    };
    // Preview and save get no text here, because their captions depend on the bill type and are
    // written by refreshChoices. The print button's caption is the same for both types and is set
    // once.
    m_previewButton = button(QStringLiteral("preview-invoice"), QStringLiteral("visibility"), true);
    connect(m_previewButton, &QPushButton::clicked, this, [this] { openPdfPreview(); });
    m_saveButton = button(QStringLiteral("save-invoice"), QStringLiteral("save"), true);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveInvoice(false); });
    m_savePrintButton = button(QStringLiteral("save-and-print"), QStringLiteral("print"), false);
    // "&&": a single "&" would mark a shortcut letter.
    m_savePrintButton->setText(QStringLiteral("SAVE && PRINT"));
    connect(m_savePrintButton, &QPushButton::clicked, this, [this] { saveInvoice(true); });
    return box;
}

// Derives the GST type from the branch's GSTIN and the customer's, but lets a choice made by hand
// stand. m_placeHeads holds the last derived value, and m_gstType is overwritten only when that
// value changes. If the GSTINs give CGST and SGST and the user picks IGST, further typing that
// still gives CGST and SGST leaves IGST in place; the next different result replaces it.
void ServiceInvoicePage::followPlaceOfSupply()
{
    const QString heads = SaleTaxHeads(m_session.company().branchGstin(m_branch), m_gstin->text()).gstType();
    if (heads == m_placeHeads)
        return;
    m_placeHeads = heads;
    m_gstType = heads;
}

// Brings the whole page in step with its state. The place of supply goes first, since the choices
// and the totals that follow depend on the GST type it may set.
void ServiceInvoicePage::refresh()
{
    followPlaceOfSupply();
    m_dateField->setText(AppDate::display(m_invoiceDate));
    refreshChoices();
    refreshItems();
    refreshTotals();
}

void ServiceInvoicePage::refreshChoices()
{
    const bool gst = m_billType == ServiceInvoiceFigures::kGst;
    // Selects the entry whose stored value matches and leaves the box alone if it is already
    // selected. A value that no entry holds gives index -1, which shows the box without a
    // selection.
    const auto select = [](QComboBox *box, const QVariant &stored) {
        const int index = box->findData(stored);
        if (box->currentIndex() != index)
            box->setCurrentIndex(index);
    };
    select(m_billTypeChoice, m_billType);
    select(m_gstTypeChoice, m_gstType);
    // The box stores its rates as text, so the number must be written the same way: 18.0 becomes
    // "18", which findData can match, where "18.00" would find nothing.
    select(m_rateChoice, QString::number(m_pageRate, 'g', 4));
    select(m_statusChoice, m_paymentStatus);
    select(m_modeChoice, m_paymentMode);
    m_gstChoices->setVisible(gst);
    m_previewButton->setText(gst ? QStringLiteral("PREVIEW GST INVOICE") : QStringLiteral("PREVIEW BILL"));
    // During a save the caption belongs to setSaving, and "SAVING..." must not be overwritten by a
    // refresh in the meantime.
    if (!m_saving)
        m_saveButton->setText(gst ? QStringLiteral("SAVE GST INVOICE") : QStringLiteral("SAVE BILL"));
}

bool ServiceInvoicePage::isLoading() const
{
    return m_itemsState->state() == LoadState::State::Loading;
}

// Throws the cards away and makes them again from m_lines. Each card's buttons hold the index of
// their line, so this must run after lines are added, removed or reordered; an old card would act
// on the wrong line.
void ServiceInvoicePage::refreshItems()
{
    // takeAt only detaches an item from the layout. The card and the layout item are separate
    // objects, and both have to be deleted.
    while (QLayoutItem *item = m_itemsLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    const bool gst = m_billType == ServiceInvoiceFigures::kGst;
    // While lines are still loading the old cards are gone, but the loading display stays instead
    // of turning into the empty text.
    if (isLoading())
        return;
    if (m_lines.isEmpty())
        m_itemsState->showEmpty();
    else
        m_itemsState->showContent();
    for (int index = 0; index < m_lines.size(); ++index) {
        const QVariantMap &line = m_lines.at(index);
        const bool labour = ServiceInvoiceLines::isLabour(line);
        auto *card = new QFrame(m_itemsBody);
        card->setObjectName(QStringLiteral("line-%1").arg(index));
        card->setStyleSheet(ThemePalette::cardStyle(card->objectName()));
        auto *row = new QHBoxLayout(card);
        row->addWidget(MaterialIcons::label(labour ? QStringLiteral("engineering") : QStringLiteral("inventory_2"),
                                            ThemePalette::color(ThemeColor::Primary), 24, QString(), card));
        auto *texts = new QVBoxLayout;
        texts->addWidget(boldLabel(RowValue::text(line, QStringLiteral("description")), card));
        // Quantity and rate appear in the subtitle and their product at the right. A labour line
        // with quantity 2 and rate 150 reads "Labour", then 2 × the rate, with the amount for 300
        // beside it. Discount and tax appear only in the totals below.
        const double qty = Lenient::toDouble(line.value(QStringLiteral("qty")));
        const double rate = Lenient::toDouble(line.value(QStringLiteral("rate")));
        QString subtitle = (labour ? QStringLiteral("Labour") : QStringLiteral("Material / Part")) +
                           QStringLiteral("  •  Qty: ") + QString::number(qty, 'f', 0) + QStringLiteral(" × ") +
                           MoneyText::screen(rate);
        if (gst)
            subtitle += QStringLiteral("\nHSN/SAC: ") + RowValue::text(line, QStringLiteral("hsn_code")) +
                        QStringLiteral(" • GST: ") + ServiceInvoiceLines::gstText(line) + QLatin1Char('%');
        const QString serials = ServiceInvoiceLines::serialDisplay(line);
        if (!serials.isEmpty())
            subtitle += QStringLiteral("\nSerial No: ") + serials;
        auto *detail = new QLabel(subtitle, card);
        detail->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        row->addWidget(boldLabel(BillFigures::shown(qty * rate), card));
        // HSN and GST per line matter only on a GST invoice, so a plain bill has neither the
        // detail line nor this button.
        if (gst) {
            auto *edit = new QToolButton(card);
            edit->setObjectName(QStringLiteral("line-gst"));
            edit->setToolTip(QStringLiteral("Enter HSN / GST"));
            MaterialIcons::setButtonIcon(edit, QStringLiteral("edit_note"), ThemePalette::color(ThemeColor::Primary),
                                         QStringLiteral("HSN"));
            edit->setEnabled(!m_saving);
            connect(edit, &QToolButton::clicked, this, [this, index] { editLineGst(index); });
            row->addWidget(edit);
        }
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("line-delete"));
        remove->setToolTip(QStringLiteral("Remove"));
        MaterialIcons::setButtonIcon(remove, QStringLiteral("delete"), ThemePalette::color(ThemeColor::Error),
                                     QStringLiteral("X"));
        // The state is fixed when the card is made, which is why setSaving rebuilds the cards at
        // the start and at the end of a save.
        remove->setEnabled(!m_saving);
        connect(remove, &QToolButton::clicked, this, [this, index] { removeLine(index); });
        row->addWidget(remove);
        m_itemsLayout->addWidget(card);
    }
}

// Takes one set of figures and writes every amount from it, so that the rows agree with each
// other. It reads the members and fields as they are now, so callers must update those first.
void ServiceInvoicePage::refreshTotals()
{
    const ServiceInvoiceFigures figures = this->figures();
    const bool gst = figures.isGst();
    const bool split = m_gstType == ServiceInvoiceFigures::kCgstSgst;
    m_itemsTotal->setText(QStringLiteral("Items Total: ") + BillFigures::shown(figures.subtotal()));
    // Hides or shows the whole row, name included, and writes the amount in either case, so a row
    // that appears later is already up to date.
    const auto put = [this](const QString &name, double amount, bool shown = true) {
        m_totalRows.value(name)->setVisible(shown);
        m_totalValues.value(name)->setText(BillFigures::shown(amount));
    };
    put(QStringLiteral("Subtotal"), figures.subtotal());
    put(QStringLiteral("Discount"), figures.discount());
    put(QStringLiteral("Taxable Amount"), figures.taxableAmount());
    // On a GST invoice either the CGST and SGST pair or IGST is shown, depending on the GST type;
    // a bill without GST hides all three.
    put(QStringLiteral("CGST"), figures.cgst(), gst && split);
    put(QStringLiteral("SGST"), figures.sgst(), gst && split);
    put(QStringLiteral("IGST"), figures.igst(), gst && !split);
    // Only the visible captions change here. The rows are still found under "CGST", "SGST" and
    // "IGST".
    m_totalNames.value(QStringLiteral("CGST"))->setText(figures.cgstLabel());
    m_totalNames.value(QStringLiteral("SGST"))->setText(figures.sgstLabel());
    m_totalNames.value(QStringLiteral("IGST"))->setText(figures.igstLabel());
    put(QStringLiteral("GRAND TOTAL"), figures.grandTotal());
    // Amounts up to the tolerance count as zero, so a rounding remainder does not bring up an
    // advance row. applyJobCard uses the same limit to decide on the payment status.
    const bool hasAdvance = m_jobCardAdvance > Money::kTolerance;
    put(QStringLiteral("Job Card Advance"), figures.advanceApplied(), hasAdvance);
    put(QStringLiteral("Additional Received Now"), figures.receivedNow(), figures.receivedNow() > Money::kTolerance);
    put(QStringLiteral("TOTAL RECEIVED"), figures.paid());
    put(QStringLiteral("BALANCE"), figures.balance());
    m_advanceBox->setVisible(hasAdvance);
    // Names the whole advance and the amount applied to this invoice separately, since the second
    // is decided by the figures and not by the card.
    m_advanceNote->setText(QStringLiteral("Job Card Advance already received: ") +
                           BillFigures::shown(m_jobCardAdvance) + QStringLiteral("\nApplied to this invoice: ") +
                           BillFigures::shown(figures.advanceApplied()));
}

// Gathers the inputs of the calculation as they stand now. Discount and received amount go in as
// typed text, so reading them as numbers is left to ServiceInvoiceFigures. The values are matched
// by position, and these two have the same type: swapping them would compile and give wrong
// totals.
ServiceInvoiceFigures ServiceInvoicePage::figures() const
{
    return ServiceInvoiceFigures(
        {m_lines, m_billType, m_gstType, m_pageRate, m_discount->text(), m_received->text(), m_jobCardAdvance});
}

// Collects the invoice data that is not an amount. Customer name, mobile, address and GSTIN come
// from the fields, so edits on the page reach the invoice and the card's own values do not. Only
// the card's id and number are read from the card itself.
ServiceInvoiceHeader ServiceInvoicePage::header() const
{
    ServiceInvoiceHeader header;
    header.jobCardId = Lenient::toInt(m_jobCard.value(QStringLiteral("id")));
    header.jobCardNumber = value(QStringLiteral("job_card_number"));
    header.customerName = m_customerName->text();
    header.customerMobile = m_mobile->text();
    header.customerAddress = m_address->text();
    header.customerGst = m_gstin->text();
    header.invoiceDate = m_invoiceDate;
    header.branch = m_branch;
    header.paymentStatus = m_paymentStatus;
    header.paymentMode = m_paymentMode;
    return header;
}

// Lists the texts the items section currently shows: the empty message if there is one, otherwise
// the labels of the cards once they are on display. Labels without text are skipped. The items
// total always comes last, and it is the only entry when neither case holds.
QStringList ServiceInvoicePage::itemTexts() const
{
    QStringList texts;
    if (const QString empty = m_itemsState->emptyText(); !empty.isEmpty()) {
        texts.append(empty);
    } else if (m_itemsState->state() == LoadState::State::Content) {
        for (const QLabel *label : m_itemsBody->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                texts.append(label->text());
        }
    }
    texts.append(m_itemsTotal->text());
    return texts;
}

void ServiceInvoicePage::setSaving(bool saving)
{
    // Set before anything else, because refreshItems below reads it to enable or disable the
    // buttons on the cards.
    m_saving = saving;
    // The list type is spelled out because the controls are pointers to different classes, from
    // which the compiler could not deduce a common one.
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_billTypeChoice, m_gstTypeChoice, m_rateChoice, m_statusChoice, m_modeChoice,
                                          m_dateField, m_previewButton, m_saveButton, m_savePrintButton})
        control->setEnabled(!saving);
    const bool gst = m_billType == ServiceInvoiceFigures::kGst;
    // After a save the caption returns to the one for the bill type. The same two texts stand in
    // refreshChoices and must be kept equal.
    m_saveButton->setText(saving ? QStringLiteral("SAVING...")
                                 : (gst ? QStringLiteral("SAVE GST INVOICE") : QStringLiteral("SAVE BILL")));
    MaterialIcons::setButtonIcon(m_saveButton, saving ? QStringLiteral("hourglass_top") : QStringLiteral("save"),
                                 ThemePalette::color(ThemeColor::OnPrimary), QString());
    // The card buttons are not in the list above, as they come and go with the lines; making the
    // cards again gives them the new state.
    refreshItems();
}

} // namespace erp

#include "moc_service_invoice_page.cpp"
