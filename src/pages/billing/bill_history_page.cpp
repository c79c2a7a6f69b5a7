/*
 * Lists saved bills as cards with filters, a delayed search, summary tiles and a count line, and
 * starts the viewing, cancelling and deleting of a bill. Filter changes, settled search text, live
 * refreshes and returns from opened pages lead to startLoad, which takes a new load generation. A
 * search reads its first page through a background connection, while a plain load reads on the
 * window's thread; both meet in showLoaded. The figures then follow in short id slices run from
 * the event loop. Late results and slices compare their generation with the latest one and drop
 * out when a newer load has begun.
 */
#include "pages/billing/bill_history_page.h"

#include "database/sales/sales_store.h"
#include "database/service/service_invoice_store.h"
#include "models/sales/bill_figures.h"
#include "pages/billing/bill_card.h"
#include "pages/billing/bill_details_page.h"
#include "pages/billing/billing_page.h"
#include "pages/billing/sales_bill_cancel_flow.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "pages/returns/return_history_page.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/background_read.h"
#include "widgets/card_list.h"
#include "widgets/filled_button.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/material_icons.h"
#include "widgets/navigation_targets.h"
#include "widgets/page_stack.h"
#include "widgets/paged_table_model.h"
#include "widgets/password_prompt_dialog.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <limits>

