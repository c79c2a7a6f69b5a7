/*
 * Drives the billing page with keys, clicks and dialog answers, then checks the form, the messages
 * and the stored rows. BillingPageTest holds the shared steps, and BillingClockTest adds a fixed
 * clock so that old bills can be dated before or after today. The answer to a modal dialog is
 * registered before the step that raises it. A successful save resets the form and puts the
 * preview on top of the stack, so a test that bills again goes back first.
 */
#include "billing_fixture.h"

#include "models/sales/bill_figures.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/modal_dialog_driver.h"
#include "widgets/entry/bulk_product_picker.h"
#include "widgets/entry/customer_choice_dialog.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/fast_labour_entry_row.h"
#include "widgets/entry/gst_item_editor.h"
#include "widgets/entry/serial_choice_model.h"
#include "widgets/entry/serial_stock_picker.h"
#include "widgets/entry/suggestion_popup.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace erp::test {
namespace {

// typeCustomer, typeLabour, pick and clickSave look for their widgets under `page`, so open() has
// to come before them. confirmSerials only registers an answer, and so it stands before the pick
// that raises the picker.
class BillingPageTest : public BillingFixture {
protected:
    // Typing fills the fields without choosing a stored customer, which is why a mobile already
    // held under another name brings up the chooser on save.
    void typeCustomer(const QString &name, const QString &mobile)
    {
        typeInto(test::child<CustomerEntryFields>(page, "customer-fields")->nameField(), name);
        typeInto(test::child<CustomerEntryFields>(page, "customer-fields")->mobileField(), mobile);
    }
    // Fills the entry row but does not press its add button. A save takes a filled row in as a
    // line by itself, so a test needs the button only when it wants the line on the bill before
    // saving. An empty `gst` means no rate was given, which is not the same as a rate of 0.
    void typeLabour(const QString &description, const QString &quantity, const QString &rate, const QString &hsn,
                    const QString &gst)
    {
        FastLabourEntryRow *row = test::child<FastLabourEntryRow>(page, "labour-table");
        typeInto(row->description(), description);
        typeInto(row->quantity(), quantity);
        typeInto(row->rate(), rate);
        typeInto(row->hsn(), hsn);
        typeInto(row->gst(), gst);
    }
    // Chooses the product in the item table and lets the table settle, as
    // between two choices of a user.
    void pick(qint64 productId)
    {
        // The product is read from the database again for each pick, so it carries the stock that
        // earlier saves have left.
        test::child<FastItemEntryRow>(page, "item-table")->select(product(productId));
        // A failed ASSERT leaves only this helper: the test is marked as failed but goes on with
        // its next line.
        ASSERT_TRUE(test::drainEvents());
    }
    void clickSave() { QTest::mouseClick(test::child<QPushButton>(page, "save-bill"), Qt::LeftButton); }
    // Runs `act` on the next serial picker once its list holds `rows` serials.
    // The picker is met in the first pass of its own event loop, as on a busy
    // machine: its list view has not yet asked the model for any row, and
    // reading a row the model has not fetched reads past its end.
    void onSerialPicker(int rows, std::function<void(SerialStockPicker *)> act)
    {
        onNextModalDialog<SerialStockPicker>(
            window.get(),
            [rows, act](SerialStockPicker *picker) {
                SerialChoiceModel *model = picker->choices();
                // Waiting here lets the list view ask the model for its rows, so `act` can read
                // any row below `rows`.
                if (!erp::test::eventually([model, rows] { return model->rowCount() >= rows; })) {
                    // The failure is recorded without leaving at once, because the picker still
                    // has to be closed: left open, its modal loop would keep the test from going
                    // on.
                    ADD_FAILURE() << "the serial picker listed " << model->rowCount() << " serials, fewer than "
                                  << rows;
                    picker->reject();
                    return;
                }
                act(picker);
            },
            0);
    }
    // Ticks the serials at these rows (when not ticked) and confirms.
    void confirmSerials(const QList<int> &rows)
    {
        // The highest row wanted decides how many must be listed: {1} needs 2 rows, {0} needs 1.
        // An empty list is handled apart, since max_element would then return the end, which must
        // not be read.
        const int needed = rows.isEmpty() ? 0 : *std::max_element(rows.cbegin(), rows.cend()) + 1;
        onSerialPicker(needed, [rows](SerialStockPicker *picker) {
            SerialChoiceModel *model = picker->choices();
            for (const int row : rows) {
                // The model keeps its choice by serial id, not by row, so the row is turned into
                // an id first. toggle() flips the tick, and calling it on a serial that is already
                // chosen would take it out.
                const qint64 id = model->rowAt(row).value(QStringLiteral("id")).toLongLong();
                if (!model->chosenIds().contains(id))
                    model->toggle(id);
            }
            QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        });
    }
    qint64 count(const QString &sql) { return db->scalar(sql).toLongLong(); }
};

// The computer's clock as the session reads it, and the last bill's day.
class BillingClockTest : public BillingPageTest {
protected:
    // The cases below are dated against this day, 30 March 2027 at 10:00.
    static QDateTime today() { return QDateTime(QDate(2027, 3, 30), QTime(10, 0)); }
    void SetUp() override
    {
        BillingPageTest::SetUp();
        // Replaces the session that the base SetUp made, keeping its store. The new session needs
        // its own sign-in, and both steps must come before open(), which builds the page on
        // *session.
        session = makeSession(store, [] { return today(); });
        signInAdmin();
    }
    void addBillDated(const QString &date)
    {
        // The number comes from the count of bills already there, so the bills of one test differ:
        // GST-7, then GST-8, then GST-9.
        insert(
            *db, QStringLiteral("bills"),
            map({{"bill_number", QStringLiteral("GST-%1").arg(count(QStringLiteral("SELECT COUNT(*) FROM bills")) + 7)},
                 {"bill_type", QStringLiteral("GST")},
                 {"bill_date", date},
                 {"branch", QStringLiteral("Head Office")},
                 {"grand_total", 100.0},
                 {"balance_amount", 100.0}}));
    }
    // Stored dates are written year first, but the message shows them day first: 2027-04-05 reads
    // 05-04-2027.
    static QString warning(const char *lastBill)
    {
        return QStringLiteral("The computer's date is earlier than your last bill (%1). Check the date before billing.")
            .arg(QString::fromLatin1(lastBill));
    }
};

TEST_F(BillingClockTest, TheFormSaysOnceThatTheDateIsBehindTheLastBillAndStillBills)
{
    // The latest day, 5 April, is put in the middle, so neither the first nor the last row added
    // gives the right answer. One date has a time and the others have none, and both forms must
    // compare by day.
    addBillDated(QStringLiteral("2027-04-02T18:30:00.000"));
    addBillDated(QStringLiteral("2027-04-05"));
    addBillDated(QStringLiteral("2026-12-01"));
    open();
    ASSERT_TRUE(eventually([this] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), warning("05-04-2027"));
    // It is a notice and not an error: the bill below is still saved.
    EXPECT_FALSE(snackIsError());

    typeLabour(QStringLiteral("Fitting"), QStringLiteral("1"), QStringLiteral("200"), QStringLiteral("9987"),
               QStringLiteral("18"));
    typeCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876501234"));
    clickSave();
    // Only the end of the message is checked, because the bills added above have numbers of their
    // own and affect the one in front.
    EXPECT_TRUE(snack().endsWith(QStringLiteral("saved successfully"))) << snack().toStdString();
    // The bill keeps the clock's day and is not moved up to the last bill's. The pattern allows
    // for a time stored after the day.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE bill_date LIKE '2027-03-30%'")), 1);

    // Back on the form for the next bill, nothing is said again.
    ASSERT_TRUE(stack->back());
    ASSERT_EQ(stack->top(), page);
    ASSERT_TRUE(drainEvents());
    // Compared with the warning and not with an empty text, since the message of the save may
    // still be showing.
    EXPECT_NE(snack(), warning("05-04-2027"));
}

TEST_F(BillingClockTest, ADateUpToADayBehindOrAheadSaysNothing)
{
    // Calendar days count, not hours. From 30 March, a last bill on the 31st at 23:59 is one day
    // ahead and says nothing, while one eleven minutes later, on 1 April at 00:10, is two days
    // ahead and warns. A last bill from a year before is the ordinary case and is silent too.
    const struct {
        const char *lastBill;
        const char *shown;
    } cases[] = {
        {"2027-03-31T23:59:00.000", nullptr},      {"2027-03-30", nullptr},      {"2026-04-01", nullptr},
        {"2027-04-01T00:10:00.000", "01-04-2027"}, {"2028-01-15", "15-01-2028"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lastBill);
        // With the table emptied, the one bill added next is the last bill of this case.
        erp::test::execute(*db, QStringLiteral("DELETE FROM bills"));
        addBillDated(QString::fromLatin1(c.lastBill));
        open();
        // A message that must not come cannot be waited for, so the page is given time to settle
        // before the silent cases are read.
        ASSERT_TRUE(layoutSettled(window.get()));
        if (c.shown) {
            ASSERT_TRUE(eventually([this] { return !snack().isEmpty(); }));
            EXPECT_EQ(snack(), warning(c.shown));
        } else {
            EXPECT_EQ(snack(), QString());
        }
        ASSERT_TRUE(stack->back());
        // The bar belongs to the stack, which outlives the page, so this case's warning could
        // otherwise be taken for the next one's.
        if (SnackBar *bar = SnackBar::current(stack))
            bar->hide();
    }
}

TEST_F(BillingPageTest, OpensWithBothBillTypesAndAPendingNumber)
{
    open();
    ASSERT_FALSE(page->isLoading());
    EXPECT_EQ(test::child<QRadioButton>(page, "GST")->text(), QStringLiteral("GST Bill"));
    EXPECT_EQ(test::child<QRadioButton>(page, "NON_GST")->text(), QStringLiteral("Bill"));
    EXPECT_TRUE(test::child<QRadioButton>(page, "GST")->isChecked());
    // The two numbers are looked for among all label texts of the page, and the same list then
    // serves the check for the money mark.
    QStringList notes;
    for (QLabel *label : page->findChildren<QLabel *>())
        notes.append(label->text());
    EXPECT_TRUE(notes.contains(QStringLiteral("GST-00001")));
    EXPECT_TRUE(notes.contains(QStringLiteral("BILL-00001")));
    // The numbers under the two types tell what a save would take; the bill itself has none until
    // it is saved.
    EXPECT_EQ(test::child<QLabel>(page, "bill-number")->text(), QStringLiteral("Will be generated on Save"));
    // One money mark on the screen: "Rs." is the printed bill's.
    for (const QString &note : notes)
        EXPECT_FALSE(note.contains(QStringLiteral("Rs."))) << note.toStdString();
    EXPECT_EQ(test::child<QLineEdit>(page, "invoice-date")->text(),
              session->now().toString(QStringLiteral("dd-MM-yyyy")));
    EXPECT_EQ(test::child<QComboBox>(page, "branch")->currentText(), QStringLiteral("Head Office"));
    EXPECT_TRUE(test::child<QLabel>(page, QStringLiteral("CGST"))->isVisible());
    // A radio button answers a click only on its mark and its text. The default click goes to the
    // centre, which in a wide button can lie beyond both, so a point near the left edge is used.
    QTest::mouseClick(test::child<QRadioButton>(page, "NON_GST"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(page->billType(), QStringLiteral("NON_GST"));
    // The tax row is hidden and not removed, so it can still be found by name on a plain bill.
    EXPECT_FALSE(test::child<QLabel>(page, QStringLiteral("CGST"))->isVisible());
}

TEST_F(BillingPageTest, DatePickerSetsTheDayAtMidnightAndCancelKeepsIt)
{
    open();
    const QDateTime before = page->billDate();
    // Registered first, since the click on the date field opens the dialog. The first dialog is
    // refused and the second accepted, each with its own handler.
    onDialog<QDialog>([](QDialog *dialog) { dialog->reject(); });
    QTest::mouseClick(test::child<QLineEdit>(page, "invoice-date"), Qt::LeftButton);
    EXPECT_EQ(page->billDate(), before);

    onDialog<QDialog>([](QDialog *dialog) {
        dialog->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 3, 31));
        dialog->accept();
    });
    QTest::mouseClick(test::child<QLineEdit>(page, "invoice-date"), Qt::LeftButton);
    // A chosen day is kept as its midnight, whatever time the form held before, and the field
    // shows the day first.
    EXPECT_EQ(page->billDate(), QDateTime(QDate(2026, 3, 31), QTime(0, 0)));
    EXPECT_EQ(test::child<QLineEdit>(page, "invoice-date")->text(), QStringLiteral("31-03-2026"));
}

TEST_F(BillingPageTest, SameProductTwiceGrowsOneLineAndReopensThePickerWithTheFirstSerial)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 3, 118, 18);
    const qint64 first = addSerial(camera, QStringLiteral("DC-1"));
    addSerial(camera, QStringLiteral("DC-2"));
    addSerial(camera, QStringLiteral("DC-3"));
    open();

    // Row 0 is the serial that was added first, DC-1, as the check on `first` below confirms.
    confirmSerials({0});
    pick(camera);
    ASSERT_EQ(page->items().size(), 1);
    EXPECT_EQ(page->serialSelections().value(camera), QList<qint64>{first});

    QList<qint64> preselected;
    // Two rows are enough here: row 0 should come already ticked and row 1 is the one to add. The
    // ticks are copied before anything is toggled, so they show what the page passed in.
    onSerialPicker(2, [&preselected](SerialStockPicker *picker) {
        preselected = picker->choices()->chosenIds();
        const qint64 second = picker->choices()->rowAt(1).value(QStringLiteral("id")).toLongLong();
        picker->choices()->toggle(second);
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    });
    pick(camera);
    EXPECT_EQ(preselected, QList<qint64>{first});
    ASSERT_EQ(page->items().size(), 1);
    // The second pick raises the quantity from 1 to 2 and adds no second line, and the serials
    // grow with it, one for each unit.
    EXPECT_EQ(page->items().first().quantity, 2);
    EXPECT_EQ(page->serialSelections().value(camera).size(), 2);
    EXPECT_EQ(test::child<FastItemEntryRow>(page, "item-table")->linesModel()->rowCount(), 1);
    // Two at 118 make 236. The price includes 18 percent GST, so 236 / 1.18 = 200 is the subtotal
    // and the remaining 36 is the tax.
    EXPECT_EQ(test::child<QLabel>(page, QStringLiteral("Grand Total"))->text(), QStringLiteral("₹236.00"));
    EXPECT_EQ(test::child<QLabel>(page, QStringLiteral("Subtotal"))->text(), QStringLiteral("₹200.00"));
    EXPECT_EQ(test::child<QLabel>(page, QStringLiteral("GST Total"))->text(), QStringLiteral("₹36.00"));
}

