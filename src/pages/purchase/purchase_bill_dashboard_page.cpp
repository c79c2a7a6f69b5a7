/*
 * Shows the purchase history of one period: three figures above a list of bill cards, with a title
 * bar leading to the related pages. A load reads the figures in the background; their answer then
 * reloads the paged list, fills the labels and chooses between the cards and the empty text.
 * Figures and list build their filter from the same method, so they cover the same period and
 * branch. Clicks on cards come through the delegate as row numbers and end in viewing, editing or
 * cancelling. After a cancellation, and after most pages opened from here close, the data is
 * loaded again.
 */
#include "pages/purchase/purchase_bill_dashboard_page.h"

#include "database/purchases/purchase_bill_cancellation.h"
#include "models/purchases/purchase_bill_history_rules.h"
#include "models/returns/return_kind.h"
#include "pages/purchase/purchase_bill_card.h"
#include "pages/purchase/purchase_bill_page.h"
#include "pages/purchase/purchase_bill_view_dialog.h"
#include "pages/purchase/purchase_order_page.h"
#include "pages/returns/return_history_page.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/background_read.h"
#include "widgets/cancellation_guard.h"
#include "widgets/cancelled_payment_settlement_dialog.h"
#include "widgets/card_list_delegate.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/paged_table_model.h"
#include "widgets/screen_failure.h"
#include "widgets/segmented_choice.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <any>
#include <exception>

namespace erp {

namespace {

using Rules = PurchaseBillHistoryRules;

// One title button. The name serves as object name and as the key in m_titleButtons; the wide text
// is dropped when the window is narrow, which leaves the icon and the tooltip.
struct TitleAction {
    const char *name;
    const char *wideText;
    const char *tooltip;
    const char *icon;
};

// The order here is the order in the bar, left to right. The names are repeated where
// buildTitleBar connects the clicks, so a renamed entry must be changed there too, or its lookup
// finds no button.
constexpr TitleAction kTitleActions[] = {
    {"purchase-orders", "PURCHASE ORDERS", "Purchase Orders", "assignment"},
    {"purchase-return", "PURCHASE RETURN", "Purchase Return", "assignment_return"},
    {"supplier-master", "SUPPLIER MASTER", "Supplier Master", "local_shipping"},
    {"add-purchase-bill", "ADD PURCHASE BILL", "Add Purchase Bill", "add"},
};

// Ends in a colon and a space because the cause is appended directly.
const QString kLoadFailed = QStringLiteral("Could not load purchase bills: ");

} // namespace

// load() comes last because it uses the widgets made by buildUi as well as m_read and m_live.
PurchaseBillDashboardPage::PurchaseBillDashboardPage(SessionContext &session, Database &database, PageStack *stack,
                                                     OfflineSyncController *sync, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_store(database)
{
    setObjectName(QStringLiteral("purchase-bill-dashboard-page"));
    // One column is enough, since the cards and billAt work on the whole row's map. The model asks
    // with offset first while the store takes the limit first, so the two are swapped in the call.
    // The filter is built at each fetch and follows the period chosen at that moment.
    m_model = new PagedTableModel(
        {{QStringLiteral("purchase_number"), QStringLiteral("Purchase")}},
        [this](int offset, int limit) { return m_store.getPurchaseBillsInPeriod(filter(), limit, offset); }, kPageSize,
        this);
    connect(m_model, &PagedTableModel::fetchFailed, this,
            [this](const QString &text) { showError(kLoadFailed + text); });
    buildUi();
    m_read = new BackgroundRead(database, this);
    m_live = new LiveDataRefreshState(this, sync, [this] { return load(); });
    load();
}

PurchaseBillDashboardPage::~PurchaseBillDashboardPage() = default;

QWidget *PurchaseBillDashboardPage::buildTitleBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("purchase-title-bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#purchase-title-bar { background: %1; } QLabel { color: %2; }")
                           .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));
    auto *layout = new QHBoxLayout(bar);
    m_title = new QLabel(QStringLiteral("Purchase Dashboard"), bar);
    m_title->setObjectName(QStringLiteral("page-title"));
    ThemePalette::applyFont(m_title, ThemeFont::DialogTitle, true);
    layout->addWidget(m_title, 1);
    for (const TitleAction &action : kTitleActions) {
        auto *button = new QPushButton(bar);
        const QString name = QString::fromLatin1(action.name);
        button->setObjectName(name);
        button->setToolTip(QString::fromLatin1(action.tooltip));
        // Kept on the button so that layoutForWidth can bring the caption back after a narrow
        // window has emptied it.
        button->setProperty("wideText", QString::fromLatin1(action.wideText));
        const bool emphasised = name == QLatin1String("add-purchase-bill");
        // The button for a new bill has the bar's colours reversed, and its icon below must
        // follow, or it would vanish against its own background.
        button->setStyleSheet(
            emphasised ? QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; padding: 6px "
                                        "12px; font-weight: bold; }")
                             .arg(ThemePalette::css(ThemeColor::OnPrimary), ThemePalette::css(ThemeColor::Primary))
                       : QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 6px; padding: "
                                        "6px 10px; background: transparent; }")
                             .arg(ThemePalette::css(ThemeColor::OnPrimary)));
        button->setIcon(MaterialIcons::icon(QString::fromLatin1(action.icon),
                                            emphasised ? ThemePalette::color(ThemeColor::Primary)
                                                       : ThemePalette::color(ThemeColor::OnPrimary)));
        layout->addWidget(button);
        m_titleButtons.insert(name, button);
    }
    connect(m_titleButtons.value(QStringLiteral("purchase-orders")), &QPushButton::clicked, this,
            [this] { openPurchaseOrders(); });
    connect(m_titleButtons.value(QStringLiteral("purchase-return")), &QPushButton::clicked, this,
            [this] { openReturns(); });
    connect(m_titleButtons.value(QStringLiteral("supplier-master")), &QPushButton::clicked, this,
            [this] { openSupplierMaster(); });
    connect(m_titleButtons.value(QStringLiteral("add-purchase-bill")), &QPushButton::clicked, this,
            [this] { newBill(); });
    return bar;
}

