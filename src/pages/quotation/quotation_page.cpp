/*
 * Builds the quotation entry form, fills it from a stored quotation or with the next number, and
 * keeps the widgets in step with the page's state. That state is held in m_lines, m_branch, m_date
 * and m_numberText and in the customer controller; handlers change it first and then redraw from
 * it. Most changes end in refresh(), which settles the GST heads before it redraws header, lines
 * and totals, while typing a discount redraws the totals alone. The widgets must exist before
 * anything is loaded, because loading writes into them and can set off their signals.
 */
#include "pages/quotation/quotation_page.h"

#include "database/sales/sales_store.h"
#include "models/sales/quotation_conversion_rules.h"
#include "pages/quotation/quotation_preview_page.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/app_bar.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/document_form.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/fast_labour_entry_row.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

// The same name goes to the frame and to cardStyle(), so a card's style and its object name stay
// paired; renaming a card here needs no second edit.
QFrame *card(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(ThemePalette::cardStyle(name));
    return frame;
}

QToolButton *barAction(const QString &name, const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setIcon(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::Primary)));
    button->setAutoRaise(true);
    return button;
}

// Gathers what the main constructor needs, while the id-based constructor is still evaluating its
// arguments. An id whose quotation is not found leaves existingQuotation empty, and isEditing()
// tests exactly that, so the page then opens as a new quotation.
QuotationPageInputs readInputs(Database &database, std::optional<qint64> quotationId, const QString &reference,
                               std::optional<qint64> customerId)
{
    QuotationPageInputs inputs;
    inputs.serviceReference = reference;
    // The customer is looked up before the early return below, so a new quotation gets one too. An
    // id that is no longer stored should simply leave the page without a prefilled customer.
    if (customerId)
        inputs.customer = CustomerSearchStore(database).customerById(*customerId);
    if (!quotationId)
        return inputs;
    SalesStore store(database);
    if (const std::optional<Row> row = store.getQuotation(*quotationId)) {
        inputs.existingQuotation = *row;
        inputs.initialItems = store.getQuotationItems(*quotationId);
    }
    return inputs;
}

} // namespace

