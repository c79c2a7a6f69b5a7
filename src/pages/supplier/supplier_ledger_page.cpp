/*
 * Shows what a supplier is owed: totals, due or advance, return and settlement histories, and the
 * list of purchase bills. load() reads bills, payments and settlements into local variables,
 * copies them to the members once everything has succeeded, and then has the model, the histories
 * and the labels redrawn from those members. A generation number from LiveDataRefreshState makes
 * an outdated load drop its result. From here the user can open a bill's details or go on to the
 * payment page, and both start from data already held in memory.
 */
#include "pages/supplier/supplier_ledger_page.h"

#include "database/accounts/payment_settlement_store.h"
#include "database/purchases/purchase_bill_store.h"
#include "database/purchases/supplier_payment_store.h"
#include "models/purchases/purchase_bill_history_rules.h"
#include "models/purchases/supplier_account_rules.h"
#include "models/returns/return_rules.h"
#include "pages/supplier/supplier_cards.h"
#include "pages/supplier/supplier_ledger_card.h"
#include "pages/supplier/supplier_payment_page.h"
#include "pages/supplier/supplier_purchase_details_dialog.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/app_bar.h"
#include "widgets/card_list_view.h"
#include "widgets/crm_colors.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/paged_table_model.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

using Rules = SupplierAccountRules;

QFrame *card(const QString &name, QWidget *parent, const QColor &border = {})
{
    return SupplierCards::card(name, parent, border);
}

QLabel *rowLabel(const QString &name, const QString &text, QWidget *parent)
{
    return SupplierCards::label(name, text, parent);
}

// An expandable card: a header button that shows or hides its rows, open
// when `expanded` holds its name (and kept there while it is open).
QWidget *expandable(const QString &name, const QString &title, const QString &subtitle, const QString &icon,
                    QWidget *parent, QVBoxLayout **rows, QSet<QString> &expanded)
{
    // The caller receives the row layout through `rows` and fills it afterwards. The set is
    // captured by reference in the toggle handler, so it must outlive the card. Here it is the
    // page's m_expanded, which lets a section stay open when rebuildHistories() replaces its
    // widgets.
    auto *frame = card(name, parent);
    auto *layout = new QVBoxLayout(frame);
    auto *header = new QToolButton(frame);
    header->setObjectName(name + QStringLiteral("-toggle"));
    header->setCheckable(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setIcon(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::Primary)));
    header->setText(subtitle.isEmpty() ? title : title + QLatin1Char('\n') + subtitle);
    header->setAutoRaise(true);
    layout->addWidget(header);
    auto *body = new QWidget(frame);
    body->setObjectName(name + QStringLiteral("-rows"));
    *rows = new QVBoxLayout(body);
    (*rows)->setContentsMargins(ThemePalette::kSpaceSmall, 0, 0, 0);
    // Hidden explicitly because setChecked(false) on a button that is already unchecked emits no
    // signal, so the handler would not hide the rows.
    body->setVisible(false);
    // The body is the context object, so the connection ends when the body is deleted.
    QObject::connect(header, &QToolButton::toggled, body, [body, name, &expanded](bool open) {
        body->setVisible(open);
        if (open)
            expanded.insert(name);
        else
            expanded.remove(name);
    });
    // Must come after the connect: checking the button emits toggled, and that signal is what
    // shows the rows of a section that was open before.
    header->setChecked(expanded.contains(name));
    layout->addWidget(body);
    return frame;
}

} // namespace

