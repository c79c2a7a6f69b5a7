/*
 * Checks how a CRM lead turns into a quotation, a sales bill, a service job card or a customer, by
 * driving the real pages and reading back what they stored. Tests seed rows straight into the
 * database, open the lead list, call the page's conversions() object or a card menu item, and then
 * work on the page that lands on the navigator. The results are read from crm_leads,
 * crm_lead_conversion_history and crm_lead_status_history, and from the snack message. Page loads
 * and saves finish later than the click that starts them, so the tests wait on the page state or
 * the top of the navigator before asserting.
 */
#include "crm_page_fixture.h"
#include "support/event_wait.h"

#include "database/crm/crm_conversion_history_store.h"
#include "database/crm/crm_lead_store.h"
#include "pages/crm/crm_customer_from_lead_dialog.h"
#include "pages/crm/crm_lead_conversions.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/dashboard/dashboard_sidebar.h"
#include "pages/quotation/quotation_page.h"
#include "pages/quotation/quotation_preview_page.h"
#include "pages/services/service_job_card_page.h"

namespace erp::test {
namespace {

// Adds database readers, a quotation seed and page helpers to the CRM fixture. The helpers work on
// whatever page is on top of the navigator, so a conversion has to have opened its page before
// they are called.
class CrmLeadConversionsTest : public CrmPageFixture {
protected:
    // Reads the lead afresh on each call, so an assertion sees what was stored and not what the
    // list still shows. An unknown id gives an empty row, because value(0) falls back to a
    // default.
    Row lead(qint64 id) { return db->rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE id = ?"), {id}).value(0); }
    // Ordered by id, so rows[0] is the oldest conversion of the lead.
    Rows conversions(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM crm_lead_conversion_history WHERE lead_id = ? ORDER BY id"),
                            {id});
    }
    // Counts the recorded status changes. A conversion that leaves the status as it was must not
    // raise this number, which is how the tests tell a single move from a repeated one.
    qint64 historyCount(qint64 id)
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM crm_lead_status_history WHERE lead_id = ?"), {id})
            .toLongLong();
    }
    // Seeds a Draft quotation with one item and returns its id. The amounts agree with each other:
    // 2 at 118.00 including tax make 236.00, which is 200.00 taxable plus 36.00 at 18 percent. The
    // tax is stored as IGST whatever gstType says, so pass a matching type.
    qint64 quotation(const QString &number, const QString &gstType, const QString &branch, qint64 productId)
    {
        const qint64 id = insert(*db, QStringLiteral("quotations"),
                                 map({{"quotation_number", number},
                                      {"customer_name", QStringLiteral("Ravi")},

                                      {"quotation_date", QStringLiteral("2026-05-01T10:30:00.000")},
                                      {"branch", branch},
                                      {"gst_type", gstType},
                                      {"subtotal", 236.0},
                                      {"taxable_amount", 200.0},
                                      {"igst", 36.0},
                                      {"gst_total", 36.0},
                                      {"grand_total", 236.0},
                                      {"status", QStringLiteral("Draft")}}));
        // The item needs the id of the quotation, so the header row goes in first.
        insert(*db, QStringLiteral("quotation_items"),
               map({{"quotation_id", id},
                    {"product_id", productId},
                    {"product_name", QStringLiteral("Dome Camera")},
                    {"item_type", QStringLiteral("Product")},
                    {"hsn_code", QStringLiteral("8525")},
                    {"quantity", 2},
                    {"rate", 118.0},
                    {"taxable_amount", 200.0},
                    {"gst_percentage", 18.0},
                    {"total", 236.0}}));
        return id;
    }
    // Saves the quotation page on top of the navigator; its preview then shows.
    void saveQuotationIn(PageStack *navigator, qint64 productId)
    {
        auto *form = qobject_cast<QuotationPage *>(navigator->top());
        // A failed ASSERT returns from this helper only and the calling test goes on, so a caller
        // that depends on the preview has to check for it again.
        ASSERT_NE(form, nullptr);
        test::child<FastItemEntryRow>(form, "item-table")->select(product(productId));
        // The entry row is busy for a while after a product is selected. Clicking save before it
        // settles would race with the item being taken in.
        ASSERT_EVENTUALLY(!test::child<FastItemEntryRow>(form, "item-table")->isBusy(), erp::test::kGenerousWaitMs);
        QTest::mouseClick(test::child<QPushButton>(form, "save-quotation"), Qt::LeftButton);
        ASSERT_EVENTUALLY(qobject_cast<QuotationPreviewPage *>(navigator->top()) != nullptr,
                          erp::test::kGenerousWaitMs);
    }
    // Saves the quotation page on top and leaves its preview.
    void saveQuotationOnTop(qint64 productId)
    {
        saveQuotationIn(stack, productId);
        // One step back from the preview reaches the lead list, so the preview has taken the place
        // of the quotation form and does not lie on top of it.
        stack->back();
        ASSERT_EVENTUALLY(stack->top() == page, erp::test::kGenerousWaitMs);
    }
    // Returns the bill page on top once it has loaded, or null with a recorded failure when
    // another page is there. EXPECT is used because ASSERT cannot leave a function that returns a
    // value, so callers assert on the pointer themselves.
    BillingPage *billingOnTop()
    {
        auto *billing = qobject_cast<BillingPage *>(stack->top());
        EXPECT_NE(billing, nullptr);
        if (billing) {
            EXPECT_TRUE(eventually([billing] { return !billing->isLoading(); })) << "the bill never loaded";
        }
        return billing;
    }
};

// Converts the same lead twice. The first quotation links the customer, records a conversion and
// moves the status; the second replaces a deleted quotation and must leave the status history
// alone.
TEST_F(CrmLeadConversionsTest, AQuotationLinksTheCustomerByMobileAndMovesTheLeadOnce)
{
    const qint64 customer = addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 10, 118, 18);
    // The lead's mobile has a country code and spaces while the customer's is ten plain digits, so
    // the link can be found only if both are reduced to the same key: +91 98765 43210 becomes
    // 9876543210.
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00001"),
                                 {{QStringLiteral("status"), QStringLiteral("Won")},
                                  {QStringLiteral("mobile"), QStringLiteral("+91 98765 43210")}});
    openPage(QStringLiteral("LEAD"));

    page->conversions().convertToQuotation(listedRow(QStringLiteral("LEAD-00001")));
    // The customer is linked when the conversion opens the quotation form, before anything has
    // been saved there.
    EXPECT_EQ(lead(id).value(QStringLiteral("customer_id")).toLongLong(), customer);
    saveQuotationOnTop(camera);

    Rows rows = conversions(id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("notes")).toString(), QStringLiteral("Quotation created from CRM lead."));
    EXPECT_EQ(rows[0].value(QStringLiteral("reference_number")).toString(), QStringLiteral("QUO-00001"));
    // The lead started as Won, so saving a quotation sets the status even when that takes the lead
    // back from a later stage.
    EXPECT_EQ(lead(id).value(QStringLiteral("status")).toString(), QStringLiteral("Quotation Sent"));
    EXPECT_EQ(historyCount(id), 1);
    EXPECT_EQ(snack(), QStringLiteral("Quotation QUO-00001 saved. CRM status changed to Quotation Sent."));

    // Its quotation deleted, the lead gets a new one linked, without a second
    // status change.
    execute(*db, QStringLiteral("DELETE FROM quotations"));
    // The conversion row for QUO-00001 is still there, but its quotation is gone. The lead must
    // therefore count as having no active quotation and be allowed a new one.
    page->conversions().convertToQuotation(listedRow(QStringLiteral("LEAD-00001")));
    saveQuotationOnTop(camera);
    const auto linked = CrmConversionHistoryStore(*db).getActiveCrmLinkedQuotation(id);
    ASSERT_TRUE(linked.has_value());
    // Emptying the table does not free the number: the next quotation is QUO-00002, not QUO-00001
    // again.
    EXPECT_EQ(linked->value(QStringLiteral("quotation_number")).toString(), QStringLiteral("QUO-00002"));
    // The lead already stood at Quotation Sent, so the second save had no status change to record.
    EXPECT_EQ(historyCount(id), 1);
}

