#include "database/purchases/purchase_bill_save.h"
#include "database/purchases/supplier_store.h"
#include "pages/inventory/inventory_report_model.h"
#include "pages/inventory/inventory_stock_movement_report_page.h"
#include "pages/inventory/inventory_stock_report_page.h"
#include "pages/inventory/inventory_valuation_profit_report_page.h"
#include "services/printing/stock_report_pdf.h"
#include "support/event_wait.h"
#include "support/recording_print_dialog_service.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"
#include "widgets/save_as_share_service.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace erp;

namespace {

class InventoryReportPagesTest : public erp::test::SessionFixture {
protected:
    // The page uses the session and the database, so it has to be gone before the base class takes
    // them down.
    void TearDown() override
    {
        page.reset();
        SessionFixture::TearDown();
    }

    // Returns the new product's id. Stock may be 0 or negative, and the tests use both. Category
    // and supplier are written even when left out of the call, as a null text.
    qint64 add(const QString &name, qint64 stock, qint64 minimum, double purchase, double sale,
               const QString &category = {}, const QString &supplier = {})
    {
        return erp::test::insert(*db, QStringLiteral("products"),
                                 {{QStringLiteral("name"), name},
                                  {QStringLiteral("stock"), stock},
                                  {QStringLiteral("minimum_stock"), minimum},
                                  {QStringLiteral("purchase_price"), purchase},
                                  {QStringLiteral("sale_price"), sale},
                                  {QStringLiteral("category"), category},
                                  {QStringLiteral("supplier"), supplier}});
    }

    template <typename Page> Page *show(Page *opened)
    {
        // The fixture takes ownership of the page, and a page shown earlier is deleted. The
        // returned pointer is the same object under its own type, for methods the frame does not
        // have; it must not be deleted or used after TearDown.
        page.reset(opened);
        page->resize(1280, 720);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return opened;
    }

    template <typename T> T *child(const char *name) const
    {
        // Throws on a missing name, where a null pointer would crash at the first use. It also
        // works in helpers that return a value, where ASSERT cannot be used.
        T *found = page->findChild<T *>(QLatin1String(name));
        if (!found)
            throw std::runtime_error(std::string("no child named ") + name);
        return found;
    }

    void search(const QString &text) const
    {
        auto *field = child<QLineEdit>("report-search");
        field->setFocus();
        // The old text is selected and deleted by key before the new one is typed, so searches do
        // not pile up. An empty text types nothing and just clears the search.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    void filter(const QString &label) const
    {
        auto *box = child<QComboBox>("report-filter");
        const int index = box->findText(label);
        // ASSERT leaves this helper only and the test goes on, but the box is then not set to -1,
        // which would clear its selection.
        ASSERT_GE(index, 0) << label.toStdString();
        box->setCurrentIndex(index);
    }

    // The table as the user reads it: one text list per row.
    QList<QStringList> table() const
    {
        auto *view = child<QTableView>("report-table");
        QAbstractItemModel *model = view->model();
        // rowCount covers just the rows loaded so far, so the remaining portions are fetched
        // first. Reading the table therefore also loads it to the end.
        while (model->canFetchMore({}))
            model->fetchMore({});
        QList<QStringList> rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            rows << cells;
        }
        return rows;
    }

    QColor cellColor(int row, int column) const
    {
        // Reads the colour the model gives for the cell, not a painted pixel. A cell without a
        // colour of its own gives an invalid QColor, which does not equal a theme colour.
        return child<QTableView>("report-table")->model()->index(row, column).data(Qt::ForegroundRole).value<QColor>();
    }

    bool emptyShown() const
    {
        auto *empty = child<QLabel>("load-state-empty");
        return empty->isVisible();
    }

    QString snack() const
    {
        SnackBar *bar = SnackBar::current(page.get());
        // No bar and a bar without text both give an empty string.
        return bar ? bar->text() : QString();
    }

