/*
 * Records payments to one supplier, applies its advance to a purchase bill, and lists outstanding
 * bills and past payments with their receipts. The chosen branch and financial year set the scope:
 * loadData() reads it into m_purchases and m_payments, works out the totals and m_due, then
 * rebuilds lists and figures. What a bill still owes is not stored but computed from those two
 * lists, so both must come from the same load. Saving, applying an advance and deleting write
 * through SupplierPaymentStore and then reload. m_saving keeps a second save or advance, and a
 * change of scope, from starting meanwhile.
 */
#include "pages/supplier/supplier_payment_page.h"

#include "database/purchases/purchase_bill_store.h"
#include "database/purchases/supplier_account_store.h"
#include "database/purchases/supplier_payment_store.h"
#include "models/purchases/purchase_bill_history_rules.h"
#include "models/purchases/supplier_account_rules.h"
#include "pages/supplier/supplier_cards.h"
#include "pages/supplier/supplier_payment_receipt.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/app_bar.h"
#include "widgets/button_roles.h"
#include "widgets/confirm_dialog.h"
#include "widgets/crm_colors.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/filled_button.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace erp {

namespace {

using Rules = SupplierAccountRules;

QFrame *card(const QString &name, QWidget *parent)
{
    return SupplierCards::card(name, parent);
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    return SupplierCards::label(name, text, parent);
}

// Rows go after the current event: a row's own delete button may be the one
// whose click reloads the page.
void clearLayout(QVBoxLayout *layout)
{
    // takeAt() hands over the layout item but not the widget, so each is disposed of separately.
    // Taking the widget off its parent at once means the rebuilt card holds no old rows, even
    // though they are destroyed later.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

// Gives ids one text form, so that ids from different rows can be compared as strings. An absent
// id becomes an empty string, which callers must rule out before comparing, or two absent ids
// would count as equal.
QString textOfId(const QVariant &value)
{
    return Lenient::isPresent(value) ? Lenient::toText(value) : QString();
}

} // namespace

// Branch, year and the list of years are settled before buildUi(), which fills the combo boxes
// from them, and loadData() comes last because it writes to the finished widgets. The payment date
// starts at the session's current moment and also decides the first financial year.
SupplierPaymentPage::SupplierPaymentPage(SessionContext &session, Database &database, PageStack *stack,
                                         const QVariantMap &supplier, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_supplier(supplier),
      m_paymentDate(session.now())
{
    setObjectName(QStringLiteral("supplier-payment-page"));
    // The receipt asks for the bill number through this callback at the time it needs it, so it
    // sees the bills of the latest load rather than those of construction.
    m_receipt = std::make_unique<SupplierPaymentReceipt>(
        this, m_supplier, [this](const QVariantMap &payment) { return purchaseNumberOf(payment); });
    m_branch = session.defaultBranch();
    m_year = Rules::financialYearOf(m_paymentDate.date());
    QVariantList dates;
    try {
        dates = SupplierAccountStore(m_database).getSupplierDocumentDates(supplierId());
    } catch (const std::exception &) {
        // The fixed years and today's still offer themselves.
    }
    m_years = Rules::financialYears(m_paymentDate.date(), dates);
    buildUi();
    loadData();
}

// Defined here, where SupplierPaymentReceipt is a complete type, as the owning pointer needs that
// to delete it.
SupplierPaymentPage::~SupplierPaymentPage() = default;

void SupplierPaymentPage::setPrintDialog(PrintDialogService *printDialog)
{
    m_receipt->setPrintDialog(printDialog);
}

qint64 SupplierPaymentPage::supplierId() const
{
    return Lenient::toInt(m_supplier.value(QStringLiteral("id")));
}

// Writes local fields without zone or milliseconds: 5 March 2024, 14:07:09 becomes
// "2024-03-05T14:07:09".
QString SupplierPaymentPage::databaseDate(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Creates the fixed frame once. The outstanding and history cards get only an empty layout here,
// which rebuildLists() fills on each successful load, and the figure labels stay blank until
// refreshView() sets them.
void SupplierPaymentPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *bar = new AppBar(QStringLiteral("Pay Supplier"), this);
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(QStringLiteral("refresh-payments"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_refresh, &QToolButton::clicked, this, [this] { loadData(); });
    bar->addAction(m_refresh);
    outer->addWidget(bar);

    m_body = new LoadState(this);
    auto *scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    auto *centre = new QHBoxLayout(holder);
    auto *content = new QWidget(holder);
    content->setMaximumWidth(900);
    centre->addWidget(content);
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(ThemePalette::kSpaceMedium);

    layout->addWidget(SupplierCards::header(m_supplier, content, false));

    auto *figures = new QHBoxLayout;
    // Builds one tile and returns its value label, which the caller must keep, since refreshView()
    // writes the amounts through those pointers. It captures by reference and is used only while
    // this method runs.
    const auto figure = [&](const QString &key, const QString &caption, const QString &icon, ThemeColor colour) {
        auto *frame = card(QStringLiteral("figure-") + key, content);
        auto *row = new QHBoxLayout(frame);
        row->addWidget(MaterialIcons::label(icon, ThemePalette::color(colour), 24, QString(), frame));
        auto *texts = new QVBoxLayout;
        auto *captionLabel = new QLabel(caption, frame);
        captionLabel->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        auto *value = label(QStringLiteral("pay-") + key, QString(), frame);
        ThemePalette::applyFont(value, ThemeFont::CardHeading, true);
        texts->addWidget(captionLabel);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        figures->addWidget(frame, 1);
        return value;
    };
    m_purchasesValue = figure(QStringLiteral("purchases"), QStringLiteral("Purchases"), QStringLiteral("shopping_cart"),
                              ThemeColor::Primary);
    m_paidValue =
        figure(QStringLiteral("paid"), QStringLiteral("Paid"), QStringLiteral("payments"), ThemeColor::Success);
    m_dueValue =
        figure(QStringLiteral("due"), QStringLiteral("Due"), QStringLiteral("pending_actions"), ThemeColor::Error);
    layout->addLayout(figures);

    m_advanceCard = card(QStringLiteral("advance-card"), content);
    auto *advanceLayout = new QHBoxLayout(m_advanceCard);
    auto *advanceTexts = new QVBoxLayout;
    const QColor purple = CrmColors::tile(CrmColors::Tile::Purple);
    auto *advanceCaption = new QLabel(QStringLiteral("Supplier Advance Available"), m_advanceCard);
    advanceCaption->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(purple.name()));
    advanceTexts->addWidget(advanceCaption);
    advanceTexts->addWidget(
        new QLabel(QStringLiteral("Select an outstanding Purchase Bill below to adjust this advance."), m_advanceCard));
    advanceLayout->addLayout(advanceTexts, 1);
    m_advanceValue = label(QStringLiteral("pay-advance"), QString(), m_advanceCard);
    ThemePalette::applyFont(m_advanceValue, ThemeFont::CardHeading, true);
    m_advanceValue->setStyleSheet(QStringLiteral("color: %1;").arg(purple.name()));
    advanceLayout->addWidget(m_advanceValue);
    layout->addWidget(m_advanceCard);

    layout->addWidget(buildForm(content));

    m_outstanding = card(QStringLiteral("outstanding-purchases"), content);
    m_outstandingLayout = new QVBoxLayout(m_outstanding);
    layout->addWidget(m_outstanding);
    m_history = card(QStringLiteral("payment-history"), content);
    m_historyLayout = new QVBoxLayout(m_history);
    layout->addWidget(m_history);
    layout->addStretch(1);
    scroll->setWidget(holder);
    m_body->setContent(scroll);
    outer->addWidget(m_body, 1);
}

// Builds the entry form and connects its controls. It reads m_branch, m_year and m_years, so the
// constructor sets those first. The bill combo box stays empty here, because its entries depend on
// the loaded bills.
QWidget *SupplierPaymentPage::buildForm(QWidget *parent)
{
    auto *form = card(QStringLiteral("payment-form"), parent);
    auto *layout = new QVBoxLayout(form);
    auto *heading = new QLabel(QStringLiteral("Payment Details"), form);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    layout->addWidget(heading);

    auto *choices = new QWidget(form);
    auto *wrap = new WrapLayout(choices, ThemePalette::kSpaceMedium);
    const auto labelled = [&](const QString &caption, QWidget *control) {
        auto *box = new QWidget(choices);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->addWidget(new QLabel(caption, box));
        // The control was created under another parent and moves into its captioned box, so that
        // caption and control wrap to the next line together.
        control->setParent(box);
        control->setMinimumWidth(220);
        boxLayout->addWidget(control);
        wrap->addWidget(box);
    };
    m_branchBox = new QComboBox(choices);
    m_branchBox->setObjectName(QStringLiteral("payment-branch"));
    QStringList branches = m_session.allowedBranches(false);
    // The default branch is put in front when the allowed ones lack it. A combo box that is not
    // editable ignores setCurrentText() for a text it does not hold, so it would otherwise show a
    // different branch from the one m_branch loads.
    if (!m_branch.isEmpty() && !branches.contains(m_branch))
        branches.prepend(m_branch);
    m_branchBox->addItems(branches);
    m_branchBox->setCurrentText(m_branch);
    labelled(QStringLiteral("Branch"), m_branchBox);
    m_yearBox = new QComboBox(choices);
    m_yearBox->setObjectName(QStringLiteral("payment-year"));
    m_yearBox->addItems(m_years);
    m_yearBox->setCurrentText(m_year);
    labelled(QStringLiteral("Financial Year"), m_yearBox);
    // activated fires for a user's choice only, not for setCurrentText() or setCurrentIndex(). The
    // setters can therefore update the box themselves without being called again, and rebuilding
    // the bill list selects nothing by accident.
    connect(m_branchBox, &QComboBox::activated, this, [this](int index) { setBranch(m_branchBox->itemText(index)); });
    connect(m_yearBox, &QComboBox::activated, this,
            [this](int index) { setFinancialYear(m_yearBox->itemText(index)); });
    layout->addWidget(choices);

    layout->addWidget(new QLabel(QStringLiteral("Payment Against Purchase (Optional)"), form));
    m_purchaseBox = new QComboBox(form);
    m_purchaseBox->setObjectName(QStringLiteral("payment-purchase"));
    // Sizes the box by a minimum of 30 characters instead of its longest entry, since a bill's
    // line with number, date, total and due would otherwise widen the whole form.
    m_purchaseBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_purchaseBox->setMinimumContentsLength(30);
    connect(m_purchaseBox, &QComboBox::activated, this, [this](int index) { selectPurchase(index); });
    layout->addWidget(m_purchaseBox);
    m_useAdvance = new QPushButton(form);
    m_useAdvance->setObjectName(QStringLiteral("use-advance"));
    connect(m_useAdvance, &QPushButton::clicked, this, [this] { applySupplierAdvance(); });
    layout->addWidget(m_useAdvance, 0, Qt::AlignLeft);

    auto *fields = new QFormLayout;
    m_amount = new QLineEdit(form);
    m_amount->setObjectName(QStringLiteral("payment-amount"));
    MoneyFieldValidator::apply(m_amount);
    // Lets selectPurchase() place a bill's due in the field as a default that typing replaces.
    m_amountDefault = new DefaultNumberFocus(m_amount, 0);
    fields->addRow(QStringLiteral("Payment Amount *"), m_amount);
    m_modeBox = new QComboBox(form);
    m_modeBox->setObjectName(QStringLiteral("payment-mode"));
    m_modeBox->addItems(kModes);
    fields->addRow(QStringLiteral("Payment Mode"), m_modeBox);
    m_dateButton = new QPushButton(form);
    m_dateButton->setObjectName(QStringLiteral("payment-date"));
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(); });
    fields->addRow(QStringLiteral("Payment Date"), m_dateButton);
    m_reference = new QLineEdit(form);
    m_reference->setObjectName(QStringLiteral("payment-reference"));
    fields->addRow(QStringLiteral("Reference Number"), m_reference);
    m_notes = new QPlainTextEdit(form);
    m_notes->setObjectName(QStringLiteral("payment-notes"));
    // Tab moves on to the next control instead of entering a tab character in the notes.
    m_notes->setTabChangesFocus(true);
    // Room for three lines plus 14 pixels: with a line spacing of 16 the field is 62 high.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 14);
    fields->addRow(QStringLiteral("Notes"), m_notes);
    layout->addLayout(fields);
    m_save = new QPushButton(QStringLiteral("SAVE PAYMENT"), form);
    m_save->setObjectName(QStringLiteral("save-payment"));
    m_save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; padding: 10px; border-radius: 6px; "
                                         "font-weight: bold; } QPushButton:disabled { background: %3; }")
                              .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary),
                                   ThemePalette::css(ThemeColor::TextMuted)));
    connect(m_save, &QPushButton::clicked, this, [this] { savePayment(); });
    layout->addWidget(m_save);
    return form;
}

