/*
 * Tests the form for an unpaid purchase by clicking and typing in its widgets, then reading back
 * its labels and the JSON that reaches the fake server. A test calls openForm first, which signs
 * in and sets the page the lookup helpers search. addProducts then fills line cards through the
 * product picker, and pressSave returns once a started save has ended. What the form hands its
 * opener collects in the inherited results. The tests tell apart refusal by the form, refusal by
 * the server, a created purchase and a save with an unknown outcome.
 */
#include "pages/server/inline_number_field.h"
#include "pages/server/purchase_line_card.h"
#include "pages/server/server_purchase_create_page.h"
#include "support/event_wait.h"

#include "server_entry_fixture.h"
#include "widgets/snack_bar.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace erp::test {
namespace {

// Expected when the supplier field holds "12a", "0" or nothing, even though branch, date and a
// product are present.
const QString kSupplier = QStringLiteral("Enter existing server Supplier ID, branch, date and at least one product.");
// Expected when a line holds a negative price or text that is not a number.
const QString kValues = QStringLiteral("Check purchase item quantity, prices and GST.");

class ServerPurchaseCreatePageTest : public ServerEntryFixture {
protected:
    void SetUp() override
    {
        ServerEntryFixture::SetUp();
        // The later sums rest on these values: rate 100 and GST 12. There is no category, and the
        // minimum stock is a fraction, so the sent line shows what the form does with both.
        masters.add(Kind::products, json{{"name", "Router"},
                                         {"sku", "RT-1"},
                                         {"hsn_code", "8517"},
                                         {"purchase_price", 100},
                                         {"sale_price", 140},
                                         {"gst_percentage", 12},
                                         {"minimum_stock", 5.9}});
        // The purchase price is JSON text here and a number in Router. The form has to read both,
        // and the line removal test expects this one as 800.0.
        masters.add(Kind::products, json{{"name", "Switch"}, {"purchase_price", "800"}, {"sale_price", 950}});
        // The fake server numbers the next purchase from this, which gives PUR-00007 in the
        // success message.
        documents.setNextNumber(FakeServerDocuments::Kind::purchases, 7);
    }

    // Signs in again on every call, so one test can open forms for several scopes. The scope ends
    // up as the starting branch, and the default gives a form whose branch is already filled.
    ServerPurchaseCreatePage *openForm(const QString &scope = QStringLiteral("Head Office"))
    {
        session = signIn(9, QStringLiteral("MD"), scope);
        page = open(new ServerPurchaseCreatePage(*config, session));
        return page;
    }

    // Adds one line card for each name, in the order given, by opening the picker and choosing the
    // row with that name. The names must be among the products seeded in SetUp, and openForm must
    // have run.
    void addProducts(const QStringList &products)
    {
        for (const QString &product : products) {
            QTest::mouseClick(child<QPushButton>(page, "purchase-add-product"), Qt::LeftButton);
            pickRow(product);
        }
    }

    QLineEdit *field(const char *name) const { return child<QLineEdit>(page, name); }
    QString shown(const char *name) const { return child<QLabel>(page, name)->text(); }
    // Looks the cards up afresh on each call, so an index always refers to the cards present now,
    // also after a line was removed.
    QList<PurchaseLineCard *> cards() const { return cardsOf<PurchaseLineCard>(page); }
    // Searches in two steps, because the inner edit has the same object name in each number field.
    // The card and the named field have to be fixed before the edit can be told apart.
    QLineEdit *lineField(int card, const char *name) const
    {
        return child<QLineEdit>(child<InlineNumberField>(cards().at(card), name), "inline-number-edit");
    }

    // Presses save and waits for the end of the save if one began. A form that refuses its input
    // never starts saving, so the helper returns at once and the test can read the error label.
    void pressSave()
    {
        // The spy must exist before the click, or a signal sent early would be missed.
        QSignalSpy ended(page, &ServerPurchaseCreatePage::saveFinished);
        QTest::mouseClick(child<QPushButton>(page, "purchase-save"), Qt::LeftButton);
        if (page->isSaving()) {
            // A fatal assertion leaves only this helper, so the calling test still goes on to its
            // own checks. The wait must also outlast the request timeout that ends a save without
            // an answer.
            ASSERT_TRUE(ended.wait(5000)) << "the save never ended";
        }
    }

