/*
 * Shows the cash and digital money of a branch and period as six cards above a paged list of
 * movements. load is the central path: it asks AccountMovementLoader for balances and totals,
 * stores them, rereads the list and repaints through showFigures. The filters, the entry pages,
 * the ledger listener and live refreshes lead back to it, while a period change alone recomputes
 * just the totals and the list. m_branch and m_period are the state the list reads when it
 * fetches, so they must be set before a reload. m_loaded and m_loading tell whether figures exist
 * and whether a load is under way.
 */
#include "pages/accounts/accounts_dashboard_page.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/expense_store.h"
#include "pages/accounts/account_journal_page.h"
#include "pages/accounts/expense_entry_page.h"
#include "pages/accounts/expense_history_page.h"
#include "pages/accounts/movement_tile_delegate.h"
#include "pages/accounts/opening_balance_dialog.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "services/session/session_context.h"
#include "utils/all_branches.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/app_bar.h"
#include "widgets/cancellation_guard.h"
#include "widgets/filled_button.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/navigation_targets.h"
#include "widgets/outlined_button.h"
#include "widgets/page_stack.h"
#include "widgets/paged_table_model.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// Rows asked for in one fetch of the movement list; further pages follow as the view needs them.
constexpr int kPageSize = 50;

// The title is also the key of the amount label in m_cardAmounts. showFigures looks the labels up
// by the same texts and uses the result unchecked, so a title must be changed in both places. Null
// notes mean a card without a note line.
struct CardSpec {
    const char *title;
    const char *icon;
    const char *wideNote;
    const char *narrowNote;
};

// In the order shown: cash first, then digital money.
constexpr CardSpec kCards[] = {
    {"Cash In", "south_west", nullptr, nullptr},
    {"Cash Out", "north_east", nullptr, nullptr},
    {"Cash Balance", "payments", "Opening + all cash movement", "Opening + cash movement"},
    {"Digital In", "south_west", nullptr, nullptr},
    {"Digital Out", "north_east", nullptr, nullptr},
    {"Bank / UPI Balance", "account_balance", "Opening + all digital movement", "Opening + digital movement"},
};

// "Bank / UPI Balance" becomes "accounts-card-bank-upi-balance". The " / " has to be replaced
// before single blanks, or the slash would remain as "bank-/-upi-balance".
QString cardName(const char *title)
{
    QString name = QString::fromLatin1(title).toLower();
    name.replace(QLatin1String(" / "), QLatin1String("-"));
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("accounts-card-") + name;
}

} // namespace

// The order of the steps matters: applyWidth needs the cards, the delegate and the list, and
// showFigures needs the model, so both run after the build steps. The filters are wired once their
// boxes exist, and load needs the live state that wireReloads creates.
AccountsDashboardPage::AccountsDashboardPage(SessionContext &session, Database &database, PageStack *stack,
                                             OfflineSyncController *sync, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack)
{
    setObjectName(QStringLiteral("accounts-dashboard-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Accounts • Cash / Bank / Expenses"), this);
    connect(bar->addRefreshAction(QStringLiteral("accounts-refresh")), &QToolButton::clicked, this,
            &AccountsDashboardPage::load);
    outer->addWidget(bar);

    m_body = new LoadState(this);
    auto *content = new QWidget(m_body);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding, 0);
    column->setSpacing(ThemePalette::kSpaceMedium);
    buildFilters(content, column);
    buildActions(content, column);
    buildCards(content, column);
    buildMovementList(content, column);
    m_body->setContent(content);
    m_body->showContent();
    outer->addWidget(m_body, 1);

    wireFilters();
    wireReloads(sync);
    applyWidth();
    showFigures();
    // The first load waits for the event loop, so the constructor has returned by then. Because
    // the page is the timer's context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, &AccountsDashboardPage::load);
}

void AccountsDashboardPage::buildFilters(QWidget *content, QVBoxLayout *column)
{
    auto *filters = new QHBoxLayout;
    m_branchBox = new QComboBox(content);
    m_branchBox->setObjectName(QStringLiteral("accounts-branch"));
    m_periodBox = new QComboBox(content);
    m_periodBox->setObjectName(QStringLiteral("accounts-period"));
    m_periodBox->addItems(AccountMovementStore::periods());
    for (const auto &[caption, box] : {std::pair{"Branch", m_branchBox}, std::pair{"Period", m_periodBox}}) {
        auto *field = new QVBoxLayout;
        auto *label = new QLabel(QString::fromLatin1(caption), content);
        label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        label->setBuddy(box);
        field->addWidget(label);
        field->addWidget(box);
        filters->addLayout(field, 1);
    }
    column->addLayout(filters);
}

