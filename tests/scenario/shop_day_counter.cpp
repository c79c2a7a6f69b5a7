// The E-Sevai / Xerox counter beside the shop, the day's stock and its figures.
#include "scenario/shop_day.h"

#include "database/sqlite/database.h"
#include "pages/developer/developer_dashboard_page.h"
#include "pages/inventory/inventory_dashboard_page.h"
#include "pages/inventory/inventory_page.h"
#include "pages/reports/reports_page.h"
#include "widgets/page_stack.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QtTest/QTest>

namespace erp::test {

// Enters a copy bill and a software sale through the real forms, then checks the stock dashboard
// and the month's report against the database. Each step opens its workspace by key and polls
// current() until the page it needs is there and ready, keeping the pointer it found for the rest
// of the step. Expected figures come from the amounts typed here or from a query. The reports step
// depends on the earlier ones, as it expects sales, service and Xerox revenue all above zero.
void ShopDay::xeroxBillAtTheCounter()
{
    SHOP_STEP(openWorkspace(QStringLiteral("e_sevai")));
    QWidget *form = nullptr;
    ASSERT_TRUE(waitUntil([this, &form] {
        // Looked up again on each turn of the wait, because current() may be null or still another
        // page just after the workspace opens.
        form = current() ? current()->findChild<QWidget *>(QStringLiteral("esavai-bill-form")) : nullptr;
        return form && form->isVisible();
    }));
    typeInto(child<QLineEdit>(form, QStringLiteral("esavai-line-product")), QStringLiteral("A4 copy"));
    typeInto(child<QLineEdit>(form, QStringLiteral("esavai-line-quantity")), QStringLiteral("12"));
    typeInto(child<QLineEdit>(form, QStringLiteral("esavai-line-price")), QStringLiteral("1.50"));

    bool closed = false;
    // The answer is set up before the save click, since a modal dialog can hold that click until
    // it is closed. `closed` proves that the dialog came up, which the queries alone would not
    // tell.
    onDialog(QStringLiteral("esavai-saved-dialog"), [&closed](QDialog *dialog) {
        closed = true;
        dialog->findChild<QPushButton *>(QStringLiteral("esavai-saved-close"))->click();
    });
    QTest::mouseClick(child<QPushButton>(form, QStringLiteral("esavai-save-bill")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&closed] { return closed; }));

    // 12 copies at 1.50 make the total of 18. No customer was typed, so the bill must have no
    // customer id. The number ends in 00001, so this has to be the first Xerox bill in the file.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM esavai_bills WHERE bill_number = 'XRX-00001' "
                                   "AND bill_type = 'XEROX' AND grand_total = 18 AND payment_status = 'PAID' "
                                   "AND customer_id IS NULL")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM esavai_bill_items WHERE item_name = 'A4 copy'")), 1);
}

void ShopDay::softwareSaleAtTheDeveloperDesk()
{
    SHOP_STEP(openWorkspace(QStringLiteral("developer")));
    DeveloperDashboardPage *desk = nullptr;
    ASSERT_TRUE(waitUntil([this, &desk] {
        // The desk may sit inside the current page or be that page itself; findChild() looks only
        // at descendants, so the second case needs the cast.
        desk = current() ? current()->findChild<DeveloperDashboardPage *>() : nullptr;
        if (!desk)
            desk = qobject_cast<DeveloperDashboardPage *>(current());
        return desk && desk->isVisible();
    }));
    auto *tabs = child<QTabBar>(desk, QStringLiteral("developer-tabs"));
    // Tabs are chosen by index, so reordering them breaks this step: the product is added on 3 and
    // sold on 1.
    tabs->setCurrentIndex(3);
    bool added = false;
    onDialog(QStringLiteral("developer-product-dialog"), [&added](QDialog *dialog) {
        typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("dev-product-name")),
                 QStringLiteral("Shop Billing App"));
        typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("dev-product-price")), QStringLiteral("12000"));
        added = true;
        dialog->findChild<QPushButton *>(QStringLiteral("dev-product-save"))->click();
    });
    QTest::mouseClick(child<QPushButton>(desk, QStringLiteral("dev-add-product")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&added] { return added; }));

    // No product is chosen on the sale form; the check on product_name below relies on the form
    // offering the one just added.
    tabs->setCurrentIndex(1);
    typeInto(child<QLineEdit>(desk, QStringLiteral("dev-customer-name")), QStringLiteral("Kavya Stores"));
    typeInto(child<QLineEdit>(desk, QStringLiteral("dev-customer-mobile")), QStringLiteral("9443322110"));
    typeInto(child<QLineEdit>(desk, QStringLiteral("dev-sale-amount")), QStringLiteral("12000"));
    typeInto(child<QLineEdit>(desk, QStringLiteral("dev-sale-received")), QStringLiteral("5000"));
    QTest::mouseClick(child<QPushButton>(desk, QStringLiteral("dev-sale-save")), Qt::LeftButton);

    // 12000 less the 5000 received leaves 7000, hence PARTIAL. The query follows the click
    // directly, so the sale has to be stored by the time the click returns.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM developer_sales WHERE sale_number = 'DEV-SALE-00001' "
                                   "AND product_name = 'Shop Billing App' AND amount = 12000 "
                                   "AND balance_amount = 7000 AND payment_status = 'PARTIAL'")),
              1);
    // The money received must also stand as a customer payment. Joining on the typed mobile number
    // proves that the customer was saved with it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments p JOIN customers c ON c.id = p.customer_id "
                                   "WHERE c.mobile = '9443322110' AND p.amount = 5000 "
                                   "AND p.notes = 'Initial Developer payment'")),
              1);
}

