/*
 * Types into the part, labour and login fields of the job card details sheet, presses its invoice
 * button, and checks that the screen and the database agree afterwards. Tests seed products, parts
 * and card states directly in the database, open the sheet, act on its widgets, and then compare
 * the totals on the sheet with the stored rows and the stock count. A changed part quantity is
 * written after a short pause, so a check has to wait for it or close the sheet, which writes it
 * at once. Order matters around loads: a signal spy is created just before the step whose reload
 * it should see, and a change made directly in the database shows on an open sheet only after a
 * reload.
 */
#include "pages/services/job_card_page_fixture.h"
#include "support/event_wait.h"

#include "database/service/service_job_card_part_store.h"
#include "pages/services/service_invoice_opener.h"
#include "pages/services/service_invoice_page.h"
#include "pages/services/service_job_card_credential_editor.h"
#include "pages/services/service_labour_inline_entry.h"
#include "pages/services/service_part_inline_entry.h"
#include "support/live_refresh_wait.h"
#include "widgets/entry/bulk_product_picker.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/fast_labour_entry_row.h"
#include "widgets/job_card_credential_input_fields.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

namespace erp {
namespace {

using Field = JobCardCredentialInputFields::Field;

// The details sheet with its part and labour entries, login editor and
// invoice button, driven as a user drives it over the workspace.
class JobCardSheetEntriesTest : public test::JobCardPageTest {
protected:
    // The workspace page needs the session, database and stack made by the base, so that runs
    // first.
    void SetUp() override
    {
        JobCardPageTest::SetUp();
        open();
    }

    // Stores a product and returns its id. The purchase price is set to half the sale price, so
    // 1500.0 gives a cost of 750.0. Tests pass the starting stock because they later check what is
    // left of it.
    qint64 stockProduct(const QString &name, const QString &barcode, qint64 stock, double price)
    {
        return test::insert(*db, QStringLiteral("products"),
                            test::map({{"name", name},
                                       {"barcode", barcode},
                                       {"stock", stock},
                                       {"purchase_price", price / 2},
                                       {"sale_price", price},
                                       {"gst_percentage", 18.0},
                                       {"hsn_code", QStringLiteral("8471")}}));
    }
    // A part booked with its stock, as an earlier visit to the sheet left it.
    qint64 bookPart(qint64 card, qint64 product, const QString &name, qint64 quantity, double rate)
    {
        // Goes through the store and not a plain insert, so the product's stock falls with the
        // booking: 10 in stock and a quantity of 1 leave 9. The amount has to match rate times
        // quantity, for example 2 at 100.0 giving 200.0, because the sheet's totals are compared
        // with it.
        return ServiceJobCardPartStore(*db).saveServiceJobCardPartWithStock(
            test::map({{"job_card_id", card},
                       {"product_id", product},
                       {"product_name", name},
                       {"quantity", quantity},
                       {"rate", rate},
                       {"amount", rate * static_cast<double>(quantity)},
                       {"cost_price", rate / 2},
                       {"created_at", QStringLiteral("2026-05-06T10:00:00.000")}}));
    }
    // Reads the stored line and not what the sheet shows. If there is no such line the result is
    // an empty row, whose values read as 0 in the checks.
    Row partRow(qint64 part) const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM service_job_card_parts WHERE id = ?"), {part}).value(0);
    }
    qint64 stockOf(qint64 product) const
    {
        return db->scalar(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {product}).toLongLong();
    }
    // Writes straight to the card's row, past the page and its sheet. That lets a test play
    // another user: an open sheet keeps its old view of the card until it is reloaded or tries to
    // write.
    void setCard(qint64 card, const QVariantMap &values)
    {
        test::update(*db, QStringLiteral("service_job_cards"), values, QStringLiteral("id = ?"), {card});
    }

