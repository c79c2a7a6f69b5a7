// The closes of the month and of the year: what the screens show, held
// against each other and against the records.
#include "scenario/shop_month.h"
#include "support/dashboard_workspace.h"

#include "pages/accounts/accounts_dashboard_page.h"
#include "pages/accounts/monthly_requirement_page.h"
#include "pages/customer/customer_ledger_page.h"
#include "pages/customer/customer_page.h"
#include "pages/dashboard/dashboard_format.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/inventory/inventory_dashboard_page.h"
#include "pages/inventory/inventory_page.h"
#include "pages/inventory/inventory_report_frame.h"
#include "pages/reports/reports_page.h"
#include "utils/money_text.h"
#include "widgets/page_stack.h"
#include "widgets/paged_table_model.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <cmath>

namespace erp::test {

namespace {

// Finds a column by its header text, so the checks keep working when columns move but not when one
// is renamed. Without a match it records a failure that does not stop the test and returns -1, so
// a caller has to test the index before using it, as cellShown and salesAgreeAcrossTheReports do.
// Of two equal headers the first wins.
int columnOf(const QAbstractItemModel *model, const QString &header)
{
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() == header)
            return c;
    }
    ADD_FAILURE() << "no column " << header.toStdString();
    return -1;
}

// The cell under `header` of the row whose `keyHeader` cell reads `key`.
QString cellShown(const QAbstractItemModel *model, const QString &keyHeader, const QString &key, const QString &header)
{
    // Both headers are looked up before the loop, so if both are missing both are reported.
    const int keyColumn = columnOf(model, keyHeader);
    const int column = columnOf(model, header);
    // The column tests stand in the loop condition: with either index at -1 the body never runs
    // and control drops to the failure below. A missing column is therefore reported twice, as "no
    // column" and again as "no row".
    for (int r = 0; r < model->rowCount() && column >= 0 && keyColumn >= 0; ++r) {
        if (model->index(r, keyColumn).data().toString() == key)
            return model->index(r, column).data().toString();
    }
    ADD_FAILURE() << "no row " << key.toStdString();
    return {};
}

} // namespace

// Keeps digits, points and minus signs and drops the rest: "- ₹3.00" becomes "-3.00", is marked
// negative, loses its minus and returns -3.0. A text with no digits fails the expectation and
// returns 0, so the caller's own comparison still runs on a number.
double ShopMonth::rupees(const QString &shown)
{
    QString digits = shown;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9.\\-]")));
    // The sign is read before the minus signs are removed; the other way round each amount would
    // come out positive.
    const bool negative = digits.startsWith(QLatin1Char('-'));
    digits.remove(QLatin1Char('-'));
    bool ok = false;
    const double value = digits.toDouble(&ok);
    EXPECT_TRUE(ok) << "not an amount: " << shown.toStdString();
    return negative ? -value : value;
}

// Prints two decimals and no grouping commas, so 1234.5 gives "₹1234.50". It suits exact text
// comparisons with labels written the same way. A negative amount comes out as "₹-3.00", not as "-
// ₹3.00", though rupees() reads both as -3.
QString ShopMonth::shownRupees(double amount)
{
    return QStringLiteral("₹") + QString::number(amount, 'f', 2);
}

// Cards are matched by their metricTitle property and the first match wins, hidden cards included.
// Callers pass the tab view on show and not the whole page, because tabs share titles: "Invoice
// Total incl. GST" is read from tab 1 and again from tab 7.
QString ShopMonth::metricShown(QWidget *tabView, const QString &title)
{
    for (QFrame *card : tabView->findChildren<QFrame *>(QStringLiteral("metric-card"))) {
        if (card->property("metricTitle").toString() == title)
            return card->findChild<QLabel *>(QStringLiteral("metric-value"))->text();
    }
    ADD_FAILURE() << "no card " << title.toStdString();
    return {};
}

