/*
 * Drives the developer dashboard page with key presses and mouse clicks, then checks both what the
 * widgets show and what the database holds. Stores and raw queries put rows in and read them back,
 * past the page. Dialogs are answered by a handler that is registered before the call that opens
 * them, and what the handler sees comes out through captured locals. Date picks are answered from
 * a queue held by the fixture. A panel lives only as long as its tab is showing, so a test fetches
 * its panel again after changing tabs.
 */
#include "database/developer/developer_lead_store.h"
#include "database/developer/developer_license_store.h"
#include "database/developer/developer_product_store.h"
#include "database/developer/developer_sale_store.h"
#include "database/esavai/internal_bill_edit_store.h"
#include "database/esavai/internal_customer_store.h"
#include "database/esavai/internal_receipts.h"
#include "database/schema/esavai_schema.h"
#include "pages/developer/dev_customer_picker.h"
#include "pages/developer/developer_crm_panel.h"
#include "pages/developer/developer_dashboard_page.h"
#include "pages/developer/developer_licenses_panel.h"
#include "pages/developer/developer_products_panel.h"
#include "pages/developer/developer_sale_panel.h"
#include "pages/developer/developer_sales_history_panel.h"
#include "support/find_child.h"
#include "support/modal_dialog_driver.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"
#include "utils/iso_date.h"
#include "utils/timestamp.h"
#include "widgets/internal_expense_panel.h"
#include "widgets/snack_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <memory>

namespace erp::test {
namespace {

// Holds one page at a time on top of the base fixture's session and database, plus the scripted
// date picks. Rows written past the page before open() are there when the panel is built; rows
// written later need load() or a change of tab before the panel is checked for them.
class DeveloperDashboardPageTest : public SessionFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, because signing in and the transaction below use the session
        // and database it provides.
        SessionFixture::SetUp();
        signInAdmin();
        // The tables are ensured before any page exists, because several tests write leads,
        // products or sales ahead of open().
        db->transaction([](Transaction &txn) { EsavaiSchema::ensureTables(txn); });
    }
    void TearDown() override
    {
        // The page was built on *session and *db, so it is destroyed before the base fixture tears
        // down.
        page.reset();
        SessionFixture::TearDown();
    }

    // Builds a fresh page and shows it at a tab index: 0 is CRM, 1 sale billing, 2 sales history,
    // 3 products, 4 licences and 5 expenses. A test that passes nothing starts on CRM.
    void open(int tab = 0)
    {
        page = std::make_unique<DeveloperDashboardPage>(*session, *db);
        // Answers in place of a date picker on screen. It notes the current and first dates the
        // page passes, then returns the next queued date, or nullopt as a user who cancels would.
        // The lambda uses the fixture's own lists, which outlive the page because TearDown
        // destroys the page first.
        page->setDatePick([this](QWidget *, const QString &, const QDate &current, const QDate &first,
                                 const QDate &) -> std::optional<QDate> {
            pickerStarts.append({current, first});
            // takeFirst() must not be called on an empty list, so a queue that has run out is
            // handled before it.
            if (pickerAnswers.isEmpty())
                return std::nullopt;
            return pickerAnswers.takeFirst();
        });
        // The width matters: at 1280 the customer picker is not stacked, and the picker test
        // narrows the page to 600 to see it stack.
        page->resize(1280, 720);
        page->show();
        page->showTab(tab);
    }
    // Gives the panel of the tab now showing, or null when that panel is of another type. Do not
    // keep the pointer across showTab().
    template <typename T> T *panel() { return qobject_cast<T *>(page->currentPanel()); }
    // Answers the next dialog as the user would.
    void onDialog(std::function<void(QDialog *)> act) { onNextModalDialog<QDialog>(page.get(), std::move(act)); }
    // Replaces the whole text of a line edit by keystrokes, so the field reacts as it does to a
    // user and not as to setText(). Selecting everything first makes the new text overwrite the
    // old. An empty text is sent as Backspace over the selection, since keyClicks() with an empty
    // string sends no key and would leave the old text standing.
    static void type(QWidget *parent, const char *name, const QString &text)
    {
        auto *field = child<QLineEdit>(parent, QString::fromLatin1(name));
        field->setFocus();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    // Sends a mouse click to the named button, so the press goes through the widget's event
    // handling. When the button opens a modal dialog, its handler has to be registered before this
    // call.
    static void press(QWidget *parent, const char *name)
    {
        QTest::mouseClick(child<QPushButton>(parent, QString::fromLatin1(name)), Qt::LeftButton);
    }
    // Gives the text of the snack bar found for the anchor, or an empty string when there is none.
    // The page is the default anchor; a message raised inside a dialog is read with the dialog as
    // anchor.
    QString snack(QWidget *anchor = nullptr)
    {
        SnackBar *bar = SnackBar::current(anchor ? anchor : page.get());
        return bar ? bar->text() : QString();
    }
    // Adds a product through the store and returns its id. Pass active as false for one that the
    // sale, conversion and new licence boxes must leave out.
    qint64 product(const QString &name, double price, bool active = true)
    {
        return DeveloperProductStore(*db).saveDeveloperProduct(
            {std::nullopt, name, QStringLiteral("Software"), QString(), price, active});
    }
    // Adds a lead through the store and returns its id for leadRow(). The number comes from the
    // store's own sequence. The source is Referral, which differs from the dialog's Walk-in, so a
    // test can tell whether an edit kept it.
    qint64 lead(const QString &name, const QString &mobile, double expected = 0.0,
                const QString &status = QStringLiteral("New"))
    {
        DeveloperLeadStore leads(*db);
        return leads.saveDeveloperLead({{QStringLiteral("lead_number"), leads.nextDeveloperLeadNumber()},
                                        {QStringLiteral("name"), name},
                                        {QStringLiteral("mobile"), mobile},
                                        {QStringLiteral("expected_value"), expected},
                                        {QStringLiteral("lead_source"), QStringLiteral("Referral")},
                                        {QStringLiteral("status"), status}});
    }
    // Reads the row afresh on each call, because the CRM panel's methods take a whole row and an
    // older copy would carry an outdated status. An id that matches nothing gives an empty row
    // through value(0).
    Row leadRow(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM developer_leads WHERE id = ?"), {id}).value(0);
    }
    // Takes the highest id, which is the sale saved last whatever its sale date says. With no
    // sales the row is empty.
    Row lastSale()
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM developer_sales ORDER BY id DESC LIMIT 1")).value(0);
    }
    // Converts the lead through its dialog after `fill` has set the fields.
    void convertThroughDialog(qint64 leadId, std::function<void(QDialog *)> fill)
    {
        // The handler goes in before convert(), which opens the dialog. fill is captured by value,
        // so it lives as long as the handler that calls it.
        onDialog([fill](QDialog *dialog) {
            fill(dialog);
            press(dialog, "dev-convert-save");
        });
        panel<DeveloperCrmPanel>()->convert(leadRow(leadId));
    }

