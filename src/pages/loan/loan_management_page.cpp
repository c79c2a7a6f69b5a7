/*
 * Shows the loans as a filterable report above a list of cards, and runs the loan dialogs from the
 * cards' buttons. load() reads loans, branches and payments into members; the report and cards are
 * derived from those and m_filter, so a filter change needs no new read. applyFilterControls()
 * must run before showReport() and showCards(), because it can still change the filter's branch.
 * Saved changes go through the stores and are followed by another load(). Dialogs run nested event
 * loops, so handlers check that the page still exists and is visible before going on.
 */
#include "pages/loan/loan_management_page.h"

#include "database/loans/loan_payment_store.h"
#include "database/loans/loan_store.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "pages/loan/loan_editor_dialog.h"
#include "pages/loan/loan_form_parts.h"
#include "pages/loan/loan_history_dialog.h"
#include "pages/loan/loan_payment_dialog.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/app_bar.h"
#include "widgets/cancellation_guard.h"
#include "widgets/filled_button.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/navigation_targets.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace erp {

namespace {

// Shared by three places that must agree: the status filter's "Active" entry, the status a card
// shows when the row has none, and the test that decides whether a card gets a PAY button.
const QString kActive = QStringLiteral("ACTIVE");

// The summary cards' icons, in the order of LoanReport::summary.
constexpr const char *kSummaryIcons[] = {
    "account_balance",        "payments",     "percent",       "receipt_long",
    "account_balance_wallet", "event",        "trending_down", "savings",
    "calendar_month",         "check_circle", "task_alt",
};

QString loanText(const QVariantMap &loan, const char *key)
{
    return RowValue::text(loan, QString::fromLatin1(key));
}

// Card lines are short and do not wrap: a wrapping label asks for its
// height at every width, and a long list of them makes every layout pass slow.
QLabel *line(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Each item is a visible text paired with the value that the filter stores; reading uses
// currentData() and selecting uses findData(), so the texts can change without touching the filter
// logic.
QComboBox *filterBox(const QString &name, const QList<std::pair<QString, QVariant>> &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    for (const auto &[text, value] : items)
        box->addItem(text, value);
    return box;
}

} // namespace

// Builds the widgets but reads nothing from the database yet. The first load is queued on the
// event loop, so it runs after the constructor has finished and m_body, m_live and the report
// widgets all exist.
LoanManagementPage::LoanManagementPage(SessionContext &session, Database &database, OfflineSyncController *sync,
                                       QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("loan-management-page"));
    const QDate today = m_session.now().date();
    // The month, year and financial year start at today's even while the period in use ignores
    // them, so switching the period box lands on the current one.
    m_filter.month = today.month();
    m_filter.year = today.year();
    m_filter.financialYear = LoanReport::financialYearOf(today);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Loan Management"), this);
    connect(bar->addRefreshAction(QStringLiteral("loan-refresh")), &QToolButton::clicked, this,
            &LoanManagementPage::load);
    outer->addWidget(bar);
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // Limits F5 to the time when the focus is on this page or one of its children, so that other
    // pages in the same window can have an F5 of their own.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &LoanManagementPage::load);

