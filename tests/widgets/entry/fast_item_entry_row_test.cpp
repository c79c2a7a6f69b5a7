/*
 * Tests the row in which products are searched, scanned and added to a document, together with the
 * table of lines above it. Keys in the search field fill a suggestion list from a fixed catalogue;
 * a choice by arrow key, click or exact code is handed to the add step, and the row stays busy
 * until that step's future finishes. The fixture keeps this future in its own hands, so a test can
 * look at the busy row before it lets the add succeed or fail. Further tests cover the numbered
 * lines, the unit choice inside the table and the layout in a narrow window.
 */
#include "models/products/product_list_lookup.h"
#include "support/event_wait.h"
#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/entry_lines_table.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/lookup_list_model.h"
#include "widgets/entry/product_unit_field.h"
#include "widgets/entry/suggestion_popup.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

namespace erp {
namespace {

// Price, GST and stock are the same for each product, so the expected suggestion text differs only
// in the HSN: stock 4, rate ₹1250.50, GST 18%.
Product product(qint64 id, const QString &name, const QString &category, const QString &sku, const QString &barcode,
                const QString &hsn)
{
    Product p;
    p.id = id;
    p.name = name;
    p.category = category;
    p.sku = sku;
    p.barcode = barcode;
    p.hsnCode = hsn;
    p.salePrice = 1250.5;
    p.gstPercentage = 18;
    p.stock = 4;
    return p;
}

// Tests rely on the order and on the positions. The keyboard's SKU looks like a barcode and
// differs from the dome camera's barcode in the last digit only, so a scan has to compare the
// whole code.
QList<Product> catalogue()
{
    QList<Product> products{
        product(1, QStringLiteral("Dome Camera 2MP"), QStringLiteral("CCTV"), QStringLiteral("CAM-D2"),
                QStringLiteral("8901234567890"), QStringLiteral("8525")),
        product(2, QStringLiteral("Bullet Camera 5MP"), QStringLiteral("CCTV"), QStringLiteral("CAM-B5"),
                QStringLiteral("ABC 123 xyz"), QStringLiteral("8525")),
        product(3, QStringLiteral("HDMI Cable 3m"), QStringLiteral("Cables"), QStringLiteral("HD-3"), QString(),
                QStringLiteral("8544")),
        product(4, QStringLiteral("Keyboard"), QStringLiteral("Peripherals"), QStringLiteral("8901234567891"),
                QString(), QStringLiteral("8471")),
    };
    // Twenty cords, more than the fifteen rows a search may offer. The number is padded to two
    // digits, "Patch Cord 00" to "Patch Cord 19".
    for (int i = 0; i < 20; ++i) {
        products.append(product(100 + i, QStringLiteral("Patch Cord %1").arg(i, 2, 10, QLatin1Char('0')),
                                QStringLiteral("Networking"), QStringLiteral("PC-%1").arg(i), QString(),
                                QStringLiteral("8544")));
    }
    return products;
}

// A page with an item row over a look-up; its add step keeps the chosen
// products and completes when the test says so.
class FastItemEntryRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Gives product 3, the HDMI cable, a serial number, so that a search for "7781" has
        // something to find.
        lookup = std::make_unique<ProductListLookup>(catalogue(), [](const Product &p) {
            return p.id == 3 ? QStringList{QStringLiteral("SN-HD-7781")} : QStringList();
        });
        row = new FastItemEntryRow(
            lookup.get(),
            [this](const Product &chosen) {
                added.append(chosen.name);
                // A new promise for each choice, started but not finished: the row stays busy
                // until the test calls finishAdding().
                pending = std::make_unique<QPromise<void>>();
                pending->start();
                return pending->future();
            },
            {}, &page);
        tester = std::make_unique<QAbstractItemModelTester>(row->suggestionModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        page.resize(1100, 600);
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        // The tests send their keys to the search field, so it has the focus from the start.
        row->searchField()->setFocus();
    }

