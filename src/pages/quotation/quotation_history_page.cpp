/*
 * Shows quotations for a period with summary cards, a search field and one paged model presented
 * as a table or as cards, depending on the width. The period, kind and search text are the shared
 * state; filter() turns them into a store query for both the figures and each fetched page.
 * loadQuotations() reads figures and rows, while applyFilter() reloads the rows alone. Both finish
 * in refreshSummary() and refreshResults(), which bring the widgets in line with that state. A
 * click on a row opens the quotation, and a click on the badge of a converted one opens the
 * resulting document. Closing a pushed quotation page loads the list again.
 */
#include "pages/quotation/quotation_history_page.h"

#include "database/sales/sales_store.h"
#include "models/sales/quotation_conversion_rules.h"
#include "models/sales/quotation_dashboard_rules.h"
#include "pages/quotation/quotation_dashboard_model.h"
#include "pages/quotation/quotation_document_opener.h"
#include "pages/quotation/quotation_page.h"
#include "pages/quotation/quotation_preview_page.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "widgets/card_list_view.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

using Rules = QuotationConversionRules;

constexpr int kCardGap = 14;
// A compact card's status badge: its icon at the left end.
// A click on a compact card's badge.
constexpr int kConvertAction = 1;

// One decimal place: 1 of 3 gives "33.3%". With a whole of 0 the result is "0.0%" instead of a
// division by zero.
QString share(qint64 part, qint64 whole)
{
    const double percent = whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
    return QString::number(percent, 'f', 1) + QLatin1Char('%');
}

} // namespace

CardListDescription QuotationHistoryPage::cardDescription()
{
    // The card's lines are the model's card text, so the cards read as the
    // text the list offers.
    using Description = CardListDescription;
    Description card;
    // Adds card_line0, card_line1 and so on to a copy of the row map, one per line of the model's
    // text. The line descriptions below look these keys up, so the names must match.
    card.row = [](const QModelIndex &index) {
        QVariantMap row = index.data(PagedTableModel::RowRole).toMap();
        const QStringList lines = index.data(QuotationDashboardModel::CardTextRole).toString().split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            row.insert(QStringLiteral("card_line%1").arg(i), lines.at(i));
        return row;
    };
    card.leading = Description::Leading::Icon;
    card.leadingIconOf = [](const QVariantMap &row) { return QuotationDashboardModel::badgeIcon(row); };
    card.leadingColour = [](const QVariantMap &row) { return QuotationDashboardModel::badgeColour(row); };
    // Clicks on the leading icon come back through actionRequested with this number, which
    // buildUi() compares before opening a converted document.
    card.leadingAction = kConvertAction;
    card.leadingToolTip = [](const QVariantMap &row) { return QuotationDashboardModel::badgeToolTip(row); };
    card.lines = {{.text = Description::field(QStringLiteral("card_line0")), .bold = true},
                  {.text = Description::field(QStringLiteral("card_line1"))},
                  {.text = Description::field(QStringLiteral("card_line2")),
                   .colour = Description::themed(ThemeColor::TextSecondary)}};
    return card;
}

