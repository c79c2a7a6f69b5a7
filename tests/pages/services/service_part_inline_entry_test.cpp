/*
 * Runs ServicePartInlineEntry against a job card in a database: a test books parts, opens the
 * widget, types or clicks as a user would, then compares the widget's texts with the stored part
 * row, the product's stock and the count of refreshes asked of the host. A typed edit reaches the
 * row only once kWritePauseMs has passed, so tests that type wait for the write, mostly through
 * writesSettled(), before they read the row. Parts are booked before the widget is opened, and
 * dialog handlers are registered before the click that raises the dialog. Stock figures follow
 * from the opening stock less what the card's lines have reserved.
 */
#include "pages/services/job_card_controls_fixture.h"
#include "support/event_wait.h"

#include "pages/services/service_part_inline_entry.h"
#include "support/live_refresh_wait.h"
#include "widgets/entry/bulk_product_picker.h"
#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/entry_lines_table.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/lookup_list_model.h"
#include "widgets/entry/row_actions_delegate.h"
#include "widgets/entry/serial_stock_picker.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace erp::test {
namespace {

class ServicePartInlineEntryTest : public JobCardControlsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the card and the product are created with its
        // helpers.
        JobCardControlsTest::SetUp();
        card = newCard();
        // With 20 in stock, a disk line of 12 leaves 8. The 100.0 is the rate a line gets when
        // nothing else sets one, as the bulk pick shows.
        disk = addStockProduct(QStringLiteral("Hard disk 1TB"), 20, 100.0);
    }

    // Each call overwrites `entry`, so a test that opens the widget twice deletes the first one
    // before the second call. Passing false gives the locked form of the widget.
    ServicePartInlineEntry *open(bool editable = true)
    {
        entry = new ServicePartInlineEntry(*session, *db, card, editable, refresher(), window.get());
        layout->addWidget(entry);
        // Delivers the posted layout and show events, so that fields and table cells have their
        // places before a test types or clicks.
        QApplication::processEvents();
        return entry;
    }

    // Clicks a line's close button in the table, as the user does.
    void clickRemove(qint64 partId)
    {
        EntryLinesTable *table = entry->entryRow()->linesTable();
        // The position in partIds() serves as the table row, so both must list the lines in the
        // same order. An id that is not on the card gives -1, and with it an invalid index and an
        // empty cell.
        const int row = static_cast<int>(entry->partIds().indexOf(partId));
        const QRect cell = table->visualRect(table->model()->index(row, 7));
        // visualRect() answers in viewport coordinates and an item view takes its mouse events
        // there, so the click goes to the viewport and not to the table itself.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, RowActionsDelegate::actionCentre(cell, 0));
    }

    // Picks the named products in the bulk picker and adds them.
    void pickInBulk(const QStringList &names)
    {
        // Registered before the button is clicked, so that the handler is in place when the picker
        // shows. `names` is captured by copy because the handler must not depend on the caller's
        // list still being alive.
        onDialog<BulkProductPicker>([names](BulkProductPicker *picker) {
            LookupListModel *model = picker->productModel();
            // The picker can show before its products have loaded on a busy machine.
            const auto listed = [model, names] {
                // Counts matching rows, not distinct names: for three names, three matching rows
                // must be listed. Product names in a test therefore need to be unique.
                int found = 0;
                for (int row = 0; row < model->rowCount(); ++row)
                    found += names.contains(model->rowAt(row).value(QStringLiteral("name")).toString()) ? 1 : 0;
                return found >= names.size();
            };
            // ADD_FAILURE does not return, so the handler still goes on to press the add button
            // and does not leave at once with the picker open.
            if (!erp::test::eventually(listed))
                ADD_FAILURE() << "the bulk picker did not list every product asked for";
            // The order of `names` decides only the order of the toggles. The new lines come out
            // in the picker's own order, as the test with three products shows.
            for (const QString &name : names) {
                for (int row = 0; row < model->rowCount(); ++row) {
                    if (model->rowAt(row).value(QStringLiteral("name")).toString() == name)
                        picker->toggle(row);
                }
            }
            picker->addButton()->click();
        });
        entry->entryRow()->bulkButton()->click();
    }

    // Every line's write pause has run out (its write done) and the event
    // queue is quiet: what a typed edit leads to has happened.
    bool writesSettled() const
    {
        const auto pausing = [this] { return ownTimerRunning(entry, ServicePartInlineEntry::kWritePauseMs); };
        // The first drain lets queued events start their pause, the wait sees it end, and the
        // second drain delivers what the write led to. The last check catches a pause that this
        // second drain started. The result is false on a timeout, which is why callers assert it.
        return drainEvents() && eventually([&pausing] { return !pausing(); }) && drainEvents() && !pausing();
    }

    qint64 card = 0;
    qint64 disk = 0;
    // Null until a test opens the widget. Tests that must see the widget's destruction delete it
    // themselves.
    ServicePartInlineEntry *entry = nullptr;
};