// Leaves the quotation preview through the sidebar instead of the back button. The link to the
// lead must not depend on the user returning to the lead list, or the lead would offer Create
// Quotation again and end up with two.
TEST_F(CrmLeadConversionsTest, AQuotationLeftThroughTheSidebarStaysLinkedToItsLead)
{
    addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 10, 118, 18);
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00001"),
                                 {{QStringLiteral("status"), QStringLiteral("Follow-up")},
                                  {QStringLiteral("mobile"), QStringLiteral("9876543210")}});
    auto *dashboard = new DashboardPage(stack, *session, [] {});
    stack->push(dashboard);
    QApplication::processEvents();

    // The sidebar opens a workspace in a navigator of its own.
    const auto openFromSidebar = [&](NavigationTarget target) {
        QTest::mouseClick(test::child<DashboardSidebar>(dashboard, "dashboard-sidebar")->entryButton(target),
                          Qt::LeftButton);
        QApplication::processEvents();
        // processEvents does not deliver deferred deletes here, so they are sent by hand. Pages
        // handed to deleteLater when the workspace changes are then really destroyed, and whatever
        // relied on them surviving shows up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Points the fixture's page at the CRM list now on screen. The lambdas below read that
    // pointer, so openCrm has to succeed before they are used.
    const auto openCrm = [&] {
        openFromSidebar(NavigationTarget::Crm);
        // Cleared first, so that a page from an earlier workspace is not kept when no visible one
        // is found.
        page = nullptr;
        for (CrmLeadPage *shown : dashboard->findChildren<CrmLeadPage *>()) {
            // findChildren also returns hidden pages, so visibility decides which one is meant.
            if (shown->isVisible())
                page = shown;
        }
        return page != nullptr;
    };
    // Climbs from the lead list to the nearest PageStack around it, which is the workspace's own
    // navigator and not the fixture's stack. Gives null when there is none.
    const auto navigator = [&] {
        QWidget *widget = page->parentWidget();
        while (widget && !qobject_cast<PageStack *>(widget))
            widget = widget->parentWidget();
        return qobject_cast<PageStack *>(widget);
    };
    const auto menuItems = [&] { return CrmLeadPage::cardMenuItems(listedRow(QStringLiteral("LEAD-00001"))); };
    const auto choose = [&](const QString &item) {
        // The menu is owned here and must outlive the triggered action, which is why the events
        // are processed before the return destroys it.
        std::unique_ptr<QMenu> menu(page->cardMenu(listedRow(QStringLiteral("LEAD-00001"))));
        for (QAction *action : menu->actions()) {
            if (action->text() == item) {
                action->trigger();
                // The item runs once the menu has closed.
                QApplication::processEvents();
                return true;
            }
        }
        // The lead's menu has no such item. This is how a missing Create Quotation would fail the
        // test.
        return false;
    };

    ASSERT_TRUE(openCrm());
    ASSERT_TRUE(choose(QStringLiteral("Create Quotation")));
    // Fetched after the menu choice, and passed on because the quotation form opened in this
    // navigator and not in the fixture's stack.
    PageStack *workspace = navigator();
    ASSERT_NE(workspace, nullptr);
    saveQuotationIn(workspace, camera);
    // Repeats the helper's last check, since a failure in there would not have stopped this test.
    ASSERT_NE(qobject_cast<QuotationPreviewPage *>(workspace->top()), nullptr);

    // Away through the sidebar while the preview shows.
    openFromSidebar(NavigationTarget::Customers);
    // Checked straight after leaving, with no step back to the lead list in between: the status,
    // the conversion row and the history entry must already be stored.
    EXPECT_EQ(lead(id).value(QStringLiteral("status")).toString(), QStringLiteral("Quotation Sent"));
    const Rows rows = conversions(id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("reference_number")).toString(), QStringLiteral("QUO-00001"));
    EXPECT_EQ(rows[0].value(QStringLiteral("conversion_type")).toString(), QStringLiteral("Quotation"));
    EXPECT_EQ(historyCount(id), 1);

    // Back in CRM the lead offers its quotation, and that opens QUO-00001.
    ASSERT_TRUE(openCrm());
    EXPECT_EQ(listedRow(QStringLiteral("LEAD-00001")).value(QStringLiteral("status")).toString(),
              QStringLiteral("Quotation Sent"));
    EXPECT_TRUE(menuItems().contains(QStringLiteral("Quotation Preview")));
    EXPECT_FALSE(menuItems().contains(QStringLiteral("Create Quotation")));
    choose(QStringLiteral("Quotation Preview"));
    // The navigator is looked up again because CRM was reopened from the sidebar. If the menu item
    // was not found, this cast gives null and the next line stops the test.
    auto *shown = qobject_cast<QuotationPreviewPage *>(navigator()->top());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->title().contains(QStringLiteral("QUO-00001"))) << shown->title().toStdString();
    // The joined numbers prove that exactly one quotation exists. A second one would give two
    // numbers separated by a comma.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT GROUP_CONCAT(quotation_number) FROM quotations")).toString(),
              QStringLiteral("QUO-00001"));
}