    OstrelServerSession session;
    // Set by openForm and valid only while that form is on the stack. After back or replaceAll,
    // openForm has to run again before a helper is used.
    ServerPurchaseCreatePage *page = nullptr;
};

// A scope naming one branch is copied into the branch field. "All Branches", in both letter cases
// tried, and an empty scope name no single branch, so the field stays blank for the user.
TEST_F(ServerPurchaseCreatePageTest, TheBranchStartsFromTheServerUsersScope)
{
    const struct {
        QString scope;
        QString branch;
    } cases[] = {
        {QStringLiteral("Head Office"), QStringLiteral("Head Office")},
        {QStringLiteral("All Branches"), QString()},
        {QStringLiteral("ALL BRANCHES"), QString()},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scope.toStdString());
        openForm(c.scope);
        EXPECT_EQ(field("purchase-branch")->text(), c.branch);
        EXPECT_EQ(field("purchase-date")->text(), QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
        EXPECT_EQ(field("purchase-supplier")->text(), QString());
        // Takes this case's form off the stack, so that the next openForm starts from a plain
        // page.
        stack->replaceAll(new QWidget);
    }
}

// Follows one form from its prefilled line through five refused saves to the one that is sent, so
// it also shows that a refusal leaves the form usable.
TEST_F(ServerPurchaseCreatePageTest, AnUnpaidPurchaseIsSentAndNamesItsNumber)
{
    openForm();
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("New Server Purchase"));
    EXPECT_EQ(child<QPushButton>(page, "purchase-save")->text(), QStringLiteral("Save unpaid Purchase to server"));
    addProducts({QStringLiteral("Router")});
    ASSERT_EQ(cards().size(), 1);
    EXPECT_EQ(lineField(0, "line-quantity")->text(), QStringLiteral("1"));
    EXPECT_EQ(lineField(0, "line-purchase-rate")->text(), QStringLiteral("100.0"));
    EXPECT_EQ(lineField(0, "line-sale-price")->text(), QStringLiteral("140.0"));
    EXPECT_EQ(lineField(0, "line-gst")->text(), QStringLiteral("12.0"));
    // Three at 100 make a subtotal of 300, 12 percent of that is 36, and the grand total is 336.
    // The labels follow the typing without a save.
    typeInto(lineField(0, "line-quantity"), QStringLiteral("3"));
    EXPECT_EQ(shown("purchase-subtotal"), QStringLiteral("Subtotal: ₹300.00"));
    EXPECT_EQ(shown("purchase-gst-total"), QStringLiteral("GST: ₹36.00"));
    EXPECT_EQ(shown("purchase-grand-total"), QStringLiteral("Grand total: ₹336.00"));

    for (const QString &supplier : {QStringLiteral("12a"), QStringLiteral("0"), QString()}) {
        SCOPED_TRACE(supplier.toStdString());
        typeInto(field("purchase-supplier"), supplier);
        pressSave();
        EXPECT_EQ(shown("purchase-error"), kSupplier);
    }
    typeInto(field("purchase-supplier"), QStringLiteral("14"));
    // With supplier 14 accepted, the save now gets as far as the line values, and the message
    // changes accordingly.
    typeInto(lineField(0, "line-sale-price"), QStringLiteral("-5"));
    pressSave();
    EXPECT_EQ(shown("purchase-error"), kValues);
    // The last character is the letter O, not a zero, so the text does not parse as a number.
    typeInto(lineField(0, "line-sale-price"), QStringLiteral("14O"));
    pressSave();
    EXPECT_EQ(shown("purchase-error"), kValues);
    // None of the five attempts above may have reached the server.
    EXPECT_TRUE(posts("api/v1/purchases").isEmpty());

    typeInto(lineField(0, "line-sale-price"), QStringLiteral("140"));
    // The blanks around the invoice number must be gone in the sent body.
    typeInto(field("purchase-invoice"), QStringLiteral(" INV/77 "));
    child<QPlainTextEdit>(page, "purchase-notes")->setFocus();
    QTest::keyClicks(child<QPlainTextEdit>(page, "purchase-notes"), QStringLiteral("first lot"));
    pressSave();
    ASSERT_EQ(posts("api/v1/purchases").size(), 1);
    const json body = posts("api/v1/purchases").first().json();
    EXPECT_EQ(body["supplier_id"], 14);
    EXPECT_EQ(body["supplier_invoice_number"], "INV/77");
    EXPECT_EQ(body["branch"], "Head Office");
    EXPECT_EQ(body["notes"], "first lot");
    EXPECT_EQ(body["grand_total"], 336.0);
    // An unpaid purchase sends nothing paid and the whole 336 as the balance.
    EXPECT_EQ(body["paid_amount"], 0);
    EXPECT_EQ(body["balance_amount"], 336.0);
    // CGST is half of the line's GST of 36.
    EXPECT_EQ(body["items"][0]["cgst"], 18.0);
    // Router was seeded without a category, so the form supplies this one.
    EXPECT_EQ(body["items"][0]["category"], "General");
    // The seeded 5.9 is cut to a whole number, not rounded to 6.
    EXPECT_EQ(body["items"][0]["minimum_stock"], 5);

    ASSERT_TRUE(erp::test::eventually([this] { return !results.isEmpty(); }));
    EXPECT_EQ(results.first(), std::optional<QVariant>(QVariant(true)));
    ASSERT_NE(SnackBar::current(stack.get()), nullptr);
    EXPECT_EQ(SnackBar::current(stack.get())->text(), QStringLiteral("Purchase created: PUR-00007"));
}