    m_body = new LoadState(this);
    connect(m_body, &LoadState::retryRequested, this, &LoanManagementPage::load);
    // The scroll area is the content of m_body, so the report and the cards give way together when
    // LoadState shows an error instead.
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("loan-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceMedium);
    column->setSpacing(ThemePalette::kSpaceMedium);
    buildReportSection(column, content);

    m_cards = new QWidget(content);
    column->addWidget(m_cards);
    m_empty = new QLabel(QStringLiteral("No loans for selected filter."), content);
    m_empty->setObjectName(QStringLiteral("loan-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    column->addWidget(m_empty);
    // Room below the last card, clear of the floating button.
    column->addSpacing(72);
    column->addStretch(1);
    scroll->setWidget(content);
    m_body->setContent(scroll);
    outer->addWidget(m_body, 1);

    // The button is a child of the page and is put in no layout, which keeps it in place while the
    // content scrolls. resizeEvent() positions it.
    m_add = new QPushButton(QStringLiteral("Add Loan"), this);
    m_add->setObjectName(QStringLiteral("loan-add"));
    FilledButton::apply(m_add, ThemeColor::Primary, QStringLiteral("add"));
    connect(m_add, &QPushButton::clicked, this, &LoanManagementPage::addLoan);

    // Hands the page's own load() to the live refresh. The load is synchronous, so by the time the
    // callback returns the work is over and an already finished future is enough.
    m_live = new LiveDataRefreshState(this, sync, [this] {
        load();
        return QtFuture::makeReadyFuture();
    });
    // Puts the summary cards into the grid for the first time; buildReportSection() only creates
    // them.
    layOutSummary();
    QTimer::singleShot(0, this, &LoanManagementPage::load);
}

// The page keeps references to the session and the database, so both must exist before it is
// built; without either one, the navigation target gets a placeholder with its label.
QWidget *LoanManagementPage::create(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return new WorkspacePlaceholderPage(NavigationTargets::label(target));
    return new LoanManagementPage(*context.session, *context.database, context.session->syncController());
}

void LoanManagementPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

// Creates the filter row, the summary cards and the detail table, all without figures.
// showReport() later fills the same widgets in place, finding the card labels by their object
// names, so those names must stay in step.
void LoanManagementPage::buildReportSection(QVBoxLayout *column, QWidget *content)
{
    auto *heading = new QLabel(QStringLiteral("Loan Summary & Report"), content);
    heading->setObjectName(QStringLiteral("loan-report-heading"));
    ThemePalette::applyFont(heading, ThemeFont::FormHeading, true);
    column->addWidget(heading);

    auto *filters = new QFrame(content);
    filters->setObjectName(QStringLiteral("loan-report-filters"));
    filters->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("loan-report-filters")));
    auto *row = new WrapLayout(filters, ThemePalette::kSpaceSmall);
    row->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceMedium, ThemePalette::kSpaceMedium,
                            ThemePalette::kSpaceMedium);
    m_period = filterBox(QStringLiteral("loan-report-period"),
                         {{QStringLiteral("This Month"), LoanReport::kThisMonth},
                          {QStringLiteral("Month / Year"), LoanReport::kMonth},
                          {QStringLiteral("Financial Year"), LoanReport::kFinancialYear}},
                         filters);
    QList<std::pair<QString, QVariant>> months;
    const QStringList names = LoanReport::monthNames();
    // Month numbers run from 1 while the name list starts at 0: month 1 takes names.at(0) and
    // month 12 takes names.at(11). The stored value is the number, as in m_filter.month.
    for (int m = 1; m <= 12; ++m)
        months.append({names.at(m - 1), m});
    m_month = filterBox(QStringLiteral("loan-report-month"), months, filters);
    QList<std::pair<QString, QVariant>> years;
    QList<std::pair<QString, QVariant>> financialYears;
    const int thisYear = m_session.now().date().year();
    // Offers seven years around the current one: with today in 2025, the boxes run from 2020 to
    // 2026. Both boxes store a plain year number; only the text of the financial year differs.
    for (int year = thisYear - 5; year <= thisYear + 1; ++year) {
        years.append({QString::number(year), year});
        financialYears.append({LoanReport::financialYearText(year), year});
    }
    m_year = filterBox(QStringLiteral("loan-report-year"), years, filters);
    m_financialYear = filterBox(QStringLiteral("loan-report-fy"), financialYears, filters);
    // Left empty here because the branches are known only after a load; applyFilterControls()
    // fills it.
    m_branch = filterBox(QStringLiteral("loan-report-branch"), {}, filters);
    m_status = filterBox(QStringLiteral("loan-report-status"),
                         {{QStringLiteral("All Loans"), LoanReport::kAll},
                          {QStringLiteral("Active"), kActive},
                          {QStringLiteral("Closed"), QStringLiteral("CLOSED")}},
                         filters);
    // The signals are connected after the boxes have their items. Adding the first item to an
    // empty box selects it, which would otherwise call filterControlChanged() while other boxes
    // are still null.
    for (QComboBox *box : {m_period, m_month, m_year, m_financialYear, m_branch, m_status}) {
        box->setMinimumWidth(150);
        row->addWidget(box);
        connect(box, &QComboBox::currentIndexChanged, this, &LoanManagementPage::filterControlChanged);
    }
    column->addWidget(filters);