// Opens two bill pages for one lead and saves the newer one. The older page was opened while the
// lead was still free, so only a check made during the save itself can turn it down.
TEST_F(CrmLeadConversionsTest, ASalesBillTakesTheQuotationAndASecondPageIsRefusedInItsSave)
{
    const qint64 customer = addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 10, 118, 18);
    const QString branch = session->defaultBranch();
    const qint64 quoted = quotation(QStringLiteral("QUO-00007"), QStringLiteral("IGST"), branch, camera);
    const qint64 id = addCrmLead(
        *db, QStringLiteral("LEAD-00001"),
        {{QStringLiteral("status"), QStringLiteral("Quotation Sent")}, {QStringLiteral("customer_id"), customer}});
    // The conversion refers to the quotation by its number, so this text has to equal the
    // quotation_number seeded above.
    addCrmConversion(*db, id, QStringLiteral("Quotation"), QStringLiteral("QUO-00007"));
    openPage(QStringLiteral("LEAD"));

    page->conversions().convertToSalesBill(listedRow(QStringLiteral("LEAD-00001")));
    BillingPage *first = billingOnTop();
    ASSERT_NE(first, nullptr);
    // An IGST quotation becomes a bill of type GST. The branch and the item with quantity 2 come
    // over from the quotation as well.
    EXPECT_EQ(first->billType(), QStringLiteral("GST"));
    EXPECT_EQ(first->branch(), branch);
    ASSERT_EQ(first->items().size(), 1);
    EXPECT_EQ(first->items().first().quantity, 2);

    // A second page for the same lead, opened before the first is saved.
    page->conversions().convertToSalesBill(listedRow(QStringLiteral("LEAD-00001")));
    BillingPage *second = billingOnTop();
    ASSERT_NE(second, nullptr);
    // Asking twice must give a separate page and not bring the first one back, otherwise the
    // refusal below would not be tested.
    ASSERT_NE(second, first);
    QTest::mouseClick(test::child<QPushButton>(second, "save-bill"), Qt::LeftButton);
    ASSERT_EVENTUALLY(qobject_cast<BillPreviewPage *>(stack->top()) != nullptr, erp::test::kGenerousWaitMs);
    stack->back();
    // The second page is gone after one step back, so the first one is on top again, still filled
    // in and unsaved.
    ASSERT_EVENTUALLY(stack->top() == first, erp::test::kGenerousWaitMs);

    EXPECT_EQ(lead(id).value(QStringLiteral("status")).toString(), QStringLiteral("Won"));
    // Saving the bill locks the lead, and this lock is what the first page runs into below.
    EXPECT_TRUE(CrmLeadStore::activeLeadLock(*db, id).has_value());
    // Narrowed to sales bills because the seeded quotation conversion sits in the same table.
    const Rows rows = db->rawQuery(QStringLiteral("SELECT * FROM crm_lead_conversion_history WHERE lead_id = ? "
                                                  "AND conversion_type = 'Sales Bill'"),
                                   {id});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("notes")).toString(),
              QStringLiteral("Sales Bill created from CRM quotation."));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT status FROM quotations WHERE id = ?"), {quoted}).toString(),
              QStringLiteral("Sales"));

    // The first page's save is refused by the bill save itself.
    QTest::mouseClick(test::child<QPushButton>(first, "save-bill"), Qt::LeftButton);
    ASSERT_EVENTUALLY(!first->isSaving(), erp::test::kGenerousWaitMs);
    // After the refusal the user stays on the unsaved bill, and the count below shows that no
    // second bill was written.
    EXPECT_EQ(stack->top(), first);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM bills")).toLongLong(), 1);
    EXPECT_TRUE(snack().contains(QStringLiteral("Open its linked Invoice or Service Job Card.")))
        << snack().toStdString();
}

