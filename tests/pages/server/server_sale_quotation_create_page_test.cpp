/*
 * Drives the entry form for server sales and quotations as a user would, with a fake server behind
 * it, and checks both what the form shows and the JSON it posts. A test opens the form with
 * openForm, picks the customer and products with fill, edits fields or line cards, and ends with
 * pressSave. It then reads posts() for the request, the error label for a refusal, or the created
 * dialog and results for a success. The helpers work on the shared page pointer, so openForm has
 * to run first. The last test reaches the forms through the hub instead.
 */
#include "pages/server/document_line_card.h"
#include "pages/server/inline_number_field.h"
#include "pages/server/selected_record_tile.h"
#include "pages/server/server_hub_page.h"
#include "pages/server/server_purchase_create_page.h"
#include "pages/server/server_sale_quotation_create_page.h"
#include "support/event_wait.h"

#include "server_entry_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace erp::test {
namespace {

const QString kSelect = QStringLiteral("Select customer, branch, date and at least one product.");
// Sales show this text too, despite the constant's name: the line value test below expects it on a
// sale.
const QString kQuotationValues = QStringLiteral("Check product quantity, rate and GST values.");
const QString kReceived = QStringLiteral("Received amount must be between 0 and invoice total.");
const QString kHsn = QStringLiteral("GST Sales requires HSN/SAC on every selected product.");

class ServerSaleQuotationCreatePageTest : public ServerEntryFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, because the lines below already use what it provides.
        ServerEntryFixture::SetUp();
        session = signIn(9, QStringLiteral("MD"), QStringLiteral("Main"));
        // IDs run on across customers and products in the order they are added: the customer gets
        // 1 and the camera 2, which the first test relies on. Adding a record before them would
        // shift both.
        masters.add(Kind::customers, json{{"name", "Ravi Stores"}, {"mobile", "9876543210"}});
        masters.add(Kind::products, json{{"name", "CCTV Camera"},
                                         {"hsn_code", "8525"},
                                         {"sale_price", 500},
                                         {"gst_percentage", 18},
                                         {"stock", 9}});
        // This product has no HSN code and carries its price as text, so it serves the missing HSN
        // cases and shows that a text price is read as 250.
        masters.add(Kind::products, json{{"name", "Fitting Charge"}, {"sale_price", "250"}, {"gst_percentage", 18}});
        masters.add(Kind::products,
                    json{{"name", "Cable"}, {"hsn_code", "8544"}, {"sale_price", 12.5}, {"gst_percentage", 5}});
        // These counters appear in the dialogs: 42 becomes GST-00042 or BILL-00042 depending on
        // the bill type, and 3 becomes QUO-00003.
        documents.setNextNumber(FakeServerDocuments::Kind::sales, 42);
        documents.setNextNumber(FakeServerDocuments::Kind::quotations, 3);
    }

    ServerSaleQuotationCreatePage *openForm(bool quotation)
    {
        // Keeps the new page for the helpers. Tests that open several forms in a loop replace the
        // pointer here each time, and it is not cleared when a page closes.
        page = open(new ServerSaleQuotationCreatePage(*config, session, quotation));
        return page;
    }

    // Picks the customer and the products through the real picker and types the branch.
    void fill(const QStringList &products)
    {
        // The tile opens the picker page, and pickRow chooses the record with this name there.
        QTest::mouseClick(child<SelectedRecordTile>(page, "selected-record-tile"), Qt::LeftButton);
        pickRow(QStringLiteral("Ravi Stores"));
        for (const QString &product : products) {
            // The picker opens once per product, and each pick adds its own line. A name listed
            // twice gives two lines, as the removal test needs.
            QTest::mouseClick(child<QPushButton>(page, "sale-add-product"), Qt::LeftButton);
            pickRow(product);
        }
        typeInto(field("sale-branch"), QStringLiteral("Main"));
    }

    QLineEdit *field(const char *name) const { return child<QLineEdit>(page, name); }
    QString shown(const char *name) const { return child<QLabel>(page, name)->text(); }
    QList<DocumentLineCard *> cards() const { return cardsOf<DocumentLineCard>(page); }
    QLineEdit *lineField(int card, const char *name) const
    {
        // The inner edit is named inline-number-edit whichever value it holds, so the lookup goes
        // through the card and the named field first. The card index must exist, because at() does
        // not accept one out of range.
        return child<QLineEdit>(child<InlineNumberField>(cards().at(card), name), "inline-number-edit");
    }

    void choose(const char *box, const QString &text)
    {
        auto *combo = child<QComboBox>(page, box);
        // findText gives -1 for an unknown text, which would clear the choice. The check below
        // turns a misspelt option into a failure here, not into a puzzling request later.
        combo->setCurrentIndex(combo->findText(text));
        ASSERT_EQ(combo->currentText(), text);
    }

    // Presses Save and waits until the save has ended.
    void pressSave()
    {
        // The spy has to exist before the click, or an end signal sent during the click would be
        // missed.
        QSignalSpy ended(page, &ServerSaleQuotationCreatePage::saveFinished);
        auto *save = child<QPushButton>(page, "sale-save");
        // Read before the click, because a running save disables the button and the answer would
        // then be wrong.
        const bool sends = save->isEnabled();
        QTest::mouseClick(save, Qt::LeftButton);
        // Waits only when a save is really running. A form that refuses its input never starts
        // one, and waiting for its end would cost the full five seconds and then fail.
        if (sends && page->isSaving()) {
            ASSERT_TRUE(ended.wait(5000)) << "the save never ended";
        }
    }

    QMessageBox *createdDialog() const
    {
        // Stays null if no dialog appears. The function returns a value, so it can only use EXPECT
        // and carries on after a failure; callers check the pointer before using it.
        QMessageBox *dialog = nullptr;
        EXPECT_TRUE(erp::test::eventually([&] {
            dialog = page->findChild<QMessageBox *>(QStringLiteral("sale-created-dialog"));
            return dialog && dialog->isVisible();
        }));
        return dialog;
    }

    OstrelServerSession session;
    ServerSaleQuotationCreatePage *page = nullptr;
};