    // Held as the common frame type, so the helpers above work with each of the three pages.
    std::unique_ptr<InventoryReportFrame> page;
};

TEST_F(InventoryReportPagesTest, StockReportFiltersRowsButCardsCountEveryProduct)
{
    add(QStringLiteral("Zero zero"), 0, 0, 10, 12, QStringLiteral("Cables"));
    add(QStringLiteral("Minus two"), -2, 5, 10, 12, QStringLiteral("Tools"));
    add(QStringLiteral("Six of five"), 6, 5, 98765.5, 100000, QStringLiteral("xAbCx"));
    add(QStringLiteral("Supplier only"), 3, 0, 1, 2, QString(), QStringLiteral("ABC Ltd"));
    auto *report = show(new InventoryStockReportPage(*session, *db));
    // Stays attached through the searches and filters below and logs a warning when the model
    // breaks a rule. As a local it is gone before TearDown deletes the page and its model.
    QAbstractItemModelTester tester(child<QTableView>("report-table")->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);

    EXPECT_EQ(report->countLine(), QStringLiteral("Showing 4 of 4 products"));
    // Low counts as the dashboard does (at or below the minimum): stock 0 or
    // below is low too, as its row is marked.
    EXPECT_EQ(report->cardValue(QStringLiteral("Low Stock")), QStringLiteral("2"));
    // Zero zero alone counts here. Minus two is below zero, but its row is marked LOW STOCK. Six
    // of five (6 against 5) and Supplier only (3 against 0) are neither.
    EXPECT_EQ(report->cardValue(QStringLiteral("Out of Stock")), QStringLiteral("1"));
    const QList<QStringList> rows = table();
    ASSERT_EQ(rows.size(), 4);
    // Newest comes first, so the third product added is row 2. Its values are 6 x 98765.50 =
    // 592593 and 6 x 100000 = 600000.
    EXPECT_EQ(rows.at(1),
              (QStringList{QStringLiteral("2"), QStringLiteral("Six of five"), QStringLiteral("xAbCx"), QString(),
                           QStringLiteral("6"), QStringLiteral("5"), QStringLiteral("₹98765.50"),
                           QStringLiteral("₹592593.00"), QStringLiteral("₹600000.00"), QStringLiteral("OK")}));
    EXPECT_EQ(rows.at(2).last(), QStringLiteral("LOW STOCK"));
    EXPECT_EQ(cellColor(2, 4), ThemePalette::color(ThemeColor::Danger));
    EXPECT_EQ(rows.at(3).last(), QStringLiteral("OUT OF STOCK"));

    // Name, category, SKU or HSN, never the supplier.
    search(QStringLiteral(" ABC "));
    // The blanks around the search text are ignored, and ABC is found inside xAbCx whatever the
    // case. Supplier only has ABC in its supplier and is left out.
    EXPECT_EQ(report->countLine(), QStringLiteral("Showing 1 of 4 products"));
    // The filter works on top of the search: the one match has 6 in stock, so nothing remains. The
    // Products card still says 4, and with no rows there is nothing to print or save.
    filter(QStringLiteral("Out of Stock"));
    EXPECT_TRUE(emptyShown());
    EXPECT_EQ(report->countLine(), QStringLiteral("Showing 0 of 4 products"));
    EXPECT_EQ(report->cardValue(QStringLiteral("Products")), QStringLiteral("4"));
    EXPECT_FALSE(child<QToolButton>("print-stock-report")->isEnabled());
    EXPECT_FALSE(child<QToolButton>("save-stock-pdf")->isEnabled());
    search(QString());
    // Clearing the search leaves the filter on, so Zero zero comes back alone.
    EXPECT_EQ(table().size(), 1);
    filter(QStringLiteral("Low Stock"));
    EXPECT_EQ(table().size(), 2);
    EXPECT_TRUE(child<QToolButton>("print-stock-report")->isEnabled());
}

TEST_F(InventoryReportPagesTest, StockReportSavesAndPrintsTheShownRows)
{
    add(QStringLiteral("Kept"), 1, 5, 10, 12);
    add(QStringLiteral("Other"), 9, 5, 10, 12);
    auto *report = show(new InventoryStockReportPage(*session, *db));
    // Kept has 1 against a minimum of 5 and stays; Other has 9 and is filtered out.
    filter(QStringLiteral("Low Stock"));

    QString suggested;
    // A folder of this test's own: another run of the suite at once would write the same name.
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("stock-report.pdf"));
    // Takes the place of the save dialog: it notes the file name the page suggests and answers
    // with a path in the temporary folder.
    SaveAsShareService share([&](const QString &name, const QString &) {
        suggested = name;
        return target;
    });
    report->setShareService(&share);
    QTest::mouseClick(child<QToolButton>("save-stock-pdf"), Qt::LeftButton);
    EXPECT_EQ(suggested, QStringLiteral("BRIVANE_ZURI_Stock_Report.pdf"));
    EXPECT_EQ(snack(), QStringLiteral("Stock Report PDF is ready."));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Four characters are enough to know a PDF; its layout is not checked here.
    EXPECT_TRUE(saved.read(5).startsWith("%PDF"));
    // Closed before it is removed, because Windows does not delete a file that is open.
    saved.close();
    QFile::remove(target);