TEST_F(BillingPageTest, TypedSerialNumberFindsItsProductAndAClickAddsIt)
{
    const qint64 router = addProduct(QStringLiteral("WiFi Router"), 4, 1180, 18);
    const qint64 purchase = insert(
        *db, QStringLiteral("purchase_bills"),
        map({{"purchase_number", QStringLiteral("PUR-00001")}, {"purchase_date", QStringLiteral("2026-04-01")}}));
    // The number is stored only with the purchase, not as a serial in stock. The search therefore
    // has to look through purchases, and the product is added without a serial picker.
    insert(*db, QStringLiteral("purchase_items"),
           map({{"purchase_bill_id", purchase},
                {"product_id", router},
                {"product_name", QStringLiteral("WiFi Router")},
                {"serial_number", QStringLiteral("RT-5531")}}));
    open();
    QLineEdit *search = test::child<FastItemEntryRow>(page, "item-table")->searchField();
    search->setFocus();
    // Typed in small letters and cut short: "rt-55" has to find RT-5531.
    QTest::keyClicks(search, QStringLiteral("rt-55"));
    QListView *list = test::child<FastItemEntryRow>(page, "item-table")->suggestionPopup()->list();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->model()->rowCount(), 1);
    // An item view takes its mouse events on the viewport, and visualRect() gives the row's place
    // in the viewport's own coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    // The line may come after the click has returned. Once it is there, the events are drained as
    // well, so that a second line added by the same click would show in the count.
    ASSERT_TRUE(test::eventually([this] { return !page->items().isEmpty(); })) << "the suggestion added no line";
    ASSERT_TRUE(test::drainEvents());
    ASSERT_EQ(page->items().size(), 1);
    EXPECT_EQ(page->items().first().product.id, router);
    // The rate is the sale price with GST in it, so one router makes a grand total of 1180 with
    // nothing put on top.
    EXPECT_DOUBLE_EQ(page->items().first().rate, 1180);
    EXPECT_EQ(test::child<QLabel>(page, QStringLiteral("Grand Total"))->text(), QStringLiteral("₹1180.00"));
}

