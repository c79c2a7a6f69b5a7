/*
 * Shows the filtered expense history with its totals and sends the same view to print, PDF or
 * workbook. m_filter is the shared state: the filter setters change it, then refreshFigures()
 * reads new figures, reloads the list model and calls showFigures(), which writes m_figures into
 * the widgets. load() does the same for the first read, Refresh and live reloads, but under a
 * generation number from LiveDataRefreshState, so that an outdated load does not replace newer
 * figures. The reports are built from m_filter and m_figures too. applyWidth() arranges widgets
 * that the build methods create, so it must run after buildBody().
 */
#include "pages/accounts/expense_history_page.h"

#include "pages/accounts/expense_history_card.h"
#include "services/printing/expense_report.h"
#include "services/session/session_context.h"
#include "utils/all_branches.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/money_text.h"
#include "widgets/app_bar.h"
#include "widgets/card_list_delegate.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/paged_table_model.h"
#include "widgets/pdf_file_save.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_file_dialogs.h"
#include "widgets/system_print_dialog_service.h"
#include "widgets/theme_palette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

using Rules = ExpenseHistoryRules;

constexpr int kCheckBoxWidth = 190;
constexpr int kListMinimumHeight = 420;
// Taken off the page width before the comparison with kFourCardsWidth, so the fourth card column
// starts at a page width of 1200 + 36 = 1236.
constexpr int kCardRoomMargin = 36;
constexpr int kFourCardsWidth = 1200;
// Both custom dates share this range, whichever end is being picked.
const QDate kFirstPickable(2020, 1, 1);
const QDate kLastPickable(2100, 1, 1);

// Puts the control under its caption inside a new field widget and makes that field its parent.
// applyWidth() depends on this: it finds the fields to arrange through parentWidget() of the combo
// boxes, so a control must stay a direct child of its field.
QWidget *captioned(const QString &caption, QWidget *control, QWidget *parent)
{
    auto *field = new QWidget(parent);
    auto *layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceTight);
    auto *label = new QLabel(caption, field);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    label->setBuddy(control);
    layout->addWidget(label);
    control->setParent(field);
    layout->addWidget(control);
    return field;
}

QLabel *sectionHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
    return label;
}

} // namespace