    // A part line's write pause still runs somewhere on screen.
    static bool writePauseRunning()
    {
        // Searches all top-level windows and not just the current sheet, so an entry of a sheet
        // that was closed but still exists is found too. A timer is recognised by its interval,
        // the write pause.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            for (const ServicePartInlineEntry *entry : window->findChildren<ServicePartInlineEntry *>()) {
                if (test::ownTimerRunning(entry, ServicePartInlineEntry::kWritePauseMs))
                    return true;
            }
        }
        return false;
    }

    // The object name contains the card's id, so an entry belonging to another card is not picked
    // up by mistake. The result is null when the sheet has no such entry.
    static ServicePartInlineEntry *partEntry(ServiceJobCardDetailsSheet *sheet, qint64 card)
    {
        return sheet->findChild<ServicePartInlineEntry *>(QStringLiteral("part-entry-%1").arg(card));
    }
    static ServiceLabourInlineEntry *labourEntry(ServiceJobCardDetailsSheet *sheet, qint64 card)
    {
        return sheet->findChild<ServiceLabourInlineEntry *>(QStringLiteral("labour-entry-%1").arg(card));
    }
    // Looks up the named row first and the value label inside it second, because the label's name
    // does not say which total it belongs to. A missing row gives an empty string, which fails the
    // comparison without dereferencing null.
    static QString totalOf(ServiceJobCardDetailsSheet *sheet, const QString &name)
    {
        auto *row = sheet->findChild<QWidget *>(name);
        auto *value = row ? row->findChild<QLabel *>(QStringLiteral("total-value")) : nullptr;
        return value ? value->text() : QString();
    }
    static QString grandTotal(ServiceJobCardDetailsSheet *sheet)
    {
        auto *value = sheet->findChild<QLabel *>(QStringLiteral("grand-total-value"));
        return value ? value->text() : QString();
    }
    // Replaces a field's text as a user does: select all, then type.
    static void retype(QLineEdit *field, const QString &text)
    {
        // Selecting everything first matters: typing 3 into a field that holds 1 would otherwise
        // add a digit and not replace the quantity.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
};

