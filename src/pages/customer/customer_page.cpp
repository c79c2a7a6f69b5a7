/*
 * Shows the customer list with figures for a chosen period, a search box and actions on each card.
 * A load runs in stages: loadCustomers takes a load number, runLoad repeats the due count in steps
 * on the window's thread, a background read gathers figures and the search index, and finishLoad
 * stores it all and calls applyFilter. Typing and picking a figure card skip that chain and rework
 * the ids already held: m_foundIds is narrowed to m_shownIds, which fetchCards reads page by page
 * for the card model. Each later stage first checks that its load number is still the latest. Page
 * width switches between a wide layout, where the list scrolls, and a compact one, where the whole
 * page does.
 */
#include "pages/customer/customer_page.h"

#include "database/customers/customer_delete_impact.h"
#include "database/customers/customer_store.h"
#include "models/customers/customer_ledger.h"
#include "models/customers/customer_list_filter.h"
#include "models/customers/customer_whatsapp_messages.h"
#include "models/customers/customer_whatsapp_number.h"
#include "models/service/service_whatsapp_link.h"
#include "pages/customer/add_customer_page.h"
#include "pages/customer/customer_card.h"
#include "pages/customer/customer_complete_history_page.h"
#include "pages/customer/customer_details_dialog.h"
#include "pages/customer/customer_ledger_page.h"
#include "pages/customer/customer_payment_page.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "platform/desktop_url_launcher.h"
#include "services/session/session_context.h"
#include "utils/all_branches.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/app_bar.h"
#include "widgets/background_read.h"
#include "widgets/card_list.h"
#include "widgets/confirm_dialog.h"
#include "widgets/filled_button.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/material_icons.h"
#include "widgets/navigation_targets.h"
#include "widgets/page_stack.h"
#include "widgets/paged_table_model.h"
#include "widgets/pull_to_reload.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

using Filter = CustomerListFilter;

// The search from memory; a text only the database can match is asked there.
QList<qint64> findCustomers(Database &database, const CustomerSearchIndex &index, const QString &text)
{
    // An empty list is a real answer, meaning nobody matches; only a missing value sends the text
    // to the database. The function runs on the background thread with that thread's connection
    // and on the window's thread with the page's, so it must use just the database it is given.
    if (std::optional<QList<qint64>> found = index.find(text))
        return *std::move(found);
    return CustomerListStore(database).searchCustomerIds(text);
}
// Side of the round add button in pixels. The same number is part of the room kept under the last
// card and of the compact list's height, and the 28px corner radius in buildUi is half of it, so
// change them together.
constexpr int kFabSize = 56;

// The summary cards stand three in a row on a wide header, two on a middle
// one and one each below that.
int metricColumnsFor(int headerWidth)
{
    // The lower bounds are inclusive: 900 gives three columns, 899 gives two, 560 still two and
    // 559 one.
    if (headerWidth >= 900)
        return 3;
    if (headerWidth >= 560)
        return 2;
    return 1;
}

// The card list's model; in the compact layout the list does not scroll by
// itself (the whole page does), so the next page is read only when the page
// has been scrolled near the loaded cards' end, not because every loaded
// card lies inside the list's own (full-height) viewport.
class CustomerCardModel : public PagedTableModel {
public:
    // The model has one column, since a whole customer is drawn as one card. mayFetch is asked on
    // each canFetchMore call that gets that far, so it must stay valid as long as the model; the
    // page passes a lambda on itself and is the model's parent.
    CustomerCardModel(FetchPage fetch, int pageSize, std::function<bool()> mayFetch, QObject *parent)
        : PagedTableModel({{QStringLiteral("name"), QStringLiteral("Customer")}}, std::move(fetch), pageSize, parent),
          m_mayFetch(std::move(mayFetch))
    {}
    bool canFetchMore(const QModelIndex &parent) const override
    {
        // The base is asked first, so the page's scroll geometry is measured only when there are
        // more rows to read.
        return PagedTableModel::canFetchMore(parent) && m_mayFetch();
    }

private:
    std::function<bool()> m_mayFetch;
};

// Any period other than Day, Week or Year gets the month wording, so a new period needs its own
// branch here.
QString overviewOf(const QString &period)
{
    if (period == QLatin1String("Day"))
        return QStringLiteral("Today overview");
    if (period == QLatin1String("Week"))
        return QStringLiteral("This Week overview");
    if (period == QLatin1String("Year"))
        return QStringLiteral("This Year overview");
    return QStringLiteral("This Month overview");
}

} // namespace

