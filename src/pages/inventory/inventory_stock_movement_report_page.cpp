/*
 * Lists stock movements with totals cards, narrowed by a search, a type and a range of days. The
 * constructor hands the base frame a set of functions: one that builds a background read, two that
 * take its figures over, and one that fetches further pages. Changing the days updates the buttons
 * and then filters again, just as the base's other controls are answered through applyFilter().
 * query() is the one place where the controls become a store query, so the totals and the rows are
 * narrowed alike.
 */
#include "pages/inventory/inventory_stock_movement_report_page.h"

#include "database/sqlite/database.h"
#include "models/products/inventory_stock_rules.h"
#include "pages/inventory/inventory_report_model.h"
#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace erp {

namespace {

const QString kLoadFailed = QStringLiteral("Error loading stock movement report: ");

// A read's figures: the totals of every movement and those of the shown ones.
struct MovementFigures {
    StockMovementTotals all;
    StockMovementTotals shown;
};

// Decides whether read() may reuse the totals of every movement instead of asking for the shown
// ones. A search of blanks counts as none, while a single day bound is enough to make this false.
// A new way to narrow the query has to be tested here too, or the cards would show the totals of
// every movement.
bool unfiltered(const StockMovementQuery &query)
{
    return query.search.trimmed().isEmpty() && query.type == QLatin1String("ALL") && !query.from && !query.to;
}

// A missing key gives an invalid QVariant and so "-", as a database null does. An empty string
// that is not null stays empty.
QString textOr(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? QStringLiteral("-") : value.toString();
}

// The column numbers follow the order of the titles given to readInBackground() in the
// constructor, so a title added or moved there needs the same change here. The default case is the
// last column, "Notes".
InventoryReportModel::Cell movementCell(const QVariantMap &row, int column)
{
    using R = InventoryStockRules;
    switch (column) {
    case 0: {
        // A day that cannot be parsed shows as "-" and does not fail the row.
        const std::optional<QDate> day = IsoDate::parseDate(row.value(QStringLiteral("entry_date")));
        return {day ? AppDate::display(*day) : QStringLiteral("-")};
    }
    case 1:
        return {textOr(row.value(QStringLiteral("product_name"))), std::nullopt, true};
    case 2: {
        const QVariant type = row.value(QStringLiteral("entry_type"));
        // The stored type is shown in capitals, so "sale" reads "SALE"; only a null one becomes
        // "OTHER".
        return {type.isNull() ? QStringLiteral("OTHER") : type.toString().toUpper()};
    }
    case 3: {
        const qint64 quantity = R::movementQuantity(row.value(QStringLiteral("quantity_change")));
        // Only a quantity below zero takes the Danger colour: -3 does, while 0 and 5 take Success.
        return {R::signedQuantity(quantity, false),
                ThemePalette::color(quantity < 0 ? ThemeColor::Danger : ThemeColor::Success), true};
    }
    case 4:
        return {textOr(row.value(QStringLiteral("stock_before")))};
    case 5:
        return {textOr(row.value(QStringLiteral("stock_after")))};
    case 6:
        // Unlike the columns around it, this one has no "-": whatever number the stored value
        // converts to is shown as money.
        return {R::money(Lenient::toDouble(row.value(QStringLiteral("unit_cost"))))};
    case 7:
        return {textOr(row.value(QStringLiteral("reference_number")))};
    default:
        return {textOr(row.value(QStringLiteral("notes")))};
    }
}

QPushButton *dateButton(QWidget *parent, const char *name, const QString &text, const QString &icon)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // An empty icon name leaves a button with text only, as for "Clear Dates".
    if (!icon.isEmpty())
        button->setIcon(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::Primary)));
    return button;
}

} // namespace