// The order is needed: buildUi() hands m_model to the views, and loadQuotations() uses both the
// widgets and m_live. Loading any earlier would reach members that are not set yet.
QuotationHistoryPage::QuotationHistoryPage(SessionContext &session, Database &database, PageStack *stack,
                                           OfflineSyncController *sync, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_store(database)
{
    setObjectName(QStringLiteral("quotation-history-page"));
    m_opener = new QuotationDocumentOpener(session, database, stack, this);
    // filter() is evaluated at each fetch, so a page always follows the current period, kind and
    // search. After one of them changes the model must be reloaded, or later pages would be
    // appended to rows of the old filter.
    m_model = new QuotationDashboardModel(
        [this](int offset, int limit) { return m_store.page(filter(), offset, limit); }, this);
    connect(m_model, &QuotationDashboardModel::fetchFailed, this,
            [this](const QString &text) { showMessage(QStringLiteral("Could not load quotations: ") + text); });
    buildUi();
    // The live state keeps this callback to repeat the load on a refresh; loadQuotations() tells
    // such a run apart by isRefreshing().
    m_live = new LiveDataRefreshState(this, sync, [this] { return loadQuotations(); });
    loadQuotations();
}

QuotationHistoryPage::~QuotationHistoryPage() = default;

void QuotationHistoryPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("quotation-dashboard-bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the purple to the bar itself, while the QLabel rule colours the text
    // inside it.
    bar->setStyleSheet(QStringLiteral("QWidget#quotation-dashboard-bar { background: #5E35B1; } QLabel { color: %1; }")
                           .arg(ThemePalette::css(ThemeColor::OnPrimary)));
    auto *barLayout = new QHBoxLayout(bar);
    auto *title = new QLabel(QStringLiteral("Quotation Dashboard"), bar);
    title->setObjectName(QStringLiteral("page-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    barLayout->addWidget(title, 1);
    auto *refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAutoRaise(true);
    refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), ThemePalette::color(ThemeColor::OnPrimary)));
    connect(refresh, &QToolButton::clicked, this, [this] { loadQuotations(); });
    barLayout->addWidget(refresh);
    outer->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                             ThemePalette::kPagePadding);
    body->setSpacing(ThemePalette::kSpaceMedium);
    auto *newRow = new QHBoxLayout;
    newRow->addStretch(1);
    m_new = new QPushButton(QStringLiteral("New Quotation"), this);
    m_new->setObjectName(QStringLiteral("new-quotation"));
    MaterialIcons::setButtonIcon(m_new, QStringLiteral("add"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("New Quotation"));
    m_new->setText(QStringLiteral("New Quotation"));
    connect(m_new, &QPushButton::clicked, this, [this] { newQuotation(); });
    newRow->addWidget(m_new);
    body->addLayout(newRow);

    m_cardGrid = new QGridLayout;
    m_cardGrid->setSpacing(kCardGap);
    // The first argument is the kind used as the filter value and as the key of the card maps.
    // layoutCards() and refreshSummary() look up the same three strings without a null check, so a
    // changed key must change there too.
    buildCard(QStringLiteral("All"), QStringLiteral("Total Quotations"), QStringLiteral("request_quote"),
              QStringLiteral("#5E35B1"));
    buildCard(QStringLiteral("Service"), QStringLiteral("Converted to Service"), QStringLiteral("build_circle"),
              QStringLiteral("#1E88E5"));
    buildCard(QStringLiteral("Sales"), QStringLiteral("Converted to Sale / Invoice"), QStringLiteral("receipt"),
              QStringLiteral("#43A047"));
    body->addLayout(m_cardGrid);

    auto *chips = new QHBoxLayout;
    for (const QString &period : kPeriods) {
        auto *chip = new QPushButton(this);
        chip->setCheckable(true);
        chip->setObjectName(QStringLiteral("period") + QString(period).remove(QLatin1Char(' ')));
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #B39DDB; border-radius: 14px; padding: 4px "
                                           "12px; } QPushButton:checked { background: #5E35B1; color: white; }"));
        // Qt toggles a checkable button on each click, even the one already chosen.
        // refreshSummary() sets the checked state from m_period again once the load succeeds; it
        // also supplies the chip's label, which is left blank here.
        connect(chip, &QPushButton::clicked, this, [this, period] { setPeriod(period); });
        chips->addWidget(chip);
        m_chips.insert(period, chip);
    }
    chips->addStretch(1);
    body->addLayout(chips);

    m_searchBox = new QGridLayout;
    QGridLayout *searchBox = m_searchBox;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search Quotation / Customer / Mobile / Branch"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextSecondary)),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { setSearch(text); });
    m_showAll = new QPushButton(QStringLiteral("Show All"), this);
    m_showAll->setObjectName(QStringLiteral("show-all"));
    MaterialIcons::setButtonIcon(m_showAll, QStringLiteral("filter_alt_off"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("Show All"));
    m_showAll->setText(QStringLiteral("Show All"));
    connect(m_showAll, &QPushButton::clicked, this, [this] { setKind(QStringLiteral("All")); });
    searchBox->addWidget(m_search, 0, 0);
    searchBox->addWidget(m_showAll, 0, 1);
    body->addLayout(searchBox);

    m_results = new LoadState(this);
    // The table when wide, the cards when compact.
    m_views = new QStackedWidget(m_results);
    m_table = new QTableView(m_views);
    m_table->setObjectName(QStringLiteral("quotation-table"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // Rows of one height: dropping or adding thousands of rows never measures them.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(30);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background: #EDE7F6; }"));
    // The row's status cell leads to the converted document unless the badge reads "Draft". Clicks
    // on other cells, and on a draft's status, open the quotation itself.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == QuotationDashboardModel::kStatusColumn &&
            Rules::badge(m_model->rowAt(index.row())) != QLatin1String("Draft"))
            openConversion(index.row());
        else
            openQuotation(index.row());
    });
    m_cards = new CardListView(cardDescription(), m_model, QStringLiteral("quotation-cards"), m_views);
    // Every card has its three lines: one height for all.
    m_cards->setUniformItemSizes(true);
    // The list gets the model when it is the view shown: a hidden view would
    // keep asking for further pages.
    m_cards->setModel(nullptr);
    connect(m_cards, &CardListView::actionRequested, this, [this](int row, int action) {
        // The badge is the card's icon at its left end.
        if (action == kConvertAction && Rules::badge(m_model->rowAt(row)) != QLatin1String("Draft"))
            openConversion(row);
        else
            openQuotation(row);
    });
    m_views->addWidget(m_table);
    m_views->addWidget(m_cards);
    m_results->setContent(m_views);
    body->addWidget(m_results, 1);
    outer->addLayout(body, 1);
    // buildCard() creates the cards without placing them; this first call puts them in the grid.
    layoutCards();
}