void AccountsDashboardPage::buildActions(QWidget *content, QVBoxLayout *column)
{
    auto *buttonRow = new QWidget(content);
    m_buttons = new WrapLayout(buttonRow, ThemePalette::kSpaceSmall);
    // One row per button, with the slot held as a member pointer; a new action needs a row here
    // and a method without parameters.
    const struct {
        const char *name;
        const char *text;
        const char *icon;
        bool filled;
        void (AccountsDashboardPage::*action)();
    } buttons[] = {
        {"accounts-journal", "TRANSFER / ADJUSTMENT", "swap_horiz", true, &AccountsDashboardPage::newJournal},
        {"accounts-opening", "OPENING BALANCE", "account_balance_wallet", false, &AccountsDashboardPage::editOpening},
        {"accounts-history", "EXPENSE HISTORY", "history", false, &AccountsDashboardPage::expenseHistory},
        {"accounts-new-expense", "NEW EXPENSE", "add", true, &AccountsDashboardPage::newExpense},
    };
    for (const auto &spec : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(spec.text), buttonRow);
        button->setObjectName(QString::fromLatin1(spec.name));
        if (spec.filled)
            FilledButton::apply(button, ThemeColor::Primary, QString::fromLatin1(spec.icon));
        else
            OutlinedButton::apply(button, QString::fromLatin1(spec.icon));
        connect(button, &QPushButton::clicked, this, spec.action);
        m_buttons->addWidget(button);
    }
    column->addWidget(buttonRow);
}

// The six money cards; applyWidth places them in rows of two or three.
void AccountsDashboardPage::buildCards(QWidget *content, QVBoxLayout *column)
{
    // The grid stays empty here. applyWidth recognises the first layout by the grid holding fewer
    // items than there are cards.
    m_cards = new QGridLayout;
    m_cards->setSpacing(ThemePalette::kSpaceMedium);
    for (const CardSpec &spec : kCards) {
        auto *card = new QFrame(content);
        const QString name = cardName(spec.title);
        card->setObjectName(name);
        card->setStyleSheet(ThemePalette::cardStyle(name));
        auto *layout = new QVBoxLayout(card);
        layout->setSpacing(ThemePalette::kSpaceTight);
        auto *head = new QHBoxLayout;
        head->addWidget(MaterialIcons::label(QString::fromLatin1(spec.icon), ThemePalette::color(ThemeColor::Primary),
                                             ThemePalette::kSpaceWide + ThemePalette::kSpaceSmall, QString(), card));
        auto *title = new QLabel(QString::fromLatin1(spec.title), card);
        head->addWidget(title, 1);
        layout->addLayout(head);
        auto *amount = new QLabel(MoneyText::screen(0), card);
        amount->setObjectName(name + QStringLiteral("-amount"));
        ThemePalette::applyFont(amount, ThemeFont::MetricValue, true);
        layout->addWidget(amount);
        m_cardAmounts.insert(QString::fromLatin1(spec.title), amount);
        if (spec.wideNote) {
            auto *note = new QLabel(QString::fromLatin1(spec.wideNote), card);
            note->setObjectName(name + QStringLiteral("-note"));
            note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
            layout->addWidget(note);
            // Holds notes just for the cards that have one, in the order of kCards; applyWidth
            // relies on that order to pair them again.
            m_cardNotes.append(note);
        }
        m_cardWidgets.append(card);
    }
    column->addLayout(m_cards);
}