TEST_F(BillingPageTest, StockShortagesStopTheAdd)
{
    const qint64 empty = addProduct(QStringLiteral("Empty Shelf"), 0, 50, 18);
    open();
    // No picker answer is registered: with a stock of 0 the refusal comes before any serial is
    // asked for.
    pick(empty);
    EXPECT_TRUE(page->items().isEmpty());
    EXPECT_EQ(snack(), QStringLiteral("Could not select stock: Not enough stock for Empty Shelf. Available: 0."));
    // A refused pick has to end the choosing state as well as leave the bill without a line.
    EXPECT_FALSE(page->isChoosingStock());
}

TEST_F(BillingPageTest, BulkAddStopsAtTheProductShortOfStock)
{
    const qint64 a = addProduct(QStringLiteral("Cable A"), 5, 10, 18);
    const qint64 b = addProduct(QStringLiteral("Cable B"), 1, 10, 18);
    const qint64 c = addProduct(QStringLiteral("Cable C"), 5, 10, 18);
    open();
    onDialog<BulkProductPicker>([](BulkProductPicker *picker) {
        // Newest first: C, B, A.
        for (int row = 0; row < 3; ++row)
            picker->toggle(row);
        // Row 1 is asked for 2 while its stock is 1; the other two rows keep the quantity they
        // were given when ticked.
        picker->typeQuantity(1, QStringLiteral("2")); // B, short by one
        QTest::mouseClick(picker->addButton(), Qt::LeftButton);
    });
    QTest::mouseClick(test::child<FastItemEntryRow>(page, "item-table")->bulkButton(), Qt::LeftButton);
    // The products are added in the order listed. C goes in, B is refused and ends the run, so A
    // is not added although it has 5 in stock. What was added before the refusal stays on the
    // bill.
    ASSERT_EQ(page->items().size(), 1);
    EXPECT_EQ(page->items().first().product.id, c);
    EXPECT_EQ(snack(), QStringLiteral("Could not select stock: Not enough stock for Cable B. Available: 1."));
    // Only C's id is compared; the casts keep the compiler from warning about the other two.
    static_cast<void>(a);
    static_cast<void>(b);
}