// Two keystrokes within one pause must lead to a single write of the final value, while the amount
// on screen follows without waiting.
TEST_F(ServicePartInlineEntryTest, QuickRetypeWritesOnceWithTheLastQuantityWhileTheAmountFollowsAtOnce)
{
    const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 1, 100.0);
    open();
    QLineEdit *quantity = entry->quantityField(part);
    ASSERT_NE(quantity, nullptr);

    retype(quantity, QStringLiteral("1"));
    // Started before the key is sent, so the measured time is never shorter than the time the
    // pause has really run. If it is still below kWritePauseMs after the reads, the pause cannot
    // have ended before them.
    QElapsedTimer sinceKeystroke;
    sinceKeystroke.start();
    // Appended to the "1" already in the field, this makes 12, and 12 × 100.00 gives the ₹1200.00
    // expected at once.
    QTest::keyClicks(quantity, QStringLiteral("2"));
    EXPECT_EQ(entry->amountText(part), QStringLiteral("₹1200.00"));
    ASSERT_TRUE(drainEvents());
    const qint64 storedQuantity = partRow(part).value(QStringLiteral("quantity")).toLongLong();
    const qint64 storedStock = stockOf(disk);
    // Nothing is written while the write pause runs (a machine too slow to
    // read within it proves nothing either way).
    if (sinceKeystroke.elapsed() < ServicePartInlineEntry::kWritePauseMs) {
        EXPECT_EQ(storedQuantity, 1);
        EXPECT_EQ(storedStock, 19);
    }

    ASSERT_TRUE(writesSettled());
    const Row stored = partRow(part);
    EXPECT_EQ(stored.value(QStringLiteral("quantity")).toLongLong(), 12);
    EXPECT_EQ(stored.value(QStringLiteral("reserved_quantity")).toLongLong(), 12);
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("amount")).toDouble(), 1200.0);
    // The line's reservation grew from 1 to 12, so stock goes from 19 to 8.
    EXPECT_EQ(stockOf(disk), 8);
    // One refresh stands for one write: had the "1" and the "12" been written separately, there
    // would be two.
    EXPECT_EQ(refreshes, 1);
    // The line's field stayed through the write and the reload.
    EXPECT_EQ(entry->quantityField(part), quantity);
    EXPECT_EQ(quantity->text(), QStringLiteral("12"));
    EXPECT_TRUE(quantity->hasFocus());
}