QWidget *CustomerPage::create(NavigationTarget target, const NavigationContext &context)
{
    // The page keeps both as references, so it cannot be built without them; a placeholder
    // carrying the target's label stands in.
    if (!context.session || !context.database)
        return new WorkspacePlaceholderPage(NavigationTargets::label(target));
    // The workspace's own stack is preferred over the application's. Both may be null, which is
    // why the methods that open pages check m_stack.
    return new CustomerPage(*context.session, *context.database,
                            context.workspaceStack ? context.workspaceStack : context.appStack,
                            context.session->syncController());
}

CustomerPage::CustomerPage(SessionContext &session, Database &database, PageStack *stack, OfflineSyncController *sync,
                           QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_store(database),
      m_clickToChatHost(ServiceWhatsAppLink::kDefaultHost)
{
    // The order below matters: buildUi hands the model to the card list, render needs the widgets,
    // and loadCustomers uses m_live at once and m_figureRead a turn later, so the first load comes
    // last.
    setObjectName(QStringLiteral("customer-page"));
    m_model = new CustomerCardModel([this](int offset, int limit) { return fetchCards(offset, limit); }, kPageSize,
                                    [this] { return mayFetchMoreCards(); }, this);
    connect(m_model, &PagedTableModel::fetchFailed, this,
            [this](const QString &text) { showError(QStringLiteral("Error loading customers: ") + text); });
    buildUi();
    m_figureRead = new BackgroundRead(database, this);
    m_live = new LiveDataRefreshState(this, sync, [this] { return loadCustomers(); });
    loadCustomers();
}

CustomerPage::~CustomerPage() = default;

void CustomerPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Customers"), this);
    m_barAdd = new QPushButton(QStringLiteral("Add Customer"), bar);
    m_barAdd->setObjectName(QStringLiteral("app-bar-add-customer"));
    m_barAdd->setFlat(true);
    m_barAdd->setToolTip(QStringLiteral("Add Customer"));
    MaterialIcons::setButtonIcon(m_barAdd, QStringLiteral("person_add"), ThemePalette::color(ThemeColor::Primary),
                                 QString());
    m_barAdd->setText(QStringLiteral("Add Customer"));
    connect(m_barAdd, &QPushButton::clicked, this, [this] { openAddCustomer(); });
    bar->addAction(m_barAdd);
    outer->addWidget(bar);

    // Header, search, count bar and cards sit in one scroll area: in the wide
    // layout it fits the window and only the card list scrolls; in the compact
    // one the list takes its full height and the whole page scrolls.
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("customer-scroll"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroller);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding, 0);
    column->setSpacing(ThemePalette::kSpaceMedium);
    QWidget *header = buildHeader();
    // The header's own width, not the page's, decides how many figure cards stand in a row, so its
    // resizes are watched; eventFilter picks it out by object name.
    header->installEventFilter(this);
    column->addWidget(header);

    m_searchBox = new QLineEdit(content);
    m_searchBox->setObjectName(QStringLiteral("customer-search"));
    m_searchBox->setPlaceholderText(QStringLiteral("Search Name / Mobile / City / GST / WhatsApp"));
    m_searchBox->setClearButtonEnabled(true);
    m_searchBox->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextMuted)),
                           QLineEdit::LeadingPosition);
    connect(m_searchBox, &QLineEdit::textChanged, this, [this](const QString &text) { searchCustomers(text); });
    column->addWidget(m_searchBox);

    auto *countBar = new QHBoxLayout;
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("customer-count"));
    ThemePalette::applyFont(m_count, ThemeFont::CardHeading, true);
    countBar->addWidget(m_count, 1);
    column->addLayout(countBar);

    m_cards = new CardList(CustomerCard::description(), m_model, QStringLiteral("customers"),
                           QStringLiteral("customer-cards"), content);
    m_list = m_cards->view();
    // The card list keeps room under its last card for the round add button,
    // so the button never stands over a card's own buttons.
    m_list->reserveBottom(kFabSize + ThemePalette::kPagePadding);
    // fitCompactList multiplies one card's height by the number of rows, which holds only while
    // all the cards are equally high.
    m_list->setUniformItemSizes(true);
    connect(m_cards, &CardList::actionRequested, this, [this](int row, int action) { runCardAction(row, action); });
    connect(m_cards, &CardList::retryRequested, this, [this] { loadCustomers(); });
    m_addFirst = m_cards->setEmptyAction(QStringLiteral("Add First Customer"));
    FilledButton::apply(m_addFirst, ThemeColor::Primary, QStringLiteral("person_add"));
    connect(m_addFirst, &QPushButton::clicked, this, [this] { openAddCustomer(); });
    column->addWidget(m_cards, 1);
    m_scroller->setWidget(content);
    outer->addWidget(m_scroller, 1);

    // A pull at the top reloads: over the card list in the wide layout, over
    // the whole page in the compact one or when no cards are shown.
    new PullToReload(m_list, [this] {
        if (!m_compact)
            loadCustomers();
    });
    new PullToReload(m_scroller, [this] {
        if (m_compact || m_cards->state() != LoadState::State::Content)
            loadCustomers();
    });
    // Both signals change the row count, and in the compact layout the list's fixed height is
    // computed from it; without a refit new cards would be cut off.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { fitCompactList(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { fitCompactList(); });
    // In the compact layout the page's scroll bar moves and not the list's, so the page must ask
    // the model for more by itself. canFetchMore includes mayFetchMoreCards, so scrolling far from
    // the end reads nothing.
    auto fetchNearEnd = [this] {
        if (m_compact && m_model->canFetchMore({}))
            m_model->fetchMore({});
    };
    connect(m_scroller->verticalScrollBar(), &QScrollBar::valueChanged, this, fetchNearEnd);
    // Added cards make the page taller and change the range, which runs the check again. Pages are
    // thus read one after another until the loaded end lies more than a screen below the visible
    // part.
    connect(m_scroller->verticalScrollBar(), &QScrollBar::rangeChanged, this, fetchNearEnd);

    // The button is a child of the page outside the layout, so it floats over the cards; placeFab
    // must position it after each resize.
    m_fab = new QPushButton(QStringLiteral("+"), this);
    m_fab->setObjectName(QStringLiteral("add-customer-fab"));
    m_fab->setToolTip(QStringLiteral("Add Customer"));
    FilledButton::apply(m_fab, ThemeColor::Primary);
    m_fab->setFixedSize(kFabSize, kFabSize);
    // Appended to the style FilledButton has just set, so that look is kept. A radius of 28 on a
    // 56 pixel square gives a circle.
    m_fab->setStyleSheet(m_fab->styleSheet() + QStringLiteral("QPushButton { border-radius: 28px; font-size: 24px; }"));
    connect(m_fab, &QPushButton::clicked, this, [this] { openAddCustomer(); });
}