// Builds a card without placing it: layoutForWidth puts the cards into the grid in the order in
// which they were added to m_cards. The value label starts empty and is found again by
// refreshFigures under the same name.
QWidget *PurchaseBillDashboardPage::buildFigureCard(const QString &name, const QString &label, const QString &icon,
                                                    const QColor &colour)
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("card-") + name);
    // The selector names this one card because QLabel is itself a QFrame; a plain QFrame rule
    // would draw the border around the labels inside as well.
    card->setStyleSheet(QStringLiteral("QFrame#card-%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                            .arg(name, ThemePalette::css(ThemeColor::Surface), ThemePalette::css(ThemeColor::Border)));
    auto *layout = new QHBoxLayout(card);
    layout->addWidget(MaterialIcons::label(icon, colour, 26, QString(), card));
    auto *texts = new QVBoxLayout;
    auto *caption = new QLabel(label, card);
    caption->setWordWrap(true);
    // Lets the caption wrap onto two lines at most: with a line spacing of 16 pixels the limit is
    // 34.
    caption->setMaximumHeight(caption->fontMetrics().lineSpacing() * 2 + 2);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    auto *value = new QLabel(card);
    value->setObjectName(QStringLiteral("figure-") + name);
    ThemePalette::applyFont(value, ThemeFont::MetricValue, true);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    texts->addWidget(caption);
    texts->addWidget(value);
    layout->addLayout(texts, 1);
    m_figureLabels.insert(name, value);
    m_cards.append(card);
    return card;
}

// The order matters at the end: refreshFigures needs the value labels and the period selector, and
// layoutForWidth needs the title, the buttons, the cards and the list with its delegate. The list
// gets its model later, in refreshResults, once the first read has answered.
void PurchaseBillDashboardPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(buildTitleBar());

    auto *body = new QVBoxLayout;
    body->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                             ThemePalette::kPagePadding);
    body->setSpacing(ThemePalette::kSpaceMedium);
    auto *header = new QGridLayout;
    auto *heading = new QLabel(QStringLiteral("Purchase Bill History"), this);
    heading->setObjectName(QStringLiteral("history-heading"));
    ThemePalette::applyFont(heading, ThemeFont::FormHeading, true);
    header->addWidget(heading, 0, 0);
    m_periodSelector = new SegmentedChoice(kPeriods, QStringLiteral("period"), this);
    m_periodSelector->setObjectName(QStringLiteral("period-selector"));
    connect(m_periodSelector, &SegmentedChoice::chosen, this, [this](const QString &period) { setPeriod(period); });
    header->addWidget(m_periodSelector, 0, 1, Qt::AlignRight);
    body->addLayout(header);

    m_cardGrid = new QGridLayout;
    m_cardGrid->setSpacing(ThemePalette::kSpaceLarge);
    buildFigureCard(QStringLiteral("count"), QStringLiteral("Purchase Product Count"), QStringLiteral("inventory_2"),
                    ThemePalette::color(ThemeColor::Accent));
    buildFigureCard(QStringLiteral("purchase"), QStringLiteral("Total Purchase Value"), QStringLiteral("shopping_cart"),
                    ThemePalette::color(ThemeColor::Primary));
    buildFigureCard(QStringLiteral("sale"), QStringLiteral("Sale Value"), QStringLiteral("sell"),
                    ThemePalette::color(ThemeColor::Success));
    body->addLayout(m_cardGrid);

    m_results = new LoadState(this);
    m_results->setEmptyText(QStringLiteral("No purchase bills in this period."));
    m_list = new QListView(m_results);
    m_list->setObjectName(QStringLiteral("purchase-bill-list"));
    m_list->setSpacing(3);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Cards take the list's width; they never scroll sideways.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Starts with the wide cards so that m_compact matches the delegate in use; layoutForWidth
    // replaces them if the page turns out to be narrow.
    showCards(false);
    m_results->setContent(m_list);
    body->addWidget(m_results, 1);
    outer->addLayout(body, 1);
    refreshFigures();
    layoutForWidth();
}

