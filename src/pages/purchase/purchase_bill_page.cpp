/*
 * Runs one form that enters or edits either a purchase order or a purchase bill, and can start a
 * new bill from an order. The constructor builds the widgets, then loadData fills them and the
 * member fields from the database. User changes go through setters that update a field, its widget
 * and the figures that depend on it, while the item lines stay in the grid and are read from
 * there. save checks the entry, turns fields, grid lines and totals into maps, and hands them to
 * the store for that kind of document. Orders get no payment widgets, so code shared by both kinds
 * tests those pointers for null.
 */
#include "pages/purchase/purchase_bill_page.h"

#include "database/numbers/document_numbers.h"
#include "database/purchases/purchase_bill_edit.h"
#include "database/purchases/purchase_bill_save.h"
#include "database/purchases/purchase_bill_store.h"
#include "database/purchases/purchase_order_store.h"
#include "database/purchases/supplier_store.h"
#include "database/sqlite/database.h"
#include "database/staff/staff_site_fund_store.h"
#include "models/purchases/purchase_entry_check.h"
#include "models/purchases/purchase_site_funds.h"
#include "pages/purchase/purchase_items_grid.h"
#include "pages/purchase/purchase_serial_dialog.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/app_bar.h"
#include "widgets/date_field_keys.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/entry/lookup_list_model.h"
#include "widgets/entry/suggestion_popup.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace erp {

namespace {

// Fixed widths, in pixels, for the header and payment fields and the amount cards. They do not
// follow the window; the spare width goes to stretches in the layouts.
constexpr int kNumberWidth = 220;
constexpr int kSupplierWidth = 270;
constexpr int kInvoiceWidth = 220;
constexpr int kDateWidth = 180;
constexpr int kBranchWidth = 190;
constexpr int kGstTypeWidth = 200;
constexpr int kModeWidth = 180;
constexpr int kFundWidth = 420;
constexpr int kPaidWidth = 260;
constexpr int kAmountCardWidth = 210;
// The number of supplier matches the suggestion model asks for at a time.
constexpr int kSupplierPage = 30;

QFrame *card(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(ThemePalette::cardStyle(name));
    return frame;
}

// A field under its label, `width` wide.
QWidget *labelled(const QString &label, QWidget *field, int width, QWidget *parent)
{
    // Fields are passed in without a parent and become owned by the box here, so the caller has to
    // place the returned box in a layout. The fixed width is put on the field, not on the box, and
    // the caption sits above it.
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceTight);
    auto *caption = new QLabel(label, box);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(caption);
    field->setParent(box);
    field->setFixedWidth(width);
    layout->addWidget(field);
    return box;
}

// Key for matching a supplier by the start of its name. Leading spaces are skipped and the rest is
// lowercased, so a stored "  Blue Tiles" gives "blue tiles" and is found by typing "bl". Spaces
// inside or after the name are kept.
QString nameKey(const QVariantMap &supplier)
{
    QString name = RowValue::text(supplier, QStringLiteral("name"));
    qsizetype start = 0;
    // The size test comes first, so an empty or all-space name ends the loop without reading past
    // the end and gives an empty key.
    while (start < name.size() && name.at(start).isSpace())
        ++start;
    return name.mid(start).toLower();
}

} // namespace