QWidget *CustomerPage::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("customer-dashboard"));
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceSmall);
    auto *title = new QLabel(QStringLiteral("Customer Dashboard"), header);
    ThemePalette::applyFont(title, ThemeFont::FormHeading, true);
    layout->addWidget(title);
    auto *chips = new QHBoxLayout;
    for (const QString &period : kPeriods) {
        auto *chip = new QPushButton(period, header);
        chip->setObjectName(QStringLiteral("period-") + period);
        chip->setCheckable(true);
        // Qt does not keep a single chip checked here; render sets every chip from m_period.
        chip->setAutoExclusive(false);
        connect(chip, &QPushButton::clicked, this, [this, period] { setPeriod(period); });
        chips->addWidget(chip);
        m_chips.insert(period, chip);
    }
    chips->addStretch(1);
    layout->addLayout(chips);
    m_overview = new QLabel(header);
    m_overview->setObjectName(QStringLiteral("period-overview"));
    m_overview->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(m_overview);
    m_metricGrid = new QGridLayout;
    m_metricGrid->setSpacing(ThemePalette::kSpaceMedium);
    // One variable serves all three calls, because metricCard stores each label in m_metricAmounts
    // before the next call overwrites it.
    QLabel *amount = nullptr;
    m_metricOrder = {metricCard(Filter::kTotal, QStringLiteral("Total Amount"), &amount),
                     metricCard(Filter::kCollection, QStringLiteral("Collection Amount"), &amount),
                     metricCard(Filter::kDue, QStringLiteral("Due Pending Amount"), &amount)};
    layout->addLayout(m_metricGrid);
    // The cards enter the grid for the first time here, which works only while m_metricColumns
    // holds some number other than three. The header's resize events then choose the real column
    // count.
    arrangeMetricCards(3);
    return header;
}

void CustomerPage::arrangeMetricCards(int columns)
{
    // Resize events also come for height changes and small width steps; the grid is rebuilt only
    // when the column count really changes.
    if (columns == m_metricColumns)
        return;
    m_metricColumns = columns;
    for (QPushButton *card : m_metricOrder)
        m_metricGrid->removeWidget(card);
    // The grid remembers stretch factors of columns that no longer hold a card. They are set to
    // zero, or empty columns would go on taking a share of the width.
    for (int column = 0; column < 3; ++column)
        m_metricGrid->setColumnStretch(column, column < columns ? 1 : 0);
    // Cards fill row by row: with two columns the third card, index 2, goes to row 1, column 0.
    for (int i = 0; i < m_metricOrder.size(); ++i)
        m_metricGrid->addWidget(m_metricOrder.at(i), i / columns, i % columns);
}