TEST_F(JobCardSheetEntriesTest, APartScannedOnTheSheetIsBookedAndTheTotalsFollowEachChange)
{
    const qint64 card = jobCard(QStringLiteral("JC-101"), QStringLiteral("Work in Process"));
    // The numbers below follow from this product: 5 in stock at 1500.0 apiece.
    const qint64 disk = stockProduct(QStringLiteral("Hard disk 1TB"), QStringLiteral("HD1TB-01"), 5, 1500.0);
    ServiceJobCardDetailsSheet *sheet = openSheet(card);
    ASSERT_NE(sheet, nullptr);
    ServicePartInlineEntry *parts = partEntry(sheet, card);
    ServiceLabourInlineEntry *labour = labourEntry(sheet, card);
    ASSERT_NE(parts, nullptr);
    ASSERT_NE(labour, nullptr);
    EXPECT_EQ(grandTotal(sheet), QStringLiteral("\u20B90.00"));

    QLineEdit *search = parts->entryRow()->searchField();
    search->setFocus();
    // The barcode is typed and ended with Return, the way a keyboard-style scanner delivers it.
    QTest::keyClicks(search, QStringLiteral("HD1TB-01"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(erp::test::eventually([parts] { return parts->partIds().size() == 1; }));
    const qint64 part = parts->partIds().constFirst();
    EXPECT_EQ(partRow(part).value(QStringLiteral("quantity")).toLongLong(), 1);
    // One piece has left the stock, 5 - 1 = 4, as soon as the line exists and without the invoice
    // being made.
    EXPECT_EQ(stockOf(disk), 4);
    EXPECT_EQ(totalOf(sheet, QStringLiteral("parts-total")), QStringLiteral("\u20B91500.00"));
    EXPECT_EQ(grandTotal(sheet), QStringLiteral("\u20B91500.00"));

    // A typed quantity waits for the pause, then the stock and totals follow.
    retype(parts->quantityField(part), QStringLiteral("3"));
    // Polls the database and not the field, since the field shows 3 long before the write has
    // happened.
    ASSERT_TRUE(test::eventually([&] { return partRow(part).value(QStringLiteral("quantity")).toLongLong() == 3; }));
    // The stock follows the difference and not the whole new quantity: two more pieces go, 4 - 2 =
    // 2. The total becomes 3 x 1500 = 4500.
    EXPECT_EQ(stockOf(disk), 2);
    EXPECT_EQ(totalOf(sheet, QStringLiteral("parts-total")), QStringLiteral("\u20B94500.00"));

    FastLabourEntryRow *labourRow = labour->entryRow();
    retype(labourRow->description(), QStringLiteral("Camera fitting"));
    retype(labourRow->rate(), QStringLiteral("250.5"));
    QTest::mouseClick(labourRow->addButton(), Qt::LeftButton);
    // Checked without waiting, so the labour line has to be in place when the click returns,
    // unlike a part quantity with its pause.
    ASSERT_EQ(labour->labourIds().size(), 1);
    const Row fitting =
        db->rawQuery(QStringLiteral("SELECT * FROM service_job_card_labour WHERE job_card_id = ?"), {card}).value(0);
    EXPECT_EQ(fitting.value(QStringLiteral("description")).toString(), QStringLiteral("Camera fitting"));
    // The GST field was left alone, and the line's total equals the typed rate.
    EXPECT_DOUBLE_EQ(fitting.value(QStringLiteral("total")).toDouble(), 250.5);
    EXPECT_EQ(totalOf(sheet, QStringLiteral("labour-total")), QStringLiteral("\u20B9250.50"));
    // Parts and labour together: 4500.00 + 250.50 = 4750.50.
    EXPECT_EQ(grandTotal(sheet), QStringLiteral("\u20B94750.50"));
    // The sheet around the entries stayed as it was opened.
    EXPECT_EQ(page->openSheet(), sheet);
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(JobCardSheetEntriesTest, EnterInTheLabourGstFieldAddsTheLabourAndOpensNothingElse)
{
    const qint64 card = jobCard(QStringLiteral("JC-102"), QStringLiteral("Work in Process"));
    ServiceJobCardDetailsSheet *sheet = openSheet(card);
    ASSERT_NE(sheet, nullptr);
    // Keyboard focus takes effect in the active window, so the sheet is made active before the
    // test relies on where Return goes.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    ServiceLabourInlineEntry *labour = labourEntry(sheet, card);
    ASSERT_NE(labour, nullptr);
    FastLabourEntryRow *row = labour->entryRow();
    retype(row->description(), QStringLiteral("Camera fitting"));
    retype(row->rate(), QStringLiteral("250"));
    retype(row->gst(), QStringLiteral("18"));

    int bulkPickers = 0;
    // This watcher hopes to find nothing. Should the product picker open after all, it is counted
    // and dismissed, so the test fails on the count and does not hang in a modal dialog.
    onDialog<BulkProductPicker>([&bulkPickers](BulkProductPicker *picker) {
        ++bulkPickers;
        picker->reject();
    });
    // In a Qt dialog, Return in a line edit can also press the dialog's default button. This key
    // press therefore has to add the labour line and do nothing more.
    QTest::keyClick(row->gst(), Qt::Key_Return);
    ASSERT_TRUE(test::eventually([labour] { return !labour->labourIds().isEmpty(); })) << "Enter added no labour line";
    // Gives a picker that was merely queued the chance to appear before the count is checked.
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(bulkPickers, 0);
    ASSERT_EQ(labour->labourIds().size(), 1);
    // The typed 18 has to be stored with the line, so Return must not add the labour before the
    // GST field's own text is taken.
    EXPECT_DOUBLE_EQ(
        db->scalar(QStringLiteral("SELECT gst_percentage FROM service_job_card_labour WHERE job_card_id = ?"), {card})
            .toDouble(),
        18.0);
    EXPECT_TRUE(sheet->isVisible());
    // No button of the sheet answers Enter for a field.
    for (const QPushButton *button : sheet->findChildren<QPushButton *>())
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
}

TEST_F(JobCardSheetEntriesTest, ThePartAndLabourTablesFitInsideTheSheet)
{
    const qint64 card = jobCard(QStringLiteral("JC-103"), QStringLiteral("Work in Process"));
    const qint64 disk = stockProduct(QStringLiteral("Hard disk 1TB"), QStringLiteral("HD1TB-01"), 5, 1500.0);
    // A booked part puts a line into the parts table, so its width is measured with content in it.
    bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 1, 1500.0);
    ServiceJobCardDetailsSheet *sheet = openSheet(card);
    ASSERT_NE(sheet, nullptr);
    // Lets pending layout events run, since the geometry read below is not final before them.
    QCoreApplication::processEvents();
    // The two entries have different classes, and the casts give the list one common type to loop
    // over.
    for (QWidget *entry :
         {static_cast<QWidget *>(partEntry(sheet, card)), static_cast<QWidget *>(labourEntry(sheet, card))}) {
        ASSERT_NE(entry, nullptr);
        SCOPED_TRACE(entry->objectName().toStdString());
        auto *table = entry->findChild<QTableView *>();
        ASSERT_NE(table, nullptr);
        QScrollArea *area = nullptr;
        // Climbs from the table to the nearest QScrollArea around it. It starts at the parent,
        // because the table's own scrolling is not what is being checked.
        for (QWidget *at = table->parentWidget(); at && !area; at = at->parentWidget())
            area = qobject_cast<QScrollArea *>(at);
        ASSERT_NE(area, nullptr);
        // No sideways scrolling: every column is inside what the sheet shows.
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        // Translates the table into the viewport's coordinates. mapTo() requires the viewport to
        // be an ancestor of the table, which the climb above has established.
        const QRect onViewport(table->mapTo(area->viewport(), QPoint(0, 0)), table->size());
        EXPECT_TRUE(area->viewport()->rect().contains(onViewport))
            << onViewport.right() << " > " << area->viewport()->width();
        // Fitting the viewport would not be enough if the viewport itself reached past the sheet,
        // so the table is measured against the sheet as well.
        const QRect onSheet(table->mapTo(sheet, QPoint(0, 0)), table->size());
        EXPECT_LE(onSheet.right(), sheet->width());
    }
}

TEST_F(JobCardSheetEntriesTest, ClosingTheSheetJustAfterAKeystrokeStillWritesTheEdit)
{
    const qint64 card = jobCard(QStringLiteral("JC-102"), QStringLiteral("Work in Process"));
    const qint64 disk = stockProduct(QStringLiteral("Hard disk 1TB"), QStringLiteral("HD1TB-02"), 10, 100.0);
    const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 1, 100.0);
    // Confirms the starting point, 10 - 1 = 9, so that the later figure of 6 can be put down to
    // the edit.
    ASSERT_EQ(stockOf(disk), 9);
    ServiceJobCardDetailsSheet *sheet = openSheet(card);
    ASSERT_NE(sheet, nullptr);
    QLineEdit *quantity = partEntry(sheet, card)->quantityField(part);
    ASSERT_NE(quantity, nullptr);

    // Started before the typing, so the measured time is at least as long as the time since the
    // last key. A reading below the pause therefore proves that the pause has not run out.
    QElapsedTimer sinceKeystroke;
    sinceKeystroke.start();
    retype(quantity, QStringLiteral("4"));
    ASSERT_TRUE(test::drainEvents());
    // Read before the clock is checked below. In the opposite order, the pause could end between
    // the two and the comparison would prove nothing.
    const qint64 storedBeforeClosing = partRow(part).value(QStringLiteral("quantity")).toLongLong();
    // Still inside the write pause, nothing is written yet (a machine too
    // slow to read within it proves nothing either way).
    if (sinceKeystroke.elapsed() < ServicePartInlineEntry::kWritePauseMs) {
        EXPECT_EQ(storedBeforeClosing, 1);
    }
    // Escape goes to the field and closes the sheet. The rows are read right after it with no
    // wait, so closing has to write the pending edit itself and not leave it to the timer.
    QTest::keyClick(quantity, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());

    const Row stored = partRow(part);
    EXPECT_EQ(stored.value(QStringLiteral("quantity")).toLongLong(), 4);
    // The reserved quantity has to move together with the quantity, and the amount with both: 4 x
    // 100.0 = 400.0.
    EXPECT_EQ(stored.value(QStringLiteral("reserved_quantity")).toLongLong(), 4);
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("amount")).toDouble(), 400.0);
    // Three more pieces are taken from the 9 left after booking, which makes 6. Taking the full 4
    // again would leave 5.
    EXPECT_EQ(stockOf(disk), 6);
    // Written once: nothing is left to fire after the sheet went.
    ASSERT_TRUE(test::drainEvents());
    // The pending pause must have been stopped by the close. The stock is read once more below, in
    // case a second write came with the drained events.
    EXPECT_FALSE(writePauseRunning());
    settle();
    EXPECT_EQ(stockOf(disk), 6);
    EXPECT_EQ(page->openSheet(), nullptr);
    EXPECT_TRUE(snack().isEmpty());
}