// Walks from the customer list to the ledger and then to the year, waiting at each stage, and
// returns nullptr when a stage before the year change fails. It uses EXPECT with a return because
// GoogleTest's ASSERT macros work only in functions returning void. The ledger stays the current
// page, so the caller has to leave it.
CustomerLedgerPage *ShopMonth::openLedgerOf(const QString &name, const QString &financialYear)
{
    openWorkspace(QStringLiteral("customers"));
    CustomerPage *customers = nullptr;
    // The lambda writes the page into the captured pointer on each poll, so after a successful
    // wait the pointer is the page that met the condition. A list with no rows counts as not ready
    // yet.
    const bool listed = waitUntil([this, &customers] {
        customers = qobject_cast<CustomerPage *>(current());
        return customers && !customers->isLoading() && customers->shownCount() > 0;
    });
    EXPECT_TRUE(listed);
    if (!listed)
        return nullptr;
    // The first row with this name is opened. If no row has it, nothing is opened and the wait for
    // a ledger below reports the name.
    for (int row = 0; row < customers->shownCount(); ++row) {
        const std::optional<Customer> customer = customers->customerAt(row);
        if (customer && customer->name == name) {
            customers->openCustomerLedger(*customer);
            break;
        }
    }
    CustomerLedgerPage *ledger = nullptr;
    const bool open = waitUntil([this, &ledger] {
        ledger = qobject_cast<CustomerLedgerPage *>(current());
        return ledger && !ledger->isLoading();
    });
    EXPECT_TRUE(open) << "no ledger of " << name.toStdString();
    if (!open)
        return nullptr;
    auto *years = child<QComboBox>(ledger, QStringLiteral("ledger-year"));
    // A missing combo box and a missing year both end as -1, so the one test below covers the two.
    const int index = years ? years->findText(financialYear) : -1;
    EXPECT_GE(index, 0) << financialYear.toStdString();
    if (index < 0)
        return nullptr;
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand. The index is set first so that a slot reading the box finds the
    // new year.
    years->setCurrentIndex(index);
    Q_EMIT years->activated(index);
    // The year is tested together with the loading state: a page that is not loading may still be
    // showing the year chosen before. A failure here is recorded, but the ledger is still
    // returned.
    EXPECT_TRUE(
        waitUntil([ledger, financialYear] { return ledger->selectedYear() == financialYear && !ledger->isLoading(); }));
    return ledger;
}

// Holds three screens together in a chain: the ledger's closing against this customer's due on the
// list, then the sum of the listed dues against the dashboard's total. Without a ledger it returns
// 0; when a later check fails it still returns the closing it read.
double ShopMonth::customerFiguresAgree(const QString &financialYear)
{
    CustomerLedgerPage *ledger = openLedgerOf(kCustomer, financialYear);
    if (!ledger)
        return 0.0;
    // The closing and the due line are copied out while the ledger is open, and the pointer is not
    // used again after leaveThePage().
    const double closing = ledger->closingBalance();
    const QString dueLine = child<QLabel>(ledger, QStringLiteral("due-summary-line"))->text();
    leaveThePage();

    // The customer list's due, for every customer on it, adds up to the
    // dashboard's customer due.
    auto *customers = qobject_cast<CustomerPage *>(current());
    EXPECT_NE(customers, nullptr);
    if (!customers)
        return closing;
    EXPECT_TRUE(waitUntil([customers] { return !customers->isLoading(); }));
    // The dues are added as whole paise and divided by 100 only for the comparison, so a long list
    // gathers no floating-point error.
    qint64 listedPaise = 0;
    // -1 means she was not found on the list. It compares as -0.01 rupees, which is further than
    // 0.005 from a closing of 0, so a missing customer fails the check even when nothing is due.
    qint64 hersPaise = -1;
    for (int row = 0; row < customers->shownCount(); ++row) {
        const std::optional<Customer> customer = customers->customerAt(row);
        if (!customer || !customer->id)
            continue;
        listedPaise += customers->duePaise(*customer->id);
        if (customer->id && *customer->id == customerId)
            hersPaise = customers->duePaise(*customer->id);
    }
    // Half a paisa of tolerance lets floating-point noise through but not a difference of one
    // paisa, 0.01. The other checks that use 0.005 work the same way.
    EXPECT_NEAR(closing, hersPaise / 100.0, 0.005) << "the ledger of " << financialYear.toStdString() << " closes at "
                                                   << closing << " but the customer list says " << hersPaise / 100.0;
    // The wording is checked only when something is owed: a closing of 1500 must end the line with
    // "₹1500.00 outstanding". For a settled or credit balance the line is not looked at.
    if (closing > 0.005) {
        EXPECT_TRUE(dueLine.endsWith(shownRupees(closing) + QStringLiteral(" outstanding"))) << dueLine.toStdString();
    }

    auto *dashboard = qobject_cast<DashboardPage *>(top());
    EXPECT_NE(dashboard, nullptr);
    if (!dashboard)
        return closing;
    dashboard->showDashboard();
    dashboard->load();
    EXPECT_TRUE(waitUntil([dashboard] { return !dashboard->isLoading() && dashboard->snapshot().has_value(); }));
    EXPECT_NEAR(dashboard->customerDueTotal(), listedPaise / 100.0, 0.005)
        << "the dashboard's customer due is not the customer list's";
    return closing;
}

