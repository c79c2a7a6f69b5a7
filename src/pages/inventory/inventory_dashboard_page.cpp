/*
 * Shows the stock figures as tiles and six panels, and opens reports and product lists in a stack
 * below the header. The constructor builds the header before the stack, because the stack's signal
 * handler needs the tiles, and ends by starting the first load. loadDashboard() shows the loading
 * state and returns to the analytics view, while a sync notice runs readFigures() alone. Both
 * paths end in one callback, which on success stores m_figures and lets showFigures() refill tiles
 * and panels by title. Pages opened from the header pass through showDetailPage(), which refuses
 * them during a load.
 */
#include "pages/inventory/inventory_dashboard_page.h"

#include "database/sqlite/database.h"
#include "models/products/inventory_list_rules.h"
#include "models/products/inventory_stock_rules.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "pages/inventory/inventory_category_dialog.h"
#include "pages/inventory/inventory_kpi_card.h"
#include "pages/inventory/inventory_page.h"
#include "pages/inventory/inventory_stock_movement_report_page.h"
#include "pages/inventory/inventory_stock_report_page.h"
#include "pages/inventory/inventory_valuation_profit_report_page.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "widgets/app_bar.h"
#include "widgets/background_read.h"
#include "widgets/filled_button.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/navigation_targets.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace erp {

namespace {

using R = InventoryStockRules;

// These titles are also the keys of m_panels: buildAnalytics() files each panel's body under its
// title and showFigures() fills it by the same constant. A title used in only one of the two
// places would give fillPanel() a null body.
const QString kStockStatus = QStringLiteral("Stock Status");
const QString kValueSummary = QStringLiteral("Product / Item Value");
const QString kTopProfitable = QStringLiteral("Top 5 Profitable Products");
const QString kLowStock = QStringLiteral("Low Stock Products");
const QString kRecentMovements = QStringLiteral("Recent Stock Movements");
const QString kCategorySummary = QStringLiteral("Category Summary");

QLabel *muted(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    return label;
}

QLabel *bold(const QString &text, QWidget *parent, std::optional<ThemeColor> color = std::nullopt)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    if (color)
        label->setStyleSheet(ThemePalette::textStyle(*color));
    return label;
}

// Draws a share as a thin bar of 1000 steps: 3 of 12 gives 0.25, so the value is 250. The fraction
// is clamped first, so -5 of 20, which gives -0.25, shows an empty bar, and anything above 1 shows
// a full one.
QProgressBar *bar(double fraction, ThemeColor color, QWidget *parent)
{
    auto *progress = new QProgressBar(parent);
    progress->setRange(0, 1000);
    progress->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
    progress->setTextVisible(false);
    progress->setFixedHeight(8);
    progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; } "
                                           "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                                .arg(ThemePalette::css(ThemeColor::Border), ThemePalette::css(color)));
    return progress;
}

// A label and a figure on one line.
QWidget *pair(const QString &left, QLabel *right, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(left, row);
    // The text can be a product or category name from the database, and plain text keeps any
    // markup in it from being interpreted.
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name, 1);
    right->setParent(row);
    layout->addWidget(right);
    return row;
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(ThemePalette::css(ThemeColor::Border)));
    return line;
}

} // namespace