namespace erp {

namespace {

// The value goes into the query and onto the button as a property, the label is the button's text,
// the title opens the count line and the last text stands in an empty list. NON_GST, for example,
// shows a "NON-GST" button and a count line such as "Non-GST Invoices: 12".
struct FilterChoice {
    const char *value;
    const char *label;
    const char *title;
    const char *empty;
};

// The order here is the order of the buttons in the strip. The first entry is also the fallback of
// choiceOf, so ALL has to stay first.
constexpr FilterChoice kFilters[] = {
    {"ALL", "ALL", "All", "No Invoices Found"},
    {"GST", "GST", "GST", "No GST Invoices Found"},
    {"NON_GST", "NON-GST", "Non-GST", "No Non-GST Invoices Found"},
    {"PAID", "PAID", "Paid", "No Paid Invoices Found"},
    {"PARTIAL", "PARTIAL", "Partial", "No Partial Payment Invoices Found"},
    {"DUE", "DUE", "Due", "No Due Invoices Found"},
};

// The match is exact, including case, and an unknown value gives the ALL entry. The reference
// points into the constant table, so it stays valid for the life of the program.
const FilterChoice &choiceOf(const QString &filter)
{
    for (const FilterChoice &choice : kFilters)
        if (filter == QLatin1String(choice.value))
            return choice;
    return kFilters[0];
}

// Case and outer blanks do not count, so " cancelled " is a cancelled bill too.
bool isCancelledBill(const QVariantMap &bill)
{
    return RowValue::text(bill, QStringLiteral("bill_status")).trimmed().toUpper() == QLatin1String("CANCELLED");
}

// The next slice of ids, sized from the time the last one took: at most
// twice as large, so one quick slice of sparse ids never leads to a long one.
qint64 nextSliceSize(qint64 size, qint64 elapsedMs)
{
    // Scales the slice by budget over time taken: 2000 ids that took twice the budget give 1000
    // next, while 2000 that took a quarter of it would give 8000 but are held to 4000 by the
    // doubling limit. A time of 0 ms counts as 1, which keeps the division valid.
    const qint64 fitted = size * BillHistoryPage::kStepBudgetMs / std::max<qint64>(1, elapsedMs);
    // The lower bound of 500 keeps very slow reads moving through the ids; the upper bound of
    // 200000 limits a slice even after a run of fast ones.
    return std::clamp<qint64>(std::min(fitted, size * 2), 500, 200000);
}

// The figures arrive after the list: each label holds its line's height
// while empty, so filling it moves nothing below it.
void reserveLine(QLabel *label)
{
    // The height is measured once from the label's present font, so a caller that changes the font
    // has to do so before this call.
    label->setMinimumHeight(label->fontMetrics().height());
}

struct TileSpec {
    const char *label;
    const char *icon;
    ThemeColor color;
};

// The positions are fixed: buildHeader creates m_tiles in this order and showSummary fills them by
// index, so a tile moved here must be moved there as well.
constexpr TileSpec kTiles[] = {
    {"Active Invoices", "receipt_long", ThemeColor::Primary},
    {"Invoice Value", "currency_rupee", ThemeColor::PrimaryDark},
    {"Received", "payments", ThemeColor::Success},
    {"Due", "pending_actions", ThemeColor::Alert},
};

} // namespace

// Builds the widgets top to bottom, then the live refresh, and queues the first load last. The
// order matters, since a load uses m_live, m_searchRead, m_model and the labels, and none of these
// is checked for null.
BillHistoryPage::BillHistoryPage(SessionContext &session, Database &database, PageStack *stack,
                                 OfflineSyncController *sync, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_store(database)
{
    setObjectName(QStringLiteral("bill-history-page"));
    m_query.branchScope = session.branchScope();
    m_query.defaultBranch = session.defaultBranch();

    // The page's own bar.
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                                  ThemePalette::kSpaceSmall);
    auto *title = new QLabel(QStringLiteral("Invoice Details"), bar);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    barLayout->addWidget(title, 1);
    m_salesReturn = new QToolButton(bar);
    m_salesReturn->setText(QStringLiteral("Sales Return"));
    m_salesReturn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_salesReturn->setIcon(
        MaterialIcons::icon(QStringLiteral("assignment_return"), ThemePalette::color(ThemeColor::Primary)));
    // Stays hidden until setSalesReturnFactory receives a usable factory, which happens near the
    // end of this constructor.
    m_salesReturn->hide();
    m_refresh = new QToolButton(bar);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary)));
    barLayout->addWidget(m_salesReturn);
    barLayout->addWidget(m_refresh);
    connect(m_refresh, &QToolButton::clicked, this, [this] { loadBills(); });
    connect(m_salesReturn, &QToolButton::clicked, this, [this] {
        if (m_salesReturnFactory)
            openPage(m_salesReturnFactory());
    });

    m_header = buildHeader();
    QWidget *filters = buildFilters();
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search Invoice / Customer / Mobile"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextMuted)),
                        QLineEdit::LeadingPosition);
    m_searchRead = new BackgroundRead(database, this);
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    // Every change of the text restarts the single-shot timer, so a word typed quickly leads to
    // one load after the text has rested for kSearchDelayMs, not to one per letter.
    connect(m_search, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    connect(m_searchTimer, &QTimer::timeout, this, [this] {
        // The query takes the text only when the delay is over; until then loads go on using the
        // previous search.
        m_query.search = m_search->text();
        startLoad(true);
    });
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("count-line"));
    ThemePalette::applyFont(m_count, ThemeFont::CardHeading, true);
    reserveLine(m_count);

    // The list pulls its rows through fetch, so paging, the filter and the search all act through
    // m_query and the model rather than through the cards.
    m_cards = new CardList(
        BillCard::description(session.defaultBranch()), {QStringLiteral("bill_number"), QStringLiteral("Bill")},
        [this](int offset, int limit) { return fetch(offset, limit); }, PagedTableModel::kDefaultPageSize,
        QStringLiteral("bills"), QStringLiteral("bill-list"), this);
    m_model = m_cards->model();
    m_list = m_cards->view();
    connect(m_cards, &CardList::actionRequested, this,
            [this](int row, int action) { onCardAction(m_model->index(row, 0), action); });
    connect(m_cards, &CardList::retryRequested, this, [this] { loadBills(); });
    connect(m_model, &PagedTableModel::fetchFailed, this, [this](const QString &text) {
        SnackBar::showMessage(this, QStringLiteral("Error loading bills: ") + text);
    });
    // Narrow windows: the blocks above the list give way once the user
    // scrolls into the cards.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { applyLayoutWidth(); });

    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(ThemePalette::kPagePadding, 0, ThemePalette::kPagePadding,
                                      ThemePalette::kSpaceSmall);
    contentLayout->setSpacing(ThemePalette::kSpaceMedium);
    contentLayout->addWidget(m_header);
    contentLayout->addWidget(filters);
    contentLayout->addWidget(m_search);
    contentLayout->addWidget(m_count);
    // The stretch factor gives the cards the height left over by the blocks above, including the
    // room gained when applyLayoutWidth hides the header.
    contentLayout->addWidget(m_cards, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(content, 1);

    setSalesReturnFactory([this] { return new ReturnHistoryPage(m_session, m_database, ReturnKind::sale, m_stack); });
    // The callback reports a finished future as soon as loadBills returns. A background search or
    // the summary slices may still be running then, and the load generation keeps them apart from
    // a later refresh.
    m_live = new LiveDataRefreshState(this, sync, [this] {
        loadBills();
        return QtFuture::makeReadyFuture();
    });
    // Runs from the event loop, after the constructor has returned, so the creator can still set
    // factories or a filter before the first read. With the page as context, the call is dropped
    // if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { loadBills(); });
}