bool SupplierPaymentPage::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

// Reads the chosen scope on the calling thread and replaces the page's figures only once all the
// reads have succeeded. It catches its own failures and reports them in the snack bar, so callers
// get no exception from a failed read and carry on with the earlier lists.
void SupplierPaymentPage::loadData()
{
    const int number = ++m_loadNumber;
    // The loading state is set before refreshView(), which disables the refresh button by asking
    // isLoading().
    m_body->showLoading();
    refreshView();
    try {
        const qint64 id = supplierId();
        // Collected in a local list, so a read that throws halfway leaves m_purchases and
        // m_payments as a matching pair from the earlier load.
        QList<QVariantMap> purchases;
        for (const QVariantMap &bill : PurchaseBillStore(m_database).getSupplierPurchaseBills(id)) {
            if (PurchaseBillHistoryRules::isCancelled(bill))
                continue;
            const QString branch = RowValue::text(bill, QStringLiteral("branch"));
            // A bill without a branch is kept whichever branch is chosen; one that names another
            // branch is left out.
            if (!branch.isEmpty() && branch != m_branch)
                continue;
            if (Rules::financialYear(bill.value(QStringLiteral("purchase_date")), m_year) != m_year)
                continue;
            // Bills with a total of zero or less owe nothing, and are left out of the purchases
            // total as well as the lists.
            if (Lenient::toDouble(bill.value(QStringLiteral("grand_total"))) <= 0)
                continue;
            purchases.append(bill);
        }
        SupplierPaymentStore store(m_database);
        const QList<QVariantMap> payments = store.getSupplierPayments(id, m_branch, m_year);
        // Read for the supplier as a whole, without branch or year, unlike the bills and payments
        // above.
        const double advance = store.getSupplierAdvanceBalance(id);
        // Only the latest load may change the page.
        if (number != m_loadNumber)
            return;
        m_purchases = purchases;
        m_payments = payments;
        m_advance = advance;
        double purchasesTotal = 0.0;
        for (const QVariantMap &bill : std::as_const(m_purchases))
            purchasesTotal += Lenient::toDouble(bill.value(QStringLiteral("grand_total")));
        // Amounts are added with their stored sign, so a negative one lowers the paid total: 1000
        // and -250 give 750.
        double paidTotal = 0.0;
        for (const QVariantMap &payment : std::as_const(m_payments))
            paidTotal += Lenient::toDouble(payment.value(QStringLiteral("amount")));
        // Rounded once after summing, so that errors from adding many doubles do not reach the
        // due.
        m_purchasesTotal = Money::roundPaise(purchasesTotal);
        m_paidTotal = Money::roundPaise(paidTotal);
        // The opening balance comes from the supplier given to the constructor and enters the due
        // whichever branch and year are chosen.
        m_due = Rules::dueAmount(Lenient::toDouble(m_supplier.value(QStringLiteral("opening_balance"))),
                                 m_purchasesTotal, m_paidTotal);
        if (m_selected) {
            // The selection follows its bill's new figures, and goes when the
            // bill no longer owes anything here.
            const QString selectedId = textOfId(m_selected->value(QStringLiteral("id")));
            // The id is copied out first, as the reset destroys the map it came from.
            // outstandingPurchases() already works on the lists assigned above, so a bill paid in
            // full is not found again and the selection stays empty.
            m_selected.reset();
            for (const QVariantMap &purchase : outstandingPurchases()) {
                if (textOfId(purchase.value(QStringLiteral("id"))) == selectedId)
                    m_selected = purchase;
            }
        }
        // Must come before refreshView(), or isLoading() would still be true and the refresh
        // button would stay disabled.
        m_body->showContent();
        rebuildLists();
        refreshView();
    } catch (const std::exception &error) {
        // The failure is said in the snack bar over the figures shown before.
        if (number == m_loadNumber) {
            // Leaves the loading state so that the earlier lists can be seen and used again. A
            // load that a newer one has overtaken leaves the page's state to that one.
            m_body->showContent();
            refreshView();
        }
        showError(ScreenFailure::text(QStringLiteral("Could not load supplier payment data: "), error));
    }
}