bool CustomerPage::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only looked at, not consumed, so the header still handles its own resize. The
    // cast holds because the type is checked first.
    if (event->type() == QEvent::Resize && watched->objectName() == QLatin1String("customer-dashboard"))
        arrangeMetricCards(metricColumnsFor(static_cast<QResizeEvent *>(event)->size().width()));
    return QWidget::eventFilter(watched, event);
}

void CustomerPage::setCompact(bool compact)
{
    // resizeEvent calls this on every resize, so the work is done only when the layout crosses the
    // limit.
    if (compact == m_compact)
        return;
    m_compact = compact;
    // Compact: an icon alone in the app bar. The count bar holds no add
    // button of its own: the app bar's and the round one are enough.
    m_barAdd->setText(compact ? QString() : QStringLiteral("Add Customer"));
    m_list->setVerticalScrollBarPolicy(compact ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // With its scroll bar off, the list must stand at its top; an offset left from the wide layout
    // would hide the first cards.
    if (compact)
        m_list->verticalScrollBar()->setValue(0);
    fitCompactList();
}

void CustomerPage::fitCompactList()
{
    // setFixedHeight sets both the minimum and the maximum, so both are released to let the layout
    // size the list again.
    if (!m_compact) {
        m_list->setMinimumHeight(0);
        m_list->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // Rows count only while cards are shown, so the list's state must be set before this runs.
    // With 10 rows the height is ten cards plus the 56 pixels and padding kept for the round
    // button; with none, just that room is left.
    const int rows = m_cards->state() == LoadState::State::Content ? m_model->rowCount() : 0;
    m_list->setFixedHeight(rows * cardHeight() + kFabSize + ThemePalette::kPagePadding);
}

// The first row's size hint is used when it is larger than kCardHeight, which is otherwise the
// least height. Both the list's height and the distance to the loaded end build on this value, so
// they agree.
int CustomerPage::cardHeight() const
{
    // Every card is as high (the list lays them out uniformly).
    return m_model->rowCount() > 0 ? std::max(CustomerCard::kCardHeight, m_list->sizeHintForRow(0))
                                   : CustomerCard::kCardHeight;
}

bool CustomerPage::mayFetchMoreCards() const
{
    // The wide list pages by its own scrolling. An empty list must be let through too, or the
    // first page of cards would never be read.
    if (!m_compact || m_model->rowCount() == 0)
        return true;
    // The end of the loaded cards, where the page shows it now: read on once
    // it is less than a screen below the visible part.
    const QWidget *viewport = m_scroller->viewport();
    // The position is relative to the visible area, so it shrinks as the page scrolls down. With a
    // viewport 800 high the limit is 1600: an end at 1500 allows the next read, one at 1700 does
    // not. mapTo needs the viewport to be an ancestor of the list.
    const int end = m_list->mapTo(viewport, QPoint(0, m_model->rowCount() * cardHeight())).y();
    return end <= 2 * viewport->height();
}

// Builds a clickable figure card and registers it and its amount label under the metric name,
// which render uses to fill and highlight them. Both labels let mouse events through, since a
// click on the text would otherwise not reach the button.
QPushButton *CustomerPage::metricCard(const QString &metric, const QString &title, QLabel **amount)
{
    auto *card = new QPushButton(this);
    card->setObjectName(QStringLiteral("metric-") + metric);
    card->setMinimumSize(210, 72);
    card->setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(card);
    *amount = new QLabel(card);
    (*amount)->setObjectName(QStringLiteral("metric-amount-") + metric);
    ThemePalette::applyFont(*amount, ThemeFont::CardHeading, true);
    (*amount)->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(*amount);
    auto *label = new QLabel(title, card);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    connect(card, &QPushButton::clicked, this, [this, metric] { selectMetric(metric); });
    m_metricCards.insert(metric, card);
    m_metricAmounts.insert(metric, *amount);
    return card;
}

void CustomerPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

// The returned future is already finished, so it does not tell when the data has arrived;
// customersLoaded does, after success or failure. A load overtaken by a newer one ends without
// that signal.
QFuture<void> CustomerPage::loadCustomers()
{
    const int load = m_live->beginLiveLoad();
    // A live refresh leaves the present cards on screen and m_loading untouched, so searching goes
    // on with the old index meanwhile. Any other load shows the loading state and asks for a
    // background sync.
    if (!m_live->isRefreshing()) {
        m_live->requestBackgroundSync();
        m_loading = true;
        render();
    }
    // The due count and the read start at the next turn: the click that
    // opened or reloaded the page is answered first.
    QTimer::singleShot(0, this, [this, load] { runLoad(load); });
    return QtFuture::makeReadyFuture();
}

void CustomerPage::runLoad(int load)
{
    // Checked at every step, so a count overtaken by a newer load stops at its next turn instead
    // of running on beside it.
    if (!m_live->isLatestLiveLoad(load))
        return;
    try {
        // The first count of every customer's due runs in steps, so a large
        // file never holds the window; the load goes on at the next turn.
        const std::optional<QHash<qint64, qint64>> balances = m_store.getDueBalances(kDueStepRows);
        // No value means the count is unfinished, not that nobody owes. The same load number is
        // passed on, and m_store is asked again after waiting events have been handled.
        if (!balances) {
            QPointer<CustomerPage> self = this;
            QTimer::singleShot(0, this, [self, load] {
                if (self)
                    self->runLoad(load);
            });
            return;
        }
        // Taken once and handed on to finishLoad, so the period's figures and the later due ages
        // refer to the same moment.
        const QDateTime now = m_session.now();
        // A year of bills and receipts is summed, and the list searched, off
        // the window's thread.
        m_figureRead->start(
            [period = m_period, now, search = m_search](Database &connection) {
                CustomerListStore store(connection);
                ListRead read;
                read.figures = store.getPeriodFigures(period, now);
                read.any = store.countCustomers() > 0;
                read.search = search;
                read.index = std::make_shared<const CustomerSearchIndex>(CustomerSearchIndex::read(connection));
                read.found = findCustomers(connection, *read.index, search);
                return std::any(std::move(read));
            },
            [this, load, now, balances = *balances](const std::any &result, const QString &error) {
                // The user may have changed the period or reloaded during the read; an outdated
                // result is dropped so it cannot overwrite a newer one.
                if (!m_live->isLatestLiveLoad(load))
                    return;
                if (!error.isEmpty()) {
                    // Must be cleared on failure too: while it is set, searchCustomers only stores
                    // the text and render shows the loading state.
                    m_loading = false;
                    render();
                    showError(QStringLiteral("Error loading customers: ") + error);
                    Q_EMIT customersLoaded();
                    return;
                }
                finishLoad(now, std::any_cast<ListRead>(result), balances);
            });
    } catch (const std::exception &error) {
        m_loading = false;
        render();
        showError(ScreenFailure::text(QStringLiteral("Error loading customers: "), error));
        Q_EMIT customersLoaded();
    }
}

void CustomerPage::finishLoad(const QDateTime &now, ListRead read, const QHash<qint64, qint64> &balances)
{
    try {
        // Only dues above the tolerance are kept. Customers missing from the hash read back as 0
        // from value(), so the rest of the page treats them as owing nothing.
        QHash<qint64, qint64> due;
        for (auto it = balances.cbegin(); it != balances.cend(); ++it) {
            if (Filter::isAboveTolerance(it.value()))
                due.insert(it.key(), it.value());
        }
        // The user typed while the list was read: search what is typed now.
        if (read.search != m_search)
            read.found = findCustomers(m_database, *read.index, m_search);
        // The search that may fail comes before this point, so an error there leaves the former
        // index, figures and balances in place together.
        m_searchIndex = std::move(read.index);
        m_loadedAt = now;
        m_figures = std::move(read.figures);
        m_dueBalances = std::move(due);
        // The ages belong to the former load's balances and time. They are read again as
        // fetchCards needs them.
        m_dueDays.clear();
        m_anyCustomer = read.any;
        m_foundIds = std::move(read.found);
        // Must come before applyFilter, whose render would otherwise show the loading state over
        // the new cards.
        m_loading = false;
        applyFilter();
    } catch (const std::exception &error) {
        m_loading = false;
        render();
        showError(ScreenFailure::text(QStringLiteral("Error loading customers: "), error));
    }
    Q_EMIT customersLoaded();
}

void CustomerPage::setPeriod(const QString &period)
{
    // A click has already toggled the checkable chip, so picking the current period again would
    // leave it unchecked; render checks it again without a new load.
    if (period == m_period) {
        render();
        return;
    }
    m_period = period;
    loadCustomers();
}

// Needs no new load: the filter works on the found ids, balances and collections already in
// memory.
void CustomerPage::selectMetric(const QString &metric)
{
    m_metric = metric;
    applyFilter();
}

void CustomerPage::searchCustomers(const QString &text)
{
    m_search = text;
    // The text is only kept for now; finishLoad compares it with the text the read used and
    // searches again if they differ.
    if (m_loading)
        return;
    try {
        m_foundIds = findCustomers(m_database, *m_searchIndex, text);
    } catch (const std::exception &error) {
        // m_foundIds is left as it was, so the cards of the last successful search stay.
        showError(ScreenFailure::text(QStringLiteral("Error loading customers: "), error));
        return;
    }
    applyFilter();
}

void CustomerPage::applyFilter()
{
    // The ids must be set before the model reloads, because fetchCards cuts its pages out of
    // m_shownIds. render comes last so that the count, the list state and the compact height match
    // the new rows.
    m_shownIds = Filter::applyMetric(m_foundIds, m_metric, m_dueBalances, m_figures.collectionByCustomer);
    m_model->reload();
    // The first cards come with the figures, not a frame later.
    if (m_model->canFetchMore({}))
        m_model->fetchMore({});
    render();
}

QList<QVariantMap> CustomerPage::fetchCards(int offset, int limit)
{
    // Offset 40 with limit 20 takes positions 40 to 59 of the shown ids. mid shortens the last
    // page and gives an empty list past the end.
    const QList<qint64> ids = m_shownIds.mid(offset, limit);
    // The age of every owing customer's oldest bill, the page's in one read.
    QList<qint64> ageless;
    // Ages found for earlier pages stay in m_dueDays, so only owing customers not yet known are
    // asked for.
    for (const qint64 id : ids) {
        if (Filter::isAboveTolerance(m_dueBalances.value(id)) && !m_dueDays.contains(id))
            ageless.append(id);
    }
    if (!ageless.isEmpty())
        m_dueDays.insert(m_store.getOldestDueDays(ageless, dueDaysAt()));
    QList<QVariantMap> rows;
    for (const Customer &customer : m_store.getCustomersByIds(ids)) {
        QVariantMap row = customer.toMap();
        const qint64 id = customer.id.value_or(0);
        const qint64 due = m_dueBalances.value(id);
        // The two extra keys exist only in rows of owing customers. The age normally comes from
        // the hash filled above; oldestDueDays reads a single customer if it is not there.
        if (Filter::isAboveTolerance(due)) {
            row.insert(QStringLiteral("_due_paise"), due);
            row.insert(QStringLiteral("_due_days"), oldestDueDays(id));
        }
        rows.append(row);
    }
    return rows;
}

// Looks in memory first, then gives 0 for a customer who owes nothing above the tolerance, and
// reads the database just for the rest. The WhatsApp reminder uses it as well as the cards.
int CustomerPage::oldestDueDays(qint64 customerId)
{
    const auto known = m_dueDays.constFind(customerId);
    if (known != m_dueDays.constEnd())
        return *known;
    if (!Filter::isAboveTolerance(m_dueBalances.value(customerId)))
        return 0;
    const int days = m_store.getOldestDueDays(customerId, dueDaysAt());
    m_dueDays.insert(customerId, days);
    return days;
}

// Ages are counted from the moment of the load, so pages fetched later agree with the first one
// even if the screen stays open past midnight. Before a load has finished, the session's present
// time is used.
QDateTime CustomerPage::dueDaysAt() const
{
    return m_loadedAt.isValid() ? m_loadedAt : m_session.now();
}

// Rebuilds the customer from the row's map as an independent copy, which stays usable when the
// model reloads. A row out of range gives no value.
std::optional<Customer> CustomerPage::customerAt(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return std::nullopt;
    return Customer::fromMap(m_model->rowAt(row));
}

void CustomerPage::render()
{
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it)
        it.value()->setChecked(it.key() == m_period);
    m_overview->setText(overviewOf(m_period));
    const QHash<QString, qint64> amounts{{Filter::kTotal, m_figures.totalPaise},
                                         {Filter::kCollection, m_figures.collectionPaise},
                                         {Filter::kDue, m_figures.duePendingPaise}};
    for (auto it = m_metricAmounts.cbegin(); it != m_metricAmounts.cend(); ++it) {
        it.value()->setText(MoneyText::screen(Money::fromPaise(amounts.value(it.key()))));
        QPushButton *card = m_metricCards.value(it.key());
        const bool current = it.key() == m_metric;
        card->setProperty("current", current);
        card->setStyleSheet(ThemePalette::cardStyle(card->objectName(),
                                                    current ? ThemeColor::InfoTint : ThemeColor::Surface,
                                                    current ? ThemeColor::Primary : ThemeColor::Border));
    }
    // These are totals over all the shown ids, not just the cards loaded so far.
    m_count->setText(QStringLiteral("Customers: %1  •  Due: %2")
                         .arg(m_shownIds.size())
                         .arg(Filter::dueCount(m_shownIds, m_dueBalances)));
    // Loading is tested first, because before the first load ends the ids are empty as well and
    // would read as no customers.
    if (m_loading) {
        m_cards->showLoading();
    } else if (m_shownIds.isEmpty()) {
        m_cards->setEmptyText(Filter::emptyText(m_anyCustomer, m_metric));
        // Offered only when there is no customer at all; a search or filter that matches nobody
        // shows its text without the button.
        m_addFirst->setVisible(!m_anyCustomer);
        m_cards->showEmpty();
    } else {
        m_cards->showContent();
    }
    // Follows the state changes above, since the compact height counts rows only while cards are
    // shown.
    fitCompactList();
    placeFab();
}

void CustomerPage::placeFab()
{
    m_fab->move(width() - m_fab->width() - ThemePalette::kPagePadding,
                height() - m_fab->height() - ThemePalette::kPagePadding);
    // The button overlaps the scroll area, so it is lifted above its siblings to stay visible and
    // clickable.
    m_fab->raise();
}

void CustomerPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setCompact(event->size().width() < kCompactWidth);
    placeFab();
}