BillHistoryPage::~BillHistoryPage() = default;

// Without a session or a database the target gets a placeholder page instead of the list. The
// stack is passed on unchecked, because openPage does nothing when it is null.
QWidget *BillHistoryPage::create(NavigationTarget target, const NavigationContext &context)
{
    // The list needs the signed-in session and the company file.
    if (!context.session || !context.database)
        return new WorkspacePlaceholderPage(NavigationTargets::label(target));
    return new BillHistoryPage(*context.session, *context.database, context.workspaceStack,
                               context.session->syncController());
}

// Besides returning the block, this fills m_addInvoice, m_tileGrid, m_tiles and m_cancelled, which
// showSummary and applyLayoutWidth use without a check.
QWidget *BillHistoryPage::buildHeader()
{
    auto *block = new QWidget(this);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Invoice Details"), block);
    ThemePalette::applyFont(heading, ThemeFont::FormHeading, true);
    auto *line = new QLabel(QStringLiteral("Prepare a new invoice or view existing invoice details."), block);
    line->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    line->setWordWrap(true);
    texts->addWidget(heading);
    texts->addWidget(line);
    top->addLayout(texts, 1);
    m_addInvoice = new QPushButton(QStringLiteral("ADD INVOICE"), block);
    m_addInvoice->setObjectName(QStringLiteral("add-invoice"));
    FilledButton::apply(m_addInvoice, ThemeColor::Primary, QStringLiteral("add"));
    connect(m_addInvoice, &QPushButton::clicked, this, [this] {
        openPage(m_billingFactory ? m_billingFactory() : new BillingPage(m_session, m_database, m_stack));
    });
    top->addWidget(m_addInvoice, 0, Qt::AlignTop);
    layout->addLayout(top);

    m_tileGrid = new QWidget(block);
    auto *grid = new QGridLayout(m_tileGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        auto *tile = new QFrame(m_tileGrid);
        tile->setObjectName(QStringLiteral("invoice-tile"));
        tile->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("invoice-tile")));
        auto *tileLayout = new QHBoxLayout(tile);
        tileLayout->addWidget(MaterialIcons::label(QString::fromLatin1(kTiles[i].icon),
                                                   ThemePalette::color(kTiles[i].color), 28, QString(), tile));
        auto *texts2 = new QVBoxLayout;
        auto *label = new QLabel(QString::fromLatin1(kTiles[i].label), tile);
        label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        m_tiles[i] = new QLabel(tile);
        m_tiles[i]->setObjectName(QStringLiteral("tile-value"));
        ThemePalette::applyFont(m_tiles[i], ThemeFont::CardHeading, true);
        m_tiles[i]->setStyleSheet(ThemePalette::textStyle(kTiles[i].color));
        reserveLine(m_tiles[i]);
        texts2->addWidget(label);
        texts2->addWidget(m_tiles[i]);
        tileLayout->addLayout(texts2, 1);
        // Starts as one row of four; applyLayoutWidth places the tiles again on each resize, in
        // two columns when the page is narrow.
        grid->addWidget(tile, 0, i);
    }
    layout->addWidget(m_tileGrid);
    m_cancelled = new QLabel(block);
    m_cancelled->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    reserveLine(m_cancelled);
    // Hidden without cancelled bills, but its line stays, so the list never
    // moves when the figures arrive.
    QSizePolicy keep = m_cancelled->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_cancelled->setSizePolicy(keep);
    m_cancelled->hide();
    layout->addWidget(m_cancelled);
    return block;
}