// Checks that each line has a pause of its own: typing in one line must neither delay nor hurry
// the write of the other.
TEST_F(ServicePartInlineEntryTest, LinesTypedAlternatelyEachWriteAPauseAfterTheirOwnLastKeystroke)
{
    const qint64 camera = addStockProduct(QStringLiteral("Dome camera"), 10, 900.0);
    const qint64 first = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 1, 100.0);
    const qint64 second = bookPart(card, camera, QStringLiteral("Dome camera"), 1, 900.0);

    QElapsedTimer clock;
    QHash<qint64, qint64> writtenAt;
    QList<qint64> order;
    auto watch = [&] {
        for (qint64 part : {first, second}) {
            const qint64 stored = partRow(part).value(QStringLiteral("quantity")).toLongLong();
            // Both lines are booked with quantity 1, so any other value means a write has
            // happened. Only the first write of a line is recorded, so an early write of the first
            // line's 2 would show up as a wrong time and a wrong order.
            if (stored != 1 && !writtenAt.contains(part)) {
                writtenAt.insert(part, clock.elapsed());
                order.append(part);
            }
        }
    };
    // Each write is seen as it asks for its refresh, in the order written.
    const std::function<void()> counted = refresher();
    // Built here and not through open(), because the refresh callback has to look at the rows
    // before it passes the call on to the counting one.
    entry = new ServicePartInlineEntry(
        *session, *db, card, true,
        [&counted, &watch] {
            watch();
            counted();
        },
        window.get());
    layout->addWidget(entry);
    QApplication::processEvents();

    // The user's own pace between the lines: a gap well inside the write
    // pause (kWritePauseMs), so that each line's write is still waiting when
    // the other is typed.
    constexpr int kTypingGapMs = ServicePartInlineEntry::kWritePauseMs / 4;
    clock.start();
    retype(entry->quantityField(first), QStringLiteral("2"));
    QTest::qWait(kTypingGapMs);
    // Each time is taken just before the typing, so the distance to the write can only come out
    // longer than the true pause, never shorter.
    const qint64 secondTyped = clock.elapsed();
    retype(entry->quantityField(second), QStringLiteral("3"));
    QTest::qWait(kTypingGapMs);
    const qint64 firstLastTyped = clock.elapsed();
    retype(entry->quantityField(first), QStringLiteral("4"));
    ASSERT_TRUE(writesSettled());

    // With a pause of P, the first line is typed at 0 and again at about P/2, the second at about
    // P/4. The second is thus due at about 5P/4 and the first at about 3P/2.
    ASSERT_EQ(order, (QList<qint64>{second, first}));
    EXPECT_GE(writtenAt.value(second) - secondTyped, ServicePartInlineEntry::kWritePauseMs);
    EXPECT_GE(writtenAt.value(first) - firstLastTyped, ServicePartInlineEntry::kWritePauseMs);
    EXPECT_EQ(partRow(first).value(QStringLiteral("quantity")).toLongLong(), 4);
    EXPECT_EQ(partRow(second).value(QStringLiteral("quantity")).toLongLong(), 3);
    EXPECT_EQ(stockOf(disk), 16);
    EXPECT_EQ(stockOf(camera), 7);
    // Two writes for three edits: the first line's 2 was replaced by 4 before its pause ran out.
    EXPECT_EQ(refreshes, 2);
    // Its refresh watches this test's locals.
    delete entry;
    entry = nullptr;
}

// Input that gives no usable number must leave no pending edit and keep the amount at 2 × 100.00,
// whatever the field shows meanwhile.
TEST_F(ServicePartInlineEntryTest, UnusableQuantitiesAndRatesQueueNothing)
{
    const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 2, 100.0);
    open();
    struct Case {
        const char *field;
        QString text;
    };
    // Quantities cover zero, negative, non-numeric and empty text. For the rate, "inf" is a case
    // of its own, since a plain conversion to double can accept it as a number.
    const QList<Case> cases{{"quantity", QStringLiteral("0")},   {"quantity", QStringLiteral("-2")},
                            {"quantity", QStringLiteral("abc")}, {"quantity", QString()},
                            {"rate", QStringLiteral("abc")},     {"rate", QStringLiteral(".")},
                            {"rate", QStringLiteral("inf")}};
    for (const Case &item : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(item.field), item.text).toStdString());
        QLineEdit *field = QString::fromLatin1(item.field) == QLatin1String("quantity") ? entry->quantityField(part)
                                                                                        : entry->rateField(part);
        retype(field, item.text);
        EXPECT_FALSE(entry->hasPendingEdit(part));
        EXPECT_EQ(entry->amountText(part), QStringLiteral("₹200.00"));
    }
    // Waiting here gives a wrongly queued edit the time to be written, so that the unchanged row
    // and the zero refreshes below mean something.
    ASSERT_TRUE(writesSettled());
    const Row stored = partRow(part);
    EXPECT_EQ(stored.value(QStringLiteral("quantity")).toLongLong(), 2);
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("rate")).toDouble(), 100.0);
    EXPECT_EQ(stockOf(disk), 18);
    EXPECT_EQ(refreshes, 0);
}