TEST_F(JobCardSheetEntriesTest, AnEditRefusedOnCloseIsShownByTheWorkspaceWhichReadsTheListAgain)
{
    const qint64 card = jobCard(QStringLiteral("JC-103"), QStringLiteral("Completed"));
    const qint64 disk = stockProduct(QStringLiteral("Hard disk 1TB"), QStringLiteral("HD1TB-03"), 10, 100.0);
    const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 1, 100.0);
    ServiceJobCardDetailsSheet *sheet = openSheet(card);
    ASSERT_NE(sheet, nullptr);
    // Invoiced elsewhere while the sheet is open.
    setCard(card, {{QStringLiteral("invoice_status"), QStringLiteral("Invoiced")},
                   {QStringLiteral("invoice_number"), QStringLiteral("GST-00031")}});
    // Created after the sheet has opened, so loads from opening it are not counted.
    QSignalSpy loads(page.data(), &ServiceJobCardManagementPage::jobCardsLoaded);

    QLineEdit *quantity = partEntry(sheet, card)->quantityField(part);
    retype(quantity, QStringLiteral("2"));
    ASSERT_TRUE(test::drainEvents());
    // Closing tries to write the pending quantity, and the write is refused because the card now
    // carries an invoice. The sheet closes all the same.
    QTest::keyClick(quantity, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());

    // The refusal leaves both sides as they were: the line keeps its quantity of 1 and the stock
    // stays at 9, so no half-done change remains.
    EXPECT_EQ(partRow(part).value(QStringLiteral("quantity")).toLongLong(), 1);
    EXPECT_EQ(stockOf(disk), 9);
    // The sheet is gone by now, so the message is looked for on the workspace page.
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Could not update part quantity/rate: ")));
    EXPECT_TRUE(snack().contains(QStringLiteral("locked")));
    EXPECT_TRUE(snackIsError());
    // wait() reacts to signals that arrive after it is called, so the reload is expected once the
    // key press has returned and not during it.
    EXPECT_TRUE(loads.wait(2000));
}