    m_summary = new QGridLayout;
    m_summary->setSpacing(ThemePalette::kSpaceMedium);
    // The count must match the number of entries in kSummaryIcons, since i indexes that array
    // directly. Cards are collected in the same order as the figures that showReport() writes into
    // them, so icon, label and value belong together by position.
    for (int i = 0; i < 11; ++i) {
        auto *card = new QFrame(content);
        card->setObjectName(QStringLiteral("loan-summary-card"));
        card->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("loan-summary-card")));
        auto *layout = new QHBoxLayout(card);
        layout->addWidget(MaterialIcons::label(QString::fromLatin1(kSummaryIcons[i]),
                                               ThemePalette::color(ThemeColor::Primary), ThemePalette::kSpaceWide * 2,
                                               QString(), card));
        auto *texts = new QVBoxLayout;
        auto *label = new QLabel(card);
        label->setObjectName(QStringLiteral("loan-summary-label"));
        label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        auto *value = new QLabel(card);
        value->setObjectName(QStringLiteral("loan-summary-value"));
        ThemePalette::applyFont(value, ThemeFont::MetricValue, true);
        texts->addWidget(label);
        texts->addWidget(value);
        layout->addLayout(texts, 1);
        m_summaryCards.append(card);
    }
    column->addLayout(m_summary);

    auto *detail = new QFrame(content);
    detail->setObjectName(QStringLiteral("loan-detail-card"));
    detail->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("loan-detail-card")));
    auto *detailLayout = new QVBoxLayout(detail);
    auto *detailTitle = new QLabel(QStringLiteral("Loan Detail Report"), detail);
    ThemePalette::applyFont(detailTitle, ThemeFont::CardHeading, true);
    detailLayout->addWidget(detailTitle);
    // The table has a fixed set of seven columns, and showReport() writes its amounts in the order
    // of these headers. Starting with no rows is enough, as the row count is set on each report.
    m_detail = new QTableWidget(0, 7, detail);
    m_detail->setObjectName(QStringLiteral("loan-detail-report"));
    m_detail->setHorizontalHeaderLabels({QStringLiteral("Period"), QStringLiteral("Opening Balance"),
                                         QStringLiteral("New Loans"), QStringLiteral("Principal Paid"),
                                         QStringLiteral("Interest Paid"), QStringLiteral("Total Paid"),
                                         QStringLiteral("Closing Balance")});
    m_detail->verticalHeader()->setVisible(false);
    m_detail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_detail->setSelectionMode(QAbstractItemView::NoSelection);
    m_detail->setFocusPolicy(Qt::NoFocus);
    // The table does not scroll vertically on its own; showReport() makes it tall enough for its
    // rows and the page scrolls instead.
    m_detail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detail->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_detail->horizontalHeader()->setMinimumSectionSize(110);
    detailLayout->addWidget(m_detail);
    column->addWidget(detail);
}

// Rereads loans, branches and payments and rebuilds what is shown. It serves the first load, the
// refresh button, F5, the retry, the live refresh and the changes made by the page's own dialogs.
void LoanManagementPage::load()
{
    // Takes a number for this load, which is checked again after the read so that a load overtaken
    // by a newer one does not overwrite its result.
    const int generation = m_live->beginLiveLoad();
    // A load that is itself part of a live refresh does not ask for another background sync;
    // otherwise a refresh could keep setting off the next one.
    if (!m_live->isRefreshing())
        m_live->requestBackgroundSync();
    // Both reads go into locals first. If either throws, m_loans and m_branches still hold the
    // previous, matching pair.
    Rows loans;
    QStringList branches;
    try {
        loans = LoanStore(m_database).getLoans();
        branches = LoanReport::branchNames(LoanStore(m_database).getLoanBranches());
    } catch (const std::exception &error) {
        // What was shown stays; a first read that fails offers TRY AGAIN.
        if (m_body->state() == LoadState::State::Content)
            ScreenFailure::show(this, QStringLiteral("Could not load loans: "), error);
        else
            m_body->showErrorText(ScreenFailure::text(QStringLiteral("Could not load loans: "), error));
        return;
    }
    if (!m_live->isLatestLiveLoad(generation))
        return;
    if (!m_session.canViewAllBranches()) {
        // A user of one branch works on that branch's loans only.
        const QString own = m_session.defaultBranch();
        // The list is cut down to one name, which makes applyFilterControls() fix the filter to
        // this branch and the editor offer only this branch.
        branches = {own};
        Rows own_loans;
        for (const QVariantMap &loan : loans) {
            // The comparison trims the row's branch but is case-sensitive: " North " matches
            // "North", while "north" does not. Loans without a branch drop out unless the user's
            // own branch is empty too.
            if (RowValue::trimmedText(loan, QStringLiteral("branch")) == own)
                own_loans.append(loan);
        }
        loans = own_loans;
    }
    // From here on the new data replaces the old. The controls come before the report and the
    // cards, because a branch that has disappeared resets the filter they both use, and the
    // content is revealed last.
    m_loans = loans;
    m_branches = branches;
    readPayments();
    applyFilterControls();
    showReport();
    showCards();
    m_body->showContent();
}

bool LoanManagementPage::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

// Handles its own failure instead of throwing to load(), so a problem with the payments does not
// keep the loans from being shown. The old payments are cleared because they may no longer fit the
// loans just read.
void LoanManagementPage::readPayments()
{
    try {
        m_payments = LoanPaymentStore(m_database).getLoanReportPayments();
    } catch (const std::exception &error) {
        // The report then stands on the loan rows alone.
        m_payments.clear();
        ScreenFailure::show(this, QStringLiteral("Could not load loan payments: "), error);
    }
}

