/*
 * Opens the three inventory reports from the dashboard at the size a small shop screen leaves
 * them, and measures whether their tables can be read. Rows are inserted first; openReport then
 * builds a new dashboard, presses the report's button and returns once the data is loaded and the
 * layout is at rest. Two helpers do the measuring, one counting rows shown whole and one listing
 * cells whose text does not fit. After a key press that scrolls, the layout has to settle again
 * before anything is measured. One test uses a long list with long texts, the other a shop with
 * two products.
 */
#include "pages/inventory/inventory_dashboard_page.h"
#include "pages/inventory/inventory_report_frame.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"
#include "widgets/page_stack.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <memory>
#include <utility>

using namespace erp;

namespace {

// The inventory reports as a shop PC shows them: a 1366x768 screen, the
// sidebar beside the workspace and the window's title bar above it.
constexpr int kWorkspaceWidth = 1366 - 220 - 8;
// With the width above, 1366 - 220 - 8 = 1138, the page gets 1138 x 728 pixels.
constexpr int kWorkspaceHeight = 768 - 40;

class InventoryReportLayoutTest : public erp::test::SessionFixture {
protected:
    // The page was built on the session and the database, so it goes before the base class takes
    // them down. Leaving it to the member's destructor would be too late, because that runs after
    // TearDown.
    void TearDown() override
    {
        page.reset();
        SessionFixture::TearDown();
    }

    void addProducts()
    {
        // A sparse product among the full ones: no category or supplier, a short name, and below
        // it a history entry whose date is just a dash. The reports have to lay out such a row
        // too.
        const qint64 first = erp::test::insert(*db, QStringLiteral("products"),
                                               {{QStringLiteral("name"), QStringLiteral("A")},
                                                {QStringLiteral("stock"), 1},
                                                {QStringLiteral("purchase_price"), 1.0},
                                                {QStringLiteral("sale_price"), 2.0}});
        erp::test::insert(*db, QStringLiteral("stock_history"),
                          {{QStringLiteral("product_id"), first},
                           {QStringLiteral("entry_type"), QStringLiteral("ADJUSTMENT")},
                           {QStringLiteral("quantity_change"), 1},
                           {QStringLiteral("stock_before"), 0},
                           {QStringLiteral("stock_after"), 1},
                           {QStringLiteral("entry_date"), QStringLiteral("-")}});
        // Sixty more rows make each list longer than the screen, with texts long enough to strain
        // the columns. Stock runs from 40 to 99, and each history entry ends at its product's
        // stock so that the two agree.
        for (int i = 0; i < 60; ++i) {
            const qint64 id = erp::test::insert(
                *db, QStringLiteral("products"),
                {{QStringLiteral("name"), QStringLiteral("UPS 600VA Line Interactive Battery Backup %1").arg(i)},
                 {QStringLiteral("stock"), 40 + i},
                 {QStringLiteral("minimum_stock"), 5},
                 {QStringLiteral("purchase_price"), 2450.5},
                 {QStringLiteral("sale_price"), 3199.0},
                 {QStringLiteral("category"), QStringLiteral("Power Backup Devices")},
                 {QStringLiteral("supplier"), QStringLiteral("Sri Lakshmi Electronics Wholesale")}});
            erp::test::insert(*db, QStringLiteral("stock_history"),
                              {{QStringLiteral("product_id"), id},
                               {QStringLiteral("entry_type"), QStringLiteral("PURCHASE")},
                               {QStringLiteral("quantity_change"), 40 + i},
                               {QStringLiteral("stock_before"), 0},
                               {QStringLiteral("stock_after"), 40 + i},
                               {QStringLiteral("unit_cost"), 2450.5},
                               {QStringLiteral("entry_date"), QStringLiteral("2026-12-19T10:30:00")}});
        }
    }