// Registers the card and its labels under `kind`, so that refreshSummary() can fill them later.
// Until the first load they show zeros.
QWidget *QuotationHistoryPage::buildCard(const QString &kind, const QString &title, const QString &icon,
                                         const QString &colour)
{
    auto *card = new QPushButton(this);
    card->setObjectName(QStringLiteral("card") + kind);
    card->setMinimumHeight(120);
    card->setProperty("colour", colour);
    auto *layout = new QVBoxLayout(card);
    auto *head = new QHBoxLayout;
    head->addWidget(MaterialIcons::label(icon, QColor(colour), 22, QString(), card));
    auto *name = new QLabel(title, card);
    name->setWordWrap(true);
    // Room for two lines of the title: with a line spacing of 16 the limit is 34 pixels.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    head->addWidget(name, 1);
    layout->addLayout(head);
    auto *count = new QLabel(QStringLiteral("0"), card);
    ThemePalette::applyFont(count, ThemeFont::MetricValue, true);
    auto *amount = new QLabel(Rules::money(0), card);
    layout->addWidget(count);
    layout->addWidget(amount);
    m_cardCounts.insert(kind, count);
    m_cardAmounts.insert(kind, amount);
    // The "All" card is the whole that the others are measured against, so it has no share label.
    // Other code tests m_cardShares for the key before using it.
    if (kind != QLatin1String("All")) {
        auto *percent = new QLabel(QStringLiteral("0.0%"), card);
        layout->addWidget(percent);
        m_cardShares.insert(kind, percent);
    }
    connect(card, &QPushButton::clicked, this, [this, kind] { setKind(kind); });
    m_cardsByKind.insert(kind, card);
    return card;
}

// Joins count, amount and, where there is one, the share with spaces. `kind` must be one of the
// built cards, because the count and amount labels are used without a null check.
QString QuotationHistoryPage::cardText(const QString &kind) const
{
    QStringList parts{m_cardCounts.value(kind)->text(), m_cardAmounts.value(kind)->text()};
    if (m_cardShares.contains(kind))
        parts.append(m_cardShares.value(kind)->text());
    return parts.join(QLatin1Char(' '));
}

void QuotationHistoryPage::layoutCards()
{
    // The body's left and right padding is taken off, and a very narrow widget counts as 0 rather
    // than a negative width.
    const int available = std::max(0, width() - 2 * ThemePalette::kPagePadding);
    // An available width of 1050 gives three cards in a row, 1049 gives two, and 299 gives one.
    const int perRow = available >= 1050 ? 3 : available >= 300 ? 2 : 1;
    const QStringList order{QStringLiteral("All"), QStringLiteral("Service"), QStringLiteral("Sales")};
    for (int i = 0; i < order.size(); ++i) {
        QWidget *card = m_cardsByKind.value(order.at(i));
        // Taken out first, so that the grid does not hold a second item for the same card.
        m_cardGrid->removeWidget(card);
        // With two per row the third card (i = 2) lands in row 1, column 0.
        m_cardGrid->addWidget(card, i / perRow, i % perRow);
    }
    // Columns no longer used go back to stretch 0; otherwise a change from three to two per row
    // would leave an empty third column taking its share of the width.
    for (int column = 0; column < 3; ++column)
        m_cardGrid->setColumnStretch(column, column < perRow ? 1 : 0);
}

// The width decides both the cards per row and table or card view, so both are worked out again on
// each resize.
void QuotationHistoryPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCards();
    refreshResults();
}

QuotationDashboardStore::Filter QuotationHistoryPage::filter() const
{
    QuotationDashboardStore::Filter made;
    // One reading of the clock serves both ends of the range, so they cannot fall on different
    // sides of midnight.
    const QDateTime now = m_session.now();
    made.start = QuotationDashboardRules::start(m_period, now);
    made.endExclusive = QuotationDashboardRules::endExclusive(m_period, now);
    made.branchScope = m_session.branchScope();
    made.defaultBranch = m_session.defaultBranch();
    made.kind = m_kind;
    made.search = m_searchText;
    return made;
}