// Brings the controls in line with m_filter, after first correcting a branch that cannot be used.
// It refills the branch box from m_branches each time, so it serves both a new load and a new
// filter.
void LoanManagementPage::applyFilterControls()
{
    // Clearing, filling and selecting in the boxes emits currentIndexChanged. Without this flag,
    // filterControlChanged() would read half-filled boxes into the filter and come back here
    // through setFilter().
    m_applyingFilter = true;
    // A user of one branch is held to it whatever filter was passed in; value(0) gives an empty
    // string if the list is empty. For others, a chosen branch that is no longer listed falls back
    // to all branches.
    if (!m_session.canViewAllBranches())
        m_filter.branch = m_branches.value(0);
    else if (m_filter.branch != LoanReport::kAll && !m_branches.contains(m_filter.branch))
        m_filter.branch = LoanReport::kAll;
    m_branch->clear();
    if (m_session.canViewAllBranches())
        m_branch->addItem(QStringLiteral("All Branches"), LoanReport::kAll);
    for (const QString &name : m_branches)
        m_branch->addItem(name, name);
    // A value that the box does not offer leaves its selection alone, since setting index -1 would
    // blank the box. For example, a filter year of 2010 keeps its value in m_filter while the year
    // box stays where it was.
    const auto select = [](QComboBox *box, const QVariant &value) {
        const int index = box->findData(value);
        if (index >= 0)
            box->setCurrentIndex(index);
    };
    select(m_period, m_filter.period);
    select(m_month, m_filter.month);
    select(m_year, m_filter.year);
    select(m_financialYear, m_filter.financialYear);
    select(m_branch, m_filter.branch);
    select(m_status, m_filter.status);
    m_month->setVisible(m_filter.period == LoanReport::kMonth);
    m_year->setVisible(m_filter.period == LoanReport::kMonth);
    m_financialYear->setVisible(m_filter.period == LoanReport::kFinancialYear);
    m_applyingFilter = false;
}

// Reads all six boxes, whichever one changed, into a copy of the filter. m_filter itself must stay
// untouched here, because setFilter() compares the old and new values to decide whether the cards
// need rebuilding.
void LoanManagementPage::filterControlChanged()
{
    if (m_applyingFilter)
        return;
    LoanReport::Filter chosen = m_filter;
    chosen.period = m_period->currentData().toString();
    chosen.month = m_month->currentData().toInt();
    chosen.year = m_year->currentData().toInt();
    chosen.financialYear = m_financialYear->currentData().toInt();
    chosen.branch = m_branch->currentData().toString();
    chosen.status = m_status->currentData().toString();
    setFilter(chosen);
}

void LoanManagementPage::setFilter(const LoanReport::Filter &filter)
{
    // The period changes the figures only; the cards stay as they are.
    // The payments were read with the loans; a filter only picks among them.
    const bool sameLoans = filter.branch == m_filter.branch && filter.status == m_filter.status;
    // The comparison above has to come before this assignment; afterwards the two filters would be
    // equal and the cards would not follow a new branch or status.
    m_filter = filter;
    applyFilterControls();
    showReport();
    if (!sameLoans)
        showCards();
}

// The one selection behind both the report and the cards, so they cover the same loans. It takes
// branch and status but not the period, which only affects the figures.
Rows LoanManagementPage::reportLoans() const
{
    return LoanReport::reportLoans(m_loans, m_filter.branch, m_filter.status);
}

// Recomputes the figures and the monthly rows from the data in memory. The loans are filtered
// first and then passed on to the payment, summary and detail steps, so all of them work from the
// same set.
void LoanManagementPage::showReport()
{
    const QDate today = m_session.now().date();
    const Rows loans = reportLoans();
    const QList<LoanReport::Payment> payments = LoanReport::reportPayments(loans, m_payments);
    const QList<LoanReport::Figure> figures = LoanReport::summary(m_filter, loans, payments, today);
    // Stops at the shorter of the two lists, so a differing number of figures cannot index past
    // the end. A card without a figure keeps its previous text.
    for (int i = 0; i < m_summaryCards.size() && i < figures.size(); ++i) {
        m_summaryCards.at(i)->findChild<QLabel *>(QStringLiteral("loan-summary-label"))->setText(figures.at(i).label);
        m_summaryCards.at(i)->findChild<QLabel *>(QStringLiteral("loan-summary-value"))->setText(figures.at(i).value);
    }
    const QList<LoanReport::MonthRow> rows =
        LoanReport::detail(loans, payments, LoanReport::selectedRange(m_filter, today));
    // The row count is set before the cells because setItem() needs an existing row. Cells left
    // from an earlier report are replaced, and QTableWidget deletes the items they held.
    m_detail->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const LoanReport::MonthRow &month = rows.at(r);
        // The order follows the headers after "Period": opening is index 0 and goes to column 1,
        // closing is index 5 and goes to column 6. A new column has to be added in both places.
        const qint64 amounts[] = {month.opening,  month.taken, month.principal,
                                  month.interest, month.total, month.closing};
        m_detail->setItem(r, 0, new QTableWidgetItem(month.period));
        for (int c = 0; c < static_cast<int>(std::size(amounts)); ++c) {
            // The report's amounts are whole hundredths and are divided only for display: 125050
            // becomes 1250.5 before it is formatted.
            auto *item = new QTableWidgetItem(MoneyText::screen(static_cast<double>(amounts[c]) / 100.0));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_detail->setItem(r, c + 1, item);
        }
    }
    // Header, rows and the frame on both edges add up to the full height. With a header of 24,
    // three rows of 30 and a frame of 1, that is 24 + 90 + 2 = 116, so no row is cut off although
    // the scroll bar is disabled.
    m_detail->setFixedHeight(m_detail->horizontalHeader()->height() +
                             m_detail->verticalHeader()->defaultSectionSize() * m_detail->rowCount() +
                             2 * m_detail->frameWidth());
}