TEST_F(JobCardSheetEntriesTest, ALockedCardShowsItsEntriesReadOnlyAndALockTakesEffectOnReload)
{
    struct Case {
        const char *name;
        const char *status;
        const char *invoiceStatus;
        // The invoice status counts as well as the job status: a card back in work with a
        // cancelled invoice can be edited again, and so can a completed one without an invoice.
        bool editable;
    };
    const Case cases[] = {
        {"invoiced", "Invoiced", "Invoiced", false},
        {"cancelled", "Cancelled", "Not Invoiced", false},
        {"completed, not invoiced", "Completed", "Not Invoiced", true},
        {"reopened after a cancelled invoice", "Work in Process", "Cancelled", true},
    };
    // One product serves all the cards. They book 4 x 1 + 2 = 6 pieces in total, well within the
    // 20 in stock.
    const qint64 disk = stockProduct(QStringLiteral("Hard disk 1TB"), QStringLiteral("HD1TB-04"), 20, 100.0);
    int n = 0;
    for (const Case &c : cases) {
        // Booked while the work was open, then moved to the case's state.
        const qint64 card = jobCard(QStringLiteral("JC-2%1").arg(++n), QStringLiteral("Work in Process"));
        const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 1, 100.0);
        setCard(card, {{QStringLiteral("job_status"), QString::fromUtf8(c.status)},
                       {QStringLiteral("invoice_status"), QString::fromUtf8(c.invoiceStatus)}});
        ServiceJobCardDetailsSheet *sheet = openSheet(card);
        ASSERT_NE(sheet, nullptr) << c.name;
        ServicePartInlineEntry *parts = partEntry(sheet, card);
        ServiceLabourInlineEntry *labour = labourEntry(sheet, card);
        EXPECT_EQ(parts->isEditable(), c.editable) << c.name;
        // The bulk button is judged by whether it is shown and the fields by whether they are
        // enabled: a locked card still shows its lines but offers no way to add more.
        EXPECT_EQ(parts->entryRow()->bulkButton()->isVisibleTo(sheet), c.editable) << c.name;
        EXPECT_EQ(parts->entryRow()->searchField()->isEnabled(), c.editable) << c.name;
        EXPECT_EQ(parts->quantityField(part)->isEnabled(), c.editable) << c.name;
        EXPECT_EQ(labour->entryRow()->description()->isEnabled(), c.editable) << c.name;
        EXPECT_EQ(labour->entryRow()->addButton()->isEnabled(), c.editable) << c.name;
        // The total is the same in all four cases, so locking takes away the editing and not the
        // figures.
        EXPECT_EQ(totalOf(sheet, QStringLiteral("parts-total")), QStringLiteral("\u20B9100.00")) << c.name;
        sheet->close();
        settle();
    }

    // Invoiced while open: the sheet read again locks the same entries.
    const qint64 card = jobCard(QStringLiteral("JC-299"), QStringLiteral("Completed"));
    const qint64 part = bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 2, 100.0);
    ServiceJobCardDetailsSheet *sheet = openSheet(card);
    ServicePartInlineEntry *parts = partEntry(sheet, card);
    ASSERT_TRUE(parts->isEditable());
    setCard(card, {{QStringLiteral("invoice_status"), QStringLiteral("Invoiced")},
                   {QStringLiteral("invoice_number"), QStringLiteral("GST-00040")}});
    // Nothing tells the open sheet about the direct database change, so the test asks it to read
    // the card again.
    sheet->reload();
    // The same entry object must survive the reload. The checks below go on using the pointer
    // taken before it, which would not hold if the sheet rebuilt its entries.
    EXPECT_EQ(partEntry(sheet, card), parts);
    EXPECT_FALSE(parts->isEditable());
    EXPECT_TRUE(parts->entryRow()->bulkButton()->isHidden());
    EXPECT_FALSE(parts->quantityField(part)->isEnabled());
    EXPECT_FALSE(labourEntry(sheet, card)->isEditable());
    // Two pieces at 100.00 are still shown as 200.00 after the lock.
    EXPECT_EQ(totalOf(sheet, QStringLiteral("parts-total")), QStringLiteral("\u20B9200.00"));
    EXPECT_NE(sheet->findChild<QWidget *>(QStringLiteral("lock-banner")), nullptr);
}

