/*
 * Drives the quotation form through its widgets and checks what the user sees against what the
 * database holds. A test opens a form on the page stack, types a customer, picks products or types
 * labour, and clicks save. A good save puts a preview on top of the form, and stepping back from
 * that preview brings the message, the emptied form or the result for the opener. A refused save
 * leaves the form on top and the tables as they were. The stack, the database and the last message
 * are shared through the fixture, so the order of steps matters.
 */
#include "quotation_fixture.h"

#include "pages/quotation/quotation_dashboard_model.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/modal_dialog_driver.h"
#include "utils/timestamp.h"
#include "widgets/entry/customer_choice_dialog.h"
#include "widgets/entry/customer_entry_controller.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace erp::test {
namespace {

class QuotationPageTest : public QuotationFixture {};

// Follows one quotation from the dashboard to the form and its preview, then back the same way.
// Each step back has its own effect: closing the preview gives the message and empties the form,
// and closing the form makes the dashboard read its list again.
TEST_F(QuotationPageTest, ANewQuotationFromTheDashboardSavesADraftAndClearsForTheNext)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 10, 118, 18);
    auto *dashboard = new QuotationHistoryPage(*session, *db, stack);
    stack->push(dashboard);
    QTest::mouseClick(dashboard->newQuotationButton(), Qt::LeftButton);
    // The dashboard builds the form itself, so the test has to fetch it from the top of the stack.
    // The cast gives null if another page is there, which the assertion catches before the pointer
    // is used.
    auto *form = qobject_cast<QuotationPage *>(stack->top());
    ASSERT_NE(form, nullptr);
    // The doubles must be in place before the save, because the later checks compare the top page
    // with `quotationPreview`.
    usePreviewDoubles(form);
    EXPECT_EQ(test::child<QLabel>(form, "quotation-number")->text(), QStringLiteral("QUO-00001"));
    // Read before the save, since the form is made ready for the next quotation afterwards and its
    // date may then be another.
    const QDateTime openedAt = form->quotationDate();

    typeCustomer(form, QStringLiteral("Meena"), QStringLiteral("9000000001"));
    // Picking the same product twice gives one line with quantity 2, not two lines. The price of
    // 118 already holds the 18% tax, so the total is 2 × 118 = 236, less the discount of 50, which
    // is 186.
    pick(form, camera);
    pick(form, camera);
    typeInto(test::child<QLineEdit>(form, "discount"), QStringLiteral("50"));
    EXPECT_EQ(test::child<QLabel>(form, QStringLiteral("Grand Total"))->text(), QStringLiteral("₹186.00"));
    QTest::mouseClick(test::child<QPushButton>(form, "save-quotation"), Qt::LeftButton);

    ASSERT_EQ(stack->top(), quotationPreview);
    const Rows saved = db->rawQuery(QStringLiteral("SELECT * FROM quotations"));
    ASSERT_EQ(saved.size(), 1);
    const Row &row = saved.first();
    EXPECT_EQ(row.value(QStringLiteral("quotation_number")).toString(), QStringLiteral("QUO-00001"));
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("Draft"));
    EXPECT_EQ(row.value(QStringLiteral("conversion_type")).toString(), QString());
    EXPECT_EQ(row.value(QStringLiteral("customer_name")).toString(), QStringLiteral("Meena"));
    EXPECT_EQ(row.value(QStringLiteral("grand_total")).toDouble(), 186.0);
    EXPECT_EQ(row.value(QStringLiteral("discount")).toDouble(), 50.0);
    // The date is the moment the form opened.
    EXPECT_EQ(row.value(QStringLiteral("quotation_date")).toString(), Timestamp::of(openedAt));
    const Rows items = itemRows(row.value(QStringLiteral("id")).toLongLong());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().value(QStringLiteral("quantity")).toLongLong(), 2);
    // The typed customer was not in the database, so saving the quotation also had to add a
    // customers row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE mobile = '9000000001'")), 1);
    // No message before the preview closes.
    EXPECT_EQ(snack(), QString());

    // One step back closes the preview only. The form under it is the same object, now emptied and
    // showing the next number.
    ASSERT_TRUE(stack->back());
    EXPECT_EQ(stack->top(), form);
    EXPECT_EQ(snack(), QStringLiteral("Quotation QUO-00001 saved successfully."));
    EXPECT_TRUE(form->lines().isEmpty());
    EXPECT_EQ(test::child<CustomerEntryFields>(form, "customer-fields")->nameField()->text(), QString());
    EXPECT_EQ(test::child<QLabel>(form, "quotation-number")->text(), QStringLiteral("QUO-00002"));
    EXPECT_EQ(test::child<QLineEdit>(form, "discount")->text(), QString());

    // Back on the dashboard, the list has been read again.
    ASSERT_TRUE(stack->back());
    EXPECT_EQ(stack->top(), dashboard);
    ASSERT_EQ(dashboard->model()->rowCount(), 1);
    EXPECT_EQ(dashboard->model()->rowAt(0).value(QStringLiteral("quotation_number")).toString(),
              QStringLiteral("QUO-00001"));
    // The card text joins the number of quotations and their sum, here 1 and 186.00.
    EXPECT_EQ(dashboard->cardText(QStringLiteral("All")), QStringLiteral("1 ₹186.00"));
}