void AccountsDashboardPage::buildMovementList(QWidget *content, QVBoxLayout *column)
{
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: ") + ThemePalette::css(ThemeColor::Border));
    column->addWidget(divider);

    m_loader = new AccountMovementLoader(m_database, this);
    // The fetch function reads m_branch and m_period at the moment of each fetch, not when the
    // model is built. After either changes, the list must be reloaded, or later pages would belong
    // to another filter than the earlier ones.
    m_model = new PagedTableModel(
        {{QStringLiteral("type"), QStringLiteral("Movement")}},
        [this](int offset, int limit) {
            // While a gathering runs its rows are not there yet; the list is
            // read again when it ends.
            if (m_loader->isRunning() || !m_loaded)
                return Rows();
            return m_loader->store().movementPage(m_branch, m_period, m_session.now().date(), offset, limit);
        },
        kPageSize, this);
    m_delegate = new MovementTileDelegate(this);
    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("accounts-movements"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    connect(m_delegate, &MovementTileDelegate::actionClicked, this,
            [this](int row, MovementTileDelegate::Action action) {
                if (action == MovementTileDelegate::Action::Edit)
                    editExpense(row);
                else
                    cancelExpense(row);
            });
    connect(m_model, &PagedTableModel::fetchFailed, this, [this](const QString &text) {
        SnackBar::showError(this, QStringLiteral("Could not load account movements: ") + text);
    });
    // A reset and an insertion both change the row count, which decides between the list and the
    // empty text.
    connect(m_model, &QAbstractItemModel::modelReset, this, &AccountsDashboardPage::showFigures);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &AccountsDashboardPage::showFigures);
    column->addWidget(m_list, 1);
    m_empty = new QLabel(QStringLiteral("No account movements for this filter."), content);
    m_empty->setObjectName(QStringLiteral("accounts-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    // Has the same stretch as the list and is shown in its place, since showFigures makes exactly
    // one of the two visible.
    column->addWidget(m_empty, 1);
}

// The boxes show the session's branch and the period before they report changes.
void AccountsDashboardPage::wireFilters()
{
    m_branch = m_session.normalizeBranch(AllBranches::kName, true);
    m_branchBox->addItems(m_session.allowedBranches(true));
    m_branchBox->setCurrentText(m_branch);
    m_periodBox->setCurrentText(m_period);
    connect(m_branchBox, &QComboBox::currentTextChanged, this, &AccountsDashboardPage::setBranch);
    connect(m_periodBox, &QComboBox::currentTextChanged, this, &AccountsDashboardPage::setPeriod);
}

void AccountsDashboardPage::wireReloads(OfflineSyncController *sync)
{
    // Collects ledger changes into one reload. When it fires during a load it starts itself again,
    // so the change is still picked up after that load ends.
    m_receiptTimer = new QTimer(this);
    m_receiptTimer->setSingleShot(true);
    m_receiptTimer->setInterval(kReceiptRefreshMs);
    connect(m_receiptTimer, &QTimer::timeout, this, [this] {
        // Never two loads at once: a running one is waited out.
        if (m_loading)
            m_receiptTimer->start();
        else
            load();
    });
    // The loader calls back before load returns, so the work is already finished and a ready
    // future can be handed over.
    m_live = new LiveDataRefreshState(this, sync, [this] {
        load();
        return QtFuture::makeReadyFuture();
    });
    m_ledgerListener =
        m_session.customerLedgerSync().listen([this](const CustomerLedgerChange &) { scheduleReceiptRefresh(); });
}

AccountsDashboardPage::~AccountsDashboardPage()
{
    // The listener captured this page, so it must be removed before the page is gone.
    m_session.customerLedgerSync().unlisten(m_ledgerListener);
}

// Without a session or a database there is nothing to read, so a placeholder bearing the target's
// label is returned. Entry pages open on the workspace stack when there is one, otherwise on the
// application's stack.
QWidget *AccountsDashboardPage::create(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return new WorkspacePlaceholderPage(NavigationTargets::label(target));
    return new AccountsDashboardPage(*context.session, *context.database,
                                     context.workspaceStack ? context.workspaceStack : context.appStack,
                                     context.session->syncController());
}

void AccountsDashboardPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

// Starting a running timer begins its interval again, so three quick changes lead to one load, an
// interval after the last of them.
void AccountsDashboardPage::scheduleReceiptRefresh()
{
    m_receiptTimer->start();
}

// Reads the figures again for the current filter. A load that runs as part of a live refresh does
// not request another background sync, so a refresh does not ask for the next one. A failed read
// leaves the previous figures in place.
void AccountsDashboardPage::load()
{
    const int generation = m_live->beginLiveLoad();
    const bool live = m_live->isRefreshing();
    if (!live)
        m_live->requestBackgroundSync();
    ++m_loadsStarted;
    m_loading = true;
    // The loading view covers the page just until figures have been read once; later loads leave
    // the old figures on screen meanwhile.
    if (!live && !m_loaded)
        m_body->showLoading();
    QString developerBranch;
    try {
        // With no active branch, value(0) gives an empty name instead of failing. An exception is
        // shown, but the load still goes on, with the empty name.
        developerBranch = m_session.company().activeBranchNames().value(0);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not load accounts: "), error);
    }
    // The period is captured by value, so the callback can tell whether m_period has moved on
    // since the read began. The generation does the same for the load as a whole.
    m_loader->refresh(
        developerBranch, m_branch, m_period, m_session.now().date(),
        [this, generation, period = m_period](const AccountMovementLoader::Figures &figures, std::exception_ptr error) {
            // An answer overtaken by a newer load is dropped entirely, m_loading included, because
            // the newer load clears that flag itself.
            if (!m_live->isLatestLiveLoad(generation))
                return;
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &failure) {
                    ScreenFailure::show(this, QStringLiteral("Could not load accounts: "), failure);
                }
            } else {
                m_balances = figures.balances;
                m_totals = figures.totals;
                m_loaded = true;
            }
            m_loading = false;
            // The period may have changed while the records
            // were read.
            if (m_loaded && m_period != period)
                updatePeriodTotals();
            // Runs after a failed read too if figures were loaded earlier, so the list still
            // follows the current branch and period.
            if (m_loaded)
                reloadList();
            m_body->showContent();
            showFigures();
        });
}

