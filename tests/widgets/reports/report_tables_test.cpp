/*
 * Drives the report widgets as a user would, through shown windows, clicks and scrolling, and
 * reads the results back from their views and models. The GstReportTable tests follow rows from a
 * list or a row-making function through the paged source into the view. The ReportDataTable tests
 * check frame height, row heights and column widths, which are only meaningful once the window is
 * shown and its layout has settled. The last test covers the requirement panel's text and its
 * selection.
 */
#include "support/event_wait.h"
#include "support/find_child.h"
#include "widgets/reports/crm_requirement_details.h"
#include "widgets/reports/gst_report_table.h"
#include "widgets/reports/gst_table_source.h"
#include "widgets/reports/report_data_table.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace erp {
namespace {

// Builds rows numbered from 1, so the row at index 25 is INV-26 with 26 * 100.5 = 2613 beside it.
// The third cell is an invalid QVariant, which puts a null in every row the paging tests show. A
// count of 0 gives an empty list.
QList<QVariantList> numberedRows(int count, const QString &prefix = QStringLiteral("INV-"))
{
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({prefix + QString::number(i), i * 100.5, QVariant()});
    return rows;
}

// A table of the model in a shown window 600 pixels wide.
ReportDataTable *shownIn(QWidget &window, QAbstractItemModel *model, int windowHeight)
{
    auto *layout = new QVBoxLayout(&window);
    auto *table = new ReportDataTable(model);
    // Adding the table to the window's layout makes the window its parent, so the window deletes
    // it. Callers declare the model before the window, so the model outlives the table that reads
    // it.
    layout->addWidget(table);
    window.resize(600, windowHeight);
    window.show();
    // An ASSERT macro returns without a value and would not compile in a function that returns a
    // pointer, so a failed wait is recorded here and the test goes on.
    EXPECT_TRUE(erp::test::layoutSettled(table));
    return table;
}

// Reads through the view's own model, so the result holds just the rows of the current page, and
// row 0 is the first row of that page rather than of the whole list.
QStringList shownColumn(const GstReportTable &table, int column)
{
    QStringList cells;
    const QAbstractItemModel *model = table.view()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        cells.append(model->index(row, column).data().toString());
    return cells;
}

TEST(GstReportTableTest, PagesTwentySixRowsAsTwentyFiveAndOneAndRestartsOnANewList)
{
    GstReportTable table({QStringLiteral("Invoice"), QStringLiteral("Taxable"), QStringLiteral("Note")},
                         numberedRows(26));
    // In Fatal mode the tester aborts the run as soon as the source breaks the item model rules,
    // so the page changes and new lists below are checked for correct signals as well as for their
    // contents.
    QAbstractItemModelTester tester(table.source(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    table.resize(900, 700);
    table.show();

    EXPECT_EQ(table.view()->model()->rowCount(), 25);
    EXPECT_EQ(shownColumn(table, 0).first(), QStringLiteral("INV-1"));
    EXPECT_EQ(table.rangeText(), QStringLiteral("1–25 of 26"));
    // The page stands whole in the scroll area: no row is cut off.
    EXPECT_GE(table.view()->viewport()->height(), 25 * table.view()->rowHeight(0));
    EXPECT_FALSE(table.previousButton()->isEnabled());

    // With 25 rows a page, 26 rows make page 0 with 25 rows and page 1 with one, so a single click
    // reaches the end and must disable both forward buttons.
    QTest::mouseClick(table.nextButton(), Qt::LeftButton);
    EXPECT_EQ(shownColumn(table, 0), QStringList{QStringLiteral("INV-26")});
    EXPECT_EQ(table.rangeText(), QStringLiteral("26–26 of 26"));
    EXPECT_FALSE(table.nextButton()->isEnabled());
    EXPECT_FALSE(table.lastButton()->isEnabled());
    QTest::mouseClick(table.firstButton(), Qt::LeftButton);
    EXPECT_EQ(table.source()->page(), 0);
    QTest::mouseClick(table.lastButton(), Qt::LeftButton);
    EXPECT_EQ(table.source()->page(), 1);

    // The user picks 50 a page; the screen then hands over a longer list.
    table.pageSizeChoice()->setCurrentIndex(table.pageSizeChoice()->findText(QStringLiteral("50")));
    // The size is changed while page 1 is showing. All 26 rows now fit on one page of 50, so the
    // table has to leave page 1, which no longer exists.
    EXPECT_EQ(table.view()->model()->rowCount(), 26);
    table.setRows(numberedRows(120, QStringLiteral("PUR-")));
    EXPECT_EQ(table.source()->page(), 0);
    EXPECT_EQ(table.view()->model()->rowCount(), 50);
    EXPECT_EQ(shownColumn(table, 0).first(), QStringLiteral("PUR-1"));
    EXPECT_EQ(table.pageSizeChoice()->currentText(), QStringLiteral("50"));
    // At 50 a page, 120 rows split into 50, 50 and 20, so the last page holds 20.
    QTest::mouseClick(table.lastButton(), Qt::LeftButton);
    EXPECT_EQ(table.view()->model()->rowCount(), 20);
}

TEST(GstReportTableTest, ALongListMakesOnlyTheRowsOfThePageShown)
{
    // A year's register is some 40,000 rows: the table asks for a row only
    // when its page is shown or the row itself is asked for.
    QList<int> made;
    GstReportTable table({QStringLiteral("Invoice"), QStringLiteral("Taxable"), QStringLiteral("Note")}, 40000,
                         [&made](int index) -> QVariantList {
                             // Each call is recorded by its index in the whole list, counted from
                             // 0, so the test can tell which rows were made and how often.
                             made.append(index);
                             return {QStringLiteral("INV-%1").arg(index + 1), (index + 1) * 100.5, QVariant()};
                         });
    QAbstractItemModelTester tester(table.source(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    table.resize(900, 700);
    table.show();
    EXPECT_EQ(table.rangeText(), QStringLiteral("1–25 of 40000"));
    EXPECT_EQ(shownColumn(table, 0).first(), QStringLiteral("INV-1"));
    // The 25th row closes the first page, and its amount is 25 * 100.5 = 2512.5.
    EXPECT_EQ(shownColumn(table, 1).last(), QStringLiteral("2512.5"));
    // Two columns have been read by now, besides what the view and the tester asked for. Staying
    // within 25 calls means a row is made once for its page and not again for each cell.
    EXPECT_LE(made.size(), 25);

    // Forgets the first page's calls, so the counts below belong to the last page alone. That page
    // starts at index 40000 - 25 = 39975.
    made.clear();
    QTest::mouseClick(table.lastButton(), Qt::LeftButton);
    EXPECT_EQ(table.rangeText(), QStringLiteral("39976–40000 of 40000"));
    EXPECT_EQ(shownColumn(table, 0).last(), QStringLiteral("INV-40000"));
    EXPECT_EQ(made.size(), 25);
    EXPECT_EQ(made.first(), 39975);
    // getRow counts from the start of the whole list, not of the page: index 11 is the 12th row,
    // 12 * 100.5 = 1206. It is asked for after the count of made rows is checked, since this row
    // lies outside the last page and could add a call.
    EXPECT_EQ(table.source()->getRow(11), (QStringList{QStringLiteral("INV-12"), QStringLiteral("1206"), QString()}));

    // A list handed over whole afterwards replaces the made rows.
    table.setRows(numberedRows(3, QStringLiteral("PUR-")));
    EXPECT_EQ(shownColumn(table, 0),
              (QStringList{QStringLiteral("PUR-1"), QStringLiteral("PUR-2"), QStringLiteral("PUR-3")}));
}

TEST(GstReportTableTest, ShowsNullsAsEmptyCellsAndAnEmptyListAsHeadingsOnly)
{
    GstReportTable table({QStringLiteral("Invoice"), QStringLiteral("Taxable"), QStringLiteral("Note")}, {});
    QAbstractItemModelTester tester(table.source(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(table.view()->model()->rowCount(), 0);
    EXPECT_EQ(table.view()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Note"));
    EXPECT_EQ(table.view()->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().weight(), QFont::Bold);

    // Covers two kinds of null: an invalid QVariant, and a null value that still has the string
    // type. Both must read as empty text, while the numbers 0.0 and 5 stay real values.
    table.setRows({{QStringLiteral("GST-1"), QVariant(), 18}, {QVariant(QMetaType(QMetaType::QString)), 0.0, 5}});
    EXPECT_EQ(table.view()->model()->index(0, 1).data().toString(), QString());
    EXPECT_EQ(table.view()->model()->index(1, 0).data().toString(), QString());
    EXPECT_EQ(table.source()->getRow(0), (QStringList{QStringLiteral("GST-1"), QString(), QStringLiteral("18")}));
    // There are two rows, so 2 is one past the end. An index outside the list gives a list with no
    // cells, unlike a row of nulls, which keeps one empty string per column.
    EXPECT_TRUE(table.source()->getRow(2).isEmpty());
    EXPECT_TRUE(table.source()->getRow(-1).isEmpty());
    EXPECT_FALSE(table.view()->model()->flags(table.view()->model()->index(0, 0)) & Qt::ItemIsSelectable);
}

TEST(ReportDataTableTest, IsHalfTheWindowHighBetween220And520)
{
    struct Case {
        int window;
        int expected;
    };
    // Half of 1000 is 500 and half of 700 is 350, both used as they are. Half of 300 is 150,
    // raised to the lower limit of 220; half of 1200 is 600, cut to the upper limit of 520.
    for (const Case &c : {Case{1000, 500}, Case{300, 220}, Case{1200, 520}, Case{700, 350}}) {
        QStandardItemModel model(3, 2);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *table = new ReportDataTable(&model);
        layout->addWidget(table);
        // The stretch takes up the height left under the table, so the height measured is the
        // table's own choice and not the layout filling the window.
        layout->addStretch(1);
        window.resize(800, c.window);
        window.show();
        ASSERT_TRUE(erp::test::layoutSettled(table)) << "window " << c.window;
        EXPECT_EQ(table->height(), c.expected) << "window " << c.window;
        EXPECT_EQ(ReportDataTable::frameHeightFor(c.window), c.expected);
    }
}

TEST(ReportDataTableTest, ScrollsSidewaysWithItsBarAlwaysShownAndKeepsRowHeights)
{
    // Twelve wide columns overflow the 600 pixel window sideways and 40 rows overflow it
    // downwards, so both bars have something to scroll.
    QStandardItemModel model(40, 12);
    for (int row = 0; row < 40; ++row) {
        for (int column = 0; column < 12; ++column) {
            auto *item = new QStandardItem(QStringLiteral("Wide report cell %1.%2").arg(row).arg(column));
            if (column == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            model.setItem(row, column, item);
        }
    }
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QWidget window;
    ReportDataTable *table = shownIn(window, &model, 1000);

    QScrollBar *sideways = table->view()->horizontalScrollBar();
    EXPECT_TRUE(sideways->isVisible());
    EXPECT_GT(sideways->maximum(), 0);
    EXPECT_TRUE(table->view()->verticalScrollBar()->isVisible());
    EXPECT_EQ(table->view()->horizontalHeader()->height(), ReportDataTable::kHeadingHeight);
    // The first row is in view and the last one is below it; both must keep within the height
    // limits.
    for (int row : {0, 39}) {
        EXPECT_GE(table->view()->rowHeight(row), ReportDataTable::kRowMinHeight);
        EXPECT_LE(table->view()->rowHeight(row), ReportDataTable::kRowMaxHeight);
    }
    sideways->setValue(sideways->maximum());
    EXPECT_EQ(table->view()->verticalScrollBar()->value(), 0);
}

// Rows are fitted to their cells as they come into view: a long text far
// down a page wraps and grows its row when the user scrolls to it, as one
// in view does from the start.
TEST(ReportDataTableTest, GrowsAWrappedRowFurtherDownWhenItScrollsIntoView)
{
    constexpr int kRows = 200;
    const QString longText = QStringLiteral("A remark long enough to take several lines of a narrow column, "
                                            "and then a few more words");
    QStandardItemModel model(kRows, 3);
    for (int row = 0; row < kRows; ++row) {
        model.setItem(row, 0, new QStandardItem(QStringLiteral("INV-%1").arg(row)));
        // Row 1 is in view from the start and row 180 is far below, so the same text tests both
        // moments at which a row can be fitted.
        model.setItem(row, 1, new QStandardItem(row == 1 || row == 180 ? longText : QStringLiteral("Paid")));
        model.setItem(row, 2, new QStandardItem(QStringLiteral("100.00")));
    }
    QWidget window;
    ReportDataTable *table = shownIn(window, &model, 800);
    QTableView *view = table->view();
    // Fixed mode keeps the header from resizing the column itself, so the 90 pixels set next hold
    // and force the long text to wrap.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setColumnWidth(1, 90);
    // Fitted again for the narrow column, as a change of rows does.
    model.setData(model.index(0, 0), QStringLiteral("INV-00"));
    // Gives the event loop a turn before heights are read, so that fitting left for it has been
    // done.
    QApplication::processEvents();
    // Row 2 holds only short texts, so its height is the baseline for the wrapped rows.
    const int plain = view->rowHeight(2);
    EXPECT_EQ(plain, ReportDataTable::kRowMinHeight);
    EXPECT_GT(view->rowHeight(1), plain) << "a wrapped row in view grows";

    view->scrollTo(model.index(180, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    EXPECT_GT(view->rowHeight(180), plain) << "the wrapped row grows once scrolled to";
    EXPECT_LE(view->rowHeight(180), ReportDataTable::kRowMaxHeight);
    // The row just below holds short texts and must stay at the baseline: only the wrapped row
    // grows.
    EXPECT_EQ(view->rowHeight(181), plain);
}

// Widths come from the heading and the first rows, measured once for the
// rows the table is given: a longer text further down wraps in its column
// instead of widening it as the user scrolls or the table shows again.
TEST(ReportDataTableTest, ColumnsFitTheHeadingAndTheFirstRowsOnly)
{
    constexpr int kRows = 200;
    const QString heading = QStringLiteral("Invoice number of the bill");
    const QString sampled = QStringLiteral("Partly paid by cheque and cash");
    const QString later = QStringLiteral("A remark far down the list, long enough to need a much wider column");
    QStandardItemModel model(kRows, 3);
    model.setHorizontalHeaderLabels({heading, QStringLiteral("Status"), QStringLiteral("Amount")});
    for (int row = 0; row < kRows; ++row) {
        model.setItem(row, 0, new QStandardItem(QStringLiteral("INV-%1").arg(row)));
        // Row 30 has to count towards the column's width and row 150 must not, which pins the
        // sample between the two without fixing its exact size.
        model.setItem(row, 1, new QStandardItem(row == 30 ? sampled : row == 150 ? later : QStringLiteral("Paid")));
        model.setItem(row, 2, new QStandardItem(QStringLiteral("100.00")));
    }
    QWidget window;
    ReportDataTable *table = shownIn(window, &model, 800);
    QTableView *view = table->view();
    const auto widths = [view] { return QList<int>{view->columnWidth(0), view->columnWidth(1), view->columnWidth(2)}; };
    const QList<int> shown = widths();
    EXPECT_GE(shown.at(0), view->horizontalHeader()->fontMetrics().horizontalAdvance(heading));
    EXPECT_GE(shown.at(1), view->fontMetrics().horizontalAdvance(sampled));
    EXPECT_LT(shown.at(1), view->fontMetrics().horizontalAdvance(later)) << "a row after the sample widened it";

    view->scrollTo(model.index(150, 0), QAbstractItemView::PositionAtTop);
    // Scrolling brings the longer text into view, and hiding and showing sends the table through
    // its show handling again. Neither may change the widths taken above.
    table->hide();
    table->show();
    ASSERT_TRUE(erp::test::layoutSettled(table));
    EXPECT_EQ(widths(), shown) << "scrolling or showing again measured the columns again";
    EXPECT_GT(view->rowHeight(150), ReportDataTable::kRowMinHeight) << "the longer text is not wrapped in its row";
}

// A report's few narrow columns at a 1366x768 workspace's width: the table
// fills its width rather than leaving the right half empty.
TEST(ReportTablesTest, NarrowColumnsFillTheWidthOfAWideTable)
{
    QStandardItemModel model(5, 3);
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            model.setItem(row, column, new QStandardItem(QString::number(row * 10 + column)));
    GstReportTable gst({QStringLiteral("Rate"), QStringLiteral("Taxable"), QStringLiteral("Tax")}, numberedRows(5));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *data = new ReportDataTable(&model);
    layout->addWidget(data);
    const struct {
        const char *name;
        QWidget *widget;
        QTableView *view;
    } tables[] = {{"GST table", &gst, gst.view()}, {"report table", &window, data->view()}};
    for (const auto &table : tables) {
        SCOPED_TRACE(table.name);
        // The width comes to 1366 - 220 - 8 = 1138 pixels, far more than three columns of short
        // numbers need.
        table.widget->resize(1366 - 220 - 8, 600);
        table.widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(table.widget));
        QApplication::processEvents();
        EXPECT_GE(table.view->horizontalHeader()->length(), table.view->viewport()->width());
        // The columns may run over the viewport by one pixel at most, so filling the width does
        // not turn into real sideways scrolling.
        EXPECT_LE(table.view->horizontalHeader()->length(), table.view->viewport()->width() + 1);
    }
}

TEST(CrmRequirementDetailsTest, ShowsTheStoredTextOrSaysNothingIsSaved)
{
    struct Case {
        QString requirement;
        QString shown;
    };
    const QString multiLine = QStringLiteral("  4 CCTV cameras\nDVR with 1 TB\n  ");
    // A text of nothing but spaces, tabs or line breaks counts as empty, yet a text with words is
    // shown untouched: the last case keeps its leading spaces and its trailing line break.
    for (const Case &c :
         {Case{QString(), CrmRequirementDetails::kEmptyText},
          Case{QStringLiteral("   "), CrmRequirementDetails::kEmptyText},
          Case{QStringLiteral("\n\n \t"), CrmRequirementDetails::kEmptyText}, Case{multiLine, multiLine}}) {
        CrmRequirementDetails panel(c.requirement);
        panel.show();
        EXPECT_EQ(panel.shownText(), c.shown);
        EXPECT_EQ(test::child<QLabel>(&panel, "requirement-heading")->text(), QStringLiteral("Requirement Details"));
    }

    CrmRequirementDetails panel(multiLine);
    panel.show();
    auto *text = test::child<QLabel>(&panel, "requirement-text");
    // QLabel ignores setSelection unless its text can be selected, so the test stops here if the
    // flag is not set.
    ASSERT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Position 2 skips the two leading spaces, and "4 CCTV cameras" is 14 characters long, so the
    // selection ends just before the line break.
    text->setSelection(2, 14);
    EXPECT_EQ(text->selectedText(), QStringLiteral("4 CCTV cameras"));
}

} // namespace
} // namespace erp