InventoryDashboardPage::InventoryDashboardPage(SessionContext &session, Database &database, OfflineSyncController *sync,
                                               QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_sync(sync), m_store(database)
{
    m_read = new BackgroundRead(database, this);
    setObjectName(QStringLiteral("inventory-dashboard-page"));
    auto *appBar = new AppBar(QStringLiteral("Product / Item Dashboard"), this);
    appBar->setFilled(ThemePalette::color(ThemeColor::Primary));
    m_refresh = new QToolButton(appBar);
    m_refresh->setObjectName(QStringLiteral("refresh-dashboard"));
    m_refresh->setToolTip(QStringLiteral("Refresh Dashboard"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), ThemePalette::color(ThemeColor::OnPrimary)));
    connect(m_refresh, &QToolButton::clicked, this, [this] { loadDashboard(); });
    appBar->addAction(m_refresh);

    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(buildHeader());
    contentLayout->addWidget(divider(content));
    m_detail = new PageStack(content);
    m_detail->setObjectName(QStringLiteral("inventory-detail"));
    m_detail->push(buildAnalytics());
    contentLayout->addWidget(m_detail, 1);
    // The tiles are hidden only while the current report is on top of the stack. Going back to the
    // analytics view, or opening a product list, makes them visible again without any call from
    // the report.
    connect(m_detail, &QStackedWidget::currentChanged, this,
            [this] { m_tiles->setVisible(!m_report || m_detail->currentWidget() != m_report); });

    m_body = new LoadState(this);
    m_body->setContent(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    layout->addWidget(m_body, 1);
    // Sync notices refresh the figures in place: the detail page stays open.
    m_live = new LiveDataRefreshState(this, sync, [this] { return readFigures(); });
    loadDashboard();
}

// Finishes the promises of reads that have not answered yet, so a holder of a future from
// readFigures() sees it finish. A QPromise destroyed unfinished would cancel its future instead.
InventoryDashboardPage::~InventoryDashboardPage()
{
    for (const auto &waiting : m_waiting)
        waiting->finish();
}

// Without a session or a database there is nothing to read, so the target gets a placeholder with
// its label. The new page is created without a parent; the caller has to place it.
QWidget *InventoryDashboardPage::create(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return new WorkspacePlaceholderPage(NavigationTargets::label(target));
    return new InventoryDashboardPage(*context.session, *context.database, context.session->syncController());
}

QWidget *InventoryDashboardPage::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("inventory-header"));
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceMedium);
    layout->setSpacing(ThemePalette::kSpaceSmall);

    auto *add = new QPushButton(QStringLiteral("ADD PRODUCT"), header);
    add->setObjectName(QStringLiteral("add-product"));
    FilledButton::apply(add, ThemeColor::Primary, QStringLiteral("add"));
    connect(add, &QPushButton::clicked, this, [this] { openAddProduct(); });
    layout->addWidget(add, 0, Qt::AlignRight);

    auto *actions = new QWidget(header);
    auto *actionLayout = new WrapLayout(actions, ThemePalette::kSpaceSmall);
    // Each entry pairs a button with a member function, so the loop can connect them all alike.
    // The doubled ampersand in a label is Qt's escape for a visible one, as a single one would
    // mark a shortcut key.
    const QList<std::tuple<const char *, QString, QString, void (InventoryDashboardPage::*)()>> buttons = {
        {"show-dashboard", QStringLiteral("INVENTORY DASHBOARD"), QStringLiteral("dashboard"),
         &InventoryDashboardPage::showInventoryDashboard},
        {"showValuation", QStringLiteral("VALUATION && PROFIT"), QStringLiteral("trending_up"),
         &InventoryDashboardPage::openValuationReport},
        {"showStockMovement", QStringLiteral("STOCK MOVEMENT"), QStringLiteral("swap_vert"),
         &InventoryDashboardPage::openStockMovementReport},
        {"show-stock-report", QStringLiteral("STOCK REPORT"), QStringLiteral("assessment"),
         &InventoryDashboardPage::openStockReport},
    };
    for (const auto &[name, label, icon, action] : buttons) {
        auto *button = new QPushButton(label, actions);
        button->setObjectName(QLatin1String(name));
        button->setIcon(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::Primary)));
        connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        actionLayout->addWidget(button);
    }
    layout->addWidget(actions);

    // The tiles take most of a short screen; a report folds them away (the
    // buttons above stay, to change report or go back to the figures).
    m_tiles = new QWidget(header);
    m_tiles->setObjectName(QStringLiteral("inventory-tiles"));
    auto *tilesLayout = new QVBoxLayout(m_tiles);
    tilesLayout->setContentsMargins(0, 0, 0, 0);
    tilesLayout->setSpacing(ThemePalette::kSpaceSmall);
    layout->addWidget(m_tiles);
    // Adds one row of equally wide tiles and files each in m_cards under its title. showFigures()
    // looks the tiles up by the same texts, so a title changed here has to change there too, or
    // the lookup returns null.
    auto addCards = [&](const QList<std::tuple<QString, QString, ThemeColor, bool>> &cards) {
        auto *row = new QHBoxLayout;
        row->setSpacing(ThemePalette::kSpaceSmall);
        for (const auto &[title, detail, color, tappable] : cards) {
            auto *card = new InventoryKpiCard(title, detail, ThemePalette::color(color), tappable, m_tiles);
            m_cards.insert(title, card);
            row->addWidget(card, 1);
        }
        tilesLayout->addLayout(row);
    };
    addCards({{QStringLiteral("Total Units"), QStringLiteral("Stock Units"), ThemeColor::Primary, false},
              {QStringLiteral("Purchase Value"), QStringLiteral("Current Stock Cost"), ThemeColor::Alert, false},
              {QStringLiteral("Sale Value"), QStringLiteral("Possible Sales Value"), ThemeColor::Success, false},
              {QStringLiteral("Potential Profit"), QString(), ThemeColor::Accent, false}});
    addCards({{QStringLiteral("Total Products"), QStringLiteral("Product / Item"), ThemeColor::Primary, true},
              {QStringLiteral("In Stock Products"), QStringLiteral("Currently Available"), ThemeColor::Success, true},
              {QStringLiteral("Low Stock"), QStringLiteral("Need Attention"), ThemeColor::Alert, true},
              {QStringLiteral("Category"), QStringLiteral("Product Categories"), ThemeColor::Accent, true},
              {QStringLiteral("Out of Stock"), QStringLiteral("Currently Zero"), ThemeColor::Danger, true}});
    // The title doubles as the filter that openProductManagement() hands to the product list. The
    // constants kTotalProducts and, below, kCategory must equal the tile titles above, or value()
    // finds no tile and the click is not connected.
    for (const QString &filter : {InventoryListRules::kTotalProducts, QStringLiteral("In Stock Products"),
                                  QStringLiteral("Low Stock"), QStringLiteral("Out of Stock")}) {
        connect(m_cards.value(filter), &InventoryKpiCard::clicked, this,
                [this, filter] { openProductManagement(filter); });
    }
    connect(m_cards.value(InventoryListRules::kCategory), &InventoryKpiCard::clicked, this,
            [this] { openCategoryProducts(); });
    return header;
}