void AccountsDashboardPage::setBranch(const QString &branch)
{
    if (branch == m_branch || branch.isEmpty())
        return;
    // Must be set before the box is touched. setCurrentText reports the change and calls this
    // method again, and the comparison at the top ends that second call. Without this order, one
    // change would load twice.
    m_branch = branch;
    if (m_branchBox->currentText() != branch)
        m_branchBox->setCurrentText(branch);
    load();
}

// Ignores a text that is not among the store's periods. Like setBranch, it stores the value before
// moving the box, so the call the box sends back ends at the first test.
void AccountsDashboardPage::setPeriod(const QString &period)
{
    if (period == m_period || !AccountMovementStore::periods().contains(period))
        return;
    m_period = period;
    if (m_periodBox->currentText() != period)
        m_periodBox->setCurrentText(period);
    // A gathering still running reads the new period's figures when it ends.
    if (!m_loaded || m_loading)
        return;
    // Balances are read by branch alone, so a new period needs just the totals and the list, not a
    // full load.
    updatePeriodTotals();
    reloadList();
    showFigures();
}

void AccountsDashboardPage::updatePeriodTotals()
{
    // When the read fails, m_totals keeps its former values and the failure is shown.
    try {
        m_totals = m_loader->store().periodTotals(m_branch, m_period, m_session.now().date());
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not load accounts: "), error);
    }
}

void AccountsDashboardPage::reloadList()
{
    // The first page is read at once, with the figures it belongs to.
    m_model->reload();
    // The empty index stands for the root of the model, where the rows of a flat list belong.
    if (m_model->canFetchMore({}))
        m_model->fetchMore({});
}

// Writes the stored figures to the cards without reading any, so it can be called whenever the
// model changes. Before the first load it shows the initial values.
void AccountsDashboardPage::showFigures()
{
    const auto show = [this](const char *title, qint64 paise) {
        m_cardAmounts.value(QString::fromLatin1(title))->setText(MoneyText::screen(Money::fromPaise(paise)));
    };
    show("Cash In", m_totals.cashIn);
    show("Cash Out", m_totals.cashOut);
    show("Cash Balance", m_balances.cash);
    show("Digital In", m_totals.digitalIn);
    show("Digital Out", m_totals.digitalOut);
    show("Bank / UPI Balance", m_balances.digital);
    // Nothing loaded yet is not the same as nothing found: the empty text appears after a
    // successful load, with no rows and no further page to fetch.
    const bool empty = m_loaded && m_model->rowCount() == 0 && !m_model->canFetchMore({});
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
}

bool AccountsDashboardPage::isNarrow() const
{
    return m_delegate->isNarrow();
}

void AccountsDashboardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void AccountsDashboardPage::applyWidth()
{
    const bool narrow = width() < kWideWidth;
    // Resizing within the same layout costs nothing. The count comparison lets the first call
    // through even if the delegate already has the right setting, because the grid is still empty
    // then.
    if (narrow == m_delegate->isNarrow() && m_cards->count() == m_cardWidgets.size())
        return;
    m_delegate->setNarrow(narrow);
    const int perLine = narrow ? 2 : 3;
    // Adding a widget the grid already holds moves it to the new cell. Card 4, "Digital Out",
    // stands in row 1, column 1 when three fit on a line, and in row 2, column 0 when two do.
    for (int i = 0; i < m_cardWidgets.size(); ++i)
        m_cards->addWidget(m_cardWidgets.at(i), i / perLine, i % perLine);
    // The third column loses its stretch in the narrow layout, so it does not keep a share of the
    // width while empty.
    for (int c = 0; c < 3; ++c)
        m_cards->setColumnStretch(c, c < perLine ? 1 : 0);
    // Counts just the cards with a note, in step with buildCards: note 0 belongs to "Cash Balance"
    // and note 1 to "Bank / UPI Balance".
    int note = 0;
    for (const CardSpec &spec : kCards) {
        if (spec.wideNote)
            m_cardNotes.at(note++)->setText(QString::fromLatin1(narrow ? spec.narrowNote : spec.wideNote));
    }
    // Tiles change height with the layout.
    Q_EMIT m_delegate->sizeHintChanged(QModelIndex());
    m_list->doItemsLayout();
}

// Takes a card title as written in kCards; an unknown title gives an empty text.
QString AccountsDashboardPage::cardAmount(const QString &title) const
{
    const QLabel *label = m_cardAmounts.value(title);
    return label ? label->text() : QString();
}

// Counts the rows the model holds so far, which can be fewer than the filter matches while pages
// remain to be fetched.
int AccountsDashboardPage::movementCount() const
{
    return m_model->rowCount();
}

QVariantMap AccountsDashboardPage::movementRow(int row) const
{
    // A row outside the model gives an empty map, so the methods that read a movement through this
    // one need no range check of their own.
    return row >= 0 && row < m_model->rowCount() ? m_model->rowAt(row) : QVariantMap();
}

QString AccountsDashboardPage::movementMainLine(int row) const
{
    return MovementTileDelegate::mainLine(movementRow(row));
}

QString AccountsDashboardPage::movementDetailLine(int row) const
{
    return MovementTileDelegate::detailLine(movementRow(row));
}

QString AccountsDashboardPage::movementAmount(int row) const
{
    return MovementTileDelegate::amountText(movementRow(row));
}

bool AccountsDashboardPage::movementIsIncoming(int row) const
{
    return MovementTileDelegate::isIncoming(movementRow(row));
}

bool AccountsDashboardPage::movementOffersActions(int row) const
{
    return MovementTileDelegate::hasExpense(movementRow(row));
}

bool AccountsDashboardPage::isEmptyShown() const
{
    // isHidden tells the label's own state. isVisible would also be false while the page itself is
    // not on screen.
    return !m_empty->isHidden();
}

// The rectangle is in the coordinates of the list's viewport, and the tile is the item's area
// without its lowest pixel row.
QRect AccountsDashboardPage::movementActionRect(int row, bool cancel) const
{
    const QRect tile = m_list->visualRect(m_model->index(row, 0)).adjusted(0, 0, 0, -1);
    return m_delegate->actionRect(tile,
                                  cancel ? MovementTileDelegate::Action::Cancel : MovementTileDelegate::Action::Edit);
}

// Takes over the page it is given: it is handed to the stack or, without a stack, deleted here.
// onTrue runs when the page closes with true, or after any close when reloadAlways is set. The
// callers' functions capture this page directly, so the check of self has to come before onTrue.
void AccountsDashboardPage::open(QWidget *page, std::function<void()> onTrue, bool reloadAlways)
{
    if (!m_stack) {
        delete page;
        return;
    }
    const QPointer<AccountsDashboardPage> self(this);
    m_stack->push(page, [self, onTrue, reloadAlways](const std::optional<QVariant> &result) {
        if (!self)
            return;
        if (reloadAlways || (result && result->toBool()))
            onTrue();
    });
}