    erp::test::RecordingPrintDialogService printer;
    report->setPrintDialog(&printer);
    QTest::mouseClick(child<QToolButton>("print-stock-report"), Qt::LeftButton);
    // Has to be ASSERT: the lines below take the first job, which an empty list does not have.
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_TRUE(printer.jobs.first().pdf.startsWith("%PDF"));
    // The dialog asks the printer for the report's own A4 landscape sheet.
    EXPECT_EQ(printer.jobs.first().sheet.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.jobs.first().sheet.orientation(), QPageLayout::Landscape);
    // The bar from the save may still be up or may have gone by now. Either is fine, as long as
    // printing has not put up a message of its own.
    EXPECT_TRUE(snack().isEmpty() || snack() == QLatin1String("Stock Report PDF is ready."));
}

// Bought through the purchase store as the purchase screen saves it (the
// rate includes the line's GST):
//   Router: 2 at 1180 incl. 18% GST from a registered supplier (GSTIN
//     29AABCK5678D1ZB): taxable 2000, GST 360 claimed as input credit, so a
//     router costs 1180 x 2000 / 2360 = 1000; sale price 1770.
//   Cable: 3 at 50 on a purchase without GST: a cable costs 50; sale 60.
// Router row: profit / unit 1770 - 1000 = 770, margin 770 / 1770 = 43.50%,
// stock value 2 x 1000 = 2000, sale value 3540, potential profit 1540.
// Cards: stock value 2000 + 150 = 2150, sale value 3540 + 180 = 3720,
// potential profit 3720 - 2150 = 1570, margin 1570 / 3720 = 42.20%.
TEST_F(InventoryReportPagesTest, ValuationValuesStockWithoutClaimableGstAndSaysSo)
{
    // Stock and purchase price start at 0, so the figures checked below come from the purchases.
    const qint64 router = add(QStringLiteral("Router"), 0, 0, 0, 1770);
    const qint64 cable = add(QStringLiteral("Cable"), 0, 0, 0, 60);
    const qint64 supplier =
        SupplierStore(*db).insertSupplier({{QStringLiteral("name"), QStringLiteral("Metro Traders")}});
    const auto purchase = [&](const QString &number, const QString &gstin, qint64 product, qint64 quantity, double rate,
                              double gstRate) {
        // The rate includes GST, so the tax is taken out of the total. Router: 2 x 1180 = 2360,
        // times 100 / 118 gives 2000 taxable and 360 tax, split into 180 CGST and 180 SGST. Cable:
        // at 0% the 150 is all taxable and the tax is 0.
        const double total = rate * static_cast<double>(quantity);
        const double taxable = total * 100.0 / (100.0 + gstRate);
        const double tax = total - taxable;
        const QVariantMap line{{QStringLiteral("product_id"), product},
                               {QStringLiteral("quantity"), quantity},
                               {QStringLiteral("purchase_rate"), rate},
                               {QStringLiteral("gst_percentage"), gstRate},
                               {QStringLiteral("taxable_amount"), taxable},
                               {QStringLiteral("cgst"), tax / 2},
                               {QStringLiteral("sgst"), tax / 2},
                               {QStringLiteral("igst"), 0.0},
                               {QStringLiteral("total"), total}};
        // The amounts repeat those of the single line, and paid_amount equals grand_total, so the
        // bill is paid in full.
        const QVariantMap bill{{QStringLiteral("purchase_number"), number},
                               {QStringLiteral("supplier_id"), supplier},
                               {QStringLiteral("purchase_date"), QStringLiteral("2027-03-02")},
                               {QStringLiteral("supplier_name"), QStringLiteral("Metro Traders")},
                               {QStringLiteral("supplier_gstin"), gstin},
                               {QStringLiteral("branch"), QStringLiteral("Head Office")},
                               {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                               {QStringLiteral("subtotal"), taxable},
                               {QStringLiteral("cgst"), tax / 2},
                               {QStringLiteral("sgst"), tax / 2},
                               {QStringLiteral("gst_total"), tax},
                               {QStringLiteral("grand_total"), total},
                               {QStringLiteral("paid_amount"), total}};
        PurchaseBillSave(*db).savePurchaseBill(bill, {line});
    };
    // The router's supplier has a GSTIN and the cable's bill has none.
    purchase(QStringLiteral("PUR-1"), QStringLiteral("29AABCK5678D1ZB"), router, 2, 1180, 18);
    purchase(QStringLiteral("PUR-2"), QString(), cable, 3, 50, 0);

    auto *report = show(new InventoryValuationProfitReportPage(*db));
    // The cards and first page are read off the window's thread.
    EXPECT_TRUE(erp::test::eventually([report] { return !report->isLoading() && !report->isReadingTotals(); }));
    const auto *note = child<QLabel>("cost-basis-note");
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Stock and product cost valued at cost without claimable GST")))
        << note->text().toStdString();
    const QList<QStringList> rows = table();
    ASSERT_EQ(rows.size(), 2);
    // Newest first: Cable, Router.
    const QStringList routerRow = rows.at(1);
    EXPECT_EQ(routerRow.at(1), QStringLiteral("Router"));
    // The row shows the price paid, with GST, while the profit beside it is worked from the cost
    // of 1000. Taken from 1180, the profit would be 590 and not 770.
    EXPECT_EQ(routerRow.at(3), QStringLiteral("₹1180.00"));
    EXPECT_EQ(routerRow.at(5), QStringLiteral("₹770.00"));
    EXPECT_EQ(routerRow.at(6), QStringLiteral("43.50%"));
    EXPECT_EQ(routerRow.at(7), QStringLiteral("₹2000.00"));
    EXPECT_EQ(routerRow.at(9), QStringLiteral("₹1540.00"));
    EXPECT_EQ(rows.at(0).at(7), QStringLiteral("₹150.00"));
    EXPECT_EQ(report->cardValue(QStringLiteral("Purchase Value")), QStringLiteral("₹2150.00"));
    EXPECT_EQ(report->cardValue(QStringLiteral("Sale Value")), QStringLiteral("₹3720.00"));
    EXPECT_EQ(report->cardValue(QStringLiteral("Potential Profit")), QStringLiteral("₹1570.00"));
    EXPECT_EQ(report->cardValue(QStringLiteral("Profit Margin")), QStringLiteral("42.20%"));
}

TEST_F(InventoryReportPagesTest, ValuationShowsProfitSignsFiltersAndKeepsTheTableOnAFailedRefresh)
{
    // Three edges of profit: a sale price of 0 gives 0 - 50 = -50 a unit, equal prices give 0, and
    // a stock of -3 turns a gain of 5 a unit into -15.
    add(QStringLiteral("No sale"), 2, 0, 50, 0);
    add(QStringLiteral("Even"), 0, 0, 20, 20);
    add(QStringLiteral("Minus three"), -3, 0, 10, 15);
    auto *report = show(new InventoryValuationProfitReportPage(*db));
    // The cards and first page are read off the window's thread.
    const auto settled = [report] {
        // Rows and cards are both compared afterwards, so both reads have to be over. Call this
        // after each change of filter or search, or the old figures may still be showing.
        EXPECT_TRUE(erp::test::eventually([report] { return !report->isLoading() && !report->isReadingTotals(); }));
    };
    settled();
    QList<QStringList> rows = table();
    ASSERT_EQ(rows.size(), 3);
    // Newest first: Minus three, Even, No sale.
    EXPECT_EQ(rows.at(2).at(5), QStringLiteral("₹-50.00"));
    EXPECT_EQ(cellColor(2, 5), ThemePalette::color(ThemeColor::Danger));
    // The margin is a share of the sale price, which is 0 here; the report shows 0.00% where there
    // is nothing to divide by.
    EXPECT_EQ(rows.at(2).at(6), QStringLiteral("0.00%"));
    EXPECT_EQ(rows.at(1).at(5), QStringLiteral("₹0.00"));
    // A profit of exactly 0 takes the success colour, although the filter for no or negative
    // profit includes it.
    EXPECT_EQ(cellColor(1, 5), ThemePalette::color(ThemeColor::Success));
    EXPECT_EQ(rows.at(0).at(9), QStringLiteral("₹-15.00"));
    // Negative stock is counted as it stands: 2 + 0 - 3 = -1.
    EXPECT_EQ(report->cardValue(QStringLiteral("Total Units")), QStringLiteral("-1"));

    filter(QStringLiteral("No / Negative Profit"));
    settled();
    EXPECT_EQ(report->countLine(), QStringLiteral("Showing 2 of 3 products"));
    // In Stock means more than 0, so Even with 0 and Minus three both drop out.
    filter(QStringLiteral("In Stock"));
    settled();
    rows = table();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().at(1), QStringLiteral("No sale"));

    search(QStringLiteral("nothing like it"));
    settled();
    EXPECT_EQ(report->countLine(), QStringLiteral("Showing 0 of 3 products"));
    EXPECT_TRUE(emptyShown());
    // These cards follow the rows shown, unlike those of the stock report. Over the three products
    // the sale value would be 2 x 0 + 0 x 20 - 3 x 15 = -45.
    EXPECT_EQ(report->cardValue(QStringLiteral("Sale Value")), QStringLiteral("₹0.00"));
    EXPECT_EQ(report->cardValue(QStringLiteral("Profit Margin")), QStringLiteral("0.00%"));

    search(QString());
    settled();
    // The In Stock filter is still on, so one row returns. It is the row that must survive the
    // failed refresh below.
    ASSERT_EQ(table().size(), 1);
    // With its table renamed, the next read of the products fails, which is the error the refresh
    // has to report.
    erp::test::execute(*db, QStringLiteral("ALTER TABLE products RENAME TO products_away"));
    QTest::mouseClick(child<QToolButton>("refresh-report"), Qt::LeftButton);
    settled();
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Error loading valuation report: "))) << snack().toStdString();
    // A failed refresh tells the user through the snack bar and leaves the last good rows in
    // place, not an empty or error view.
    EXPECT_TRUE(child<QTableView>("report-table")->isVisible());
    EXPECT_EQ(table().size(), 1);
    erp::test::execute(*db, QStringLiteral("ALTER TABLE products_away RENAME TO products"));
}

