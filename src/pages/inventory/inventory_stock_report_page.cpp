/*
 * Lists products with their stock and values, and prints or saves the listed ones as a PDF.
 * loadReport() reads the totals of all products, fills the cards and ends in applyFilter(), which
 * counts the matching products and reloads the table. Both read the store directly, within the
 * call. The PDF does not use the table's rows: it asks the store again with the same query().
 * Errors from the store or from building the PDF are caught in the method that began the work and
 * shown on the page.
 */
#include "pages/inventory/inventory_stock_report_page.h"

#include "database/sqlite/database.h"
#include "models/products/inventory_stock_rules.h"
#include "models/products/product.h"
#include "pages/inventory/inventory_report_model.h"
#include "services/printing/stock_report_pdf.h"
#include "services/session/session_context.h"
#include "widgets/app_bar.h"
#include "widgets/material_icons.h"
#include "widgets/save_as_share_service.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_print_dialog_service.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

#include <limits>
#include <memory>

namespace erp {

namespace {

using Cell = InventoryReportModel::Cell;

// The column numbers follow the titles given to the model in the constructor, and the default case
// is the last one, "Status". The row is turned into a Product again for each cell, so this should
// stay cheap.
Cell stockCell(const QVariantMap &row, int column)
{
    using R = InventoryStockRules;
    const Product p = Product::fromMap(row);
    const double stock = static_cast<double>(p.stock);
    switch (column) {
    case 0:
        return {p.name, std::nullopt, true};
    case 1:
        return {p.category};
    case 2:
        return {p.sku};
    case 3:
        // This column has two colours where "Status" has three: low stock is Danger here, while
        // the text "LOW STOCK" is shown in Alert there.
        return {QString::number(p.stock),
                ThemePalette::color(R::lowStock(p.stock, p.minimumStock) ? ThemeColor::Danger : ThemeColor::Success),
                true};
    case 4:
        return {QString::number(p.minimumStock)};
    case 5:
        return {R::money(p.purchasePrice)};
    case 6:
        // With 5 in stock, a purchase price of 40 and a sale price of 55, this column shows 200
        // and the next one 275.
        return {R::money(p.purchasePrice * stock)};
    case 7:
        return {R::money(stock * p.salePrice)};
    default: {
        const QString status = R::stockStatus(p.stock, p.minimumStock);
        // The colour is chosen by the status text itself. Any text other than these two takes
        // Danger, so a change of wording in stockStatus() has to be made here too.
        const ThemeColor color = status == QLatin1String("OK")          ? ThemeColor::Success
                                 : status == QLatin1String("LOW STOCK") ? ThemeColor::Alert
                                                                        : ThemeColor::Danger;
        return {status, ThemePalette::color(color), true};
    }
    }
}

QToolButton *toolButton(QWidget *parent, const char *name, const QString &tip, const QString &icon, const QColor &color)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setIcon(MaterialIcons::icon(icon, color));
    return button;
}

} // namespace

InventoryStockReportPage::InventoryStockReportPage(SessionContext &session, Database &database, QWidget *parent)
    : InventoryReportFrame(QStringLiteral("inventory-stock-report-page"), QStringLiteral("Product / Item Stock Report"),
                           QStringLiteral("Search Product / Category / SKU / HSN"), QStringLiteral("Stock Filter"),
                           {{QStringLiteral("ALL"), QStringLiteral("All Products")},
                            {QStringLiteral("LOW"), QStringLiteral("Low Stock")},
                            {QStringLiteral("IN_STOCK"), QStringLiteral("In Stock")},
                            {QStringLiteral("OUT_OF_STOCK"), QStringLiteral("Out of Stock")}},
                           QStringLiteral("No matching products found."), parent),
      m_session(session), m_store(database)
{
    // The button sits on the app bar, hence the OnPrimary icon colour; the print button stands in
    // the control row and takes Primary.
    m_save = toolButton(appBar(), "save-stock-pdf", QStringLiteral("Save Stock Report PDF"),
                        QStringLiteral("picture_as_pdf"), ThemePalette::color(ThemeColor::OnPrimary));
    connect(m_save, &QToolButton::clicked, this, [this] { savePdf(); });
    appBar()->addAction(m_save);
    m_print = toolButton(this, "print-stock-report", QStringLiteral("Print Stock Report"), QStringLiteral("print"),
                         ThemePalette::color(ThemeColor::Primary));
    connect(m_print, &QToolButton::clicked, this, [this] { printPdf(); });
    controlRow()->addWidget(m_print);
    controlRow()->addStretch();

    // loadReport() finds the cards by these titles, so the texts must match there, and the cards
    // must exist before it is called at the end of the constructor.
    addCard(QStringLiteral("Products"), QStringLiteral("inventory_2"));
    addCard(QStringLiteral("Total Units"), QStringLiteral("stacked_bar_chart"));
    addCard(QStringLiteral("Purchase Value"), QStringLiteral("shopping_cart"));
    addCard(QStringLiteral("Sale Value"), QStringLiteral("sell"));
    addCard(QStringLiteral("Low Stock"), QStringLiteral("warning"));
    addCard(QStringLiteral("Out of Stock"), QStringLiteral("remove_shopping_cart"));

    // The fetch function calls query() for each page, so rows read while scrolling follow the
    // current search and filter. The page is the model's parent, and the function relies on the
    // page's store.
    setModel(new InventoryReportModel(
        {QStringLiteral("Product"), QStringLiteral("Category"), QStringLiteral("SKU"), QStringLiteral("Stock"),
         QStringLiteral("Minimum"), QStringLiteral("Purchase Price"), QStringLiteral("Stock Value"),
         QStringLiteral("Sale Value"), QStringLiteral("Status")},
        [this](int offset, int limit) { return m_store.page(query(), offset, limit); }, stockCell, this));
    // m_shown is still 0, so both PDF buttons start disabled.
    updateActions();
    loadReport();
}