    std::unique_ptr<DeveloperDashboardPage> page;
    // Dates still to be handed out, first in, first out. Each pick uses one up, and an empty list
    // means the user cancels.
    QList<QDate> pickerAnswers;
    // The current and first dates of each pick in call order. Cancelled picks are recorded too, so
    // a test can check where a picker would open without choosing a day.
    QList<std::pair<QDate, QDate>> pickerStarts;
};

// A user without the module gets a page that holds the refusal text and neither tabs nor a panel.
TEST_F(DeveloperDashboardPageTest, WithoutTheModuleOnlyTheRefusalShows)
{
    // The clerk is given the invoice module alone, so the developer module is not among the
    // grants.
    createUser(QStringLiteral("clerk"), QStringLiteral("Sales"), QStringLiteral("pass1"),
               QStringLiteral("All Branches"), {QStringLiteral("invoice")});
    // SetUp signed in an admin on this same session, so that user leaves before the clerk signs in
    // and the page is built.
    session->logout(helper());
    ASSERT_TRUE(session->login(helper(), QStringLiteral("clerk"), QStringLiteral("pass1")));
    // Built directly and not through open(), which would also call showTab() on a page that has no
    // tab bar.
    DeveloperDashboardPage refused(*session, *db);
    EXPECT_FALSE(refused.permitted());
    EXPECT_EQ(child<QLabel>(&refused, QStringLiteral("developer-refusal"))->text(),
              QStringLiteral("No permission for this internal module."));
    // The tab bar is absent and not merely hidden, so there is nothing a refused user could switch
    // to.
    EXPECT_EQ(refused.findChild<QTabBar *>(), nullptr);
    EXPECT_EQ(refused.currentPanel(), nullptr);
}

// Walks through the tabs to show that a panel reads its data when it is built and is gone once
// another tab shows.
TEST_F(DeveloperDashboardPageTest, TabsBuildTheirPanelWhenShown)
{
    open();
    auto *tabs = child<QTabBar>(page.get(), QStringLiteral("developer-tabs"));
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i)
        labels << tabs->tabText(i);
    // This proves that the bar shows tabLabels() in full and in order; it does not pin the wording
    // itself.
    EXPECT_EQ(labels, DeveloperDashboardPage::tabLabels());
    EXPECT_NE(panel<DeveloperCrmPanel>(), nullptr);

    product(QStringLiteral("Billing App"), 5000);
    page->showTab(2);
    EXPECT_EQ(panel<DeveloperSalesHistoryPanel>()->emptyText(), QStringLiteral("No Developer sales found."));
    // The sale is stored while the history panel is already open and empty. Going to tab 3 and
    // back to tab 2 builds a new panel, which then finds it.
    DeveloperSaleStore::NewSale sale;
    sale.amount = 100;
    sale.productName = QStringLiteral("Billing App");
    sale.saleDate = QStringLiteral("2026-05-04T10:00:00.000");
    DeveloperSaleStore(*db).saveDeveloperSale(sale);
    page->showTab(3);
    page->showTab(2);
    EXPECT_EQ(panel<DeveloperSalesHistoryPanel>()->shownTitles(),
              QStringList{QStringLiteral("DEV-SALE-00001 • Billing App")});
    page->showTab(5);
    auto *expenses = panel<InternalExpensePanel>();
    ASSERT_NE(expenses, nullptr);
    EXPECT_NE(expenses->findChild<QPushButton *>(QStringLiteral("internal-expense-add")), nullptr);
    // No panel outlives its tab.
    EXPECT_TRUE(page->findChildren<DeveloperSalesHistoryPanel *>().isEmpty());
    EXPECT_TRUE(page->findChildren<DeveloperCrmPanel *>().isEmpty());
}