    // Lets the running add complete, then runs the event loop so that the row can react before the
    // test looks at it. It needs a product to have been chosen before, as pending is empty until
    // then.
    void finishAdding()
    {
        pending->finish();
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // The suggested product names in the order shown.
    QStringList offered() const
    {
        QStringList names;
        for (int i = 0; i < row->suggestionModel()->rowCount(); ++i)
            names.append(row->suggestionModel()->rowAt(i).value(QStringLiteral("name")).toString());
        return names;
    }

    QWidget page;
    std::unique_ptr<ProductListLookup> lookup;
    FastItemEntryRow *row = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Belongs to the latest choice; the next one replaces it.
    std::unique_ptr<QPromise<void>> pending;
    QStringList added;
};

TEST_F(FastItemEntryRowTest, OffersMatchesFromTwoLettersInListOrderAtMostFifteen)
{
    struct Case {
        QString typed;
        int count;
        QString first;
    };
    // Each case hits another field: "cc" the category CCTV of both cameras, "PERIPH" a category in
    // other letter case, "7781" a serial number, "xyz" the end of a barcode. "patch" fits 20
    // products and "8544" fits 21, and both are cut to 15.
    for (const Case &c :
         {Case{QStringLiteral("c"), 0, QString()}, Case{QStringLiteral("cc"), 2, QStringLiteral("Dome Camera 2MP")},
          Case{QStringLiteral("PERIPH"), 1, QStringLiteral("Keyboard")},
          Case{QStringLiteral("7781"), 1, QStringLiteral("HDMI Cable 3m")},
          Case{QStringLiteral("xyz"), 1, QStringLiteral("Bullet Camera 5MP")},
          Case{QStringLiteral("patch"), 15, QStringLiteral("Patch Cord 00")},
          Case{QStringLiteral("8544"), 15, QStringLiteral("HDMI Cable 3m")}}) {
        // keyClicks adds to the text, so each case starts from an empty field.
        row->searchField()->clear();
        QTest::keyClicks(row->searchField(), c.typed);
        EXPECT_EQ(offered().size(), c.count) << c.typed.toStdString();
        EXPECT_EQ(row->suggestionPopup()->isVisible(), c.count > 0) << c.typed.toStdString();
        if (c.count > 0) {
            EXPECT_EQ(offered().first(), c.first) << c.typed.toStdString();
        }
    }
    // Still the list for "8544": the HDMI cable comes first, which leaves fourteen places for the
    // cords 00 to 13.
    EXPECT_EQ(offered().last(), QStringLiteral("Patch Cord 13"));
    // Nothing is highlighted until an arrow key is pressed, which leaves Enter free for scanned
    // codes.
    EXPECT_EQ(row->suggestionPopup()->highlightedRow(), -1);
    EXPECT_TRUE(row->suggestionModel()->index(0, 0).data().toString().contains(
        QStringLiteral("Stock 4  •  Rate ₹1250.50  •  HSN 8544  •  GST 18%")));
}

TEST_F(FastItemEntryRowTest, EnterLooksUpTheScannedCodeAndNeverPicksASuggestion)
{
    struct Case {
        QString typed;
        QString selected; // empty: nothing added, text stays
    };
    // " abc123XYZ " finds the barcode "ABC 123 xyz", as blanks and letter case do not count. The
    // next two are whole SKUs. "camera" is only part of two names, so Enter adds nothing even
    // though suggestions were offered.
    for (const Case &c :
         {Case{QStringLiteral(" abc123XYZ "), QStringLiteral("Bullet Camera 5MP")},
          Case{QStringLiteral("8901234567891"), QStringLiteral("Keyboard")},
          Case{QStringLiteral("hd-3"), QStringLiteral("HDMI Cable 3m")}, Case{QStringLiteral("camera"), QString()}}) {
        added.clear();
        row->searchField()->setFocus();
        row->searchField()->clear();
        QTest::keyClicks(row->searchField(), c.typed);
        QTest::keyClick(row->searchField(), Qt::Key_Return);
        EXPECT_FALSE(row->suggestionPopup()->isVisible());
        if (c.selected.isEmpty()) {
            EXPECT_TRUE(added.isEmpty()) << c.typed.toStdString();
            // The text stays exactly as typed, so it can be corrected.
            EXPECT_EQ(row->searchField()->text(), c.typed);
            continue;
        }
        EXPECT_EQ(added, QStringList{c.selected}) << c.typed.toStdString();
        EXPECT_TRUE(row->isBusy());
        // Must come before the next case, since a busy row ignores further choices.
        finishAdding();
        EXPECT_FALSE(row->isBusy());
        EXPECT_EQ(row->searchField()->text(), QString());
    }
}

TEST_F(FastItemEntryRowTest, UpDownAndEnterPickTheHighlightedSuggestion)
{
    struct Case {
        QString typed;
        QList<Qt::Key> moves;
        QString picked;
    };
    // "cam" offers Dome Camera 2MP, then Bullet Camera 5MP.
    for (const Case &c :
         {Case{QStringLiteral("cam"), {Qt::Key_Down}, QStringLiteral("Dome Camera 2MP")},
          Case{QStringLiteral("cam"), {Qt::Key_Down, Qt::Key_Down}, QStringLiteral("Bullet Camera 5MP")},
          Case{QStringLiteral("cam"), {Qt::Key_Up}, QStringLiteral("Bullet Camera 5MP")},
          Case{QStringLiteral("cam"), {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, QStringLiteral("Dome Camera 2MP")}}) {
        added.clear();
        row->searchField()->setFocus();
        row->searchField()->clear();
        QTest::keyClicks(row->searchField(), c.typed);
        ASSERT_TRUE(row->suggestionPopup()->isVisible());
        for (Qt::Key key : c.moves)
            QTest::keyClick(row->searchField(), key);
        QTest::keyClick(row->searchField(), Qt::Key_Return);
        ASSERT_EQ(added, QStringList{c.picked}) << c.moves.size();
        // A picked suggestion puts the product's name in the search field while the add runs; the
        // field is emptied when the add has finished.
        EXPECT_EQ(row->searchField()->text(), c.picked);
        EXPECT_FALSE(row->suggestionPopup()->isVisible());
        finishAdding();
        EXPECT_EQ(row->searchField()->text(), QString());
    }
}

TEST_F(FastItemEntryRowTest, ClickPicksAndASecondChoiceWhileBusyIsIgnored)
{
    QTest::keyClicks(row->searchField(), QStringLiteral("camera"));
    QListView *list = row->suggestionPopup()->list();
    ASSERT_TRUE(list->isVisible());
    // Row 1 of the two cameras offered is the bullet camera.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(added, QStringList{QStringLiteral("Bullet Camera 5MP")});
    EXPECT_EQ(row->searchField()->text(), QStringLiteral("Bullet Camera 5MP"));
    EXPECT_TRUE(row->isBusy());
    EXPECT_FALSE(row->searchField()->isEnabled());

    // The add step must not be called again while the first add is still running, so the count
    // stays at one.
    row->select(catalogue().at(0));
    EXPECT_EQ(added.size(), 1);
    finishAdding();
    EXPECT_EQ(row->searchField()->text(), QString());
    // The same call counts once the row is free again.
    row->select(catalogue().at(0));
    EXPECT_EQ(added.size(), 2);
}

TEST_F(FastItemEntryRowTest, FailedAddKeepsTheTextForAnotherTry)
{
    QTest::keyClicks(row->searchField(), QStringLiteral("HD-3"));
    QTest::keyClick(row->searchField(), Qt::Key_Return);
    ASSERT_TRUE(row->isBusy());
    // The exception is set before the promise is finished, so the row sees an add that ended in
    // failure.
    pending->setException(std::make_exception_ptr(std::runtime_error("Not enough stock")));
    finishAdding();
    EXPECT_FALSE(row->isBusy());
    // After a success the field would be empty; here the typed code is kept, ready for another
    // Enter.
    EXPECT_EQ(row->searchField()->text(), QStringLiteral("HD-3"));
}

TEST_F(FastItemEntryRowTest, LinesAreNumberedAndTheBulkButtonFollowsTheState)
{
    // The position is the number the next line would get: 1 with no lines, 4 after three.
    EXPECT_EQ(row->positionText(), QStringLiteral("1"));
    EXPECT_FALSE(row->bulkButton()->isVisible());
    QStringList edits;
    QList<FastItemExistingRow> lines;
    for (int i = 0; i < 3; ++i) {
        FastItemExistingRow line;
        line.productName = QStringLiteral("Line %1").arg(i + 1);
        line.quantity = QStringLiteral("1");
        line.rate = QStringLiteral("10.00");
        line.warning = i == 1 ? QStringLiteral("1 unit without serial") : QString();
        // Holds its own copy of i, so each line reports its own index, while all of them write
        // into the one edits list.
        line.onQuantityEdited = [&edits, i](const QString &text) {
            edits.append(QStringLiteral("%1:%2").arg(i).arg(text));
        };
        lines.append(line);
    }
    row->setRows(lines);
    EXPECT_EQ(row->positionText(), QStringLiteral("4"));
    EntryLinesModel *model = row->linesModel();
    // The lines have a model of their own, which the fixture's tester does not watch.
    QAbstractItemModelTester linesTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("3"));
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("Line 2"));
    EXPECT_EQ(model->index(1, 1).data(PagedTableModel::RowRole).toMap().value(QStringLiteral("warning")).toString(),
              QStringLiteral("1 unit without serial"));
    // Column 3 holds the quantity and can be edited; column 2 cannot.
    EXPECT_TRUE(model->flags(model->index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
    // The third line has index 2, so its callback records "2:5", and no other line's callback may
    // run.
    model->setData(model->index(2, 3), QStringLiteral("5"));
    QApplication::processEvents();
    EXPECT_EQ(edits, QStringList{QStringLiteral("2:5")});

    int bulkRuns = 0;
    // The bulk button appears only once there is something for it to run.
    row->setOnBulkAdd([&bulkRuns] { ++bulkRuns; });
    EXPECT_TRUE(row->bulkButton()->isVisible());
    EXPECT_EQ(row->bulkButton()->text(), QStringLiteral("ADD ITEMS IN BULK"));
    QTest::mouseClick(row->bulkButton(), Qt::LeftButton);
    EXPECT_EQ(bulkRuns, 1);
    // A running add disables the bulk button, and finishing the add brings it back.
    row->select(catalogue().at(2));
    EXPECT_FALSE(row->bulkButton()->isEnabled());
    finishAdding();
    EXPECT_TRUE(row->bulkButton()->isEnabled());
    row->setEntryEnabled(false);
    EXPECT_FALSE(row->bulkButton()->isEnabled());
    EXPECT_FALSE(row->searchField()->isEnabled());
}

TEST_F(FastItemEntryRowTest, UnitUnderTheNameIsChosenInTheTable)
{
    QStringList units;
    FastItemExistingRow line;
    line.productName = QStringLiteral("LAN Cable");
    line.unit = QStringLiteral("METER");
    // Only this line is told about a chosen unit; the router below has a unit but no callback.
    line.onUnitChosen = [&units](const QString &unit) { units.append(unit); };
    FastItemExistingRow fixed;
    fixed.productName = QStringLiteral("Router");
    fixed.unit = QStringLiteral("NOS");
    row->setRows({line, fixed});
    EntryLinesTable *table = row->linesTable();
    ASSERT_TRUE(test::layoutSettled(table));
    // The row needs more height than the header because the unit stands under the name.
    EXPECT_GT(table->rowHeight(0), table->horizontalHeader()->height());

    // The router is clicked first and the LAN cable last; the field found afterwards must be the
    // cable's, which its METER shows.
    for (int r : {1, 0}) {
        const QRect cell = table->visualRect(table->model()->index(r, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
    }
    auto *field = table->viewport()->findChild<ProductUnitField *>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->current(), QStringLiteral("METER"));
    // Emitted by hand, because QComboBox sends activated only for a choice made by the user, not
    // for an index set in code.
    Q_EMIT field->choice()->activated(field->choice()->findText(QStringLiteral("KG")));
    QApplication::processEvents();
    EXPECT_EQ(units, QStringList{QStringLiteral("KG")});
}

TEST_F(FastItemEntryRowTest, ANarrowHostScrollsTheLinesSidewaysWithoutCoveringTheEntryRow)
{
    // Hosted like the job card sheet: a scrolling page taller than its view,
    // so the row gets only the height it asks for.
    for (const int width : {1400, 700}) {
        QScrollArea host;
        host.setWidgetResizable(true);
        auto *body = new QWidget;
        auto *layout = new QVBoxLayout(body);
        // No product is chosen in this test, so the add step is never called and an empty future
        // will do.
        auto *narrow = new FastItemEntryRow(
            lookup.get(), [](const Product &) { return QFuture<void>(); }, {}, body);
        layout->addWidget(narrow);
        auto *below = new QWidget(body);
        // Taller than the 500 pixels of the host, so the page scrolls at both widths.
        below->setMinimumHeight(900);
        layout->addWidget(below);
        host.setWidget(body);
        host.resize(width, 500);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Lines arriving after the row is shown, as a page's first read does.
        FastItemExistingRow line;
        line.productName = QStringLiteral("NVR 8 channel");
        line.warning = QStringLiteral("Serial: NVR-8C-A1");
        line.quantity = QStringLiteral("1");
        line.rate = QStringLiteral("4500.00");
        narrow->setRows({line, line});
        QLineEdit *search = narrow->searchField();
        // The lines' table grows the row after the show: read once the
        // scrolling page has taken in its new size.
        ASSERT_TRUE(test::layoutSettled(narrow->linesTable())) << width;
        ASSERT_TRUE(test::layoutSettled(search)) << width;
        // At 1400 pixels the table fits into the view; at 700 it is wider than the view, which
        // leaves the rest to be reached by scrolling.
        EXPECT_EQ(narrow->linesTable()->width() > host.viewport()->width(), width == 700) << width;
        // If the lines or the edge of the view cut off a strip along one side of the search field,
        // its visible part would be smaller than the field itself.
        EXPECT_EQ(search->visibleRegion().boundingRect(), search->rect()) << width;
    }
}

} // namespace
} // namespace erp