SupplierLedgerPage::SupplierLedgerPage(SessionContext &session, Database &database, PageStack *stack,
                                       const QVariantMap &supplier, OfflineSyncController *sync, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_supplier(supplier)
{
    setObjectName(QStringLiteral("supplier-ledger-page"));
    // The model keeps no source of its own but asks for slices of m_purchases. mid() returns a
    // shorter or empty list past the end, so the callback needs no range check. After m_purchases
    // changes, the model has to be reloaded.
    m_model = new PagedTableModel(
        {{QStringLiteral("purchase_number"), QStringLiteral("Purchase")}},
        [this](int offset, int limit) { return m_purchases.mid(offset, limit); }, 100, this);
    // The order is fixed: the list view built here needs m_model, and load() needs both the
    // widgets and m_live.
    buildUi();
    m_live = new LiveDataRefreshState(this, sync, [this] { return load(); });
    load();
}

SupplierLedgerPage::~SupplierLedgerPage() = default;

// Builds one captioned amount and stores its value label in the member that matches `name`. Any
// name other than "opening" or "purchases" lands in m_paidValue, so a fourth figure needs its own
// branch or it would take over the paid label.
QWidget *SupplierLedgerPage::figureCard(const QString &name, const QString &label, const QColor &colour)
{
    auto *frame = card(QStringLiteral("figure-") + name, this);
    auto *layout = new QVBoxLayout(frame);
    auto *caption = new QLabel(label, frame);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    auto *value = new QLabel(frame);
    value->setObjectName(QStringLiteral("ledger-") + name);
    ThemePalette::applyFont(value, ThemeFont::CardHeading, true);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    layout->addWidget(caption);
    layout->addWidget(value);
    if (name == QLatin1String("opening"))
        m_openingValue = value;
    else if (name == QLatin1String("purchases"))
        m_purchasesValue = value;
    else
        m_paidValue = value;
    return frame;
}

// Creates the widgets once; later changes go through refreshView() and rebuildHistories(). The
// content widget is the parent of most parts, and the figure cards, created under the page, move
// to it when their layout is added.
void SupplierLedgerPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *bar = new AppBar(QStringLiteral("Supplier Ledger"), this);
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(QStringLiteral("refresh-ledger"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_refresh, &QToolButton::clicked, this, [this] { load(); });
    bar->addAction(m_refresh);
    outer->addWidget(bar);

    // Wraps the scrolling content so that the page can switch between loading, error and content.
    // Its retry signal runs the same load() as the refresh button.
    m_body = new LoadState(this);
    connect(m_body, &LoadState::retryRequested, this, [this] { load(); });
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("ledger-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    layout->setSpacing(ThemePalette::kSpaceMedium);

    // The supplier as the master listed it; never read again here.
    layout->addWidget(SupplierCards::header(m_supplier, content, true));

    auto *figures = new QHBoxLayout;
    figures->addWidget(
        figureCard(QStringLiteral("opening"), QStringLiteral("Opening"), CrmColors::tile(CrmColors::Tile::Orange)), 1);
    figures->addWidget(
        figureCard(QStringLiteral("purchases"), QStringLiteral("Purchases"), ThemePalette::color(ThemeColor::Primary)),
        1);
    figures->addWidget(
        figureCard(QStringLiteral("paid"), QStringLiteral("Paid"), ThemePalette::color(ThemeColor::Success)), 1);
    layout->addLayout(figures);

    // A plain frame and not card(), because refreshView() sets its whole style each time depending
    // on the due. The object name must stay the same as the selector used there.
    m_dueCard = new QFrame(content);
    m_dueCard->setObjectName(QStringLiteral("due-card"));
    auto *dueLayout = new QHBoxLayout(m_dueCard);
    auto *dueCaption = new QLabel(QStringLiteral("Supplier Due"), m_dueCard);
    ThemePalette::applyFont(dueCaption, ThemeFont::CardHeading, true);
    m_dueValue = new QLabel(m_dueCard);
    m_dueValue->setObjectName(QStringLiteral("ledger-due"));
    ThemePalette::applyFont(m_dueValue, ThemeFont::MetricValue, true);
    dueLayout->addWidget(dueCaption, 1);
    dueLayout->addWidget(m_dueValue);
    layout->addWidget(m_dueCard);

    const QColor purple = CrmColors::tile(CrmColors::Tile::Purple);
    m_advanceCard = card(QStringLiteral("advance-card"), content, purple);
    auto *advanceLayout = new QHBoxLayout(m_advanceCard);
    auto *advanceTexts = new QVBoxLayout;
    auto *advanceCaption = new QLabel(QStringLiteral("Supplier Advance"), m_advanceCard);
    advanceCaption->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(purple.name()));
    advanceTexts->addWidget(advanceCaption);
    advanceTexts->addWidget(
        new QLabel(QStringLiteral("Available to adjust against a future Purchase Bill."), m_advanceCard));
    advanceLayout->addLayout(advanceTexts, 1);
    m_advanceValue = new QLabel(m_advanceCard);
    m_advanceValue->setObjectName(QStringLiteral("ledger-advance"));
    ThemePalette::applyFont(m_advanceValue, ThemeFont::MetricValue, true);
    m_advanceValue->setStyleSheet(QStringLiteral("color: %1;").arg(purple.name()));
    advanceLayout->addWidget(m_advanceValue);
    layout->addWidget(m_advanceCard);

    // A container of its own, so that rebuildHistories() can empty its layout without touching the
    // widgets around it.
    m_histories = new QWidget(content);
    m_historyLayout = new QVBoxLayout(m_histories);
    m_historyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_histories);

    m_pay = new QPushButton(QStringLiteral("PAY SUPPLIER"), content);
    m_pay->setObjectName(QStringLiteral("pay-supplier"));
    m_pay->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; padding: 10px; border-radius: 6px; "
                                        "font-weight: bold; } QPushButton:disabled { background: %3; }")
                             .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary),
                                  ThemePalette::css(ThemeColor::TextMuted)));
    connect(m_pay, &QPushButton::clicked, this, [this] { openPaymentPage(); });
    layout->addWidget(m_pay);

    auto *heading = new QLabel(QStringLiteral("Purchase Transactions"), content);
    ThemePalette::applyFont(heading, ThemeFont::FormHeading, true);
    layout->addWidget(heading);
    m_noPurchases = new QLabel(QStringLiteral("No purchase transactions found."), content);
    m_noPurchases->setObjectName(QStringLiteral("no-purchases"));
    layout->addWidget(m_noPurchases);
    m_list = new CardListView(SupplierLedgerCard::description(), m_model, QStringLiteral("purchase-list"), content);
    m_list->setMinimumHeight(320);
    // The row number leads to the bill through purchaseAt(). The second argument of the signal is
    // ignored, so any action on a card opens the details.
    connect(m_list, &CardListView::actionRequested, this, [this](int row, int) { showPurchaseDetails(row); });
    layout->addWidget(m_list, 1);
    scroll->setWidget(content);
    m_body->setContent(scroll);
    outer->addWidget(m_body, 1);
    // Has to be last, since it writes to nearly all the widgets created above. It gives the labels
    // and visibility a valid state before the first load.
    refreshView();
}

