// The benchmark data set, written small (--scale 0.01) by the real generator,
// read back through the program's own stores and rules: its books must
// balance and its figures be those of a shop.
#include "database/accounts/account_movement_store.h"
#include "database/customers/customer_list_store.h"
#include "database/loans/loan_store.h"
#include "database/products/product_store.h"
#include "database/products/stock_movement_store.h"
#include "database/reports/report_store.h"
#include "database/reports/report_table_store.h"
#include "database/returns/return_store.h"
#include "models/products/product.h"
#include "models/reports/business_report_data.h"
#include "utils/all_branches.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

const QDate kLastDay(2026, 12, 16);

class GeneratedDataSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
#ifdef ERP_GENERATE_DATASET
        folder = std::make_unique<QTemporaryDir>();
        // Under ctest one data set is made for the whole run, in the folder
        // ERP_BENCH_DATA_SET names; each case works on a copy of its own,
        // since some write kept figures. Started by hand, the cases make
        // their own.
        const QString shared = qEnvironmentVariable("ERP_BENCH_DATA_SET");
        QString file;
        if (shared.isEmpty()) {
            QProcess generator;
            generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            generator.start(QStringLiteral(ERP_GENERATE_DATASET),
                            {folder->path(), QStringLiteral("--scale"), QStringLiteral("0.01")});
            generator.waitForFinished(15 * 60 * 1000);
            output = QString::fromLocal8Bit(generator.readAllStandardOutput());
            exitCode = generator.exitStatus() == QProcess::NormalExit ? generator.exitCode() : -1;
            file = dataSetFile(folder->path());
        } else {
            const QString made = dataSetFile(shared);
            output = QStringLiteral("no data set was made in ") + shared;
            exitCode = made.isEmpty() ? -1 : 0;
            if (!made.isEmpty()) {
                file = folder->filePath(QFileInfo(made).fileName());
                for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
                    if (QFileInfo::exists(made + suffix) && !QFile::copy(made + suffix, file + suffix))
                        exitCode = -1;
                }
            }
        }
        if (exitCode == 0 && !file.isEmpty())
            db = Database::open(file);
        if (db)
            ReportStore::prepare(*db);
#endif
    }
    static QString dataSetFile(const QString &root)
    {
        QStringList files;
        QDirIterator found(root, {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
        while (found.hasNext())
            files << found.next();
        return files.isEmpty() ? QString() : files.last();
    }
    static void TearDownTestSuite()
    {
        db.reset();
        folder.reset();
    }
    void SetUp() override
    {
#ifndef ERP_GENERATE_DATASET
        GTEST_SKIP() << "the benchmarks are not built";
#endif
        ASSERT_EQ(exitCode, 0) << output.toStdString();
        ASSERT_TRUE(db) << "no data set file was written";
    }

    static ReportFilter all()
    {
        ReportFilter filter;
        filter.branch = AllBranches::kName;
        filter.period = QStringLiteral("All");
        filter.today = kLastDay;
        filter.defaultBranch = QStringLiteral("Head Office");
        filter.firstActiveBranch = QStringLiteral("Head Office");
        return filter;
    }
    static double number(const QString &sql, const QVariantList &args = {})
    {
        return db->scalar(sql, args).toDouble();
    }

    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline std::unique_ptr<Database> db;
    static inline QString output;
    static inline int exitCode = -1;
};

TEST_F(GeneratedDataSetTest, StockOfEveryProductIsItsOpeningPlusItsMovements)
{
    // The stock the product list and stock report show, against the stock
    // history: each movement starts where the one before ended, and opening
    // plus the movements is the stock now.
    QHash<qint64, qint64> shown;
    for (const Product &product : ProductStore(*db).getProducts())
        shown.insert(*product.id, product.stock);
    ASSERT_GE(shown.size(), 10000);
    QHash<qint64, qint64> last;
    QHash<qint64, qint64> opening;
    qint64 breaks = 0;
    for (const Row &row : db->rawQuery(QStringLiteral("SELECT product_id, quantity_change, stock_before, stock_after "
                                                      "FROM stock_history ORDER BY id"))) {
        const qint64 product = RowValue::integer(row, QStringLiteral("product_id"));
        const qint64 before = RowValue::integer(row, QStringLiteral("stock_before"));
        const qint64 after = RowValue::integer(row, QStringLiteral("stock_after"));
        if (!opening.contains(product))
            opening.insert(product, before);
        else if (last.value(product) != before)
            ++breaks;
        if (before + RowValue::integer(row, QStringLiteral("quantity_change")) != after)
            ++breaks;
        last.insert(product, after);
    }
    EXPECT_EQ(breaks, 0);
    qint64 mismatched = 0;
    qint64 negative = 0;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        if (last.contains(it.key()) && last.value(it.key()) != it.value())
            ++mismatched;
        negative += it.value() < 0 ? 1 : 0;
    }
    EXPECT_EQ(mismatched, 0);
    EXPECT_EQ(negative, 0);

    // The movement list's totals by kind: purchases raise stock by their
    // lines, sales issue their bills' lines (a cancelled bill's come back),
    // job cards their parts.
    const StockMovementStore movements(*db);
    const auto totals = [&](const char *type) {
        StockMovementQuery query;
        query.type = QString::fromLatin1(type);
        return movements.totals(query);
    };
    EXPECT_EQ(totals("PURCHASE").stockIn,
              qint64(number(QStringLiteral("SELECT TOTAL(i.quantity) FROM purchase_items i JOIN purchase_bills b ON "
                                           "b.id = i.purchase_bill_id WHERE b.bill_status = 'ACTIVE'"))));
    const qint64 sold = qint64(number(
        QStringLiteral("SELECT TOTAL(i.quantity) FROM bill_items i JOIN bills b ON b.id = i.bill_id WHERE "
                       "b.bill_status = 'ACTIVE' AND COALESCE(b.service_job_card_id, 0) = 0 AND i.product_id > 0")));
    EXPECT_GT(sold, 0);
    EXPECT_EQ(totals("SALE").net, -sold);
    EXPECT_EQ(totals("SERVICE").net,
              -qint64(number(QStringLiteral("SELECT TOTAL(reserved_quantity) FROM service_job_card_parts"))));
    // Most of what was sold was bought in the five years, not taken from the
    // opening stock.
    EXPECT_GT(totals("PURCHASE").stockIn, sold / 2);
}