// Adds up the loaded payments that name this bill, so only those of the chosen branch and year
// count. Payments are added with their sign.
double SupplierPaymentPage::purchasePaid(const QVariantMap &purchase) const
{
    const QString id = textOfId(purchase.value(QStringLiteral("id")));
    // A payment not tied to a bill has an empty bill id. Without this return, a bill lacking an id
    // would match all such payments and appear paid by them.
    if (id.isEmpty())
        return 0.0;
    double paid = 0.0;
    for (const QVariantMap &payment : m_payments) {
        if (textOfId(payment.value(QStringLiteral("purchase_bill_id"))) == id)
            paid += Lenient::toDouble(payment.value(QStringLiteral("amount")));
    }
    return paid;
}

// A total of 1000.004 with 1000 paid leaves 0.004, which rounds to 0.00, so the bill counts as
// settled. An overpaid bill gives 0 rather than a negative due: 500 billed and 600 paid is not
// -100.
double SupplierPaymentPage::purchaseDue(const QVariantMap &purchase) const
{
    // In paise, so an unrounded bill total leaves no due of a fraction of a
    // paisa.
    return std::max(0.0, Money::roundPaise(Lenient::toDouble(purchase.value(QStringLiteral("grand_total"))) -
                                           purchasePaid(purchase)));
}