InventoryStockReportPage::~InventoryStockReportPage() = default;

InventoryReportQuery InventoryStockReportPage::query() const
{
    return {filterCode(), searchText()};
}

// The loading state disables the PDF buttons and makes applyFilter() return at once, so neither
// works with totals that are being replaced. If the read throws, m_all and the cards keep their
// former values.
void InventoryStockReportPage::loadReport()
{
    setLoading(true);
    updateActions();
    try {
        m_all = m_store.totals();
    } catch (const std::exception &error) {
        // Loading ends before the failure is shown, so the page does not stay locked behind the
        // message.
        setLoading(false);
        updateActions();
        ScreenFailure::show(this, QStringLiteral("Error loading stock report: "), error);
        return;
    }
    // This must come before applyFilter() below, which does nothing while the page is loading.
    setLoading(false);
    // Cards over every product, whatever the filter.
    setCard(QStringLiteral("Products"), QString::number(m_all.products));
    setCard(QStringLiteral("Total Units"), QString::number(m_all.units));
    setCard(QStringLiteral("Purchase Value"), InventoryStockRules::money(m_all.purchaseValue));
    setCard(QStringLiteral("Sale Value"), InventoryStockRules::money(m_all.saleValue));
    setCard(QStringLiteral("Low Stock"), QString::number(m_all.lowCount));
    setCard(QStringLiteral("Out of Stock"), QString::number(m_all.outOfStockCount));
    applyFilter();
}

// Counts the matching products first and reloads the table only if that succeeds; after a failure
// the old count and rows stay. The "of" figure comes from the last loadReport().
void InventoryStockReportPage::applyFilter()
{
    if (isLoading())
        return;
    try {
        // Only the number of products is taken from these totals; the cards keep covering all
        // products.
        m_shown = m_store.totals(query()).products;
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Error loading stock report: "), error);
        return;
    }
    model()->reload();
    showRows(m_shown, QStringLiteral("Showing %1 of %2 products").arg(m_shown).arg(m_all.products));
    updateActions();
}

// Needs calling after each change of the loading state or of m_shown. With no matching product
// both buttons are off, as there would be no rows to put into the PDF.
void InventoryStockReportPage::updateActions()
{
    const bool ready = !isLoading() && m_shown > 0;
    m_save->setEnabled(ready);
    m_print->setEnabled(ready);
}

// Gathers what the PDF shows from fresh reads under a single query, so its rows and totals are
// narrowed alike. Only allCount is older: it comes from the last loadReport().
StockReportPdf::Content InventoryStockReportPage::pdfContent() const
{
    const InventoryReportQuery shown = query();
    StockReportPdf::Content content;
    content.businessName = m_session.company().businessName();
    content.today = m_session.now().date();
    // The limit is the largest int, so the PDF holds all matching products and not just the pages
    // the table has fetched so far.
    content.shown = m_store.page(shown, 0, std::numeric_limits<int>::max());
    content.shownTotals = m_store.totals(shown);
    content.allCount = m_all.products;
    return content;
}

// Lets exceptions through; savePdf() catches them, and any other caller has to do so itself.
QByteArray InventoryStockReportPage::buildPdf() const
{
    return StockReportPdf::build(pdfContent());
}

void InventoryStockReportPage::printPdf()
{
    try {
        // The finished PDF and the render function below use this one report, so both show the
        // same content. The render function holds it by reference and may therefore be called only
        // until printDocument() returns.
        const A4LandscapeReport::Document report = StockReportPdf::report(pdfContent());
        const QByteArray pdf = A4LandscapeReport::pdf(report);
        // Owns the system dialog for the length of this call. A dialog given through
        // setPrintDialog() is used as it is and never deleted here, so its owner must keep it
        // alive.
        std::unique_ptr<SystemPrintDialogService> system;
        PrintDialogService *dialog = m_printDialog;
        if (!dialog) {
            system = std::make_unique<SystemPrintDialogService>(this);
            dialog = system.get();
        }
        // The job keeps the bridge's default name; the pages are not laid
        // out again for the chosen paper.
        dialog->printDocument(
            QString(), pdf, [&report](QPagedPaintDevice &device) { A4LandscapeReport::render(device, report); },
            A4LandscapeReport::sheet());
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Error printing stock report PDF: "), error);
    }
}

void InventoryStockReportPage::savePdf()
{
    try {
        const QByteArray pdf = buildPdf();
        // Same ownership as in printPdf(): the default service lives for this call, and one set
        // from outside stays with its owner.
        std::unique_ptr<SaveAsShareService> system;
        ShareService *share = m_share;
        if (!share) {
            system = std::make_unique<SaveAsShareService>(this);
            share = system.get();
        }
        // The page may be destroyed while the share service is at work. QPointer then turns null,
        // and the message below is skipped because it would need the page.
        QPointer<InventoryStockReportPage> self(this);
        share->shareFiles({{QLatin1String(StockReportPdf::kFileName), QStringLiteral("application/pdf"), pdf, {}}},
                          QString(), QString());
        if (self)
            SnackBar::showMessage(this, QStringLiteral("Stock Report PDF is ready."));
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Error creating stock report PDF: "), error);
    }
}

} // namespace erp

#include "moc_inventory_stock_report_page.cpp"