// The initialisers run in the order the members are declared in the header. m_serviceReference
// therefore has to read m_inputs, which already holds the moved data, and not the emptied
// parameter; m_inputs must stay declared before it.
QuotationPage::QuotationPage(SessionContext &session, Database &database, PageStack *stack, QuotationPageInputs inputs,
                             QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_inputs(std::move(inputs)),
      m_serviceReference(m_inputs.serviceReference.trimmed()), m_customerLookup(database), m_productLookup(database),
      m_date(session.now())
{
    setObjectName(QStringLiteral("quotation-page"));
    m_branch = m_session.defaultBranch();
    // Created before buildUi(), which hands the controller to the customer fields and connects to
    // its changed signal.
    m_customer = new CustomerEntryController(this);
    // The default preview; setPreviewFactory() can replace it after construction. The lambda
    // captures this, so it must not be called once the page is gone.
    m_previewFactory = [this](const QVariantMap &quotation, const QList<QVariantMap> &items) {
        return QuotationPreviewPage::withSystemDialogs(m_session, m_database, m_stack, quotation, items, false);
    };
    buildUi();
    // A failure while loading becomes a message and the page still opens with whatever was filled
    // in by then. Prefilling comes first, because loadExistingQuotation() leaves an already chosen
    // customer alone.
    try {
        if (m_inputs.customer)
            m_customer->prefill(*m_inputs.customer);
        // After an edit is loaded, m_placeHeads is set to the current heads, so the closing
        // refresh() sees no change of place. For a new quotation it is still empty at first, so
        // the first refresh() takes over the heads that branch and customer give.
        if (isEditing()) {
            loadExistingQuotation();
            // A stored quotation keeps the heads it was saved with.
            m_placeHeads = taxHeads().gstType();
        } else
            loadQuotationNumber();
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Could not load customers: "), error));
    }
    refresh();
}

// Reads the stored data through readInputs() and delegates, so both ways of opening the page share
// one setup path.
QuotationPage::QuotationPage(SessionContext &session, Database &database, PageStack *stack,
                             std::optional<qint64> quotationId, const QString &serviceReference,
                             std::optional<qint64> customerId, QWidget *parent)
    : QuotationPage(session, database, stack, readInputs(database, quotationId, serviceReference, customerId), parent)
{}

QuotationPage::~QuotationPage() = default;

QString QuotationPage::title() const
{
    return isEditing() ? QStringLiteral("Edit Quotation") : QStringLiteral("New Quotation");
}

void QuotationPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *bar = new AppBar(title(), this);
    m_titleLabel = bar->titleLabel();
    m_historyAction = barAction(QStringLiteral("history-action"), QStringLiteral("history"),
                                QStringLiteral("Quotation History"), bar);
    m_saveAction =
        barAction(QStringLiteral("save-action"), QStringLiteral("save"), QStringLiteral("Save Quotation"), bar);
    bar->addAction(m_historyAction);
    bar->addAction(m_saveAction);
    connect(m_historyAction, &QToolButton::clicked, this, [this] { openHistory(); });
    // The bar action and the button at the foot of the form run the same save; setSaving() has to
    // disable both, or a second save could be started from the other one.
    connect(m_saveAction, &QToolButton::clicked, this, [this] { saveQuotation(); });
    outer->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_form = new QWidget(scroll);
    auto *layout = new QVBoxLayout(m_form);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    layout->setSpacing(ThemePalette::kSpaceWide);
    // Keeps the form at least as large as its layout's minimum. Without it the resizable scroll
    // area could squeeze the cards in a low window instead of scrolling.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(buildHeaderCard());

    QFrame *customerCard = card(QStringLiteral("quotation-customer-card"), m_form);
    auto *customerLayout = new QVBoxLayout(customerCard);
    auto *customerTitle = new QLabel(QStringLiteral("Customer Details"), customerCard);
    ThemePalette::applyFont(customerTitle, ThemeFont::CardHeading, true);
    customerLayout->addWidget(customerTitle);
    m_customerFields =
        new CustomerEntryFields(m_customer, &m_customerLookup, QStringLiteral("quotation"), customerCard);
    m_customerFields->setObjectName(QStringLiteral("customer-fields"));
    customerLayout->addWidget(m_customerFields);
    layout->addWidget(customerCard);

    FastItemEntryRow::Options options;
    options.title = QStringLiteral("Item Table");
    options.hint = QStringLiteral("Type 2 letters to select an item");
    options.bulkLabel = QStringLiteral("ADD ITEMS IN BULK");
    // The entry row expects a future from its add callback. quickAddProduct() does its work before
    // it returns, so an already finished future is handed back.
    m_itemTable = new FastItemEntryRow(
        &m_productLookup,
        [this](const Product &product) {
            quickAddProduct(product);
            return QtFuture::makeReadyFuture();
        },
        options, m_form);
    m_itemTable->setObjectName(QStringLiteral("item-table"));
    m_itemTable->setOnBulkAdd([this] { addProductsInBulk(); });
    layout->addWidget(m_itemTable);
    m_labourTable = new FastLabourEntryRow(false, m_form, QStringLiteral("Labour / Service"));
    m_labourTable->setObjectName(QStringLiteral("labour-table"));
    m_labourTable->setOnAdd([this] { addLabour(); });
    m_labourTable->quantity()->setText(QStringLiteral("1"));
    layout->addWidget(m_labourTable);

    auto *totalsRow = new QHBoxLayout;
    totalsRow->addStretch(1);
    totalsRow->addWidget(buildTotalsCard());
    layout->addLayout(totalsRow);

    m_notes = new QPlainTextEdit(m_form);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setPlaceholderText(QStringLiteral("Notes / Terms"));
    // Room for three text lines plus 16 pixels for frame and margins; with a line spacing of 18
    // that is 18 * 3 + 16 = 70 pixels.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 16);
    auto *notesLabel = new QLabel(QStringLiteral("Notes / Terms"), m_form);
    layout->addWidget(notesLabel);
    layout->addWidget(m_notes);

    m_save = DocumentForm::saveButton(QStringLiteral("save-quotation"), QStringLiteral("SAVE QUOTATION"),
                                      QStringLiteral("save"), m_form);
    connect(m_save, &QPushButton::clicked, this, [this] { saveQuotation(); });
    layout->addWidget(m_save);
    layout->addStretch(1);

    scroll->setWidget(m_form);
    outer->addWidget(scroll, 1);
    // Connected after all widgets are built, since refresh() writes to labels and choices from
    // every card and would meet null pointers earlier.
    connect(m_customer, &CustomerEntryController::changed, this, [this] { refresh(); });
}