double SupplierLedgerPage::dueAmount() const
{
    return Rules::dueAmount(m_opening, m_purchasesTotal, m_paidTotal);
}

double SupplierLedgerPage::advanceAmount() const
{
    return Rules::advanceAmount(m_opening, m_purchasesTotal, m_paidTotal);
}

// Reads the ledger on the calling thread and returns a future that is already finished, which is
// the form the live refresh callback expects. Failures do not reach the caller through the future:
// they are caught here and shown in the page body.
QFuture<void> SupplierLedgerPage::load()
{
    const int generation = m_live->beginLiveLoad();
    // A refresh in the background skips this block and leaves the current content on screen while
    // it reads. Other loads show the loading state, but only if no newer load has begun by the
    // time the sync request returns.
    if (!m_live->isRefreshing()) {
        m_live->requestBackgroundSync();
        if (m_live->isLatestLiveLoad(generation)) {
            m_body->showLoading();
            refreshView();
        }
    }
    try {
        const qint64 supplierId = Lenient::toInt(m_supplier.value(QStringLiteral("id")));
        // Everything is gathered in locals first. If a later query throws, the members still hold
        // the previous complete set and not a mixture of old and new.
        QList<QVariantMap> purchases;
        QList<QVariantMap> settlements;
        double purchasesTotal = 0.0;
        double paidTotal = 0.0;
        // Without a positive id no query is run. The lists and sums stay empty, yet the opening
        // balance from the supplier row still counts towards the due.
        if (supplierId > 0) {
            for (const QVariantMap &bill : PurchaseBillStore(m_database).getSupplierPurchaseBills(supplierId)) {
                // A cancelled bill is left out of both the list and the sum, and its returns do
                // not appear in the return history either, as that is built from the same list.
                if (PurchaseBillHistoryRules::isCancelled(bill))
                    continue;
                purchases.append(bill);
                // The net total is preferred to the gross one. A bill with grand_total 1000 and
                // net_total 800 adds 800 to the purchases figure, while its card in the list still
                // shows 1000, so the cards need not add up to the figure above them.
                const QVariant net = bill.value(QStringLiteral("net_total"));
                purchasesTotal +=
                    Lenient::toDouble(Lenient::isPresent(net) ? net : bill.value(QStringLiteral("grand_total")));
            }
            for (const QVariantMap &payment : SupplierPaymentStore(m_database).getSupplierPayments(supplierId))
                paidTotal += Lenient::toDouble(payment.value(QStringLiteral("amount")));
            settlements =
                PaymentSettlementStore(m_database).getPaymentSettlementAudit(supplierId, QStringLiteral("SUPPLIER"));
        }
        // A newer load has taken over, so this result is thrown away before any member or widget
        // is changed.
        if (!m_live->isLatestLiveLoad(generation))
            return QtFuture::makeReadyFuture();
        m_purchases = purchases;
        m_settlements = settlements;
        // Taken from the row passed to the constructor, so a balance edited elsewhere does not
        // show up on refresh.
        m_opening = Lenient::toDouble(m_supplier.value(QStringLiteral("opening_balance")));
        // Rounded once after summing, which removes the tiny errors that adding doubles leaves:
        // 0.1 + 0.2 is not exactly 0.3 until it is rounded.
        m_purchasesTotal = Money::roundPaise(purchasesTotal);
        m_paidTotal = Money::roundPaise(paidTotal);
        // Leaving the loading state comes before refreshView(), which enables the refresh button
        // according to this state. The model is reloaded after m_purchases was replaced, because
        // its callback reads from that list.
        m_body->showContent();
        m_model->reload();
        rebuildHistories();
        refreshView();
    } catch (const std::exception &error) {
        // An outdated load stays silent about its failure too. For the latest one, refreshView()
        // enables the refresh button again, as the body now shows an error and is no longer
        // loading.
        if (m_live->isLatestLiveLoad(generation)) {
            m_body->showErrorText(ScreenFailure::text(QStringLiteral("Could not load supplier ledger: "), error));
            refreshView();
        }
    }
    return QtFuture::makeReadyFuture();
}

