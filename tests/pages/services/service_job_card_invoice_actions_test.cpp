/*
 * Exercises the actions a job card offers for its invoice and quotation: cancel, edit, preview,
 * open a quotation and send a WhatsApp message. The fixture hands the actions object callbacks
 * that record what would be opened, shown or asked, and answers its prompts from two members that
 * a test sets beforehand. Tests then compare those records, the reload count and the database
 * rows. A page that reports its closing leaves its callback in the fixture, so the test itself
 * decides when the page closes.
 */
#include "database/sales/sales_store.h"
#include "database/service/service_invoice_store.h"
#include "database/service/service_job_card_workflow_store.h"
#include "pages/services/service_job_card_invoice_actions.h"
#include "support/job_card_fixture.h"
#include "support/recording_url_launcher.h"
#include "support/test_session.h"
#include "support/utf8_text.h"

#include <QStringList>

namespace erp {
namespace {

using test::insert;
using test::JobCardTest;
using test::map;
using test::RecordingUrlLauncher;

using test::s;

// The sheet's invoice and quotation actions on a real database, with every
// screen they open, the workspace and the two prompts recorded.
class InvoiceActionsTest : public JobCardTest {
protected:
    // The base set-up comes first, since the actions object is built on its database. The
    // callbacks capture the fixture, so they write to its members whenever an action runs.
    void SetUp() override
    {
        JobCardTest::SetUp();
        session = test::makeSession();
        ServiceJobCardInvoiceActions::Screens screens;
        screens.openBillDetailsEditor = [this](const QVariantMap &bill, const QList<QVariantMap> &items,
                                               ServiceJobCardInvoiceActions::OnClosed onClosed) {
            opened.append(s("bill details ") + bill.value(s("bill_number")).toString());
            openedItems = items;
            // The callback is kept and not called, as if the page were still open. A later page
            // replaces it, so only the last one opened can be closed.
            closePage = std::move(onClosed);
        };
        screens.openQuotationPreview = [this](const QVariantMap &quotation, const QList<QVariantMap> &items,
                                              ServiceJobCardInvoiceActions::OnClosed onClosed) {
            opened.append(s("quotation preview ") + quotation.value(s("quotation_number")).toString());
            openedItems = items;
            closePage = std::move(onClosed);
        };
        screens.openNewQuotation = [this](const std::optional<Customer> &who, const QString &reference,
                                          ServiceJobCardInvoiceActions::OnClosed onClosed) {
            // A missing customer is written as "nobody", which keeps that case visible in the
            // recorded text.
            opened.append(s("new quotation for ") + (who ? who->name : s("nobody")) + s(" ref ") + reference);
            closePage = std::move(onClosed);
        };
        // The preview receives no closing callback, so closePage keeps whatever an earlier page
        // left there.
        screens.openBillPreview = [this](const QVariantMap &bill, const QList<QVariantMap> &items,
                                         const QString &branch) {
            opened.append(s("preview ") + bill.value(s("bill_number")).toString() + s(" at ") + branch);
            openedItems = items;
        };
        ServiceJobCardInvoiceActions::Workspace workspace;
        workspace.reload = [this] { ++reloads; };
        workspace.showMessage = [this](const QString &text, bool error) {
            // The prefix records the error flag, so comparing the text also checks whether the
            // message was shown as a failure.
            messages.append((error ? s("red: ") : s("green: ")) + text);
        };
        workspace.isShown = [] { return true; };
        actions = std::make_unique<ServiceJobCardInvoiceActions>(*session, *db, nullptr, launcher, screens, workspace);
        // Both prompts read their answers when they are called, so a test may change authorize or
        // settlement right up to the action.
        actions->setPrompts({[this](const QString &label, const QString &title) {
                                 prompts.append(title + s(": ") + label);
                                 return authorize;
                             },
                             [this](const QString &number, double amount) {
                                 // The amount is written with two decimals, so 500 is recorded as
                                 // "500.00".
                                 prompts.append(s("settle %1 %2").arg(number).arg(amount, 0, 'f', 2));
                                 return settlement;
                             }});
    }
    // The actions were built on the session, and the session is dropped before the base fixture
    // clears up, so the order runs from user to used.
    void TearDown() override
    {
        actions.reset();
        session.reset();
        JobCardTest::TearDown();
    }