// Replaces the whole list instead of updating single cards. It is often reached from a click on a
// card's own button, through a dialog and load(), so that button may still be handling its signal;
// this is why the old cards are deleted later and not at once.
void LoanManagementPage::showCards()
{
    // A new column takes the old one's place; the old cards go once the
    // event loop comes round, not while the new list is shown.
    QWidget *old = m_cards;
    // The new container gets the same parent as the old one, because the swap below looks for the
    // old widget in that parent's layout.
    m_cards = new QWidget(old->parentWidget());
    // One style for every card, not a style of its own for each: Qt parses
    // and keeps a widget's style sheet and the rules it gives each child, and
    // a few hundred cards with their own held tens of MiB.
    m_cards->setStyleSheet(
        ThemePalette::cardRule(QStringLiteral("QFrame[loanCard=\"true\"]"), ThemeColor::Surface, ThemeColor::Border) +
        QStringLiteral("QLabel#loan-card-status { border: 1px solid %1; border-radius: 10px; padding: 2px 10px; }")
            .arg(ThemePalette::css(ThemeColor::Border)));
    m_cardList = new QVBoxLayout(m_cards);
    m_cardList->setContentsMargins(0, 0, 0, 0);
    m_cardList->setSpacing(ThemePalette::kSpaceMedium);
    if (QLayoutItem *replaced = old->parentWidget()->layout()->replaceWidget(old, m_cards))
        delete replaced;
    old->hide();
    // Detaching the old list takes it out of the page's object tree right away. Lookups by object
    // name then find the new cards only, even before the old ones are deleted.
    old->setParent(nullptr);
    old->deleteLater();
    // The list is copied once, so that the later turns of addCards() index a fixed set of rows.
    // The count goes back to zero before the first turn, and the raised generation makes turns
    // still queued for the previous list do nothing.
    m_listed = reportLoans();
    m_shownCards = 0;
    m_empty->setVisible(m_listed.isEmpty());
    addCards(++m_cardGeneration);
}

// Adds the next batch and queues itself until the list is complete. With 30 loans, the turns end
// at 12, 24 and 30 cards; an empty list adds nothing.
void LoanManagementPage::addCards(int generation)
{
    // A screenful at once; the rest in short turns, so the window keeps
    // answering while a long list fills in. A newer list stops this one.
    constexpr int kTurn = 12;
    if (generation != m_cardGeneration)
        return;
    const int until = std::min<int>(m_shownCards + kTurn, static_cast<int>(m_listed.size()));
    for (; m_shownCards < until; ++m_shownCards)
        m_cardList->addWidget(loanCard(m_listed.at(m_shownCards)));
    // The page is the timer's context object, so a queued turn is dropped if the page is destroyed
    // first. The generation is captured by value to identify the list this turn belongs to.
    if (!cardsComplete())
        QTimer::singleShot(0, this, [this, generation] { addCards(generation); });
}