// The strip stretches with the page and scrolls sideways once it no longer fits, so the buttons
// are never squeezed below their minimum width.
QWidget *BillHistoryPage::buildFilters()
{
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *strip = new QWidget(scroll);
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const FilterChoice &choice : kFilters) {
        auto *button = new QPushButton(QString::fromLatin1(choice.label), strip);
        button->setCheckable(true);
        // Six buttons of at least 90 pixels need 540 pixels plus spacing; in less room than that
        // the strip scrolls.
        button->setMinimumWidth(90);
        // This property ties a button to its filter: changeFilter and filterButton compare it with
        // the query value, not with the visible label.
        button->setProperty("filterValue", QString::fromLatin1(choice.value));
        connect(button, &QPushButton::clicked, this,
                [this, value = QString::fromLatin1(choice.value)] { changeFilter(value); });
        layout->addWidget(button, 1);
        m_filters.append(button);
    }
    scroll->setWidget(strip);
    // Room for the strip and, on a narrow window, its scroll bar.
    scroll->setFixedHeight(strip->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height() + 6);
    // Passing the query's own filter means nothing has changed, so this call just styles the
    // buttons. It must not start a load, because m_searchRead and m_cards are created later in the
    // constructor.
    changeFilter(m_query.filter);
    return scroll;
}

QPushButton *BillHistoryPage::filterButton(const QString &filter) const
{
    for (QPushButton *button : m_filters)
        if (button->property("filterValue").toString() == filter)
            return button;
    return nullptr;
}

// An empty factory hides the button again, so a visible Sales Return button has a page to open.
void BillHistoryPage::setSalesReturnFactory(PageFactory factory)
{
    m_salesReturnFactory = std::move(factory);
    m_salesReturn->setVisible(static_cast<bool>(m_salesReturnFactory));
}

// Updates the query and the buttons first, then reloads if the value differs. When the list is
// still loading and no search is being read, no load is started here: the one still to come, such
// as the constructor's queued load, takes the new filter from m_query.
void BillHistoryPage::changeFilter(const QString &filter)
{
    const bool changed = filter != m_query.filter;
    m_query.filter = QLatin1String(choiceOf(filter).value);
    const QString selected = ThemePalette::css(ThemeColor::Primary);
    for (QPushButton *button : m_filters) {
        const bool on = button->property("filterValue").toString() == m_query.filter;
        // A click on a checkable button toggles it, so clicking the selected filter would leave it
        // unchecked. Setting the state on every button keeps exactly the chosen one checked.
        button->setChecked(on);
        button->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; color: white; }").arg(selected)
                                 : QStringLiteral("QPushButton { background: #e0e0e0; color: black; }"));
    }
    // A search still being read asked for the old filter: it starts again.
    if (changed && (m_searchRead->isRunning() || m_cards->state() != LoadState::State::Loading))
        startLoad(true);
}

// Supplies one page of rows to the model. Later pages are located by the id of the last loaded row
// instead of by an offset: for offset 50, row 49's id is passed as the bound.
QList<QVariantMap> BillHistoryPage::fetch(int offset, int limit)
{
    // The first page of a search was read in slices already.
    if (offset == 0 && m_searchReady)
        return m_searchRows.mid(0, limit);
    std::optional<qint64> before;
    // The check on the row count makes sure that the row before the offset is really loaded before
    // its id is read.
    if (offset > 0 && offset <= m_model->rowCount())
        before = RowValue::integer(m_model->rowAt(offset - 1), QStringLiteral("id"));
    return m_store.getBillHistory(m_query, before, limit);
}

// Reloads with the present filter and search and sums the tiles again, as the bills themselves may
// have changed.
void BillHistoryPage::loadBills()
{
    startLoad(false);
}

