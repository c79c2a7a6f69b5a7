// The back office at the end of the day: customers, purchases, accounts, the
// month's money requirement and leads, each opened from the sidebar over the
// day's records.
#include "scenario/shop_day.h"

#include "pages/accounts/accounts_dashboard_page.h"
#include "pages/accounts/monthly_requirement_page.h"
#include "pages/crm/crm_lead_page.h"
#include "pages/customer/customer_page.h"
#include "pages/purchase/purchase_bill_dashboard_page.h"
#include "pages/purchase/purchase_dashboard_page.h"

#include <QComboBox>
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

    SHOP_STEP(openWorkspace(QStringLiteral("monthly_requirement")));
    MonthlyRequirementPage *requirement = nullptr;
    ASSERT_TRUE(waitUntil([this, &requirement] {
        requirement = qobject_cast<MonthlyRequirementPage *>(current());
        return requirement && !requirement->isLoading();
    }));
    // The owner plans this month's rent for the shop's branch.
    auto *branches = child<QComboBox>(requirement, QStringLiteral("mr-branch"));
    ASSERT_GT(branches->count(), 1);
    const QString branch = branches->itemText(1);
    branches->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([requirement] { return !requirement->isLoading(); }));
    onDialog(QStringLiteral("monthlyBillsDialog"), [](QDialog *dialog) {
        typeInto(child<QLineEdit>(dialog, QStringLiteral("monthly-bills-rent")), QStringLiteral("15000"));
        click(dialog, QStringLiteral("SAVE"));
    });
    click(requirement, QStringLiteral("EDIT MONTHLY BILLS"));
    ASSERT_TRUE(
        waitUntil([requirement] { return !requirement->isLoading() && requirement->figures().plan.rent == 15000; }));
    EXPECT_EQ(child<QLabel>(requirement, QStringLiteral("mr-need-rent"))->text(), QStringLiteral("₹15000.00"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM monthly_requirement_plans WHERE branch = ? AND rent_amount = "
                                   "15000"),
                    {branch}),
              1);

    SHOP_STEP(openWorkspace(QStringLiteral("crm")));
    CrmLeadPage *crm = nullptr;
    ASSERT_TRUE(waitUntil([this, &crm] {
        crm = qobject_cast<CrmLeadPage *>(current());
        return crm && !crm->isLoading();
    }));
    EXPECT_EQ(crm->summary().total, count(QStringLiteral("SELECT COUNT(*) FROM crm_leads")));
}

} // namespace erp::test