// With no quotation to draw on, the job card is filled from the lead itself: the category, job
// type and estimate are all checked against what was seeded here.
TEST_F(CrmLeadConversionsTest, AJobCardWithoutQuotationOpensOnTheLeadsEstimate)
{
    const qint64 customer = addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00001"),
                                 {{QStringLiteral("status"), QStringLiteral("Site Visit")},
                                  {QStringLiteral("mobile"), QStringLiteral("98765-43210")},
                                  {QStringLiteral("department"), QStringLiteral("Other")},
                                  {QStringLiteral("requirement"), QStringLiteral("laptop repair")},
                                  {QStringLiteral("expected_value"), QStringLiteral("15000")}});
    openPage(QStringLiteral("LEAD"));
    page->conversions().convertToServiceJobCard(listedRow(QStringLiteral("LEAD-00001")));
    auto *jobCard = qobject_cast<ServiceJobCardPage *>(stack->top());
    ASSERT_NE(jobCard, nullptr);
    ASSERT_EVENTUALLY(!jobCard->isLoading(), erp::test::kGenerousWaitMs);
    // The customer found by the mobile key is linked to the lead.
    EXPECT_EQ(lead(id).value(QStringLiteral("customer_id")).toLongLong(), customer);
    // The department is Other, so the category does not simply repeat it; Computer & Laptop fits
    // the requirement text, laptop repair.
    EXPECT_EQ(jobCard->category(), QStringLiteral("Computer & Laptop"));
    EXPECT_EQ(jobCard->jobType(), QStringLiteral("New Installation"));
    // The expected value is seeded as the text 15000 and must arrive as the number 15000.0, with
    // its origin named in the estimate source.
    EXPECT_DOUBLE_EQ(jobCard->estimate(), 15000.0);
    EXPECT_EQ(jobCard->estimateSource(), QStringLiteral("CRM Expected Value"));
}