// Runs once from buildUi and again on every resize, so it must give the same result when repeated.
// The cards are taken out of the grid and put back: with two per row the third card (i = 2) lands
// in row 1, column 0, with three per row in row 0, column 2.
void PurchaseBillDashboardPage::layoutForWidth()
{
    const bool narrow = isNarrow();
    const int perRow = narrow ? 2 : 3;
    for (int i = 0; i < m_cards.size(); ++i) {
        m_cardGrid->removeWidget(m_cards.at(i));
        m_cardGrid->addWidget(m_cards.at(i), i / perRow, i % perRow);
    }
    // All three columns are set each time. Without the reset to 0, the third column would keep its
    // share of the width after a change from three cards per row to two.
    for (int column = 0; column < 3; ++column)
        m_cardGrid->setColumnStretch(column, column < perRow ? 1 : 0);
    // The title bar has its own test, taken from the whole window, so it can change at another
    // moment than the cards.
    const bool titleNarrow = isTitleNarrow();
    m_title->setText(titleNarrow ? QStringLiteral("Purchase") : QStringLiteral("Purchase Dashboard"));
    for (QPushButton *button : std::as_const(m_titleButtons))
        button->setText(titleNarrow ? QString() : button->property("wideText").toString());
    // Resize events come in quick succession; the delegate is replaced just when the limit is
    // crossed, not for each of them.
    if (m_compact != narrow) {
        showCards(narrow);
        // Rows change height: the view measures them again.
        m_list->reset();
    }
}

// Installs a new delegate, since a description is fixed to one form when it is built. The view
// does not own its delegate, so the previous one has to be deleted here. On the first call the
// view still has Qt's default delegate, the cast gives null and that one is left alone.
void PurchaseBillDashboardPage::showCards(bool compact)
{
    auto *previous = qobject_cast<CardListDelegate *>(m_list->itemDelegate());
    m_compact = compact;
    m_delegate = new CardListDelegate(PurchaseBillCard::description(compact), m_list);
    // Whatever is neither cancel nor edit counts as a click on the card itself and opens the bill.
    connect(m_delegate, &CardListDelegate::actionRequested, this, [this](const QModelIndex &index, int action) {
        if (action == PurchaseBillCard::Cancel)
            cancelBill(index.row());
        else if (action == PurchaseBillCard::Edit)
            editBill(index.row());
        else
            viewBill(index.row());
    });
    m_list->setItemDelegate(m_delegate);
    if (previous)
        previous->deleteLater();
}

bool PurchaseBillDashboardPage::isTitleNarrow() const
{
    return window()->width() < kNarrowWidth;
}

void PurchaseBillDashboardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutForWidth();
}

// Built anew for each read, so the clock and the branch are those of the session at that moment.
PurchaseBillPeriodFilter PurchaseBillDashboardPage::filter() const
{
    return {m_period, m_session.now(), m_session.branchScope(), m_session.defaultBranch()};
}

