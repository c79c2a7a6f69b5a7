/*
 * Runs the job card workspace: it builds the filter controls, stage cards and list, turns the
 * filters into one query and puts the resulting ids and stage figures on screen. Loads and filter
 * changes go through readList, which works down the ids in slices on the window's thread, while a
 * changed search text goes through searchJobCards to the read pool. Both raise m_readGeneration,
 * and a slice or answer carrying an older number is dropped. The widgets must exist before the
 * first read, which uses the search field, the model and the chips. Rows lead to the details
 * sheet, whose signals come back to this page or its action helpers.
 */
#include "pages/services/service_job_card_management_page.h"

#include "database/service/service_job_card_labour_store.h"
#include "database/service/service_job_card_part_store.h"
#include "database/service/service_job_card_store.h"
#include "pages/services/service_invoice_opener.h"
#include "pages/services/service_job_card_card.h"
#include "pages/services/service_job_card_details_sheet.h"
#include "pages/services/service_job_card_invoice_actions.h"
#include "pages/services/service_job_card_list_model.h"
#include "pages/services/service_job_card_page.h"
#include "pages/services/service_job_card_sheet_actions.h"
#include "pages/services/service_job_card_stage_card.h"
#include "pages/services/service_job_card_workflow_actions.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/background_read.h"
#include "widgets/card_list.h"
#include "widgets/job_card_colors.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <any>
#include <limits>
#include <utility>

namespace erp {

namespace {

// The first slice of a read, in ids, and the time each later slice is
// sized to take.
constexpr qint64 kFirstSlice = 2000;
constexpr qint64 kSliceBudgetMs = 20;

// All four colours go into one arg() call, so they are filled in a single pass; %3 is used twice,
// making a checked chip's border the same colour as its background.
QString chipStyle()
{
    return QStringLiteral(
               "QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 14px; background: %2; }"
               "QPushButton:checked { background: %3; color: %4; border-color: %3; }")
        .arg(ThemePalette::css(ThemeColor::Border), ThemePalette::css(ThemeColor::Surface),
             ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary));
}

// A row of chips or cards that scrolls sideways when the window is narrow,
// as tall as its content.
QScrollArea *sidewaysScroller(QWidget *content)
{
    // The height is fixed once, from the content's size hint at this moment, so callers put their
    // chips or cards into the content before passing it in. setWidget also makes the scroller its
    // owner.
    auto *scroller = new QScrollArea;
    scroller->setWidget(content);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroller->setFixedHeight(content->sizeHint().height() + ThemePalette::kSpaceSmall);
    return scroller;
}

// Button texts take "&" as a shortcut mark; a category name keeps its own.
QString buttonText(const QString &text)
{
    // replace() edits in place, hence the copy. "Computer & Laptop" becomes "Computer && Laptop",
    // which the button draws with a single "&".
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// These texts serve both as chip labels and as the values stored in m_category and sent with the
// query, so "All" here has to stay equal to the default of m_category.
const QStringList &ServiceJobCardManagementPage::categories()
{
    static const QStringList values{QStringLiteral("All"), QStringLiteral("CCTV"), QStringLiteral("Computer & Laptop"),
                                    QStringLiteral("Mobile"), QStringLiteral("App & Web Development")};
    return values;
}

// The same strings are repeated as literals in the default of m_workflow, in the constructor and
// in the stage cards' table; a value changed here must change there too, or no chip matches it.
const QStringList &ServiceJobCardManagementPage::workflows()
{
    static const QStringList values{QStringLiteral("Pending"),  QStringLiteral("Work in Process"),
                                    QStringLiteral("Waiting"),  QStringLiteral("Ready"),
                                    QStringLiteral("Delivery"), QStringLiteral("Cancelled"),
                                    QStringLiteral("All")};
    return values;
}

const QStringList &ServiceJobCardManagementPage::dateFilters()
{
    static const QStringList values{QStringLiteral("Today"), QStringLiteral("Week"), QStringLiteral("Month"),
                                    QStringLiteral("Year"), QStringLiteral("All")};
    return values;
}

ServiceJobCardManagementPage::ServiceJobCardManagementPage(SessionContext &session, Database &database,
                                                           PageStack *stack, const QString &initialSearch,
                                                           OfflineSyncController *sync, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack)
{
    setObjectName(QStringLiteral("service-job-card-management-page"));
    // The live refresh starts its loads through this callback and gets a future back for each of
    // them.
    m_live = new LiveDataRefreshState(this, sync, [this] { return startLoad(true); });
    // Both action helpers get the same three ways back into the page: show a message, reload the
    // list, and open the details of a card.
    m_actions = new ServiceJobCardWorkflowActions(
        this, session, database,
        {[this](const QString &text, bool error) { showMessage(text, error); }, [this] { loadJobCards(); },
         [this](const QVariantMap &card) { showJobCardDetails(card); }});
    m_sheetActions = new ServiceJobCardSheetActions(
        session, database, stack, this,
        {[this](const QString &text, bool error) { showMessage(text, error); }, [this] { loadJobCards(); },
         [this](const QVariantMap &card) { showJobCardDetails(card); }});
    // Blank text counts as no search. The filters are set as plain fields here because the setters
    // run applyFilters, which needs the chip groups that buildUi has yet to create.
    const QString search = initialSearch.trimmed();
    if (!search.isEmpty()) {
        // Opened on one job card: whatever its stage and date.
        m_workflow = QStringLiteral("All");
        m_dateFilter = QStringLiteral("All");
    }
    buildUi(search);
    // This only queues the read: the constructor returns first, and the list is filled on a later
    // pass of the event loop.
    loadJobCards();
}

ServiceJobCardManagementPage::~ServiceJobCardManagementPage() = default;

void ServiceJobCardManagementPage::buildUi(const QString &initialSearch)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceMedium);
    layout->setSpacing(ThemePalette::kSpaceMedium);