// Saves one lead through the dialog as new and another as an edit. The new one gets its number and
// source from the page; the edited one must come back with both unchanged.
TEST_F(DeveloperDashboardPageTest, NewAndEditedLeadsKeepTheirNumberAndSource)
{
    open();
    auto *crm = panel<DeveloperCrmPanel>();
    EXPECT_EQ(crm->emptyText(), QStringLiteral("No Developer CRM leads."));

    // A blank name keeps the dialog and its entries.
    QString refusal;
    // Runs while the dialog is open, so the refusal text is carried out by reference. The first
    // save has no name and must leave the dialog up with the mobile still in it; the second, after
    // a name is typed, goes through.
    onDialog([&](QDialog *dialog) {
        type(dialog, "dev-lead-mobile", QStringLiteral("98765 43210"));
        press(dialog, "dev-lead-save");
        refusal = snack(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("dev-lead-mobile"))->text(), QStringLiteral("98765 43210"));
        // The name is stored without its outer spaces, and an expected value that is not a number
        // becomes 0.0 and does not block the save, as the row read back below shows.
        type(dialog, "dev-lead-name", QStringLiteral("  Asha Traders "));
        type(dialog, "dev-lead-expected", QStringLiteral("lots"));
        press(dialog, "dev-lead-save");
    });
    press(crm, "dev-new-lead");
    EXPECT_EQ(refusal, QStringLiteral("Lead name is required."));
    const Row created = DeveloperLeadStore(*db).developerLeads().value(0);
    EXPECT_EQ(created.value(QStringLiteral("lead_number")).toString(), QStringLiteral("DEV-LEAD-00001"));
    EXPECT_EQ(created.value(QStringLiteral("name")).toString(), QStringLiteral("Asha Traders"));
    // Walk-in is what gets saved when the source is left alone in the dialog.
    EXPECT_EQ(created.value(QStringLiteral("lead_source")).toString(), QStringLiteral("Walk-in"));
    EXPECT_EQ(created.value(QStringLiteral("expected_value")).toDouble(), 0.0);
    EXPECT_EQ(crm->shownTitles(), QStringList{QStringLiteral("DEV-LEAD-00001 • Asha Traders")});

    const qint64 referred = lead(QStringLiteral("Bala"), QStringLiteral("9000000001"));
    // The second lead went in through the store, so the panel is told to read the table again.
    crm->load();
    QString expectedShown;
    onDialog([&](QDialog *dialog) {
        expectedShown = child<QLineEdit>(dialog, QStringLiteral("dev-lead-expected"))->text();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Developer Lead"));
        type(dialog, "dev-lead-name", QStringLiteral("Bala Stores"));
        press(dialog, "dev-lead-save");
    });
    // Given a row, addLead() works as an edit. The count of 2 at the end shows that the save
    // updated Bala's row and did not add a third.
    crm->addLead(leadRow(referred));
    // A stored expected value of 0 is shown as a blank field, not as a zero.
    EXPECT_EQ(expectedShown, QString());
    const Row edited = leadRow(referred);
    EXPECT_EQ(edited.value(QStringLiteral("name")).toString(), QStringLiteral("Bala Stores"));
    EXPECT_EQ(edited.value(QStringLiteral("lead_number")).toString(), QStringLiteral("DEV-LEAD-00002"));
    EXPECT_EQ(edited.value(QStringLiteral("lead_source")).toString(), QStringLiteral("Referral"));
    EXPECT_EQ(DeveloperLeadStore(*db).developerLeads().size(), 2);
}

// Saves two follow-ups for one lead, the first without a date and the second with one. Each leaves
// its own row, and only the second sets the lead's next date.
TEST_F(DeveloperDashboardPageTest, FollowupWritesARowAndMovesTheNextDateOnlyWhenChosen)
{
    const qint64 id = lead(QStringLiteral("Asha"), QStringLiteral("9000000001"));
    open();
    auto *crm = panel<DeveloperCrmPanel>();
    // Nothing is typed or picked here, and the save is still accepted: it writes a row with an
    // empty note.
    onDialog([](QDialog *dialog) { press(dialog, "dev-followup-save"); });
    crm->followup(leadRow(id));
    EXPECT_EQ(leadRow(id).value(QStringLiteral("next_follow_up")).toString(), QString());

    // One date is queued for the single press of the day button inside the dialog.
    pickerAnswers = {QDate::currentDate().addDays(3)};
    onDialog([](QDialog *dialog) {
        QTest::keyClicks(child<QPlainTextEdit>(dialog, QStringLiteral("dev-followup-note")), QStringLiteral(" call "));
        press(dialog, "dev-followup-day");
        EXPECT_TRUE(child<QPushButton>(dialog, QStringLiteral("dev-followup-day"))
                        ->text()
                        .endsWith(QDate::currentDate().addDays(3).toString(QStringLiteral("yyyy-MM-dd"))));
        press(dialog, "dev-followup-save");
    });
    crm->followup(leadRow(id));
    const QString day = QDate::currentDate().addDays(3).toString(Qt::ISODate);
    // A picked day is stored as midnight of that day; 4 May 2026 would become
    // 2026-05-04T00:00:00.000.
    EXPECT_EQ(leadRow(id).value(QStringLiteral("next_follow_up")).toString(), day + QStringLiteral("T00:00:00.000"));
    EXPECT_EQ(leadRow(id).value(QStringLiteral("status")).toString(), QStringLiteral("New"));
    // Ordering by id puts the blank note of the first save before the second one, whose outer
    // spaces have been trimmed.
    const Rows rows = db->rawQuery(QStringLiteral("SELECT note FROM developer_followups ORDER BY id"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).value(QStringLiteral("note")).toString(), QString());
    EXPECT_EQ(rows.at(1).value(QStringLiteral("note")).toString(), QStringLiteral("call"));
}