// Resets the state of the load and picks its path. Pass true when just the filter or the search
// changed, and false when bills may have been added, cancelled or paid, since the tiles would
// otherwise keep old figures.
void BillHistoryPage::startLoad(bool queryOnly)
{
    // The new generation makes every earlier load out of date: its search result and its queued
    // summary slices see this and return without touching the page.
    const int generation = m_live->beginLiveLoad();
    m_loadGeneration = generation;
    // A load made while m_live is refreshing asks for no further sync, so a refresh does not set
    // off the next one.
    if (!m_live->isRefreshing())
        m_live->requestBackgroundSync();
    // Dropped before anything is read, so that fetch cannot hand out the first page of an earlier
    // search.
    m_searchReady = false;
    m_searchRows.clear();
    // The tiles never follow the filter or the search: a change of either
    // only counts again, unless the tiles were never summed.
    m_countOnly = queryOnly && m_tilesKnown;
    // Each load starts again at 2000 ids a slice, and summaryStep adapts the size from there.
    m_stepSize = 2000;
    m_oneStep = false;
    m_searchMatching.reset();
    // A search made of blanks alone counts as no search and takes the direct path.
    if (!m_query.search.trimmed().isEmpty()) {
        startSearch(generation);
        return;
    }
    m_searchRead->cancel();
    showLoaded();
}

namespace {

// Carries the background result to the window's thread inside a std::any, which requires the type
// to stay copyable.
struct SearchRead {
    Rows firstPage;
    bool narrows = false;
    // The bills the search matches, when the index narrows it: counted here
    // in one read, which on the window's thread would hold it.
    std::optional<qint64> matching;
};

} // namespace

// Reads the first page, and where possible the count, on the background connection, then lets
// showLoaded put the result on the page.
void BillHistoryPage::startSearch(int generation)
{
    // The query, page size and count flag are captured as copies, so the read uses the values of
    // its own load even if the user types or changes the filter meanwhile, and it touches no
    // member of the page.
    m_searchRead->start(
        [query = m_query, wanted = m_model->pageSize(), countOnly = m_countOnly](Database &connection) {
            const BillHistoryStore store(connection);
            SearchRead read;
            try {
                read.narrows = store.searchNarrows(query);
            } catch (const std::exception &) {
                // A failed check costs speed, not the search: the rows are still read and the
                // matches are counted in slices.
                read.narrows = false;
            }
            read.firstPage = store.getBillHistory(query, std::nullopt, wanted);
            // Counted here only when the tiles are already known; otherwise the slices have to sum
            // them anyway and bring the matching count along. The lower bound takes in ids below 1
            // as well.
            if (countOnly && read.narrows)
                read.matching = store.countMatching(query, std::numeric_limits<qint64>::min(), store.maxBillId());
            return std::any(std::move(read));
        },
        [this, generation](const std::any &result, const QString &error) {
            // Checked before the error too, so a search that has been replaced shows neither its
            // rows nor its message.
            if (!m_live->isLatestLiveLoad(generation))
                return;
            if (!error.isEmpty()) {
                showListState();
                SnackBar::showMessage(this, QStringLiteral("Error loading bills: ") + error);
                return;
            }
            SearchRead read = std::any_cast<SearchRead>(result);
            m_oneStep = read.narrows;
            m_searchMatching = read.matching;
            m_searchRows = std::move(read.firstPage);
            // The flag is up just for the showLoaded call below, in which the model asks for
            // offset 0 and gets these rows without a second query. It is lowered right after, so a
            // later reload reads the database again.
            m_searchReady = true;
            showLoaded();
            m_searchReady = false;
        });
}

// Brings the first page into the model, then starts the figures. If the rows fail, the figures are
// not started and the tiles keep what they showed.
void BillHistoryPage::showLoaded()
{
    // Kept in a local because m_loadGeneration moves on if another load begins during the reload;
    // the failure of the older one is then not shown.
    const int generation = m_loadGeneration;
    try {
        m_model->reload();
        // Fetches the first page now rather than when the view asks for it, so a failure is known
        // before the list state is shown.
        if (m_model->canFetchMore({}))
            m_model->fetchMore({});
        // The model keeps a failed fetch as text; throwing it sends both kinds of failure through
        // the one handler below.
        if (!m_model->lastError().isEmpty())
            throw StateError(m_model->lastError());
    } catch (const std::exception &error) {
        if (m_live->isLatestLiveLoad(generation)) {
            showListState();
            SnackBar::showMessage(this, ScreenFailure::text(QStringLiteral("Error loading bills: "), error));
        }
        return;
    }
    showListState();
    startSummary();
}