TEST_F(BillingPageTest, QuantityEditClearsSerialsAndSaveReopensThePicker)
{
    const qint64 camera = addProduct(QStringLiteral("Bullet Camera"), 3, 118, 18);
    addSerial(camera, QStringLiteral("BC-1"));
    addSerial(camera, QStringLiteral("BC-2"));
    addSerial(camera, QStringLiteral("BC-3"));
    open();
    confirmSerials({0});
    pick(camera);
    ASSERT_EQ(page->serialSelections().value(camera).size(), 1);

    EntryLinesModel *lines = test::child<FastItemEntryRow>(page, "item-table")->linesModel();
    // Column 3 is the quantity. It is written through the model here, while the test after this
    // one types it into the cell.
    lines->setData(lines->index(0, 3), QStringLiteral("2"), Qt::EditRole);
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(page->items().first().quantity, 2);
    // One serial does not cover a quantity of 2, so the line is left without a confirmed choice
    // and the save has to ask again.
    EXPECT_FALSE(page->serialSelections().contains(camera));

    typeCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876501234"));
    bool pickerOpened = false;
    // Refusing the picker must stop the save: no bill is stored, and the saving state ends so that
    // the form can be used again.
    onDialog<SerialStockPicker>([&pickerOpened](SerialStockPicker *picker) {
        pickerOpened = true;
        picker->reject();
    });
    clickSave();
    EXPECT_TRUE(pickerOpened);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);
    EXPECT_FALSE(page->isSaving());

    // The stock is 3, so 9 is out of range and the line keeps its 2. The quantity is read after
    // the events are drained, when a late change would have arrived.
    lines->setData(lines->index(0, 3), QStringLiteral("9"), Qt::EditRole);
    EXPECT_TRUE(test::eventually([this] { return snack() == QStringLiteral("Quantity must be 1 to 3"); }))
        << snack().toStdString();
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(page->items().first().quantity, 2);
}