TEST_F(GeneratedDataSetTest, CustomerDuesAreOpeningPlusBillsLessReceiptsAndReturns)
{
    const std::optional<QHash<qint64, qint64>> dues = CustomerListStore(*db).getDueBalances();
    ASSERT_TRUE(dues);
    // Opening, plus each active bill's total, less what was received on it
    // and on account, less the value of its returns (credit applied to a
    // later bill lowers that bill's due, not the balance twice).
    QHash<qint64, qint64> expected;
    for (const Row &row : db->rawQuery(
             QStringLiteral("SELECT id, CAST(ROUND(opening_balance * 100) AS INTEGER) AS paise FROM customers")))
        expected[RowValue::integer(row, QStringLiteral("id"))] += RowValue::integer(row, QStringLiteral("paise"));
    for (const Row &row : db->rawQuery(QStringLiteral(
             "SELECT b.customer_id, CAST(ROUND(b.grand_total * 100) AS INTEGER) - CAST(ROUND(MAX(b.advance_paid, "
             "b.received_amount, COALESCE((SELECT SUM(p.amount) FROM customer_payments p WHERE p.bill_id = b.id), 0)) "
             "* 100) AS INTEGER) AS paise FROM bills b WHERE b.bill_status <> 'CANCELLED' AND b.grand_total > 0")))
        expected[RowValue::integer(row, QStringLiteral("customer_id"))] +=
            RowValue::integer(row, QStringLiteral("paise"));
    // Counter bills and developer-desk sales count as the customer's bills,
    // under the ids their receipts name.
    for (const Row &row : db->rawQuery(QStringLiteral(
             "SELECT d.customer_id, CAST(ROUND(d.total * 100) AS INTEGER) - CAST(ROUND(MAX(COALESCE(d.received, 0), "
             "COALESCE((SELECT SUM(p.amount) FROM customer_payments p WHERE p.bill_id = d.ref), 0)) * 100) AS "
             "INTEGER) AS paise FROM (SELECT customer_id, -(id + 1000000000) AS ref, grand_total AS total, "
             "received_amount AS received, bill_status AS status FROM esavai_bills UNION ALL SELECT customer_id, "
             "-(id + 2000000000), amount, received_amount, sale_status FROM developer_sales) d "
             "WHERE d.customer_id IS NOT NULL AND d.status <> 'CANCELLED' AND d.total > 0")))
        expected[RowValue::integer(row, QStringLiteral("customer_id"))] +=
            RowValue::integer(row, QStringLiteral("paise"));
    for (const Row &row : db->rawQuery(QStringLiteral("SELECT customer_id, CAST(ROUND(amount * 100) AS INTEGER) AS "
                                                      "paise FROM customer_payments WHERE bill_id IS NULL")))
        expected[RowValue::integer(row, QStringLiteral("customer_id"))] -=
            RowValue::integer(row, QStringLiteral("paise"));
    for (const Row &row : db->rawQuery(QStringLiteral(
             "SELECT b.customer_id, r.total_paise - r.refund_paise AS paise FROM document_returns r JOIN bills b ON "
             "b.id = r.source_id WHERE r.kind = 'sale' AND r.state = 'posted'")))
        expected[RowValue::integer(row, QStringLiteral("customer_id"))] -=
            RowValue::integer(row, QStringLiteral("paise"));
    qint64 differing = 0;
    qint64 total = 0;
    qint64 largest = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (std::llabs(dues->value(it.key()) - it.value()) > 1)
            ++differing;
        total += dues->value(it.key());
        largest = std::max(largest, dues->value(it.key()));
    }
    EXPECT_EQ(differing, 0);
    // What customers owe is a small part of five years of sales.
    const double sales = number(QStringLiteral("SELECT TOTAL(grand_total) FROM bills WHERE bill_status = 'ACTIVE'"));
    EXPECT_GT(Money::fromPaise(total), 0.0);
    EXPECT_LT(Money::fromPaise(total), sales * 0.1);
    EXPECT_LE(Money::fromPaise(largest), 500000.0);
}