TEST_F(ServerSaleQuotationCreatePageTest, ASaleMadeThroughThePickerIsSentAndShowsTheServerNumber)
{
    openForm(false);
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("New Server Sale"));
    EXPECT_EQ(child<SelectedRecordTile>(page, "selected-record-tile")->title(), QStringLiteral("Customer"));
    EXPECT_EQ(field("sale-date")->text(), QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
    EXPECT_EQ(field("sale-received")->text(), QStringLiteral("0"));
    // Until a customer is picked the tile's title is the word Customer; afterwards its subtitle
    // shows the server ID and the mobile number.
    fill({QStringLiteral("CCTV Camera")});
    EXPECT_EQ(child<SelectedRecordTile>(page, "selected-record-tile")->subtitle(),
              QStringLiteral("Server ID 1  •  9876543210"));
    ASSERT_EQ(cards().size(), 1);
    EXPECT_EQ(child<QLabel>(cards().at(0), "line-name")->text(), QStringLiteral("CCTV Camera"));
    EXPECT_EQ(lineField(0, "line-rate")->text(), QStringLiteral("500.0"));
    EXPECT_EQ(lineField(0, "line-gst")->text(), QStringLiteral("18.0"));
    EXPECT_EQ(child<QLabel>(cards().at(0), "line-hsn")->text(), QStringLiteral("HSN: 8525"));

    // Two cameras at 500 make 1000, 18 percent of that is 180, and the grand total is 1180.
    typeInto(lineField(0, "line-quantity"), QStringLiteral("2"));
    EXPECT_EQ(shown("sale-subtotal"), QStringLiteral("Subtotal: ₹1000.00"));
    EXPECT_EQ(shown("sale-gst-total"), QStringLiteral("GST: ₹180.00"));
    EXPECT_EQ(shown("sale-grand-total"), QStringLiteral("Grand total: ₹1180.00"));
    choose("sale-gst-type", QStringLiteral("IGST"));
    choose("sale-payment-mode", QStringLiteral("UPI"));
    // Typed with slashes, yet sent with dashes. The last day of March still belongs to the
    // financial year 2025-26, since the next one starts in April.
    typeInto(field("sale-date"), QStringLiteral("31/03/2026"));
    // One hundredth above the total of 1180 is still accepted and sent as typed, with a balance of
    // 0 and not -0.01. The received amount test shows that 1180.02 is refused.
    typeInto(field("sale-received"), QStringLiteral("1180.01"));
    pressSave();

    // Stops the test if nothing was sent, because first() on an empty list is not allowed.
    ASSERT_EQ(posts("api/v1/sales").size(), 1);
    const json body = posts("api/v1/sales").first().json();
    EXPECT_EQ(body["customer_id"], 1);
    EXPECT_EQ(body["branch"], "Main");
    EXPECT_EQ(body["bill_date"], "31-03-2026");
    EXPECT_EQ(body["financial_year"], "2025-26");
    EXPECT_EQ(body["gst_type"], "IGST");
    // With IGST chosen, the whole tax of 180 goes into this one field.
    EXPECT_EQ(body["igst"], 180.0);
    EXPECT_EQ(body["grand_total"], 1180.0);
    EXPECT_EQ(body["received_amount"], 1180.01);
    EXPECT_EQ(body["balance_amount"], 0.0);
    EXPECT_EQ(body["payment_mode"], "UPI");
    EXPECT_EQ(body["items"][0]["product_id"], 2);
    EXPECT_EQ(body["items"][0]["quantity"], 2);
    EXPECT_FALSE(child<QPushButton>(page, "sale-save")->isEnabled()) << "a saved form takes no second save";

    QMessageBox *dialog = createdDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Sales invoice created"));
    EXPECT_EQ(dialog->text(), QStringLiteral("Server number: GST-00042"));
    QTest::mouseClick(dialog->button(QMessageBox::Ok), Qt::LeftButton);
    // The page hands its result over after the dialog closes, so the test polls for it. True tells
    // the opener that a sale was made, and depth 1 shows that the form has left the stack.
    ASSERT_TRUE(erp::test::eventually([this] { return !results.isEmpty(); }));
    EXPECT_EQ(results.first(), std::optional<QVariant>(QVariant(true)));
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(ServerSaleQuotationCreatePageTest, ACreatedSaleWithoutANumberSaysTheSaveCompleted)
{
    // The bill has an ID but no number. That still counts as a success, so the form does not lock;
    // only the dialog text falls back to a general sentence.
    server->answerOnce("POST", QStringLiteral("api/v1/sales"), FakeAnswer::json(201, json{{"bill", {{"id", 9}}}}));
    openForm(false);
    fill({QStringLiteral("CCTV Camera")});
    pressSave();
    QMessageBox *dialog = createdDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("Server save completed."));
    QTest::mouseClick(dialog->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(erp::test::eventually([this] { return !results.isEmpty(); }));
    EXPECT_EQ(results.first(), std::optional<QVariant>(QVariant(true)));
}

TEST_F(ServerSaleQuotationCreatePageTest, TheReceivedAmountMustLieBetweenZeroAndTheTotal)
{
    openForm(false);
    fill({QStringLiteral("CCTV Camera")});
    typeInto(lineField(0, "line-quantity"), QStringLiteral("2"));
    // The total is 1180, so the first value is just past the tolerated hundredth. Empty text and
    // letters are refused as well and are not taken as zero.
    for (const QString &typed : {QStringLiteral("1180.02"), QString(), QStringLiteral("abc"), QStringLiteral("-1")}) {
        SCOPED_TRACE(typed.toStdString());
        typeInto(field("sale-received"), typed);
        pressSave();
        EXPECT_EQ(shown("sale-error"), kReceived);
        EXPECT_TRUE(child<QLabel>(page, "sale-error")->isVisible());
        EXPECT_TRUE(posts("api/v1/sales").isEmpty());
        // A refused input leaves Save enabled, which is what lets the loop try the next value on
        // the same form.
        EXPECT_TRUE(child<QPushButton>(page, "sale-save")->isEnabled());
    }
    typeInto(field("sale-received"), QStringLiteral("500"));
    pressSave();
    ASSERT_EQ(posts("api/v1/sales").size(), 1);
    // The balance is the total less the amount received: 1180 - 500 = 680.
    EXPECT_EQ(posts("api/v1/sales").first().json()["balance_amount"], 680.0);
    EXPECT_FALSE(child<QLabel>(page, "sale-error")->isVisible());
}

TEST_F(ServerSaleQuotationCreatePageTest, LineValuesThatDoNotReadAreRefused)
{
    openForm(false);
    fill({QStringLiteral("CCTV Camera")});
    // Each case breaks a single value: a fractional or zero quantity, a rate that is text or
    // negative, and a GST above 100. As the other values are valid, the refusal can only come from
    // the typed one.
    const struct {
        const char *field;
        QString typed;
    } refused[] = {
        {"line-quantity", QStringLiteral("2.5")}, {"line-quantity", QStringLiteral("0")},
        {"line-rate", QStringLiteral("abc")},     {"line-rate", QStringLiteral("-1")},
        {"line-gst", QStringLiteral("100.5")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.typed.toStdString());
        typeInto(lineField(0, c.field), c.typed);
        pressSave();
        EXPECT_EQ(shown("sale-error"), kQuotationValues);
        EXPECT_TRUE(posts("api/v1/sales").isEmpty());
        // Put the line right again for the next case.
        typeInto(lineField(0, "line-quantity"), QStringLiteral("1"));
        typeInto(lineField(0, "line-rate"), QStringLiteral("500"));
        typeInto(lineField(0, "line-gst"), QStringLiteral("18"));
    }
    // Exactly 100 percent is the upper limit and is allowed: one camera at 500 plus 500 tax makes
    // 1000.
    typeInto(lineField(0, "line-gst"), QStringLiteral("100"));
    EXPECT_EQ(shown("sale-grand-total"), QStringLiteral("Grand total: ₹1000.00"));
    pressSave();
    ASSERT_EQ(posts("api/v1/sales").size(), 1);
    EXPECT_EQ(posts("api/v1/sales").first().json()["items"][0]["gst_percentage"], 100.0);
}

TEST_F(ServerSaleQuotationCreatePageTest, AGstSaleNeedsHsnOnEveryLineAndAtLeastOneLine)
{
    openForm(false);
    // The camera has an HSN code and the fitting charge has none, so one line without a code is
    // enough to refuse the whole sale.
    fill({QStringLiteral("CCTV Camera"), QStringLiteral("Fitting Charge")});
    EXPECT_EQ(child<QLabel>(cards().at(1), "line-hsn")->text(), QStringLiteral("HSN: —"));
    pressSave();
    EXPECT_EQ(shown("sale-error"), kHsn);

    // There is no 32nd of March. The switch to NON-GST lifts the HSN rule, so the date is the
    // error that shows next.
    typeInto(field("sale-date"), QStringLiteral("32-03-2026"));
    choose("sale-bill-type", QStringLiteral("NON-GST"));
    EXPECT_EQ(shown("sale-gst-total"), QStringLiteral("GST: ₹0.00"));
    pressSave();
    EXPECT_EQ(shown("sale-error"), QStringLiteral("Enter the date as DD-MM-YYYY."));

    // Deleting the first card twice empties the list, because the second line moves up. The cards
    // are looked up again on each pass, as removing a line redraws them.
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(child<QToolButton>(cards().first(), "line-delete"), Qt::LeftButton);
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_EQ(shown("sale-subtotal"), QStringLiteral("Subtotal: ₹0.00"));
    // The date is made valid again, so that the missing product line is the only reason left for
    // the refusal.
    typeInto(field("sale-date"), QStringLiteral("31-03-2026"));
    pressSave();
    EXPECT_EQ(shown("sale-error"), kSelect);
    EXPECT_TRUE(posts("api/v1/sales").isEmpty());

    // A NON-GST sale takes lines without HSN and charges no tax.
    QTest::mouseClick(child<QPushButton>(page, "sale-add-product"), Qt::LeftButton);
    pickRow(QStringLiteral("Fitting Charge"));
    pressSave();
    ASSERT_EQ(posts("api/v1/sales").size(), 1);
    const json body = posts("api/v1/sales").first().json();
    EXPECT_EQ(body["bill_type"], "NON-GST");
    // The untouched GST type is still sent with a NON-GST bill, but the line's rate is 0 although
    // the product has 18 percent, so the total stays at 250.
    EXPECT_EQ(body["gst_type"], "CGST + SGST");
    EXPECT_EQ(body["items"][0]["gst_percentage"], 0);
    EXPECT_EQ(body["grand_total"], 250.0);
    QMessageBox *dialog = createdDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("Server number: BILL-00042"));
}