// Starts a read and returns at once. The future is already finished although the figures are still
// on their way, so a caller that must wait for them has to ask isReading().
QFuture<void> PurchaseBillDashboardPage::load()
{
    const int generation = m_live->beginLiveLoad();
    // A live refresh keeps the present cards on screen and requests no further sync. Any other
    // load shows the spinner, which the answer in readFigures takes away again.
    if (!m_live->isRefreshing()) {
        m_live->requestBackgroundSync();
        m_results->showLoading();
    }
    readFigures(generation);
    return QtFuture::makeReadyFuture();
}

namespace {

// Brings the result or the exception from the pool back to the window's thread. Both members can
// be copied, which std::any requires.
struct FiguresRead {
    PurchasePeriodFigures figures;
    std::exception_ptr failure;
};

} // namespace

// The period's figures sum every bill and line of the period: years of them
// take longer than a step of the window, so they are read on the pool and
// the list's first page is read when they come. A newer read (a period
// change, a refresh) drops the older one's answer.
void PurchaseBillDashboardPage::readFigures(int generation)
{
    // Taken here, on the window's thread, and copied into the job, so the job touches neither the
    // session nor the page.
    const PurchaseBillPeriodFilter wanted = filter();
    // The job makes its own store on the connection it is handed; m_store belongs to the page's
    // connection.
    m_read->start(
        [wanted](Database &connection) {
            FiguresRead read;
            try {
                read.figures = PurchaseBillStore(connection).getPurchasePeriodFigures(wanted);
            } catch (...) {
                read.failure = std::current_exception();
            }
            return std::any(read);
        },
        [this, generation](const std::any &result, const QString &error) {
            // A numbered read is dropped when a later load has begun. Period changes pass -1 and
            // skip this test, as load() gave them no number.
            if (generation >= 0 && !m_live->isLatestLiveLoad(generation))
                return;
            // The pointer form of the cast gives null instead of throwing when there is no result,
            // for instance when the read ended with just an error text.
            const FiguresRead *read = std::any_cast<FiguresRead>(&result);
            const bool loaded = read && !read->failure && error.isEmpty();
            if (loaded)
                m_figures = read->figures;
            // Must come before refreshResults, which returns at once while the spinner is shown.
            // It also runs after a failure, so the spinner does not stay.
            m_results->showContent();
            // After a failure the model is not reloaded and the earlier figures stay, with the
            // error shown on top.
            if (loaded)
                m_model->reload();
            refreshFigures();
            refreshResults();
            if (read && read->failure) {
                // Thrown again here because an exception pointer gives no access to the text, and
                // the message has to be shown from the window's thread.
                try {
                    std::rethrow_exception(read->failure);
                } catch (const std::exception &failure) {
                    showError(ScreenFailure::text(kLoadFailed, failure));
                }
            } else if (!error.isEmpty()) {
                showError(kLoadFailed + error);
            }
        });
}

// An unknown period falls back to "Year". m_period has to be set before the read starts, because
// filter() takes it from there.
void PurchaseBillDashboardPage::setPeriod(const QString &period)
{
    m_period = kPeriods.contains(period) ? period : QStringLiteral("Year");
    // Only this period's bills and figures are read again: no spinner and
    // no sync request.
    m_periodSelector->setCurrent(m_period);
    readFigures(-1);
}

// The totals are held in whole paise and turned into rupees just for display: 123450 paise are
// shown as 1234.50 rupees, in the format of the rules. The selector is set again too, so it agrees
// with m_period after every answer.
void PurchaseBillDashboardPage::refreshFigures()
{
    m_figureLabels.value(QStringLiteral("count"))->setText(QString::number(m_figures.productCount));
    m_figureLabels.value(QStringLiteral("purchase"))->setText(Rules::rupees(Money::fromPaise(m_figures.purchasePaise)));
    m_figureLabels.value(QStringLiteral("sale"))->setText(Rules::rupees(Money::fromPaise(m_figures.salePaise)));
    m_periodSelector->setCurrent(m_period);
}

// Decides between the cards and the empty text, which needs a first page to have been asked for.
// It does nothing while the spinner is up, so a caller that ends a load must take the spinner away
// first.
void PurchaseBillDashboardPage::refreshResults()
{
    if (isLoading())
        return;
    // Attached at the first answer and then kept; setting a model again would reset the view.
    if (m_list->model() != m_model)
        m_list->setModel(m_model);
    // No rows may simply mean that nothing has been fetched yet, so the first page is requested
    // before the list is called empty.
    if (m_model->rowCount() == 0 && m_model->canFetchMore({}))
        m_model->fetchMore({});
    if (m_model->rowCount() == 0)
        m_results->showEmpty();
    else
        m_results->showContent();
}