// Covers both ways out of the customer dialog: cancelling creates and links nothing, while
// confirming creates the customer and links the lead.
TEST_F(CrmLeadConversionsTest, ALeadWithoutAMobileKeyAsksForTheCustomer)
{
    // This customer has no mobile and the lead's reads NA, so neither yields a key. Two missing
    // keys must not count as a match, or the lead would be linked to an unrelated customer without
    // asking.
    addCustomer(QStringLiteral("No Mobile"), QString());
    const qint64 id = addCrmLead(
        *db, QStringLiteral("LEAD-00001"),
        {{QStringLiteral("mobile"), QStringLiteral("NA")}, {QStringLiteral("name"), QStringLiteral("Kumar")}});
    openPage(QStringLiteral("LEAD"));

    // A blank name does nothing; the dialog stays until cancelled.
    bool stayed = false;
    // The handler is handed over before the call that opens the dialog, because that call returns
    // its result only after the dialog has closed.
    onDialog<CrmCustomerFromLeadDialog>([&](CrmCustomerFromLeadDialog *dialog) {
        EXPECT_EQ(child<QLineEdit>(dialog, "customer-mobile")->text(), QStringLiteral("NA"));
        child<QLineEdit>(dialog, "customer-name")->clear();
        QTest::mouseClick(child<QPushButton>(dialog, "create-customer"), Qt::LeftButton);
        stayed = dialog->isVisible();
        QTest::mouseClick(child<QPushButton>(dialog, "cancel-customer"), Qt::LeftButton);
    });
    // Cancelling gives an empty result. The count below is still 1, the customer seeded at the
    // start.
    EXPECT_FALSE(page->conversions().findOrCreateCustomerForLead(listedRow(QStringLiteral("LEAD-00001"))));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong(), 1);

    onDialog<CrmCustomerFromLeadDialog>([](CrmCustomerFromLeadDialog *dialog) {
        // Only the mobile is replaced. The name is left as the dialog filled it in, so the created
        // customer carries the lead's name.
        child<QLineEdit>(dialog, "customer-mobile")->setText(QStringLiteral("9123456780"));
        QTest::mouseClick(child<QPushButton>(dialog, "create-customer"), Qt::LeftButton);
    });
    const std::optional<Customer> created =
        page->conversions().findOrCreateCustomerForLead(listedRow(QStringLiteral("LEAD-00001")));
    // Both the result and its id are optional, so both are checked before the id is dereferenced
    // below.
    ASSERT_TRUE(created && created->id);
    EXPECT_EQ(created->name, QStringLiteral("Kumar"));
    EXPECT_EQ(lead(id).value(QStringLiteral("customer_id")).toLongLong(), *created->id);
}