// Builds the six empty panels and keeps only their body layouts; the contents come later from
// showFigures(), once figures have arrived. The scroll area is the bottom page of the detail
// stack, which this class never pops.
QWidget *InventoryDashboardPage::buildAnalytics()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("inventory-analytics"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *grid = new QGridLayout(inner);
    grid->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                             ThemePalette::kSpaceMedium);
    grid->setSpacing(ThemePalette::kSpaceMedium);
    const QList<std::pair<QString, QString>> panels = {
        {kStockStatus, QStringLiteral("pie_chart")},     {kValueSummary, QStringLiteral("payments")},
        {kTopProfitable, QStringLiteral("trending_up")}, {kLowStock, QStringLiteral("warning")},
        {kRecentMovements, QStringLiteral("history")},   {kCategorySummary, QStringLiteral("category")},
    };
    for (int i = 0; i < panels.size(); ++i) {
        const auto &[title, icon] = panels.at(i);
        auto *panel = new QFrame(inner);
        panel->setObjectName(QStringLiteral("panel:") + title);
        panel->setStyleSheet(ThemePalette::cardStyle(panel->objectName()));
        auto *panelLayout = new QVBoxLayout(panel);
        auto *head = new QHBoxLayout;
        head->addWidget(MaterialIcons::label(icon, ThemePalette::color(ThemeColor::Primary), 22, QString(), panel));
        head->addWidget(bold(title, panel), 1);
        panelLayout->addLayout(head);
        panelLayout->addWidget(divider(panel));
        auto *body = new QVBoxLayout;
        body->setSpacing(ThemePalette::kSpaceTight);
        panelLayout->addLayout(body);
        panelLayout->addStretch();
        m_panels.insert(title, body);
        // Three panels to a row: index 4 lands in row 1, column 1.
        grid->addWidget(panel, i / 3, i % 3);
        grid->setColumnStretch(i % 3, 1);
    }
    // Row 2 holds no panel; giving it the stretch keeps spare height below the panels instead of
    // spreading them apart.
    grid->setRowStretch(2, 1);
    scroll->setWidget(inner);
    return scroll;
}

void InventoryDashboardPage::fillPanel(const QString &title, QWidget *content)
{
    QVBoxLayout *body = m_panels.value(title);
    while (QLayoutItem *item = body->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted; removing the item alone
        // would leave the old rows visible in the panel.
        delete item->widget();
        delete item;
    }
    body->addWidget(content);
}

bool InventoryDashboardPage::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