// Tells whether the spinner is shown. A period change or a live refresh reads without one, and
// then isReading() is true while this is false.
bool PurchaseBillDashboardPage::isLoading() const
{
    return m_results->state() == LoadState::State::Loading;
}

bool PurchaseBillDashboardPage::isReading() const
{
    return m_read->isRunning();
}

int PurchaseBillDashboardPage::billCount() const
{
    return m_model->rowCount();
}

// A row outside the fetched range gives an empty map. The row actions rely on this: they stop on
// an empty bill or on one without an id.
QVariantMap PurchaseBillDashboardPage::billAt(int row) const
{
    return row >= 0 && row < m_model->rowCount() ? m_model->rowAt(row) : QVariantMap();
}

// Tells the live refresh that the page is uncovered; openPurchaseOrders depends on this for its
// reload.
void PurchaseBillDashboardPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

// The items are read before the dialog is built, so a failed read shows an error and opens
// nothing. A bill without an id opens with an empty item list.
void PurchaseBillDashboardPage::viewBill(int row)
{
    const QVariantMap bill = billAt(row);
    if (bill.isEmpty())
        return;
    Rows items;
    const QVariant id = bill.value(QStringLiteral("id"));
    if (Lenient::isPresent(id)) {
        try {
            items = m_store.getPurchaseBillItems(Lenient::toInt(id));
        } catch (const std::exception &error) {
            showError(ScreenFailure::text(QStringLiteral("Could not open purchase bill: "), error));
            return;
        }
    }
    QPointer<PurchaseBillDashboardPage> self(this);
    PurchaseBillViewDialog dialog(bill, items, this);
    dialog.exec();
    if (!self)
        return;
    // The dialog just reports what was chosen; the work is done by the methods behind the card
    // buttons, with their own checks.
    if (dialog.choice() == PurchaseBillViewDialog::Choice::Cancel)
        cancelBill(row);
    else if (dialog.choice() == PurchaseBillViewDialog::Choice::Edit)
        editBill(row);
}

// Takes over the page: it goes onto the stack or, without a stack, is deleted at once. With
// onlyAfterSave the list is loaded again if the page closes with a result that reads as true;
// closing a bill page without a result changes nothing here. Otherwise any way of closing it loads
// again.
void PurchaseBillDashboardPage::reloadWhenClosed(QWidget *page, bool onlyAfterSave)
{
    if (!m_stack) {
        delete page;
        return;
    }
    // The callback runs much later, when this page may be gone, so it holds a guarded pointer
    // instead of this.
    QPointer<PurchaseBillDashboardPage> self(this);
    m_stack->push(page, [self, onlyAfterSave](const std::optional<QVariant> &result) {
        if (!self)
            return;
        if (!onlyAfterSave || (result && result->toBool()))
            self->load();
    });
}

void PurchaseBillDashboardPage::editBill(int row)
{
    const QVariantMap bill = billAt(row);
    if (bill.isEmpty())
        return;
    // Cancelled cards offer no edit button, but this method is also reached from the bill dialog,
    // so the state is tested here for both ways.
    if (Rules::isCancelled(bill)) {
        showError(QStringLiteral("Cancelled Purchase Bills cannot be edited."));
        return;
    }
    // Building the page is inside the try as well, so an exception from its constructor becomes a
    // message and nothing is pushed.
    try {
        PurchaseBillPageInputs inputs;
        // Handing over the bill is what makes the page edit it; newBill passes no inputs.
        inputs.existing = bill;
        reloadWhenClosed(new PurchaseBillPage(m_session, m_database, m_stack, inputs), true);
    } catch (const std::exception &error) {
        showError(ScreenFailure::text(error));
    }
}

void PurchaseBillDashboardPage::newBill()
{
    try {
        reloadWhenClosed(new PurchaseBillPage(m_session, m_database, m_stack), true);
    } catch (const std::exception &error) {
        showError(ScreenFailure::text(error));
    }
}

