// The back office at the end of the day: customers, purchases, accounts and
// leads, each opened from the sidebar over the day's records.
#include "scenario/shop_day.h"

#include "pages/accounts/accounts_dashboard_page.h"
#include "pages/crm/crm_lead_form_dialog.h"
#include "pages/crm/crm_lead_list_model.h"
#include "pages/crm/crm_lead_page.h"
#include "pages/customer/customer_page.h"
#include "pages/purchase/purchase_bill_dashboard_page.h"
#include "pages/purchase/purchase_dashboard_page.h"

#include <QComboBox>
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

    SHOP_STEP(openWorkspace(QStringLiteral("crm")));
    CrmLeadPage *crm = nullptr;
    ASSERT_TRUE(waitUntil([this, &crm] {
        crm = qobject_cast<CrmLeadPage *>(current());
        return crm && !crm->isLoading();
    }));
    EXPECT_EQ(crm->summary().total, count(QStringLiteral("SELECT COUNT(*) FROM crm_leads")));

    // A walk-in enquiry becomes a lead, then moves on from its details sheet.
    CrmLeadFormDialog *form = crm->openLeadForm();
    ASSERT_NE(form, nullptr);
    typeInto(child<QLineEdit>(form, QStringLiteral("leadName")), QStringLiteral("Shop Day Enquiry"));
    typeInto(child<QLineEdit>(form, QStringLiteral("leadMobile")), QStringLiteral("9811122233"));
    click(form, QStringLiteral("Save Lead"));
    crm->setSearchText(QStringLiteral("Shop Day Enquiry"));
    ASSERT_TRUE(waitUntil([crm] { return !crm->isLoading() && crm->listModel()->rowCount() == 1; }));
    onDialog(QStringLiteral("crmLeadDetailsSheet"),
             [](QDialog *sheet) { click(sheet, QStringLiteral("Change Status")); });
    onDialog(QStringLiteral("crmLeadStatusDialog"), [](QDialog *dialog) {
        child<QComboBox>(dialog, QStringLiteral("leadStatus"))->setCurrentText(QStringLiteral("Site Visit"));
        click(dialog, QStringLiteral("Save Status"));
    });
    SHOP_STEP(crm->showLeadDetails(crm->listModel()->rowAt(0)));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_leads WHERE name = 'Shop Day Enquiry' "
                                   "AND status = 'Site Visit'")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_lead_status_history WHERE new_status = 'Site Visit'")), 1);
}

} // namespace erp::test