void AccountsDashboardPage::newExpense()
{
    open(new ExpenseEntryPage(m_session, m_database), [this] { load(); });
}

void AccountsDashboardPage::newJournal()
{
    // The journal page closes with true after a save, so leaving it without saving causes no
    // reload.
    open(new AccountJournalPage(m_session, m_database), [this] { load(); });
}

void AccountsDashboardPage::expenseHistory()
{
    // The result of the history page is not considered; coming back from it reloads in any case.
    open(
        new ExpenseHistoryPage(m_session, m_database, m_session.syncController()), [this] { load(); }, true);
}

void AccountsDashboardPage::editExpense(int row)
{
    const QVariantMap movement = movementRow(row);
    if (!MovementTileDelegate::hasExpense(movement))
        return;
    std::optional<QVariantMap> expense;
    try {
        // The expense is read anew because the tile may show an older state than the database
        // holds.
        expense = ExpenseStore(m_database).getExpense(RowValue::integer(movement, QStringLiteral("expense_id")));
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not open expense: "), error);
        return;
    }
    if (!expense) {
        // Gone meanwhile: show the list as it is now.
        load();
        return;
    }
    open(new ExpenseEntryPage(m_session, m_database, expense), [this] { load(); });
}

void AccountsDashboardPage::cancelExpense(int row)
{
    const QVariantMap movement = movementRow(row);
    const qint64 id = RowValue::integer(movement, QStringLiteral("expense_id"));
    // Counter expenses and site-fund entries are corrected where they were made.
    if (id <= 0)
        return;
    std::optional<QVariantMap> expense;
    try {
        expense = ExpenseStore(m_database).getExpense(id);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not cancel expense: "), error);
        return;
    }
    // An expense that was not found leaves an empty map, and the subject then starts with
    // "Expense". A found one reads, for example, "Travel • Taxi to site".
    const QVariantMap shown = expense.value_or(QVariantMap());
    const QString category = RowValue::isPresent(shown, QStringLiteral("category"))
                                 ? RowValue::text(shown, QStringLiteral("category"))
                                 : QStringLiteral("Expense");
    const QString subject = category + QStringLiteral(" • ") + RowValue::text(shown, QStringLiteral("description"));
    const QPointer<AccountsDashboardPage> self(this);
    // The page may be destroyed while the confirmation is open, so self is tested before anything
    // else is used. A refusal ends here with nothing changed.
    if (!CancellationGuard::confirmAndAuthorize(m_session, this, subject, QStringLiteral("Cancel Expense")) || !self)
        return;
    qint64 changed = 0;
    try {
        // The count of changed rows separates a cancellation made now from one made earlier, which
        // changes nothing and gets its own message.
        changed = ExpenseStore(m_database).cancelExpense(id);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not cancel expense: "), error);
        return;
    }
    // Reloads in both cases, since an expense already cancelled means the list on screen was out
    // of date.
    load();
    if (changed < 1)
        SnackBar::showMessage(this, QStringLiteral("Expense is already cancelled."));
    else
        SnackBar::showSuccess(this, QStringLiteral("Expense cancelled."));
}

void AccountsDashboardPage::editOpening()
{
    // Opening balances are kept per branch, so the view of all branches has none of its own to
    // edit.
    if (AllBranches::is(m_branch)) {
        SnackBar::showMessage(this, QStringLiteral("Select a branch first."), 4000);
        return;
    }
    std::optional<OpeningBalanceDialog::Values> values;
    try {
        const QVariantMap opening = AccountCashFlowStore(m_database).getAccountOpeningBalances(m_branch);
        // The dialog starts from the stored amounts. It returns no values when it is left without
        // an answer, and then nothing is written.
        values = OpeningBalanceDialog::ask(this, m_branch, RowValue::real(opening, QStringLiteral("cash")),
                                           RowValue::real(opening, QStringLiteral("digital")));
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not save opening balance: "), error);
        return;
    }
    if (!values)
        return;
    try {
        AccountCashFlowStore(m_database).saveAccountOpeningBalances(m_branch, values->cash, values->digital);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not save opening balance: "), error);
        return;
    }
    // The balance cards include the opening amounts, so they have to be read again after a save.
    load();
}

} // namespace erp

#include "moc_accounts_dashboard_page.cpp"