void BillHistoryPage::showListState()
{
    m_emptyText = QString::fromLatin1(choiceOf(m_query.filter).empty);
    m_cards->setEmptyText(m_emptyText);
    m_cards->showRows();
}

// Either takes over the count made by the background search or starts the chain of slices.
void BillHistoryPage::startSummary()
{
    // Just the matching count is replaced here; the tile figures in m_summary stay as last summed.
    if (m_countOnly && m_searchMatching) {
        m_summary.matchingCount = *m_searchMatching;
        m_summarizing = false;
        showSummary();
        Q_EMIT summaryReady();
        return;
    }
    m_summarizing = true;
    // Sums build up apart from m_summary, so the page keeps its last complete figures until the
    // final slice is in.
    m_pending = {};
    m_nextTo = m_store.maxBillId();
    const int generation = m_loadGeneration;
    QTimer::singleShot(0, this, [this, generation] { summaryStep(generation); });
}

// Handles one slice of ids, from the highest downwards, and queues the next. With a top id of 4500
// and a size staying at 2000, the slices are 2501 to 4500, 501 to 2500, and 500 down to the lowest
// id. A count that the index narrows is done in a single step instead.
void BillHistoryPage::summaryStep(int generation)
{
    // An outdated chain ends here without clearing m_summarizing, which by now belongs to the
    // newer load.
    if (!m_live->isLatestLiveLoad(generation))
        return;
    try {
        QElapsedTimer clock;
        clock.start();
        // Bills below id 1 belong to no slice of the steps; the last slice
        // takes them.
        const qint64 from = m_countOnly && m_oneStep ? 1 : std::max<qint64>(1, m_nextTo - m_stepSize + 1);
        const qint64 lowest = from == 1 ? std::numeric_limits<qint64>::min() : from;
        if (m_countOnly)
            m_pending.matchingCount += m_store.countMatching(m_query, lowest, m_nextTo);
        else
            m_pending += m_store.summarize(m_query, lowest, m_nextTo);
        // The next slice ends right below this one, so no id is counted twice or skipped. After
        // the last slice, which starts at 1, this becomes 0 and ends the chain.
        m_nextTo = from - 1;
        const qint64 elapsed = std::max<qint64>(1, clock.elapsed());
        // Keep each step inside the budget: the slice follows the time the
        // last one took.
        if (!(m_countOnly && m_oneStep))
            m_stepSize = nextSliceSize(m_stepSize, elapsed);
    } catch (const std::exception &error) {
        // The chain stops with m_summary unchanged and no summaryReady. If the tiles were never
        // summed, m_tilesKnown is still false, so the next filter or search change sums them in
        // full.
        m_summarizing = false;
        SnackBar::showMessage(this, ScreenFailure::text(QStringLiteral("Error loading bills: "), error));
        return;
    }
    if (m_nextTo >= 1) {
        // Queued rather than looped, so the window can handle input and painting between two
        // slices.
        QTimer::singleShot(0, this, [this, generation] { summaryStep(generation); });
        return;
    }
    if (m_countOnly) {
        m_summary.matchingCount = m_pending.matchingCount;
    } else {
        m_summary = m_pending;
        // From now on a change of filter or search only has to count, which startLoad decides by
        // this flag.
        m_tilesKnown = true;
    }
    m_summarizing = false;
    showSummary();
    Q_EMIT summaryReady();
}

void BillHistoryPage::showSummary()
{
    m_tiles[0]->setText(QString::number(m_summary.activeCount));
    m_tiles[1]->setText(BillFigures::shown(Money::fromPaise(m_summary.valuePaise)));
    m_tiles[2]->setText(BillFigures::shown(Money::fromPaise(m_summary.receivedPaise)));
    m_tiles[3]->setText(BillFigures::shown(Money::fromPaise(m_summary.duePaise)));
    const qint64 n = m_summary.cancelledCount;
    // At zero the line is hidden though its text is still set, which is why cancelledLine tests
    // the visibility. The wording follows the number: "1 cancelled invoice kept in history", but
    // "3 cancelled invoices kept in history".
    m_cancelled->setVisible(n > 0);
    m_cancelled->setText(QString::number(n) + QStringLiteral(" cancelled invoice") +
                         (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" kept in history"));
    m_count->setText(QString::fromLatin1(choiceOf(m_query.filter).title) + QStringLiteral(" Invoices: ") +
                     QString::number(m_summary.matchingCount));
}