    // Title bar with the add and refresh actions.
    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Service/Install JC"), this);
    title->setObjectName(QStringLiteral("page-title"));
    ThemePalette::applyFont(title, ThemeFont::WorkspaceTitle, true);
    bar->addWidget(title);
    bar->addStretch();
    auto *add = new QToolButton(this);
    add->setObjectName(QStringLiteral("new-job-card-button"));
    add->setToolTip(QStringLiteral("New Service/Install JC"));
    MaterialIcons::setButtonIcon(add, QStringLiteral("add"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("+"));
    connect(add, &QToolButton::clicked, this, &ServiceJobCardManagementPage::openNewJobCard);
    auto *refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("refresh-button"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    MaterialIcons::setButtonIcon(refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, &ServiceJobCardManagementPage::loadJobCards);
    bar->addWidget(add);
    bar->addWidget(refresh);
    layout->addLayout(bar);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search-field"));
    m_search->setPlaceholderText(QStringLiteral("Search Job Card, customer, mobile, serial..."));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextMuted)),
                        QLineEdit::LeadingPosition);
    // The text is set before textChanged is connected, so the initial search does not start a read
    // of its own; the constructor's load picks it up through currentQuery.
    m_search->setText(initialSearch);
    m_searchRead = new BackgroundRead(m_database, this);
    connect(m_search, &QLineEdit::textChanged, this, [this] { searchJobCards(); });
    layout->addWidget(m_search);

    layout->addWidget(buildFilterRow());
    layout->addWidget(buildStageCards());
    layout->addWidget(buildWorkflowChips());
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(ThemePalette::css(ThemeColor::Border)));
    layout->addWidget(divider);

    m_model = new ServiceJobCardListModel(m_database, this);
    // Serves the sliced reads on the window's thread. A search builds its own store over the
    // connection the read pool hands it.
    m_listStore = std::make_unique<ServiceJobCardListStore>(m_database);
    // Rows are fetched page by page after the ids are known, so this can fail long after a listing
    // succeeded.
    connect(m_model, &ServiceJobCardListModel::fetchFailed, this,
            [this](const QString &text) { showMessage(QStringLiteral("Unable to load Job Cards: ") + text, true); });
    m_cards = new CardList(ServiceJobCardCard::description(), m_model, QStringLiteral("job cards"),
                           QStringLiteral("job-card-list"), this);
    m_cards->setEmptyText(QStringLiteral("No Job Cards Found"));
    connect(m_cards, &CardList::actionRequested, this, [this](int row, int action) { openRow(row, action); });
    connect(m_cards, &CardList::retryRequested, this, [this] { loadJobCards(); });
    layout->addWidget(m_cards, 1);
    // Needs the chips, stage cards and date button, so it comes after all of them are built.
    // m_loading starts out true, so the showResult below puts up the spinner.
    syncFilterControls();
    showResult();
}