TEST_F(JobCardSheetEntriesTest, TheLoginSectionComesOnlyWithCategoriesThatHaveLoginDetails)
{
    // Pairs a category with whether the login section appears. The blanks around " Mobile " check
    // that surrounding spaces do not prevent a match.
    struct Case {
        const char *category;
        bool shown;
        // Read only when `shown` is true, so its value in the last case has no effect.
        Field field; // a field the category shows
    };
    const Case cases[] = {
        {"CCTV", true, Field::DvrPassword},
        {" Mobile ", true, Field::MobilePin},
        {"Computer & Laptop", true, Field::ComputerPassword},
        {"App & Web Development", false, Field::DvrPassword},
    };
    int n = 0;
    for (const Case &c : cases) {
        const qint64 card = jobCard(QStringLiteral("JC-3%1").arg(++n), QStringLiteral("Work in Process"),
                                    QStringLiteral("2026-05-06T09:00:00"),
                                    {{QStringLiteral("service_category"), QString::fromUtf8(c.category)}});
        ServiceJobCardDetailsSheet *sheet = openSheet(card);
        ASSERT_NE(sheet, nullptr) << c.category;
        // The section, the editor and the heading are checked separately, so a heading left
        // standing without its fields would fail too.
        auto *section = sheet->findChild<QWidget *>(QStringLiteral("login-section"));
        ServiceJobCardCredentialEditor *editor = sheet->credentialEditor();
        EXPECT_EQ(section != nullptr, c.shown) << c.category;
        EXPECT_EQ(editor != nullptr, c.shown) << c.category;
        EXPECT_EQ(labelTexts(sheet, QStringLiteral("section-title")).contains(ServiceJobCardCredentialEditor::kHeading),
                  c.shown)
            << c.category;
        // Without a login section the editor is null, so the checks that use it are skipped for
        // that case.
        if (c.shown) {
            EXPECT_EQ(editor->parentWidget()->objectName(), QStringLiteral("login-details")) << c.category;
            EXPECT_TRUE(editor->isVisibleTo(sheet)) << c.category;
            EXPECT_EQ(editor->jobCardId(), card) << c.category;
            EXPECT_TRUE(editor->fields()->isFieldShown(c.field)) << c.category;
            // Passwords and PINs have to start out masked, even before anything has been loaded
            // into them.
            EXPECT_EQ(editor->fields()->field(c.field)->echoMode(), QLineEdit::Password) << c.category;
        }
        sheet->close();
        settle();
    }
}