TEST_F(ServerSaleQuotationCreatePageTest, AnUncertainSaveLocksTheFormAndARefusalDoesNot)
{
    // The cases differ in whether the server may have stored the bill. After a timeout, a 500 or a
    // 201 without a bill nobody can tell, and a second save could create a duplicate, so the form
    // locks. After a 422 or 403 the server has refused, and the user may correct the entry and
    // save again.
    const struct {
        const char *name;
        FakeAnswer answer;
        QString message;
        bool locked;
    } cases[] = {
        {"no answer in time", FakeAnswer::noAnswer(),
         QStringLiteral("Save result could not be confirmed. Check the tunnel and server records before saving again."),
         true},
        {"HTTP 500", FakeAnswer::detail(500, "boom"),
         QStringLiteral("Server sales invoice request failed with HTTP 500. Save outcome is uncertain. Check server "
                        "records before resubmitting."),
         true},
        {"201 without the bill", FakeAnswer::json(201, json{{"ok", true}}),
         QStringLiteral("Sales invoice save result could not be confirmed. Do not resubmit until server records are "
                        "checked."),
         true},
        {"HTTP 422", FakeAnswer::detail(422, "Customer is inactive"), QStringLiteral("Customer is inactive"), false},
        {"HTTP 403", FakeAnswer::detail(403, "no"),
         QStringLiteral("This ERP user is not allowed to save server sales invoice."), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier locked case leaves its result here, and the wait at the end of this loop
        // would take it for the current one.
        results.clear();
        // The prepared answer serves one request only. The second save of an unlocked form gets
        // the fake server's normal answer.
        server->answerOnce("POST", QStringLiteral("api/v1/sales"), c.answer);
        // Posts pile up over the cases, so each case counts from its own starting point.
        const qsizetype before = posts("api/v1/sales").size();
        openForm(false);
        fill({QStringLiteral("CCTV Camera")});
        typeInto(field("sale-received"), QStringLiteral("100"));
        pressSave();
        EXPECT_EQ(posts("api/v1/sales").size() - before, 1);
        EXPECT_EQ(shown("sale-error"), c.message);
        EXPECT_EQ(page->isLocked(), c.locked);
        EXPECT_EQ(child<QPushButton>(page, "sale-check-records")->isVisible(), c.locked);
        for (const char *name : {"sale-save", "sale-add-product", "sale-branch", "sale-date", "sale-received"})
            EXPECT_EQ(child<QWidget>(page, name)->isEnabled(), !c.locked) << name;
        EXPECT_EQ(cards().first()->isEnabled(), !c.locked);
        EXPECT_EQ(field("sale-received")->text(), QStringLiteral("100")) << "entries stay as they were";

        // Pressing Save again sends nothing more on a locked form.
        QTest::mouseClick(child<QPushButton>(page, "sale-save"), Qt::LeftButton);
        if (c.locked) {
            // Gives a request that should not exist the time to show up before the count is
            // compared.
            ASSERT_TRUE(drainEvents());
            EXPECT_FALSE(page->isSaving());
        } else {
            EXPECT_TRUE(eventually([&] { return posts("api/v1/sales").size() - before == 2; }));
        }
        EXPECT_EQ(posts("api/v1/sales").size() - before, c.locked ? 1 : 2);
        if (!c.locked) {
            // The second save has to finish before its page is replaced. That also clears the
            // stack for the next case, since a form saved successfully is otherwise left open
            // here.
            ASSERT_TRUE(erp::test::eventually([this] { return !page->isSaving(); }));
            stack->replaceAll(new QWidget);
            continue;
        }
        QTest::mouseClick(child<QPushButton>(page, "sale-check-records"), Qt::LeftButton);
        ASSERT_TRUE(erp::test::eventually([this] { return !results.isEmpty(); }));
        // False marks a page left with an uncertain outcome, while a confirmed save gives true.
        EXPECT_EQ(results.first(), std::optional<QVariant>(QVariant(false))) << "the opener reloads";
    }
}

TEST_F(ServerSaleQuotationCreatePageTest, AQuotationWhoseSaveCannotBeConfirmedLocksToo)
{
    // In the second case the server answers 201, but the quotation's ID is text and not a number,
    // so the answer does not confirm the save.
    const struct {
        const char *name;
        FakeAnswer answer;
        QString message;
    } cases[] = {
        {"HTTP 503", FakeAnswer::detail(503, "down"),
         QStringLiteral("Server quotation request failed with HTTP 503. Save outcome is uncertain. Check server "
                        "records before resubmitting.")},
        {"201 without the quotation", FakeAnswer::json(201, json{{"quotation", {{"id", "x"}}}}),
         QStringLiteral("Quotation save result could not be confirmed. Do not resubmit until server records are "
                        "checked.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->answerOnce("POST", QStringLiteral("api/v1/quotations"), c.answer);
        const qsizetype before = posts("api/v1/quotations").size();
        openForm(true);
        fill({QStringLiteral("Fitting Charge")});
        pressSave();
        // pressSave has already ended the first save. This extra click must send nothing, which
        // the count of one post below confirms.
        QTest::mouseClick(child<QPushButton>(page, "sale-save"), Qt::LeftButton);
        ASSERT_TRUE(drainEvents());
        EXPECT_FALSE(page->isSaving());
        EXPECT_EQ(posts("api/v1/quotations").size() - before, 1);
        EXPECT_EQ(shown("sale-error"), c.message);
        EXPECT_TRUE(page->isLocked());
        EXPECT_FALSE(child<SelectedRecordTile>(page, "selected-record-tile")->isEnabled());
        // A locked form can still be left by going back; only a save in progress holds the page.
        EXPECT_TRUE(stack->back());
        EXPECT_EQ(stack->depth(), 1);
    }
}

TEST_F(ServerSaleQuotationCreatePageTest, LeavingThePickerWithoutAChoiceChangesNothing)
{
    openForm(false);
    fill({QStringLiteral("Cable")});
    // The picker is opened and left twice, once for the customer and once for a product, because
    // the two choices come back to different parts of the form.
    QTest::mouseClick(child<SelectedRecordTile>(page, "selected-record-tile"), Qt::LeftButton);
    ASSERT_TRUE(erp::test::eventually([this] { return qobject_cast<ServerRecordPickerPage *>(stack->top()); }));
    EXPECT_TRUE(stack->back());
    QTest::mouseClick(child<QPushButton>(page, "sale-add-product"), Qt::LeftButton);
    ASSERT_TRUE(erp::test::eventually([this] { return qobject_cast<ServerRecordPickerPage *>(stack->top()); }));
    EXPECT_TRUE(stack->back());
    EXPECT_EQ(stack->top(), page);
    EXPECT_EQ(child<SelectedRecordTile>(page, "selected-record-tile")->title(), QStringLiteral("Ravi Stores"));
    EXPECT_EQ(cards().size(), 1);
    EXPECT_EQ(page->lineCount(), 1);
}

TEST_F(ServerSaleQuotationCreatePageTest, RemovingALineRedrawsTheCardsBelowWithTheirOwnValues)
{
    openForm(false);
    // The same product on two lines makes sure that lines are told apart by position and not by
    // product.
    fill({QStringLiteral("CCTV Camera"), QStringLiteral("CCTV Camera"), QStringLiteral("Cable")});
    typeInto(lineField(0, "line-quantity"), QStringLiteral("4"));
    typeInto(lineField(1, "line-quantity"), QStringLiteral("2.5")); // stored as 0
    typeInto(lineField(1, "line-rate"), QStringLiteral("450"));
    typeInto(lineField(2, "line-gst"), QStringLiteral("12"));
    // With the first line gone, the old second line must show its quantity 0 and rate 450 in card
    // 0, and the cable must show its changed GST in card 1. Values left in the wrong card would
    // appear here.
    QTest::mouseClick(child<QToolButton>(cards().at(0), "line-delete"), Qt::LeftButton);
    ASSERT_EQ(cards().size(), 2);
    EXPECT_EQ(lineField(0, "line-quantity")->text(), QStringLiteral("0"));
    EXPECT_EQ(lineField(0, "line-rate")->text(), QStringLiteral("450.0"));
    EXPECT_EQ(child<QLabel>(cards().at(1), "line-name")->text(), QStringLiteral("Cable"));
    EXPECT_EQ(lineField(1, "line-quantity")->text(), QStringLiteral("1"));
    EXPECT_EQ(lineField(1, "line-rate")->text(), QStringLiteral("12.5"));
    EXPECT_EQ(lineField(1, "line-gst")->text(), QStringLiteral("12.0"));
    // The line with quantity 0 adds nothing, so only one cable at 12.50 counts.
    EXPECT_EQ(shown("sale-subtotal"), QStringLiteral("Subtotal: ₹12.50"));
    // A quantity of 0 would be refused on saving, so it is made valid before the order of the sent
    // items is checked.
    typeInto(lineField(0, "line-quantity"), QStringLiteral("1"));
    pressSave();
    ASSERT_EQ(posts("api/v1/sales").size(), 1);
    const json items = posts("api/v1/sales").first().json()["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["rate"], 450.0);
    EXPECT_EQ(items[1]["product_name"], "Cable");
    EXPECT_EQ(items[1]["gst_percentage"], 12.0);
}

TEST_F(ServerSaleQuotationCreatePageTest, AQuotationTakesNoPaymentAndShowsItsNumber)
{
    openForm(true);
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("New Server Quotation"));
    EXPECT_EQ(page->findChild<QComboBox *>(QStringLiteral("sale-bill-type")), nullptr);
    EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("sale-received")), nullptr);
    EXPECT_EQ(page->findChild<QComboBox *>(QStringLiteral("sale-payment-mode")), nullptr);
    // The product has no HSN code, which a quotation accepts although a GST sale does not.
    fill({QStringLiteral("Fitting Charge")});
    typeInto(lineField(0, "line-quantity"), QStringLiteral("2"));
    pressSave();
    ASSERT_EQ(posts("api/v1/quotations").size(), 1);
    EXPECT_TRUE(posts("api/v1/sales").isEmpty());
    const json body = posts("api/v1/quotations").first().json();
    EXPECT_EQ(body["status"], "Draft");
    // Two at 250 make 500, and 18 percent adds 90.
    EXPECT_EQ(body["grand_total"], 590.0);
    EXPECT_FALSE(body.contains("financial_year"));
    EXPECT_FALSE(body.contains("payment_mode"));
    EXPECT_EQ(body["items"][0]["item_type"], "Product");
    QMessageBox *dialog = createdDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Quotation created"));
    EXPECT_EQ(dialog->text(), QStringLiteral("Server number: QUO-00003"));
}

TEST_F(ServerSaleQuotationCreatePageTest, WhileSavingNothingCanBeChangedAndALateAnswerIsDropped)
{
    server->answerOnce("POST", QStringLiteral("api/v1/sales"), FakeAnswer::noAnswer());
    openForm(false);
    fill({QStringLiteral("CCTV Camera")});
    // Clicked directly, because pressSave would wait for the end of the save and the state during
    // it could not be checked.
    QTest::mouseClick(child<QPushButton>(page, "sale-save"), Qt::LeftButton);
    ASSERT_TRUE(page->isSaving());
    EXPECT_EQ(child<QPushButton>(page, "sale-save")->text(), QStringLiteral("Saving…"));
    for (const char *name : {"sale-save", "sale-add-product", "sale-branch", "sale-gst-type", "sale-payment-mode"})
        EXPECT_FALSE(child<QWidget>(page, name)->isEnabled()) << name;
    EXPECT_FALSE(cards().first()->isEnabled());
    EXPECT_FALSE(stack->back()) << "a running save keeps the page";
    QTest::mouseClick(child<SelectedRecordTile>(page, "selected-record-tile"), Qt::LeftButton);
    EXPECT_EQ(stack->top(), page) << "the customer cannot change while saving";
    // The request must have reached the server before the page goes; otherwise no late answer
    // would be tested.
    ASSERT_TRUE(eventually([this] { return !posts("api/v1/sales").isEmpty(); }));

    // Replacing the stack gets past the refusal that back() met above. The page pointer must not
    // be used from here on.
    stack->replaceAll(new QWidget);          // signing out takes the page away
    ASSERT_TRUE(everyRequestEnded(*server)); // the request times out afterwards
    EXPECT_EQ(stack->depth(), 1);
    // A result here would mean that the late answer still reached the opener of a page that is
    // gone.
    EXPECT_TRUE(results.isEmpty());
}

TEST_F(ServerSaleQuotationCreatePageTest, TheHubOpensTheQuotationAndPurchaseForms)
{
    auto *hub = open(new ServerHubPage(*config, session));
    QTest::mouseClick(child<ModuleCard>(hub, "server-hub-quotation"), Qt::LeftButton);
    // A click that opened nothing leaves the hub on top, so the cast gives null and the check
    // below stops the test.
    auto *quotation = qobject_cast<ServerSaleQuotationCreatePage *>(stack->top());
    ASSERT_NE(quotation, nullptr);
    EXPECT_TRUE(quotation->isQuotation());
    EXPECT_EQ(child<QLabel>(quotation, "page-title")->text(), QStringLiteral("New Server Quotation"));
    // The hub has to be on top again before its next card can be clicked.
    ASSERT_TRUE(stack->back());
    QTest::mouseClick(child<ModuleCard>(hub, "server-hub-purchase"), Qt::LeftButton);
    auto *purchase = qobject_cast<ServerPurchaseCreatePage *>(stack->top());
    ASSERT_NE(purchase, nullptr);
    EXPECT_EQ(child<QLabel>(purchase, "page-title")->text(), QStringLiteral("New Server Purchase"));
    // The purchase form starts with the branch the session was signed in with.
    EXPECT_EQ(child<QLineEdit>(purchase, "purchase-branch")->text(), QStringLiteral("Main"));
}

} // namespace
} // namespace erp::test