QWidget *ServiceJobCardManagementPage::buildFilterRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *chips = new QWidget;
    auto *chipLayout = new QHBoxLayout(chips);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    m_categoryChips = new QButtonGroup(this);
    for (const QString &category : categories()) {
        auto *chip = new QPushButton(buttonText(category), chips);
        chip->setObjectName(QStringLiteral("category-chip"));
        // The raw name is kept as a property because the chip's text may have its "&" doubled and
        // would no longer equal m_category.
        chip->setProperty("category", category);
        chip->setCheckable(true);
        chip->setStyleSheet(chipStyle());
        // A button group is exclusive by default, so checking one chip unchecks the one before.
        m_categoryChips->addButton(chip);
        chipLayout->addWidget(chip);
        // clicked is emitted for the user's clicks but not by setChecked, so syncFilterControls
        // can set the chips without starting another read.
        connect(chip, &QPushButton::clicked, this, [this, category] { setCategory(category); });
    }
    chipLayout->addStretch();
    layout->addWidget(sidewaysScroller(chips), 1);

    m_dateMenu = new QToolButton(row);
    m_dateMenu->setObjectName(QStringLiteral("date-filter-button"));
    m_dateMenu->setToolTip(QStringLiteral("Filter by Job Card date"));
    m_dateMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_dateMenu->setPopupMode(QToolButton::InstantPopup);
    m_dateMenu->setIcon(
        MaterialIcons::icon(QStringLiteral("calendar_month"), ThemePalette::color(ThemeColor::Primary)));
    auto *menu = new QMenu(m_dateMenu);
    for (const QString &filter : dateFilters())
        menu->addAction(filter, this, [this, filter] { setDateFilter(filter); });
    m_dateMenu->setMenu(menu);
    layout->addWidget(m_dateMenu);
    return row;
}

QWidget *ServiceJobCardManagementPage::buildStageCards()
{
    // title is what the card shows and value is the workflow filter it sets; the two differ for
    // "Delivery / Done", which filters by "Delivery".
    struct Stage {
        const char *title;
        const char *icon;
        QColor color;
        const char *value;
    };
    const Stage stages[] = {
        {"Work in Process", "engineering", JobCardColors::workInProcess(), "Work in Process"},
        {"Waiting", "hourglass_top", JobCardColors::waiting(), "Waiting"},
        {"Ready", "task_alt", JobCardColors::ready(), "Ready"},
        {"Delivery / Done", "local_shipping", JobCardColors::delivery(), "Delivery"},
    };
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The cards are appended in table order, and showResult fills them by position: 0 work in
    // process, 1 waiting, 2 ready, 3 delivery. Reordering the table means changing those positions
    // as well.
    for (const Stage &stage : stages) {
        auto *card = new ServiceJobCardStageCard(QString::fromUtf8(stage.title), QString::fromUtf8(stage.icon),
                                                 stage.color, row);
        const QString value = QString::fromUtf8(stage.value);
        card->setProperty("workflow", value);
        connect(card, &ServiceJobCardStageCard::clicked, this, [this, value] { setWorkflowFilter(value); });
        m_stageCards.append(card);
        layout->addWidget(card);
    }
    // Card 1 is left out because its subtitle carries figures and is written by showResult.
    m_stageCards.at(0)->setSubtitle(QStringLiteral("Active service / installation"));
    m_stageCards.at(2)->setSubtitle(QStringLiteral("Completed / Invoiced"));
    m_stageCards.at(3)->setSubtitle(QStringLiteral("Delivered / Done"));
    layout->addStretch();
    return sidewaysScroller(row);
}

QWidget *ServiceJobCardManagementPage::buildWorkflowChips()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_workflowChips = new QButtonGroup(this);
    for (const QString &workflow : workflows()) {
        const QString label = workflow == QLatin1String("Delivery") ? QStringLiteral("Delivery / Done") : workflow;
        auto *chip = new QPushButton(label, row);
        chip->setObjectName(QStringLiteral("workflow-chip"));
        chip->setCheckable(true);
        chip->setProperty("workflow", workflow);
        chip->setStyleSheet(chipStyle());
        m_workflowChips->addButton(chip);
        layout->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, workflow] { setWorkflowFilter(workflow); });
    }
    layout->addStretch();
    return sidewaysScroller(row);
}