// Covers the three states of a line's note: a serial number, a shortage and nothing at all.
TEST_F(ServicePartInlineEntryTest, LineNotesShowSerialsAndStockShortage)
{
    const qint64 recorder = addStockProduct(QStringLiteral("NVR 8ch"), 2, 4500.0);
    const qint64 serialA = addSerial(recorder, QStringLiteral("NVR-A1"));
    addSerial(recorder, QStringLiteral("NVR-B2"));
    // The whole serial row is passed to the booking, which marks that serial as SOLD.
    const qint64 serialLine =
        bookPart(card, recorder, QStringLiteral("NVR 8ch"), 1, 4500.0,
                 {db->rawQuery(QStringLiteral("SELECT * FROM product_serials WHERE id = ?"), {serialA}).value(0)});
    // A quantity of 5 with 3 reserved gives the pending figure in the note, 5 - 3 = 2.
    const qint64 shortLine = addPartRow(card, disk, 5, 3);
    const qint64 growing = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 2, 100.0);
    open();

    EXPECT_EQ(serialStatus(serialA), QStringLiteral("SOLD"));
    EXPECT_EQ(entry->noteText(serialLine), QStringLiteral("Serial: NVR-A1"));
    // A line tied to a serial keeps its quantity fixed, while its rate can still be changed.
    EXPECT_FALSE(entry->quantityField(serialLine)->isEnabled());
    EXPECT_TRUE(entry->rateField(serialLine)->isEnabled());
    EXPECT_EQ(entry->noteText(shortLine), QStringLiteral("STOCK SHORTAGE • Required 5 • Reserved 3 • Pending 2"));
    EXPECT_EQ(entry->noteText(growing), QString());

    // A larger quantity still waiting for its write already shows as short.
    retype(entry->quantityField(growing), QStringLiteral("4"));
    // The note sets the typed 4 against the 2 still stored as reserved. Once the write has
    // reserved all 4, the shortage is gone and the note is empty again.
    EXPECT_EQ(entry->noteText(growing), QStringLiteral("STOCK SHORTAGE • Required 4 • Reserved 2 • Pending 2"));
    ASSERT_TRUE(writesSettled());
    EXPECT_EQ(entry->noteText(growing), QString());
    EXPECT_EQ(partRow(growing).value(QStringLiteral("reserved_quantity")).toLongLong(), 4);
}

// The two ways of adding differ: choosing a product in the search row raises the existing line,
// while the bulk picker starts a new one.
TEST_F(ServicePartInlineEntryTest, ChoosingAProductAlreadyOnTheCardRaisesItsLineWhileBulkAlwaysAddsLines)
{
    // Booked at 95.0, not at the product's 100.0, so that the merge can be seen to keep the line's
    // own rate.
    const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 1, 95.0);
    open();
    // productById() is dereferenced unchecked, which holds because SetUp() has created the disk.
    entry->entryRow()->select(*ProductSearchStore(*db).productById(disk));
    QApplication::processEvents();

    EXPECT_EQ(entry->partIds(), QList<qint64>{part});
    const Row merged = partRow(part);
    EXPECT_EQ(merged.value(QStringLiteral("quantity")).toLongLong(), 2);
    EXPECT_DOUBLE_EQ(merged.value(QStringLiteral("rate")).toDouble(), 95.0);
    EXPECT_EQ(stockOf(disk), 18);
    EXPECT_EQ(snack(), QStringLiteral("Hard disk 1TB added."));
    EXPECT_EQ(refreshes, 1);

    pickInBulk({QStringLiteral("Hard disk 1TB")});
    QApplication::processEvents();
    ASSERT_EQ(entry->partIds().size(), 2);
    // The new line stands after the old one and takes the product's rate of 100.0. Stock is now 20
    // - 2 - 1 = 17.
    const Row added = partRow(entry->partIds().at(1));
    EXPECT_EQ(added.value(QStringLiteral("quantity")).toLongLong(), 1);
    EXPECT_DOUBLE_EQ(added.value(QStringLiteral("rate")).toDouble(), 100.0);
    EXPECT_EQ(stockOf(disk), 17);
    EXPECT_EQ(refreshes, 2);
}