// The index must be 0 to 3, in the order of kTiles; it is not checked.
QString BillHistoryPage::tileValue(int tile) const
{
    return m_tiles[tile]->text();
}

QString BillHistoryPage::cancelledLine() const
{
    // Asks for visibility relative to the page, so the answer does not depend on the page itself
    // being on screen. It is also empty while a narrow layout hides the whole header.
    return m_cancelled->isVisibleTo(this) ? m_cancelled->text() : QString();
}

QString BillHistoryPage::countLine() const
{
    return m_count->text();
}

// Covers the rows and the background search but not the summary slices, whose end is marked by
// summaryReady.
bool BillHistoryPage::isLoading() const
{
    return m_cards->state() == LoadState::State::Loading || m_searchRead->isRunning();
}

QListView *BillHistoryPage::list() const
{
    return m_list;
}

QString BillHistoryPage::emptyText() const
{
    return m_emptyText;
}

bool BillHistoryPage::isEmptyShown() const
{
    return m_cards->state() == LoadState::State::Empty;
}

QRect BillHistoryPage::cardRect(int row) const
{
    return m_list->visualRect(m_model->index(row, 0));
}

void BillHistoryPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayoutWidth();
}

// Runs on every resize and every scroll of the list, and depends just on the page width and the
// scroll position, so repeated calls give the same layout.
void BillHistoryPage::applyLayoutWidth()
{
    const bool wide = width() >= kWideLayoutWidth;
    auto *grid = static_cast<QGridLayout *>(m_tileGrid->layout());
    const int columns = wide ? 4 : 2;
    // The tiles are collected before any is removed, because removing one shifts the grid's item
    // indexes. Their order is kept, so the third tile goes to row 0, column 2 when wide and to row
    // 1, column 0 when narrow.
    QList<QWidget *> tiles;
    for (int i = 0; i < grid->count(); ++i)
        tiles.append(grid->itemAt(i)->widget());
    for (QWidget *tile : tiles)
        grid->removeWidget(tile);
    for (int i = 0; i < tiles.size(); ++i)
        grid->addWidget(tiles.at(i), i / columns, i % columns);
    // In a narrow window the header shows only while the list is at its very top; a wide one keeps
    // it at any scroll position.
    m_header->setVisible(wide || m_list->verticalScrollBar()->value() == 0);
}

void BillHistoryPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

// Pushes a page and reloads the bills when the stack calls back, whatever result it brings, since
// the opened page may have changed them. A null page or stack makes this a no-op.
void BillHistoryPage::openPage(QWidget *page)
{
    if (!page || !m_stack)
        return;
    // The callback can outlive this page, so it holds a guarded pointer instead of this.
    QPointer<BillHistoryPage> self = this;
    m_stack->push(page, [self](const std::optional<QVariant> &) {
        if (self)
            self->loadBills();
    });
}

void BillHistoryPage::onCardAction(const QModelIndex &index, int action)
{
    // A local copy of the row: the handlers below run dialogs and reload the model while they
    // still hold a reference to this map.
    const QVariantMap bill = m_model->rowAt(index.row());
    switch (static_cast<BillCard::Action>(action)) {
    case BillCard::Action::Open:
        viewBill(bill);
        break;
    case BillCard::Action::Cancel:
        cancelBillFromHistory(bill);
        break;
    case BillCard::Action::Delete:
        deleteServiceInvoiceFromHistory(bill);
        break;
    }
}

// The lines are read before the page is made, so a failed read gives a message here and opens
// nothing.
void BillHistoryPage::viewBill(const QVariantMap &bill)
{
    try {
        const QList<QVariantMap> items =
            SalesStore(m_database).getBillItems(RowValue::integer(bill, QStringLiteral("id")));
        QWidget *page = m_detailsFactory ? m_detailsFactory(bill, items)
                                         : new BillDetailsPage(m_session, m_database, bill, items, false);
        openPage(page);
    } catch (const std::exception &error) {
        SnackBar::showMessage(this, ScreenFailure::text(QStringLiteral("Error loading bill: "), error));
    }
}