QString ServiceJobCardManagementPage::searchText() const
{
    return m_search->text();
}

void ServiceJobCardManagementPage::setSearchText(const QString &text)
{
    // No read is started here directly: a text that differs emits textChanged, which runs
    // searchJobCards, and an equal text does nothing.
    m_search->setText(text);
}

void ServiceJobCardManagementPage::setCategory(const QString &category)
{
    m_category = category;
    applyFilters();
}

void ServiceJobCardManagementPage::setWorkflowFilter(const QString &workflow)
{
    m_workflow = workflow;
    applyFilters();
}

void ServiceJobCardManagementPage::setDateFilter(const QString &filter)
{
    m_dateFilter = filter;
    applyFilters();
}

ServiceJobCardListQuery ServiceJobCardManagementPage::currentQuery() const
{
    // The time is taken once per read and kept in m_readQuery, so every slice judges "Today" or
    // "Week" against the same moment, even when midnight passes between two slices.
    return {m_search->text(), m_category, m_workflow, m_dateFilter, m_session.now()};
}

void ServiceJobCardManagementPage::loadJobCards()
{
    startLoad(false);
}

void ServiceJobCardManagementPage::reloadLiveData()
{
    startLoad(true);
}

QFuture<void> ServiceJobCardManagementPage::startLoad(bool live)
{
    // Numbers this load; finishLoad compares the number to learn whether a newer load has begun
    // since. A live load asks for no sync below, since it may itself be the answer to a finished
    // sync cycle.
    const int load = m_live->beginLiveLoad();
    if (!live)
        m_live->requestBackgroundSync();
    // QPromise cannot be copied, so the timer's callback and finishLoad share one through a
    // pointer. If the page goes before the timer fires, the last reference drops and the promise's
    // destructor cancels the future, so nobody waits on it forever.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    if (!live) {
        m_loading = true;
        showResult();
    }
    // The read runs on the window's thread too, once the spinner has been
    // painted; a newer load started meanwhile makes this one drop its result.
    QPointer<ServiceJobCardManagementPage> self(this);
    QTimer::singleShot(0, this, [self, load, done] {
        if (self)
            self->finishLoad(load, done);
    });
    return done->future();
}

void ServiceJobCardManagementPage::finishLoad(int load, const std::shared_ptr<QPromise<void>> &done)
{
    // A replaced load ends its future but leaves m_loading alone: the newer load clears it when it
    // finishes, even if that one is a live load that never set it.
    if (!m_live->isLatestLiveLoad(load)) {
        done->finish();
        return;
    }
    // The result can be ignored, as readList has already shown the message if it failed.
    readList(true);
    m_loading = false;
    showResult();
    // The future ends with the first slice. Further slices may still be queued, which isCounting()
    // tells.
    done->finish();
}

// The first slice is read before this returns, so rows found there replace the old ones without a
// spinner in between.
void ServiceJobCardManagementPage::applyFilters()
{
    syncFilterControls();
    if (!m_model)
        return;
    readList();
    showResult();
}

void ServiceJobCardManagementPage::searchJobCards()
{
    if (!m_model)
        return;
    // A keystroke's listing is read whole on the read pool: slices between
    // events still held the window for their share of every keystroke. Only
    // the newest read may change the screen; until it answers the rows and
    // figures of the read before stay.
    const int generation = ++m_readGeneration;
    // The callback gets its own copy of this query, since it runs on another thread while the
    // fields here may already belong to a newer read. The raised generation also stops any slice
    // still queued by readList.
    m_readQuery = currentQuery();
    m_unlistedIds.clear();
    m_listShown = false;
    // Keeps an announcement still owed to a load. If a load's slices are under way with m_announce
    // set and the user types, this search emits jobCardsLoaded instead; with nothing under way the
    // flag becomes false.
    m_announce = m_counting && m_announce;
    m_counting = true;
    m_searchRead->start(
        [query = m_readQuery](Database &connection) {
            return std::any(ServiceJobCardListStore(connection).getServiceJobCardListing(query));
        },
        [this, generation](const std::any &result, const QString &error) {
            // Checked before any field is touched: by now m_counting and m_announce belong to the
            // newer read.
            if (generation != m_readGeneration)
                return;
            m_counting = false;
            if (!error.isEmpty()) {
                m_announce = false;
                showMessage(QStringLiteral("Unable to load Job Cards: ") + error, true);
                return;
            }
            auto listing = std::any_cast<ServiceJobCardListing>(result);
            // Only the ids are moved out, so listing.counts can still be read below.
            m_model->setIds(std::move(listing.ids));
            // The first page is fetched at once, so that showResult finds rows instead of waiting
            // for the view to ask. With no ids there is nothing to fetch.
            if (m_model->canFetchMore({}))
                m_model->fetchMore({});
            m_listShown = true;
            m_counts = listing.counts;
            showResult();
            // The flag is cleared before the signal goes out, so a slot that starts another load
            // can set it again without having it wiped afterwards.
            if (std::exchange(m_announce, false))
                Q_EMIT jobCardsLoaded();
        });
    // Runs before the answer arrives: the old rows stay, and the spinner appears only if the list
    // has none or a load is in progress.
    showResult();
}