TEST_F(ServicePartInlineEntryTest, ANewLineTakesTheFocusAndTypingReplacesItsOne)
{
    open();
    // The focus starts in the search field, so finding it later in the quantity field proves that
    // it moved.
    entry->entryRow()->searchField()->setFocus();
    entry->entryRow()->select(*ProductSearchStore(*db).productById(disk));
    ASSERT_TRUE(eventually([this] { return entry->partIds().size() == 1; })) << "the chosen product added no line";
    const qint64 part = entry->partIds().first();
    QLineEdit *quantity = entry->quantityField(part);
    // The focus and the selection of the "1" come as the new line settles.
    ASSERT_EVENTUALLY(quantity->hasFocus(), erp::test::kGenerousWaitMs);
    ASSERT_EVENTUALLY_EQ(quantity->selectedText(), QStringLiteral("1"), erp::test::kGenerousWaitMs);
    EXPECT_TRUE(entry->entryRow()->searchField()->text().isEmpty());

    // The selected "1" is replaced by the key, giving "3". Without the selection the field would
    // hold "1" and "3" together.
    QTest::keyClicks(quantity, QStringLiteral("3"));
    EXPECT_EQ(quantity->text(), QStringLiteral("3"));
    ASSERT_EVENTUALLY_EQ(partRow(part).value(QStringLiteral("quantity")).toLongLong(), 3, erp::test::kGenerousWaitMs);
    EXPECT_EQ(stockOf(disk), 17);
}

TEST_F(ServicePartInlineEntryTest, CancellingTheThirdPicksSerialsKeepsTheFirstTwoLines)
{
    // The picker lists newest first: the router, the camera, then the disk,
    // whose two serials make the user choose.
    const qint64 serialA = addSerial(disk, QStringLiteral("HD-A1"));
    const qint64 serialB = addSerial(disk, QStringLiteral("HD-B2"));
    const qint64 camera = addStockProduct(QStringLiteral("Dome camera"), 10, 900.0);
    const qint64 router = addStockProduct(QStringLiteral("Wifi router"), 5, 1500.0);
    open();
    bool serialsAsked = false;
    // This handler must be waiting before the bulk pick begins, since the serial question comes up
    // while the picked products are being added.
    onDialog<SerialStockPicker>([&serialsAsked](SerialStockPicker *picker) {
        serialsAsked = true;
        picker->reject();
    });
    pickInBulk({QStringLiteral("Hard disk 1TB"), QStringLiteral("Dome camera"), QStringLiteral("Wifi router")});
    QApplication::processEvents();

    EXPECT_TRUE(serialsAsked);
    ASSERT_EQ(entry->partIds().size(), 2);
    QList<qint64> products;
    for (qint64 part : entry->partIds())
        products.append(partRow(part).value(QStringLiteral("product_id")).toLongLong());
    EXPECT_EQ(products, (QList<qint64>{router, camera}));
    EXPECT_EQ(stockOf(router), 4);
    EXPECT_EQ(stockOf(camera), 9);
    // Cancelling books nothing for the disk: its stock stays whole and both serials stay
    // available.
    EXPECT_EQ(stockOf(disk), 20);
    EXPECT_EQ(serialStatus(serialA), QStringLiteral("AVAILABLE"));
    EXPECT_EQ(serialStatus(serialB), QStringLiteral("AVAILABLE"));
    // The batch asks for one refresh, although two lines were booked before it was cut short.
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(entry->isBusy());
}