// The next number is one above the larger of two values: the stored counter and the highest number
// in use whose part after the prefix is digits only. Each round checks the label first and then
// the saved row, so a difference between the number shown and the number taken would fail.
TEST_F(QuotationPageTest, TheNumberShownIsTheNumberTheSaveTakes)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 10, 118, 18);
    struct Case {
        const char *name;
        const char *inUse; // a quotation already in the file
        int counter;
        const char *expected;
    };
    // The rounds share one database, so their order matters. 41 against counter 3 gives 42, and 50
    // against 77 gives 78. In the last round 00200A is passed over, and 78, which is both the
    // counter and the number saved one round before, gives 79.
    const Case cases[] = {
        {"numbers above the counter", "QUO-00041", 3, "QUO-00042"},
        {"the counter above the numbers", "QUO-00050", 77, "QUO-00078"},
        {"a number that is not digits only", "QUO-00200A", 78, "QUO-00079"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        addQuotation(QString::fromLatin1(c.inUse));
        // The counter is set before the form opens, because the form shows its number as soon as
        // it is open.
        execute(*db, QStringLiteral("UPDATE quotation_counters SET quotation_number = ? WHERE id = 1"), {c.counter});
        QuotationPage *form = openEntry();
        EXPECT_EQ(test::child<QLabel>(form, "quotation-number")->text(), QString::fromLatin1(c.expected));
        // A new customer each time, so no mobile is taken.
        typeCustomer(form, QStringLiteral("Meena"),
                     QStringLiteral("90000000%1").arg(c.counter, 2, 10, QLatin1Char('0')));
        pick(form, camera);
        QTest::mouseClick(test::child<QPushButton>(form, "save-quotation"), Qt::LeftButton);
        ASSERT_EQ(stack->top(), quotationPreview);
        EXPECT_EQ(
            db->scalar(QStringLiteral("SELECT quotation_number FROM quotations ORDER BY id DESC LIMIT 1")).toString(),
            QString::fromLatin1(c.expected));
        // The first step back closes the preview and the second leaves the emptied form, so the
        // next round starts from a stack without them.
        ASSERT_TRUE(stack->back());
        ASSERT_TRUE(stack->back());
        // Qt holds back objects given to `deleteLater()` until an event loop handles them. Sending
        // these events by hand removes such pages before the next form opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The job card reference belongs to the first save only. That save is stored as a Service
// quotation with the link. The form then stays open, and the second save is a plain draft with an
// empty reference.
TEST_F(QuotationPageTest, FromAJobCardTheFirstQuotationIsLinkedAndTheNextIsADraft)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 10, 118, 18);
    const qint64 customer = addCustomer(QStringLiteral("Ravi"), QStringLiteral("9000000002"));
    // The reference is passed with spaces around it, while the saved row is expected to hold it
    // trimmed.
    auto *form = new QuotationPage(*session, *db, stack, std::nullopt, QStringLiteral("  JC-CCTV-004 "), customer);
    usePreviewDoubles(form);
    stack->push(form);
    EXPECT_EQ(test::child<QLabel>(form, "customer-chip")->text(), QStringLiteral("Ravi"));
    // The header chip shows a person before the name.
    QCoreApplication::processEvents();
    auto *person = test::child<QLabel>(form, "customer-chip-icon");
    ASSERT_NE(person, nullptr);
    EXPECT_TRUE(person->isVisible());
    EXPECT_FALSE(person->pixmap().isNull());
    // `geometry()` is relative to the parent, so the comparison below means something only if both
    // labels have the same parent widget.
    EXPECT_EQ(person->parentWidget(), test::child<QLabel>(form, "customer-chip")->parentWidget());
    // Positions can be trusted only after the layout has run, so this is asserted before the
    // icon's right edge is compared with the chip's left edge.
    ASSERT_TRUE(test::layoutSettled(test::child<QLabel>(form, "customer-chip")));
    EXPECT_LT(person->geometry().right(), test::child<QLabel>(form, "customer-chip")->geometry().left());

    QStringList states;
    for (int round = 0; round < 2; ++round) {
        // The first save emptied the form, customer included, so the second round has to fill the
        // customer in again. In the first round the constructor did it from the customer id.
        if (round == 1)
            form->customerController()->prefill(*CustomerSearchStore(*db).customerById(customer));
        pick(form, camera);
        QTest::mouseClick(test::child<QToolButton>(form, "save-action"), Qt::LeftButton);
        ASSERT_EQ(stack->top(), quotationPreview) << round << snack().toStdString();
        ASSERT_TRUE(stack->back());
    }
    // Sorting by id keeps the rows in the order of saving, so row 0 is the linked quotation and
    // row 1 the draft.
    const Rows rows = db->rawQuery(QStringLiteral("SELECT * FROM quotations ORDER BY id"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).value(QStringLiteral("status")).toString(), QStringLiteral("Service"));
    EXPECT_EQ(rows.at(0).value(QStringLiteral("conversion_type")).toString(), QStringLiteral("Service"));
    EXPECT_EQ(rows.at(0).value(QStringLiteral("conversion_reference")).toString(), QStringLiteral("JC-CCTV-004"));
    EXPECT_EQ(rows.at(1).value(QStringLiteral("status")).toString(), QStringLiteral("Draft"));
    EXPECT_EQ(rows.at(1).value(QStringLiteral("conversion_reference")).toString(), QString());
    EXPECT_EQ(rows.at(0).value(QStringLiteral("customer_id")).toLongLong(), customer);
}