// The starting amount is the lead's expected value when it has one, and otherwise the price of the
// product selected first.
TEST_F(DeveloperDashboardPageTest, ConversionNeedsAProductAndStartsAtTheRightAmount)
{
    const qint64 noValue = lead(QStringLiteral("Asha"), QStringLiteral("9000000001"));
    const qint64 valued = lead(QStringLiteral("Bala"), QStringLiteral("9000000002"), 25000);
    // An inactive product does not count as one to sell, so the first conversion below is still
    // refused.
    product(QStringLiteral("Retired"), 1, false);
    open();
    // The refusal comes as a snack bar on the page with no dialog to answer, so no handler is
    // registered.
    panel<DeveloperCrmPanel>()->convert(leadRow(noValue));
    EXPECT_EQ(snack(), QStringLiteral("Add a Developer Product first, then convert the lead."));

    // The two products are added against the alphabet, so the order seen in the box comes from
    // their names and not from their entry.
    product(QStringLiteral("zeta CRM"), 9000);
    product(QStringLiteral("Alpha POS"), 4500.5);
    QString startNoValue;
    QStringList offered;
    onDialog([&](QDialog *dialog) {
        startNoValue = child<QLineEdit>(dialog, QStringLiteral("dev-convert-amount"))->text();
        auto *box = child<QComboBox>(dialog, QStringLiteral("dev-convert-product"));
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        press(dialog, "dev-convert-cancel");
    });
    panel<DeveloperCrmPanel>()->convert(leadRow(noValue));
    // Asha's lead has no expected value, so the amount starts at the 4500.5 of Alpha POS, the
    // first product in the box.
    EXPECT_EQ(startNoValue, QStringLiteral("4500.5"));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Alpha POS"), QStringLiteral("zeta CRM")}));

    convertThroughDialog(valued, [](QDialog *dialog) {
        // Moves from Alpha POS to zeta CRM, priced at 9000. The amount stays at the lead's own
        // 25000, so changing the product does not overwrite an expected value.
        QTest::keyClick(child<QComboBox>(dialog, QStringLiteral("dev-convert-product")), Qt::Key_Down);
        EXPECT_EQ(child<QLineEdit>(dialog, QStringLiteral("dev-convert-amount"))->text(), QStringLiteral("25000.0"));
    });
    EXPECT_EQ(snack(), QStringLiteral("Lead converted to Developer Sale."));
    const Row sale = lastSale();
    EXPECT_DOUBLE_EQ(sale.value(QStringLiteral("amount")).toDouble(), 25000);
    EXPECT_EQ(sale.value(QStringLiteral("product_name")).toString(), QStringLiteral("zeta CRM"));
}