// The widgets must exist before loadData, which writes into them. The date starts as today in the
// session's clock, and loadData replaces it when there is a document to copy from.
PurchaseBillPage::PurchaseBillPage(SessionContext &session, Database &database, PageStack *stack,
                                   PurchaseBillPageInputs inputs, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_inputs(std::move(inputs)),
      m_productStore(database)
{
    setObjectName(QStringLiteral("purchase-bill-page"));
    m_branch = m_session.defaultBranch();
    buildUi();
    m_date->setText(AppDate::format(m_session.now().date()));
    loadData();
}

PurchaseBillPage::~PurchaseBillPage() = default;

// Only isOrder and existing decide the title, so a bill started from an order is still titled as a
// new bill.
QString PurchaseBillPage::title() const
{
    if (m_inputs.isOrder)
        return m_inputs.existing ? QStringLiteral("Edit Purchase Order") : QStringLiteral("New Purchase Order");
    return m_inputs.existing ? QStringLiteral("Edit Purchase Bill") : QStringLiteral("New Purchase Bill");
}

// The document the form is filled from. An edited document wins over a purchase order, and a blank
// new entry gives nothing.
std::optional<QVariantMap> PurchaseBillPage::source() const
{
    return m_inputs.existing ? m_inputs.existing : m_inputs.purchaseOrder;
}

// A reference to the grid's own list, not a copy, so it shows later edits in the grid.
const QList<PurchaseLine> &PurchaseBillPage::lines() const
{
    return m_grid->lines();
}

// Computed afresh from the grid, the GST type and the payment text on each call; nothing is
// cached. The screen, the entry check and the saved header therefore work from the same figures.
PurchaseTotals PurchaseBillPage::totals() const
{
    // An order has no payment: nothing given.
    return PurchaseTotals::of(m_grid->lines(), m_gstType, m_paid ? m_paid->text() : QStringLiteral("0"));
}

QList<QVariantMap> PurchaseBillPage::availableSiteFunds() const
{
    return PurchaseSiteFunds::available(m_siteFunds, m_branch, m_siteFundId);
}

double PurchaseBillPage::selectedSiteFundAvailable() const
{
    // The stored bill is passed along only when a bill is being edited. An order, a new bill or a
    // bill made from an order passes nothing, because no payment of its own is stored yet.
    const std::optional<QVariantMap> edited = !m_inputs.isOrder && m_inputs.existing ? m_inputs.existing : std::nullopt;
    return PurchaseSiteFunds::availableAmount(PurchaseSiteFunds::selected(m_siteFunds, m_siteFundId), m_siteFundId,
                                              edited);
}

void PurchaseBillPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(title(), this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_form = new QWidget(scroll);
    auto *layout = new QVBoxLayout(m_form);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    layout->setSpacing(ThemePalette::kSpaceWide);
    layout->addWidget(buildHeader(m_form));
    m_grid = new PurchaseItemsGrid(m_productStore, m_inputs.isOrder, m_form);
    layout->addWidget(m_grid);
    // For an order the payment card is not built, so m_paid, m_fundBox and the three amount labels
    // have to stay null. totals, refreshSiteFunds and refreshTotals rely on that to tell the two
    // forms apart.
    if (!m_inputs.isOrder)
        layout->addWidget(buildPayment(m_form));
    layout->addWidget(buildTotals(m_form));
    layout->addStretch(1);
    scroll->setWidget(m_form);
    outer->addWidget(scroll, 1);

    // Connected after the totals row is built, because refreshTotals writes to its labels without
    // testing them for null.
    connect(m_grid, &PurchaseItemsGrid::linesChanged, this, &PurchaseBillPage::refreshTotals);
    connect(m_grid, &PurchaseItemsGrid::trackingRequested, this, &PurchaseBillPage::editSerialTracking);
    connect(m_grid, &PurchaseItemsGrid::scanned, this, [this](const QString &text) { showMessage(text, true); });
}

QWidget *PurchaseBillPage::buildHeader(QWidget *parent)
{
    QFrame *frame = card(QStringLiteral("purchase-header-card"), parent);
    auto *grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(ThemePalette::kSpaceWide);
    grid->setVerticalSpacing(ThemePalette::kSpaceMedium);

    m_number = new QLabel;
    m_number->setObjectName(QStringLiteral("purchase-number"));
    ThemePalette::applyFont(m_number, ThemeFont::CardHeading, true);
    grid->addWidget(labelled(QStringLiteral("Purchase Number"), m_number, kNumberWidth, frame), 0, 0);

    m_supplier = new QLineEdit;
    m_supplier->setObjectName(QStringLiteral("supplier-search"));
    m_supplier->setPlaceholderText(QStringLiteral("Type the first letter"));
    m_supplier->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextMuted)),
                          QLineEdit::LeadingPosition);
    grid->addWidget(labelled(QStringLiteral("Supplier *"), m_supplier, kSupplierWidth, frame), 0, 1);
    // The model pulls its rows from m_supplierMatches page by page. mid shortens the last page by
    // itself: with 70 matches, offset 60 and limit 30 give 10 rows.
    m_supplierModel =
        new LookupListModel([this](int offset, int limit) { return m_supplierMatches.mid(offset, limit); },
                            [](const QVariantMap &row, int role) -> QVariant {
                                if (role == Qt::DisplayRole)
                                    return RowValue::text(row, QStringLiteral("name"));
                                return {};
                            },
                            kSupplierPage, this);
    m_supplierPopup = new SuggestionPopup(m_supplier, m_supplierModel, SuggestionPopup::Enter::PicksHighlighted, this);
    m_supplierPopup->setHighlightFirst(true);
    // textEdited fires for typing but not for setText. That lets chooseSupplier and loadData write
    // a name into the field without refreshSupplierSuggestions dropping the supplier they have
    // just set.
    connect(m_supplier, &QLineEdit::textEdited, this, &PurchaseBillPage::refreshSupplierSuggestions);
    // A pick that arrives during a save is ignored, so the supplier cannot change while the header
    // is being written.
    connect(m_supplierPopup, &SuggestionPopup::picked, this, [this](int row) {
        if (!m_saving)
            chooseSupplier(m_supplierModel->rowAt(row));
    });

    m_invoiceNumber = new QLineEdit;
    m_invoiceNumber->setObjectName(QStringLiteral("supplier-invoice-number"));
    grid->addWidget(labelled(QStringLiteral("Supplier Bill Number"), m_invoiceNumber, kInvoiceWidth, frame), 0, 2);

    m_date = new QLineEdit;
    m_date->setObjectName(QStringLiteral("purchase-date"));
    // Read-only, so the text comes from AppDate::format and not from typing. The calendar icon and
    // the keys handled by DateFieldKeys both lead to pickDate.
    m_date->setReadOnly(true);
    QAction *calendar = m_date->addAction(
        MaterialIcons::icon(QStringLiteral("calendar_today"), ThemePalette::color(ThemeColor::Primary)),
        QLineEdit::TrailingPosition);
    connect(calendar, &QAction::triggered, this, &PurchaseBillPage::pickDate);
    DateFieldKeys::opensPicker(m_date, [this] { pickDate(); });
    grid->addWidget(labelled(QStringLiteral("Purchase Date"), m_date, kDateWidth, frame), 0, 3);

    m_branchChoice = new QComboBox;
    m_branchChoice->setObjectName(QStringLiteral("branch"));
    m_branchChoice->addItems(m_session.allowedBranches());
    // activated fires when the user picks an item, not when code sets the current one. The setters
    // can therefore update their combo box without being called again; currentIndexChanged would
    // call them back.
    connect(m_branchChoice, &QComboBox::activated, this,
            [this](int index) { setBranch(m_branchChoice->itemText(index)); });
    grid->addWidget(labelled(QStringLiteral("Branch"), m_branchChoice, kBranchWidth, frame), 1, 0);

    m_gstChoice = new QComboBox;
    m_gstChoice->setObjectName(QStringLiteral("gst-type"));
    m_gstChoice->addItems({PurchaseTotals::kCgstSgst, PurchaseTotals::kIgst});
    connect(m_gstChoice, &QComboBox::activated, this, [this](int index) { setGstType(m_gstChoice->itemText(index)); });
    grid->addWidget(labelled(QStringLiteral("GST Type"), m_gstChoice, kGstTypeWidth, frame), 1, 1);

    // An order has no mode box, so m_modeChoice has to stay null for it; loadData and
    // setPaymentMode test it before use.
    if (!m_inputs.isOrder) {
        m_modeChoice = new QComboBox;
        m_modeChoice->setObjectName(QStringLiteral("payment-mode"));
        m_modeChoice->addItems(kPaymentModes);
        connect(m_modeChoice, &QComboBox::activated, this,
                [this](int index) { setPaymentMode(m_modeChoice->itemText(index)); });
        grid->addWidget(labelled(QStringLiteral("Payment Mode"), m_modeChoice, kModeWidth, frame), 1, 2);
    }
    grid->setColumnStretch(4, 1);
    return frame;
}