// With `returnSavedQuotation` set, closing the preview hands the saved quotation to the opener as
// a map. Its id leads to the stored rows, which are then checked for the labour line and the
// customer's name.
TEST_F(QuotationPageTest, TheCrmOpenerGetsTheSavedQuotation)
{
    QuotationPageInputs inputs;
    inputs.customer =
        Customer(QStringLiteral("Lead Person"), QStringLiteral("9000000003"), QString(), QString(), QString());
    inputs.returnSavedQuotation = true;
    QuotationPage *form = openEntry(inputs);
    typeInto(test::child<FastLabourEntryRow>(form, "labour-table")->description(), QStringLiteral("Site survey"));
    typeInto(test::child<FastLabourEntryRow>(form, "labour-table")->rate(), QStringLiteral("500"));
    // Typed but not added: Save adds it.
    QTest::mouseClick(test::child<QPushButton>(form, "save-quotation"), Qt::LeftButton);
    ASSERT_EQ(stack->top(), quotationPreview);
    ASSERT_TRUE(stack->back());
    // One result must have arrived, no more, and it must hold a value before it is read through
    // the pointer below.
    ASSERT_EQ(results, 1);
    ASSERT_TRUE(lastResult.has_value());
    const QVariantMap saved = lastResult->toMap();
    EXPECT_EQ(saved.value(QStringLiteral("quotation_number")).toString(), QStringLiteral("QUO-00001"));
    const qint64 id = saved.value(QStringLiteral("id")).toLongLong();
    ASSERT_EQ(itemRows(id).size(), 1);
    EXPECT_EQ(itemRows(id).first().value(QStringLiteral("item_type")).toString(), QStringLiteral("Labour"));
    EXPECT_EQ(quotationRow(id).value(QStringLiteral("customer_name")).toString(), QStringLiteral("Lead Person"));
}