TEST_F(ServicePartInlineEntryTest, RemovingALineWithAnUnwrittenEditDiscardsTheEdit)
{
    const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 2, 100.0);
    open();
    retype(entry->quantityField(part), QStringLiteral("6"));
    // Makes sure that there is an unwritten edit when the line is removed. Otherwise the rest
    // would pass without testing the discard.
    ASSERT_TRUE(entry->hasPendingEdit(part));
    QString title;
    QString question;
    QStringList buttons;
    // The handler writes to this test's locals by reference, so the test waits for the title to be
    // filled before it goes on.
    onDialog<ConfirmDialog>([&](ConfirmDialog *dialog) {
        title = dialog->windowTitle();
        question = dialog->informativeText();
        buttons = {dialog->cancelButton()->text(), dialog->confirmButton()->text()};
        dialog->confirmButton()->click();
    });
    clickRemove(part);
    ASSERT_TRUE(eventually([&title] { return !title.isEmpty(); })) << "no question was asked";
    ASSERT_TRUE(writesSettled());

    EXPECT_EQ(title, QStringLiteral("Delete Spare Part?"));
    EXPECT_EQ(question, QStringLiteral("Remove \"Hard disk 1TB\" and return its reserved stock?"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("CANCEL"), QStringLiteral("DELETE")}));
    EXPECT_TRUE(partRow(part).isEmpty());
    EXPECT_TRUE(entry->partIds().isEmpty());
    // The 2 reserved units return to the 18 left in stock. The 6 that was typed never counted.
    EXPECT_EQ(stockOf(disk), 20);
    // The only refresh is the removal's own. A write of the discarded edit would have added
    // another.
    EXPECT_EQ(refreshes, 1);
}

// Refusing the question must not cost the user the typed value: the 3 is still written, leaving 20
// - 3 = 17.
TEST_F(ServicePartInlineEntryTest, CancellingTheRemovalKeepsTheLineAndItsEdit)
{
    const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 2, 100.0);
    open();
    retype(entry->quantityField(part), QStringLiteral("3"));
    bool asked = false;
    onDialog<ConfirmDialog>([&asked](ConfirmDialog *dialog) {
        asked = true;
        dialog->cancelButton()->click();
    });
    clickRemove(part);
    ASSERT_TRUE(eventually([&asked] { return asked; })) << "no question was asked";
    ASSERT_TRUE(writesSettled());

    EXPECT_EQ(partRow(part).value(QStringLiteral("quantity")).toLongLong(), 3);
    EXPECT_EQ(stockOf(disk), 17);
    EXPECT_EQ(entry->partIds(), QList<qint64>{part});
}

TEST_F(ServicePartInlineEntryTest, ClosingTheSheetSoonAfterAKeystrokeStillWritesIt)
{
    struct Case {
        const char *name;
        bool flushFirst;
    };
    // Both cases use the same card, and the first one's line stays on it. Stock is therefore
    // compared with stockBefore: 19 to 16 in the first round, 15 to 12 in the second.
    for (const Case &item : {Case{"the sheet flushes, then deletes", true}, Case{"the sheet only deletes", false}}) {
        SCOPED_TRACE(item.name);
        const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 1, 100.0);
        const qint64 stockBefore = stockOf(disk);
        open();
        retype(entry->rateField(part), QStringLiteral("150"));
        retype(entry->quantityField(part), QStringLiteral("4"));
        // Only the queued events are delivered, without waiting for the write pause, so that
        // closing is what has to bring the edits to the database.
        ASSERT_TRUE(drainEvents());
        if (item.flushFirst) {
            // The returned list holds the messages of failed writes, so an empty one means that
            // every edit was stored.
            EXPECT_TRUE(entry->flushPendingEdits().isEmpty());
        }
        // The row is read right after this with no event loop in between, so the destructor has to
        // finish the writing itself.
        delete entry;
        const Row stored = partRow(part);
        EXPECT_EQ(stored.value(QStringLiteral("quantity")).toLongLong(), 4);
        EXPECT_EQ(stored.value(QStringLiteral("reserved_quantity")).toLongLong(), 4);
        EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("rate")).toDouble(), 150.0);
        // Both edits must arrive together: 4 × 150.0 = 600.0.
        EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("amount")).toDouble(), 600.0);
        EXPECT_EQ(stockOf(disk), stockBefore - 3);
    }
}