    // Opens a report from the inventory workspace's own button, by keyboard.
    InventoryReportFrame *openReport(const char *button)
    {
        // The page of an earlier call is destroyed here, and a report pointer returned by that
        // call dies with it.
        page = std::make_unique<InventoryDashboardPage>(*session, *db, nullptr);
        page->resize(kWorkspaceWidth, kWorkspaceHeight);
        page->show();
        // The checks in this helper are EXPECT because a function that returns a value cannot use
        // ASSERT. The caller tests the returned pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        EXPECT_TRUE(erp::test::eventually([this] { return !page->isLoading(); }));
        auto *open = test::child<QPushButton>(page.get(), button);
        // Space presses the button that has the focus, so the focus must be set first.
        open->setFocus();
        QTest::keyClick(open, Qt::Key_Space);
        InventoryReportFrame *report = nullptr;
        EXPECT_TRUE(erp::test::eventually([&] {
            report = page->findChild<InventoryReportFrame *>();
            return report && report->isVisible() && !report->isLoading();
        }));
        QAbstractItemModel *model = test::child<QTableView>(report, "report-table")->model();
        // The model hands out its rows in portions. Loading them to the end makes rowCount cover
        // the whole list and gives the table its full length to scroll.
        while (model->canFetchMore({}))
            model->fetchMore({});
        EXPECT_TRUE(test::layoutSettled(report));
        return report;
    }

    // Rows the user sees whole: inside the table's viewport and inside the
    // report as it lies on screen.
    static int wholeRowsShown(InventoryReportFrame *report)
    {
        auto *table = test::child<QTableView>(report, "report-table");
        // Both rectangles are brought into the report's coordinates. The viewport can reach past
        // the report's edge, and a row lying there is not seen, so the overlap of the two is what
        // counts as shown.
        const QRect shown = QRect(table->viewport()->mapTo(report, QPoint(0, 0)), table->viewport()->size())
                                .intersected(report->rect());
        int rows = 0;
        for (int r = 0; r < table->model()->rowCount(); ++r) {
            // The first cell stands for its row, so the count holds while column 0 is in view.
            const QRect cell = table->visualRect(table->model()->index(r, 0));
            const QRect onReport(table->viewport()->mapTo(report, cell.topLeft()), cell.size());
            // contains asks for the whole cell: a row cut by the edge is not counted.
            if (cell.isValid() && shown.contains(onReport))
                ++rows;
        }
        return rows;
    }

    // The cells in view whose text is wider than their column.
    static QStringList cellsCut(QTableView *table)
    {
        QStringList cut;
        QAbstractItemModel *model = table->model();
        // Qt's common style keeps this margin on either side of an item's text. A text 100 px wide
        // with a margin of 3 therefore needs a column of 106.
        const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        for (int r = 0; r < model->rowCount(); ++r) {
            // Rows scrolled out of view are skipped, and a row partly in view is still checked.
            if (!table->viewport()->rect().intersects(table->visualRect(model->index(r, 0))))
                continue;
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex index = model->index(r, c);
                QFont font = table->font();
                // A font given by the model replaces the table's own. A bold text measured in the
                // plain font would come out too narrow and a cut would go unnoticed.
                if (const QVariant role = index.data(Qt::FontRole); role.isValid())
                    font = role.value<QFont>();
                const int needed = QFontMetrics(font).horizontalAdvance(index.data().toString()) + 2 * margin;
                if (table->columnWidth(c) < needed)
                    cut.append(QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(index.data().toString()));
            }
        }
        return cut;
    }

    std::unique_ptr<InventoryDashboardPage> page;
};