QWidget *QuotationPage::buildHeaderCard()
{
    QFrame *frame = card(QStringLiteral("quotation-header-card"), m_form);
    auto *layout = new QHBoxLayout(frame);
    layout->setSpacing(ThemePalette::kSpaceWide);
    // The placeholder stays visible for as long as m_numberText is empty, which includes the case
    // where reading the next number failed.
    m_number = new QLabel(kNumberPending, frame);
    m_number->setObjectName(QStringLiteral("quotation-number"));
    ThemePalette::applyFont(m_number, ThemeFont::MetricValue, true);
    layout->addWidget(m_number);
    // The chip: a person icon and the chosen customer's name.
    auto *chip = new QFrame(frame);
    chip->setObjectName(QStringLiteral("customer-chip-frame"));
    chip->setStyleSheet(QStringLiteral("QFrame#customer-chip-frame { background: %1; border-radius: 12px; }")
                            .arg(ThemePalette::css(ThemeColor::Border)));
    auto *chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(ThemePalette::kSpaceSmall, ThemePalette::kSpaceTight, ThemePalette::kSpaceMedium,
                                   ThemePalette::kSpaceTight);
    chipLayout->setSpacing(ThemePalette::kSpaceTight);
    QLabel *person = MaterialIcons::label(QStringLiteral("person"), ThemePalette::color(ThemeColor::TextSecondary), 18,
                                          QString(), chip);
    person->setObjectName(QStringLiteral("customer-chip-icon"));
    chipLayout->addWidget(person);
    m_customerChip = new QLabel(chip);
    m_customerChip->setObjectName(QStringLiteral("customer-chip"));
    chipLayout->addWidget(m_customerChip);
    layout->addWidget(chip);
    m_dateLabel = new QLabel(frame);
    m_dateLabel->setObjectName(QStringLiteral("quotation-date"));
    layout->addWidget(m_dateLabel);

    auto *branchBox = new QVBoxLayout;
    m_branchChoice = new QComboBox(frame);
    m_branchChoice->setObjectName(QStringLiteral("branch"));
    m_branchChoice->addItems(m_session.allowedBranches());
    // textActivated fires only when the user picks an entry. refresh() can therefore set the index
    // from code without coming back into setBranch().
    connect(m_branchChoice, &QComboBox::textActivated, this, [this](const QString &name) { setBranch(name); });
    m_branchAddress = new QLabel(frame);
    m_branchAddress->setObjectName(QStringLiteral("branch-address"));
    m_branchAddress->setWordWrap(true);
    m_branchAddress->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    branchBox->addWidget(m_branchChoice);
    branchBox->addWidget(m_branchAddress);
    layout->addLayout(branchBox, 1);

    m_gstChoice = new QComboBox(frame);
    m_gstChoice->setObjectName(QStringLiteral("gst-type"));
    // Each entry carries the GST type as its data. The handler below and refresh() work with that
    // data, so the visible wording can change without touching the stored values.
    m_gstChoice->addItem(QStringLiteral("WITH GST (CGST + SGST)"), QuotationLines::kCgstSgst);
    m_gstChoice->addItem(QStringLiteral("WITH GST (IGST)"), QuotationLines::kIgst);
    m_gstChoice->addItem(QStringLiteral("WITHOUT GST"), QuotationLines::kWithoutTax);
    connect(m_gstChoice, &QComboBox::activated, this,
            [this](int index) { setGstType(m_gstChoice->itemData(index).toString()); });
    layout->addWidget(m_gstChoice);
    return frame;
}

QWidget *QuotationPage::buildTotalsCard()
{
    QFrame *frame = card(QStringLiteral("quotation-totals-card"), m_form);
    frame->setFixedWidth(360);
    auto *layout = new QVBoxLayout(frame);
    // Adds one line and files its value label in m_totals under the displayed name.
    // refreshTotals() looks the labels up by the same strings and dereferences the result
    // unchecked, so a name changed here must be changed there as well.
    const auto row = [&](const QString &name, bool strong) {
        QLabel *value = nullptr;
        DocumentForm::totalRow(layout, frame, name, QuotationConversionRules::money(0), strong, &value);
        m_totals.insert(name, value);
    };
    row(QStringLiteral("Subtotal"), false);
    row(QStringLiteral("Taxable Amount"), false);
    row(QStringLiteral("GST"), false);
    // Hands back the two labels through the pointers; they sit directly below the GST line they
    // break down.
    DocumentForm::taxHeadLines(layout, frame, &m_taxHeads, &m_placeOfSupply);
    auto *form = new QFormLayout;
    m_discount = new QLineEdit(frame);
    m_discount->setObjectName(QStringLiteral("discount"));
    m_discount->setPlaceholderText(QStringLiteral("0.00"));
    MoneyFieldValidator::apply(m_discount);
    // textChanged also fires for setText() from code, so a loaded discount passes through here
    // too. Only the totals are redrawn, because a discount does not alter the list of lines.
    connect(m_discount, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_lines.setDiscountText(text);
        refreshTotals();
    });
    form->addRow(QStringLiteral("Discount"), m_discount);
    layout->addLayout(form);
    m_discountError = new QLabel(frame);
    m_discountError->setObjectName(QStringLiteral("discount-error"));
    m_discountError->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_discountError->hide();
    layout->addWidget(m_discountError);
    auto *line = new QFrame(frame);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    row(QStringLiteral("Grand Total"), true);
    return frame;
}