// Builds one card from a loan row. Lines for rate, interest paid, EMI and tenure appear only when
// their value is above zero, so a loan without them gets a shorter card.
QWidget *LoanManagementPage::loanCard(const QVariantMap &loan)
{
    const qint64 id = RowValue::integer(loan, QStringLiteral("id"));
    auto *card = new QFrame(m_cards);
    // The name carries the loan's id and so differs from card to card. The shared style in
    // showCards() therefore selects on the loanCard property set below, and a card without it
    // would lose its border and background.
    card->setObjectName(QStringLiteral("loan-card-%1").arg(id));
    card->setProperty("loanCard", true);
    auto *layout = new QVBoxLayout(card);
    layout->setSpacing(ThemePalette::kSpaceTight);

    auto *heading = new QHBoxLayout;
    heading->addWidget(MaterialIcons::label(QStringLiteral("account_balance"), ThemePalette::color(ThemeColor::Primary),
                                            ThemePalette::kSpaceWide * 2, QString(), card),
                       0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    QLabel *name = line(QStringLiteral("loan-card-name"), loanText(loan, "loan_name"), card);
    ThemePalette::applyFont(name, ThemeFont::CardHeading, true);
    names->addWidget(name);
    names->addWidget(line(QStringLiteral("loan-card-lender"), loanText(loan, "lender_name"), card));
    heading->addLayout(names, 1);
    // A row without a status counts as active, both in the chip and for the PAY button further
    // down.
    const QString status =
        RowValue::isPresent(loan, QStringLiteral("loan_status")) ? loanText(loan, "loan_status") : kActive;
    QLabel *chip = line(QStringLiteral("loan-card-status"), status, card);
    heading->addWidget(chip, 0, Qt::AlignTop);
    layout->addLayout(heading);

    // Passes the row's value to the formatter undivided, unlike the amounts in showReport(), which
    // are hundredths and need dividing by 100.
    const auto money = [&loan](const char *key) { return MoneyText::screen(loan.value(QString::fromLatin1(key))); };
    const auto real = [&loan](const char *key) { return RowValue::real(loan, QString::fromLatin1(key)); };
    const auto whole = [&loan](const char *key) { return RowValue::integer(loan, QString::fromLatin1(key)); };
    layout->addWidget(line(QStringLiteral("loan-card-amounts"),
                           QStringLiteral("Loan: ") + money("total_principal") + QStringLiteral(" • Principal Paid: ") +
                               money("principal_paid"),
                           card));
    QLabel *outstanding = line(QStringLiteral("loan-card-outstanding"),
                               QStringLiteral("Outstanding Principal: ") + money("outstanding_principal"), card);
    QFont bold = outstanding->font();
    bold.setBold(true);
    outstanding->setFont(bold);
    layout->addWidget(outstanding);
    if (real("interest_rate") > 0) {
        QString text =
            QStringLiteral("Interest Rate: ") + QString::number(real("interest_rate"), 'f', 2) + QLatin1Char('%');
        const QString type = loanText(loan, "interest_type");
        if (!type.trimmed().isEmpty())
            text += QStringLiteral(" • ") + type;
        layout->addWidget(line(QStringLiteral("loan-card-rate"), text, card));
    }
    if (real("total_interest_paid") > 0)
        layout->addWidget(line(QStringLiteral("loan-card-interest-paid"),
                               QStringLiteral("Interest Paid: ") + money("total_interest_paid"), card));
    if (real("emi_amount") > 0) {
        QString text = QStringLiteral("EMI Amount: ") + money("emi_amount");
        if (RowValue::isPresent(loan, QStringLiteral("next_emi_date")))
            text += QStringLiteral(" • Next EMI: ") + AppDate::display(loan.value(QStringLiteral("next_emi_date")));
        layout->addWidget(line(QStringLiteral("loan-card-emi"), text, card));
    }
    if (whole("tenure_months") > 0) {
        QLabel *tenure = line(QStringLiteral("loan-card-tenure"),
                              QStringLiteral("EMI Tenure: %1 • Paid EMI: %2 • Remaining EMI: %3")
                                  .arg(whole("tenure_months"))
                                  .arg(whole("paid_emi_count"))
                                  .arg(whole("remaining_emi_count")),
                              card);
        QFont font = tenure->font();
        font.setWeight(QFont::DemiBold);
        tenure->setFont(font);
        layout->addWidget(tenure);
    }

    auto *buttons = new QWidget(card);
    auto *wrap = new QHBoxLayout(buttons);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->setSpacing(ThemePalette::kSpaceSmall);
    // Creates a button inside this card's button row and returns it for connecting. A filled
    // button takes its icon through FilledButton; for a plain one, a null icon leaves the text
    // alone.
    const auto button = [&](const char *objectName, const char *text, const char *icon, bool filled) {
        auto *pressed = new QPushButton(QString::fromLatin1(text), buttons);
        pressed->setObjectName(QString::fromLatin1(objectName));
        if (filled)
            FilledButton::apply(pressed, ThemeColor::Primary, QString::fromLatin1(icon));
        else if (icon)
            MaterialIcons::setButtonIcon(pressed, QString::fromLatin1(icon), ThemePalette::color(ThemeColor::Primary),
                                         QString());
        wrap->addWidget(pressed);
        return pressed;
    };
    // Surrounding spaces and letter case do not matter here: " active " still gets the PAY button,
    // while "CLOSED" does not.
    if (status.trimmed().toUpper() == kActive)
        connect(button("loan-pay", "PAY", "payments", true), &QPushButton::clicked, this,
                [this, loan] { makePayment(loan); });
    // The handlers hold their own copy of the loan. The reference passed to this method points
    // into m_listed, which a later load replaces.
    connect(button("loan-edit", "EDIT", "edit", false), &QPushButton::clicked, this, [this, loan] { editLoan(loan); });
    connect(button("loan-history", "PAYMENT HISTORY", "history", false), &QPushButton::clicked, this,
            [this, loan] { showHistory(loan); });
    connect(button("loan-delete", "DELETE", "delete", false), &QPushButton::clicked, this,
            [this, loan] { deleteLoan(loan); });
    wrap->addStretch(1);
    layout->addWidget(buttons);
    return card;
}

// Looks a figure up by the label on its card and returns the displayed text, or an empty string if
// no card has that label. Before the first report, the labels are still empty.
QString LoanManagementPage::summaryValue(const QString &label) const
{
    for (QWidget *card : m_summaryCards) {
        if (card->findChild<QLabel *>(QStringLiteral("loan-summary-label"))->text() == label)
            return card->findChild<QLabel *>(QStringLiteral("loan-summary-value"))->text();
    }
    return {};
}

QStringList LoanManagementPage::summaryLabels() const
{
    QStringList labels;
    for (QWidget *card : m_summaryCards)
        labels.append(card->findChild<QLabel *>(QStringLiteral("loan-summary-label"))->text());
    return labels;
}

int LoanManagementPage::summaryCardWidth() const
{
    return m_summaryCards.isEmpty() ? 0 : m_summaryCards.constFirst()->width();
}

// Runs on each size change, regrouping the summary cards and pinning the add button to the bottom
// right. With a width of 1000, a button 120 wide and a padding of 16, its left edge is at 864.
void LoanManagementPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutSummary();
    const QSize hint = m_add->sizeHint();
    m_add->setGeometry(width() - hint.width() - ThemePalette::kPagePadding,
                       height() - hint.height() - ThemePalette::kPagePadding, hint.width(), hint.height());
    // Keeps the button above the page body, which covers the same area and would otherwise hide it
    // or take its clicks.
    m_add->raise();
}