// Starts the first load or one the user asked for. The loading state set here is what isLoading()
// reports: it lets the read's callback show an error and makes showDetailPage() refuse new pages
// until the read answers.
void InventoryDashboardPage::loadDashboard()
{
    m_refresh->setEnabled(false);
    m_body->showLoading();
    // The detail area starts again at the analytics view after every load.
    while (m_detail->depth() > 1)
        m_detail->pop();
    readFigures();
}

// Starts a background read and returns a future that finishes once the page has dealt with an
// answer, whether figures or an error, or when the page is destroyed. Several calls may wait at
// once: if a sync notice starts a second read while the first still runs, only the second answers,
// and both futures finish then.
QFuture<void> InventoryDashboardPage::readFigures()
{
    auto shown = std::make_shared<QPromise<void>>();
    shown->start();
    m_waiting.push_back(shown);
    // The figures are summed off the window's thread; the page answers
    // meanwhile and fills in when they arrive. Only the newest read answers,
    // so it ends the wait of every read before it.
    m_read->start([](Database &connection) { return std::any(InventoryDashboardStore(connection).load()); },
                  [this](const std::any &result, const QString &error) {
                      // Only a read the user asked for says its failure; the
                      // figures shown before stay.
                      const bool loading = isLoading();
                      // isLoading() was read above because showContent() ends the loading state.
                      // This runs for a live refresh too: one that replaces a user's load ends
                      // that load as well, and its failure is then reported.
                      m_refresh->setEnabled(true);
                      m_body->showContent();
                      if (error.isEmpty()) {
                          // The type named here has to be exactly the one that load() returned
                          // into the std::any, or the cast throws.
                          m_figures = std::any_cast<InventoryDashboardFigures>(result);
                          showFigures();
                      } else if (loading) {
                          SnackBar::showError(this, QStringLiteral("Error loading Product / Item dashboard: ") + error);
                      }
                      // The list is emptied before the promises finish, so a continuation that
                      // calls readFigures() adds its promise to a fresh list and not to the one
                      // being walked.
                      for (const auto &waiting : std::exchange(m_waiting, {}))
                          waiting->finish();
                  });
    return shown->future();
}