TEST_F(ServicePartInlineEntryTest, ClosingHandsTheHostTheEditsThatCouldNotBeWritten)
{
    const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 2, 100.0);
    open();
    retype(entry->quantityField(part), QStringLiteral("5"));
    // Locked only after the typing, so the edit is already queued when the card begins to refuse
    // changes.
    lockCard(card);
    EXPECT_EQ(entry->flushPendingEdits(),
              QStringList{QStringLiteral("Could not update part quantity/rate: Bad state: Parts and Labour are locked "
                                         "while the Service Invoice is active. Cancel the invoice to reopen this Job "
                                         "Card.")});
    // The refused edit is dropped once it has been reported, leaving nothing pending for the
    // destructor.
    EXPECT_FALSE(entry->hasPendingEdit(part));
    delete entry;
    EXPECT_EQ(partRow(part).value(QStringLiteral("quantity")).toLongLong(), 2);
    EXPECT_EQ(stockOf(disk), 18);
}

TEST_F(ServicePartInlineEntryTest, ALockedCardOffersNoChange)
{
    const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 2, 100.0);
    open(false);
    EXPECT_TRUE(entry->entryRow()->bulkButton()->isHidden());
    EXPECT_FALSE(entry->entryRow()->searchField()->isEnabled());
    EXPECT_FALSE(entry->quantityField(part)->isEnabled());
    EXPECT_FALSE(entry->rateField(part)->isEnabled());
    bool asked = false;
    // The handler would confirm the removal, so a question raised by mistake would show both in
    // `asked` and in the missing line.
    onDialog<ConfirmDialog>([&asked](ConfirmDialog *dialog) {
        asked = true;
        dialog->confirmButton()->click();
    });
    clickRemove(part);
    ASSERT_TRUE(drainEvents());
    EXPECT_FALSE(asked);
    EXPECT_EQ(entry->partIds(), QList<qint64>{part});
    EXPECT_EQ(stockOf(disk), 18);
}

TEST_F(ServicePartInlineEntryTest, ARefusedWriteIsShownAndTheFieldsGoBackToTheStoredValues)
{
    const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 2, 100.0);
    open();
    // The widget was opened as editable and the card is locked behind it, so the field still
    // accepts typing and the refusal comes from the write.
    lockCard(card);
    retype(entry->quantityField(part), QStringLiteral("5"));
    ASSERT_TRUE(writesSettled());

    EXPECT_EQ(snack(), QStringLiteral("Could not update part quantity/rate: Bad state: Parts and Labour are locked "
                                      "while the Service Invoice is active. Cancel the invoice to reopen this Job "
                                      "Card."));
    EXPECT_TRUE(snackIsError());
    // Fields and amount fall back to the stored 2 × 100.00, and a refused write asks for no
    // refresh.
    EXPECT_EQ(entry->quantityField(part)->text(), QStringLiteral("2"));
    EXPECT_EQ(entry->amountText(part), QStringLiteral("₹200.00"));
    EXPECT_EQ(partRow(part).value(QStringLiteral("quantity")).toLongLong(), 2);
    EXPECT_EQ(stockOf(disk), 18);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(ServicePartInlineEntryTest, AFailingRefreshIsShownWithTheLeadInOfTheChange)
{
    open();
    // From here on the host's refresh fails with this text, which reaches the user behind the
    // lead-in for adding a product.
    refreshFailure = QStringLiteral("Sheet gone.");
    entry->entryRow()->select(*ProductSearchStore(*db).productById(disk));
    QApplication::processEvents();
    EXPECT_EQ(snack(), QStringLiteral("Could not add product: Bad state: Sheet gone."));
    // The booking itself stands and shows.
    ASSERT_EQ(entry->partIds().size(), 1);
    // The failure comes after the booking, so the line and its reservation remain: 20 - 1 = 19.
    EXPECT_EQ(stockOf(disk), 19);
    EXPECT_FALSE(entry->isBusy());
}

} // namespace
} // namespace erp::test