void CustomerPage::runCardAction(int row, int action)
{
    // The copy is taken before a menu or dialog opens. These run their own event loop, in which
    // the list may reload and the row come to mean another customer.
    const std::optional<Customer> customer = customerAt(row);
    if (!customer)
        return;
    switch (static_cast<CustomerCard::Action>(action)) {
    case CustomerCard::Action::View:
        showCustomerDetails(*customer);
        break;
    case CustomerCard::Action::WhatsApp:
        sendDueWhatsApp(*customer);
        break;
    case CustomerCard::Action::Payment:
        openCustomerPayment(*customer);
        break;
    case CustomerCard::Action::Ledger:
        openCustomerLedger(*customer);
        break;
    case CustomerCard::Action::Menu: {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("customer-card-menu"));
        QAction *view = menu.addAction(QStringLiteral("View"));
        QAction *edit = menu.addAction(QStringLiteral("Edit"));
        QAction *remove = menu.addAction(QStringLiteral("Delete"));
        const QRect button = m_cards->actionRect(row, static_cast<int>(CustomerCard::Action::Menu));
        // Returns null when the menu is dismissed, which matches none of the three actions, so
        // nothing happens.
        QAction *chosen = menu.exec(m_list->viewport()->mapToGlobal(button.bottomLeft()));
        if (chosen == view)
            showCustomerDetails(*customer);
        else if (chosen == edit)
            openEditCustomer(*customer);
        else if (chosen == remove)
            deleteCustomer(*customer);
        break;
    }
    }
}