// Keeps the order of m_purchases. rebuildLists() fills the combo box from this list and
// selectPurchase() reads the chosen index against it, so the order must be the same in both, with
// the box refilled whenever the underlying lists change.
QList<QVariantMap> SupplierPaymentPage::outstandingPurchases() const
{
    QList<QVariantMap> result;
    for (const QVariantMap &purchase : m_purchases) {
        if (purchaseDue(purchase) > 0)
            result.append(purchase);
    }
    return result;
}

// Looks only among the loaded bills. A payment against a bill that loadData() left out, or against
// none, gives an empty text, which the receipt has to cope with.
QString SupplierPaymentPage::purchaseNumberOf(const QVariantMap &payment) const
{
    const QString billId = textOfId(payment.value(QStringLiteral("purchase_bill_id")));
    if (billId.isEmpty())
        return {};
    for (const QVariantMap &purchase : m_purchases) {
        if (textOfId(purchase.value(QStringLiteral("id"))) == billId)
            return RowValue::text(purchase, QStringLiteral("purchase_number"));
    }
    return {};
}

// Rebuilds the bill combo box and both cards from m_purchases, m_payments and m_selected, and has
// to run after any of these changes in a way the lists show. Each card is emptied and filled anew,
// so no row keeps figures from an earlier load.
void SupplierPaymentPage::rebuildLists()
{
    const QList<QVariantMap> outstanding = outstandingPurchases();
    m_purchaseBox->clear();
    for (const QVariantMap &purchase : outstanding) {
        const QVariant number = purchase.value(QStringLiteral("purchase_number"));
        m_purchaseBox->addItem(
            (Lenient::isPresent(number) ? number.toString() : QStringLiteral("Purchase")) + QStringLiteral(" | ") +
            AppDate::displayStored(purchase.value(QStringLiteral("purchase_date"))) + QStringLiteral(" | Total ") +
            MoneyText::screen(Lenient::toDouble(purchase.value(QStringLiteral("grand_total")))) +
            QStringLiteral(" | Due ") + MoneyText::screen(purchaseDue(purchase)));
    }
    // Finds the selection by id, because its position shifts when a bill above it is settled: the
    // third bill becomes the second once the first is paid.
    int selectedRow = -1;
    for (int row = 0; m_selected && row < outstanding.size(); ++row) {
        if (textOfId(outstanding.at(row).value(QStringLiteral("id"))) ==
            textOfId(m_selected->value(QStringLiteral("id"))))
            selectedRow = row;
    }
    // Needed even when nothing is selected: adding the first item to an empty combo box makes it
    // current, so without -1 the box would show a bill that m_selected does not hold.
    m_purchaseBox->setCurrentIndex(selectedRow);

    // Clears the heading along with the rows, which is why it is created again each time.
    clearLayout(m_outstandingLayout);
    auto *outstandingHeading = new QLabel(QStringLiteral("Outstanding Purchases"), m_outstanding);
    ThemePalette::applyFont(outstandingHeading, ThemeFont::CardHeading, true);
    m_outstandingLayout->addWidget(outstandingHeading);
    if (outstanding.isEmpty())
        m_outstandingLayout->addWidget(
            label(QStringLiteral("no-outstanding"), QStringLiteral("No outstanding purchases."), m_outstanding));
    for (const QVariantMap &purchase : outstanding) {
        auto *row = new QWidget(m_outstanding);
        row->setObjectName(QStringLiteral("outstanding-row"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        auto *texts = new QVBoxLayout;
        const QVariant number = purchase.value(QStringLiteral("purchase_number"));
        texts->addWidget(label(QStringLiteral("outstanding-title"),
                               Lenient::isPresent(number) ? number.toString() : QStringLiteral("Purchase"), row));
        texts->addWidget(label(QStringLiteral("outstanding-facts"),
                               QStringLiteral("Date: ") +
                                   AppDate::displayStored(purchase.value(QStringLiteral("purchase_date"))) +
                                   QStringLiteral("  |  Total: ") +
                                   MoneyText::screen(Lenient::toDouble(purchase.value(QStringLiteral("grand_total")))),
                               row));
        rowLayout->addLayout(texts, 1);
        auto *due = label(QStringLiteral("outstanding-due"), MoneyText::screen(purchaseDue(purchase)), row);
        due->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(ThemePalette::css(ThemeColor::Error)));
        rowLayout->addWidget(due);
        m_outstandingLayout->addWidget(row);
    }

    clearLayout(m_historyLayout);
    if (m_payments.isEmpty()) {
        m_historyLayout->addWidget(label(QStringLiteral("no-payments"),
                                         QStringLiteral("No supplier payments recorded for this branch and financial "
                                                        "year."),
                                         m_history));
        // The history is the last section built, so leaving here skips nothing else. A new section
        // would have to go before this block.
        return;
    }
    auto *historyHeading = new QLabel(QStringLiteral("Payment History"), m_history);
    ThemePalette::applyFont(historyHeading, ThemeFont::CardHeading, true);
    m_historyLayout->addWidget(historyHeading);
    // Walks backwards, so the payment the store returned last stands at the top.
    for (auto it = m_payments.crbegin(); it != m_payments.crend(); ++it) {
        // A copy, because the row's buttons capture it and may be clicked long after this loop; a
        // reference into m_payments would not outlast the next load.
        const QVariantMap payment = *it;
        const Rules::PaymentKind kind = Rules::paymentKind(payment);
        const QString receipt = RowValue::text(payment, QStringLiteral("receipt_number"));
        // These defaults serve an ordinary payment. Refunds and advances replace title, icon and
        // colour together, so the amount further down takes the matching colour.
        QString title = receipt;
        QString icon = QStringLiteral("payment");
        QColor colour = ThemePalette::color(ThemeColor::Success);
        if (kind == Rules::PaymentKind::Refund) {
            title = QStringLiteral("Supplier Refund Received • ") + receipt;
            icon = QStringLiteral("keyboard_return");
            colour = ThemePalette::color(ThemeColor::Primary);
        } else if (kind == Rules::PaymentKind::Advance) {
            title = QStringLiteral("Supplier Advance • ") + receipt;
            icon = QStringLiteral("savings");
            colour = CrmColors::tile(CrmColors::Tile::Purple);
        }
        auto *row = new QWidget(m_history);
        row->setObjectName(QStringLiteral("history-row"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        rowLayout->addWidget(MaterialIcons::label(icon, colour, 22, QString(), row));
        auto *texts = new QVBoxLayout;
        texts->addWidget(label(QStringLiteral("history-title"), title, row));
        auto *subtitle = label(QStringLiteral("history-subtitle"),
                               AppDate::displayStored(payment.value(QStringLiteral("payment_date"))) +
                                   QStringLiteral("  •  ") + RowValue::text(payment, QStringLiteral("payment_mode")),
                               row);
        subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        // Shown without its sign, since the title and icon already tell the kind: a stored refund
        // of -250 reads as 250.
        auto *amount =
            label(QStringLiteral("history-amount"),
                  MoneyText::screen(std::fabs(Lenient::toDouble(payment.value(QStringLiteral("amount"))))), row);
        amount->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colour.name()));
        rowLayout->addWidget(amount);
        auto *view = new QToolButton(row);
        view->setObjectName(QStringLiteral("view-receipt"));
        view->setToolTip(QStringLiteral("View receipt"));
        view->setIcon(MaterialIcons::icon(QStringLiteral("receipt_long"), ThemePalette::color(ThemeColor::Primary)));
        connect(view, &QToolButton::clicked, this, [this, payment] { showReceipt(payment); });
        rowLayout->addWidget(view);
        // A protected payment gets no delete button at all. deletePayment() does not ask again, so
        // this condition is where the page holds it back.
        if (!Rules::isProtected(payment)) {
            auto *remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("delete-payment"));
            remove->setToolTip(QStringLiteral("Delete payment"));
            remove->setIcon(MaterialIcons::icon(QStringLiteral("delete"), ThemePalette::color(ThemeColor::Error)));
            connect(remove, &QToolButton::clicked, this, [this, payment] { deletePayment(payment); });
            rowLayout->addWidget(remove);
        }
        m_historyLayout->addWidget(row);
    }
}