bool ServiceJobCardManagementPage::readList(bool announce)
{
    const int generation = ++m_readGeneration;
    // A search still being read asked for the filters this read replaces.
    m_searchRead->cancel();
    // Fixed for the whole read: the slices use this copy and not the controls, so all of them
    // answer the same question.
    m_readQuery = currentQuery();
    m_readCounts = {};
    m_unlistedIds.clear();
    m_readSlice = kFirstSlice;
    m_listShown = false;
    // A read that replaces one still owed to a load announces in its place.
    m_announce = announce || (m_counting && m_announce);
    try {
        // The read starts at the highest id and works down. A card added later gets no place in
        // this read if its id is higher, and waits for the next one.
        m_readTo = m_listStore->maxJobCardId();
    } catch (const std::exception &error) {
        m_counting = false;
        m_announce = false;
        showMessage(ScreenFailure::text(QStringLiteral("Unable to load Job Cards: "), error), true);
        return false;
    }
    m_counting = true;
    return readSlice(generation);
}

bool ServiceJobCardManagementPage::readSlice(int generation)
{
    // A queued slice of a replaced read ends here. It returns true because being replaced is not a
    // failure.
    if (generation != m_readGeneration)
        return true;
    try {
        QElapsedTimer clock;
        clock.start();
        // Ids below 1 belong to no slice: the last one takes them.
        const qint64 from = std::max<qint64>(1, m_readTo - m_readSlice + 1);
        // With m_readTo at 5000 and a slice of 2000, from is 3001 and ids 3001 to 5000 are read,
        // leaving m_readTo at 3000. With m_readTo at 1500, from is held at 1, the lower bound
        // opens to the smallest number, and m_readTo becomes 0, which ends the read.
        const qint64 lowest = from == 1 ? std::numeric_limits<qint64>::min() : from;
        ServiceJobCardListing slice = m_listStore->getServiceJobCardListing(m_readQuery, lowest, m_readTo);
        m_readTo = from - 1;
        m_readCounts += slice.counts;
        // Once the first page is on screen, further ids go on the end so the rows in view are not
        // reset; before that they are collected until there are enough for a page.
        if (m_listShown)
            m_model->appendIds(slice.ids);
        else
            m_unlistedIds.append(slice.ids);
        // The next slice follows the time this one took, at most twice as
        // large, so one quick slice of sparse ids never leads to a long one.
        const qint64 fitted = m_readSlice * kSliceBudgetMs / std::max<qint64>(1, clock.elapsed());
        // 2000 ids in 5 ms would fit 8000 into the budget, but doubling caps the next slice at
        // 4000; 2000 ids in 50 ms bring it down to 800. A time of 0 ms counts as 1, which avoids
        // dividing by zero, and the size stays between 500 and 200000.
        m_readSlice = std::clamp<qint64>(std::min(fitted, m_readSlice * 2), kFirstSlice / 4, 200000);
    } catch (const std::exception &error) {
        // A failure keeps the rows on screen as they were.
        m_counting = false;
        // The failed read must not announce itself. m_counts is left alone too, so the stage cards
        // keep the figures of the last completed read.
        m_announce = false;
        showMessage(ScreenFailure::text(QStringLiteral("Unable to load Job Cards: "), error), true);
        return false;
    }
    const bool done = m_readTo < 1;
    // The old rows are replaced only when a full page of ids is ready or the read has reached its
    // end. A filter with few matches may therefore need many slices before the list changes.
    if (!m_listShown && (done || m_unlistedIds.size() >= m_model->pageSize())) {
        // Hands the collected ids over and leaves m_unlistedIds empty; from here on, slices append
        // to the model directly.
        m_model->setIds(std::exchange(m_unlistedIds, {}));
        if (m_model->canFetchMore({}))
            m_model->fetchMore({});
        m_listShown = true;
        showResult();
    }
    if (!done) {
        QPointer<ServiceJobCardManagementPage> self(this);
        // A zero timer lets waiting events, such as clicks and painting, run before the next
        // slice. The generation travels along so that a read started by one of those events ends
        // this one.
        QTimer::singleShot(0, this, [self, generation] {
            if (self)
                self->readSlice(generation);
        });
        return true;
    }
    // The figures are published in one go after the last slice, so a partial sum never shows on
    // the stage cards.
    m_counts = m_readCounts;
    m_counting = false;
    showResult();
    if (std::exchange(m_announce, false))
        Q_EMIT jobCardsLoaded();
    return true;
}