// Takes over the page: it goes to the stack, or is deleted when there is none. With onlyWhenTrue
// the list reloads just for a result that converts to true, so closing the add page with no result
// or false reads nothing; otherwise every return reloads.
void CustomerPage::pushAndReload(QWidget *page, bool onlyWhenTrue)
{
    if (!m_stack) {
        delete page;
        return;
    }
    // The stack calls back when the pushed page closes, and this page may be gone by then.
    QPointer<CustomerPage> self = this;
    m_stack->push(page, [self, onlyWhenTrue](const std::optional<QVariant> &result) {
        if (!self)
            return;
        if (!onlyWhenTrue || (result && result->toBool()))
            self->loadCustomers();
    });
}

void CustomerPage::openAddCustomer()
{
    pushAndReload(new AddCustomerPage(m_session, m_database, m_stack), true);
}

void CustomerPage::openEditCustomer(const Customer &customer)
{
    pushAndReload(new AddCustomerPage(m_session, m_database, m_stack, customer), true);
}

void CustomerPage::openCustomerLedger(const Customer &customer)
{
    pushAndReload(new CustomerLedgerPage(m_session, m_database, m_stack, customer, AllBranches::kName,
                                         m_session.syncController()),
                  false);
}

void CustomerPage::openCustomerPayment(const Customer &customer)
{
    pushAndReload(new CustomerPaymentPage(m_session, m_database, m_stack, customer, AllBranches::kName), false);
}