// Copies the stored quotation into page state and widgets, and settles the customer last. It may
// only be called while isEditing() is true, since the optional is dereferenced without a check.
void QuotationPage::loadExistingQuotation()
{
    const QVariantMap &quotation = *m_inputs.existingQuotation;
    m_numberText = Lenient::toText(quotation.value(QStringLiteral("quotation_number")));
    // A missing or unreadable date falls back to the session's current time.
    m_date = IsoDate::parseDateTime(quotation.value(QStringLiteral("quotation_date"))).value_or(m_session.now());
    const QVariant gstType = quotation.value(QStringLiteral("gst_type"));
    // A quotation stored without a GST type is treated as CGST + SGST.
    m_lines.setGstType(Lenient::isPresent(gstType) ? Lenient::toText(gstType) : QuotationLines::kCgstSgst);
    const QVariant branch = quotation.value(QStringLiteral("branch"));
    m_branch =
        m_session.normalizeBranch(Lenient::isPresent(branch) ? Lenient::toText(branch) : m_session.defaultBranch());
    const double discount = Lenient::toDouble(quotation.value(QStringLiteral("discount")));
    // The number is given to m_lines first, then shown in the field, whose handler passes the text
    // back through setDiscountText(). At that moment the lines are not loaded yet, so the totals
    // drawn are provisional until the constructor's closing refresh().
    m_lines.setLoadedDiscount(discount);
    m_discount->setText(MoneyText::fixed2(discount));
    m_notes->setPlainText(Lenient::toText(quotation.value(QStringLiteral("notes"))));
    QList<QuotationLine> loaded;
    for (const QVariantMap &item : std::as_const(m_inputs.initialItems))
        loaded.append(QuotationLine::fromItemMap(item));
    m_lines.setLines(loaded);

    // A customer the constructor prefilled from the inputs takes precedence over the one stored
    // with the quotation.
    if (m_customer->isChosen())
        return;
    // The stored customer when it still exists; otherwise its copy without an
    // id, which the save stores anew.
    const QVariant idValue = quotation.value(QStringLiteral("customer_id"));
    // Without a stored id no lookup is made; a missing id and a deleted customer both end in the
    // copy below.
    const std::optional<Customer> stored =
        Lenient::isPresent(idValue) ? m_customerLookup.customerById(Lenient::toInt(idValue)) : std::nullopt;
    if (stored) {
        m_customer->prefill(*stored);
        // Locking applies only to a customer found in the store; the copy made from the
        // quotation's own fields is not locked here.
        m_customerFields->setLocked(true);
        return;
    }
    Customer copy;
    copy.name = Lenient::toText(quotation.value(QStringLiteral("customer_name")));
    copy.mobile = Lenient::toText(quotation.value(QStringLiteral("customer_mobile")));
    copy.address = Lenient::toText(quotation.value(QStringLiteral("customer_address")));
    copy.gst = Lenient::toText(quotation.value(QStringLiteral("customer_gst")));
    m_customer->prefill(copy);
}

// Catches its own errors so that a failed number gets its own message and does not end up in the
// constructor's handler. Clearing the text makes refresh() show the placeholder.
void QuotationPage::loadQuotationNumber()
{
    try {
        m_numberText = SalesStore(m_database).getNextQuotationNumber();
    } catch (const std::exception &error) {
        m_numberText.clear();
        showMessage(ScreenFailure::text(QStringLiteral("Could not load quotation number: "), error));
    }
}

// Leaves m_placeHeads untouched, which is what lets a manual choice survive later refreshes until
// branch or customer GSTIN change the heads.
void QuotationPage::setGstType(const QString &gstType)
{
    m_lines.setGstType(gstType);
    refresh();
}

// The refresh is more than a redraw: another branch can have a GSTIN of another state, and
// followPlaceOfSupply() may then switch the GST type.
void QuotationPage::setBranch(const QString &branch)
{
    m_branch = branch;
    refresh();
}