QWidget *PurchaseBillPage::buildPayment(QWidget *parent)
{
    QFrame *frame = card(QStringLiteral("purchase-payment-card"), parent);
    auto *layout = new QVBoxLayout(frame);
    layout->setSpacing(ThemePalette::kSpaceMedium);
    auto *heading = new QLabel(QStringLiteral("Purchase Payment"), frame);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    layout->addWidget(heading);

    // The fund choice and its note share one box so that refreshSiteFunds can show or hide them
    // together as the payment mode changes.
    m_fundBox = new QWidget(frame);
    auto *fundLayout = new QVBoxLayout(m_fundBox);
    fundLayout->setContentsMargins(0, 0, 0, 0);
    m_fundChoice = new QComboBox;
    m_fundChoice->setObjectName(QStringLiteral("site-fund"));
    fundLayout->addWidget(labelled(QStringLiteral("Pay From Site Fund *"), m_fundChoice, kFundWidth, m_fundBox));
    m_fundNote = new QLabel(m_fundBox);
    m_fundNote->setObjectName(QStringLiteral("site-fund-note"));
    m_fundNote->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    fundLayout->addWidget(m_fundNote);
    connect(m_fundChoice, &QComboBox::activated, this, [this](int index) {
        // Each item carries its fund's id as data. An index without data gives an invalid variant,
        // which is passed on as no fund instead of as id 0.
        const QVariant id = m_fundChoice->itemData(index);
        setSiteFund(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    layout->addWidget(m_fundBox);

    m_paid = new QLineEdit(QStringLiteral("0"));
    m_paid->setObjectName(QStringLiteral("given-payment"));
    m_paid->setPlaceholderText(QStringLiteral("0.00"));
    MoneyFieldValidator::apply(m_paid);
    // The row is made without a parent and adopted by labelled below. The rupee sign is a separate
    // label, so the text of m_paid holds just the amount that totals reads.
    auto *paidRow = new QWidget;
    auto *paidLayout = new QHBoxLayout(paidRow);
    paidLayout->setContentsMargins(0, 0, 0, 0);
    paidLayout->addWidget(new QLabel(QStringLiteral("₹ "), paidRow));
    paidLayout->addWidget(m_paid, 1);
    new DefaultNumberFocus(m_paid, 0, true);
    connect(m_paid, &QLineEdit::textEdited, this, &PurchaseBillPage::refreshTotals);
    layout->addWidget(labelled(QStringLiteral("Given Payment (optional)"), paidRow, kPaidWidth, frame));

    auto *cards = new QHBoxLayout;
    // Builds one tinted card and returns its value label. Callers keep the label alone, since the
    // caption and frame do not change after this, and refreshTotals fills in the amount.
    auto amountCard = [frame, cards](const QString &name, const QString &label, ThemeColor tint) {
        QFrame *box = card(name + QStringLiteral("-card"), frame);
        box->setStyleSheet(ThemePalette::cardStyle(name + QStringLiteral("Card"), ThemeColor::Surface, tint));
        box->setFixedWidth(kAmountCardWidth);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(new QLabel(label, box));
        auto *value = new QLabel(box);
        value->setObjectName(name);
        value->setStyleSheet(ThemePalette::textStyle(tint));
        ThemePalette::applyFont(value, ThemeFont::CardHeading, true);
        boxLayout->addWidget(value);
        cards->addWidget(box);
        return value;
    };
    m_totalCard = amountCard(QStringLiteral("total-purchase-amount"), QStringLiteral("Total Purchase Amount"),
                             ThemeColor::Primary);
    m_paidCard =
        amountCard(QStringLiteral("given-payment-amount"), QStringLiteral("Given Payment"), ThemeColor::Success);
    m_balanceCard = amountCard(QStringLiteral("balance-amount"), QStringLiteral("Balance Amount"), ThemeColor::Danger);
    cards->addStretch(1);
    layout->addLayout(cards);
    return frame;
}

QWidget *PurchaseBillPage::buildTotals(QWidget *parent)
{
    QFrame *frame = card(QStringLiteral("purchase-totals-card"), parent);
    auto *layout = new QHBoxLayout(frame);
    layout->setSpacing(ThemePalette::kSpaceWide);
    layout->addStretch(1);
    // Adds an empty label to the row. The texts, with their captions, come from refreshTotals,
    // which also picks the tax labels that show.
    auto total = [frame, layout](const QString &name) {
        auto *label = new QLabel(frame);
        label->setObjectName(name);
        layout->addWidget(label);
        return label;
    };
    m_taxable = total(QStringLiteral("taxable-total"));
    m_cgst = total(QStringLiteral("cgst-total"));
    m_sgst = total(QStringLiteral("sgst-total"));
    m_igst = total(QStringLiteral("igst-total"));
    m_grandTotal = total(QStringLiteral("grand-total"));
    ThemePalette::applyFont(m_grandTotal, ThemeFont::CardHeading, true);
    // save puts the same two captions back after a failed write, so a change of wording here has
    // to be made there too.
    m_save = new QPushButton(m_inputs.isOrder ? QStringLiteral("Save Order") : QStringLiteral("Save Purchase"), frame);
    m_save->setObjectName(QStringLiteral("save-purchase"));
    m_save->setAutoDefault(false);
    FilledButton::apply(m_save, ThemeColor::Primary, QStringLiteral("save"));
    connect(m_save, &QPushButton::clicked, this, &PurchaseBillPage::save);
    layout->addWidget(m_save);
    return frame;
}

// Fills the fields first and the widgets last. The reads share one try block: a failure shows a
// message and skips the remaining reads, and the widgets are then set from whatever the fields
// hold at that point.
void PurchaseBillPage::loadData()
{
    // Declared outside the try block because the grid is filled after it, also when a read has
    // failed.
    QList<PurchaseLine> lines;
    try {
        QSet<qint64> seen;
        // Rows without an id are left out, as the id is what links a bill to its supplier. When an
        // id comes twice the first row is kept, so a supplier is suggested once.
        for (const QVariantMap &row : SupplierStore(m_database).getSuppliers()) {
            if (!RowValue::isPresent(row, QStringLiteral("id")))
                continue;
            const qint64 id = RowValue::integer(row, QStringLiteral("id"));
            if (seen.contains(id))
                continue;
            seen.insert(id);
            m_suppliers.append(row);
        }
        const std::optional<QVariantMap> from = source();
        // An edited document keeps its own number. A new order and a new bill take theirs from
        // separate sources, so the isOrder test must come before the bill's.
        if (m_inputs.existing)
            m_purchaseNumber = RowValue::text(*m_inputs.existing, QStringLiteral("purchase_number"));
        else if (m_inputs.isOrder)
            m_purchaseNumber = DocumentNumbers::peek(m_database, DocumentSeries::purchaseOrder);
        else
            m_purchaseNumber = PurchaseBillStore(m_database).generatePurchaseNumber();

        Rows items;
        if (from) {
            const qint64 sourceId = RowValue::integer(*from, QStringLiteral("id"));
            // Bill items are read only when a bill is being edited. An edited order and a bill
            // started from an order both take the order's items, and sourceId is then an order id.
            items = m_inputs.existing && !m_inputs.isOrder
                        ? PurchaseBillStore(m_database).getPurchaseBillItems(sourceId)
                        : PurchaseOrderStore::items(m_database, sourceId);
        }
        if (from) {
            const QVariantMap &doc = *from;
            const qint64 supplierId = RowValue::integer(doc, QStringLiteral("supplier_id"));
            // The supplier is matched by id against the loaded list, not by the name in the
            // document. If it is no longer listed, the field stays blank and save sees that no
            // supplier is chosen.
            for (const QVariantMap &supplier : std::as_const(m_suppliers)) {
                if (RowValue::integer(supplier, QStringLiteral("id")) == supplierId) {
                    m_selectedSupplier = supplier;
                    break;
                }
            }
            m_supplier->setText(m_selectedSupplier ? RowValue::text(*m_selectedSupplier, QStringLiteral("name"))
                                                   : QString());
            m_invoiceNumber->setText(RowValue::text(doc, QStringLiteral("supplier_invoice_number")));
            // The second argument is the fallback text, so a document without a usable date shows
            // today.
            m_date->setText(
                AppDate::format(doc.value(QStringLiteral("purchase_date")), AppDate::format(m_session.now().date())));
            const QVariant paid = doc.value(QStringLiteral("paid_amount"));
            if (m_paid)
                m_paid->setText(Lenient::isPresent(paid) ? PurchaseLine::storedNumberText(paid) : QStringLiteral("0"));
            const QString branch = RowValue::text(doc, QStringLiteral("branch"));
            // A document without a branch gets the session's default one; either way the name goes
            // through normalizeBranch before it is used.
            m_branch = m_session.normalizeBranch(branch.isEmpty() ? m_session.defaultBranch() : branch);
            const QString mode = RowValue::text(doc, QStringLiteral("payment_mode"));
            m_paymentMode = mode.isEmpty() ? QStringLiteral("Cash") : mode;
            // The GST type is worked out from the stored tax: an IGST amount of 90 selects IGST,
            // while 0 selects CGST and SGST.
            m_gstType =
                RowValue::real(doc, QStringLiteral("igst")) > 0 ? PurchaseTotals::kIgst : PurchaseTotals::kCgstSgst;
            if (RowValue::isPresent(doc, QStringLiteral("site_fund_id")))
                m_siteFundId = RowValue::integer(doc, QStringLiteral("site_fund_id"));
            m_notes = RowValue::text(doc, QStringLiteral("notes"));
            // Funds are read here only if the document is already paid from one; otherwise
            // setPaymentMode reads them when the user switches to that mode.
            if (m_paymentMode == PurchaseSiteFunds::kSiteFundMode)
                loadSiteFunds();
            // Remembers each product looked up, including one that was not found. Three lines of
            // the same product cost one read, and a missing product is not asked for again.
            QHash<qint64, std::optional<Product>> products;
            for (const QVariantMap &item : std::as_const(items)) {
                std::optional<Product> product;
                if (RowValue::isPresent(item, QStringLiteral("product_id"))) {
                    const qint64 id = RowValue::integer(item, QStringLiteral("product_id"));
                    if (!products.contains(id))
                        products.insert(id, m_productStore.productById(id));
                    product = products.value(id);
                }
                // Items without a product id, or whose product was not found, still become lines,
                // with no product attached.
                lines.append(PurchaseLine::fromMap(item, product));
            }
        }
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Could not prepare purchase bill: "), error));
    }
    m_number->setText(m_purchaseNumber);
    // setCurrentText on a box that cannot be edited does nothing when the text is not in the list.
    // A branch outside the allowed ones is therefore added first, or the box would show a
    // different branch from m_branch.
    if (m_branchChoice->findText(m_branch) < 0)
        m_branchChoice->addItem(m_branch);
    m_branchChoice->setCurrentText(m_branch);
    m_gstChoice->setCurrentText(m_gstType);
    if (m_modeChoice) {
        // A mode from elsewhere is shown as it is and saved back unchanged.
        if (m_modeChoice->findText(m_paymentMode) < 0)
            m_modeChoice->addItem(m_paymentMode);
        m_modeChoice->setCurrentText(m_paymentMode);
    }
    // The lines must be in the grid before refreshTotals, which adds up what the grid holds.
    m_grid->setLines(lines);
    refreshSiteFunds();
    refreshTotals();
}

// The grid gets the focus on the first show only. When the page is shown again, for example after
// another page covered it, the focus is left where the user had it.
void PurchaseBillPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_grid->focusSoleRow();
}

// Runs on each edit of the supplier field. Changing even one letter of a chosen name drops the
// choice, and the user has to pick again.
void PurchaseBillPage::refreshSupplierSuggestions(const QString &text)
{
    // A typed name alone never chooses a supplier.
    m_selectedSupplier.reset();
    m_supplierMatches.clear();
    // Trimmed and lowercased to compare with nameKey. An empty key gives no matches, where
    // startsWith would otherwise accept every supplier.
    const QString key = text.trimmed().toLower();
    if (!m_saving && !key.isEmpty()) {
        for (const QVariantMap &supplier : std::as_const(m_suppliers)) {
            if (nameKey(supplier).startsWith(key))
                m_supplierMatches.append(supplier);
        }
    }
    // The model must start over before the popup refreshes, since its rows belong to the previous
    // matches.
    m_supplierModel->restart();
    m_supplierPopup->refresh();
}

// Sets the supplier that headerMap saves. The text is just its display, so the two are set
// together.
void PurchaseBillPage::chooseSupplier(const QVariantMap &supplier)
{
    m_selectedSupplier = supplier;
    m_supplier->setText(RowValue::text(supplier, QStringLiteral("name")));
    m_supplierPopup->hide();
}

// Changes the branch and drops a selected fund that belongs to another one. No new fund is chosen
// in its place; the user has to pick one from the refreshed list.
void PurchaseBillPage::setBranch(const QString &branch)
{
    // Set first, because refreshSiteFunds lists the funds of m_branch.
    m_branch = branch;
    if (m_branchChoice->currentText() != branch)
        m_branchChoice->setCurrentText(branch);
    if (const std::optional<QVariantMap> fund = PurchaseSiteFunds::selected(m_siteFunds, m_siteFundId)) {
        if (RowValue::text(*fund, QStringLiteral("branch")) != branch)
            m_siteFundId.reset();
    }
    refreshSiteFunds();
}

// The type is not stored in the grid lines. It is applied when totals are computed and again when
// save builds the item maps, so a switch needs no change to the lines.
void PurchaseBillPage::setGstType(const QString &gstType)
{
    m_gstType = gstType;
    m_gstChoice->setCurrentText(gstType);
    refreshTotals();
}

// Switching to the site fund mode reads the funds if needed and preselects the first one offered,
// unless a fund is already set. Any other mode clears the fund, so switching away and back starts
// from the first offered fund again.
void PurchaseBillPage::setPaymentMode(const QString &mode)
{
    m_paymentMode = mode;
    if (m_modeChoice && m_modeChoice->currentText() != mode)
        m_modeChoice->setCurrentText(mode);
    if (mode == PurchaseSiteFunds::kSiteFundMode) {
        try {
            // A failed read is shown and the mode still changes; the list then stays empty, and
            // choosing the mode again retries the read.
            loadSiteFunds();
        } catch (const std::exception &error) {
            ScreenFailure::show(this, QStringLiteral("Could not prepare purchase bill: "), error);
        }
        const QList<QVariantMap> offered = availableSiteFunds();
        if (!m_siteFundId && !offered.isEmpty())
            m_siteFundId = RowValue::integer(offered.first(), QStringLiteral("id"));
    } else {
        m_siteFundId.reset();
    }
    refreshSiteFunds();
}

void PurchaseBillPage::loadSiteFunds()
{
    // Only a Site Fund payment needs the funds and their balances; they are
    // read when that mode is first shown.
    if (m_inputs.isOrder || m_siteFundsLoaded)
        return;
    m_siteFunds = StaffSiteFundStore(m_database).getStaffSiteFunds();
    // Set after the read, so an exception leaves it false and the next call tries again. Once
    // true, the page keeps the same funds and balances until it is closed.
    m_siteFundsLoaded = true;
}

void PurchaseBillPage::setSiteFund(std::optional<qint64> fundId)
{
    m_siteFundId = fundId;
    refreshSiteFunds();
}

// The field's text is the only place the date is kept; pickDate and headerMap parse it back from
// there.
void PurchaseBillPage::setPurchaseDate(const QDate &date)
{
    m_date->setText(AppDate::format(date));
}

void PurchaseBillPage::pickDate()
{
    const std::optional<QDateTime> current = AppDate::parse(m_date->text());
    // Opens on the date shown, or on today if the text cannot be parsed. The choice runs from 1
    // January 2020 to 1 January 2100, and cancelling leaves the date as it was.
    const std::optional<QDate> picked = DatePickerDialog::pick(this, QStringLiteral("Purchase Date"),
                                                               current ? current->date() : m_session.now().date(),
                                                               QDate(2020, 1, 1), QDate(2100, 1, 1));
    if (picked)
        setPurchaseDate(*picked);
}

// Rebuilds the fund list from the mode, branch and selected fund, so it has to be called after any
// of them changes. For an order there is no fund box and nothing to do.
void PurchaseBillPage::refreshSiteFunds()
{
    if (!m_fundBox)
        return;
    m_fundBox->setVisible(m_paymentMode == PurchaseSiteFunds::kSiteFundMode);
    m_fundChoice->clear();
    int current = -1;
    for (const QVariantMap &fund : availableSiteFunds()) {
        const qint64 id = RowValue::integer(fund, QStringLiteral("id"));
        m_fundChoice->addItem(PurchaseSiteFunds::label(fund), id);
        if (m_siteFundId && *m_siteFundId == id)
            current = m_fundChoice->count() - 1;
    }
    // QComboBox makes the first item added to an empty box current by itself. Setting -1 here
    // keeps the box blank when no fund is selected, so it does not show one that would not be
    // saved.
    m_fundChoice->setCurrentIndex(current);
    m_fundNote->setText(PurchaseSiteFunds::selected(m_siteFunds, m_siteFundId)
                            ? QStringLiteral("Available: ") + MoneyText::screen(selectedSiteFundAvailable())
                            : QStringLiteral("Only OPEN Site Funds with remaining balance are shown."));
}

// Has to run after a change to the lines, the GST type or the payment. Either IGST or the CGST and
// SGST pair is visible, never both, though all three texts are kept up to date.
void PurchaseBillPage::refreshTotals()
{
    const PurchaseTotals sums = totals();
    const bool igst = m_gstType == PurchaseTotals::kIgst;
    m_taxable->setText(QStringLiteral("Taxable: ") + MoneyText::screen(sums.subtotal));
    m_cgst->setText(QStringLiteral("CGST: ") + MoneyText::screen(sums.cgst));
    m_sgst->setText(QStringLiteral("SGST: ") + MoneyText::screen(sums.sgst));
    m_igst->setText(QStringLiteral("IGST: ") + MoneyText::screen(sums.igst));
    m_cgst->setVisible(!igst);
    m_sgst->setVisible(!igst);
    m_igst->setVisible(igst);
    m_grandTotal->setText(QStringLiteral("Grand Total: ") + MoneyText::screen(sums.grandTotal));
    // The three amount cards are built together, so testing one covers them all; an order has
    // none.
    if (m_totalCard) {
        m_totalCard->setText(MoneyText::screen(sums.grandTotal));
        m_paidCard->setText(MoneyText::screen(sums.paidAmount));
        m_balanceCard->setText(MoneyText::screen(sums.balanceDue));
    }
}

// Opens the serial dialog for one line and writes the entries back only if it is accepted. Orders
// carry no serial tracking, and a row outside the list is ignored.
void PurchaseBillPage::editSerialTracking(int row)
{
    if (m_inputs.isOrder || row < 0 || row >= m_grid->lines().size())
        return;
    const PurchaseLine &line = m_grid->lines().at(row);
    const qint64 quantity = line.quantity();
    // The dialog is given the quantity along with the entries, so a line whose quantity is zero or
    // below is turned away first.
    if (quantity <= 0) {
        showMessage(QStringLiteral("Enter a valid quantity before adding serial/barcode tracking."));
        return;
    }
    // The product's own name is preferred; a line without a product uses the typed name.
    const QString name = line.product ? line.product->name : line.name.trimmed();
    PurchaseSerialDialog dialog(name, quantity, line.serialEntries, this);
    if (dialog.exec() == QDialog::Accepted)
        m_grid->setSerialEntries(row, dialog.entries());
}

// Builds the header row that the order and bill stores both receive. It reads the fields as they
// are and checks nothing, so save calls it after the entry check.
QVariantMap PurchaseBillPage::headerMap() const
{
    const PurchaseTotals sums = totals();
    QVariantMap header;
    // The link to the order is written only for a bill made from one; isBillFromOrder must imply
    // that purchaseOrder is set, as it is dereferenced here.
    if (isBillFromOrder())
        header.insert(QStringLiteral("purchase_order_id"),
                      RowValue::integer(*m_inputs.purchaseOrder, QStringLiteral("id")));
    header.insert(QStringLiteral("purchase_number"), m_purchaseNumber);
    const QVariantMap supplier = m_selectedSupplier.value_or(QVariantMap());
    header.insert(QStringLiteral("supplier_id"), supplier.value(QStringLiteral("id")));
    header.insert(QStringLiteral("supplier_name"), supplier.value(QStringLiteral("name")));
    header.insert(QStringLiteral("supplier_gstin"), supplier.value(QStringLiteral("gstin")));
    header.insert(QStringLiteral("supplier_invoice_number"), m_invoiceNumber->text().trimmed());
    header.insert(QStringLiteral("purchase_date"), AppDate::storageFromText(m_date->text(), m_date->text()));
    header.insert(QStringLiteral("branch"), m_branch);
    header.insert(QStringLiteral("payment_mode"), m_paymentMode);
    // The fund id is written only in the site fund mode and is null otherwise, so an id loaded
    // with a document in another mode is not saved with it.
    header.insert(QStringLiteral("site_fund_id"), m_paymentMode == PurchaseSiteFunds::kSiteFundMode && m_siteFundId
                                                      ? QVariant(*m_siteFundId)
                                                      : QVariant());
    header.insert(QStringLiteral("notes"), m_notes.trimmed());
    header.insert(QStringLiteral("subtotal"), sums.subtotal);
    header.insert(QStringLiteral("cgst"), sums.cgst);
    header.insert(QStringLiteral("sgst"), sums.sgst);
    header.insert(QStringLiteral("igst"), sums.igst);
    header.insert(QStringLiteral("gst_total"), sums.gstTotal);
    // Added up from the two sums stored beside it, so the saved parts agree with the total: a
    // subtotal of 1000 and GST of 180 give 1180.
    header.insert(QStringLiteral("grand_total"), sums.subtotal + sums.gstTotal);
    header.insert(QStringLiteral("paid_amount"), sums.paidAmount);
    header.insert(QStringLiteral("balance_amount"), sums.balanceDue);
    return header;
}

// Checks, locks the form, writes and closes. A failed check returns before anything is locked or
// written, and a failed write unlocks the form with the user's entries still in it.
void PurchaseBillPage::save()
{
    if (m_saving)
        return;
    PurchaseEntry entry;
    entry.supplierChosen = m_selectedSupplier.has_value();
    entry.purchaseNumber = m_purchaseNumber;
    entry.paidText = m_paid ? m_paid->text() : QStringLiteral("0");
    entry.paymentMode = m_paymentMode;
    entry.siteFundId = m_siteFundId;
    entry.selectedSiteFund = PurchaseSiteFunds::selected(m_siteFunds, m_siteFundId);
    entry.siteFundAvailable = selectedSiteFundAvailable();
    // A pointer to the grid's list, not a copy; the entry is used only within this call, while the
    // grid keeps the list alive.
    entry.lines = &m_grid->lines();
    entry.totals = totals();
    const QString problem = PurchaseEntryCheck::firstProblem(entry);
    if (!problem.isEmpty()) {
        showMessage(problem);
        return;
    }

    // The flag stops a second save from starting and blocks supplier picks and suggestions, while
    // disabling the form stops edits to what is being written.
    m_saving = true;
    m_form->setEnabled(false);
    m_save->setText(QStringLiteral("Saving..."));
    QString done;
    try {
        const QVariantMap header = headerMap();
        // The GST type must be the one the header totals were computed with, or the tax on the
        // lines would not match the header.
        const Rows items = PurchaseTotals::lineMaps(m_grid->lines(), m_gstType);
        const std::optional<qint64> existingId =
            m_inputs.existing ? std::optional<qint64>(RowValue::integer(*m_inputs.existing, QStringLiteral("id")))
                              : std::nullopt;
        // Tested before existingId, because an edited order has an id too and must not reach the
        // bill update. One store call covers both new and edited orders, with an empty id meaning
        // new.
        if (m_inputs.isOrder) {
            PurchaseOrderStore::save(m_database, header, items, existingId);
            done = QStringLiteral("Purchase order saved.");
        } else if (existingId) {
            PurchaseBillEdit(m_database).updatePurchaseBill(*existingId, header, items);
            done = QStringLiteral("Purchase bill ") + m_purchaseNumber + QStringLiteral(" updated successfully.");
        } else {
            const qint64 id = PurchaseBillSave(m_database).savePurchaseBill(header, items);
            // The number is read back by the new bill's id, so the message names the number stored
            // with the bill and not the one the form showed.
            done = QStringLiteral("Purchase bill ") + PurchaseBillStore(m_database).purchaseNumberOf(id) +
                   QStringLiteral(" saved. Stock has been increased.");
        }
    } catch (const std::exception &error) {
        m_saving = false;
        m_form->setEnabled(true);
        m_save->setText(m_inputs.isOrder ? QStringLiteral("Save Order") : QStringLiteral("Save Purchase"));
        ScreenFailure::show(this, QStringLiteral("Could not save purchase bill: "), error);
        return;
    }
    m_saving = false;
    showMessage(done, true);
    // Comes last because the page is handed back to the stack here; do not touch members after it.
    // The true tells the stack that something was saved.
    if (m_stack)
        m_stack->finish(this, true);
}

void PurchaseBillPage::showMessage(const QString &text, bool success)
{
    if (success)
        SnackBar::showSuccess(this, text);
    else
        SnackBar::showMessage(this, text);
}

} // namespace erp

#include "moc_purchase_bill_page.cpp"