InventoryStockMovementReportPage::InventoryStockMovementReportPage(Database &database, std::function<QDate()> today,
                                                                   QWidget *parent)
    : InventoryReportFrame(QStringLiteral("inventoryStockMovementReportPage"), QStringLiteral("Stock Movement Report"),
                           QStringLiteral("Search Product / SKU / Type / Reference / Notes"),
                           QStringLiteral("Movement Type"),
                           {{QStringLiteral("ALL"), QStringLiteral("All Movements")},
                            {QStringLiteral("PURCHASE"), QStringLiteral("Purchase")},
                            {QStringLiteral("SALE"), QStringLiteral("Sale")},
                            {QStringLiteral("ADJUSTMENT"), QStringLiteral("Adjustment")},
                            {QStringLiteral("SERVICE"), QStringLiteral("Service")}},
                           QStringLiteral("No matching stock movements found."), parent),
      m_store(database), m_today(std::move(today))
{
    // The default picker is a dialog over this page. It is held as a function so that
    // setDayPicker() can replace it without pickDate() knowing.
    m_pickDay = [this](const QString &title, const QDate &initial, const QDate &first, const QDate &last) {
        return DatePickerDialog::pick(this, title, initial, first, last);
    };
    m_fromButton = dateButton(this, "from-date", QStringLiteral("From Date"), QStringLiteral("calendar_today"));
    m_toButton = dateButton(this, "to-date", QStringLiteral("To Date"), QStringLiteral("calendar_today"));
    m_clear = dateButton(this, "clear-dates", QStringLiteral("Clear Dates"), QString());
    connect(m_fromButton, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(m_toButton, &QPushButton::clicked, this, [this] { pickDate(false); });
    connect(m_clear, &QPushButton::clicked, this, [this] { clearDates(); });
    controlRow()->addWidget(m_fromButton);
    controlRow()->addWidget(m_toButton);
    controlRow()->addWidget(m_clear);
    controlRow()->addStretch();

    addCard(QStringLiteral("Stock In"), QStringLiteral("south_west"));
    addCard(QStringLiteral("Stock Out"), QStringLiteral("north_east"));
    addCard(QStringLiteral("Net Movement"), QStringLiteral("swap_vert"));
    addCard(QStringLiteral("Movement Value"), QStringLiteral("currency_rupee"));
    addCard(QStringLiteral("Transactions"), QStringLiteral("receipt_long"));
    // This has to come before loadReport(), because read() asks model() for its page size and the
    // constructor sets no model of its own. The two figure callbacks cast to MovementFigures,
    // which must stay the type that read() puts into its result, or std::any_cast throws. The page
    // function uses m_store on the page's own database and calls query() at each fetch, so it
    // follows the controls as they then stand.
    readInBackground(
        database,
        {QStringLiteral("Date"), QStringLiteral("Product"), QStringLiteral("Type"), QStringLiteral("Qty"),
         QStringLiteral("Before"), QStringLiteral("After"), QStringLiteral("Unit Cost"), QStringLiteral("Reference"),
         QStringLiteral("Notes")},
        movementCell,
        {[this](bool everything) { return read(everything); },
         [this](const std::any &figures) { m_all = std::any_cast<const MovementFigures &>(figures).all; },
         [this](const std::any &figures) { showTotals(std::any_cast<const MovementFigures &>(figures).shown); },
         [this](int offset, int limit) { return m_store.page(query(), offset, limit); }, kLoadFailed});
    // No day is chosen yet, so this starts "Clear Dates" off disabled.
    updateDateButtons();
    loadReport();
}

StockMovementQuery InventoryStockMovementReportPage::query() const
{
    return {searchText(), filterCode(), m_from, m_to};
}

void InventoryStockMovementReportPage::loadReport()
{
    loadInBackground();
}

void InventoryStockMovementReportPage::applyFilter()
{
    filterInBackground();
}

// The query, page size and known totals are copied when read() is called. The returned function
// therefore touches neither widgets nor members when it runs, and a control changed meanwhile does
// not alter a read already under way.
std::function<InventoryReportFrame::BackgroundReport::Result(Database &)>
InventoryStockMovementReportPage::read(bool everything) const
{
    // The totals sum a million derived sale rows on a busy file, and the
    // newest page merges two sources: both are read off the window's thread.
    return [current = query(), pageSize = model()->pageSize(), known = m_all, everything](Database &connection) {
        // The store is built on the connection handed in; m_store belongs to the page's own
        // database and stays out of the background read.
        const StockMovementStore store(connection);
        MovementFigures figures;
        // A filter change cannot alter the totals of every movement, so they are passed on from
        // the last load and not summed again.
        figures.all = everything ? store.totals({}) : known;
        // Nothing narrows the list: the totals of every movement are the shown ones.
        figures.shown = unfiltered(current) ? figures.all : store.totals(current);
        return BackgroundReport::Result{figures, store.page(current, 0, pageSize)};
    };
}

// The row line reads m_all for its "of" figure, so on a full load the new totals of every movement
// must be stored before this runs. The transactions total serves as the number of shown rows as
// well.
void InventoryStockMovementReportPage::showTotals(const StockMovementTotals &shown)
{
    setCard(QStringLiteral("Stock In"), QString::number(shown.stockIn));
    setCard(QStringLiteral("Stock Out"), QString::number(shown.stockOut));
    setCard(QStringLiteral("Net Movement"), QString::number(shown.net));
    setCard(QStringLiteral("Movement Value"), InventoryStockRules::money(shown.value));
    setCard(QStringLiteral("Transactions"), QString::number(shown.transactions));
    model()->reload();
    showRows(shown.transactions,
             QStringLiteral("Showing %1 of %2 stock movements").arg(shown.transactions).arg(m_all.transactions));
}

// Keeps From on or before To by moving the other end along. With 10 to 20 May chosen, picking 25
// May as From gives 25 to 25 May, and picking 5 May as To gives 5 to 5 May. An end that is not set
// stays open.
void InventoryStockMovementReportPage::pickDate(bool from)
{
    const QDate today = m_today();
    // The To calendar opens at the chosen To day, else at the From day, else today, so choosing a
    // range goes on from its start.
    const QDate initial = from ? m_from.value_or(today) : m_to.value_or(m_from.value_or(today));
    const std::optional<QDate> day = m_pickDay(from ? QStringLiteral("From Date") : QStringLiteral("To Date"), initial,
                                               QDate(2020, 1, 1), QDate(2100, 1, 1));
    // A cancelled calendar leaves the range as it was and starts no new read.
    if (!day)
        return;
    if (from) {
        m_from = day;
        if (m_to && *m_to < *day)
            m_to = day;
    } else {
        m_to = day;
        if (m_from && *m_from > *day)
            m_from = day;
    }
    updateDateButtons();
    applyFilter();
}

void InventoryStockMovementReportPage::clearDates()
{
    // Both ends are reset before the one applyFilter(), so no read runs with half of the range.
    m_from.reset();
    m_to.reset();
    updateDateButtons();
    applyFilter();
}

// A button shows its chosen day in place of its caption. It has to be called after each change of
// m_from or m_to, as nothing else keeps the buttons in step.
void InventoryStockMovementReportPage::updateDateButtons()
{
    m_fromButton->setText(m_from ? AppDate::display(*m_from) : QStringLiteral("From Date"));
    m_toButton->setText(m_to ? AppDate::display(*m_to) : QStringLiteral("To Date"));
    m_clear->setEnabled(m_from || m_to);
}

} // namespace erp

#include "moc_inventory_stock_movement_report_page.cpp"