void LoanManagementPage::layOutSummary()
{
    // Three in a row on a wide window, one per row below 700.
    const int columns = width() >= kWideWidth ? 3 : 1;
    // Resizing calls this very often, so the grid is touched only when the number of columns
    // really changes.
    if (columns == m_summaryColumns)
        return;
    m_summaryColumns = columns;
    // Fills the grid row by row: with three columns, card 7 goes to row 2, column 1; with one
    // column it goes to row 7. Adding a card that is already in the grid moves it.
    for (int i = 0; i < m_summaryCards.size(); ++i)
        m_summary->addWidget(m_summaryCards.at(i), i / columns, i % columns);
    // Unused columns get a stretch of 0 so that the single column takes the full width after a
    // change from three to one.
    for (int c = 0; c < 3; ++c)
        m_summary->setColumnStretch(c, c < columns ? 1 : 0);
}

// False also when a parent is hidden, such as after a switch to another page. Handlers ask this
// after a dialog or a read, so they do not go on with a page the user has left.
bool LoanManagementPage::stillShown() const
{
    return isVisible();
}

void LoanManagementPage::addLoan()
{
    openLoanEditor(std::nullopt);
}

// Opens the editor for a new loan when existing is empty, otherwise for that row. The id decides
// what saveLoan() is told: no id for a new loan, the row's id for a change.
void LoanManagementPage::openLoanEditor(const std::optional<QVariantMap> &existing)
{
    const std::optional<qint64> id =
        existing ? std::optional<qint64>(RowValue::integer(*existing, QStringLiteral("id"))) : std::nullopt;
    Database &database = m_database;
    // The dialog is a child of the page, so it is destroyed with the page if that happens during
    // exec(). The QPointer then turns null and the delete below does nothing, instead of deleting
    // it twice.
    QPointer<LoanEditorDialog> dialog = new LoanEditorDialog(
        m_branches, existing, m_session.now(),
        [&database, id](const QVariantMap &row) { LoanStore(database).saveLoan(row, id); }, this);
    const QPointer<LoanManagementPage> self(this);
    const bool saved = dialog->exec() == QDialog::Accepted;
    delete dialog;
    // self must be tested before stillShown(), which is a call on the page and needs it to be
    // alive.
    if (!saved || !self || !stillShown())
        return;
    load();
    SnackBar::showSuccess(this, existing ? QStringLiteral("Loan updated successfully.")
                                         : QStringLiteral("Loan saved successfully."));
}

// Opens the payment dialog, whose save callback writes the entered payment to this loan. The
// callback holds the database and the id and does not need the page.
void LoanManagementPage::makePayment(const QVariantMap &loan)
{
    const qint64 id = RowValue::integer(loan, QStringLiteral("id"));
    // A payment has to be tied to a stored loan, so a row without a positive id is ignored.
    if (id <= 0)
        return;
    Database &database = m_database;
    QPointer<LoanPaymentDialog> dialog = new LoanPaymentDialog(
        loan, m_session.now(),
        [&database, id](const LoanPaymentDialog::Payment &p) {
            // The arguments are passed by position, so principal before interest must match the
            // order that addLoanPayment() takes.
            LoanPaymentStore(database).addLoanPayment(id, p.paymentDate, p.paymentType, p.principal, p.interest,
                                                      p.paymentMode, p.referenceNumber, p.notes);
        },
        this);
    const QPointer<LoanManagementPage> self(this);
    const bool saved = dialog->exec() == QDialog::Accepted;
    delete dialog;
    if (!saved || !self || !stillShown())
        return;
    load();
    SnackBar::showSuccess(this, QStringLiteral("Loan payment saved successfully."));
}