// The order matters. The filter is filled first because buildFilters() copies it into the boxes;
// the signals are wired after the boxes are filled, so filling them triggers no reads; and m_live
// is set before the first load() can run.
ExpenseHistoryPage::ExpenseHistoryPage(SessionContext &session, Database &database, OfflineSyncController *sync,
                                       QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_store(database)
{
    setObjectName(QStringLiteral("expense-history-page"));
    const QDate today = m_session.now().date();
    m_filter.branch = m_session.normalizeBranch(AllBranches::kName, true);
    m_filter.today = today;
    m_filter.from = QDate(today.year(), today.month(), 1);
    // The last day of the current month, found by stepping to the next month's first day and back
    // one: 1 February 2024 becomes 1 March, then 29 February. No month lengths are needed.
    m_filter.to = m_filter.from.addMonths(1).addDays(-1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Expense History"), this);
    connect(bar->addRefreshAction(QStringLiteral("expense-history-refresh")), &QToolButton::clicked, this,
            &ExpenseHistoryPage::load);
    outer->addWidget(bar);

    outer->addWidget(buildBody(), 1);

    wireFilters();
    // load() does all its work before it returns, so the callback can hand back a future that is
    // already finished.
    m_live = new LiveDataRefreshState(this, sync, [this] {
        load();
        return QtFuture::makeReadyFuture();
    });
    applyWidth();
    showFigures();
    // Deferred to the event loop, so the constructor returns before the database is read. Until
    // then showFigures() has filled the labels from the default figures.
    QTimer::singleShot(0, this, &ExpenseHistoryPage::load);
}

// The filters, report actions, totals, category cards and the history, in
// one scrolling column.
QWidget *ExpenseHistoryPage::buildBody()
{
    m_body = new LoadState(this);
    auto *scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceMedium);
    column->setSpacing(ThemePalette::kSpaceMedium);
    buildFilters(content, column);
    buildReportActions(content, column);
    buildTotalCard(content, column);
    column->addWidget(sectionHeading(QStringLiteral("Category-wise Expense Total"), content));
    m_categoryGrid = new QGridLayout;
    m_categoryGrid->setSpacing(ThemePalette::kSpaceSmall);
    column->addLayout(m_categoryGrid);
    buildHistoryList(content, column);
    scroll->setWidget(content);
    m_body->setContent(scroll);
    m_body->showContent();
    return m_body;
}

// The branch, period and category boxes in a grid applyWidth arranges, the
// cancelled box and the custom dates' row beside them.
void ExpenseHistoryPage::buildFilters(QWidget *content, QVBoxLayout *column)
{
    m_branchBox = new QComboBox(content);
    m_branchBox->setObjectName(QStringLiteral("expense-history-branch"));
    m_branchBox->addItems(m_session.allowedBranches(true));
    // Selected before wireFilters() connects the box, so this does not come back through
    // setBranch().
    m_branchBox->setCurrentText(m_filter.branch);
    m_periodBox = new QComboBox(content);
    m_periodBox->setObjectName(QStringLiteral("expense-history-period"));
    m_periodBox->addItems(Rules::periods());
    m_periodBox->setCurrentText(m_filter.period);
    m_categoryBox = new QComboBox(content);
    m_categoryBox->setObjectName(QStringLiteral("expense-history-category"));
    // Starting choices only; showFigures() replaces them once the figures name the categories
    // actually found.
    m_categoryBox->addItem(Rules::kAllCategories);
    m_categoryBox->addItems(Rules::expenseCategories());
    m_cancelledBox = new QCheckBox(QStringLiteral("Show cancelled"), content);
    m_cancelledBox->setObjectName(QStringLiteral("expense-history-show-cancelled"));
    m_customRow = new QWidget(content);
    auto *customLayout = new QHBoxLayout(m_customRow);
    customLayout->setContentsMargins(0, 0, 0, 0);
    m_fromButton = new QPushButton(m_customRow);
    m_fromButton->setObjectName(QStringLiteral("expense-history-from"));
    m_toButton = new QPushButton(m_customRow);
    m_toButton->setObjectName(QStringLiteral("expense-history-to"));
    for (QPushButton *button : {m_fromButton, m_toButton}) {
        MaterialIcons::setButtonIcon(button, QStringLiteral("date_range"), ThemePalette::color(ThemeColor::Primary),
                                     QString());
        customLayout->addWidget(button);
    }
    customLayout->addStretch(1);
    auto *filterBox = new QWidget(content);
    m_filterGrid = new QGridLayout(filterBox);
    m_filterGrid->setContentsMargins(0, 0, 0, 0);
    m_filterGrid->setSpacing(ThemePalette::kSpaceSmall);
    // The returned field is not kept or placed here. It is already a child of filterBox, and
    // applyWidth() puts it into the grid cell that suits the width.
    captioned(QStringLiteral("Branch"), m_branchBox, filterBox);
    captioned(QStringLiteral("Period"), m_periodBox, filterBox);
    captioned(QStringLiteral("Category"), m_categoryBox, filterBox);
    column->addWidget(filterBox);
}

void ExpenseHistoryPage::buildReportActions(QWidget *content, QVBoxLayout *column)
{
    auto *actions = new QHBoxLayout;
    // Each entry pairs a button with the member function it runs, so a further report needs one
    // more line here and its method. The object names are how the buttons can be looked up from
    // outside.
    const struct {
        const char *name;
        const char *text;
        const char *icon;
        void (ExpenseHistoryPage::*action)();
    } buttons[] = {
        {"expense-history-print", "Print", "print", &ExpenseHistoryPage::printReport},
        {"expense-history-save-pdf", "Save PDF", "picture_as_pdf", &ExpenseHistoryPage::saveReportPdf},
        {"expense-history-excel", "Excel", "table_view", &ExpenseHistoryPage::exportExcel},
    };
    for (const auto &spec : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(spec.text), content);
        button->setObjectName(QString::fromLatin1(spec.name));
        MaterialIcons::setButtonIcon(button, QString::fromLatin1(spec.icon), ThemePalette::color(ThemeColor::Primary),
                                     QString());
        connect(button, &QPushButton::clicked, this, spec.action);
        actions->addWidget(button);
    }
    actions->addStretch(1);
    column->addLayout(actions);
}

