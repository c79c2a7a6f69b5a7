/*
 * Drives the CRM lead page through its widgets and checks what it lists, counts, offers and
 * deletes. Tests that need leads write them to the database before opening the page, so the first
 * load already holds them; they then click, type or call the page and read the result back from
 * the list model, the labels, the menus and the tables. Reminder tests depend on the fixture's
 * clock, which stands at 6 May 2026. Handlers for modal dialogs are registered before the action
 * that opens the dialog, because the dialog may hold that call until it is closed.
 */
#include "crm_page_fixture.h"
#include "main/navigation_registry.h"
#include "pages/crm/crm_lead_card.h"
#include "pages/crm/crm_lead_details_sheet.h"
#include "support/button_look.h"
#include "support/event_wait.h"
#include "support/modal_dialog_driver.h"
#include "widgets/card_list_view.h"

#include <QAbstractItemModelTester>

namespace erp::test {
namespace {

class CrmLeadPageTest : public CrmPageFixture {};

TEST_F(CrmLeadPageTest, TheHubOpensTheDashboardOnPendingLeads)
{
    // Both leads are closed, so the Pending chip counts 0 and the empty state shows, while the
    // dashboard still counts them: 2 in Total, 1 in Won.
    addCrmLead(*db, QStringLiteral("LEAD-00001"), {{QStringLiteral("status"), QStringLiteral("Won")}});
    addCrmLead(*db, QStringLiteral("LEAD-00002"), {{QStringLiteral("status"), QStringLiteral("Lost")}});
    NavigationContext context;
    context.workspaceStack = stack;
    context.session = session.get();
    context.database = db;
    // The page is built by the registry instead of openPage, so the fixture's page pointer stays
    // null here. Children are looked up under hub, and helpers that read page, such as listed(),
    // must not be called in this test.
    std::unique_ptr<QWidget> built(NavigationRegistry::create(NavigationTarget::Crm, context));
    auto *hub = qobject_cast<CrmLeadPage *>(built.get());
    // The cast gives null if the registry builds some other widget; stopping here keeps the lines
    // below from dereferencing it.
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(NavigationTargets::label(NavigationTarget::Crm), QStringLiteral("CRM"));
    // The widget is never pushed on the stack, so it has to be shown by itself: isVisible() is
    // false for a child whose window is hidden.
    hub->show();
    QApplication::processEvents();
    EXPECT_TRUE(child<QFrame>(hub, "crm-dashboard")->isVisible());
    EXPECT_TRUE(child<QPushButton>(hub, "status-chip-Pending")->isChecked());
    EXPECT_EQ(child<QPushButton>(hub, "status-chip-Pending")->text(), QStringLiteral("Pending (0)"));
    EXPECT_TRUE(child<QWidget>(hub, "load-state-empty")->isVisible());
    EXPECT_EQ(child<QLabel>(hub, "load-state-empty")->text(), QStringLiteral("No pending leads"));
    EXPECT_EQ(child<QLabel>(hub, "count-Total")->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLabel>(hub, "count-Won")->text(), QStringLiteral("1"));
}

TEST_F(CrmLeadPageTest, TheExportButtonsAndTheViewToggleAreOutlined)
{
    openPage();
    for (const char *name : {"print-button", "save-pdf-button", "excel-button", "header-dashboard-button"}) {
        // The look is read from the button itself, and the name and description are printed on
        // failure because the loop would otherwise not tell which of the buttons differs.
        const ButtonLook look = ButtonLook::of(child<QPushButton>(page, name));
        EXPECT_TRUE(look.outlined()) << name << ": " << look.describe();
    }
}

TEST_F(CrmLeadPageTest, OpenedOnALeadNumberListsItWhateverItsStatus)
{
    // Numbers are padded to five digits, so 1 gives LEAD-00001 and 12 gives LEAD-00012. Only the
    // twelfth is Won, which makes it the one that a page starting on pending leads would hide.
    for (int i = 1; i <= 12; ++i) {
        addCrmLead(*db, QStringLiteral("LEAD-%1").arg(i, 5, 10, QLatin1Char('0')),
                   {{QStringLiteral("status"), i == 12 ? QStringLiteral("Won") : QStringLiteral("New")}});
    }
    openPage(QStringLiteral("LEAD-00012"));
    // The tester watches the model while the searches below reset and refill it. In Warning mode a
    // broken model rule is logged and does not fail the test by itself.
    QAbstractItemModelTester tester(page->listModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    auto *search = child<QLineEdit>(page, "search-field");
    EXPECT_EQ(search->text(), QStringLiteral("LEAD-00012"));
    EXPECT_FALSE(child<QFrame>(page, "crm-dashboard")->isVisible());
    // The opening number switches the status chip to All; on Pending the Won lead would be
    // filtered out and the list would be empty.
    EXPECT_TRUE(child<QPushButton>(page, "status-chip-All")->isChecked());
    EXPECT_EQ(listed(), QStringList{QStringLiteral("LEAD-00012")});
    EXPECT_TRUE(child<QListView>(page, "lead-list")->isVisible());

    // Part of a number in any case; then blanks alone show every lead.
    search->clear();
    // The text must match as one run: "lead-0001" fits LEAD-00010, LEAD-00011 and LEAD-00012, but
    // not LEAD-00001, which has four zeros after the dash. The expected order also fixes that the
    // highest number comes first.
    QTest::keyClicks(search, QStringLiteral("lead-0001"));
    EXPECT_EQ(listed(),
              (QStringList{QStringLiteral("LEAD-00012"), QStringLiteral("LEAD-00011"), QStringLiteral("LEAD-00010")}));
    search->clear();
    QTest::keyClicks(search, QStringLiteral("   "));
    // The count relies on listed() fetching until the model has no more; the rows loaded at first
    // might be fewer than 12.
    EXPECT_EQ(listed().size(), 12);
    EXPECT_EQ(listed().first(), QStringLiteral("LEAD-00012"));
}

// A lead's card shows its number and name, four lines of detail and the
// status and temperature chips; its menu button opens the card's menu and
// the rest of the card the lead's details.
TEST_F(CrmLeadPageTest, ALeadCardShowsItsFactsAndItsMenuButtonOpensTheMenu)
{
    // The follow-up date is stored year first and the value as a plain integer, so the card texts
    // below also check the formatting: 2026-05-08 reads 08-05-2026 and 1500 reads ₹1500.00.
    addCrmLead(*db, QStringLiteral("LEAD-00007"),
               {{QStringLiteral("name"), QStringLiteral("Ravi")},
                {QStringLiteral("mobile"), QStringLiteral("9876543210")},
                {QStringLiteral("status"), QStringLiteral("Contacted")},
                {QStringLiteral("temperature"), QStringLiteral("HOT")},
                {QStringLiteral("department"), QStringLiteral("CCTV")},
                {QStringLiteral("lead_source"), QStringLiteral("Walk-in")},
                {QStringLiteral("expected_value"), 1500},
                {QStringLiteral("next_follow_up"), QStringLiteral("2026-05-08")},
                {QStringLiteral("assigned_to"), QStringLiteral("Meena")},
                {QStringLiteral("next_action"), QStringLiteral("Call back")}});
    openPage(QStringLiteral("LEAD-00007"));
    auto *list = child<CardListView>(page, "lead-list");
    ASSERT_EQ(listed(), QStringList{QStringLiteral("LEAD-00007")});
    EXPECT_EQ(list->cardTexts(0), (QStringList{QStringLiteral("LEAD-00007  •  Ravi"), QStringLiteral("9876543210"),
                                               QStringLiteral("CCTV • Walk-in • Expected: ₹1500.00"),
                                               QStringLiteral("Follow-up: 08-05-2026 • Assigned: Meena"),
                                               QStringLiteral("Next action: Call back"), QStringLiteral("Contacted"),
                                               QStringLiteral("HOT")}));

    // Rectangles taken from the view are only good once its layout is done; before that the click
    // could land beside the button.
    ASSERT_TRUE(layoutSettled(list));
    const QRect menuButton = list->actionRect(0, CrmLeadCard::Menu);
    ASSERT_TRUE(list->visualRect(list->model()->index(0, 0)).contains(menuButton));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, menuButton.center());
    // The menu may open after the click has returned, so the popup is polled for and then fetched
    // again once it is known to exist.
    ASSERT_TRUE(erp::test::eventually([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }))
        << "the menu button opens no menu";
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QStringList items;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            items.append(action->text());
    }
    // This only proves that the clicked menu and cardMenuItems agree for the same row. The exact
    // labels are pinned by the card menu test below.
    EXPECT_EQ(items, CrmLeadPage::cardMenuItems(listedRow(QStringLiteral("LEAD-00007"))));
    // An open popup takes the mouse input, so it has to be gone before the card itself is clicked.
    menu->close();