// A serial chosen for a line stays chosen when its Qty is raised by keys:
// the picker that completes the choice opens with it ticked, and the bill
// sells it with the one added.
TEST_F(BillingPageTest, RaisingQtyByKeysKeepsTheChosenSerialTicked)
{
    const qint64 camera = addProduct(QStringLiteral("Turret Camera"), 3, 118, 18);
    addSerial(camera, QStringLiteral("TC-1"));
    const qint64 second = addSerial(camera, QStringLiteral("TC-2"));
    addSerial(camera, QStringLiteral("TC-3"));
    open();
    // The middle serial is chosen on purpose: if the picker merely ticked the first rows by
    // itself, the check on `ticked` would fail.
    confirmSerials({1});
    pick(camera);
    ASSERT_EQ(page->serialSelections().value(camera), QList<qint64>{second});

    // The Qty cell is open for typing once the line is added (the offscreen
    // platform hands activation back to the window only when asked).
    window->activateWindow();
    ASSERT_TRUE(test::eventually([this] { return window->isActiveWindow(); }));
    // The application has no focus widget while its window is inactive, so the activation is
    // waited for first and the cell's editor after it.
    ASSERT_TRUE(test::eventually([] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; }));
    QWidget *quantity = QApplication::focusWidget();
    // Selecting all makes the 2 replace the 1 in the cell. Typed behind it, the text would read
    // 12, which is more than the stock of 3.
    QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(quantity, QStringLiteral("2"));
    QTest::keyClick(quantity, Qt::Key_Return);
    ASSERT_TRUE(test::eventually([this] { return page->items().first().quantity == 2; }));
    ASSERT_TRUE(test::drainEvents());

    typeCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876501234"));
    QString summary;
    QList<qint64> ticked;
    // All three rows are awaited because row 2 is read below. The locals are captured by
    // reference, which holds because the handler runs before this test ends, during the save.
    onSerialPicker(3, [&](SerialStockPicker *picker) {
        // Read before anything is toggled: one serial kept from before, and two needed by the new
        // quantity.
        summary = test::child<QLabel>(picker, "serial-summary")->text();
        ticked = picker->choices()->chosenIds();
        const qint64 third = picker->choices()->rowAt(2).value(QStringLiteral("id")).toLongLong();
        if (!picker->choices()->chosenIds().contains(third))
            picker->choices()->toggle(third);
        // Two ticked confirm; anything else leaves the bill unsaved.
        if (picker->confirmButton()->isEnabled())
            QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        else
            picker->reject();
    });
    clickSave();
    EXPECT_EQ(summary, QStringLiteral("Selected 1 of 2"));
    EXPECT_EQ(ticked, QList<qint64>{second});
    ASSERT_TRUE(test::eventually([this] { return count(QStringLiteral("SELECT COUNT(*) FROM bills")) == 1; }));
    // Two are sold in all, and the next check finds both of them among TC-2 and TC-3, so TC-1 is
    // still in stock.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM product_serials WHERE status = 'SOLD'")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM product_serials WHERE status = 'SOLD' AND "
                                   "serial_number IN ('TC-2', 'TC-3')")),
              2);
}