// Writes m_figures into the tiles and rebuilds the content of the panels from scratch after a
// successful read. Each panel follows the same steps: column() makes a holder, rows are added to
// it, and fillPanel() swaps it in for the old one. The detail stack is not touched, so an open
// page stays.
void InventoryDashboardPage::showFigures()
{
    const InventoryDashboardFigures &f = m_figures;
    m_cards.value(QStringLiteral("Total Units"))->setValue(QString::number(f.totalUnits));
    m_cards.value(QStringLiteral("Purchase Value"))->setValue(R::money(f.purchaseValue));
    m_cards.value(QStringLiteral("Sale Value"))->setValue(R::money(f.saleValue));
    m_cards.value(QStringLiteral("Potential Profit"))->setValue(R::money(f.potentialProfit()));
    m_cards.value(QStringLiteral("Potential Profit"))
        ->setDetail(R::percent(f.profitMargin()) + QStringLiteral(" Margin"));
    m_cards.value(QStringLiteral("Total Products"))->setValue(QString::number(f.productCount));
    m_cards.value(QStringLiteral("In Stock Products"))->setValue(QString::number(f.inStockCount));
    m_cards.value(QStringLiteral("Low Stock"))->setValue(QString::number(f.lowStockCount));
    m_cards.value(QStringLiteral("Category"))->setValue(QString::number(f.categoryCount));
    m_cards.value(QStringLiteral("Out of Stock"))->setValue(QString::number(f.outOfStockCount));

    // Makes a holder and returns its layout. The holder has no parent until fillPanel() adds it to
    // a panel, so each one made here must be handed on.
    auto column = [](QWidget *&holder) {
        holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(ThemePalette::kSpaceSmall);
        return layout;
    };
    // Returns true when there are rows to add; with an empty list it writes the muted line and
    // returns false, so the panel still says something.
    auto emptyOr = [](QVBoxLayout *layout, bool empty, const QString &text) {
        if (empty) {
            QLabel *line = muted(text, layout->parentWidget());
            line->setObjectName(QStringLiteral("panel-empty"));
            layout->addWidget(line);
        }
        return !empty;
    };

    QWidget *status = nullptr;
    QVBoxLayout *statusLayout = column(status);
    const QList<std::tuple<QString, qint64, ThemeColor>> bars = {
        {QStringLiteral("In Stock"), f.inStockCount, ThemeColor::Success},
        {QStringLiteral("Low Stock"), f.lowStockCount, ThemeColor::Alert},
        {QStringLiteral("Out of Stock"), f.outOfStockCount, ThemeColor::Danger}};
    for (const auto &[label, count, color] : bars) {
        QLabel *share = bold(R::countShare(count, f.productCount), status);
        share->setObjectName(QStringLiteral("status-share"));
        statusLayout->addWidget(pair(label, share, status));
        // With 8 of 10 products in stock the bar gets 0.8. With no products the share is set to 0,
        // which avoids a division by zero.
        statusLayout->addWidget(
            bar(f.productCount > 0 ? static_cast<double>(count) / static_cast<double>(f.productCount) : 0.0, color,
                status));
    }
    fillPanel(kStockStatus, status);

    QWidget *value = nullptr;
    QVBoxLayout *valueLayout = column(value);
    valueLayout->addWidget(pair(QStringLiteral("Purchase"), new QLabel(R::money(f.purchaseValue)), value));
    valueLayout->addWidget(pair(QStringLiteral("Sale"), new QLabel(R::money(f.saleValue)), value));
    valueLayout->addWidget(divider(value));
    valueLayout->addWidget(pair(QStringLiteral("Potential Profit"), bold(R::money(f.potentialProfit()), value), value));
    valueLayout->addWidget(muted(QStringLiteral("Profit margin: ") + R::percent(f.profitMargin()), value));
    fillPanel(kValueSummary, value);

    QWidget *top = nullptr;
    QVBoxLayout *topLayout = column(top);
    if (emptyOr(topLayout, f.topProfitable.isEmpty(), QStringLiteral("No products available."))) {
        for (const auto &entry : f.topProfitable)
            topLayout->addWidget(pair(entry.name, bold(R::percent(entry.value), top, ThemeColor::Success), top));
    }
    fillPanel(kTopProfitable, top);

    QWidget *low = nullptr;
    QVBoxLayout *lowLayout = column(low);
    if (emptyOr(lowLayout, f.lowStockProducts.isEmpty(), QStringLiteral("No low-stock products."))) {
        for (const auto &entry : f.lowStockProducts) {
            auto *row = new QWidget(low);
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->addWidget(
                MaterialIcons::label(QStringLiteral("warning"), ThemePalette::color(ThemeColor::Alert), 18, {}, row));
            auto *name = new QLabel(entry.name, row);
            name->setTextFormat(Qt::PlainText);
            rowLayout->addWidget(name, 1);
            // Here an entry's value is a quantity, while the profitable list above shows it as a
            // percentage; the cast drops any fraction, so 7.9 would show as 7.
            rowLayout->addWidget(bold(QString::number(static_cast<qint64>(entry.value)), row));
            lowLayout->addWidget(row);
        }
    }
    fillPanel(kLowStock, low);

    QWidget *moves = nullptr;
    QVBoxLayout *movesLayout = column(moves);
    if (emptyOr(movesLayout, f.recentMovements.isEmpty(), QStringLiteral("No stock movements found."))) {
        for (const Row &movement : f.recentMovements) {
            const QVariant name = movement.value(QStringLiteral("product_name"));
            const QVariant type = movement.value(QStringLiteral("entry_type"));
            const QVariant reference = movement.value(QStringLiteral("reference_number"));
            const qint64 quantity = R::movementQuantity(movement.value(QStringLiteral("quantity_change")));
            auto *row = new QWidget(moves);
            row->setObjectName(QStringLiteral("movement-row"));
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto *texts = new QVBoxLayout;
            auto *title = new QLabel(name.isNull() ? QStringLiteral("-") : name.toString(), row);
            title->setTextFormat(Qt::PlainText);
            texts->addWidget(title);
            // A movement of type sale without a reference reads as its date, SALE and a dash,
            // joined by bullets; a null type shows as OTHER.
            texts->addWidget(
                muted(AppDate::format(movement.value(QStringLiteral("entry_date"))) + QStringLiteral("  •  ") +
                          (type.isNull() ? QStringLiteral("OTHER") : type.toString().toUpper()) +
                          QStringLiteral("  •  ") + (reference.isNull() ? QStringLiteral("-") : reference.toString()),
                      row));
            rowLayout->addLayout(texts, 1);
            QLabel *amount =
                bold(R::signedQuantity(quantity, true), row, quantity < 0 ? ThemeColor::Danger : ThemeColor::Success);
            amount->setObjectName(QStringLiteral("movement-quantity"));
            rowLayout->addWidget(amount);
            movesLayout->addWidget(row);
        }
    }
    fillPanel(kRecentMovements, moves);

    QWidget *categories = nullptr;
    QVBoxLayout *categoryLayout = column(categories);
    if (emptyOr(categoryLayout, f.categorySummary.isEmpty(), QStringLiteral("No categories found."))) {
        for (const auto &entry : f.categorySummary) {
            const auto units = static_cast<qint64>(entry.value);
            categoryLayout->addWidget(pair(entry.name, bold(QString::number(units), categories), categories));
            // The bar shows the category's share of all units: 30 of 120 gives 0.25. Only a total
            // of zero is caught here; a share outside 0 to 1 is clamped in bar().
            categoryLayout->addWidget(
                bar(f.totalUnits != 0 ? static_cast<double>(units) / static_cast<double>(f.totalUnits) : 0.0,
                    ThemeColor::Accent, categories));
        }
    }
    fillPanel(kCategorySummary, categories);
}