// Brings figures, advance card, date and buttons in line with the members and changes none of
// them, so it can be called after any change. It does not touch the lists, which are left to
// rebuildLists().
void SupplierPaymentPage::refreshView()
{
    m_refresh->setEnabled(!isLoading());
    m_purchasesValue->setText(MoneyText::screen(m_purchasesTotal));
    m_paidValue->setText(MoneyText::screen(m_paidTotal));
    m_dueValue->setText(MoneyText::screen(m_due));
    m_advanceCard->setVisible(m_advance > Money::kTolerance);
    m_advanceValue->setText(MoneyText::screen(m_advance));
    m_dateButton->setText(AppDate::display(m_paymentDate));
    const double selectedDue = m_selected ? purchaseDue(*m_selected) : 0.0;
    // The advance is offered only with a selected bill, and only when both the advance and that
    // bill's due exceed the money tolerance, so a rounding remnant never brings up the button.
    const bool offerAdvance = m_selected && m_advance > Money::kTolerance && selectedDue > Money::kTolerance;
    m_useAdvance->setVisible(offerAdvance);
    // Names the sum that would be applied: an advance of 300 against a due of 1200 offers 300, and
    // against a due of 200 offers 200.
    m_useAdvance->setText(QStringLiteral("USE SUPPLIER ADVANCE ") +
                          MoneyText::screen(std::min(m_advance, selectedDue)));
    for (QWidget *control : std::initializer_list<QWidget *>{m_branchBox, m_yearBox, m_purchaseBox, m_modeBox,
                                                             m_dateButton, m_useAdvance, m_save})
        control->setEnabled(!m_saving);
    m_save->setText(m_saving ? QStringLiteral("SAVING...") : QStringLiteral("SAVE PAYMENT"));
}