// Runs in a fixed order: confirm and authorize, read what has been paid, ask how to settle it,
// then write. Leaving at any step before the write changes nothing. A bill without an id or
// already cancelled ends silently. The dialogs let other events run, so the page may be destroyed
// meanwhile; self is therefore tested after each of them before a member is used.
void PurchaseBillDashboardPage::cancelBill(int row)
{
    const QVariantMap bill = billAt(row);
    const QVariant idValue = bill.value(QStringLiteral("id"));
    if (!Lenient::isPresent(idValue) || Rules::isCancelled(bill))
        return;
    const qint64 id = Lenient::toInt(idValue);
    const QString number = RowValue::text(bill, QStringLiteral("purchase_number"));
    QPointer<PurchaseBillDashboardPage> self(this);
    if (!CancellationGuard::confirmAndAuthorize(m_session, this, QStringLiteral("Purchase Bill ") + number,
                                                QStringLiteral("Cancel Purchase Bill")) ||
        !self)
        return;
    try {
        PurchaseBillCancellation cancellation(m_database);
        // Read before the settlement dialog, which shows this amount, and used again below to
        // choose the message.
        const double amount = cancellation.getPurchaseCancellationPaymentTotal(id);
        if (!self)
            return;
        const std::optional<CancelledPaymentSettlementResult> answer =
            showCancelledPaymentSettlementDialog(this, false, number, amount);
        // No answer means the dialog was dismissed, and the bill stays as it is.
        if (!self || !answer)
            return;
        const CancelledPaymentSettlement settlement = answer->toSettlement();
        const int changed = cancellation.cancelPurchaseBill(id, settlement.refundNotes, settlement.refundPaymentMode,
                                                            settlement.refundReference, settlement.settlementMode);
        if (!self)
            return;
        // The number of changed bills is tested first, then the amount. With one bill changed and
        // nothing paid, the message speaks of stock alone; with 500 paid it names either the
        // refund or the advance, following the answer.
        if (changed == 0) {
            // Another device cancelled it meanwhile: nothing was settled here.
            showError(QStringLiteral("Purchase Bill ") + number + QStringLiteral(" is already cancelled."));
        } else if (amount <= Money::kTolerance) {
            SnackBar::showSuccess(this, QStringLiteral("Purchase Bill cancelled and available stock reversed."));
        } else if (answer->settlement == CancelledPaymentSettlementResult::Settlement::refund) {
            SnackBar::showSuccess(this, QStringLiteral("Purchase Bill cancelled. Supplier Refund recorded."));
        } else {
            SnackBar::showSuccess(this, QStringLiteral("Purchase Bill cancelled. Payment kept as Supplier Advance."));
        }
        // Also runs when nothing was changed, so that a bill cancelled elsewhere shows its new
        // state here.
        load();
    } catch (const std::exception &error) {
        if (self)
            showError(ScreenFailure::text(QStringLiteral("Could not cancel Purchase Bill: "), error));
    }
}

void PurchaseBillDashboardPage::openPurchaseOrders()
{
    if (!m_stack)
        return;
    try {
        auto *orders = new PurchaseOrderPage(m_session, m_database, m_stack, m_session.syncController());
        // Passed on just when one has been set; otherwise the orders page keeps its own.
        if (m_printDialog)
            orders->setPrintDialog(m_printDialog);
        // The live refresh reloads this page when it is uncovered.
        m_stack->push(orders);
    } catch (const std::exception &error) {
        showError(ScreenFailure::text(error));
    }
}

void PurchaseBillDashboardPage::openReturns()
{
    try {
        // Loads again however the history is closed, without waiting for a saved result.
        reloadWhenClosed(new ReturnHistoryPage(m_session, m_database, ReturnKind::purchase, m_stack), false);
    } catch (const std::exception &error) {
        showError(ScreenFailure::text(error));
    }
}

void PurchaseBillDashboardPage::openSupplierMaster()
{
    // The page is made by a function set from outside; without one the button answers with a
    // message.
    if (!m_supplierFactory) {
        showMessage(QStringLiteral("Supplier Master is not available yet."));
        return;
    }
    try {
        // The new page passes straight to reloadWhenClosed, which owns it from then on, and the
        // bills are loaded again on any return.
        reloadWhenClosed(m_supplierFactory(), false);
    } catch (const std::exception &error) {
        showError(ScreenFailure::text(error));
    }
}

void PurchaseBillDashboardPage::showMessage(const QString &text)
{
    SnackBar::showMessage(this, text);
}

void PurchaseBillDashboardPage::showError(const QString &text)
{
    SnackBar::showError(this, text);
}

} // namespace erp

#include "moc_purchase_bill_dashboard_page.cpp"