TEST_F(BillingPageTest, RefusalsLeaveTheFormAsItWas)
{
    // This camera has no serials, so the pick below adds its line without a picker.
    const qint64 camera = addProduct(QStringLiteral("Plain Camera"), 5, 118, 18);
    open();
    QTest::mouseClick(test::child<QRadioButton>(page, "NON_GST"), Qt::LeftButton, {}, QPoint(5, 5));
    // The blank GST rate is accepted while the bill is a plain one.
    typeLabour(QStringLiteral("Wiring"), QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("9987"), QString());
    QTest::mouseClick(test::child<FastLabourEntryRow>(page, "labour-table")->addButton(), Qt::LeftButton);
    ASSERT_EQ(page->labourItems().size(), 1);
    pick(camera);
    typeCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876501234"));

    // The same line now fails: on a GST bill a rate is required, and a blank does not pass for the
    // 0 that the message allows.
    QTest::mouseClick(test::child<QRadioButton>(page, "GST"), Qt::LeftButton, {}, QPoint(5, 5));
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Wiring: Enter a GST rate between 0 and 100 for every GST invoice item (0 is "
                                      "allowed)."));

    struct Case {
        const char *name;
        QString received;
        QString message;
    };
    // Grand total 118 + 100 = 218.
    const QList<Case> cases{
        {"paisa over", QStringLiteral("218.01"), QStringLiteral("Received payment cannot be greater than bill total")}};
    // Back to the plain type, where the labour line is valid again and the received payment is the
    // one thing left to refuse.
    QTest::mouseClick(test::child<QRadioButton>(page, "NON_GST"), Qt::LeftButton, {}, QPoint(5, 5));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        typeInto(test::child<QLineEdit>(page, "received-payment"), c.received);
        clickSave();
        EXPECT_EQ(snack(), c.message);
    }
    // After both refusals the lines, the customer and even the refused amount are still in place,
    // so the user can correct one field and save again.
    EXPECT_EQ(page->items().size(), 1);
    EXPECT_EQ(page->labourItems().size(), 1);
    EXPECT_EQ(page->customerController()->name(), QStringLiteral("Asha Devi"));
    EXPECT_EQ(test::child<QLineEdit>(page, "received-payment")->text(), QStringLiteral("218.01"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);

    // A payment equal to the total is allowed: 218 of 218 leaves a balance of 0 and marks the bill
    // paid.
    typeInto(test::child<QLineEdit>(page, "received-payment"), QStringLiteral("218"));
    clickSave();
    // The refused saves used up no number, so the first stored bill is still number 1.
    EXPECT_EQ(snack(), QStringLiteral("Bill BILL-00001 saved successfully"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT payment_status FROM bills")).toString(), QStringLiteral("PAID"));
    EXPECT_DOUBLE_EQ(db->scalar(QStringLiteral("SELECT balance_amount FROM bills")).toDouble(), 0.0);
}

TEST_F(BillingPageTest, LabourRateSetInTheGstEditorLetsTheSaveThrough)
{
    open();
    QTest::mouseClick(test::child<QRadioButton>(page, "NON_GST"), Qt::LeftButton, {}, QPoint(5, 5));
    // HSN and GST rate are both left blank, which a plain bill accepts.
    typeLabour(QStringLiteral("Wiring"), QStringLiteral("2"), QStringLiteral("118"), QString(), QString());
    QTest::mouseClick(test::child<FastLabourEntryRow>(page, "labour-table")->addButton(), Qt::LeftButton);
    typeCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876501234"));
    QTest::mouseClick(test::child<QRadioButton>(page, "GST"), Qt::LeftButton, {}, QPoint(5, 5));
    clickSave();
    // Both fields are missing, and the HSN is the one asked for first.
    EXPECT_EQ(snack(), QStringLiteral("Wiring: Enter HSN/SAC for every GST invoice item."));

    onDialog<GstItemEditor>([](GstItemEditor *editor) {
        editor->hsnField()->setText(QStringLiteral("9987"));
        editor->gstField()->setText(QStringLiteral("18"));
        editor->apply();
    });
    // Opens the editor on the first labour line; the handler above fills in what was left out.
    page->editLabourGst(0);
    // The line records that a rate was entered, apart from its value, which is how a typed 0 can
    // differ from a blank.
    ASSERT_TRUE(page->labourItems().first().gstEntered);
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Bill GST-00001 saved successfully"));
    // Two at 118 make 236 with the tax included: 236 / 1.18 = 200 is taxable and 36 is GST. The
    // line's rate is read as including GST, although the rate was set only later.
    EXPECT_DOUBLE_EQ(db->scalar(QStringLiteral("SELECT gst_total FROM bills")).toDouble(), 36);
    EXPECT_DOUBLE_EQ(db->scalar(QStringLiteral("SELECT taxable_amount FROM bill_items")).toDouble(), 200);
}

TEST_F(BillingPageTest, TakenMobileOpensTheChooserAndTheNextSaveSaves)
{
    const qint64 meena = addCustomer(QStringLiteral("Meena Stores"), QStringLiteral("9876543210"));
    open();
    typeLabour(QStringLiteral("Site visit"), QStringLiteral("1"), QStringLiteral("500"), QStringLiteral("9987"),
               QStringLiteral("18"));
    typeCustomer(QStringLiteral("Another Name"), QStringLiteral("9876543210"));
    clickSave();
    // The chooser is found after the click has returned, so it does not hold up the save as the
    // serial picker does, and no handler is registered for it.
    auto *chooser = page->findChild<CustomerChoiceDialog *>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);
    // The labour was only typed into the entry row; the stopped save has already made it a line,
    // and there must be exactly one.
    EXPECT_EQ(page->labourItems().size(), 1);
    // The one stored customer with this mobile. Choosing does not save by itself: the bill needs a
    // second click.
    chooser->choose(0);
    ASSERT_TRUE(page->customerController()->isChosen());
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Bill GST-00001 saved successfully"));
    // The bill goes to the stored customer, and the name typed at first is given up.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT customer_id FROM bills")).toLongLong(), meena);
}

TEST_F(BillingPageTest, SavedBillIsStoredPreviewedAndThePageReloads)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 3, 118, 18);
    addSerial(camera, QStringLiteral("DC-1"));
    addSerial(camera, QStringLiteral("DC-2"));
    open();
    confirmSerials({0});
    pick(camera);
    // Labour may have a part quantity: 1.5 at 200 makes 300, GST included.
    typeLabour(QStringLiteral("Fitting"), QStringLiteral("1.5"), QStringLiteral("200"), QStringLiteral("9987"),
               QStringLiteral("18"));
    typeCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876501234"));
    typeInto(test::child<QLineEdit>(page, "received-payment"), QStringLiteral("100"));
    test::child<QComboBox>(page, "payment-mode")->setCurrentText(QStringLiteral("UPI"));
    clickSave();

    EXPECT_EQ(snack(), QStringLiteral("Bill GST-00001 saved successfully"));
    EXPECT_FALSE(snackIsError());
    // Set by the factory in the fixture, so a value here shows that the save asked for a preview.
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(stack->top(), preview);
    EXPECT_EQ(preview->title(), QStringLiteral("Bill Preview - GST-00001"));

    const Row bill = db->rawQuery(QStringLiteral("SELECT * FROM bills")).value(0);
    EXPECT_EQ(bill.value(QStringLiteral("bill_number")).toString(), QStringLiteral("GST-00001"));
    // 118 for the camera and 300 for the labour make 418. With 100 received, the bill is paid in
    // part.
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("grand_total")).toDouble(), 418);
    EXPECT_EQ(bill.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PARTIAL"));
    EXPECT_EQ(bill.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("UPI"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bill_items")), 2);
    EXPECT_DOUBLE_EQ(
        db->scalar(QStringLiteral("SELECT quantity FROM bill_items WHERE item_type = 'Service'")).toDouble(), 1.5);
    // One of three was sold, and the same save marked its serial as sold, so the count and the
    // serials move together.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {camera}).toLongLong(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM product_serials WHERE status = 'SOLD'")), 1);
    // The 100 received is stored as a payment of its own, with a receipt number.
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT receipt_number FROM customer_payments"))
                    .toString()
                    .startsWith(QStringLiteral("REC-")));

    // The form was reset at once.
    EXPECT_TRUE(page->items().isEmpty());
    EXPECT_TRUE(page->labourItems().isEmpty());
    // The form is emptied while the preview is still on top, so going back finds it ready.
    EXPECT_EQ(test::child<QLineEdit>(page, "received-payment")->text(), QStringLiteral("0"));
    EXPECT_EQ(test::child<QComboBox>(page, "payment-mode")->currentText(), QStringLiteral("Cash"));

    ASSERT_TRUE(stack->back());
    EXPECT_EQ(stack->top(), page);
    // Leaving the preview returns to the form, which stays open and hands nothing back.
    EXPECT_EQ(results, 0);
    // Reloaded: the sold stock shows in the next pick.
    onDialog<SerialStockPicker>([](SerialStockPicker *picker) { picker->reject(); });
    // DC-2 is still available, so the picker comes up again; refusing it leaves the one saved bill
    // as it was.
    pick(camera);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 1);
}