// An answer with a usable id counts as created even when it has no purchase number. The message
// then simply ends after the colon, and the opener still receives true.
TEST_F(ServerPurchaseCreatePageTest, ACreatedPurchaseWithoutANumberSaysSoPlainly)
{
    // This queued answer stands in for the fake server's own reply to the next purchase POST.
    server->answerOnce("POST", QStringLiteral("api/v1/purchases"),
                       FakeAnswer::json(201, json{{"purchase_bill", {{"id", 31}}}}));
    openForm();
    addProducts({QStringLiteral("Switch")});
    typeInto(field("purchase-supplier"), QStringLiteral("14"));
    pressSave();
    ASSERT_TRUE(erp::test::eventually([this] { return !results.isEmpty(); }));
    EXPECT_EQ(results.first(), std::optional<QVariant>(QVariant(true)));
    ASSERT_NE(SnackBar::current(stack.get()), nullptr);
    EXPECT_EQ(SnackBar::current(stack.get())->text(), QStringLiteral("Purchase created: "));
}

// The form locks when the purchase may already be stored, since saving again could create it
// twice. A 422 is a definite refusal, so the user may correct the form and resubmit.
TEST_F(ServerPurchaseCreatePageTest, AnUncertainSaveLocksTheFormAndARefusalDoesNot)
{
    const struct {
        const char *name;
        FakeAnswer answer;
        QString message;
        bool locked;
    } cases[] = {
        {"no answer in time", FakeAnswer::noAnswer(),
         QStringLiteral("Save result could not be confirmed. Check the tunnel and server records before saving again."),
         true},
        {"HTTP 502", FakeAnswer::detail(502, "bad gateway"),
         QStringLiteral("Server purchase request failed with HTTP 502. Save outcome is uncertain. Check server records "
                        "before resubmitting."),
         true},
        {"201 without the purchase", FakeAnswer::json(201, json{{"purchase_bill", {{"id", 0}}}}),
         QStringLiteral("Purchase save result could not be confirmed. Do not resubmit until server records are "
                        "checked."),
         true},
        {"HTTP 422", FakeAnswer::detail(422, "Supplier 14 does not exist"),
         QStringLiteral("Supplier 14 does not exist"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        server->answerOnce("POST", QStringLiteral("api/v1/purchases"), c.answer);
        // Requests pile up over the cases, so only the difference shows what this save sent.
        const qsizetype before = posts("api/v1/purchases").size();
        openForm();
        addProducts({QStringLiteral("Switch")});
        typeInto(field("purchase-supplier"), QStringLiteral("14"));
        pressSave();
        EXPECT_EQ(posts("api/v1/purchases").size() - before, 1);
        EXPECT_EQ(shown("purchase-error"), c.message);
        EXPECT_EQ(page->isLocked(), c.locked);
        EXPECT_EQ(child<QPushButton>(page, "purchase-check-records")->isVisible(), c.locked);
        for (const char *name : {"purchase-save", "purchase-add-product", "purchase-supplier", "purchase-notes"})
            EXPECT_EQ(child<QWidget>(page, name)->isEnabled(), !c.locked) << name;
        // The typed values stay readable in a locked form too.
        EXPECT_EQ(field("purchase-supplier")->text(), QStringLiteral("14"));
        if (c.locked) {
            // Leaving a locked form yields false instead of no result, because the server's
            // records may have changed.
            EXPECT_TRUE(stack->back());
            ASSERT_EQ(results.size(), 1);
            EXPECT_EQ(results.first(), std::optional<QVariant>(QVariant(false))) << "the opener reloads";
        } else {
            stack->replaceAll(new QWidget);
        }
    }
}

// After the upper of two lines goes, Switch moves from index 1 to index 0 and must bring its own
// typed values along.
TEST_F(ServerPurchaseCreatePageTest, RemovingALineRedrawsTheCardsBelowWithTheirOwnValues)
{
    openForm();
    addProducts({QStringLiteral("Router"), QStringLiteral("Switch")});
    typeInto(lineField(1, "line-quantity"), QStringLiteral("4"));
    typeInto(lineField(1, "line-sale-price"), QStringLiteral("abc")); // stored as -1
    QTest::mouseClick(child<QToolButton>(cards().at(0), "line-delete"), Qt::LeftButton);
    ASSERT_EQ(cards().size(), 1);
    EXPECT_EQ(child<QLabel>(cards().at(0), "line-name")->text(), QStringLiteral("Switch"));
    EXPECT_EQ(lineField(0, "line-quantity")->text(), QStringLiteral("4"));
    EXPECT_EQ(lineField(0, "line-purchase-rate")->text(), QStringLiteral("800.0"));
    EXPECT_EQ(lineField(0, "line-sale-price")->text(), QStringLiteral("-1.0"));
    // Four at 800 make 3200. Router's 100 no longer counts, and the invalid sale price has no part
    // in the purchase sum.
    EXPECT_EQ(shown("purchase-subtotal"), QStringLiteral("Subtotal: ₹3200.00"));
}

} // namespace
} // namespace erp::test