// Asks for confirmation and the login password first, and opens the editor only when that
// succeeds. The prompt may outlast the page, hence the checks on self and visibility in the same
// condition.
void LoanManagementPage::editLoan(const QVariantMap &loan)
{
    const QPointer<LoanManagementPage> self(this);
    if (!CancellationGuard::confirmAndAuthorize(
            m_session, this, loanText(loan, "loan_name") + QStringLiteral(" • ") + loanText(loan, "lender_name"),
            QStringLiteral("Edit Loan"), QStringLiteral("Login password is required before changing loan details.")) ||
        !self || !stillShown())
        return;
    openLoanEditor(loan);
}

// Reads the loan's payments afresh, shows them, and goes on to the cancellation if the user picked
// a payment in the dialog.
void LoanManagementPage::showHistory(const QVariantMap &loan)
{
    const qint64 id = RowValue::integer(loan, QStringLiteral("id"));
    if (id <= 0)
        return;
    Rows payments;
    try {
        payments = LoanPaymentStore(m_database).getLoanPayments(id);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, error);
        return;
    }
    if (!stillShown())
        return;
    QPointer<LoanHistoryDialog> dialog = new LoanHistoryDialog(loan, payments, this);
    const QPointer<LoanManagementPage> self(this);
    dialog->exec();
    // The choice is copied out before the dialog is deleted. The cancellation starts only
    // afterwards, so its password prompt does not open on top of the history.
    const std::optional<QVariantMap> chosen = dialog ? dialog->paymentToCancel() : std::nullopt;
    delete dialog;
    if (self && chosen)
        cancelPayment(loan, *chosen);
}

// Names the payment by loan, type and total in the prompt, and leaves the prompt, the write and
// the reload to guardedChange().
void LoanManagementPage::cancelPayment(const QVariantMap &loan, const QVariantMap &payment)
{
    const qint64 id = RowValue::integer(payment, QStringLiteral("id"));
    if (id <= 0)
        return;
    const QString subject = loanText(loan, "loan_name") + QStringLiteral(" • ") +
                            RowValue::text(payment, QStringLiteral("payment_type")) + QStringLiteral(" • ") +
                            MoneyText::screen(payment.value(QStringLiteral("total_amount")));
    guardedChange(
        subject, QStringLiteral("Cancel Loan Payment"), QString(),
        [this, id] { return LoanPaymentStore(m_database).cancelLoanPayment(id); },
        QStringLiteral("Loan payment is already cancelled."), QStringLiteral("Loan payment cancelled."));
}

// The rule in the message is not tested here; what deleteLoan() returns or throws decides which
// text the user sees.
void LoanManagementPage::deleteLoan(const QVariantMap &loan)
{
    const qint64 id = RowValue::integer(loan, QStringLiteral("id"));
    if (id <= 0)
        return;
    guardedChange(
        loanText(loan, "loan_name") + QStringLiteral(" • ") + loanText(loan, "lender_name"),
        QStringLiteral("Delete Loan"),
        QStringLiteral("Permanent delete is allowed only when this loan has no payment history."),
        [this, id] { return LoanStore(m_database).deleteLoan(id); }, QStringLiteral("Loan was not deleted."),
        QStringLiteral("Loan deleted successfully."));
}

// The common path for cancelling a payment and deleting a loan: authorize, apply the change,
// reload, report. change returns the number of rows affected and runs only after the page is known
// to be alive, so callers may capture this in it.
void LoanManagementPage::guardedChange(const QString &subject, const QString &title, const QString &message,
                                       const std::function<int()> &change, const QString &noneText,
                                       const QString &doneText)
{
    const QPointer<LoanManagementPage> self(this);
    if (!CancellationGuard::confirmAndAuthorize(m_session, this, subject, title, message) || !self || !stillShown())
        return;
    int changed = 0;
    try {
        changed = change();
    } catch (const std::exception &error) {
        ScreenFailure::show(this, error);
        return;
    }
    // Reloads even when nothing was changed, because a count of 0 can mean that the row on screen
    // is out of date. For example, a payment already cancelled elsewhere gives 0, and the user
    // sees noneText above a fresh list.
    load();
    if (changed < 1)
        SnackBar::showMessage(this, noneText);
    else
        SnackBar::showSuccess(this, doneText);
}

} // namespace erp

#include "moc_loan_management_page.cpp"