TEST_F(BillingPageTest, TheLabourQuantityStartsAtOneAndIsOneAgainAfterEachAdd)
{
    open();
    // On a plain bill the rows below can do without an HSN and a GST rate.
    QTest::mouseClick(test::child<QRadioButton>(page, "NON_GST"), Qt::LeftButton, {}, QPoint(5, 5));
    auto *quantity = test::child<QLineEdit>(page, "fast-labour-quantity");
    auto *description = test::child<QLineEdit>(page, "fast-labour-description");
    auto *rate = test::child<QLineEdit>(page, "fast-labour-rate");
    ASSERT_NE(quantity, nullptr);
    EXPECT_EQ(quantity->text(), QStringLiteral("1"));
    EXPECT_EQ(rate->text(), QStringLiteral("0"));

    // Description, then straight to the rate and Enter: the untouched "1" counts.
    for (const QString &job : {QStringLiteral("Wiring"), QStringLiteral("Site visit")}) {
        typeInto(description, job);
        typeInto(rate, QStringLiteral("250"));
        // Enter in the rate field adds the line. The second round depends on the first having put
        // the quantity back to 1, since the test never types it.
        QTest::keyClick(rate, Qt::Key_Return);
        EXPECT_NE(snack(), QStringLiteral("Please enter a valid labour quantity"));
        EXPECT_EQ(quantity->text(), QStringLiteral("1"));
    }
    ASSERT_EQ(page->labourItems().size(), 2);
    EXPECT_DOUBLE_EQ(page->labourItems().at(0).quantity, 1.0);
    EXPECT_DOUBLE_EQ(page->labourItems().at(1).quantity, 1.0);
    // Two jobs of 1 at 250 each; a quantity lost in either round would make the total smaller.
    EXPECT_EQ(test::child<QLabel>(page, QStringLiteral("Grand Total"))->text(), QStringLiteral("₹500.00"));
}

TEST_F(BillingPageTest, BackFromThePreviewByKeyOrArrowLeavesTheFormReadyForTheNextBill)
{
    open();
    QCoreApplication::processEvents();
    auto *pageArrow = test::child<QToolButton>(page, "app-bar-back");
    ASSERT_NE(pageArrow, nullptr);
    EXPECT_TRUE(pageArrow->isVisible());

    struct Way {
        const char *name;
        std::function<void()> back;
    };
    // The focus widget and `preview` are looked up when a way is run, not when the list is made;
    // at this point no preview exists yet.
    const QList<Way> ways{
        {"Escape", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"Alt+Left", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier); }},
        {"the arrow", [this] { QTest::mouseClick(test::child<QToolButton>(preview, "app-bar-back"), Qt::LeftButton); }},
    };
    int bills = 0;
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // Each round uses the entry row as the last save left it, with the bill type still GST and
        // the quantity not typed.
        typeInto(test::child<QLineEdit>(page, "fast-labour-description"), QStringLiteral("Service"));
        typeInto(test::child<QLineEdit>(page, "fast-labour-rate"), QStringLiteral("300"));
        typeInto(test::child<QLineEdit>(page, "fast-labour-hsn"), QStringLiteral("9987"));
        typeInto(test::child<QLineEdit>(page, "fast-labour-gst"), QStringLiteral("18"));
        typeCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876501234"));
        clickSave();
        ++bills;
        ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), bills);
        ASSERT_EQ(stack->top(), preview);
        // Lets the preview be laid out and take the focus before its arrow and the focus widget
        // are checked.
        QCoreApplication::processEvents();
        auto *arrow = test::child<QToolButton>(preview, "app-bar-back");
        ASSERT_NE(arrow, nullptr);
        EXPECT_TRUE(arrow->isVisible());
        // Two of the three ways send a key to this widget, and sending one to null would crash the
        // test.
        ASSERT_NE(QApplication::focusWidget(), nullptr);

        way.back();
        ASSERT_EQ(stack->top(), page);
        // Whichever way was used, it closed the preview only: the form is on top and has handed
        // nothing back.
        EXPECT_EQ(results, 0);
        EXPECT_TRUE(page->labourItems().isEmpty());
        EXPECT_EQ(test::child<QLabel>(page, "bill-number")->text(), BillingPage::kNumberPending);
        // The closed preview may be waiting for its deferred deletion, which ordinary event
        // processing can leave pending. Carrying it out here means the next round finds one
        // preview only, and the pointer is cleared because its page is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        preview = nullptr;
    }
    // Three saves give three numbers in a row, with none skipped by going back.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT GROUP_CONCAT(bill_number) FROM bills")).toString(),
              QStringLiteral("GST-00001,GST-00002,GST-00003"));
}

