// The back office at the end of the day: customers, purchases, accounts (an
// expense and the expense history) and leads, each opened from the sidebar
// over the day's records.
#include "scenario/shop_day.h"

#include "pages/accounts/accounts_dashboard_page.h"
#include "pages/accounts/expense_history_page.h"
#include "pages/crm/crm_lead_page.h"
#include "pages/customer/customer_page.h"
#include "pages/purchase/purchase_bill_dashboard_page.h"
#include "pages/purchase/purchase_dashboard_page.h"

#include <QLabel>
#include <QLineEdit>

namespace erp::test {

void ShopDay::backOfficeOfTheDay()
{
    SHOP_STEP(openWorkspace(QStringLiteral("customers")));
    CustomerPage *customers = nullptr;
    ASSERT_TRUE(waitUntil([this, &customers] {
        customers = qobject_cast<CustomerPage *>(current());
        return customers && !customers->isLoading() && customers->shownCount() > 0;
    }));
    // The day's new customers are listed, the job card's among them.
    EXPECT_EQ(customers->shownCount(), count(QStringLiteral("SELECT COUNT(*) FROM customers")));

    SHOP_STEP(openWorkspace(QStringLiteral("purchase")));
    PurchaseDashboardPage *purchase = nullptr;
    ASSERT_TRUE(waitUntil([this, &purchase] {
        purchase = qobject_cast<PurchaseDashboardPage *>(current());
        return purchase && purchase->history() && !purchase->history()->isLoading();
    }));
    EXPECT_EQ(purchase->history()->billCount(), 0);

    SHOP_STEP(openWorkspace(QStringLiteral("accounts")));
    AccountsDashboardPage *accounts = nullptr;
    ASSERT_TRUE(waitUntil([this, &accounts] {
        accounts = qobject_cast<AccountsDashboardPage *>(current());
        return accounts && accounts->movementCount() > 0;
    }));
    // The counter's cash and the day's receipts reached the cash card.
    EXPECT_NE(accounts->cardAmount(QStringLiteral("Cash In")), QStringLiteral("₹0.00"));

    // The day's tea, then the month's expense history over it.
    click(accounts, QStringLiteral("NEW EXPENSE"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("expenseEntryPage")); }));
    typeInto(child<QLineEdit>(current(), QStringLiteral("expense-description")), QStringLiteral("Tea for the shop"));
    typeInto(child<QLineEdit>(current(), QStringLiteral("expense-amount")), QStringLiteral("120.50"));
    click(current(), QStringLiteral("SAVE EXPENSE"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("accountsDashboardPage")); }));
    click(current(), QStringLiteral("EXPENSE HISTORY"));
    ExpenseHistoryPage *history = nullptr;
    ASSERT_TRUE(waitUntil([this, &history] {
        history = qobject_cast<ExpenseHistoryPage *>(current());
        return history && history->shownCount() > 0;
    }));
    EXPECT_EQ(history->shownCount(), count(QStringLiteral("SELECT COUNT(*) FROM expenses")));
    EXPECT_EQ(
        child<QLabel>(history, QStringLiteral("expense-history-total"))->text(),
        QStringLiteral("₹%1").arg(scalar(QStringLiteral("SELECT SUM(amount) FROM expenses")).toDouble(), 0, 'f', 2));

    SHOP_STEP(openWorkspace(QStringLiteral("crm")));
    CrmLeadPage *crm = nullptr;
    ASSERT_TRUE(waitUntil([this, &crm] {
        crm = qobject_cast<CrmLeadPage *>(current());
        return crm && !crm->isLoading();
    }));
    EXPECT_EQ(crm->summary().total, count(QStringLiteral("SELECT COUNT(*) FROM crm_leads")));
}

} // namespace erp::test