// The flag and the controls change together here. A path that sets it must clear it again,
// failures included, or the save button stays disabled.
void SupplierPaymentPage::setSaving(bool saving)
{
    m_saving = saving;
    refreshView();
}

// Refused while saving, because savePayment() stores the payment under m_branch and m_year and
// afterwards looks for it in the same scope. The selection is dropped, as its bill belongs to the
// scope being left.
void SupplierPaymentPage::setBranch(const QString &branch)
{
    if (m_saving)
        return;
    m_branch = branch;
    m_branchBox->setCurrentText(branch);
    m_selected.reset();
    loadData();
}

void SupplierPaymentPage::setFinancialYear(const QString &year)
{
    if (m_saving)
        return;
    m_year = year;
    m_yearBox->setCurrentText(year);
    m_selected.reset();
    loadData();
}

// Takes a position in outstandingPurchases(), the order in which the combo box was filled. A row
// outside it, such as -1, clears the selection and the offered amount.
void SupplierPaymentPage::selectPurchase(int row)
{
    const QList<QVariantMap> outstanding = outstandingPurchases();
    // The bill's due is only a default: clicking or tabbing into the field
    // selects it, so what the user types replaces it.
    if (row < 0 || row >= outstanding.size()) {
        m_selected.reset();
        m_amountDefault->offerDefault(QString());
    } else {
        m_selected = outstanding.at(row);
        const double due = purchaseDue(*m_selected);
        m_amountDefault->offerDefault(due > 0 ? MoneyText::fixed2(due) : QString());
    }
    // Keeps the box in step when the call does not come from the box itself.
    m_purchaseBox->setCurrentIndex(m_selected ? row : -1);
    refreshView();
}

void SupplierPaymentPage::pickDate()
{
    const std::optional<QDate> day = DatePickerDialog::pick(this, QStringLiteral("Payment Date"), m_paymentDate.date(),
                                                            QDate(2020, 1, 1), QDate(2100, 1, 1));
    if (!day)
        return;
    // Only the day changes and the time of day stays: a page opened at 14:30 with 3 May picked
    // stores 3 May, 14:30.
    m_paymentDate = QDateTime(*day, m_paymentDate.time());
    refreshView();
}

void SupplierPaymentPage::showError(const QString &text)
{
    SnackBar::showError(this, text);
}