// Worked out afresh on each call from the customer's draft, so a GSTIN being typed counts before
// any customer is saved.
SaleTaxHeads QuotationPage::taxHeads() const
{
    return SaleTaxHeads(m_session.company().branchGstin(m_branch), m_customer->draft().gst);
}

// Compares the heads with those last seen, not with the current choice. Say branch and customer
// share a state, giving CGST + SGST, and the user picks IGST: the heads are unchanged, so IGST
// stays. When a GSTIN from another state is entered and then replaced by a local one, the type
// moves to IGST and back. Under "WITHOUT GST" the new heads are remembered but not applied.
void QuotationPage::followPlaceOfSupply()
{
    const QString heads = taxHeads().gstType();
    if (heads == m_placeHeads)
        return;
    m_placeHeads = heads;
    if (!m_lines.withoutTax())
        m_lines.setGstType(heads);
}

// followPlaceOfSupply() must come first, because the GST choice, the lines and the totals below
// all depend on the type it may change.
void QuotationPage::refresh()
{
    followPlaceOfSupply();
    m_titleLabel->setText(title());
    m_number->setText(m_numberText.isEmpty() ? kNumberPending : m_numberText);
    m_customerChip->setText(m_customer->isChosen() ? m_customer->selected()->name
                                                   : QStringLiteral("Enter customer details below"));
    m_dateLabel->setText(QStringLiteral("Date: ") + AppDate::display(m_date));
    // A branch missing from the allowed list makes findText() return -1, which leaves the box with
    // no selection while m_branch keeps its value.
    if (m_branchChoice->currentText() != m_branch)
        m_branchChoice->setCurrentIndex(m_branchChoice->findText(m_branch));
    m_branchAddress->setText(m_session.company().branchAddress(m_branch));
    // A stored type that matches no entry leaves the box as it was; m_lines still calculates with
    // the stored type.
    const int gstIndex = m_gstChoice->findData(m_lines.gstType());
    if (gstIndex >= 0)
        m_gstChoice->setCurrentIndex(gstIndex);
    refreshLines();
    refreshTotals();
}

// Only reads m_lines and writes labels, so it can run on every keystroke in the discount field.
void QuotationPage::refreshTotals()
{
    using Rules = QuotationConversionRules;
    m_totals.value(QStringLiteral("Subtotal"))->setText(Rules::money(m_lines.grossSubtotal()));
    m_totals.value(QStringLiteral("Taxable Amount"))->setText(Rules::money(m_lines.taxableAmount()));
    m_totals.value(QStringLiteral("GST"))->setText(Rules::money(m_lines.gstTotal()));
    // One rate per line, repeats included: two lines at 18 and one at 5 pass 18, 18, 5.
    QList<double> rates;
    for (const QuotationLine &line : m_lines.lines())
        rates.append(line.gstPercentage);
    m_taxHeads->setVisible(!m_lines.withoutTax());
    m_taxHeads->setText(SaleTaxHeads::headsText(m_lines.gstType() == QuotationLines::kIgst, rates));
    m_placeOfSupply->setVisible(!m_lines.withoutTax());
    m_placeOfSupply->setText(taxHeads().placeOfSupplyText());
    m_totals.value(QStringLiteral("Grand Total"))->setText(Rules::money(m_lines.grandTotal()));
    // An empty optional means the discount is acceptable; the label is then cleared and hidden, so
    // an old error does not linger.
    const std::optional<QString> error = m_lines.discountError();
    m_discountError->setText(error.value_or(QString()));
    m_discountError->setVisible(error.has_value());
}

// Besides greying out the inputs, the flag makes canGoBack() refuse, so the page is not left
// through it during a save. Each call with true needs a matching call with false, on failure too,
// or the form stays disabled.
void QuotationPage::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_saveAction->setEnabled(!saving);
    m_customerFields->setEntryEnabled(!saving);
    m_itemTable->setEntryEnabled(!saving);
    m_labourTable->setEntryEnabled(!saving);
    // The element type is spelled out because the four pointers have different classes and the
    // compiler could not deduce a common one.
    for (QWidget *input : std::initializer_list<QWidget *>{m_branchChoice, m_gstChoice, m_discount, m_notes})
        input->setEnabled(!saving);
}

void QuotationPage::showMessage(const QString &text)
{
    SnackBar::showMessage(this, text);
}

} // namespace erp

#include "moc_quotation_page.cpp"