// Follows four leads: one matched to a known customer, one without a mobile, one whose conversion
// fails and one marked Won without a sale. The first is then released by cancelling its sale.
TEST_F(DeveloperDashboardPageTest, ConvertedLeadsShowTheirSaleAndComeBackWhenItIsCancelled)
{
    product(QStringLiteral("Billing App"), 5000);
    // The customer's mobile is written with a dash while the lead has plain digits. The sale must
    // still find this customer, so the two are matched on 9876543210.
    const qint64 master = test::insert(*db, QStringLiteral("customers"),
                                       QVariantMap{{QStringLiteral("name"), QStringLiteral("Ravi Kumar (Master)")},
                                                   {QStringLiteral("mobile"), QStringLiteral("98765-43210")}});
    const qint64 matching = lead(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 noMobile = lead(QStringLiteral("Walk In"), QString());
    const qint64 noAmount = lead(QStringLiteral("Chitra"), QStringLiteral("9000000003"));
    const qint64 handWon = lead(QStringLiteral("Deepa"), QStringLiteral("9000000004"), 0, QStringLiteral("Won"));
    open();

    // The lead has no expected value, so the amount starts at the product's 5000, and 1000
    // received makes the sale PARTIAL.
    convertThroughDialog(matching,
                         [](QDialog *dialog) { type(dialog, "dev-convert-received", QStringLiteral("1000")); });
    Row sale = lastSale();
    // The sale takes the id and the name of the known customer, not the shorter name on the lead.
    EXPECT_EQ(sale.value(QStringLiteral("customer_id")).toLongLong(), master);
    EXPECT_EQ(sale.value(QStringLiteral("customer_name")).toString(), QStringLiteral("Ravi Kumar (Master)"));
    EXPECT_EQ(sale.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PARTIAL"));
    // The receipt is filed under a reference made from the sale's id, so the same function has to
    // build the key to look it up.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE bill_id = ?"),
                    {InternalReceipts::developerReference(sale.value(QStringLiteral("id")).toLongLong())}),
              1);

    const qint64 customersBefore = count(QStringLiteral("SELECT COUNT(*) FROM customers"));
    // Without a mobile no customer is matched or created. The sale is saved with a null
    // customer_id, and the 500 received gets no row in customer_payments.
    convertThroughDialog(noMobile,
                         [](QDialog *dialog) { type(dialog, "dev-convert-received", QStringLiteral("500")); });
    sale = lastSale();
    EXPECT_TRUE(sale.value(QStringLiteral("customer_id")).isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE bill_id = ?"),
                    {InternalReceipts::developerReference(sale.value(QStringLiteral("id")).toLongLong())}),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers")), customersBefore);

    const qint64 salesBefore = count(QStringLiteral("SELECT COUNT(*) FROM developer_sales"));
    // Clearing the amount makes the save fail. The unchanged sales count and the status of New
    // show that the failure left neither a sale nor a converted lead behind.
    convertThroughDialog(noAmount, [](QDialog *dialog) { type(dialog, "dev-convert-amount", QString()); });
    EXPECT_EQ(snack(), QStringLiteral("Could not convert lead: Bad state: Sale amount must be greater than zero."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM developer_sales")), salesBefore);
    EXPECT_EQ(leadRow(noAmount).value(QStringLiteral("status")).toString(), QStringLiteral("New"));

    auto *crm = panel<DeveloperCrmPanel>();
    crm->setFilter(QStringLiteral("Won"));
    QStringList won;
    for (const Row &row : crm->visible())
        won << row.value(QStringLiteral("name")).toString();
    // The leads come in reverse order of entry. Chitra is absent because her conversion failed;
    // Deepa is present by status alone, though no sale belongs to her.
    EXPECT_EQ(won, (QStringList{QStringLiteral("Deepa"), QStringLiteral("Walk In"), QStringLiteral("Ravi")}));
    Q_UNUSED(handWon);
    const Row converted = leadRow(matching);
    // A converted lead can no longer be edited or converted, so follow-ups are the only entry
    // left.
    EXPECT_EQ(DeveloperCrmPanel::menuEntries(converted), QStringList{QStringLiteral("Add Follow-up")});
    EXPECT_TRUE(DeveloperCrmPanel::cardText(converted).endsWith(QStringLiteral("\nConverted: DEV-SALE-00001")));
    // convert() recognises the link to the sale and answers with a snack bar, so again no handler
    // is registered.
    panel<DeveloperCrmPanel>()->convert(converted);
    EXPECT_EQ(snack(), QStringLiteral("This lead is already converted to DEV-SALE-00001."));

    // Cancelling the sale must release the lead as well: it returns to New, loses its converted
    // line and offers editing and conversion again.
    InternalBillEditStore(*db).removeInternalBill(false, true,
                                                  converted.value(QStringLiteral("converted_sale_id")).toLongLong());
    crm->setFilter(QStringLiteral("All"));
    crm->load();
    const Row released = leadRow(matching);
    EXPECT_EQ(released.value(QStringLiteral("status")).toString(), QStringLiteral("New"));
    EXPECT_FALSE(DeveloperCrmPanel::cardText(released).contains(QStringLiteral("Converted: ")));
    EXPECT_EQ(
        DeveloperCrmPanel::menuEntries(released),
        (QStringList{QStringLiteral("Edit Lead"), QStringLiteral("Add Follow-up"), QStringLiteral("Convert to Sale")}));
    // A filter that matches nothing gives the same words as a table without leads.
    crm->setFilter(QStringLiteral("Lost"));
    EXPECT_EQ(crm->emptyText(), QStringLiteral("No Developer CRM leads."));
}

// Goes from a missing product through refused amounts to a saved sale, and checks which fields are
// cleared after it and which stay for the next bill.
TEST_F(DeveloperDashboardPageTest, SaleBillingChecksThenSavesAndKeepsTheCustomer)
{
    open(1);
    auto *sale = panel<DeveloperSalePanel>();
    type(sale, "dev-customer-name", QStringLiteral("Ravi"));
    type(sale, "dev-customer-mobile", QStringLiteral("9876543210"));
    // The customer is already filled in, so the missing product is what stops this save.
    press(sale, "dev-sale-save");
    EXPECT_EQ(snack(), QStringLiteral("Add/select a Developer Product."));

    product(QStringLiteral("Retired"), 1, false);
    product(QStringLiteral("billing app"), 5000);
    product(QStringLiteral("Android POS"), 0);
    // The billing panel was built before these products existed. Leaving the tab and returning
    // builds a new one with them; the old pointer must not be used after this, hence the second
    // panel() call.
    page->showTab(0);
    page->showTab(1);
    sale = panel<DeveloperSalePanel>();
    auto *box = child<QComboBox>(sale, QStringLiteral("dev-sale-product"));
    // Two of the three products are listed, as the retired one is inactive.
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("Android POS"));
    // Android POS has a price of 0, which leaves the amount blank instead of filling in a zero.
    EXPECT_EQ(child<QLineEdit>(sale, QStringLiteral("dev-sale-amount"))->text(), QString());
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(child<QLineEdit>(sale, QStringLiteral("dev-sale-amount"))->text(), QStringLiteral("5000.0"));

    // The names typed earlier went away with the old panel, so they are entered again.
    type(sale, "dev-customer-name", QStringLiteral("Ravi"));
    type(sale, "dev-customer-mobile", QStringLiteral("9876543210"));
    // One refused entry: the two typed amounts and the full message expected for them.
    struct Case {
        const char *amount;
        const char *received;
        const char *message;
    };
    // Zero and blank amounts get the same message. The last case receives 100.02 against 100,
    // which is too much. After each refusal the typed amount has to remain in the field.
    for (const Case &c :
         {Case{"0", "", "Could not save Developer sale: Bad state: Sale amount must be greater than zero."},
          Case{"", "", "Could not save Developer sale: Bad state: Sale amount must be greater than zero."},
          Case{"100", "100.02", "Could not save Developer sale: Bad state: Check received amount."}}) {
        SCOPED_TRACE(c.amount);
        type(sale, "dev-sale-amount", QString::fromLatin1(c.amount));
        type(sale, "dev-sale-received", QString::fromLatin1(c.received));
        press(sale, "dev-sale-save");
        EXPECT_EQ(snack(), QString::fromLatin1(c.message));
        EXPECT_EQ(child<QLineEdit>(sale, QStringLiteral("dev-sale-amount"))->text(), QString::fromLatin1(c.amount));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM developer_sales")), 0);

    type(sale, "dev-sale-amount", QStringLiteral("100"));
    // Receiving 0.005 more than the amount is accepted as PAID, while 0.02 more was refused above,
    // so the tolerance lies between those two.
    type(sale, "dev-sale-received", QStringLiteral("100.005"));
    QTest::keyClicks(child<QPlainTextEdit>(sale, QStringLiteral("dev-sale-notes")), QStringLiteral("first"));
    press(sale, "dev-sale-save");
    EXPECT_EQ(snack(), QStringLiteral("Developer sale saved."));
    const Row saved = lastSale();
    EXPECT_EQ(saved.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PAID"));
    EXPECT_EQ(saved.value(QStringLiteral("product_name")).toString(), QStringLiteral("billing app"));
    EXPECT_EQ(saved.value(QStringLiteral("notes")).toString(), QStringLiteral("first"));
    // The test stored no customer beforehand, so a positive id shows that the save made one from
    // the typed name and mobile.
    EXPECT_GT(saved.value(QStringLiteral("customer_id")).toLongLong(), 0);
    // The amounts and notes belong to one sale and are cleared. The customer and the product stay,
    // which lets the second sale below be saved by typing an amount alone.
    for (const char *name : {"dev-sale-amount", "dev-sale-received"})
        EXPECT_EQ(child<QLineEdit>(sale, QString::fromLatin1(name))->text(), QString());
    EXPECT_EQ(child<QPlainTextEdit>(sale, QStringLiteral("dev-sale-notes"))->toPlainText(), QString());
    EXPECT_EQ(child<QLineEdit>(sale, QStringLiteral("dev-customer-name"))->text(), QStringLiteral("Ravi"));
    EXPECT_EQ(box->currentText(), QStringLiteral("billing app"));

    // The same mobile bills the same customer again.
    type(sale, "dev-sale-amount", QStringLiteral("50"));
    press(sale, "dev-sale-save");
    EXPECT_EQ(lastSale().value(QStringLiteral("customer_id")), saved.value(QStringLiteral("customer_id")));
}

// Checks the customer picker's layout at two widths, when suggestions begin, and how a picked
// customer is let go.
TEST_F(DeveloperDashboardPageTest, PickerSuggestsPicksAndStacksWhenNarrow)
{
    test::insert(*db, QStringLiteral("customers"),
                 QVariantMap{{QStringLiteral("name"), QStringLiteral("Ravi Kumar")},
                             {QStringLiteral("mobile"), QStringLiteral("9812345678")}});
    open(1);
    auto *picker = child<DevCustomerPicker>(page.get(), QStringLiteral("dev-customer-picker"));
    EXPECT_FALSE(picker->isStacked());
    page->resize(600, 720);
    // The resize reaches the picker through the event loop, so pending events run before its
    // layout is read.
    QApplication::processEvents();
    EXPECT_TRUE(picker->isStacked());

    type(picker, "dev-customer-name", QStringLiteral("R"));
    // A single character gives no suggestions although the name begins with R. The two characters
    // below are enough, and they match the start of the mobile.
    EXPECT_TRUE(picker->suggestionNames().isEmpty());
    type(picker, "dev-customer-name", QStringLiteral("98"));
    EXPECT_EQ(picker->suggestionNames(), QStringList{QStringLiteral("Ravi Kumar")});
    // Picks the store's own result for the same search. It holds the customer inserted above, so
    // first() has a row to return.
    picker->pick(InternalCustomerStore(*db).customerSuggestions(QStringLiteral("98")).first());
    EXPECT_EQ(child<QLineEdit>(picker, QStringLiteral("dev-customer-mobile"))->text(), QStringLiteral("9812345678"));
    EXPECT_TRUE(child<QLabel>(picker, QStringLiteral("dev-customer-selected"))->isVisible());
    // Deleting one digit by hand drops the picked customer, since the field no longer holds that
    // customer's number. The label and selected() must both follow.
    QTest::keyClick(child<QLineEdit>(picker, QStringLiteral("dev-customer-mobile")), Qt::Key_Backspace);
    EXPECT_FALSE(child<QLabel>(picker, QStringLiteral("dev-customer-selected"))->isVisible());
    EXPECT_FALSE(picker->selected().has_value());
}

// Runs several searches over three sales, the second of which has been cancelled before the panel
// opens.
TEST_F(DeveloperDashboardPageTest, HistorySearchesAnyCaseAndLeavesCancelledSalesOut)
{
    DeveloperSaleStore sales(*db);
    // Each sale gets the same date, so the order expected below between sales 3 and 1 does not
    // come from their dates.
    const auto add = [&](const QString &customer, const QString &mobile, const QString &productName) {
        DeveloperSaleStore::NewSale sale;
        sale.amount = 100;
        sale.customerName = customer;
        sale.customerMobile = mobile;
        sale.productName = productName;
        sale.saleDate = QStringLiteral("2026-05-04T10:00:00.000");
        return sales.saveDeveloperSale(sale);
    };
    add(QStringLiteral("Asha"), QStringLiteral("9000011111"), QStringLiteral("POS"));
    const qint64 cancelled = add(QStringLiteral("Bala"), QStringLiteral("9000022222"), QStringLiteral("POS"));
    add(QStringLiteral("Chitra"), QStringLiteral("9000033333"), QStringLiteral("Website"));
    InternalBillEditStore(*db).removeInternalBill(false, true, cancelled);
    open(2);
    auto *history = panel<DeveloperSalesHistoryPanel>();
    // The cases cover a blank search, a sale number in lower case, part of a mobile, the customer
    // of the cancelled sale, and part of a product name in capitals with spaces round it. Website
    // is found by the last one, so the search trims its text and ignores case.
    const struct {
        const char *search;
        QStringList titles;
    } cases[] = {
        {"", {QStringLiteral("DEV-SALE-00003 • Website"), QStringLiteral("DEV-SALE-00001 • POS")}},
        {"dev-sale-00003", {QStringLiteral("DEV-SALE-00003 • Website")}},
        {"11111", {QStringLiteral("DEV-SALE-00001 • POS")}},
        {"bala", {}},
        {"  WEB ", {QStringLiteral("DEV-SALE-00003 • Website")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search);
        type(history, "dev-sale-search", QString::fromLatin1(c.search));
        EXPECT_EQ(history->shownTitles(), c.titles);
        // The empty text is itself empty as long as at least one sale is listed.
        EXPECT_EQ(history->emptyText(), c.titles.isEmpty() ? QStringLiteral("No Developer sales found.") : QString());
    }
}

// Pages through 65 sales, which come as 30, then 30, then the last 5.
TEST_F(DeveloperDashboardPageTest, HistoryShowsMoreSalesAPageAtATimeNewestFirst)
{
    DeveloperSaleStore sales(*db);
    QStringList newestFirst;
    for (int i = 0; i < 65; ++i) {
        DeveloperSaleStore::NewSale sale;
        sale.amount = 100;
        sale.customerName = QStringLiteral("Customer %1").arg(i);
        sale.productName = QStringLiteral("POS");
        // Two sales a day, so one date holds sales on both sides of a page end.
        sale.saleDate = QDate(2026, 1, 1).addDays(i / 2).toString(Qt::ISODate) + QStringLiteral("T10:00:00.000");
        sales.saveDeveloperSale(sale);
        // Sale numbers start at 1 while i starts at 0, so i = 0 is DEV-SALE-00001. Prepending
        // leaves the sale for i at index 64 - i, which the search check below relies on.
        newestFirst.prepend(QStringLiteral("DEV-SALE-%1 • POS").arg(i + 1, 5, 10, QLatin1Char('0')));
    }
    open(2);
    auto *history = panel<DeveloperSalesHistoryPanel>();
    auto *more = child<QPushButton>(history, QStringLiteral("dev-sales-more"));
    // The first page covers i = 64 down to 35. Sales 35 and 34 both fall on 18 January, as 35 / 2
    // and 34 / 2 are both 17, so the page ends inside a day. Continuing by date alone would skip
    // or repeat a sale here, and again between i = 5 and i = 4 on 3 January.
    EXPECT_EQ(history->shownTitles(), newestFirst.mid(0, 30));
    press(history, "dev-sales-more");
    EXPECT_EQ(history->shownTitles(), newestFirst.mid(0, 60));
    // Five sales are still to come, so the button stays until the next press has brought them.
    EXPECT_TRUE(more->isVisible());
    press(history, "dev-sales-more");
    EXPECT_EQ(history->shownTitles(), newestFirst);
    EXPECT_FALSE(more->isVisible());

    // A search starts again from its own first page.
    type(history, "dev-sale-search", QStringLiteral("customer 1"));
    // The customers that match are 1 and 10 to 19, eleven in all. That is less than a page of 30,
    // so the button stays hidden.
    QStringList matches;
    for (int i = 64; i >= 0; --i) {
        if (QString::number(i).startsWith(QLatin1Char('1')))
            matches << newestFirst.at(64 - i);
    }
    EXPECT_EQ(history->shownTitles(), matches);
    EXPECT_FALSE(more->isVisible());
}

// Adds a product through the dialog, tries two saves that must add nothing, and checks that an
// inactive product is listed here but not offered for sale.
TEST_F(DeveloperDashboardPageTest, ProductsPanelListsInactiveOnesAndEditsThroughTheDialog)
{
    open(3);
    auto *products = panel<DeveloperProductsPanel>();
    EXPECT_EQ(products->emptyText(), QStringLiteral("No developer products."));
    // The blank category is saved as Software and the wordy price as 0.0. Space toggles the active
    // box, which starts ticked, so the product is saved as inactive.
    onDialog([](QDialog *dialog) {
        type(dialog, "dev-product-name", QStringLiteral("  Billing App "));
        type(dialog, "dev-product-category", QString());
        type(dialog, "dev-product-price", QStringLiteral("cheap"));
        QTest::keyClick(child<QCheckBox>(dialog, QStringLiteral("dev-product-active")), Qt::Key_Space);
        press(dialog, "dev-product-save");
    });
    press(products, "dev-add-product");
    const Row saved = DeveloperProductStore(*db).developerProducts().value(0);
    EXPECT_EQ(saved.value(QStringLiteral("product_name")).toString(), QStringLiteral("Billing App"));
    EXPECT_EQ(saved.value(QStringLiteral("category")).toString(), QStringLiteral("Software"));
    EXPECT_EQ(saved.value(QStringLiteral("default_price")).toDouble(), 0.0);
    EXPECT_EQ(saved.value(QStringLiteral("active")).toLongLong(), 0);
    EXPECT_EQ(products->shownTitles(), QStringList{QStringLiteral("Billing App")});
    EXPECT_NE(products->findChild<QLabel *>(QStringLiteral("dev-product-inactive-icon")), nullptr);

    // A case twin is refused in red and nothing is added.
    onDialog([](QDialog *dialog) {
        type(dialog, "dev-product-name", QStringLiteral("billing app"));
        press(dialog, "dev-product-save");
    });
    press(products, "dev-add-product");
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Could not save Developer product: ")));
    // A blank name saves nothing.
    onDialog([](QDialog *dialog) { press(dialog, "dev-product-save"); });
    press(products, "dev-add-product");
    // Still one product after the twin and the blank name, so neither attempt wrote a row.
    EXPECT_EQ(DeveloperProductStore(*db).developerProducts().size(), 1);

    page->showTab(1);
    // The only product is inactive, so the billing panel has none to offer.
    EXPECT_TRUE(panel<DeveloperSalePanel>()->products().isEmpty());
}

// Checks the status shown for three licences around today, and then the filters, including a date
// range that takes two picks.
TEST_F(DeveloperDashboardPageTest, LicencesShowTheirExpiryStatusAndFilter)
{
    // Read once, so the stored dates and the expected texts are all worked out from the same day.
    const QDate today = QDate::currentDate();
    DeveloperLicenseStore licenseStore(*db);
    const auto add = [&](const QString &customer, const QDate &expiry, const QString &status, const QString &key) {
        DeveloperLicenseStore::License license;
        license.customerName = customer;
        license.productName = QStringLiteral("POS");
        license.activationDate = Timestamp::of(QDateTime(today.addYears(-1), QTime(9, 0)));
        license.expiryDate = Timestamp::of(QDateTime(expiry, QTime(9, 0)));
        license.status = status;
        license.licenseKey = key;
        return licenseStore.saveDeveloperLicense(license);
    };
    // An expiry of yesterday shows as EXPIRED although the record says SUSPENDED. One that ends
    // today is still EXPIRING SOON and not yet expired. The third, 31 days ahead, shows its stored
    // CANCELLED.
    add(QStringLiteral("Past"), today.addDays(-1), QStringLiteral("SUSPENDED"), QStringLiteral("K1"));
    add(QStringLiteral("Today"), today, QStringLiteral("ACTIVE"), QString());
    add(QStringLiteral("Far"), today.addDays(31), QStringLiteral("CANCELLED"), QStringLiteral("K3"));
    open(4);
    auto *licenses = panel<DeveloperLicensesPanel>();
    EXPECT_EQ(licenses->shownTitles(),
              (QStringList{QStringLiteral("Past • POS"), QStringLiteral("Today • POS"), QStringLiteral("Far • POS")}));
    EXPECT_TRUE(licenses->subtitle(0).endsWith(QStringLiteral(" • EXPIRED")));
    EXPECT_EQ(licenses->subtitle(1), QStringLiteral("License: (not assigned)\nExpiry: ") + today.toString(Qt::ISODate) +
                                         QStringLiteral(" • EXPIRING SOON"));
    EXPECT_TRUE(licenses->subtitle(2).endsWith(QStringLiteral(" • CANCELLED")));

    licenses->setFilter(QStringLiteral("Expiring Soon"));
    EXPECT_EQ(licenses->shownTitles(), QStringList{QStringLiteral("Today • POS")});
    // Cancelling either picker keeps the filter.
    pickerAnswers = {};
    licenses->setFilter(QStringLiteral("Custom Date"));
    // One queued date answers the first pick and leaves the second to be cancelled. The call
    // before this had an empty queue, so it was cancelled at the first.
    pickerAnswers = {today};
    licenses->setFilter(QStringLiteral("Custom Date"));
    EXPECT_EQ(licenses->filter(), QStringLiteral("Expiring Soon"));
    // The box has to go back with the filter, or it would read Custom Date above a list that is
    // still filtered as Expiring Soon.
    EXPECT_EQ(child<QComboBox>(licenses, QStringLiteral("dev-license-filter"))->currentText(),
              QStringLiteral("Expiring Soon"));
    EXPECT_EQ(licenses->shownTitles(), QStringList{QStringLiteral("Today • POS")});
    // The range runs from 5 days ago to 40 days ahead, which takes in expiries at -1, 0 and 31
    // days, so all three licences show.
    pickerAnswers = {today.addDays(-5), today.addDays(40)};
    licenses->setFilter(QStringLiteral("Custom Date"));
    EXPECT_EQ(licenses->filter(), QStringLiteral("Custom Date"));
    EXPECT_EQ(licenses->customRangeText(), today.addDays(-5).toString(Qt::ISODate) + QStringLiteral(" → ") +
                                               today.addDays(40).toString(Qt::ISODate));
    EXPECT_EQ(licenses->shownTitles().size(), 3);

    // The licences name POS as text only and no product was ever saved, so adding another is
    // refused.
    press(licenses, "dev-add-license");
    EXPECT_EQ(snack(), QStringLiteral("Add a Developer Product first."));
}

// Creates a licence through the dialog, then edits it after its product link has been removed from
// the stored row.
TEST_F(DeveloperDashboardPageTest, LicenceDialogSavesANewRecordAndKeepsAnUnlistedProductOnEdit)
{
    const qint64 pos = product(QStringLiteral("POS"), 100);
    product(QStringLiteral("Old Suite"), 100, false);
    open(4);
    auto *licenses = panel<DeveloperLicensesPanel>();
    QStringList offered;
    onDialog([&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Create License Record"));
        auto *box = child<QComboBox>(dialog, QStringLiteral("dev-license-product"));
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        type(dialog, "dev-license-customer", QStringLiteral(" Ravi "));
        type(dialog, "dev-license-key", QStringLiteral(" KEY-1 "));
        press(dialog, "dev-license-save");
    });
    press(licenses, "dev-add-license");
    // A new licence offers active products only, so Old Suite is missing from the box.
    EXPECT_EQ(offered, QStringList{QStringLiteral("POS")});
    Row saved = DeveloperLicenseStore(*db).developerLicenses().value(0);
    EXPECT_EQ(saved.value(QStringLiteral("customer_name")).toString(), QStringLiteral("Ravi"));
    EXPECT_EQ(saved.value(QStringLiteral("license_key")).toString(), QStringLiteral("KEY-1"));
    EXPECT_EQ(saved.value(QStringLiteral("product_id")).toLongLong(), pos);
    EXPECT_EQ(saved.value(QStringLiteral("status")).toString(), QStringLiteral("ACTIVE"));
    const QDate activation = IsoDate::parseDate(saved.value(QStringLiteral("activation_date"))).value_or(QDate());
    EXPECT_EQ(activation, QDate::currentDate());
    // With neither date touched, the licence starts today and runs for 365 days.
    EXPECT_EQ(IsoDate::parseDate(saved.value(QStringLiteral("expiry_date"))), activation.addDays(365));

    // A record whose product is not listed keeps it; an expiry before the
    // activation opens the picker at the activation day.
    execute(*db,
            QStringLiteral("UPDATE developer_licenses SET product_id = NULL, product_name = 'Gone App', "
                           "activation_date = '2026-03-01T10:00:00.000', expiry_date = '2026-02-01T10:00:00.000'"));
    // The row is read again, because addLicense() is handed this copy and has to see the changed
    // product and dates.
    saved = DeveloperLicenseStore(*db).developerLicenses().value(0);
    QString shownProduct;
    offered.clear();
    onDialog([&](QDialog *dialog) {
        auto *box = child<QComboBox>(dialog, QStringLiteral("dev-license-product"));
        shownProduct = box->currentText();
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        // No date is queued, so this pick is cancelled. It is pressed for the starting dates it
        // leaves in pickerStarts.
        press(dialog, "dev-license-expiry");
        press(dialog, "dev-license-save");
    });
    licenses->addLicense(saved);
    EXPECT_EQ(shownProduct, QStringLiteral("Gone App"));
    // An edit lists the inactive Old Suite too, unlike a new licence, and puts the record's own
    // Gone App at the end.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Old Suite"), QStringLiteral("POS"), QStringLiteral("Gone App")}));
    // Stops the test here if no pick was recorded, since first() below needs an entry.
    ASSERT_EQ(pickerStarts.size(), 1);
    EXPECT_EQ(pickerStarts.first(), std::make_pair(QDate(2026, 3, 1), QDate(2026, 3, 1)));
    const Row rewritten = DeveloperLicenseStore(*db).developerLicenses().value(0);
    // The same id shows that the save rewrote the record and did not add a second one.
    EXPECT_EQ(rewritten.value(QStringLiteral("id")), saved.value(QStringLiteral("id")));
    EXPECT_EQ(rewritten.value(QStringLiteral("product_name")).toString(), QStringLiteral("Gone App"));
    // The link stays null: the save keeps the product's name without tying the licence to one of
    // the listed products.
    EXPECT_TRUE(rewritten.value(QStringLiteral("product_id")).isNull());
}

} // namespace
} // namespace erp::test