void ExpenseHistoryPage::buildTotalCard(QWidget *content, QVBoxLayout *column)
{
    auto *total = new QFrame(content);
    total->setObjectName(QStringLiteral("expense-history-total-card"));
    total->setStyleSheet(ThemePalette::cardStyle(total->objectName()));
    auto *totalLayout = new QVBoxLayout(total);
    totalLayout->setSpacing(ThemePalette::kSpaceTight);
    totalLayout->addWidget(new QLabel(QStringLiteral("Total Expense"), total));
    m_totalAmount = new QLabel(total);
    m_totalAmount->setObjectName(QStringLiteral("expense-history-total"));
    ThemePalette::applyFont(m_totalAmount, ThemeFont::MetricValue, true);
    totalLayout->addWidget(m_totalAmount);
    m_activeCount = new QLabel(total);
    m_activeCount->setObjectName(QStringLiteral("expense-history-active-count"));
    m_activeCount->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    totalLayout->addWidget(m_activeCount);
    column->addWidget(total);
}

void ExpenseHistoryPage::buildHistoryList(QWidget *content, QVBoxLayout *column)
{
    auto *heading = new QHBoxLayout;
    heading->addWidget(sectionHeading(QStringLiteral("Expense History"), content));
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("expense-history-count"));
    m_count->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    heading->addWidget(m_count);
    heading->addStretch(1);
    column->addLayout(heading);

    // The fetch callback reads m_filter at the time of each fetch, not a copy taken here. Any
    // change to the filter must therefore be followed by m_model->reload(), or later pages would
    // come from a different filter than the rows already listed. The model passes offset then
    // limit, while shownPage() takes limit then offset.
    m_model = new PagedTableModel(
        {{QStringLiteral("description"), QStringLiteral("Expense")}},
        [this](int offset, int limit) { return m_store.shownPage(m_filter, limit, offset); }, kPageSize, this);
    connect(m_model, &PagedTableModel::fetchFailed, this, [this](const QString &text) {
        SnackBar::showError(this, QStringLiteral("Could not load expense history: ") + text);
    });
    m_list = new QListView(content);
    // The view is the delegate's parent, so the list has to exist first. This delegate may be
    // short-lived, as applyWidth() swaps it when the layout changes.
    m_delegate = new CardListDelegate(ExpenseHistoryCard::description(m_compact), m_list);
    m_list->setObjectName(QStringLiteral("expense-history-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMinimumHeight(kListMinimumHeight);
    m_list->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_list, 1);
    m_empty = new QLabel(QStringLiteral("No expense history for this filter."), content);
    m_empty->setObjectName(QStringLiteral("expense-history-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(ThemePalette::kNoticeIconSize * 2);
    m_empty->setStyleSheet(ThemePalette::cardStyle(m_empty->objectName()));
    column->addWidget(m_empty);
    column->addStretch(0);
}

// Each box calls its setter, and each setter writes the value back to its box so that calls from
// code keep the two in step. This does not loop: the setter stores the value in m_filter first, so
// a repeated signal finds it unchanged and returns at the guard.
void ExpenseHistoryPage::wireFilters()
{
    connect(m_branchBox, &QComboBox::currentTextChanged, this, &ExpenseHistoryPage::setBranch);
    connect(m_periodBox, &QComboBox::currentTextChanged, this, &ExpenseHistoryPage::setPeriod);
    connect(m_categoryBox, &QComboBox::currentTextChanged, this, &ExpenseHistoryPage::setCategory);
    connect(m_cancelledBox, &QCheckBox::toggled, this, &ExpenseHistoryPage::setShowCancelled);
    connect(m_fromButton, &QPushButton::clicked, this, [this] { pickCustomDate(true); });
    connect(m_toButton, &QPushButton::clicked, this, [this] { pickCustomDate(false); });
}

// Defined here because the header only forward-declares the dialog services; the unique_ptr
// members need the complete types to delete them.
ExpenseHistoryPage::~ExpenseHistoryPage() = default;

void ExpenseHistoryPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

void ExpenseHistoryPage::load()
{
    // The generation marks this load. Results are applied only while it is still the latest, so
    // one overtaken by a newer load changes neither the figures nor the widgets.
    const int generation = m_live->beginLiveLoad();
    const bool live = m_live->isRefreshing();
    // A live reload leaves the content visible and asks for no further sync. Only the first load
    // and a manual refresh show the loading state and request one.
    if (!live) {
        m_live->requestBackgroundSync();
        m_body->showLoading();
    }
    // Taken again on each read, so a page left open past midnight works with the new day.
    m_filter.today = m_session.now().date();
    try {
        // Read into a local first: if the read throws, or a newer load has started, m_figures
        // still holds what is on screen.
        const ExpenseHistoryStore::Figures figures = m_store.figures(m_filter);
        if (m_live->isLatestLiveLoad(generation)) {
            m_figures = figures;
            m_loaded = true;
            m_model->reload();
        }
    } catch (const std::exception &error) {
        // A failed read keeps what was shown, without a message.
        qWarning().noquote() << LiveDataRefreshState::kDeferred + ScreenFailure::text(error);
    }
    // Outside the try block so that it runs after a failed read too; otherwise the page would stay
    // in its loading state.
    if (m_live->isLatestLiveLoad(generation)) {
        m_body->showContent();
        showFigures();
    }
}

// The reread after a filter change. Unlike load() it shows no loading state, requests no sync and
// takes no generation, and it reports a failed read to the user, since the user has just asked for
// the change. m_figures is assigned only when the read succeeds.
void ExpenseHistoryPage::refreshFigures()
{
    m_filter.today = m_session.now().date();
    try {
        m_figures = m_store.figures(m_filter);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not load expense history: "), error);
    }
    m_model->reload();
    showFigures();
}

void ExpenseHistoryPage::setBranch(const QString &branch)
{
    // An empty text is not a branch name, and an unchanged one would only repeat the read.
    if (branch.isEmpty() || branch == m_filter.branch)
        return;
    m_filter.branch = branch;
    m_branchBox->setCurrentText(branch);
    refreshFigures();
}

void ExpenseHistoryPage::setPeriod(const QString &period)
{
    // Names outside Rules::periods() are refused, so a caller cannot put the filter into a period
    // the box does not offer.
    if (period == m_filter.period || !Rules::periods().contains(period))
        return;
    m_filter.period = period;
    m_periodBox->setCurrentText(period);
    refreshFigures();
}

void ExpenseHistoryPage::setCategory(const QString &category)
{
    if (category.isEmpty() || category == m_filter.category)
        return;
    m_filter.category = category;
    // This has no effect on the box when the category is not among its entries. showFigures() then
    // adds the category to the choices and selects it.
    m_categoryBox->setCurrentText(category);
    refreshFigures();
}

void ExpenseHistoryPage::setShowCancelled(bool show)
{
    if (show == m_filter.showCancelled)
        return;
    m_filter.showCancelled = show;
    m_cancelledBox->setChecked(show);
    refreshFigures();
}

void ExpenseHistoryPage::pickCustomDate(bool isFrom)
{
    // The page may be destroyed while the picker is open, so self is checked before any member is
    // touched. No picked date leaves the filter as it was.
    const QPointer<ExpenseHistoryPage> self(this);
    const std::optional<QDate> picked =
        DatePickerDialog::pick(this, isFrom ? QStringLiteral("From") : QStringLiteral("To"),
                               isFrom ? m_filter.from : m_filter.to, kFirstPickable, kLastPickable);
    if (!self || !picked)
        return;
    // Both ends are taken from the rule's answer, not just the one picked, because the rule
    // decides how the new date and the other end fit together.
    std::tie(m_filter.from, m_filter.to) = Rules::pickCustomDate(m_filter.from, m_filter.to, *picked, isFrom);
    refreshFigures();
}

// Brings every widget in line with m_figures and m_filter without reading the database, so it can
// be called at any time after the widgets are built.
void ExpenseHistoryPage::showFigures()
{
    m_totalAmount->setText(MoneyText::screen(m_figures.overallTotal));
    m_activeCount->setText(QString::number(m_figures.activeCount) + QStringLiteral(" active expense entries"));
    m_count->setText(QString::number(m_figures.shownCount) + QStringLiteral(" entries"));
    // The list and the empty notice take turns: a count of 0 shows the notice, any positive count
    // the list.
    m_list->setVisible(m_figures.shownCount > 0);
    m_empty->setVisible(m_figures.shownCount == 0);
    m_customRow->setVisible(m_filter.period == QLatin1String("Custom"));
    m_fromButton->setText(QStringLiteral("From ") + m_filter.from.toString(AppDate::kDisplayPattern));
    m_toButton->setText(QStringLiteral("To ") + m_filter.to.toString(AppDate::kDisplayPattern));

    // The category choices follow the categories found.
    QStringList choices{Rules::kAllCategories};
    // With no categories found, the fixed list serves as a fallback, so the box still offers
    // something to choose.
    choices += m_figures.allCategories.isEmpty() ? Rules::expenseCategories() : m_figures.allCategories;
    // The chosen category stays on offer even when no row has it. With Fuel and Rent found and
    // Travel chosen, the choices are the all-categories entry, Fuel, Rent and Travel. Without this
    // the box would show a different category from the one in the filter.
    if (!choices.contains(m_filter.category))
        choices.append(m_filter.category);
    QStringList current;
    for (int i = 0; i < m_categoryBox->count(); ++i)
        current.append(m_categoryBox->itemText(i));
    // The box is refilled only when the choices differ, so an ordinary refresh leaves it
    // untouched.
    if (current != choices) {
        // Clearing and refilling changes the current text. Unblocked, the first entry added would
        // become current and reach setCategory(), which would replace the user's choice and start
        // another read from within this method.
        const QSignalBlocker blocker(m_categoryBox);
        m_categoryBox->clear();
        m_categoryBox->addItems(choices);
        m_categoryBox->setCurrentText(m_filter.category);
    }

    // One card per category, in the list's order.
    while (m_categoryCards.size() > m_figures.categoryTotals.size())
        delete m_categoryCards.takeLast();
    // Cards are reused between refreshes and only the difference is created or deleted: going from
    // 5 totals to 3 deletes the last two, and the loop below rewrites the text of the rest.
    // Deleting a card also takes it out of the grid.
    while (m_categoryCards.size() < m_figures.categoryTotals.size()) {
        auto *card = new QFrame(this);
        card->setObjectName(QStringLiteral("expense-history-category-card"));
        card->setStyleSheet(ThemePalette::cardStyle(card->objectName()));
        auto *layout = new QVBoxLayout(card);
        layout->setSpacing(ThemePalette::kSpaceTight);
        auto *name = new QLabel(card);
        name->setObjectName(QStringLiteral("expense-history-category-name"));
        name->setWordWrap(true);
        // Long names wrap, but the label is capped at two lines of text so that one name cannot
        // stretch its whole row of cards.
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2);
        layout->addWidget(name);
        auto *amount = new QLabel(card);
        amount->setObjectName(QStringLiteral("expense-history-category-amount"));
        ThemePalette::applyFont(amount, ThemeFont::CardHeading, true);
        layout->addWidget(amount);
        m_categoryCards.append(card);
    }
    for (qsizetype i = 0; i < m_categoryCards.size(); ++i) {
        const auto &[category, total] = m_figures.categoryTotals.at(i);
        // The labels are found by the object names given when the card was created, so the two
        // places must use the same strings.
        m_categoryCards.at(i)->findChild<QLabel *>(QStringLiteral("expense-history-category-name"))->setText(category);
        m_categoryCards.at(i)
            ->findChild<QLabel *>(QStringLiteral("expense-history-category-amount"))
            ->setText(MoneyText::screen(total));
    }
    placeCategoryCards();
}

void ExpenseHistoryPage::placeCategoryCards()
{
    // One column when compact, otherwise three or four: a page 1236 wide leaves 1200 and gets
    // four, while 1235 leaves 1199 and gets three. m_compact must be up to date before this is
    // called.
    const int columns = m_compact ? 1 : (width() - kCardRoomMargin >= kFourCardsWidth ? 4 : 3);
    for (QWidget *card : std::as_const(m_categoryCards))
        m_categoryGrid->removeWidget(card);
    // Fills row by row: with four columns, the card at index 5 goes to row 5 / 4 = 1, column 5 % 4
    // = 1.
    for (qsizetype i = 0; i < m_categoryCards.size(); ++i)
        m_categoryGrid->addWidget(m_categoryCards.at(i), static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    // All four possible columns are set, not just those in use. After a change from four to three,
    // column 3 would otherwise keep its stretch and hold an empty quarter of the width.
    for (int c = 0; c < 4; ++c)
        m_categoryGrid->setColumnStretch(c, c < columns ? 1 : 0);
}

// Runs on every resize and once from the constructor. The delegate is replaced only when the width
// crosses kCompactWidth (699 is compact, 700 is wide), while the grids are laid out anew each time
// because the card columns also depend on the width.
void ExpenseHistoryPage::applyWidth()
{
    const bool compact = width() < kCompactWidth;
    // The old delegate is released with deleteLater(), as the view still refers to it until
    // setItemDelegate() below installs the new one.
    if (compact != m_compact) {
        // The rows take the other layout's cards.
        m_delegate->deleteLater();
        m_delegate = new CardListDelegate(ExpenseHistoryCard::description(compact), m_list);
        m_list->setItemDelegate(m_delegate);
    }
    m_compact = compact;
    QWidget *branch = m_branchBox->parentWidget();
    QWidget *period = m_periodBox->parentWidget();
    QWidget *category = m_categoryBox->parentWidget();
    // removeWidget() only frees the grid cells; the widgets live on and are added again below in
    // their new places.
    for (QWidget *widget : {branch, period, category, static_cast<QWidget *>(m_cancelledBox), m_customRow})
        m_filterGrid->removeWidget(widget);
    if (m_compact) {
        // Undoes setFixedWidth() from the wide layout, which sets both the minimum and the maximum
        // width.
        m_cancelledBox->setMinimumWidth(0);
        m_cancelledBox->setMaximumWidth(QWIDGETSIZE_MAX);
        int row = 0;
        // The custom dates come directly after the period, the choice that makes them appear.
        for (QWidget *widget : {branch, period, m_customRow, category, static_cast<QWidget *>(m_cancelledBox)})
            m_filterGrid->addWidget(widget, row++, 0);
    } else {
        m_cancelledBox->setFixedWidth(kCheckBoxWidth);
        m_filterGrid->addWidget(branch, 0, 0);
        m_filterGrid->addWidget(period, 0, 1);
        m_filterGrid->addWidget(category, 0, 2);
        m_filterGrid->addWidget(m_cancelledBox, 0, 3, Qt::AlignBottom);
        // A row of its own across all four columns; it takes no visible room while the period is
        // not "Custom".
        m_filterGrid->addWidget(m_customRow, 1, 0, 1, 4);
    }
    placeCategoryCards();
    // Card heights can depend on the width and the delegate, so the list has to lay out its items
    // again.
    m_list->doItemsLayout();
}

void ExpenseHistoryPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

// A service set through setFileDialogs() comes first and is not owned, so it must outlive its use
// here. The system one is created on first need and then kept by the page.
FileDialogs &ExpenseHistoryPage::fileDialogs()
{
    if (m_fileDialogs)
        return *m_fileDialogs;
    if (!m_systemFiles)
        m_systemFiles = std::make_unique<SystemFileDialogs>(this);
    return *m_systemFiles;
}

// Same choice as fileDialogs(): the one that was set, or else a system service created once and
// owned by the page.
PrintDialogService &ExpenseHistoryPage::printDialog()
{
    if (m_printDialog)
        return *m_printDialog;
    if (!m_systemPrint)
        m_systemPrint = std::make_unique<SystemPrintDialogService>(this);
    return *m_systemPrint;
}

namespace {

// A limit of -1 from offset 0 asks for all the shown rows, so a report is not cut to the kPageSize
// rows that the list fetches at a time.
ExpenseReport::Content reportContent(SessionContext &session, const ExpenseHistoryStore &store,
                                     const ExpenseHistoryFilter &filter, const ExpenseHistoryStore::Figures &figures)
{
    // The figures as the page shows them; the shown rows read whole.
    return {session.company().businessName(), ExpenseHistoryRules::filterLabel(filter), figures,
            store.shownPage(filter, -1, 0)};
}

} // namespace

// Shared path of both file exports: build the bytes, ask for a path, write, confirm. An exception
// from any of these steps ends in one message that starts with spec.failure, so build may simply
// throw.
void ExpenseHistoryPage::saveReport(const SaveSpec &spec, const std::function<QByteArray()> &build)
{
    const QPointer<ExpenseHistoryPage> self(this);
    try {
        // Built before the dialog opens, from the page as it stands now.
        const QByteArray bytes = build();
        const std::optional<QString> path = fileDialogs().saveFile(spec.dialogTitle, QString::fromLatin1(spec.fileName),
                                                                   {{spec.typeLabel, {spec.extension}}});
        // Without a chosen path nothing is written and no message appears. self is tested as well
        // because the page may have gone while the dialog was open.
        if (!path || !self)
            return;
        PdfFileSave::write(*path, bytes);
        SnackBar::showMessage(this, spec.done);
    } catch (const std::exception &error) {
        if (self)
            ScreenFailure::show(this, spec.failure, error);
    }
}

void ExpenseHistoryPage::exportExcel()
{
    saveReport(
        {QStringLiteral("Save Excel"), ExpenseReport::kWorkbookName, QStringLiteral("Excel"), QStringLiteral("xlsx"),
         QStringLiteral("Expense Excel exported."), QStringLiteral("Could not export expense Excel: ")},
        [this] {
            const QByteArray bytes = ExpenseReport::workbook(reportContent(m_session, m_store, m_filter, m_figures));
            // Turned into an exception so that an empty file is never written; saveReport()
            // reports it like any other failure.
            if (bytes.isEmpty())
                throw GeneralError(QStringLiteral("Excel encoding failed."));
            return bytes;
        });
}

void ExpenseHistoryPage::saveReportPdf()
{
    saveReport({QStringLiteral("Save PDF"), ExpenseReport::kPdfName, QStringLiteral("PDF"), QStringLiteral("pdf"),
                QStringLiteral("Expense PDF saved."), QStringLiteral("Could not save expense PDF: ")},
               [this] { return ExpenseReport::pdf(reportContent(m_session, m_store, m_filter, m_figures)); });
}

void ExpenseHistoryPage::printReport()
{
    const QPointer<ExpenseHistoryPage> self(this);
    try {
        // One document feeds both the PDF bytes and the render callback, so the two forms handed
        // to the print service have the same content. The callback captures it by value and so
        // does not depend on this local staying alive.
        const A4LandscapeReport::Document document =
            ExpenseReport::document(reportContent(m_session, m_store, m_filter, m_figures));
        const QByteArray pdf = A4LandscapeReport::pdf(document);
        // The job carries no name of its own; the printer gets the pages as built.
        printDialog().printDocument(
            QString(), pdf, [document](QPagedPaintDevice &device) { A4LandscapeReport::render(device, document); },
            A4LandscapeReport::sheet());
    } catch (const std::exception &error) {
        // The page may have been destroyed while the dialog was open, and the message needs it as
        // its parent.
        if (self)
            ScreenFailure::show(this, QStringLiteral("Could not print expense report: "), error);
    }
}

} // namespace erp

#include "moc_expense_history_page.cpp"