// Each round breaks one rule and keeps the rest of the form valid, so the message can be tied to
// that check. After a refusal the form is still on top, is not stuck in its saving state, and no
// quotations row exists.
TEST_F(QuotationPageTest, ChecksStopTheSaveWithTheirSentenceAndWriteNothing)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 10, 118, 18);
    struct Case {
        const char *name;
        const char *mobile;
        bool withLine;
        const char *labourGst;
        const char *discount;
        QString message;
    };
    // The first round has a customer but no line. The second has a product line, so it passes that
    // check and is stopped by the labour tax of 101 typed in the entry row, though that labour was
    // not yet added to the lines.
    const Case cases[] = {
        {"Meena", "9000000001", false, "", "", QStringLiteral("Please add at least one product or labour item.")},
        {"Meena", "9000000001", true, "101", "", QuotationLines::kLabourGstRange},
    };
    for (const Case &c : cases) {
        QuotationPage *form = openEntry();
        typeCustomer(form, QString::fromUtf8(c.name), QString::fromUtf8(c.mobile));
        if (c.withLine)
            pick(form, camera);
        if (*c.labourGst != '\0') {
            typeInto(test::child<FastLabourEntryRow>(form, "labour-table")->description(), QStringLiteral("Fitting"));
            typeInto(test::child<FastLabourEntryRow>(form, "labour-table")->rate(), QStringLiteral("100"));
            typeInto(test::child<FastLabourEntryRow>(form, "labour-table")->gst(), QString::fromUtf8(c.labourGst));
        }
        typeInto(test::child<QLineEdit>(form, "discount"), QString::fromUtf8(c.discount));
        // Drops what earlier steps may have said, so the message read below comes from this save.
        clearSnack();
        QTest::mouseClick(test::child<QPushButton>(form, "save-quotation"), Qt::LeftButton);
        EXPECT_EQ(snack(), c.message);
        EXPECT_EQ(stack->top(), form);
        EXPECT_FALSE(form->isSaving());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM quotations")), 0);
        stack->back();
    }
    // A sign never reaches the discount: "-10" is typed as a discount of 10.
    QuotationPage *form = openEntry();
    pick(form, camera);
    typeInto(test::child<QLineEdit>(form, "discount"), QStringLiteral("-10"));
    EXPECT_EQ(test::child<QLineEdit>(form, "discount")->text(), QStringLiteral("10"));
    EXPECT_FALSE(test::child<QLabel>(form, "discount-error")->isVisible());
    // One camera at 118 less the 10 left in the field gives 108.
    EXPECT_EQ(test::child<QLabel>(form, QStringLiteral("Grand Total"))->text(), QStringLiteral("₹108.00"));
    bool asked = false;
    // The answer to the leave question is set up before `back()`, which asks it because the form
    // holds unsaved entries. `asked` shows that the question did come.
    test::leaveWhenAsked(stack, &asked);
    stack->back();
    EXPECT_TRUE(asked);
}

// When the typed mobile number is already stored, saving opens the chooser on the form instead of
// adding a second customer or writing the quotation. Both a new quotation and an edit are tried.
TEST_F(QuotationPageTest, ATakenMobileOpensTheChooserAndWritesNothing)
{
    addCustomer(QStringLiteral("Ravi"), QStringLiteral("9000000009"));
    // A new quotation for a new customer with that mobile.
    QuotationPage *form = openEntry();
    typeCustomer(form, QStringLiteral("Someone Else"), QStringLiteral("9000000009"));
    typeInto(test::child<FastLabourEntryRow>(form, "labour-table")->description(), QStringLiteral("Survey"));
    typeInto(test::child<FastLabourEntryRow>(form, "labour-table")->rate(), QStringLiteral("100"));
    QTest::mouseClick(test::child<QPushButton>(form, "save-quotation"), Qt::LeftButton);
    EXPECT_NE(form->findChild<CustomerChoiceDialog *>(), nullptr);
    EXPECT_EQ(stack->top(), form);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM quotations")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers")), 1);
    // The chooser is a child of the form and was found through it. It is deleted here so that it
    // is not still open when the form is left.
    delete form->findChild<CustomerChoiceDialog *>();
    stack->back();

    // An edit whose customer was deleted, typed anew with the taken mobile.
    const qint64 id = addQuotation(QStringLiteral("QUO-00009"),
                                   map({{"customer_id", 777}, {"customer_mobile", QStringLiteral("9000000009")}}));
    QuotationPageInputs inputs;
    inputs.existingQuotation = quotationRow(id);
    inputs.initialItems = itemRows(id);
    QuotationPage *edit = openEntry(inputs);
    // No customers row has id 777, so the form has no chosen customer and shows the name stored in
    // the quotation as typed text.
    EXPECT_FALSE(edit->customerController()->isChosen());
    EXPECT_EQ(test::child<CustomerEntryFields>(edit, "customer-fields")->nameField()->text(),
              QStringLiteral("Asha Devi"));
    QTest::mouseClick(test::child<QPushButton>(edit, "save-quotation"), Qt::LeftButton);
    EXPECT_NE(edit->findChild<CustomerChoiceDialog *>(), nullptr);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers")), 1);
    // The edit was not written either: the quotation still points to 777, not to Ravi's row.
    EXPECT_EQ(quotationRow(id).value(QStringLiteral("customer_id")).toLongLong(), 777);
}