TEST_F(BillingPageTest, EachBillTypeShowsTheNumberItsNextSaveTakes)
{
    // Years of bills above a counter that lags, and a counter ahead of the
    // plain bills in use; a cancelled bill keeps its number taken.
    const auto bill = [this](const QString &number, const QString &type, const QString &status) {
        insert(*db, QStringLiteral("bills"),
               map({{"bill_number", number},
                    {"bill_type", type},
                    {"customer_name", QStringLiteral("Old Customer")},
                    {"bill_date", QStringLiteral("2025-03-01T10:00:00.000")},
                    {"grand_total", 100.0},
                    {"bill_status", status}}));
    };
    // The highest GST number in use belongs to a cancelled bill. With 166251 taken and the counter
    // at 12, the next number is 166252.
    bill(QStringLiteral("GST-166250"), QStringLiteral("GST"), QStringLiteral("ACTIVE"));
    bill(QStringLiteral("GST-166251"), QStringLiteral("GST"), QStringLiteral("CANCELLED"));
    bill(QStringLiteral("BILL-00007"), QStringLiteral("NON_GST"), QStringLiteral("ACTIVE"));
    // For plain bills the counter is the higher one: 7 is in use and the counter stands at 420, so
    // the next number is 421. In both cases the number follows the larger of the two.
    execute(*db, QStringLiteral("UPDATE bill_counters SET gst_number = 12, non_gst_number = 420 WHERE id = 1"));

    // The number under each choice of the "Billing Type" card, as the user reads it.
    const auto shown = [this](const QString &prefix) {
        // The matches are joined with commas, so a number shown twice in the card fails the
        // comparison, just as a missing one does.
        QStringList numbers;
        const QRegularExpression pattern(QLatin1Char('^') + prefix + QStringLiteral("-[0-9]+$"));
        for (QLabel *label : test::child<QFrame>(page, "billing-type-card")->findChildren<QLabel *>()) {
            if (pattern.match(label->text()).hasMatch())
                numbers.append(label->text());
        }
        return numbers.join(QLatin1Char(','));
    };
    open();
    struct Case {
        const char *type;
        const char *gstShown;
        const char *plainShown;
        const char *saved;
    };
    // Each save moves only its own type on. Saving GST-166252 makes the GST choice show 166253
    // while the plain one stays at 421; saving BILL-00421 then moves the plain one to 422 and
    // leaves GST where it was.
    const Case cases[] = {
        {"GST", "GST-166252", "BILL-00421", "GST-166252"},
        {"NON_GST", "GST-166253", "BILL-00421", "BILL-00421"},
        {"GST", "GST-166253", "BILL-00422", "GST-166253"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.saved);
        ASSERT_EQ(stack->top(), page);
        // From the second round on, these are read after going back from a save, so the form must
        // have fetched its numbers again.
        EXPECT_EQ(shown(QStringLiteral("GST")), QString::fromLatin1(c.gstShown));
        EXPECT_EQ(shown(QStringLiteral("BILL")), QString::fromLatin1(c.plainShown));
        QTest::mouseClick(test::child<QRadioButton>(page, c.type), Qt::LeftButton, {}, QPoint(5, 5));
        typeLabour(QStringLiteral("Service"), QStringLiteral("1"), QStringLiteral("300"), QStringLiteral("9987"),
                   QStringLiteral("18"));
        typeCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876501234"));
        clickSave();
        EXPECT_EQ(snack(), QStringLiteral("Bill %1 saved successfully").arg(QString::fromLatin1(c.saved)));
        // The older bills are in the table too, so the newest row is read by its id.
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT bill_number FROM bills ORDER BY id DESC LIMIT 1")).toString(),
                  QString::fromLatin1(c.saved));
        ASSERT_EQ(stack->top(), preview);
        ASSERT_TRUE(stack->back());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        preview = nullptr;
    }
}

TEST_F(BillingPageTest, OpenedForACustomerReturnsTheSavedBill)
{
    const qint64 meena = addCustomer(QStringLiteral("Meena Stores"), QStringLiteral("9876543210"));
    const qint64 cable = addProduct(QStringLiteral("Cable"), 10, 50, 18);
    BillingPageInputs inputs;
    // Only the id is given; the page looks up the customer itself and treats it as chosen, so
    // nothing has to be typed before the save.
    inputs.initialCustomer = map({{"customer_id", meena}});
    // The given rate of 60 wins over the sale price of 50. Product 9999 does not exist and is left
    // out without stopping the others, and the service becomes a labour line.
    inputs.initialItems = {
        map({{"item_type", QStringLiteral("Product")}, {"product_id", cable}, {"quantity", 2}, {"rate", 60.0}}),
        map({{"item_type", QStringLiteral("Product")}, {"product_id", 9999}, {"quantity", 1}}),
        map({{"item_type", QStringLiteral("Service")},
             {"product_name", QStringLiteral("Fitting")},
             {"quantity", 1},
             {"rate", 100.0},
             {"hsn_code", QStringLiteral("9987")},
             {"gst_percentage", 18}})};
    // The page turns this spelling into the NON_GST that it stores with the bill.
    inputs.billType = QStringLiteral("Non-GST");
    open(inputs);
    EXPECT_EQ(page->billType(), QStringLiteral("NON_GST"));
    EXPECT_TRUE(test::child<QRadioButton>(page, "NON_GST")->isChecked());
    ASSERT_EQ(page->items().size(), 1);
    EXPECT_DOUBLE_EQ(page->items().first().rate, 60.0);
    ASSERT_EQ(page->labourItems().size(), 1);
    EXPECT_TRUE(page->customerController()->isChosen());

    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Bill BILL-00001 saved successfully"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT bill_type FROM bills")).toString(), QStringLiteral("NON_GST"));
    // Opened for a customer, the page does not wait for another bill: leaving the preview closes
    // it too and hands the saved bill back.
    ASSERT_TRUE(stack->back());
    ASSERT_TRUE(test::eventually([this] { return results > 0; })) << "the page handed back no result";
    // Drained before the exact count is checked, so that a second hand-back would be noticed.
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(results, 1);
    ASSERT_TRUE(lastResult.has_value());
    EXPECT_EQ(lastResult->toMap().value(QStringLiteral("bill_number")).toString(), QStringLiteral("BILL-00001"));
    // Only the home page is left on the stack.
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace
} // namespace erp::test