TEST_F(InventoryReportPagesTest, MovementDatesMoveTogetherAndCardsFollowTheShownRows)
{
    const qint64 product = add(QStringLiteral("Moved"), 1, 0, 4, 5);
    // The change of 2.7 is stored as a fraction on purpose: the report cuts it to +2 and does not
    // round it to +3.
    erp::test::insert(*db, QStringLiteral("stock_history"),
                      {{QStringLiteral("product_id"), product},
                       {QStringLiteral("entry_type"), QStringLiteral("PURCHASE")},
                       {QStringLiteral("quantity_change"), 2.7},
                       {QStringLiteral("stock_before"), 0},
                       {QStringLiteral("stock_after"), 2},
                       {QStringLiteral("unit_cost"), 4.0},
                       {QStringLiteral("entry_date"), QStringLiteral("2025-06-01T10:00:00")}});
    erp::test::insert(*db, QStringLiteral("stock_history"),
                      {{QStringLiteral("product_id"), product},
                       {QStringLiteral("entry_type"), QStringLiteral("ADJUSTMENT")},
                       {QStringLiteral("quantity_change"), -1},
                       {QStringLiteral("stock_before"), 2},
                       {QStringLiteral("stock_after"), 1},
                       {QStringLiteral("entry_date"), QStringLiteral("not a date")}});
    // Today is handed in as 15 June 2025, so the result does not hang on the day the test is run.
    auto *report = show(new InventoryStockMovementReportPage(*db, [] { return QDate(2025, 6, 15); }));
    // The cards' totals are read off the window's thread.
    const auto settled = [report] {
        EXPECT_TRUE(erp::test::eventually([report] { return !report->isLoading() && !report->isReadingTotals(); }));
    };
    settled();
    QList<QStringList> rows = table();
    ASSERT_EQ(rows.size(), 2);
    // Ordered by the stored text: the unreadable date sorts first.
    EXPECT_EQ(rows.at(0).at(1), QStringLiteral("-"));
    // The order is descending, and a letter sorts above a digit, so "not a date" stands before
    // "2025-06-01T10:00:00".
    EXPECT_EQ(rows.at(1).at(1), QStringLiteral("01-06-2025"));
    EXPECT_EQ(rows.at(1).at(4), QStringLiteral("+2"));
    // 2 in and 1 out leave 1. The value is 2 x 4.00 = 8.00, worked from the whole units and not
    // from 2.7; the adjustment has no unit cost and adds nothing.
    EXPECT_EQ(report->cardValue(QStringLiteral("Net Movement")), QStringLiteral("1"));
    EXPECT_EQ(report->cardValue(QStringLiteral("Movement Value")), QStringLiteral("₹8.00"));

    QList<QDate> answers{QDate(2025, 6, 10), QDate(2025, 6, 20)};
    // Takes the place of the calendar and gives its answers in the order of the clicks: the 10th
    // for To, then the 20th for From. There are two answers, so a third click would find the list
    // empty.
    report->setDayPicker([&answers](const QString &, const QDate &, const QDate &, const QDate &) {
        return std::optional<QDate>(answers.takeFirst());
    });
    // To is set first, so that the From of the 20th falls after it and has to push it along from
    // the 10th.
    QTest::mouseClick(child<QPushButton>("to-date"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("from-date"), Qt::LeftButton);
    settled();
    // A From after the To moves the To to it.
    EXPECT_EQ(report->toDate(), QDate(2025, 6, 20));
    EXPECT_EQ(child<QPushButton>("to-date")->text(), QStringLiteral("20-06-2025"));
    // The range is now the single day 20 June. The purchase of 1 June lies outside it, and the
    // entry without a readable date is left out as well.
    EXPECT_TRUE(emptyShown());
    EXPECT_EQ(report->countLine(), QStringLiteral("Showing 0 of 2 stock movements"));
    for (const char *card : {"Stock In", "Stock Out", "Net Movement", "Transactions"})
        EXPECT_EQ(report->cardValue(QLatin1String(card)), QStringLiteral("0")) << card;
    EXPECT_EQ(report->cardValue(QStringLiteral("Movement Value")), QStringLiteral("₹0.00"));

    QTest::mouseClick(child<QPushButton>("clear-dates"), Qt::LeftButton);
    settled();
    // With no date set there is nothing to clear, so the button is off. Both rows return, the one
    // without a readable date among them.
    EXPECT_FALSE(child<QPushButton>("clear-dates")->isEnabled());
    EXPECT_EQ(table().size(), 2);
}

} // namespace