// Takes over the page in every case, so a caller cannot count on the pointer afterwards. During a
// load the page is deleted at once; otherwise whatever is open above the analytics view is popped
// first, so pages opened from the header replace each other instead of piling up.
void InventoryDashboardPage::showDetailPage(QWidget *page)
{
    if (isLoading()) {
        delete page;
        return;
    }
    while (m_detail->depth() > 1)
        m_detail->pop();
    m_detail->push(page);
}

// Opens the product list with a tile's title as its filter. Only openCategoryProducts() passes a
// category as well; the new page is shown or deleted by showDetailPage().
void InventoryDashboardPage::openProductManagement(const QString &filter, std::optional<QString> category)
{
    showDetailPage(new InventoryPage(m_session, m_database, m_detail, m_sync, filter, std::move(category), false));
}

// Lets the user pick a category and opens the product list for it. The names are read directly
// through m_store and not through the background read, so they are fetched anew for each click and
// do not come from m_figures.
void InventoryDashboardPage::openCategoryProducts()
{
    QList<InventoryDashboardFigures::Entry> names;
    try {
        names = m_store.categoryNames();
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Error loading Product / Item dashboard: "), error);
        return;
    }
    if (names.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("No product categories available."), 4000);
        return;
    }
    QPointer<InventoryDashboardPage> self(this);
    InventoryCategoryDialog dialog(names, this);
    dialog.exec();
    if (!self || !dialog.chosen())
        return;
    openProductManagement(InventoryListRules::kCategory, dialog.chosen());
}

// Opens the same product list as the Total Products tile; only the last argument differs, true
// here and false there.
void InventoryDashboardPage::openAddProduct()
{
    showDetailPage(new InventoryPage(m_session, m_database, m_detail, m_sync, InventoryListRules::kTotalProducts,
                                     std::nullopt, true));
}

void InventoryDashboardPage::openValuationReport()
{
    showReport(new InventoryValuationProfitReportPage(m_database));
}

void InventoryDashboardPage::openStockMovementReport()
{
    // The report gets a function and not a date, so it can ask for the session's current day
    // whenever it needs one. The function holds a plain pointer, so the session has to outlive the
    // report.
    SessionContext *session = &m_session;
    showReport(new InventoryStockMovementReportPage(m_database, [session] { return session->now().date(); }));
}

void InventoryDashboardPage::openStockReport()
{
    showReport(new InventoryStockReportPage(m_session, m_database));
}

void InventoryDashboardPage::showReport(QWidget *report)
{
    // m_report is set before the page goes on the stack, because the currentChanged handler
    // compares the current widget with it and would otherwise leave the tiles open when the report
    // appears.
    m_report = report;
    showDetailPage(report);
    // Refused while loading: the page is gone again.
    m_tiles->setVisible(!m_report || m_detail->currentWidget() != m_report);
}

// Goes through a full load, so the button both closes whatever is open above the analytics view
// and reads the figures afresh.
void InventoryDashboardPage::showInventoryDashboard()
{
    loadDashboard();
}

} // namespace erp

#include "moc_inventory_dashboard_page.cpp"