// Works out each product's stock from the purchase, bill and return records and holds it against
// the product page, the stock report and the stock column of products. With 5 cameras bought, 2
// sold and 1 returned, each of the three would have to say 3 + 5 - 2 + 1 = 7.
void ShopMonth::stockAgreesEverywhere()
{
    // opening + purchases - sales + adjustments + returns, from the records.
    const auto expected = [this](qint64 product) {
        // The shelves were stocked before the first day.
        const qint64 opening = product == cameraId ? 3 : 20;
        // SQLite's TOTAL gives 0 and not NULL when no row matches, so a product never bought
        // counts as 0. COALESCE keeps bills without a status in the sum; a bare comparison with
        // NULL would drop them.
        const qint64 bought =
            count(QStringLiteral("SELECT TOTAL(i.quantity) FROM purchase_items i JOIN purchase_bills b ON b.id = "
                                 "i.purchase_bill_id WHERE i.product_id = ? AND UPPER(COALESCE(b.bill_status, '')) <> "
                                 "'CANCELLED'"),
                  {product});
        const qint64 sold =
            count(QStringLiteral("SELECT TOTAL(i.quantity) FROM bill_items i JOIN bills b ON b.id = i.bill_id WHERE "
                                 "i.product_id = ? AND UPPER(COALESCE(b.bill_status, '')) <> 'CANCELLED'"),
                  {product});
        // Only posted sale returns put goods back on the shelf here; returns of another kind or
        // state leave the expected figure as it is.
        const qint64 returned = count(
            QStringLiteral("SELECT TOTAL(l.quantity) FROM document_return_lines l JOIN document_returns r ON "
                           "r.id = l.return_id WHERE r.kind = 'sale' AND r.state = 'posted' AND l.product_id = ?"),
            {product});
        return opening + bought - sold + returned;
    };

    SHOP_STEP(openWorkspace(QStringLiteral("inventory")));
    InventoryDashboardPage *dashboard = nullptr;
    ASSERT_TRUE(waitUntil([this, &dashboard] {
        dashboard = qobject_cast<InventoryDashboardPage *>(current());
        return dashboard && !dashboard->isLoading();
    }));
    dashboard->openProductManagement(QString());
    InventoryPage *products = nullptr;
    // The product page and the stock report open on the inventory dashboard's own detail stack, so
    // they are looked for there and not through current().
    ASSERT_TRUE(waitUntil([dashboard, &products] {
        products = qobject_cast<InventoryPage *>(dashboard->detailStack()->top());
        return products && products->model()->rowCount() > 0;
    }));
    // The figures are copied out now because the stock report takes the product page's place at
    // the top of the stack. They are keyed by name, so of two products with one name the later row
    // would stay.
    QHash<QString, qint64> onProductPage;
    for (int row = 0; row < products->model()->rowCount(); ++row) {
        const QVariantMap &product = products->model()->rowAt(row);
        onProductPage.insert(product.value(QStringLiteral("name")).toString(),
                             product.value(QStringLiteral("stock")).toLongLong());
    }
    dashboard->openStockReport();
    InventoryReportFrame *report = nullptr;
    // The object name is tested as well as the type, so another page built on the same frame does
    // not pass for the stock report.
    ASSERT_TRUE(waitUntil([dashboard, &report] {
        report = qobject_cast<InventoryReportFrame *>(dashboard->detailStack()->top());
        return report && report->objectName() == QStringLiteral("inventory-stock-report-page") && !report->isLoading();
    }));
    auto *view = child<QTableView>(report, QStringLiteral("report-table"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel *table = view->model();
    // Both products are looked up below, so the table needs at least two rows before it is read.
    ASSERT_TRUE(waitUntil([table] { return table->rowCount() >= 2; })) << report->countLine().toStdString();
    for (const auto &[name, id] :
         {std::pair{QStringLiteral("Dome Camera"), cameraId}, std::pair{QStringLiteral("HDMI Cable"), cableId}}) {
        const qint64 fromRecords = expected(id);
        // A name that is not on the page reads as -1 and not 0, so a missing product is not taken
        // for one that has sold out.
        EXPECT_EQ(onProductPage.value(name, -1), fromRecords) << name.toStdString() << " on the product page";
        // This cell is compared as text: the report has to print a plain whole number, "7" and not
        // "7.00".
        EXPECT_EQ(cellShown(table, QStringLiteral("Product"), name, QStringLiteral("Stock")),
                  QString::number(fromRecords))
            << name.toStdString() << " on the stock report";
        EXPECT_EQ(count(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {id}), fromRecords);
    }
}

// Checks the money in three ways: each balance is its in less its out, the listed movements add up
// to both balances, and the reports' ACCOUNTS tab repeats the four in and out cards. Cash in of
// 5000 and out of 1200 must show a balance of 3800.
void ShopMonth::cashAndBankAgreeWithTheirList()
{
    SHOP_STEP(openWorkspace(QStringLiteral("accounts")));
    AccountsDashboardPage *accounts = nullptr;
    ASSERT_TRUE(waitUntil([this, &accounts] {
        accounts = qobject_cast<AccountsDashboardPage *>(current());
        return accounts && !accounts->isLoading() && accounts->movementCount() > 0;
    }));
    // The in and out cards have to cover all dates, or their difference would be the change within
    // one period and not the balance.
    accounts->setPeriod(QStringLiteral("All"));
    ASSERT_TRUE(
        waitUntil([accounts] { return !accounts->isLoading() && accounts->period() == QStringLiteral("All"); }));
    // The shop set no opening balance: each balance is its own in less out.
    const double cash = rupees(accounts->cardAmount(QStringLiteral("Cash Balance")));
    const double bank = rupees(accounts->cardAmount(QStringLiteral("Bank / UPI Balance")));
    EXPECT_NEAR(cash,
                rupees(accounts->cardAmount(QStringLiteral("Cash In"))) -
                    rupees(accounts->cardAmount(QStringLiteral("Cash Out"))),
                0.005);
    EXPECT_NEAR(bank,
                rupees(accounts->cardAmount(QStringLiteral("Digital In"))) -
                    rupees(accounts->cardAmount(QStringLiteral("Digital Out"))),
                0.005);
    // And the list under the cards holds every rupee of both.
    double listed = 0.0;
    // The direction comes from movementIsIncoming and the size from the text with its sign
    // removed, so a sign is not applied twice: an outgoing "- ₹3.00" reads as -3, becomes 3 and is
    // added as -3.
    for (int row = 0; row < accounts->movementCount(); ++row) {
        const double amount = std::abs(rupees(accounts->movementAmount(row)));
        listed += accounts->movementIsIncoming(row) ? amount : -amount;
    }
    EXPECT_NEAR(listed, cash + bank, 0.005) << accounts->movementCount() << " rows listed";

    // The reports' ACCOUNTS tab reads its sources apart from the kept
    // movements the page lists: over all dates the two show the same money.
    const QStringList cards = {QStringLiteral("Cash In"), QStringLiteral("Cash Out"), QStringLiteral("Digital In"),
                               QStringLiteral("Digital Out")};
    // The card texts are kept before openReports() moves the program to another workspace.
    QStringList onThePage;
    for (const QString &card : cards)
        onThePage.append(accounts->cardAmount(card));
    // With no cash taken, zeros on both screens would agree and prove nothing.
    ASSERT_GT(rupees(onThePage.first()), 0.0);
    ReportsPage *reports = openReports();
    ASSERT_NE(reports, nullptr);
    reports->choosePeriod(QStringLiteral("All"));
    ASSERT_TRUE(waitUntil([reports] { return !reports->isBusy() && reports->shownFigures().has_value(); }));
    reports->chooseTab(8);
    ASSERT_TRUE(waitUntil([reports] { return !reports->isBusy(); }));
    EXPECT_TRUE(reports->errorText().isEmpty()) << reports->errorText().toStdString();
    auto *views = child<QStackedWidget>(reports, QStringLiteral("report-tab-views"));
    ASSERT_NE(views, nullptr);
    for (qsizetype i = 0; i < cards.size(); ++i) {
        EXPECT_NEAR(rupees(metricShown(views->currentWidget(), cards.at(i))), rupees(onThePage.at(i)), 0.005)
            << cards.at(i).toStdString() << ": the ACCOUNTS report is not the Accounts page";
    }
    // Tab 0 and the month are put back so that the all-dates view does not stay behind on the
    // reports page.
    reports->chooseTab(0);
    reports->choosePeriod(QStringLiteral("Month"));
    ASSERT_TRUE(waitUntil([reports] { return !reports->isBusy(); }));
}

// Ready means idle and with figures to show. The wait only records a failure, so a page that never
// became ready can still be returned; if another page is current the result is nullptr, which
// callers test for.
ReportsPage *ShopMonth::openReports()
{
    openWorkspace(QStringLiteral("reports"));
    ReportsPage *reports = nullptr;
    EXPECT_TRUE(waitUntil([this, &reports] {
        reports = qobject_cast<ReportsPage *>(current());
        return reports && !reports->isBusy() && reports->shownFigures().has_value();
    }));
    return reports;
}

void ShopMonth::salesAgreeAcrossTheReports()
{
    ReportsPage *reports = openReports();
    ASSERT_NE(reports, nullptr);
    reports->choosePeriod(QStringLiteral("Month"));
    ASSERT_TRUE(waitUntil([reports] { return !reports->isBusy() && reports->shownFigures().has_value(); }));
    EXPECT_TRUE(reports->errorText().isEmpty()) << reports->errorText().toStdString();
    // The P&L figures are copied before any tab is changed, so the sales and trend tabs are held
    // against one fixed set.
    const ProfitLossFigures figures = *reports->shownFigures();
    auto *views = child<QStackedWidget>(reports, QStringLiteral("report-tab-views"));
    ASSERT_NE(views, nullptr);

    reports->chooseTab(1);
    ASSERT_TRUE(waitUntil([reports] { return !reports->isBusy(); }));
    EXPECT_EQ(metricShown(views->currentWidget(), QStringLiteral("Net Sales")), shownRupees(figures.salesRevenue));

    reports->chooseTab(9);
    ASSERT_TRUE(waitUntil([reports] { return !reports->isBusy(); }));
    // The named widget is only the frame around the table; the view inside it is found by its
    // type.
    auto *trendTable = views->currentWidget()->findChild<QWidget *>(QStringLiteral("trend-table"));
    ASSERT_NE(trendTable, nullptr);
    auto *trend = trendTable->findChild<QAbstractItemView *>();
    ASSERT_NE(trend, nullptr);
    const QAbstractItemModel *rows = trend->model();
    const int revenueColumn = columnOf(rows, QStringLiteral("Revenue ex GST"));
    ASSERT_GE(revenueColumn, 0);
    const int branchColumn = columnOf(rows, QStringLiteral("Branch"));
    ASSERT_GE(branchColumn, 0);
    double revenue = 0.0;
    for (int r = 0; r < rows->rowCount(); ++r) {
        revenue += rupees(rows->index(r, revenueColumn).data().toString());
        // The head office's rows go under the town of company set-up.
        EXPECT_EQ(rows->index(r, branchColumn).data().toString(), QStringLiteral("Madurai"))
            << rows->index(r, 0).data().toString().toStdString();
    }
    // The rows count the counter's income as revenue too.
    EXPECT_NEAR(revenue, figures.salesRevenue + figures.serviceRevenue + figures.esavaiRevenue, 0.005)
        << "the Daily / Monthly rows do not add up to the P&L's revenue";
    reports->chooseTab(0);
}

// Adds the invoice totals of the sales and service tabs and holds them against the dashboard's
// Invoice tile, then the stored receipts against its Collections tile. Sales of 10000 and service
// of 1180 must show as 11180 in the tile's compact form.
void ShopMonth::theDashboardsMonthAgreesWithTheReports()
{
    ReportsPage *reports = openReports();
    ASSERT_NE(reports, nullptr);
    reports->choosePeriod(QStringLiteral("Month"));
    ASSERT_TRUE(waitUntil([reports] { return !reports->isBusy() && reports->shownFigures().has_value(); }));
    reports->chooseTab(1);
    ASSERT_TRUE(waitUntil([reports] { return !reports->isBusy(); }));
    auto *views = child<QStackedWidget>(reports, QStringLiteral("report-tab-views"));
    ASSERT_NE(views, nullptr);
    const double salesInvoiced = rupees(metricShown(views->currentWidget(), QStringLiteral("Invoice Total incl. GST")));
    // The service invoices are bills too: the dashboard counts both.
    reports->chooseTab(7);
    ASSERT_TRUE(waitUntil([reports] { return !reports->isBusy(); }));
    const double serviceInvoiced =
        rupees(metricShown(views->currentWidget(), QStringLiteral("Invoice Total incl. GST")));
    // Each part has to be above zero; otherwise the sum could match while one kind of bill was
    // missing from the month.
    ASSERT_GT(salesInvoiced, 0.0);
    ASSERT_GT(serviceInvoiced, 0.0);
    const double invoiced = salesInvoiced + serviceInvoiced;
    reports->chooseTab(0);

    // Back to the overview by the sidebar, as the user goes.
    auto *dashboard = qobject_cast<DashboardPage *>(top());
    ASSERT_NE(dashboard, nullptr);
    auto *home = child<QAbstractButton>(dashboard, QStringLiteral("sidebar-dashboard"));
    ASSERT_NE(home, nullptr);
    QTest::mouseClick(home, Qt::LeftButton, {}, home->rect().center());
    ASSERT_TRUE(waitUntil([dashboard] {
        return dashboard->workspaceTarget() == NavigationTarget::Dashboard && !dashboard->isLoading() &&
               dashboard->snapshot().has_value();
    }));
    // The receipts query below is fixed to March 2027, so the dashboard has to stand on March for
    // the two to be comparable.
    ASSERT_EQ(dashboard->month().month(), 3);
    // Only visible tiles count, found by their metricLabel property. A match without a value label
    // is passed over and the search goes on.
    const auto tileShown = [dashboard](const QString &label) {
        for (QWidget *tile : dashboard->findChildren<QWidget *>()) {
            if (tile->isVisible() && tile->property("metricLabel").toString() == label) {
                if (auto *value = tile->findChild<QLabel *>(QStringLiteral("metric-value")))
                    return value->text();
            }
        }
        ADD_FAILURE() << "no tile " << label.toStdString();
        return QString();
    };
    // Both sides go through the same formatter and are compared as text, so the check is as fine
    // as the compact form and no finer.
    EXPECT_EQ(tileShown(QStringLiteral("Invoice")), MoneyText::screenCompact(invoiced))
        << "the dashboard's month of bills is not the sales and service reports' invoice totals";
    const double received =
        scalar(QStringLiteral("SELECT TOTAL(amount) FROM customer_payments WHERE payment_date LIKE '2027-03%'"))
            .toDouble();
    ASSERT_GT(received, 0.0);
    EXPECT_EQ(tileShown(QStringLiteral("Collections")), MoneyText::screenCompact(received))
        << "the dashboard's collections are not the month's receipts";
}

// Expects the clock to stand in March 2027, the last month of the year 2026-27, because the dates
// in the checks are fixed. The inter-state invoices must have been made already, since the GST
// check compares the screens with igstInvoiced.
void ShopMonth::monthEnd()
{
    SHOP_STEP(customerFiguresAgree(QStringLiteral("2026-27")));
    SHOP_STEP(stockAgreesEverywhere());
    SHOP_STEP(cashAndBankAgreeWithTheirList());
    SHOP_STEP(salesAgreeAcrossTheReports());
    SHOP_STEP(theDashboardsMonthAgreesWithTheReports());
    SHOP_STEP(gstAgreesWithTheReports());

    // Monthly Requirement's "Already Paid" holds the month's expenses of each bucket.
    SHOP_STEP(openWorkspace(QStringLiteral("monthly_requirement")));
    MonthlyRequirementPage *requirement = nullptr;
    ASSERT_TRUE(waitUntil([this, &requirement] {
        requirement = qobject_cast<MonthlyRequirementPage *>(current());
        return requirement && !requirement->isLoading();
    }));
    // Each pair ties the ending of a label's object name to the category stored with the expense:
    // "eb" leads to the label mr-paid-eb and the category "EB / Electricity".
    for (const auto &[bucket, category] : {std::pair{"rent", "Rent"}, std::pair{"eb", "EB / Electricity"},
                                           std::pair{"mobile", "Mobile Bill"}, std::pair{"internet", "Internet"}}) {
        const double spent =
            scalar(QStringLiteral("SELECT TOTAL(amount) FROM expenses WHERE category = ? AND expense_date LIKE "
                                  "'2027-03%' AND UPPER(expense_status) <> 'CANCELLED'"),
                   {QString::fromUtf8(category)})
                .toDouble();
        auto *paid = requirement->findChild<QLabel *>(QStringLiteral("mr-paid-") + QLatin1String(bucket));
        ASSERT_NE(paid, nullptr) << bucket;
        // A bucket without expenses must read "₹0.00", as TOTAL gives 0 when nothing matches.
        EXPECT_EQ(paid->text(), shownRupees(spent)) << "Already Paid > " << category;
    }
}

// Checks that the balance is carried over: if 2026-27 closed at 2500, the first row of 2027-28
// must be an opening balance of 2500. Then all the customer checks are repeated for the new year.
void ShopMonth::yearEnd(double closingOfTheOldYear)
{
    CustomerLedgerPage *ledger = openLedgerOf(kCustomer, QStringLiteral("2027-28"));
    ASSERT_NE(ledger, nullptr);
    ASSERT_FALSE(ledger->ledgerRows().isEmpty());
    // The rows were checked for being non-empty just above because first() may not be called on an
    // empty list.
    const QVariantMap opening = ledger->ledgerRows().first();
    EXPECT_EQ(opening.value(QStringLiteral("particulars")).toString(), QStringLiteral("Opening Balance"));
    EXPECT_NEAR(opening.value(QStringLiteral("balance")).toDouble(), closingOfTheOldYear, 0.005)
        << "the new year does not open at the old year's closing";
    // The ledger is left first because the next check starts again from the customer list and
    // opens it anew.
    leaveThePage();
    SHOP_STEP(customerFiguresAgree(QStringLiteral("2027-28")));
}

} // namespace erp::test