TEST_F(GeneratedDataSetTest, CashAndBankAreOpeningPlusInLessOutAndAShopsBalances)
{
    AccountMovementStore accounts(*db);
    accounts.refresh(QStringLiteral("Head Office"));
    for (const QString &branch :
         {QString(AllBranches::kName), QStringLiteral("Head Office"), QStringLiteral("Anna Nagar")}) {
        SCOPED_TRACE(branch.toStdString());
        const AccountMovementStore::Balances opening = accounts.openingBalances(branch);
        const AccountMovementStore::Totals moved = accounts.periodTotals(branch, QStringLiteral("All"), kLastDay);
        const AccountMovementStore::Balances now = accounts.balances(branch);
        EXPECT_EQ(now.cash, opening.cash + moved.cashIn - moved.cashOut);
        EXPECT_EQ(now.digital, opening.digital + moved.digitalIn - moved.digitalOut);
        // A till's float and a working bank balance, not crores.
        EXPECT_GE(now.cash, 0);
        EXPECT_LE(Money::fromPaise(now.cash), 500000.0);
        EXPECT_GE(now.digital, 0);
        EXPECT_LE(Money::fromPaise(now.digital), 5000000.0);
    }
}

TEST_F(GeneratedDataSetTest, ProfitAndLossAgreesWithItsTabsAndEarnsAShopsMargin)
{
    const ReportFilter filter = all();
    const ProfitLossFigures profit = ReportStore(*db).profitLoss(filter);
    const TrendReport trend = ReportTableStore(*db).trend(filter);
    double revenue = 0.0;
    double cost = 0.0;
    for (const TrendRow &row : trend.rows) {
        revenue += row.revenue;
        cost += row.cost;
    }
    EXPECT_NEAR(revenue, profit.totalRevenue(), 0.01 * double(trend.rows.size() + 1));
    EXPECT_NEAR(cost, profit.costOfGoods(), 0.01 * double(trend.rows.size() + 1));
    EXPECT_NEAR(ReportTableStore(*db).bills(filter).figures().salesRevenue, profit.salesRevenue, 0.05);

    // Goods cost less than they sell for, by a shop's margin; the whole
    // business earns a gross profit.
    ASSERT_GT(profit.salesRevenue, 0.0);
    const double margin = (profit.salesRevenue - profit.salesProductCost) / profit.salesRevenue;
    EXPECT_GT(margin, 0.10);
    EXPECT_LT(margin, 0.40);
    ASSERT_GT(profit.serviceRevenue, 0.0);
    const double serviceMargin = (profit.serviceRevenue - profit.serviceProductCost) / profit.serviceRevenue;
    EXPECT_GT(serviceMargin, 0.10);
    EXPECT_LT(serviceMargin, 0.60);
    EXPECT_GT(profit.grossProfit(), 0.0);
    EXPECT_LT(profit.grossProfit(), profit.totalRevenue());
}

TEST_F(GeneratedDataSetTest, AmountsPricesLoansAndSalariesAreASmallShops)
{
    // Every bill between ₹100 and ₹5,00,000; every product priced above its
    // cost before tax.
    EXPECT_GE(number(QStringLiteral("SELECT MIN(grand_total) FROM bills WHERE bill_status = 'ACTIVE'")), 100.0);
    EXPECT_LE(number(QStringLiteral("SELECT MAX(grand_total) FROM bills")), 500000.0);
    qint64 unprofitable = 0;
    for (const Product &product : ProductStore(*db).getProducts())
        unprofitable += product.salePrice / 1.18 > product.purchasePrice ? 0 : 1;
    EXPECT_EQ(unprofitable, 0);

    const Rows loans = LoanStore(*db).getLoans();
    ASSERT_FALSE(loans.isEmpty());
    for (const Row &loan : loans) {
        EXPECT_LE(RowValue::real(loan, QStringLiteral("total_principal")), 1000000.0);
        EXPECT_LE(RowValue::real(loan, QStringLiteral("emi_amount")), 50000.0);
    }
    // The EMIs of the busiest month stay well inside a month's gross profit.
    const ProfitLossFigures profit = ReportStore(*db).profitLoss(all());
    const double monthlyProfit = profit.grossProfit() / 60.0;
    EXPECT_LT(number(QStringLiteral("SELECT MAX(t) FROM (SELECT TOTAL(total_amount) AS t FROM loan_payments WHERE "
                                    "payment_status = 'ACTIVE' GROUP BY substr(payment_date, 1, 7))")),
              monthlyProfit / 2);
    EXPECT_GE(number(QStringLiteral("SELECT MIN(net_salary) FROM staff_payrolls")), 8000.0);
    EXPECT_LE(number(QStringLiteral("SELECT MAX(monthly_salary) FROM staff_members")), 100000.0);
    EXPECT_LT(profit.payrollExpense + profit.loanInterestExpense, profit.grossProfit());
}

} // namespace
} // namespace erp