// Checks the amount in whole paise, first against the supplier's due and then against the selected
// bill's, stores the payment, reloads, and shows the stored receipt. Nothing is written until all
// the checks have passed, and the form is cleared only after the new row has been found.
void SupplierPaymentPage::savePayment()
{
    if (m_saving)
        return;
    bool ok = false;
    double amount = m_amount->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(amount))
        amount = 0.0;
    // Whole paise against the due, with one paisa of tolerance.
    const qint64 amountPaise = Money::toPaise(amount);
    if (amountPaise <= 0) {
        showError(QStringLiteral("Please enter a valid payment amount."));
        return;
    }
    if (m_due <= 0) {
        showError(QStringLiteral("This supplier has no outstanding due."));
        return;
    }
    // With a due of 500.00, which is 50000 paise, 500.01 is still accepted and 500.02 is refused.
    if (amountPaise > Money::toPaise(m_due) + 1) {
        showError(QStringLiteral("Payment cannot be greater than supplier due ") + MoneyText::screen(m_due) +
                  QLatin1Char('.'));
        return;
    }
    std::optional<qint64> billId;
    if (m_selected) {
        // The bill can owe less than the supplier does as a whole. With a supplier due of 1000 and
        // a bill due of 400, a payment of 700 passes the check above and is refused here. Without
        // a selected bill, billId stays empty and the payment is tied to none.
        const double purchaseDueAmount = purchaseDue(*m_selected);
        if (purchaseDueAmount <= 0) {
            showError(QStringLiteral("Selected purchase has no outstanding balance."));
            return;
        }
        if (amountPaise > Money::toPaise(purchaseDueAmount) + 1) {
            showError(QStringLiteral("Payment cannot be greater than selected purchase due ") +
                      MoneyText::screen(purchaseDueAmount) + QLatin1Char('.'));
            return;
        }
        billId = Lenient::toInt(m_selected->value(QStringLiteral("id")));
    }
    QPointer<SupplierPaymentPage> self(this);
    // Set before the first database call and held until the saved dialog closes, so neither the
    // save button nor the scope boxes can start anything in between.
    setSaving(true);
    try {
        SupplierPaymentStore store(m_database);
        SupplierPaymentStore::Payment payment;
        // Taken from the paise that were checked, not from the typed number, so the stored amount
        // is the one the limits were applied to.
        payment.amount = Money::fromPaise(amountPaise);
        payment.branch = m_branch;
        payment.financialYear = m_year;
        payment.notes = m_notes->toPlainText().trimmed();
        payment.paymentDate = databaseDate(m_paymentDate);
        payment.paymentMode = m_modeBox->currentText();
        payment.purchaseBillId = billId;
        payment.receiptNumber = store.generateSupplierPaymentReceiptNumber();
        payment.referenceNumber = m_reference->text().trimmed();
        payment.supplierId = supplierId();
        const qint64 id = store.insertSupplierPayment(payment);
        if (id < 1)
            throw StateError(QStringLiteral("Payment could not be saved."));
        // Has to be worked out before loadData(), which replaces m_due with a figure that already
        // includes this payment. A due of 1000 less 400 gives 600 here; taken after the reload,
        // the 400 would be subtracted twice and give 200.
        const double remaining = std::max(0.0, Money::roundPaise(m_due - payment.amount));
        loadData();
        // The receipt shows the row as stored: its number may differ from the
        // preview when another payment took that one meanwhile.
        QVariantMap receipt;
        // The new row is found by its id. It is in m_payments because it was stored under the same
        // branch and year that loadData() reads.
        for (const QVariantMap &row : std::as_const(m_payments)) {
            if (RowValue::integer(row, QStringLiteral("id")) == id)
                receipt = row;
        }
        if (receipt.isEmpty())
            throw StateError(QStringLiteral("Payment could not be saved."));
        m_amount->clear();
        m_reference->clear();
        m_notes->clear();
        // loadData() keeps a bill selected if it still owes something after a part payment. The
        // form starts afresh instead, so the selection is dropped and the lists are rebuilt to
        // clear the combo box too.
        m_selected.reset();
        rebuildLists();
        refreshView();
        showPaymentSaved(receipt, payment.amount, remaining);
    } catch (const std::exception &error) {
        // The saved dialog runs its own event loop, during which the page may be destroyed, so
        // self is asked before the page is touched again here and below.
        if (self)
            showError(ScreenFailure::text(QStringLiteral("Could not save supplier payment: "), error));
    }
    if (self)
        setSaving(false);
}

// Shows the outcome and lets the user print or save the receipt. The buttons only end the dialog
// with a code, and the receipt work starts after exec() has returned, when the dialog is no longer
// open.
void SupplierPaymentPage::showPaymentSaved(const QVariantMap &receipt, double amount, double remaining)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("payment-saved-dialog"));
    dialog.setWindowTitle(QStringLiteral("Payment Saved"));
    dialog.setMinimumWidth(ThemePalette::kNarrowDialogWidth);
    auto *layout = new QVBoxLayout(&dialog);
    auto *title = new QHBoxLayout;
    title->addWidget(MaterialIcons::label(QStringLiteral("check_circle"), ThemePalette::color(ThemeColor::Success), 26,
                                          QString(), &dialog));
    auto *heading = new QLabel(QStringLiteral("Payment Saved"), &dialog);
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    title->addWidget(heading, 1);
    layout->addLayout(title);
    layout->addWidget(label(QStringLiteral("saved-receipt"),
                            QStringLiteral("Receipt No: ") + RowValue::text(receipt, QStringLiteral("receipt_number")),
                            &dialog));
    layout->addWidget(
        label(QStringLiteral("saved-paid"), QStringLiteral("Paid: ") + MoneyText::screen(amount), &dialog));
    layout->addWidget(label(QStringLiteral("saved-remaining"),
                            QStringLiteral("Remaining Due: ") + MoneyText::screen(remaining), &dialog));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *print = new QPushButton(QStringLiteral("Print"), &dialog);
    print->setObjectName(QStringLiteral("saved-print"));
    auto *save = new QPushButton(QStringLiteral("Save PDF"), &dialog);
    save->setObjectName(QStringLiteral("saved-save-pdf"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ButtonRoles::set(ok, ButtonRole::Primary);
    ok->setObjectName(QStringLiteral("saved-ok"));
    FilledButton::apply(ok, ThemeColor::Primary);
    // Keeps Enter on OK: an auto-default button takes over the Enter key once it has the focus.
    print->setAutoDefault(false);
    save->setAutoDefault(false);
    ok->setDefault(true);
    buttons->addWidget(print);
    buttons->addWidget(save);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Starts at 2 because QDialog uses 0 for Rejected and 1 for Accepted. OK returns 1, and Escape
    // or closing the window returns 0; both leave without printing or saving.
    enum Choice { None = 0, Print = 2, Save = 3 };
    connect(print, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(Print); });
    connect(save, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(Save); });
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QPointer<SupplierPaymentPage> self(this);
    const int choice = dialog.exec();
    if (!self)
        return;
    if (choice == Print)
        m_receipt->print(receipt);
    else if (choice == Save)
        m_receipt->savePdf(receipt);
}