QString QuotationHistoryPage::periodLabel() const
{
    return QuotationDashboardRules::displayLabel(m_period, m_session.now());
}

// Does its work before returning, so the future is already finished; it exists for the live
// refresh callback. The number from beginLiveLoad() identifies this run, and a run that is no
// longer the latest leaves the page alone.
QFuture<void> QuotationHistoryPage::loadQuotations()
{
    const int load = m_live->beginLiveLoad();
    // A refresh started by the live state neither asks for another sync nor replaces the visible
    // rows with the loading view. For other loads refreshResults() stops early while loading and
    // just updates the "Show All" button.
    if (!m_live->isRefreshing()) {
        m_live->requestBackgroundSync();
        m_results->showLoading();
        refreshResults();
    }
    try {
        const QuotationDashboardStore::Figures figures = m_store.figures(filter());
        if (m_live->isLatestLiveLoad(load)) {
            m_figures = figures;
            // The loading state has to end before refreshResults() below, which returns early as
            // long as it lasts. The model is reloaded before that call too, because its row count
            // decides between rows and the empty text.
            m_results->showContent();
            m_model->reload();
            refreshSummary();
            refreshResults();
        }
    } catch (const std::exception &error) {
        if (m_live->isLatestLiveLoad(load)) {
            // m_figures keeps its previous values when reading the figures fails. Leaving the
            // loading state lets refreshResults() show the rows still held, or the empty text.
            m_results->showContent();
            refreshResults();
            showMessage(ScreenFailure::text(QStringLiteral("Could not load quotations: "), error));
        }
    }
    return QtFuture::makeReadyFuture();
}

// Reloads the rows without reading the figures, so the cards keep the numbers of the last load.
// refreshSummary() is still needed to move the highlighted border to the chosen kind.
void QuotationHistoryPage::applyFilter()
{
    try {
        m_model->reload();
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Could not load quotations: "), error));
    }
    refreshSummary();
    refreshResults();
}

void QuotationHistoryPage::setPeriod(const QString &period)
{
    m_period = period;
    // A new period starts from all kinds, while the search text stays. The figures depend on the
    // period, hence the full load instead of applyFilter().
    m_kind = QStringLiteral("All");
    loadQuotations();
}

void QuotationHistoryPage::setKind(const QString &kind)
{
    m_kind = kind;
    applyFilter();
}

void QuotationHistoryPage::setSearch(const QString &text)
{
    m_searchText = text;
    // Typing arrives here with equal texts. A call from code changes the field, whose textChanged
    // signal enters this method again; that inner call finds the texts equal and goes no deeper.
    if (m_search->text() != text)
        m_search->setText(text);
    applyFilter();
}

void QuotationHistoryPage::refreshSummary()
{
    const auto fill = [this](const QString &kind, qint64 count, qint64 paise) {
        m_cardCounts.value(kind)->setText(QString::number(count));
        m_cardAmounts.value(kind)->setText(Rules::money(Money::fromPaise(paise)));
        // The share is by number of quotations, not by amount: 3 of 12 shows "25.0%" whatever they
        // are worth.
        if (m_cardShares.contains(kind))
            m_cardShares.value(kind)->setText(share(count, m_figures.count));
        QWidget *card = m_cardsByKind.value(kind);
        // The property is invalid until the first pass, so every card is styled once even when it
        // is not the chosen one.
        const bool chosen = m_kind == kind;
        // Restyling is costly: only when the choice changed.
        if (card->property("chosen").isValid() && card->property("chosen").toBool() == chosen)
            return;
        card->setProperty("chosen", chosen);
        card->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: white; border: %1px solid %2; "
                                           "border-radius: 10px; }")
                                .arg(chosen ? QStringLiteral("2.2") : QStringLiteral("1"),
                                     chosen ? QStringLiteral("#311B92") : QStringLiteral("#E0E0E0")));
    };
    fill(QStringLiteral("All"), m_figures.count, m_figures.totalPaise);
    fill(QStringLiteral("Service"), m_figures.serviceCount, m_figures.servicePaise);
    fill(QStringLiteral("Sales"), m_figures.saleCount, m_figures.salePaise);
    const QDateTime now = m_session.now();
    for (const QString &period : kPeriods) {
        QPushButton *chip = m_chips.value(period);
        // Labels are worked out from the current time on each pass, so they can follow a change of
        // date while the page stays open.
        const QString label = QuotationDashboardRules::displayLabel(period, now);
        if (chip->text() != label)
            chip->setText(label);
        chip->setChecked(period == m_period);
    }
}