// One title for each loaded record in the same order, not cut to the number of rows that the
// history displays.
QStringList SupplierLedgerPage::settlementTitles() const
{
    QStringList titles;
    for (const QVariantMap &row : m_settlements)
        titles.append(Rules::settlementTitle(RowValue::text(row, QStringLiteral("settlement_type"))));
    return titles;
}

// Discards both history sections and builds them again from m_purchases and m_settlements. A
// section without records is not created at all, and m_expanded brings back the open ones.
void SupplierLedgerPage::rebuildHistories()
{
    // takeAt() hands over only the layout item. The widget it refers to still belongs to
    // m_histories and has to be deleted separately, or the old cards would stay behind the new
    // ones.
    while (QLayoutItem *item = m_historyLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QVBoxLayout *rows = nullptr;
    QList<QVariantMap> returns;
    // Return notes travel inside their bills under "_returns". A bill without that key yields an
    // empty list and adds nothing, so the notes come out in the order of the bills.
    for (const QVariantMap &bill : std::as_const(m_purchases)) {
        for (const QVariant &note : bill.value(QStringLiteral("_returns")).toList())
            returns.append(note.toMap());
    }
    if (!returns.isEmpty()) {
        m_historyLayout->addWidget(expandable(QStringLiteral("return-history"),
                                              QStringLiteral("Purchase Return History"), {},
                                              QStringLiteral("assignment_return"), m_histories, &rows, m_expanded));
        for (const QVariantMap &note : std::as_const(returns)) {
            // These columns hold whole paise, unlike the settlement amounts below, which are read
            // as rupees. 12550 paise become 125.5 before they are formatted.
            const auto paise = [&](const char *key) {
                return MoneyText::screen(Money::fromPaise(RowValue::integer(note, QString::fromLatin1(key))));
            };
            auto *line = new QWidget(m_histories);
            line->setObjectName(QStringLiteral("return-row"));
            auto *lineLayout = new QHBoxLayout(line);
            lineLayout->setContentsMargins(0, 2, 0, 2);
            lineLayout->addWidget(rowLabel(QStringLiteral("return-text"),
                                           ReturnRules::noteNumber(note.value(QStringLiteral("note_number")),
                                                                   note.value(QStringLiteral("id"))) +
                                               QStringLiteral(" • ") +
                                               RowValue::text(note, QStringLiteral("source_number")) +
                                               QLatin1Char('\n') + RowValue::text(note, QStringLiteral("reason")) +
                                               QLatin1Char('\n') + QStringLiteral("Credit: ") + paise("credit_paise") +
                                               QStringLiteral(" • Refund received: ") + paise("refund_paise"),
                                           line),
                                  1);
            lineLayout->addWidget(rowLabel(QStringLiteral("return-value"), paise("total_paise"), line));
            rows->addWidget(line);
        }
    }
    if (!m_settlements.isEmpty()) {
        // The subtitle counts all records, while the loop below adds rows for only the first
        // kSettlementsShown, so the count can be higher than the number of rows.
        m_historyLayout->addWidget(expandable(QStringLiteral("settlement-history"),
                                              QStringLiteral("Payment Settlement History"),
                                              QStringLiteral("%1 settlement record(s)").arg(m_settlements.size()),
                                              QStringLiteral("history"), m_histories, &rows, m_expanded));
        for (const QVariantMap &row : m_settlements.mid(0, kSettlementsShown)) {
            // Starts with the date, or "-" without one, and adds source and reference each with
            // its own separator, so a missing part leaves no stray bullet.
            QString subtitle =
                AppDate::displayStored(row.value(QStringLiteral("settlement_date")), QStringLiteral("-"));
            const QString source = RowValue::text(row, QStringLiteral("source_number"));
            if (!source.isEmpty())
                subtitle += QStringLiteral("  •  ") + source;
            // Trimmed first, so a reference made up of spaces counts as missing.
            const QString reference = RowValue::trimmedText(row, QStringLiteral("reference_number"));
            if (!reference.isEmpty())
                subtitle += QStringLiteral("  •  ") + reference;
            auto *line = new QWidget(m_histories);
            line->setObjectName(QStringLiteral("settlement-row"));
            auto *lineLayout = new QHBoxLayout(line);
            lineLayout->setContentsMargins(0, 2, 0, 2);
            lineLayout->addWidget(
                rowLabel(QStringLiteral("settlement-text"),
                         Rules::settlementTitle(RowValue::text(row, QStringLiteral("settlement_type"))) +
                             QLatin1Char('\n') + subtitle,
                         line),
                1);
            auto *amount = rowLabel(QStringLiteral("settlement-amount"),
                                    MoneyText::screen(Lenient::toDouble(row.value(QStringLiteral("amount")))), line);
            QFont bold = amount->font();
            bold.setBold(true);
            amount->setFont(bold);
            lineLayout->addWidget(amount);
            rows->addWidget(line);
        }
    }
}

// Brings the widgets into line with the members without reading the database, so it can be called
// at any time once buildUi() has created them. load() calls it when loading starts, after success
// and after a failure.
void SupplierLedgerPage::refreshView()
{
    m_openingValue->setText(MoneyText::screen(m_opening));
    m_purchasesValue->setText(MoneyText::screen(m_purchasesTotal));
    m_paidValue->setText(MoneyText::screen(m_paidTotal));
    const double due = dueAmount();
    // Decides the colour of the due card and whether payment is possible: the error colour for
    // anything above zero, the success colour otherwise.
    const bool owing = due > 0;
    const QColor tone = ThemePalette::color(owing ? ThemeColor::Error : ThemeColor::Success);
    QColor tint = tone;
    // An alpha of 28 out of 255 is about 11 percent, a faint wash of the same colour that is used
    // solid for the border and the amount.
    tint.setAlpha(28);
    m_dueCard->setStyleSheet(QStringLiteral("QFrame#due-card { background: rgba(%1, %2, %3, %4); border: 1px solid %5; "
                                            "border-radius: 10px; }")
                                 .arg(tint.red())
                                 .arg(tint.green())
                                 .arg(tint.blue())
                                 .arg(tint.alpha())
                                 .arg(tone.name()));
    m_dueValue->setText(MoneyText::screen(due));
    m_dueValue->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
    m_dueValue->setProperty("owing", owing);
    const double advance = advanceAmount();
    // Needs more than the money tolerance, so a rounding remainder does not bring up the advance
    // card.
    m_advanceCard->setVisible(advance > Money::kTolerance);
    m_advanceValue->setText(MoneyText::screen(advance));
    // The same condition as the check at the start of openPaymentPage(), so keep the two in step.
    m_pay->setEnabled(owing);
    const bool empty = m_purchases.isEmpty();
    m_noPurchases->setVisible(empty);
    m_list->setVisible(!empty);
    // Pulls in the first rows when the model has none yet but could fetch some. The test for zero
    // rows keeps repeated calls of this method from loading further pages.
    if (!empty && m_model->rowCount() == 0 && m_model->canFetchMore({}))
        m_model->fetchMore({});
    m_refresh->setEnabled(!isLoading());
}

// Derived from the body and not from a flag of its own, so the body's state must be switched
// before refreshView() is called.
bool SupplierLedgerPage::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

void SupplierLedgerPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

void SupplierLedgerPage::showPurchaseDetails(int row)
{
    const QVariantMap bill = purchaseAt(row);
    // An empty map means there is no bill for this row, and the click is ignored.
    if (bill.isEmpty())
        return;
    Rows items;
    try {
        items = PurchaseBillStore(m_database).getPurchaseBillItems(RowValue::integer(bill, QStringLiteral("id")));
    } catch (const std::exception &error) {
        SnackBar::showError(this, ScreenFailure::text(QStringLiteral("Could not load purchase details: "), error));
        return;
    }
    // The dialog works on this method's own copies of the bill and its items, so a reload of the
    // ledger while it is open does not alter what it shows. exec() returns when the user closes
    // it.
    SupplierPurchaseDetailsDialog dialog(bill, items, this);
    dialog.exec();
}

void SupplierLedgerPage::openPaymentPage()
{
    // Repeated here although the button is disabled without a due, because the method can also be
    // called directly.
    if (dueAmount() <= 0) {
        SnackBar::showMessage(this, QStringLiteral("This supplier has no outstanding due."), 4000);
        return;
    }
    // Without a page stack there is nowhere to put the payment page, so nothing happens.
    if (!m_stack)
        return;
    try {
        // The print dialog is set before the page is pushed, so the page has it from the moment it
        // is shown. An exception while the page is being created is shown as a message and the
        // ledger stays in place.
        auto *page = new SupplierPaymentPage(m_session, m_database, m_stack, m_supplier);
        page->setPrintDialog(m_printDialog);
        // The live refresh reloads the ledger when the payment page closes.
        m_stack->push(page);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, error);
    }
}

} // namespace erp

#include "moc_supplier_ledger_page.cpp"