    bool opened = false;
    onNextModalDialog<CrmLeadDetailsSheet>(page, [&opened](CrmLeadDetailsSheet *sheet) {
        opened = true;
        // Rejecting the sheet ends its modal loop; without it the test would wait on an open
        // dialog.
        sheet->reject();
    });
    const QRect card = list->visualRect(list->model()->index(0, 0));
    // The point lies a quarter of the card's width left of its centre: on a card 400 wide that is
    // about 100 from its left edge. It aims at the card's body, not at the menu button.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, card.center() - QPoint(card.width() / 4, 0));
    EXPECT_TRUE(erp::test::eventually([&opened] { return opened; })) << "the card opens no details";
}

TEST_F(CrmLeadPageTest, CardMenuOffersEditAndDeleteOnlyWhileNoDocumentLocksTheLead)
{
    // This lead has three conversions and none of them locks it: the bill is cancelled, a
    // quotation does not lock, and the job card's number is only blanks. The quotation still
    // changes the menu, which offers Quotation Preview where LEAD-00003 has Create Quotation.
    const qint64 open = addCrmLead(*db, QStringLiteral("LEAD-00001"));
    addCrmConversion(*db, open, QStringLiteral("Sales Bill"), QStringLiteral("INV-1"), QStringLiteral("CANCELLED"));
    addCrmConversion(*db, open, QStringLiteral("Quotation"), QStringLiteral("QT-1"));
    addCrmConversion(*db, open, QStringLiteral("Service Job Card"), QStringLiteral("  "));
    // The bill and the job card are both in force, so this lead loses Edit and Delete and gains
    // the entries that view or cancel the linked documents.
    const qint64 locked =
        addCrmLead(*db, QStringLiteral("LEAD-00002"), {{QStringLiteral("status"), QStringLiteral("Won")}});
    addCrmConversion(*db, locked, QStringLiteral("Sales Bill"), QStringLiteral("INV-2"));
    addCrmConversion(*db, locked, QStringLiteral("Service Job Card"), QStringLiteral("JC-2"));
    // The blank inside the mobile number does not stop the WhatsApp entry from being offered. The
    // other two leads are given no mobile, and their menus have no such entry.
    addCrmLead(
        *db, QStringLiteral("LEAD-00003"),
        {{QStringLiteral("status"), QStringLiteral("Won")}, {QStringLiteral("mobile"), QStringLiteral("98765 43210")}});
    // Searching for the part shared by all three numbers also lifts the Pending filter; otherwise
    // listedRow could not find the Won leads.
    openPage(QStringLiteral("LEAD"));

    struct Case {
        const char *lead;
        QStringList items;
    };
    const Case cases[] = {
        {"LEAD-00001",
         {QStringLiteral("Status Details"), QStringLiteral("Edit"), QStringLiteral("Add Follow-up"),
          QStringLiteral("Complete Follow-up"), QStringLiteral("Follow-up History"), QStringLiteral("Site Visit"),
          QStringLiteral("Site Visit History"), QStringLiteral("Quotation Preview"),
          QStringLiteral("Create Sales Bill"), QStringLiteral("Create Service Job Card"), QStringLiteral("Delete")}},
        {"LEAD-00002",
         {QStringLiteral("Status Details"), QStringLiteral("Follow-up History (Read-only)"),
          QStringLiteral("Conversion History"), QStringLiteral("Invoice Preview"), QStringLiteral("Cancel Sale"),
          QStringLiteral("View Linked Invoice"), QStringLiteral("View Service Job Card"),
          QStringLiteral("Cancel Service")}},
        // Won but unlocked: no new bill or job card.
        {"LEAD-00003",
         {QStringLiteral("Status Details"), QStringLiteral("WhatsApp"), QStringLiteral("Edit"),
          QStringLiteral("Add Follow-up"), QStringLiteral("Complete Follow-up"), QStringLiteral("Follow-up History"),
          QStringLiteral("Site Visit"), QStringLiteral("Site Visit History"), QStringLiteral("Create Quotation"),
          QStringLiteral("Delete")}},
    };
    for (const Case &c : cases) {
        const QVariantMap row = listedRow(QString::fromUtf8(c.lead));
        EXPECT_EQ(CrmLeadPage::cardMenuItems(row), c.items) << c.lead;
        // The caller owns the menu that cardMenu returns, so it is held in a unique_ptr and
        // destroyed at the end of each pass.
        std::unique_ptr<QMenu> menu(page->cardMenu(row));
        ASSERT_TRUE(menu);
        QStringList texts;
        for (QAction *action : menu->actions()) {
            // Separators are actions too, but cardMenuItems lists only the entries, so they are
            // skipped before comparing.
            if (!action->isSeparator())
                texts.append(action->text());
        }
        EXPECT_EQ(texts, c.items) << c.lead;
    }
}

TEST_F(CrmLeadPageTest, DeleteAsksAndRemovesTheLeadWithItsFollowUpsAndVisits)
{
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00012"));
    // One follow-up and one visit hang on the lead, so the zero counts after the delete show that
    // its dependent rows went with it.
    insert(*db, QStringLiteral("crm_lead_followups"), {{QStringLiteral("lead_id"), id}});
    insert(*db, QStringLiteral("crm_lead_site_visits"), {{QStringLiteral("lead_id"), id}});
    const qint64 locked = addCrmLead(*db, QStringLiteral("LEAD-00013"));
    addCrmConversion(*db, locked, QStringLiteral("Service Job Card"), QStringLiteral("JC-9"));
    openPage(QStringLiteral("LEAD"));

    QString asked;
    // The first round cancels. It captures the question and must leave the row in place, which the
    // count of 1 below confirms.
    onNextModalDialog<ConfirmDialog>(page, [&asked](ConfirmDialog *dialog) {
        asked = dialog->informativeText();
        dialog->cancelButton()->click();
    });
    page->deleteLead(listedRow(QStringLiteral("LEAD-00012")));
    EXPECT_EQ(asked, QStringLiteral("Delete LEAD-00012? This cannot be undone."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_leads WHERE id = ?"), {id}), 1);

    onNextModalDialog<ConfirmDialog>(page, [](ConfirmDialog *dialog) { dialog->confirmButton()->click(); });
    page->deleteLead(listedRow(QStringLiteral("LEAD-00012")));
    EXPECT_EQ(snack(), QStringLiteral("Lead deleted."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_leads WHERE id = ?"), {id}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_lead_followups WHERE lead_id = ?"), {id}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_lead_site_visits WHERE lead_id = ?"), {id}), 0);
    // The list is read again without reopening the page, so the delete must also have refreshed
    // the model.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("LEAD-00013")});

    // The locked lead is refused before any question.
    bool questioned = false;
    // If the question did appear, this handler would cancel it, so a broken lock shows up as a
    // failed expectation and not as a hanging test.
    onNextModalDialog<ConfirmDialog>(page, [&questioned](ConfirmDialog *dialog) {
        questioned = true;
        dialog->cancelButton()->click();
    });
    page->deleteLead(listedRow(QStringLiteral("LEAD-00013")));
    // A dialog could still be waiting in the event queue; draining it first makes the false below
    // mean "never asked" and not "not asked yet".
    ASSERT_TRUE(drainEvents());
    EXPECT_FALSE(questioned);
    EXPECT_EQ(snack(), QStringLiteral("This converted lead cannot be deleted. Cancel the linked document first."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_leads WHERE id = ?"), {locked}), 1);
}

TEST_F(CrmLeadPageTest, DashboardCountsEveryLeadWhileItsTilesFilterTheList)
{
    // The four values differ so that each sum shows which leads it took in: Won 100000, Lost 7000,
    // Negotiation 30000 and New 20000.
    addCrmLead(*db, QStringLiteral("LEAD-00001"),
               {{QStringLiteral("status"), QStringLiteral("Won")}, {QStringLiteral("expected_value"), 100000}});
    addCrmLead(*db, QStringLiteral("LEAD-00002"),
               {{QStringLiteral("status"), QStringLiteral("Lost")}, {QStringLiteral("expected_value"), 7000}});
    addCrmLead(*db, QStringLiteral("LEAD-00003"),
               {{QStringLiteral("status"), QStringLiteral("Negotiation")}, {QStringLiteral("expected_value"), 30000}});
    addCrmLead(*db, QStringLiteral("LEAD-00004"),
               {{QStringLiteral("status"), QStringLiteral("New")}, {QStringLiteral("expected_value"), 20000}});
    // A Won lead due today counts on no reminder.
    update(*db, QStringLiteral("crm_leads"), {{QStringLiteral("next_follow_up"), QStringLiteral("06-05-2026")}},
           QStringLiteral("lead_number = 'LEAD-00001'"));
    openPage();

    // A tile filters the list and leaves the dashboard open, while the follow-up button further
    // down hides it. The total still reads 4 with one lead listed, because the counts ignore the
    // filter.
    QTest::mouseClick(child<QPushButton>(page, "tile-Won"), Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("LEAD-00001")});
    EXPECT_EQ(tileCount(QStringLiteral("Total Leads")), QStringLiteral("4"));
    EXPECT_TRUE(child<QFrame>(page, "crm-dashboard")->isVisible());
    // The Negotiation lead is in no count tile, yet in the Quotation value.
    EXPECT_EQ(tileCount(QStringLiteral("New")), QStringLiteral("1"));
    EXPECT_EQ(tileCount(QStringLiteral("Quotation")), QStringLiteral("0"));
    // Quotation is Won plus Negotiation, 100000 + 30000 = 130000. Pipeline adds the New lead's
    // 20000 and gives 150000. Expected Sales leaves Won out again, 30000 + 20000 = 50000. The Lost
    // 7000 is in none of them.
    EXPECT_EQ(child<QLabel>(child<QFrame>(page, "value-Quotation"), "amount")->text(), QStringLiteral("₹130000.00"));
    EXPECT_EQ(child<QLabel>(child<QFrame>(page, "value-Pipeline"), "amount")->text(), QStringLiteral("₹150000.00"));
    EXPECT_EQ(child<QLabel>(page, "expected-sales")->text(), QStringLiteral("Expected Sales: ₹50000.00"));

    auto *today = child<QPushButton>(page, "today-followup-button");
    // LEAD-00001 is due on the clock's own day, yet the count is 0 because the lead is Won.
    EXPECT_EQ(today->text(), QStringLiteral("Today Follow-up (0)"));
    QTest::mouseClick(today, Qt::LeftButton);
    EXPECT_FALSE(child<QFrame>(page, "crm-dashboard")->isVisible());
    EXPECT_EQ(page->filter().followup, QStringLiteral("Today"));
    EXPECT_TRUE(child<QWidget>(page, "load-state-empty")->isVisible());
    EXPECT_EQ(child<QLabel>(page, "load-state-empty")->text(), QStringLiteral("No CRM leads found"));
    auto *showAll = child<QPushButton>(page, "load-state-empty-action");
    ASSERT_TRUE(showAll->isVisible());
    // The action has to drop the follow-up filter as well as the status, or the list would stay
    // empty. Once all four leads are back, the button hides with the empty state.
    QTest::mouseClick(showAll, Qt::LeftButton);
    EXPECT_EQ(listed().size(), 4);
    EXPECT_FALSE(showAll->isVisible());
}

TEST_F(CrmLeadPageTest, StatusChipsAndDropDownsNarrowTheList)
{
    addCrmLead(*db, QStringLiteral("LEAD-00001"),
               {{QStringLiteral("status"), QStringLiteral("Follow-up")},
                {QStringLiteral("priority"), QStringLiteral("High")},
                {QStringLiteral("next_follow_up"), QStringLiteral("07-05-2026")}});
    addCrmLead(
        *db, QStringLiteral("LEAD-00002"),
        {{QStringLiteral("status"), QStringLiteral("Won")}, {QStringLiteral("priority"), QStringLiteral("High")}});
    addCrmLead(*db, QStringLiteral("LEAD-00003"), {{QStringLiteral("priority"), QStringLiteral("Low")}});
    // Same priority and date as LEAD-00001, so any difference in how the two are listed comes from
    // the lower-case status alone.
    addCrmLead(*db, QStringLiteral("LEAD-00004"),
               {{QStringLiteral("status"), QStringLiteral("won")},
                {QStringLiteral("priority"), QStringLiteral("High")},
                {QStringLiteral("next_follow_up"), QStringLiteral("07-05-2026")}});
    openPage();
    // "won" is neither pending nor "Won"; "All" lists it.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("LEAD-00003"), QStringLiteral("LEAD-00001")}));
    // The count compares the status exactly: LEAD-00002 is counted and the lower-case "won" is
    // not.
    EXPECT_EQ(child<QLabel>(page, "count-Won")->text(), QStringLiteral("1"));
    QTest::mouseClick(child<QPushButton>(page, "status-chip-Won"), Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("LEAD-00002")});
    QTest::mouseClick(child<QPushButton>(page, "status-chip-All"), Qt::LeftButton);
    child<QComboBox>(page, "priority-filter")->setCurrentText(QStringLiteral("High"));
    EXPECT_EQ(listed(),
              (QStringList{QStringLiteral("LEAD-00004"), QStringLiteral("LEAD-00002"), QStringLiteral("LEAD-00001")}));
    // Reminders pass open leads only.
    child<QComboBox>(page, "followup-filter")->setCurrentText(QStringLiteral("Tomorrow"));
    // The follow-up filter works on top of the priority. LEAD-00004 is High and due on 7 May too,
    // but drops out, so "won" in any case counts as closed for reminders although the Won chip
    // does not match it.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("LEAD-00001")});
    EXPECT_EQ(page->filter().priority, QStringLiteral("High"));
}

} // namespace
} // namespace erp::test