// Brings the result area in line with width, kind and row count. It can be called repeatedly:
// views already in the right state keep their model.
void QuotationHistoryPage::refreshResults()
{
    const bool compact = isCompact();
    m_showAll->setVisible(m_kind != QLatin1String("All"));
    // Beside the field when wide, under it when compact.
    m_searchBox->removeWidget(m_showAll);
    m_searchBox->addWidget(m_showAll, compact ? 1 : 0, compact ? 0 : 1);
    if (m_results->state() == LoadState::State::Loading)
        return;
    // Asks for the first page before judging emptiness. A model that has fetched nothing yet also
    // has zero rows, and would show the empty text although quotations match.
    if (m_model->rowCount() == 0 && m_model->canFetchMore({}))
        m_model->fetchMore({});
    if (m_model->rowCount() == 0) {
        // For the kind "Sales" the text begins "No Sales quotations found for", followed by the
        // period's label and a full stop.
        m_results->setEmptyText(m_kind == QLatin1String("All")
                                    ? QStringLiteral("No quotations found for ") + periodLabel() + QLatin1Char('.')
                                    : QStringLiteral("No ") + m_kind + QStringLiteral(" quotations found for ") +
                                          periodLabel() + QLatin1Char('.'));
        m_results->showEmpty();
        return;
    }
    QAbstractItemView *shownView = compact ? static_cast<QAbstractItemView *>(m_cards) : m_table;
    QAbstractItemView *hiddenView = compact ? static_cast<QAbstractItemView *>(m_table) : m_cards;
    // The view being hidden loses the model before setCardText() signals its change, and the shown
    // one receives it afterwards, so a newly attached view reads column 0 in its final form.
    if (hiddenView->model() != nullptr)
        hiddenView->setModel(nullptr);
    m_model->setCardText(compact);
    // Setting a model resets a view, so repeating it on every resize would lose the selection.
    if (shownView->model() != m_model) {
        shownView->setModel(m_model);
        // Column 0 is the one that setCardText() turns into the card text.
        if (compact)
            m_cards->setModelColumn(0);
    }
    m_views->setCurrentWidget(shownView);
    // Needed after an earlier empty result, which left the area on its empty text.
    m_results->showContent();
}

void QuotationHistoryPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

void QuotationHistoryPage::openQuotation(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy, so the values stay valid whatever happens to the model's rows later.
    const QVariantMap quotation = m_model->rowAt(row);
    const QVariant id = quotation.value(QStringLiteral("id"));
    if (!Lenient::isPresent(id))
        return;
    // The callback below may run after this page is gone; the guarded pointer turns null then,
    // where a captured `this` would dangle.
    QPointer<QuotationHistoryPage> self(this);
    try {
        SalesStore store(m_database);
        // If the store returns no quotation for the id, the preview is built from the dashboard
        // row instead.
        const QVariantMap full = store.getQuotation(Lenient::toInt(id)).value_or(quotation);
        const Rows items = store.getQuotationItems(Lenient::toInt(id));
        if (!m_stack)
            return;
        m_stack->push(QuotationPreviewPage::withSystemDialogs(m_session, m_database, m_stack, full, items, false),
                      [self](const auto &) {
                          // Loads again once the preview closes, so that changes made from there
                          // appear in the rows and figures.
                          if (self)
                              self->loadQuotations();
                      });
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Could not open quotation: "), error));
    }
}

void QuotationHistoryPage::openConversion(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QVariantMap quotation = m_model->rowAt(row);
    // Trimmed, so a reference made of blanks counts as missing and leads to the message instead of
    // a search that finds nothing.
    const QString reference = Lenient::toText(quotation.value(QStringLiteral("conversion_reference"))).trimmed();
    if (reference.isEmpty()) {
        showMessage(QStringLiteral("This older converted quotation has no direct document link. Open it from Invoice "
                                   "or Service history."));
        return;
    }
    if (Rules::isConvertedToService(quotation))
        m_opener->openService(reference);
    else
        m_opener->openInvoice(reference, QString());
}

// Pushes an empty quotation form and loads the list again when it closes, whatever its result; the
// callback ignores the value it is given.
void QuotationHistoryPage::newQuotation()
{
    if (!m_stack)
        return;
    QPointer<QuotationHistoryPage> self(this);
    try {
        m_stack->push(new QuotationPage(m_session, m_database, m_stack), [self](const auto &) {
            if (self)
                self->loadQuotations();
        });
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(error));
    }
}

void QuotationHistoryPage::showMessage(const QString &text)
{
    SnackBar::showMessage(this, text);
}

} // namespace erp

#include "moc_quotation_history_page.cpp"