void CustomerPage::openCustomerHistory(const Customer &customer)
{
    // The page is created only when there is a stack to own it, and coming back does not reload
    // the list.
    if (m_stack)
        m_stack->push(new CustomerCompleteHistoryPage(m_session, m_database, m_stack, customer));
}

void CustomerPage::showCustomerDetails(const Customer &customer)
{
    CustomerDetailsDialog dialog(customer, this);
    dialog.exec();
    // The dialog only records a choice; the next screen opens after exec has returned, so it does
    // not open on top of the dialog.
    switch (dialog.choice()) {
    case CustomerDetailsDialog::Choice::Edit:
        openEditCustomer(customer);
        break;
    case CustomerDetailsDialog::Choice::Ledger:
        if (m_stack)
            m_stack->push(new CustomerLedgerPage(m_session, m_database, m_stack, customer, AllBranches::kName,
                                                 m_session.syncController()));
        break;
    case CustomerDetailsDialog::Choice::History:
        openCustomerHistory(customer);
        break;
    case CustomerDetailsDialog::Choice::None:
        break;
    }
}

void CustomerPage::sendDueWhatsApp(const Customer &customer)
{
    // A customer without an id counts as owing 0 and leaves at the next check, so the id is known
    // to be present where it is dereferenced for the age below.
    const qint64 due = customer.id ? m_dueBalances.value(*customer.id) : 0;
    if (!Filter::isAboveTolerance(due))
        return;
    const QString number = CustomerWhatsAppNumber::of(customer);
    if (number.isEmpty()) {
        showError(QStringLiteral("Customer WhatsApp/mobile number is missing."));
        return;
    }
    const QString business = m_session.company().businessName();
    const QString message = CustomerWhatsAppMessages::dueReminder(business, customer.name, Money::fromPaise(due),
                                                                  oldestDueDays(*customer.id));
    bool opened = false;
    try {
        // A launcher already set is used as it is; otherwise a desktop one is made at first use
        // and kept. m_systemLauncher owns it, m_launcher merely points to it.
        if (!m_launcher) {
            m_systemLauncher = std::make_unique<DesktopUrlLauncher>();
            m_launcher = m_systemLauncher.get();
        }
        // The link takes digits only; a number with a "+" inside opens nothing.
        opened = m_launcher->openUrl(ServiceWhatsAppLink::link(m_clickToChatHost, number, message));
    } catch (const std::exception &) {
        opened = false;
    }
    if (!opened)
        showError(QStringLiteral("Could not open WhatsApp."));
}