void ServiceJobCardManagementPage::syncFilterControls()
{
    // An exclusive group ignores unchecking its checked button, so the old chip may stay checked
    // until the loop reaches the new one, and checking that one releases it. The order of the
    // chips does not matter.
    for (QAbstractButton *chip : m_categoryChips->buttons())
        chip->setChecked(chip->property("category").toString() == m_category);
    for (QAbstractButton *chip : m_workflowChips->buttons())
        chip->setChecked(chip->property("workflow").toString() == m_workflow);
    // "Pending", "Cancelled" and "All" have chips but no stage card, so under those filters no
    // card is selected.
    for (ServiceJobCardStageCard *card : m_stageCards)
        card->setSelected(card->property("workflow").toString() == m_workflow);
    m_dateMenu->setText(m_dateFilter);
}

void ServiceJobCardManagementPage::showResult()
{
    // The positions follow the table in buildStageCards. While a read is counting, m_counts still
    // holds the earlier figures, so calling this midway is harmless to them.
    if (m_stageCards.size() == 4) {
        m_stageCards.at(0)->setCount(m_counts.workInProcess);
        m_stageCards.at(1)->setCount(m_counts.waiting);
        m_stageCards.at(1)->setSubtitle(QStringLiteral("Approval %1 \u2022 Parts %2 \u2022 Warranty %3")
                                            .arg(m_counts.waitingApproval)
                                            .arg(m_counts.waitingParts)
                                            .arg(m_counts.waitingWarranty));
        m_stageCards.at(2)->setCount(m_counts.ready);
        m_stageCards.at(3)->setCount(m_counts.delivery);
    }
    // A read still looking for its first rows is not an empty list yet.
    if (m_loading || (m_counting && !m_listShown && m_model->rowCount() == 0))
        m_cards->showLoading();
    else
        m_cards->showRows();
}

void ServiceJobCardManagementPage::showMessage(const QString &text, bool error)
{
    if (error)
        SnackBar::showError(this, text);
    else
        SnackBar::showSuccess(this, text);
}

void ServiceJobCardManagementPage::becameCurrent()
{
    // Only passes the event on; a load that follows from it comes back through the callback given
    // to m_live in the constructor.
    m_live->routeBecameCurrent();
}

void ServiceJobCardManagementPage::openNewJobCard()
{
    // m_stack is a guarded pointer, null when the page was opened without a stack or the stack has
    // been destroyed.
    if (!m_stack)
        return;
    // The same form whichever way the workspace was opened.
    auto *form = new ServiceJobCardPage(m_session, m_database, m_stack);
    QPointer<ServiceJobCardManagementPage> self(this);
    // The form's result is not looked at: the list is read again however the form was left. The
    // guarded pointer covers a page that is gone by then.
    m_stack->push(form, [self](const std::optional<QVariant> &) {
        if (self)
            self->loadJobCards();
    });
}

void ServiceJobCardManagementPage::openRow(int row, int action)
{
    // The list may have been replaced since the row was drawn, so the index is checked against the
    // current rows.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QVariantMap jobCard = m_model->rowAt(row);
    // The invoice badge goes straight to the linked invoice; every other action opens the details
    // sheet.
    if (static_cast<ServiceJobCardCard::Action>(action) == ServiceJobCardCard::Action::Invoice) {
        m_sheetActions->invoiceActions().openLinkedInvoice(
            RowValue::trimmedText(jobCard, QStringLiteral("invoice_number")));
        return;
    }
    showJobCardDetails(jobCard);
}