TEST_F(InventoryReportLayoutTest, ReportsAt1366x768ShowTwelveRowsWholeAndTheirCellsUncut)
{
    addProducts();
    for (const char *button : {"show-stock-report", "showValuation", "showStockMovement"}) {
        SCOPED_TRACE(button);
        InventoryReportFrame *report = openReport(button);
        ASSERT_NE(report, nullptr);
        auto *table = test::child<QTableView>(report, "report-table");
        table->setFocus();
        // Goes far enough down the list to scroll a tall report head out of the way before the
        // rows are counted.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(table, Qt::Key_PageDown);
        ASSERT_TRUE(test::layoutSettled(report));
        // Scrolled into the list, the table takes the report's height: a
        // tall head has moved away with it.
        const int rowHeight = table->verticalHeader()->defaultSectionSize();
        // Multiplied by the row height, the count becomes pixels: 14 rows of 25 px are 350, enough
        // for a report up to 700 px high. The second check asks for 12 rows whatever the height.
        EXPECT_GE(wholeRowsShown(report) * rowHeight, report->height() / 2)
            << wholeRowsShown(report) << " rows of " << rowHeight << "px in " << report->height() << "px";
        // The dashboard's tiles fold away over a report, so it shows a screenful.
        EXPECT_GE(wholeRowsShown(report), 12)
            << "the report is " << report->height() << "px of " << page->height() << "px";

        // Compared with an empty list, not tested for emptiness, so a failure prints the row,
        // column and text of each cut cell.
        EXPECT_EQ(cellsCut(table), QStringList());
        // The columns fill the table's width.
        EXPECT_GE(table->horizontalHeader()->length(), table->viewport()->width());
        // Back at the top the head shows again.
        QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
        ASSERT_TRUE(test::layoutSettled(report));
        // A widget scrolled out of sight still answers true to isVisible. Its visible region is
        // empty then, so that is what gets measured.
        EXPECT_TRUE(test::child<QWidget>(report, "report-search")->visibleRegion().boundingRect().height() > 0);
        // Leaving the report by Escape shows the tiles again.
        QTest::keyClick(table, Qt::Key_Escape);
        // Depth 1 means the report has left the stack and the dashboard's own view is what
        // remains.
        ASSERT_TRUE(erp::test::eventually([this] { return page->detailStack()->depth() == 1; }));
        ASSERT_TRUE(test::layoutSettled(page.get()));
        EXPECT_TRUE(test::child<QWidget>(page.get(), "inventory-tiles")->isVisible());
    }
}

} // namespace

// A new shop's first two products: the columns still fit their texts, not
// only their headings.
TEST_F(InventoryReportLayoutTest, AShopsFirstFewProductsShowUncut)
{
    // Short names and few rows, so the widths have to come from these texts; there is no long text
    // elsewhere in the column to widen it.
    for (const auto &[name, sku] : {std::pair{"USB Mouse", "MS-01"}, std::pair{"USB Keyboard", "KB-01"}}) {
        const qint64 id = erp::test::insert(*db, QStringLiteral("products"),
                                            {{QStringLiteral("name"), QString::fromLatin1(name)},
                                             {QStringLiteral("sku"), QString::fromLatin1(sku)},
                                             {QStringLiteral("category"), QStringLiteral("Accessories")},
                                             {QStringLiteral("stock"), 2},
                                             {QStringLiteral("minimum_stock"), 2},
                                             {QStringLiteral("purchase_price"), 200.0},
                                             {QStringLiteral("sale_price"), 350.0}});
        erp::test::insert(*db, QStringLiteral("stock_history"),
                          {{QStringLiteral("product_id"), id},
                           {QStringLiteral("entry_type"), QStringLiteral("OPENING")},
                           {QStringLiteral("quantity_change"), 2},
                           {QStringLiteral("stock_before"), 0},
                           {QStringLiteral("stock_after"), 2},
                           {QStringLiteral("unit_cost"), 200.0},
                           {QStringLiteral("entry_date"), QStringLiteral("2026-12-19T10:30:00")}});
    }
    for (const char *button : {"show-stock-report", "showValuation", "showStockMovement"}) {
        SCOPED_TRACE(button);
        InventoryReportFrame *report = openReport(button);
        ASSERT_NE(report, nullptr);
        auto *table = test::child<QTableView>(report, "report-table");
        // An empty table has no cut cells, so without this check the test would pass with nothing
        // shown.
        ASSERT_GT(table->model()->rowCount(), 0);
        ASSERT_TRUE(test::layoutSettled(report));
        EXPECT_EQ(cellsCut(table), QStringList());
    }
}
