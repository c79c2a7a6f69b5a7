#include "pages/accounts/accounts_pages_fixture.h"
#include "support/event_wait.h"

#include "models/customers/customer.h"
#include "pages/crm/crm_lead_page.h"
#include "pages/customer/customer_complete_history_page.h"
#include "pages/customer/customer_ledger_page.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/esavai/esavai_panels.h"
#include "pages/loan/loan_management_page.h"
#include "pages/purchase/purchase_bill_dashboard_page.h"
#include "pages/quotation/quotation_history_page.h"
#include "pages/returns/return_history_page.h"
#include "pages/settings/company_setup_page.h"
#include "support/crm_lead_rows.h"
#include "support/find_child.h"
#include "widgets/load_state.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QProgressBar>

#include <functional>

namespace erp::test {
namespace {

// Pages that read the file, met as their user meets them: the busy bar while
// the read runs, the failure in the page's words with a button that reads
// again, and after it the records or the empty line. A read fails because the
// program's connection finds a view without the table's columns in the table's
// place; the table itself, and its money triggers, stay as they are.
class PageLoadStatesTest : public AccountsPagesFixture {
protected:
    void breakTable(const QString &table)
    {
        execute(*db,
                QStringLiteral("CREATE TEMP VIEW %1 AS SELECT abs(-9223372036854775807 - 1) AS broken").arg(table));
    }
    void mendTable(const QString &table) { execute(*db, QStringLiteral("DROP VIEW temp.%1").arg(table)); }
    // A page that reads on the read pool reads through connections of its
    // own, which see no temporary view of this one: the table goes away.
    void hideTable(const QString &table)
    {
        execute(*db, QStringLiteral("ALTER TABLE %1 RENAME TO %1_away").arg(table));
    }
    void bringBack(const QString &table)
    {
        execute(*db, QStringLiteral("ALTER TABLE %1_away RENAME TO %1").arg(table));
    }
    // The page on the window's navigator; whether its busy bar stood in view
    // before the event loop ran the read.
    bool push(QWidget *page)
    {
        stack->push(page);
        stack->show();
        const bool busy = test::child<QWidget>(page, "load-state-loading")->isVisible();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        // The window turning active reads a live page again after a quiet
        // spell: that read fails too, before the test mends the table, so
        // only TRY AGAIN can bring the records.
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(stack.get());
        EXPECT_TRUE(liveRefreshSettled(page));
        return busy;
    }
    static bool shown(const QWidget *page, const char *name) { return test::child<QWidget>(page, name)->isVisible(); }
    void close()
    {
        stack->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Customer addCustomer()
    {
        const qint64 id = insert(*db, QStringLiteral("customers"),
                                 {{QStringLiteral("name"), QStringLiteral("Ravi Kumar")},
                                  {QStringLiteral("mobile"), QStringLiteral("9876543210")}});
        return Customer::fromMap(db->rawQuery(QStringLiteral("SELECT * FROM customers WHERE id = ?"), {id}).value(0));
    }
};

TEST_F(PageLoadStatesTest, AFailedReadSaysSoAndTryingAgainShowsTheRecordsOrTheEmptyLine)
{
    const Customer customer = addCustomer();

    const struct {
        const char *page;
        const char *table;
        // Whether the read is still running when the page first shows.
        bool readsAfterShowing;
        std::function<QWidget *()> open;
        QString failure;
        QString retry;
        // What the user sees once the read works: a named part of the
        // records, or the empty state's line or button with its words.
        const char *afterRetry;
        QString afterRetryText;
    } cases[] = {
        {"loans", "loans", true, [&] { return new LoanManagementPage(*session, *db, nullptr); },
         QStringLiteral("Could not load loans: "), QStringLiteral("TRY AGAIN"), "loan-scroll", QString()},
        {"sales returns", "document_returns", true,
         [&] { return new ReturnHistoryPage(*session, *db, ReturnKind::sale, stack.get()); }, QString(),
         QStringLiteral("TRY AGAIN"), "load-state-empty-action", QStringLiteral("New Sales Return")},
        {"customer history", "crm_lead_followups", true,
         [&] { return new CustomerCompleteHistoryPage(*session, *db, stack.get(), customer); },
         QStringLiteral("Could not load customer history: "), QStringLiteral("Retry"), "summary-card0", QString()},
        {"E-Sevai bills", "esavai_bills", false, [&] { return new EsavaiHistoryPanel(*session, *db); },
         QStringLiteral("Could not load E-Sevai bills: "), QStringLiteral("TRY AGAIN"), "load-state-empty",
         QStringLiteral("No E-Sevai bills found.")},
        {"company details", "company_profile", false, [&] { return new CompanySetupPage(*session, false, [] {}); },
         QStringLiteral("Could not load company details: "), QStringLiteral("TRY AGAIN"), "save-company", QString()},
        {"dashboard", "service_job_cards", false, [&] { return new DashboardPage(stack.get(), *session, [] {}); },
         QStringLiteral("Could not load dashboard: "), QStringLiteral("TRY AGAIN"), "dashboard-overview", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        const QString table = QString::fromUtf8(c.table);
        breakTable(table);
        QWidget *page = c.open();
        EXPECT_EQ(push(page), c.readsAfterShowing) << "the busy bar while the read runs";
        EXPECT_EQ(test::child<QProgressBar>(page, "load-state-loading")->maximum(), 0) << "a bar that moves";

        auto *error = test::child<QLabel>(page, "load-state-error");
        ASSERT_TRUE(erp::test::eventually([error] { return error->isVisible(); })) << "the failure never showed";
        EXPECT_FALSE(shown(page, "load-state-loading"));
        EXPECT_FALSE(shown(page, c.afterRetry));
        EXPECT_TRUE(error->text().startsWith(c.failure)) << error->text().toStdString();
        EXPECT_GT(error->text().size(), c.failure.size() + 3) << "the failure itself is not said";
        auto *retry = test::child<QPushButton>(page, "load-state-retry");
        EXPECT_EQ(retry->text(), c.retry);
        EXPECT_TRUE(retry->isVisible());

        mendTable(table);
        retry->setFocus();
        QTest::keyClick(retry, Qt::Key_Space);
        ASSERT_TRUE(erp::test::eventually([&] { return shown(page, c.afterRetry); })) << "trying again showed nothing";
        EXPECT_FALSE(error->isVisible());
        EXPECT_FALSE(shown(page, "load-state-loading"));
        if (!c.afterRetryText.isEmpty()) {
            const QWidget *after = test::child<QWidget>(page, c.afterRetry);
            const auto *label = qobject_cast<const QLabel *>(after);
            const auto *button = qobject_cast<const QAbstractButton *>(after);
            EXPECT_EQ(label ? label->text() : button ? button->text() : QString(), c.afterRetryText);
        }
        close();
    }
}

// Pages whose failed read leaves the filters and figures in view: the failure
// is said in a red snack bar over them, no page-wide failure replaces them,
// and the page's own refresh, pressed from the keyboard, brings the records.
TEST_F(PageLoadStatesTest, AFailedReadKeepsThePageInViewAndARefreshByKeysShowsTheRecords)
{
    const Customer customer = addCustomer();
    insert(*db, QStringLiteral("bills"),
           {{QStringLiteral("bill_number"), QStringLiteral("GST-1")},
            {QStringLiteral("bill_type"), QStringLiteral("GST")},
            {QStringLiteral("customer_id"), *customer.id},
            {QStringLiteral("customer_name"), QStringLiteral("Ravi Kumar")},
            {QStringLiteral("bill_date"), QStringLiteral("2026-12-02")},
            {QStringLiteral("branch"), kHead},
            {QStringLiteral("financial_year"), QStringLiteral("2026-27")},
            {QStringLiteral("grand_total"), 1000.0},
            {QStringLiteral("received_amount"), 0.0},
            {QStringLiteral("balance_amount"), 1000.0},
            {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
            {QStringLiteral("bill_status"), QStringLiteral("ACTIVE")}});

    insert(*db, QStringLiteral("purchase_bills"),
           {{QStringLiteral("purchase_number"), QStringLiteral("PUR-00001")},
            {QStringLiteral("purchase_date"), QStringLiteral("2026-12-18")},
            {QStringLiteral("supplier_name"), QStringLiteral("Metro Traders")},
            {QStringLiteral("branch"), kHead},
            {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
            {QStringLiteral("grand_total"), 700.0},
            {QStringLiteral("paid_amount"), 0.0},
            {QStringLiteral("balance_amount"), 700.0},
            {QStringLiteral("bill_status"), QStringLiteral("ACTIVE")}});
    addCrmLead(*db, QStringLiteral("LEAD-00001"));
    insert(*db, QStringLiteral("quotations"),
           {{QStringLiteral("quotation_number"), QStringLiteral("QUO-00001")},
            {QStringLiteral("customer_name"), QStringLiteral("Asha Devi")},
            {QStringLiteral("quotation_date"), QStringLiteral("2026-12-05T10:30:00.000")},
            {QStringLiteral("branch"), kHead},
            {QStringLiteral("grand_total"), 236.0},
            {QStringLiteral("status"), QStringLiteral("Draft")}});

    const struct {
        const char *page;
        const char *table;
        bool readsAfterShowing;
        std::function<QWidget *()> open;
        QString failure;
        // The control that reads again: a refresh button, or the period
        // chip already chosen where the page has no refresh of its own.
        const char *refresh;
        // The list that holds the records once the read works; after the
        // failed first read the page says it has none.
        const char *records;
        bool readsOnThePool = false;
    } cases[] = {
        {"purchase bills", "purchase_bills", true,
         [&] { return new PurchaseBillDashboardPage(*session, *db, stack.get()); },
         QStringLiteral("Could not load purchase bills: "), "periodYear", "purchase-bill-list", true},
        {"CRM leads", "crm_leads", false, [&] { return new CrmLeadPage(*session, *db); },
         QStringLiteral("Could not load CRM leads: "), "refresh-button", "lead-list"},
        {"quotations", "quotations", false, [&] { return new QuotationHistoryPage(*session, *db, stack.get()); },
         QStringLiteral("Could not load quotations: "), "refresh", "quotation-table"},
        {"customer ledger", "bills", true, [&] { return new CustomerLedgerPage(*session, *db, stack.get(), customer); },
         QStringLiteral("Error loading ledger: "), "refresh-ledger", "ledger-rows", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        const QString table = QString::fromUtf8(c.table);
        c.readsOnThePool ? hideTable(table) : breakTable(table);
        QWidget *page = c.open();
        EXPECT_EQ(push(page), c.readsAfterShowing) << "the busy bar while the read runs";

        // A read that fails while the page is built, before it stands in the
        // window, says so over the page itself: any bar in the window counts.
        const auto snack = [page] {
            for (const SnackBar *bar : page->window()->findChildren<SnackBar *>()) {
                if (bar->isVisible())
                    return bar->text();
            }
            return QString();
        };
        // The first read's own message may have gone by while the window
        // settled: a refresh that fails as well says it again.
        auto *refresh = test::child<QAbstractButton>(page, c.refresh);
        refresh->setFocus();
        QTest::keyClick(refresh, Qt::Key_Space);
        ASSERT_TRUE(erp::test::eventually([&] {
            return snack().startsWith(c.failure) && !shown(page, "load-state-loading");
        })) << "the failure never showed: "
            << snack().toStdString();
        EXPECT_GT(snack().size(), c.failure.size() + 3) << "the failure itself is not said";
        EXPECT_FALSE(shown(page, "load-state-loading"));
        EXPECT_FALSE(shown(page, "load-state-error")) << "the page's content gave way to the failure";
        EXPECT_FALSE(shown(page, c.records));
        ASSERT_TRUE(refresh->isVisible());
        EXPECT_TRUE(refresh->isEnabled());

        c.readsOnThePool ? bringBack(table) : mendTable(table);
        refresh->setFocus();
        QTest::keyClick(refresh, Qt::Key_Space);
        ASSERT_TRUE(erp::test::eventually([&] { return shown(page, c.records); })) << "refreshing showed nothing";
        EXPECT_FALSE(shown(page, "load-state-loading"));
        EXPECT_GT(test::child<QAbstractItemView>(page, c.records)->model()->rowCount(), 0);
        close();
    }
}

} // namespace
} // namespace erp::test