void ServiceJobCardManagementPage::showJobCardDetails(const QVariantMap &jobCard)
{
    const QVariant idValue = jobCard.value(QStringLiteral("id"));
    if (!Lenient::isPresent(idValue)) {
        showMessage(QStringLiteral("Job Card ID is missing."), true);
        return;
    }
    qint64 id = 0;
    // The id may come as a number or as text. Text is trimmed and must be a whole number: " 42 "
    // gives 42, while "42a" is refused with a message.
    if (Lenient::isNumber(idValue)) {
        id = Lenient::toInt(idValue);
    } else {
        bool ok = false;
        id = idValue.toString().trimmed().toLongLong(&ok);
        if (!ok) {
            showMessage(QStringLiteral("Invalid Job Card ID."), true);
            return;
        }
    }
    // Everything is read before the sheet already open is closed, so a failed read leaves that
    // sheet standing.
    ServiceJobCardDetailsSheet::Contents contents;
    try {
        contents.parts = ServiceJobCardPartStore(m_database).getServiceJobCardParts(id);
        contents.labour = ServiceJobCardLabourStore(m_database).getServiceJobCardLabour(id);
        contents.history = ServiceJobCardStore(m_database).getServiceJobCardStatusHistory(id);
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Could not load Job Card details: "), error), true);
        return;
    }
    // A failed lookup is told and leaves the sheet without its quotation.
    contents.linkedQuotation = m_sheetActions->linkedQuotation(jobCard);
    if (m_sheet)
        m_sheet->close();
    auto *sheet = new ServiceJobCardDetailsSheet(m_session, m_database, jobCard, std::move(contents), this);
    // Closing deletes the sheet, and m_sheet, a guarded pointer, then turns null by itself, so
    // openSheet() returns no dangling pointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheetActions->connectSheet(sheet);
    // Each of these closes the sheet first and then runs over the workspace.
    connect(sheet, &ServiceJobCardDetailsSheet::statusMenuRequested, m_actions,
            &ServiceJobCardWorkflowActions::showStatusMenu, Qt::QueuedConnection);
    // The signal carries only the card, so a lambda adds the target status. Queued delivery lets
    // the sheet's own handler return before the status change begins.
    connect(
        sheet, &ServiceJobCardDetailsSheet::cancelServiceRequested, m_actions,
        [this](const QVariantMap &card) { m_actions->updateStatus(card, QStringLiteral("Cancelled")); },
        Qt::QueuedConnection);
    connect(sheet, &ServiceJobCardDetailsSheet::technicianNoteRequested, m_actions,
            &ServiceJobCardWorkflowActions::addTechnicianWorkNote, Qt::QueuedConnection);
    connect(sheet, &ServiceJobCardDetailsSheet::serviceInvoiceRequested, this,
            &ServiceJobCardManagementPage::openServiceInvoice, Qt::QueuedConnection);
    // The sheet is already closing: what it could not write shows here, and
    // the list is read again so it matches the database.
    connect(sheet, &ServiceJobCardDetailsSheet::pendingEditsFailed, this, [this](const QStringList &failures) {
        // One failure per line in a single message, shown before the reload starts.
        showMessage(failures.join(QLatin1Char('\n')), true);
        loadJobCards();
    });
    // Stored before open() and the signal, so a slot of detailsOpened already finds the new sheet
    // through openSheet().
    m_sheet = sheet;
    sheet->open();
    Q_EMIT detailsOpened(sheet);
}

void ServiceJobCardManagementPage::openServiceInvoice(const QVariantMap &jobCard)
{
    // Called through a queued connection from the sheet, so the page may have been hidden in the
    // meantime; then, or for a card without an id, nothing opens.
    if (!Lenient::isPresent(jobCard.value(QStringLiteral("id"))) || !isVisible())
        return;
    QPointer<ServiceJobCardManagementPage> self(this);
    ServiceInvoiceOpener::open(
        m_session, m_database, m_stack, jobCard,
        [self] {
            // Runs later, when the page may be destroyed or hidden; only a page that is still
            // there and visible reads its list again.
            if (self && self->isVisible())
                self->loadJobCards();
        },
        this);
}

} // namespace erp

#include "moc_service_job_card_management_page.cpp"