void BillHistoryPage::cancelBillFromHistory(const QVariantMap &bill)
{
    const qint64 id = Lenient::toInt(bill.value(QStringLiteral("id")));
    if (id < 1)
        return;
    // Tests the row as it was loaded, which may be out of date; the changed count of the outcome
    // below catches a bill cancelled since then.
    if (isCancelledBill(bill)) {
        SnackBar::showMessage(this, QStringLiteral("This bill is already cancelled."));
        return;
    }
    // The flow can run dialogs, and the page may be destroyed while they are open, so this pointer
    // is tested before the page is used again.
    QPointer<BillHistoryPage> self = this;
    try {
        const QString number = RowValue::text(bill, QStringLiteral("bill_number"));
        qint64 jobCardId = Lenient::toInt(bill.value(QStringLiteral("service_job_card_id")));
        // A row without a usable job card id is looked up by its bill number, so that the flow is
        // still told that the bill belongs to a service job.
        if (jobCardId < 1)
            jobCardId = m_store.serviceJobCardIdForBillNumber(number);
        const std::optional<SalesBillCancelFlow::Outcome> outcome =
            SalesBillCancelFlow::run(m_session, m_database, this, id, number, jobCardId > 0);
        if (!outcome || !self)
            return;
        // Reloads even when nothing was changed, because then the card still shows the bill as
        // active. The zero case is tested first below, as the messages after it speak of a
        // cancellation that took place.
        loadBills();
        if (outcome->changed == 0) {
            SnackBar::showMessage(this, QStringLiteral("This bill is already cancelled."));
        } else if (outcome->nothingReceived) {
            SnackBar::showSuccess(this, QStringLiteral("Bill cancelled."));
        } else if (outcome->refunded) {
            SnackBar::showSuccess(this, QStringLiteral("Bill cancelled. Customer Refund recorded."));
        } else {
            SnackBar::showSuccess(this, QStringLiteral("Bill cancelled. Payment kept as Customer Advance."));
        }
    } catch (const std::exception &error) {
        if (self)
            SnackBar::showMessage(this, ScreenFailure::text(QStringLiteral("Could not cancel bill: "), error));
    }
}

// Deletes for good, after both a confirmation and the login password. Leaving either dialog ends
// the method before the store is touched.
void BillHistoryPage::deleteServiceInvoiceFromHistory(const QVariantMap &bill)
{
    const qint64 id = Lenient::toInt(bill.value(QStringLiteral("id")));
    if (id < 1)
        return;
    QPointer<BillHistoryPage> self = this;
    try {
        QMessageBox confirm(QMessageBox::Warning, QStringLiteral("Delete Service Invoice?"),
                            QStringLiteral("Permanently delete ") +
                                RowValue::text(bill, QStringLiteral("bill_number")) +
                                QStringLiteral("? You can then delete the linked Job Card."),
                            QMessageBox::NoButton, this);
        confirm.setObjectName(QStringLiteral("delete-service-invoice-confirm"));
        confirm.addButton(QStringLiteral("CANCEL"), QMessageBox::RejectRole);
        QPushButton *proceed = confirm.addButton(QStringLiteral("CONTINUE"), QMessageBox::AcceptRole);
        confirm.exec();
        // Comparing with the CONTINUE button means that Escape or closing the box counts as a
        // refusal.
        if (!self || confirm.clickedButton() != proceed)
            return;
        PasswordPromptDialog password(m_session, QStringLiteral("Enter Login Password"), QString(),
                                      QStringLiteral("DELETE INVOICE"), this);
        if (password.exec() != QDialog::Accepted || !self)
            return;
        // A failure here throws past the reload and the success message, so the list stays as it
        // was and the handler below reports the error.
        ServiceInvoiceStore(m_database, &m_session.customerLedgerSync()).deleteServiceInvoice(id);
        loadBills();
        SnackBar::showSuccess(this, QStringLiteral("Service Invoice deleted."));
    } catch (const std::exception &error) {
        if (self)
            SnackBar::showMessage(this, ScreenFailure::text(QStringLiteral("Could not delete invoice: "), error));
    }
}

} // namespace erp

#include "moc_bill_history_page.cpp"