// Moves part of the supplier's advance onto the selected bill after the user has agreed. The
// amount is fixed before the question, so the sum the user confirms is the sum handed to the
// store.
void SupplierPaymentPage::applySupplierAdvance()
{
    if (m_saving)
        return;
    if (!m_selected) {
        showError(QStringLiteral("Select an outstanding Purchase Bill first."));
        return;
    }
    const QVariant idValue = m_selected->value(QStringLiteral("id"));
    const qint64 billId = Lenient::toInt(idValue);
    // Ids below 1 are refused as well as absent ones, before the store is asked to change
    // anything.
    if (!Lenient::isPresent(idValue) || billId <= 0) {
        showError(QStringLiteral("Selected Purchase Bill is invalid."));
        return;
    }
    const double due = purchaseDue(*m_selected);
    // The smaller of the two: a due of 1200 with an advance of 300 applies 300, and a due of 200
    // applies 200 and leaves 100 of the advance.
    const double amount = due <= m_advance ? due : m_advance;
    if (amount <= Money::kTolerance) {
        showError(QStringLiteral("No Supplier Advance is available."));
        return;
    }
    const QVariant number = m_selected->value(QStringLiteral("purchase_number"));
    const QString numberText = Lenient::isPresent(number) && !number.toString().isEmpty()
                                   ? number.toString()
                                   : QStringLiteral("this Purchase Bill");
    QPointer<SupplierPaymentPage> self(this);
    // A refusal ends here with nothing changed. The page is asked for as well, since it may go
    // while the question is open.
    if (!ConfirmDialog::ask(this, QStringLiteral("Use Supplier Advance?"),
                            QStringLiteral("Apply %1 Supplier Advance to %2?\n\nNo Cash/Bank movement will be created.")
                                .arg(MoneyText::screen(amount), numberText),
                            QStringLiteral("CANCEL"), QStringLiteral("USE ADVANCE")) ||
        !self)
        return;
    setSaving(true);
    try {
        // The message shows the sum the store reports back, not the one requested.
        const double applied =
            SupplierPaymentStore(m_database).applySupplierAdvanceToPurchase(billId, supplierId(), amount);
        SnackBar::showSuccess(this, MoneyText::screen(applied) + QStringLiteral(" Supplier Advance applied."));
        // Dropped before the reload, which would otherwise look the bill up again and keep it
        // selected if part of its due remains.
        m_selected.reset();
        loadData();
    } catch (const std::exception &error) {
        if (self)
            showError(ScreenFailure::text(QStringLiteral("Could not apply Supplier Advance: "), error));
    }
    if (self)
        setSaving(false);
}

// Asks first, then deletes by id and reloads, so the bill's due and the totals count without the
// payment. The reload replaces the row whose button was clicked, which is why clearLayout() defers
// the deletion of its widgets.
void SupplierPaymentPage::deletePayment(const QVariantMap &payment)
{
    const QVariant idValue = payment.value(QStringLiteral("id"));
    if (!Lenient::isPresent(idValue)) {
        showError(QStringLiteral("Invalid payment record."));
        return;
    }
    QPointer<SupplierPaymentPage> self(this);
    if (!ConfirmDialog::ask(this, QStringLiteral("Delete Payment?"),
                            QStringLiteral("Delete payment %1 for %2?")
                                .arg(RowValue::text(payment, QStringLiteral("receipt_number")),
                                     MoneyText::screen(Lenient::toDouble(payment.value(QStringLiteral("amount"))))),
                            QStringLiteral("Cancel"), QStringLiteral("Delete")) ||
        !self)
        return;
    try {
        const int deleted = SupplierPaymentStore(m_database).deleteSupplierPayment(Lenient::toInt(idValue));
        if (!self)
            return;
        // Zero rows means the payment was gone before this call. The reload below runs in that
        // case too, since the row on screen is out of date.
        if (deleted == 0)
            showError(QStringLiteral("Payment was already deleted."));
        else
            SnackBar::showSuccess(this, QStringLiteral("Payment deleted successfully."));
        loadData();
    } catch (const std::exception &error) {
        if (self)
            showError(ScreenFailure::text(QStringLiteral("Could not delete payment: "), error));
    }
}

void SupplierPaymentPage::showReceipt(const QVariantMap &payment)
{
    m_receipt->show(payment);
}

} // namespace erp

#include "moc_supplier_payment_page.cpp"