void ShopDay::stockOfTheDay()
{
    SHOP_STEP(openWorkspace(QStringLiteral("inventory")));
    InventoryDashboardPage *dashboard = nullptr;
    ASSERT_TRUE(waitUntil([this, &dashboard] {
        dashboard = qobject_cast<InventoryDashboardPage *>(current());
        return dashboard && !dashboard->isLoading();
    }));
    const qint64 products = count(QStringLiteral("SELECT COUNT(*) FROM products"));
    auto *total = dashboard->findChild<QWidget *>(QStringLiteral("kpi:Total Products"));
    ASSERT_NE(total, nullptr);
    // Card and list are both held against the same count from the table, so stocking more products
    // needs no change here.
    EXPECT_EQ(total->findChild<QLabel *>(QStringLiteral("kpi-value"))->text(), QString::number(products));
    // The card opens the Product / Item list below the dashboard's header.
    QTest::mouseClick(total, Qt::LeftButton);
    InventoryPage *inventory = nullptr;
    const QString listed = QStringLiteral("Products: ") + QString::number(products);
    // Only an expectation: if the line never matches, the check at the end fails again and prints
    // the text the list does show.
    EXPECT_TRUE(waitUntil([dashboard, &inventory, &listed] {
        inventory = qobject_cast<InventoryPage *>(dashboard->detailStack()->top());
        return inventory && inventory->countLine() == listed;
    }));
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->countLine(), listed);
}

void ShopDay::reportsOfTheDay()
{
    SHOP_STEP(openWorkspace(QStringLiteral("reports")));
    ReportsPage *reports = nullptr;
    ASSERT_TRUE(waitUntil([this, &reports] {
        reports = qobject_cast<ReportsPage *>(current());
        // An idle page is not enough, as the reference taken below needs a value in the optional.
        return reports && !reports->isBusy() && reports->shownFigures().has_value();
    }));
    EXPECT_TRUE(reports->errorText().isEmpty()) << reports->errorText().toStdString();
    // The month's figures hold the day's counter bills, job card and Xerox bill.
    const ProfitLossFigures &figures = *reports->shownFigures();
    EXPECT_GT(figures.salesRevenue, 0.0);
    EXPECT_GT(figures.serviceRevenue, 0.0);
    EXPECT_GT(figures.esavaiRevenue, 0.0);

    // CUSTOMERS: the sales of named customers, as the bills hold them.
    reports->chooseTab(4);
    // Choosing a tab can start another load, so the page must be idle again before its cards are
    // read.
    ASSERT_TRUE(waitUntil([reports] { return !reports->isBusy(); }));
    auto *views = reports->findChild<QStackedWidget *>(QStringLiteral("report-tab-views"));
    ASSERT_NE(views, nullptr);
    QString periodSales;
    // The cards share one object name, so the metricTitle property picks the right one, among
    // those of the visible tab only. Without a match periodSales stays empty and the last check
    // fails.
    for (QFrame *card : views->currentWidget()->findChildren<QFrame *>(QStringLiteral("metric-card"))) {
        if (card->property("metricTitle").toString() == QLatin1String("Period Customer Sales"))
            periodSales = card->findChild<QLabel *>(QStringLiteral("metric-value"))->text();
    }
    // Every bill and return of the day falls in the month the page shows;
    // the day's sale return lowers its customer's sales.
    const double billed =
        db().scalar(QStringLiteral("SELECT TOTAL(b.grand_total) FROM bills b JOIN customers c ON c.id = b.customer_id "
                                   "WHERE UPPER(b.bill_status) <> 'CANCELLED'"))
            .toDouble() -
        db().scalar(QStringLiteral("SELECT TOTAL(r.total_paise) / 100.0 FROM document_returns r JOIN customers c ON "
                                   "c.id = r.party_id WHERE r.kind = 'sale' AND r.state = 'posted'"))
            .toDouble();
    // Bills of 1000.00 and 250.50 with a return of 25050 paise would show ₹1000.00. The joins
    // leave out bills without a customer, and TOTAL gives 0 where SUM would give null, so a day
    // without returns subtracts nothing.
    EXPECT_EQ(periodSales, QStringLiteral("₹") + QString::number(billed, 'f', 2));
}

} // namespace erp::test