TEST_F(JobCardSheetEntriesTest, LoginDetailsSavedOnTheSheetComeBackAndLeaveTheFieldsWhenItCloses)
{
    const qint64 card = jobCard(QStringLiteral("JC-401"), QStringLiteral("Work in Process"));
    ServiceJobCardDetailsSheet *sheet = openSheet(card);
    ServiceJobCardCredentialEditor *editor = sheet->credentialEditor();
    ASSERT_NE(editor, nullptr);
    retype(editor->fields()->field(Field::DvrUserId), QStringLiteral("admin"));
    retype(editor->fields()->field(Field::DvrPassword), QStringLiteral("Dvr#4521"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Saving finishes after the click has returned, so the message is read once the editor reports
    // that it is done.
    ASSERT_TRUE(erp::test::eventually([editor] { return !editor->isSaving(); }));
    EXPECT_EQ(snack(sheet), QStringLiteral("Job Card login details saved."));

    // Closing empties the fields before the sheet goes.
    QPointer<ServiceJobCardCredentialEditor> closing(editor);
    sheet->close();
    // The editor has to exist still right after close(), and the checks on it come before
    // settle(), because draining events may destroy the sheet and the editor with it.
    ASSERT_FALSE(closing.isNull());
    EXPECT_TRUE(closing->fields()->text(Field::DvrUserId).isEmpty());
    EXPECT_TRUE(closing->fields()->text(Field::DvrPassword).isEmpty());
    // An id of 0 means that the editor has let go of its card along with the typed text.
    EXPECT_EQ(closing->jobCardId(), 0);
    settle();

    sheet = openSheet(card);
    editor = sheet->credentialEditor();
    // The stored details arrive some time after the sheet has opened. Reading the fields earlier
    // could find them empty.
    ASSERT_TRUE(erp::test::eventually([editor] { return editor->isShowingFields(); }));
    EXPECT_EQ(editor->fields()->text(Field::DvrUserId), QStringLiteral("admin"));
    EXPECT_EQ(editor->fields()->text(Field::DvrPassword), QStringLiteral("Dvr#4521"));
    // Loading a stored password must not reveal it: the text is back in the field but still
    // masked.
    EXPECT_EQ(editor->fields()->field(Field::DvrPassword)->echoMode(), QLineEdit::Password);
}

TEST_F(JobCardSheetEntriesTest, TheInvoiceButtonOpensTheServiceInvoicePageUnlessABillIsStillLive)
{
    struct Case {
        const char *name;
        const char *status;
        const char *invoiceStatus;
        // Names the one invoice button a case should offer. CONVERT TO INVOICE belongs to a
        // completed card and CREATE NEW INVOICE to one whose invoice was cancelled, while the
        // older text "Complete" is not taken for "Completed".
        QString button; // empty: no invoice button
    };
    const Case cases[] = {
        {"completed", "Completed", "Not Invoiced", QStringLiteral("CONVERT TO INVOICE")},
        {"reopened", "Work in Process", "Cancelled", QStringLiteral("CREATE NEW INVOICE")},
        {"in progress", "Work in Process", "Not Invoiced", QString()},
        {"invoiced", "Invoiced", "Invoiced", QString()},
        {"older complete text", "Complete", "Not Invoiced", QString()},
    };
    int n = 0;
    for (const Case &c : cases) {
        const qint64 card = jobCard(QStringLiteral("JC-5%1").arg(++n), QString::fromUtf8(c.status));
        setCard(card, {{QStringLiteral("invoice_status"), QString::fromUtf8(c.invoiceStatus)}});
        ServiceJobCardDetailsSheet *sheet = openSheet(card);
        const QStringList buttons = sheet->buttonTexts();
        // Both captions are tested in both directions, so an empty `button` means that neither may
        // appear and a named one also rules out the other.
        EXPECT_EQ(buttons.contains(QStringLiteral("CONVERT TO INVOICE")),
                  c.button == QStringLiteral("CONVERT TO INVOICE"))
            << c.name;
        EXPECT_EQ(buttons.contains(QStringLiteral("CREATE NEW INVOICE")),
                  c.button == QStringLiteral("CREATE NEW INVOICE"))
            << c.name;
        sheet->close();
        settle();
    }

    // A card whose earlier bill is still live is refused over the workspace.
    const qint64 billed = jobCard(QStringLiteral("JC-601"), QStringLiteral("Work in Process"));
    setCard(billed, {{QStringLiteral("invoice_status"), QStringLiteral("Cancelled")}});
    // No status is passed, so unlike the cancelled bill in the badge test this one counts as live,
    // although the card itself says that its invoice was cancelled.
    addServiceBill(QStringLiteral("GST-00050"), billed, 900.0);
    // Held in a QPointer because the press closes the sheet. It is examined straight after the
    // press and before settle(), where it may be destroyed.
    QPointer<ServiceJobCardDetailsSheet> sheet = openSheet(billed);
    press(sheet, QStringLiteral("CREATE NEW INVOICE"));
    EXPECT_FALSE(sheet->isVisible());
    settle();
    EXPECT_EQ(snack(), ServiceInvoiceOpener::kActiveBill);
    EXPECT_TRUE(snackIsError());
    // The refusal must leave the workspace on top, with no invoice page pushed.
    EXPECT_EQ(stack->top(), page.data());

    // A completed card opens the invoice page; leaving it reads the list again.
    const qint64 card = jobCard(QStringLiteral("JC-602"), QStringLiteral("Completed"));
    const qint64 disk = stockProduct(QStringLiteral("Hard disk 1TB"), QStringLiteral("HD1TB-06"), 5, 1500.0);
    bookPart(card, disk, QStringLiteral("Hard disk 1TB"), 1, 1500.0);
    sheet = openSheet(card);
    // Answers a message box with its last button, if one comes up on the way to the invoice page.
    // It is armed before the press, since a modal question would otherwise block the test.
    onDialog<QMessageBox>([](QMessageBox *question) { question->buttons().constLast()->click(); });
    press(sheet, QStringLiteral("CONVERT TO INVOICE"));
    ASSERT_TRUE(erp::test::eventually([this] { return qobject_cast<ServiceInvoicePage *>(stack->top()) != nullptr; }));
    auto *invoice = qobject_cast<ServiceInvoicePage *>(stack->top());
    EXPECT_EQ(invoice->title(), QStringLiteral("Create Service Invoice"));
    // Waits for the loading to end and for any message box to be gone, so the page is at rest when
    // the bills are counted and the page is left.
    ASSERT_TRUE(
        erp::test::eventually([invoice] { return !invoice->isLoading() && !QApplication::activeModalWidget(); }));
    // Opening the invoice page must not create a bill by itself: the count for this card is still
    // 0.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM bills WHERE service_job_card_id = ?"), {card}).toInt(),
              0);

    // Created just before leaving, so the load it sees is the one caused by returning to the
    // workspace. That load has to arrive after back() has returned, because wait() starts
    // listening then.
    QSignalSpy loads(page.data(), &ServiceJobCardManagementPage::jobCardsLoaded);
    stack->back();
    EXPECT_EQ(stack->top(), page.data());
    EXPECT_TRUE(loads.wait(2000));
}

} // namespace
} // namespace erp