    std::unique_ptr<SessionContext> session;
    RecordingUrlLauncher launcher;
    std::unique_ptr<ServiceJobCardInvoiceActions> actions;
    QStringList opened;
    QList<QVariantMap> openedItems;
    ServiceJobCardInvoiceActions::OnClosed closePage;
    QStringList messages;
    QStringList prompts;
    int reloads = 0;
    bool authorize = true;
    // No value means that the user declined to choose a settlement. That is the default, so a test
    // expecting a cancellation with money received has to set it.
    std::optional<CancelledPaymentSettlementResult> settlement;
};

// Cancelling asks for the password first and for a settlement only if money was received. A
// refusal at either step must leave the card, the bill and the payments as they were.
TEST_F(InvoiceActionsTest, CancellingSettlesWhatWasReceivedAndReopensTheCard)
{
    CancelledPaymentSettlementResult refund;
    refund.settlement = CancelledPaymentSettlementResult::Settlement::refund;
    refund.paymentMode = s("UPI");
    struct Case {
        const char *name;
        double received;
        bool authorized;
        std::optional<CancelledPaymentSettlementResult> answer;
        // Whether the second prompt is expected. It appears for the 500.00 cases, even when the
        // answer is to decline, and not for those without a payment.
        bool asksSettlement;
        const char *message; // empty: nothing cancelled
    };
    const QList<Case> cases{
        {"nothing received", 0.0, true, std::nullopt, false, "green: Service invoice cancelled."},
        {"refund", 500.0, true, refund, true, "green: Service invoice cancelled. Customer Refund recorded."},
        {"kept as advance", 500.0, true, CancelledPaymentSettlementResult::automatic(), true,
         "green: Service invoice cancelled. Payment kept as Customer Advance."},
        {"settlement declined", 500.0, true, std::nullopt, true, ""},
        {"password refused", 0.0, false, std::nullopt, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own invoiced card, because a successful cancel changes the card and
        // its bill for good.
        const QVariantMap card = invoicedCard(c.received);
        const QString number = card.value(s("invoice_number")).toString();
        // Taken before the cancel, so that the bill can be found by id afterwards whatever happens
        // to the card.
        const qint64 billId = billNumberId(card.value(s("id")).toLongLong());
        prompts.clear();
        messages.clear();
        reloads = 0;
        authorize = c.authorized;
        settlement = c.answer;

        actions->cancelInvoice(card);

        // The password prompt is expected in all cases, with the invoice number in its label; the
        // settlement prompt can only follow it.
        QStringList expectedPrompts{s("Cancel Service Invoice: Service Invoice ") + number};
        if (c.asksSettlement)
            expectedPrompts.append(s("settle %1 500.00").arg(number));
        if (!c.authorized)
            expectedPrompts = QStringList{expectedPrompts.first()};
        EXPECT_EQ(prompts, expectedPrompts);
        // An empty message marks a case where nothing is cancelled, and the expectations below all
        // turn on this flag.
        const bool cancelled = *c.message != '\0';
        EXPECT_EQ(messages, cancelled ? QStringList{s(c.message)} : QStringList());
        EXPECT_EQ(reloads, cancelled ? 1 : 0);
        // Read from the database again, as the map passed to the action is a copy from before the
        // cancel.
        const QVariantMap after = cardRow(card.value(s("id")).toLongLong());
        EXPECT_EQ(after.value(s("job_status")).toString(), cancelled ? s("Work in Process") : s("Invoiced"));
        EXPECT_EQ(after.value(s("invoice_status")).toString(), cancelled ? s("Cancelled") : s("Invoiced"));
        EXPECT_EQ(db->scalar(s("SELECT bill_status FROM bills WHERE id = ?"), {billId}).toString(),
                  cancelled ? s("CANCELLED") : s("ACTIVE"));
        // A refund is stored as a customer payment with a negative amount. Matching on this
        // invoice's number keeps the refund of another case out of the count.
        const qint64 refunds =
            db->scalar(s("SELECT COUNT(*) FROM customer_payments WHERE amount < 0 AND reference_number = ?"),
                       {s("Refund for ") + number})
                .toLongLong();
        // One row for the refund case only: money kept as an advance, a declined settlement and a
        // refused password leave none.
        EXPECT_EQ(refunds,
                  c.answer && c.answer->settlement == CancelledPaymentSettlementResult::Settlement::refund && cancelled
                      ? 1
                      : 0);
    }
}

TEST_F(InvoiceActionsTest, EditOpensTheActiveInvoiceInTheEditorAndBadgeOpensAnyPreview)
{
    const QVariantMap card = invoicedCard(0.0);
    const QString number = card.value(s("invoice_number")).toString();
    QVariantMap padded = card;
    // Spaces around the number must not prevent the bill from being found, and the editor is still
    // given the clean number.
    padded.insert(s("invoice_number"), s("  ") + number + s(" "));

    actions->editInvoice(padded);
    EXPECT_EQ(opened, QStringList{s("bill details ") + number});
    ASSERT_EQ(openedItems.size(), 1);
    EXPECT_EQ(openedItems.first().value(s("product_name")).toString(), s("Repair"));
    // The workspace is not reloaded when the editor opens, only once it closes, when there may be
    // changes to show.
    EXPECT_EQ(reloads, 0);
    closePage();
    EXPECT_EQ(reloads, 1);

    // Cancelled, the invoice is no longer editable but its badge still
    // previews it, in the bill's own branch.
    test::rawUpdate(*db, s("UPDATE bills SET bill_status = 'Cancelled', branch = 'North' WHERE bill_number = '") +
                             number + s("'"));
    opened.clear();
    // The status was set to "Cancelled", while a cancel through the actions writes "CANCELLED";
    // editing turns down this spelling as well.
    actions->editInvoice(card);
    actions->openLinkedInvoice(s(" ") + number);
    actions->openLinkedInvoice(s("GST-99999"));
    // This call and the two made with the number removed have no invoice to look for. Only two
    // messages are expected from the three, so one of them ends without a word.
    actions->openLinkedInvoice(s("  "));
    QVariantMap none = card;
    none.remove(s("invoice_number"));
    actions->editInvoice(none);
    actions->cancelInvoice(none);
    // The branch comes from the bill's row, which was changed to North above, and not from the
    // card.
    EXPECT_EQ(opened, QStringList{s("preview ") + number + s(" at North")});
    EXPECT_EQ(messages,
              QStringList({s("red: Active invoice record not found."), s("red: Invoice GST-99999 was not found."),
                           s("red: No invoice is linked to this Job Card."),
                           s("red: No invoice is linked to this Job Card.")}));
    // A cancel without an invoice number stops before the password is asked for.
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(InvoiceActionsTest, QuotationOpensTheLinkedOneOrStartsANewOneForTheCard)
{
    const auto created = saveCard(cardValues());
    QVariantMap card = created.document;
    const QString number = card.value(s("job_card_number")).toString();
    addQuotation("Q-1", number, "Invoice", "Sales");

    // Only a sales quotation carries the number: it is not the card's.
    EXPECT_FALSE(actions->findLinkedQuotation(card).has_value());
    actions->openQuotation(card);
    // No customer has this id, so the new quotation opens without one but keeps the card number as
    // its reference.
    card.insert(s("customer_id"), 987654);
    actions->openQuotation(card);
    EXPECT_EQ(opened, QStringList({s("new quotation for Ravi Kumar ref ") + number,
                                   s("new quotation for nobody ref ") + number}));
    // Two pages were opened, but only the second one's callback is held, so one reload is
    // expected.
    closePage();
    EXPECT_EQ(reloads, 1);

    // The stored reference has a leading space, and the quotation must still be matched to the
    // card.
    addQuotation("Q-2", s(" ") + number, "Service", "Service");
    const std::optional<Row> linked = actions->findLinkedQuotation(card);
    ASSERT_TRUE(linked.has_value());
    EXPECT_EQ(linked->value(s("quotation_number")).toString(), s("Q-2"));
    opened.clear();
    // The row already found is passed in, and the preview must still receive the quotation's item
    // lines.
    actions->openQuotation(card, linked);
    EXPECT_EQ(opened, QStringList{s("quotation preview Q-2")});
    ASSERT_EQ(openedItems.size(), 1);
    EXPECT_EQ(openedItems.first().value(s("product_name")).toString(), s("Camera"));
    // Prints the messages on failure, since any of them would tell why a step was turned down.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(s("\n")).toStdString();
}

TEST_F(InvoiceActionsTest, WhatsAppMessagesReachTheLauncherEncoded)
{
    // The business name appears twice in a message, in its heading and in its closing thanks.
    session->company().setProfile({{s("business_name"), s("Brivane Traders")}});
    const QVariantMap invoiced = invoicedCard(400.0);
    const QString number = invoiced.value(s("invoice_number")).toString();
    struct Case {
        const char *mobile;
        const char *digits;
    };
    // Three ways of writing one number lead to the same digits: spaces and the plus sign go, a
    // leading 0 gives way to 91, and a bare ten-digit number gets 91 in front.
    for (const Case &c : {Case{"98765 43210", "919876543210"}, Case{"+91 98765 43210", "919876543210"},
                          Case{"09876543210", "919876543210"}}) {
        launcher.opened.clear();
        QVariantMap card = invoiced;
        card.insert(s("mobile_number"), s(c.mobile));
        actions->sendInvoiceWhatsApp(card);
        ASSERT_EQ(launcher.opened.size(), 1) << c.mobile;
        // The Mobile line in the text keeps the number as it was written, unlike the address: "+91
        // 98765 43210" appears there as %2B91%2098765%2043210.
        const QByteArray mobile = QUrl::toPercentEncoding(s(c.mobile), "!*'()");
        // Compared byte for byte in encoded form. %E2%82%B9 is the rupee sign in UTF-8, so
        // "%B91000.00" is its last byte followed by 1000.00. With 400.00 received the balance is
        // 600.00, and a part payment still reads as Unpaid.
        EXPECT_EQ(launcher.opened.first().toEncoded(),
                  QByteArray("https://wa.me/") + c.digits +
                      "?text=Brivane%20Traders%20-%20INVOICE%0A%0AInvoice%20No%3A%20" + number.toLatin1() +
                      "%0AJob%20Card%20No%3A%20" + invoiced.value(s("job_card_number")).toByteArray() +
                      "%0ACustomer%3A%20Ravi%20Kumar%0AMobile%3A%20" + mobile +
                      "%0A%0AInvoice%20Total%3A%20%E2%82%B91000.00%0AReceived%3A%20%E2%82%B9400.00"
                      "%0ABalance%3A%20%E2%82%B9600.00%0APayment%20Status%3A%20Unpaid%0A%0A"
                      "Thank%20you%20for%20choosing%20Brivane%20Traders.")
            << c.mobile;
    }

    // The host setting, the completed message, and each refusal.
    actions->setWhatsAppHost([] { return s("chat.example.in"); });
    launcher.opened.clear();
    actions->sendCompletedJobCardWhatsApp(invoiced);
    ASSERT_EQ(launcher.opened.size(), 1);
    // Only the beginning and the end are compared here, which covers the new host, the heading,
    // the empty checklist and the closing line.
    EXPECT_TRUE(
        launcher.opened.first().toEncoded().startsWith("https://chat.example.in/919876543210?text=Brivane%20Traders%20-"
                                                       "%20SERVICE%20JOB%20COMPLETED%0A%0AJob%20Card%20No%3A%20"));
    EXPECT_TRUE(launcher.opened.first().toEncoded().endsWith(
        "SERVICE%20COMPLETION%20CHECKLIST%3A%0A-%20No%20checklist%20recorded."
        "%0A%0AThank%20you%20for%20choosing%20Brivane%20Traders."));

    launcher.opened.clear();
    messages.clear();
    QVariantMap noPhone = invoiced;
    // A dash with spaces contains no digits, so it counts as no number at all.
    noPhone.insert(s("mobile_number"), s(" - "));
    actions->sendInvoiceWhatsApp(noPhone);
    actions->sendCompletedJobCardWhatsApp(noPhone);
    QVariantMap unknown = invoiced;
    // A number without a bill and an empty number are told apart, each with its own message.
    unknown.insert(s("invoice_number"), s("GST-4040"));
    actions->sendInvoiceWhatsApp(unknown);
    unknown.insert(s("invoice_number"), QString());
    actions->sendInvoiceWhatsApp(unknown);
    // The launcher still records the address but reports failure, which must lead to a message and
    // not pass in silence.
    launcher.answer = false;
    actions->sendCompletedJobCardWhatsApp(invoiced);
    // A slash makes this more than a host name, so it is refused before an address reaches the
    // launcher.
    actions->setWhatsAppHost([] { return s("evil.example/steal"); });
    actions->sendCompletedJobCardWhatsApp(invoiced);
    // Of the six sends since the list was cleared, only the one the launcher turned down got that
    // far.
    EXPECT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(
        messages,
        QStringList({s("red: Customer mobile number is not available."),
                     s("red: Customer mobile number is not available."), s("red: Invoice GST-4040 was not found."),
                     s("red: Invoice number is not available."), s("red: Could not open WhatsApp."),
                     s("red: Could not open WhatsApp: Invalid argument(s): The WhatsApp host is not a host "
                       "name: evil.example/steal")}));
}

} // namespace
} // namespace erp