// Both refusals come at the save: the form opens and takes the new discount, and only the click
// brings the message. Comparing the whole row with `before` shows that no column changed, and the
// customers count shows that the quotation's customer was not added on the way.
TEST_F(QuotationPageTest, EditsOfConvertedOrLockedQuotationsShowTheStoresSentence)
{
    // The second case needs this card: its reference names it, and the Completed status is what
    // locks the quotation. The first case is refused for its conversion to an invoice and does not
    // use the card.
    insert(*db, QStringLiteral("service_job_cards"),
           map({{"job_card_number", QStringLiteral("JC-CCTV-001")},
                {"customer_name", QStringLiteral("Asha Devi")},
                {"mobile_number", QStringLiteral("9876500001")},
                {"service_category", QStringLiteral("CCTV")},
                {"product_or_project", QStringLiteral("DVR")},
                {"estimate_date", QStringLiteral("2026-04-05")},
                {"delivery_date", QStringLiteral("2026-04-09")},
                {"delivery_time", QStringLiteral("17:00")},
                {"job_status", QStringLiteral("Completed")}}));
    struct Case {
        QVariantMap extra;
        QString message;
    };
    const Case cases[] = {
        {map({{"status", QStringLiteral("Sales")}, {"conversion_type", QStringLiteral("Invoice")}}),
         QStringLiteral("This quotation has already been converted to Invoice and cannot be edited.")},
        {map({{"status", QStringLiteral("Service")},
              {"conversion_type", QStringLiteral("Service")},
              {"conversion_reference", QStringLiteral("JC-CCTV-001")}}),
         QStringLiteral("Quotation editing is locked because Job Card JC-CCTV-001 is Complete.")},
    };
    int sequence = 20;
    for (const Case &c : cases) {
        // The sequence goes up before it is used, so the numbers are QUO-00021 and QUO-00022.
        const qint64 id = addQuotation(QStringLiteral("QUO-000%1").arg(++sequence), c.extra);
        const Row before = quotationRow(id);
        QuotationPageInputs inputs;
        inputs.existingQuotation = before;
        inputs.initialItems = itemRows(id);
        QuotationPage *form = openEntry(inputs);
        EXPECT_EQ(form->title(), QStringLiteral("Edit Quotation"));
        typeInto(test::child<QLineEdit>(form, "discount"), QStringLiteral("10"));
        clearSnack();
        QTest::mouseClick(test::child<QPushButton>(form, "save-quotation"), Qt::LeftButton);
        EXPECT_EQ(snack(), c.message);
        EXPECT_EQ(stack->top(), form);
        EXPECT_EQ(quotationRow(id), before);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers")), 0);
        stack->back();
    }
}

// An edit ends in another way than a new quotation: closing the preview gives the opener `true`,
// and no new number is taken.
TEST_F(QuotationPageTest, ASavedEditClosesWithTrueAndKeepsNumberAndStatus)
{
    const qint64 customer = addCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876500001"));
    const qint64 id = addQuotation(QStringLiteral("QUO-00031"), map({{"customer_id", customer}, {"discount", 30.0}}));
    QuotationPageInputs inputs;
    inputs.existingQuotation = quotationRow(id);
    inputs.initialItems = itemRows(id);
    QuotationPage *form = openEntry(inputs);
    EXPECT_TRUE(form->customerController()->isChosen());
    EXPECT_EQ(test::child<QLabel>(form, "quotation-number")->text(), QStringLiteral("QUO-00031"));
    // Emptied, the loaded discount still applies.
    typeInto(test::child<QLineEdit>(form, "discount"), QString());
    // The lines come to 236 and the loaded discount is 30, hence 206. A discount of zero would
    // show 236.
    EXPECT_EQ(test::child<QLabel>(form, QStringLiteral("Grand Total"))->text(), QStringLiteral("₹206.00"));
    // The spaces around the text are cut off on saving, as the check on the stored note shows.
    test::child<QPlainTextEdit>(form, "notes")->setPlainText(QStringLiteral("  Valid for 7 days  "));
    QTest::mouseClick(test::child<QPushButton>(form, "save-quotation"), Qt::LeftButton);
    ASSERT_EQ(stack->top(), quotationPreview);
    ASSERT_TRUE(stack->back());
    EXPECT_EQ(snack(), QStringLiteral("Quotation QUO-00031 updated successfully."));
    ASSERT_TRUE(lastResult.has_value());
    EXPECT_TRUE(lastResult->toBool());
    const Row row = quotationRow(id);
    EXPECT_EQ(row.value(QStringLiteral("quotation_number")).toString(), QStringLiteral("QUO-00031"));
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("Draft"));
    EXPECT_EQ(row.value(QStringLiteral("notes")).toString(), QStringLiteral("Valid for 7 days"));
    EXPECT_EQ(row.value(QStringLiteral("grand_total")).toDouble(), 206.0);
}

} // namespace
} // namespace erp::test