void CustomerPage::deleteCustomer(const Customer &customer)
{
    if (!customer.id) {
        showError(QStringLiteral("Customer record is missing."));
        return;
    }
    QPointer<CustomerPage> self = this;
    try {
        CustomerStore store(m_database);
        // Linked records are looked up first, so a customer in use gets an explanation listing
        // them instead of a question that could not be carried out.
        const CustomerDeleteImpact impact = store.getCustomerDeleteImpact(*customer.id);
        if (!impact.canDelete()) {
            QStringList lines{QLatin1Char('"') + customer.name + QStringLiteral("\" has linked business records:"),
                              QString()};
            for (const QString &label : impact.linkedRecordLabels())
                lines.append(QStringLiteral("• ") + label);
            lines.append(QString());
            lines.append(QStringLiteral("Keep this Customer Master record so invoices, service history, payments and "
                                        "CRM history remain correctly linked."));
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Customer cannot be deleted"),
                            lines.join(QLatin1Char('\n')), QMessageBox::NoButton, this);
            box.setObjectName(QStringLiteral("customer-cannot-be-deleted"));
            box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            box.exec();
            return;
        }
        const bool confirmed =
            ConfirmDialog::ask(this, QStringLiteral("Delete unused customer"),
                               QLatin1Char('"') + customer.name +
                                   QStringLiteral("\" has no linked invoice, quotation, service, payment or CRM "
                                                  "history. Delete this Customer Master record?"),
                               QStringLiteral("Cancel"), QStringLiteral("Delete"));
        // The question runs its own event loop, during which the page may be destroyed; self is
        // checked before any member is touched.
        if (!self || !confirmed)
            return;
        // Linked records can appear while the question is open, so the earlier result is not
        // relied on: the store deletes only if the customer is still unused, and false leads to a
        // message without a reload.
        if (!store.deleteCustomerIfUnused(*customer.id)) {
            showError(QStringLiteral("Customer was not deleted because linked records now exist."));
            return;
        }
        SnackBar::showSuccess(this, QStringLiteral("Unused customer deleted successfully"));
        loadCustomers();
    } catch (const std::exception &error) {
        if (self)
            showError(ScreenFailure::text(QStringLiteral("Error checking customer: "), error));
    }
}

void CustomerPage::showError(const QString &text)
{
    SnackBar::showError(this, text);
}

} // namespace erp

#include "moc_customer_page.cpp"