// A cancelled bill still points at its job card, but it must not be opened as that card's invoice.
TEST_F(CrmLeadConversionsTest, AJobCardWithOnlyACancelledInvoiceHasNoneToShow)
{
    const qint64 card = insert(*db, QStringLiteral("service_job_cards"),
                               map({{"job_card_number", QStringLiteral("JC-CCTV001")},
                                    {"customer_name", QStringLiteral("Ravi")},
                                    {"service_category", QStringLiteral("CCTV")},
                                    {"product_or_project", QStringLiteral("DVR")},
                                    {"mobile_number", QStringLiteral("9876543210")},
                                    {"estimate_date", QStringLiteral("2026-05-02")},
                                    {"delivery_date", QStringLiteral("2026-05-09")},
                                    {"delivery_time", QStringLiteral("17:00")},
                                    {"job_status", QStringLiteral("Work in Process")}}));
    insert(*db, QStringLiteral("bills"),
           map({{"bill_number", QStringLiteral("GST-00004")},
                {"bill_type", QStringLiteral("GST")},
                {"bill_date", QStringLiteral("2026-05-01")},
                {"service_job_card_id", card},
                {"bill_status", QStringLiteral("CANCELLED")}}));
    openPage(QStringLiteral("LEAD"));
    // The card is looked up by its number, not by its row id.
    page->conversions().openInvoiceForJob(QStringLiteral("JC-CCTV001"));
    EXPECT_EQ(snack(), QStringLiteral("No active invoice is linked to this Job Card yet."));
    EXPECT_EQ(stack->top(), page);
}

} // namespace
} // namespace erp::test
