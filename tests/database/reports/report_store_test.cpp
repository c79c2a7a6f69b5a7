// The report sums in SQL against the report rules applied row by row in
// memory: a fixture of odd stored rows must give the same figures for every
// branch and period.
#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/expense_store.h"
#include "database/accounts/money_ledger_check.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_sql.h"
#include "database/reports/report_store.h"
#include "database/reports/report_store_fixture.h"
#include "database/returns/return_store.h"
#include "database/schema/report_bill_figures_schema.h"
#include "database/schema/report_indexes.h"
#include "models/reports/business_report_rules.h"
#include "models/reports/report_row_rules.h"
#include "utils/money.h"

#include <QMap>

#include <functional>

namespace erp::test {
namespace {

// The tests compute every figure twice, through the store's SQL and through byRules, which loads
// whole tables and applies the rules in C++, and expectSame compares the two. everyFilter supplies
// the branches and periods to try and writeOddRows the data. A change to a report rule therefore
// has to reach both sides, or the tests disagree.
class ReportStoreTest : public ReportStoreFixture {
protected:
    // Builds a new store for each call, so no state of a store object carries over from an earlier
    // read.
    ProfitLossFigures figures(const ReportFilter &f) { return ReportStore(*db).profitLoss(f); }

    // The same figures by the rules, one stored row at a time.
    ProfitLossFigures byRules(const ReportFilter &f)
    {
        // Tables are read whole, with no WHERE, so that the choice of rows is left to the C++
        // rules and doesn't share the SQL under test.
        const auto rows = [this](const char *sql) { return db->rawQuery(QString::fromUtf8(sql)); };
        const Rows bills = rows("SELECT * FROM bills ORDER BY id DESC");
        const Rows items = rows("SELECT * FROM bill_items ORDER BY id");
        const Rows products = rows("SELECT * FROM products");
        const Rows stock = rows("SELECT * FROM stock_history ORDER BY id");
        // Newest first matters here: the search by invoice number below stops at the first match,
        // so the newest card wins.
        const Rows cards = rows("SELECT * FROM service_job_cards ORDER BY id DESC");
        const Rows parts = rows("SELECT * FROM service_job_card_parts ORDER BY id");
        const auto n = [](const Row &row, const char *key) { return ReportRowRules::n(row.value(QLatin1String(key))); };
        const auto id = [](const Row &row, const char *key) {
            return ReportRowRules::id(row.value(QLatin1String(key)));
        };
        // A row needs all three: a status that counts, the branch and the date. The status and
        // date columns differ by table and are passed in; the branch column has one name
        // throughout.
        const auto inPeriod = [&f](const Row &row, const char *status, const char *date) {
            return ReportRowRules::active(row.value(QLatin1String(status))) &&
                   ReportFilterRules::branchMatches(f, row.value(QStringLiteral("branch"))) &&
                   ReportFilterRules::dateMatches(f, row.value(QLatin1String(date)));
        };
        // Gives the job card of a service invoice, or 0 for a sale. The bill's own card id comes
        // first and isn't looked up, so B15 with card 999 is a service invoice though no such card
        // is stored.
        const auto jobIdFor = [&](const Row &bill) -> qint64 {
            const qint64 card = id(bill, "service_job_card_id");
            if (card > 0)
                return card;
            // Both numbers are trimmed before comparing, so " JC-INV-7 " finds the card holding
            // "JC-INV-7 ". A number with nothing left after trimming must not match cards without
            // an invoice number.
            const QString number = Lenient::toText(bill.value(QStringLiteral("bill_number"))).trimmed();
            if (number.isEmpty())
                return 0;
            for (const Row &row : cards) {
                if (Lenient::toText(row.value(QStringLiteral("invoice_number"))).trimmed() == number)
                    return id(row, "id");
            }
            return 0;
        };
        // Movements decide the cost if the bill has even one that qualifies; otherwise its lines
        // are priced at the products' purchase price.
        const auto saleCost = [&](const Row &bill) {
            const qint64 billId = id(bill, "id");
            bool moved = false;
            double cost = 0.0;
            for (const Row &row : stock) {
                // Upper-cased but not trimmed: "sale" with "bill" counts, while "SALE " with its
                // trailing space does not.
                const QString type = Lenient::toText(row.value(QStringLiteral("reference_type"))).toUpper();
                if (Lenient::toText(row.value(QStringLiteral("entry_type"))).toUpper() == QLatin1String("SALE") &&
                    id(row, "reference_id") == billId &&
                    (type == QLatin1String("SALES_BILL") || type == QLatin1String("BILL") ||
                     type == QLatin1String("OFFLINE_SALE"))) {
                    moved = true;
                    // Sold stock has a negative change, so the minus makes a cost of it: -2 at 150
                    // gives 300.
                    cost += -n(row, "quantity_change") * n(row, "unit_cost");
                }
            }
            // Tests the flag and not the sum, so movements that add up to nothing don't fall back
            // to the lines. A net gain is cut to 0: for B4 a change of 3 at 10 gives -30, hence 0.
            if (moved)
                return std::max(0.0, cost);
            for (const Row &item : items) {
                const qint64 product = id(item, "product_id");
                // Lines without a usable product id are passed over. One whose id matches no
                // product gets through but finds no price below and adds nothing.
                if (id(item, "bill_id") != billId || product < 1)
                    continue;
                for (const Row &row : products) {
                    if (id(row, "id") == product) {
                        cost += n(item, "quantity") * n(row, "purchase_price");
                        break;
                    }
                }
            }
            return cost;
        };

        ReportBillSums sums;
        for (const Row &bill : bills) {
            if (!inPeriod(bill, "bill_status", "bill_date"))
                continue;
            const qint64 job = jobIdFor(bill);
            // Tax is summed before the split, since service invoices and sales both carry it.
            sums.gst += BusinessReportRules::salesGst(bill);
            if (job > 0) {
                sums.serviceRevenue += BusinessReportRules::salesRevenue(bill);
                // Parts are added per invoice, so two invoices on one card would each count all
                // its parts. The movements of a service invoice are not looked at.
                for (const Row &row : parts) {
                    if (id(row, "job_card_id") == job)
                        sums.servicePartsCost += n(row, "quantity") * n(row, "cost_price");
                }
            } else {
                sums.salesRevenue += BusinessReportRules::salesRevenue(bill);
                sums.salesCost += saleCost(bill);
            }
        }
        ProfitLossFigures result;
        // Returns are applied together with the bill sums, as they reduce revenue, tax and cost.
        // Branch and date are given apart, because a return counts by its own date and not by that
        // of the bill it belongs to.
        result.applyBills(
            sums, ReturnReportSummary::calculate(ReturnStore(*db).reportLines(), f.branch, [&f](const QVariant &date) {
                return ReportFilterRules::dateMatches(f, date);
            }));
        for (const Row &row : rows("SELECT * FROM esavai_bills")) {
            if (inPeriod(row, "bill_status", "bill_date"))
                result.esavaiRevenue += n(row, "service_income");
        }
        // Copies each row, since a branch has to be put into it: these sales store none and count
        // for the first active branch.
        for (Row row : rows("SELECT * FROM developer_sales")) {
            row.insert(QStringLiteral("branch"), f.firstActiveBranch);
            if (inPeriod(row, "sale_status", "sale_date"))
                result.developerRevenue += n(row, "amount");
        }
        QMap<QString, double> totals;
        // Read through the expense store and not from one table, because counter expenses and
        // spending from site funds count here too.
        for (const Row &row : ExpenseStore(*db).getExpenses()) {
            if (!inPeriod(row, "expense_status", "expense_date"))
                continue;
            result.generalExpenses += n(row, "amount");
            // Categories are merged under their cleaned name, so " Rent" and "Rent" share one
            // total.
            totals[ProfitLossFigures::categoryOf(row.value(QStringLiteral("category")))] += n(row, "amount");
        }
        result.categoryRows = ProfitLossFigures::sortedCategories(totals);
        for (const Row &row : rows("SELECT * FROM staff_payrolls")) {
            // A payroll has to be PAID, not merely active. Case is ignored but spaces are not, so
            // "paid" counts and "Paid " does not.
            if (Lenient::toText(row.value(QStringLiteral("payroll_status"))).toUpper() != QLatin1String("PAID") ||
                !ReportFilterRules::branchMatches(f, row.value(QStringLiteral("branch"))))
                continue;
            // The period picks the column. A salary for 2025-03 paid on 2025-04-02 counts in March
            // when months are matched, but by its April date when paid dates are.
            const bool when = ReportFilterRules::payrollByPaidDate(f)
                                  ? ReportFilterRules::dateMatches(f, row.value(QStringLiteral("paid_date")))
                                  : ReportFilterRules::monthMatches(f, row.value(QStringLiteral("salary_month")));
            if (when)
                result.payrollExpense += n(row, "salary_after_absence");
        }
        // The status is not tested here: which payments are listed at all is left to the cash flow
        // store.
        for (const Row &row : AccountCashFlowStore(*db).getLoanPaymentsForAccounts()) {
            if (ReportFilterRules::branchMatches(f, row.value(QStringLiteral("branch"))) &&
                ReportFilterRules::dateMatches(f, row.value(QStringLiteral("payment_date"))))
                result.loanInterestExpense += n(row, "interest_amount");
        }
        return result;
    }

    // Compares the revenue, cost and expense figures, the net profit derived from them, and the
    // categories in order. The label names the filter or write at fault, as callers run this in
    // loops.
    static void expectSame(const ProfitLossFigures &sql, const ProfitLossFigures &rules, const std::string &label)
    {
        const std::pair<const char *, std::function<double(const ProfitLossFigures &)>> figures[] = {
            {"sales revenue", [](const ProfitLossFigures &x) { return x.salesRevenue; }},
            {"service revenue", [](const ProfitLossFigures &x) { return x.serviceRevenue; }},
            {"e-sevai revenue", [](const ProfitLossFigures &x) { return x.esavaiRevenue; }},
            {"developer revenue", [](const ProfitLossFigures &x) { return x.developerRevenue; }},
            {"gst", [](const ProfitLossFigures &x) { return x.gstCollected; }},
            {"product cost", [](const ProfitLossFigures &x) { return x.salesProductCost; }},
            {"parts cost", [](const ProfitLossFigures &x) { return x.serviceProductCost; }},
            {"general expenses", [](const ProfitLossFigures &x) { return x.generalExpenses; }},
            {"payroll", [](const ProfitLossFigures &x) { return x.payrollExpense; }},
            {"loan interest", [](const ProfitLossFigures &x) { return x.loanInterestExpense; }},
            {"net profit", [](const ProfitLossFigures &x) { return x.netProfit(); }},
        };
        // Both sides add doubles in different orders, so the last bits may differ; 0.005 is half
        // of the smallest currency step.
        for (const auto &[name, read] : figures)
            EXPECT_NEAR(read(sql), read(rules), 0.005) << label << ": " << name;
        EXPECT_EQ(sql.returnLinesWithoutCost, rules.returnLinesWithoutCost) << label;
        // Stops this comparison if the counts differ, because the loop below indexes both lists by
        // the same position.
        ASSERT_EQ(sql.categoryRows.size(), rules.categoryRows.size()) << label;
        for (qsizetype i = 0; i < sql.categoryRows.size(); ++i) {
            EXPECT_EQ(sql.categoryRows.at(i).category, rules.categoryRows.at(i).category) << label;
            EXPECT_NEAR(sql.categoryRows.at(i).amount, rules.categoryRows.at(i).amount, 0.005) << label;
        }
    }

    // Every branch (also unknown ones and one differing in case) and period
    // the odd rows are read for.
    QList<ReportFilter> everyFilter()
    {
        // Main and main test the matching of case, and Head Office and South have rows of their
        // own. With 8 periods the 6 branches make 48 filters.
        const QString branches[] = {QStringLiteral("All Branches"), QStringLiteral("Main"),  QStringLiteral("main"),
                                    QStringLiteral("Head Office"),  QStringLiteral("South"), QString()};
        // The custom ranges cover a single day, a span over the turn of the year that ends the day
        // before today, and a long one that starts in a leap year's February and ends today.
        const ReportPeriod periods[] = {
            {"Today", {}, {}},
            {"Week", {}, {}},
            {"Month", {}, {}},
            {"Year", {}, {}},
            {"All", {}, {}},
            {"Custom", QDate(2025, 3, 5), QDate(2025, 3, 5)},
            {"Custom", QDate(2024, 12, 1), QDate(2025, 3, 11)},
            {"Custom", QDate(2024, 2, 1), QDate(2025, 3, 12)},
        };
        QList<ReportFilter> filters;
        for (const QString &branch : branches) {
            for (const ReportPeriod &period : periods)
                filters.append(filter(branch, QString::fromUtf8(period.name), period.from, period.to));
        }
        return filters;
    }

    // Rows with every oddity the stored data holds.
    void writeOddRows()
    {
        const qint64 p1 = insert(*db, QStringLiteral("products"),
                                 map({{"name", QStringLiteral("Cable")}, {"purchase_price", 100.0}}));
        // A purchase price that isn't a number, for a line of B3.
        const qint64 p2 = insert(*db, QStringLiteral("products"),
                                 map({{"name", QStringLiteral("Odd")}, {"purchase_price", t("abc")}}));

        const qint64 b1 = bill(t("B1"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("GST"), 1180.0, 180.0, 1000.0);
        movement(b1, t("SALE"), t("SALES_BILL"), -2, 150.0);
        line(b1, p1, 2);
        const qint64 b2 = bill(t("B2"), t("12/03/2025"), t("main"), t("cancelled "), t("GST"), 590.0, 90.0, 500.0);
        line(b2, p1, 1);
        // Has no movement, so its lines set the cost: one for a product that exists, one for an
        // unknown product, one without a product, one with a price that isn't a number and one
        // with a text id.
        const qint64 b3 = bill(t("B3"), t("10-03-2025"), t("Main "), t("Active"), t("NON-GST"), 800.0, 0.0, 800.0);
        line(b3, p1, 3);
        line(b3, 999, 5);
        line(b3, QVariant(), 4);
        line(b3, p2, 1);
        line(b3, t("12.0"), 1);
        // Dated after today but within March, so periods that end today and those that end with
        // the month can treat it differently.
        const qint64 b4 = bill(t("B4"), t("2025-03-16"), t(""), t(""), t("GST"), 2360.0, 360.0, 2000.0);
        movement(b4, t("SALE"), t("BILL"), 3, 10.0);
        // Has no invoice number, so B5 can reach it by card id alone.
        const qint64 card1 = jobCard(QStringLiteral("JC-1"), QVariant());
        part(card1, 2, 250.0);
        part(card1, t("1"), t("99.5"));
        bill(t("B5"), t("2025-03-09"), t("Head Office"), t("ACTIVE"), t("GST"), 1770.0, 270.0, 1500.0, card1);
        bill(t("B6"), t("9/3/2025"), t("Main"), t(" CANCELLED"), t("GST"), 100.0, 0.0, 100.0);
        // Readable and unreadable dates on otherwise equal bills. The date becomes part of the
        // bill number, which lets a later test pick out "D garbage".
        for (const char *date : {"31/12/2024", "2024-12-31", "-", "null", "", "garbage", "2025-02-30"})
            bill(t((QByteArray("D ") + date).constData()), t(date), t("Main"), t("ACTIVE"), t("GST"), 236.0, 36.0,
                 200.0);
        // Two cards end up with one invoice number once trimmed. The newer one wins and has no
        // parts, so the 800 on this older card must not be counted for the bill below.
        const qint64 older = jobCard(QStringLiteral("JC-2"), t("JC-INV-7"));
        part(older, 1, 800.0);
        const qint64 newer = jobCard(QStringLiteral("JC-3"), t("JC-INV-7 "));
        Q_UNUSED(newer);
        bill(t(" JC-INV-7 "), t("2025-03-11T18:45:00.000"), t("Main"), t("ACTIVE"), t("GST"), 590.0, 90.0, 500.0, 0);
        bill(t("B15"), t("2025-03-01"), t("Main"), t("ACTIVE"), t("NON-GST"), 400.0, 0.0, 400.0, 999);
        bill(t("B16"), t("2025-03-03"), t("Main"), t("ACTIVE"), t("GST"), t("abc"), 50.0, 250.0);
        // Of the four movements just the first counts, for a cost of 40. The others fail on a
        // missing type, a type that isn't a sale's and a trailing space in the entry type.
        const qint64 b17 = bill(t("B17"), t("5/3/2025"), t("Main"), t("ACTIVE"), t(" gst "), 118.0, 18.0, 100.0);
        movement(b17, t("sale"), t("bill"), -1, 40.0);
        movement(b17, t("SALE"), QVariant(), -5, 40.0);
        movement(b17, t("SALE"), t("PURCHASE"), -5, 40.0);
        movement(b17, t("SALE "), t("BILL"), -5, 40.0);
        // Its two movements add up, the second stored as text: 1 x 120 and 1 x 30 make 150.
        const qint64 b18 = bill(t("B18"), t("2025-03-14"), t("Main"), t("ACTIVE"), t("GST"), 236.0, 36.0, 200.0);
        movement(b18, t("SALE"), t("OFFLINE_SALE"), -1, 120.0);
        movement(b18, t("SALE"), t("OFFLINE_SALE"), t("-1"), t("30"));
        bill(t("B19"), t("16-3-2025"), t("Main"), t("ACTIVE"), t("NON-GST"), 300.0, 0.0, 300.0);
        bill(t("B20"), t("2025-03-12T09:00:00+05:30"), t("South"), t("ACTIVE"), t("GST"), 1180.0, 180.0, 1000.0);

        expense(t("2025-03-05"), t("Main"), t(" Rent"), 1000.0);
        expense(t("2025-03-12"), t("Main"), t("Rent"), 500.0);
        expense(t("10/03/2025"), t(""), t(""), 200.0);
        expense(t("2025-03-11"), t("Main"), t("Power"), t(" 300 "));
        expense(t("2025-03-11"), t("Main"), t("Power"), 700.0, t("Cancelled"));
        expense(t("2024-11-02"), t("South"), t("Rent"), 900.0);
        counterExpense(t("2025-03-11"), t("Main"), t("Counter"), 300.0);
        counterExpense(t("2025-03-11"), t("Main"), t("Counter"), 80.0, t("CANCELLED"));
        // The entries differ in the status of their fund, which alone decides whether the spending
        // counts.
        siteFundEntry(t("OPEN"), t("2025-03-12"), t("Travel"), 150.0);
        siteFundEntry(t("CANCELLED"), t("2025-03-12"), t("Travel"), 60.0);

        counterBill(QStringLiteral("ES-1"), t("2025-03-12"), t("Main"), t("ACTIVE"), 5000.0, 50.0);
        counterBill(QStringLiteral("ES-2"), t("2025-03-12"), t("Main"), t("Cancelled"), 5000.0, 70.0);
        counterBill(QStringLiteral("ES-3"), t("11/03/2025"), t("South"), t("ACTIVE"), 900.0, t("12.5"));
        developerSale(QStringLiteral("DV-1"), t("2025-03-10"), t("ACTIVE"), 20000.0, 5000.0);
        developerSale(QStringLiteral("DV-2"), t("2025-03-10"), t("cancelled"), 7000.0, 0.0);

        // Salary month and paid date disagree here, the next row has a month without its leading
        // zero, and the third a status with a trailing space.
        payroll(1, t("Main"), t("2025-03"), t("2025-04-02"), t("paid"), 12000.0);
        payroll(2, t("Main"), t("2025-3"), t("2025-03-12"), t("PAID"), 9000.0);
        payroll(3, t("Main"), t("2025-02"), t("2025-03-11"), t("Paid "), 4000.0);
        payroll(4, t("South"), t("2025-03"), t("2025-03-10"), t("PAID"), 6000.0);
        loanPayment(t("Main"), t("2025-03-11"), t("ACTIVE"), 9000.0, 1000.0);
        loanPayment(t("Main"), t("2025-03-11"), t("CANCELLED"), 9000.0, 500.0);
        // Loan payments are picked by stored date first: every form the
        // lenient reader takes must still be found.
        loanPayment(t("Main"), t("10/03/2025"), t("ACTIVE"), 100.0, 30.0);
        loanPayment(t(""), t("2025-03-12T09:00:00+05:30"), t("ACTIVE"), 100.0, 7.0);
        loanPayment(t("South"), t("9-3-2025"), t("ACTIVE"), 100.0, 11.0);
        loanPayment(t("Main"), t("2024-12-31"), t("ACTIVE"), 100.0, 13.0);
        loanPayment(t("Main"), t("garbage"), t("ACTIVE"), 100.0, 17.0);
        loanPayment(t("Main"), t("5/3/2025"), t("active"), 100.0, 19.0);
        // Covers a known cost, an unknown cost and a purchase return. The first note takes back
        // 1000 of revenue, 180 of tax and 700 of cost.
        returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-11T10:00:00.000"), 118000, 18000, {70000});
        returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-04"), 23600, 3600, {std::nullopt});
        returnNote(QStringLiteral("purchase"), t("South"), t("2025-03-04"), 5000, 0, {2000});
        // Return notes too are picked by stored date first.
        returnNote(QStringLiteral("sale"), t("Main"), t("10/03/2025"), 11800, 1800, {5000});
        returnNote(QStringLiteral("sale"), t(""), t("12-3-2025"), 5900, 900, {std::nullopt});
        returnNote(QStringLiteral("sale"), t("South"), t("garbage"), 2360, 360, {1000});
        returnNote(QStringLiteral("sale"), t("Main"), t("15/02/2023"), 4720, 720, {3000});
    }
};

// The main comparison, run over all 48 filters on one set of rows, then once more with another
// today.
TEST_F(ReportStoreTest, OddRowsGiveTheRulesFiguresForEveryBranchAndPeriod)
{
    writeOddRows();
    for (const ReportFilter &f : everyFilter())
        expectSame(figures(f), byRules(f), (f.branch + QLatin1Char('/') + f.period).toStdString());
    ReportFilter lastYear = all();
    lastYear.period = QStringLiteral("Year");
    // Moving today into 2024 shows that Year follows the filter's date and not the clock.
    lastYear.today = QDate(2024, 7, 1);
    expectSame(figures(lastYear), byRules(lastYear), "2024");
    // Two bills of 200 before tax carry that date, one in each notation. The exact sum makes sure
    // the two sides don't merely agree on a wrong one.
    EXPECT_NEAR(figures(lastYear).salesRevenue, 400.0, 0.005) << "31/12/2024 and 2024-12-31";
}

// The P&L summed from the kept bills' sums per day and branch, which its read
// hands on to the daily rows, gives the rules' figures as well: both kinds
// of bill apart, and under "All" the bills whose date reads as none.
TEST_F(ReportStoreTest, OddRowsGiveTheRulesFiguresFromTheKeptSumsPerDay)
{
    writeOddRows();
    for (const ReportFilter &f : everyFilter()) {
        // Read with the same filter the figures are asked for. The sums are passed on by pointer,
        // so they have to outlive the call below.
        const ReportBillDaySums days = ReportStore(*db).readBillDaySums(f);
        expectSame(ReportStore(*db).profitLoss(f, nullptr, &days), byRules(f),
                   (f.branch + QLatin1Char('/') + f.period).toStdString());
    }
}

// The figures kept per bill follow every later write that changes them: after
// each, every branch and period gives the figures of the rules applied to the
// stored rows, and the kept rows are those of the plain period read.
TEST_F(ReportStoreTest, KeptBillFiguresFollowEveryWriteThatChangesThem)
{
    writeOddRows();
    // Looks the id up by the number as stored. A bill that isn't there would give 0, so a case has
    // to name one that still has its number.
    const auto billId = [this](const char *number) {
        return db->scalar(QStringLiteral("SELECT id FROM bills WHERE bill_number = ?"), {t(number)}).toLongLong();
    };
    // Goes through the execute helper, after which the kept figures must agree. The next test
    // writes on the bare transaction and expects them not to.
    const auto sql = [this](const char *statement, const QVariantList &args = {}) {
        execute(*db, QString::fromUtf8(statement), args);
    };
    // Writes are held as functions so that they run one by one with the checks in between.
    struct Case {
        const char *label;
        std::function<void()> write;
    };
    // The cases build on each other, so their order matters. B3 is first priced by its lines, then
    // by a movement of 1 x 75 = 75, then by the same movement at 4 x 75 = 300. Card JC-4 is added,
    // loses its invoice number and is deleted, which hands the invoice to the next newest card and
    // back.
    const Case cases[] = {
        {"a bill cancelled", [&] { sql("UPDATE bills SET bill_status = 'CANCELLED' WHERE bill_number = 'B1'"); }},
        {"a cancelled bill active again",
         [&] { sql("UPDATE bills SET bill_status = ' active' WHERE bill_number = 'B2'"); }},
        {"a bill moved to the other branch",
         [&] { sql("UPDATE bills SET branch = 'South' WHERE bill_number = 'B3'"); }},
        {"a bill's branch cleared", [&] { sql("UPDATE bills SET branch = '' WHERE bill_number = 'B20'"); }},
        {"a date made unreadable", [&] { sql("UPDATE bills SET bill_date = 'someday' WHERE bill_number = 'B19'"); }},
        {"an unreadable date made plain",
         [&] { sql("UPDATE bills SET bill_date = '2025-03-12' WHERE bill_number = 'D garbage'"); }},
        {"a bill edited after its receipt",
         [&] {
             // Pays B17 in full at 118 before the bill is raised, so the edit meets a bill that
             // already has money against it.
             insert(*db, QStringLiteral("customer_payments"),
                    map({{"receipt_number", QStringLiteral("REC-17")},
                         {"customer_id", 7},
                         {"bill_id", billId("B17")},
                         {"amount", 118.0},
                         {"payment_date", QStringLiteral("2025-03-05")},
                         {"payment_mode", QStringLiteral("Cash")},
                         {"branch", QStringLiteral("Main")}}));
             // Doubles all three amounts, keeping total, tax and subtotal consistent: 200 + 36 =
             // 236.
             sql("UPDATE bills SET grand_total = 236.0, gst_total = 36.0, subtotal = 200.0 WHERE bill_number = 'B17'");
         }},
        {"a sale movement for a bill priced by its lines",
         [&] { movement(billId("B3"), t("SALE"), t("SALES_BILL"), -1, 75.0); }},
        {"a bill's sale movements removed",
         [&] { sql("DELETE FROM stock_history WHERE reference_id = ?", {billId("B18")}); }},
        {"a movement's quantity edited",
         [&] { sql("UPDATE stock_history SET quantity_change = -4 WHERE reference_id = ?", {billId("B3")}); }},
        {"today's purchase price of a line's product",
         [&] { sql("UPDATE products SET purchase_price = 120.0 WHERE name = 'Cable'"); }},
        {"a part added to an invoiced job card",
         [&] {
             // The card was made by writeOddRows, which returns no ids, so it is found by its
             // number.
             part(db->scalar(QStringLiteral("SELECT id FROM service_job_cards WHERE job_card_number = 'JC-1'"))
                      .toLongLong(),
                  1, 10.0);
         }},
        {"a part's cost edited",
         [&] { sql("UPDATE service_job_card_parts SET cost_price = 5 WHERE cost_price = 800.0"); }},
        {"a newer job card for the invoice number", [&] { jobCard(QStringLiteral("JC-4"), t("JC-INV-7")); }},
        {"that card's invoice number changed away",
         [&] { sql("UPDATE service_job_cards SET invoice_number = 'OTHER' WHERE job_card_number = 'JC-4'"); }},
        {"a bill's number made a job card's invoice",
         [&] { sql("UPDATE bills SET bill_number = 'OTHER' WHERE bill_number = 'B16'"); }},
        {"a job card deleted", [&] { sql("DELETE FROM service_job_cards WHERE job_card_number = 'JC-4'"); }},
        {"a sale return posted",
         [&] { returnNote(QStringLiteral("sale"), t("South"), t("2025-03-12"), 11800, 1800, {4000}, billId("B20")); }},
        {"a bill deleted", [&] { sql("DELETE FROM bills WHERE bill_number = 'B4'"); }},
    };
    for (const Case &c : cases) {
        c.write();
        // Compares the kept rows with freshly derived ones. The transaction is deferred because it
        // only reads, and in SQLite such a transaction takes no write lock.
        const QStringList differences = db->transaction(
            [](Transaction &txn) { return ReportBillFigures::differences(txn); }, Database::TransactionMode::Deferred);
        EXPECT_TRUE(differences.isEmpty()) << c.label << ": " << differences.join(QLatin1Char('\n')).toStdString();
        // Checked for every filter, since a write can move a bill out of one day or branch and
        // into another.
        for (const ReportFilter &f : everyFilter())
            expectSame(figures(f), byRules(f),
                       std::string(c.label) + " " + (f.branch + QLatin1Char('/') + f.period).toStdString());
    }
}

// A write that skips the ledger, or a kept row changed by hand, shows as a
// difference; the check's repair derives the figures again, and a file
// without them gets them filled when its schema is made.
TEST_F(ReportStoreTest, TheCheckFindsBillFiguresTheLedgerDidNotSettle)
{
    writeOddRows();
    // Runs the whole ledger check, not just the part for bill figures, so an empty list means the
    // rest agrees too.
    const auto differences = [this] {
        return db->transaction([](Transaction &txn) { return MoneyLedgerCheck::differences(txn); },
                               Database::TransactionMode::Deferred);
    };
    // The rows must agree to begin with, or a later difference would prove nothing about the
    // write.
    ASSERT_TRUE(differences().isEmpty()) << differences().join(QLatin1Char('\n')).toStdString();
    struct Case {
        const char *label;
        std::function<void(Transaction &)> write;
    };
    // The first two cases change a source row and leave the kept figures behind; the last two
    // change the kept figures and leave the source alone.
    const Case cases[] = {
        {"a bill written without the ledger",
         [this](Transaction &txn) {
             txn.execute(QStringLiteral("UPDATE bills SET grand_total = 9999 WHERE bill_number = 'B1'"));
         }},
        {"a movement written without the ledger",
         [this](Transaction &txn) {
             // The id is looked up while the transaction is open, on the same database object.
             txn.execute(QStringLiteral("UPDATE stock_history SET unit_cost = 1 WHERE reference_id = ?"),
                         {db->scalar(QStringLiteral("SELECT id FROM bills WHERE bill_number = 'B18'"))});
         }},
        {"a kept cost changed by hand",
         [](Transaction &txn) {
             // Limited to rows that have a cost, so the change is 1 for each row it touches.
             txn.execute(QStringLiteral("UPDATE report_bill_figures SET cost = cost + 1 WHERE cost > 0"));
         }},
        {"a kept day changed by hand",
         [](Transaction &txn) {
             txn.execute(QStringLiteral("UPDATE report_bill_figures SET day = '' WHERE day = '2025-03-12'"));
         }},
    };
    // Each case ends repaired, so the next one starts without differences and has to cause its
    // own.
    for (const Case &c : cases) {
        db->transaction([&](Transaction &txn) { c.write(txn); });
        EXPECT_FALSE(differences().isEmpty()) << c.label;
        // The repair reports what it found, hence a list that isn't empty here and an empty one
        // from the fresh check that follows.
        EXPECT_FALSE(MoneyLedgerCheck::checkAndRepair(*db).isEmpty()) << c.label;
        EXPECT_TRUE(differences().isEmpty()) << c.label << ": " << differences().join(QLatin1Char('\n')).toStdString();
        for (const ReportFilter &f : everyFilter())
            expectSame(figures(f), byRules(f),
                       std::string(c.label) + " " + (f.branch + QLatin1Char('/') + f.period).toStdString());
    }

    // A file whose figures were never kept gets them from its rows.
    dropKeptBillFigures();
    // Makes the tables dropped above again and fills them from the stored bills.
    db->transaction([](Transaction &txn) { ReportBillFiguresSchema::ensure(txn); });
    EXPECT_TRUE(differences().isEmpty()) << differences().join(QLatin1Char('\n')).toStdString();
    // Each bill has its kept row, the cancelled ones and those with an unreadable date included;
    // whether it counts is decided when reading.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM report_bill_figures")).toLongLong(),
              db->scalar(QStringLiteral("SELECT COUNT(*) FROM bills")).toLongLong());
    for (const ReportFilter &f : everyFilter())
        expectSame(figures(f), byRules(f), "filled " + (f.branch + QLatin1Char('/') + f.period).toStdString());
}

// The kept figures' sums per day and branch (DAILY / MONTHLY; also of both
// kinds apart, which the P&L hands on to it), per kind of bill and the P&L's
// totals of both kinds in one row walk one index holding every column they
// read, without a table row, for every period and branch; all but the sums
// per kind without a sort either. A file whose figures were
// kept before that index existed gets it when it opens.
TEST_F(ReportStoreTest, KeptSumsWalkOneIndexAlsoInAFileKeptBefore)
{
    // Returns a line for each plan that breaks the rule, naming branch, period and plan, so an
    // empty list is a pass. It is run again after the index has been dropped and restored.
    const auto plans = [this] {
        QStringList wrong;
        for (const QString &branch : {QStringLiteral("All Branches"), QStringLiteral("Main")}) {
            for (const char *period : {"All", "Year", "Today"}) {
                const ReportFilter f = filter(branch, QString::fromUtf8(period));
                // Each read and whether it must come in the index's order.
                const std::pair<ReportClause, bool> reads[] = {
                    {ReportBillFigures::periodSums(
                         f, {QStringLiteral("f.day AS day"), QStringLiteral("f.branch AS branch")}),
                     true},
                    {ReportBillFigures::periodSums(f, {QStringLiteral("f.card > 0 AS service")}), false},
                    // The P&L's totals.
                    {ReportBillFigures::periodTotals(f), true},
                    // Both kinds per day and branch, which the P&L hands on
                    // to the daily rows.
                    {ReportBillFigures::periodDaySums(f), true},
                };
                for (const auto &[sums, inOrder] : reads) {
                    QStringList plan;
                    // EXPLAIN QUERY PLAN describes the steps without running the query. The
                    // arguments are bound as in a real read.
                    for (const Row &step : db->rawQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + sums.sql, sums.args))
                        plan << step.value(QStringLiteral("detail")).toString();
                    const QString text = plan.join(QLatin1String("; "));
                    // SQLite names a TEMP B-TREE in the plan when it has to sort or group apart
                    // from the index order.
                    const bool ordered = !inOrder || !text.contains(QLatin1String("TEMP B-TREE"));
                    // COVERING means that all needed columns come from the index and no table row
                    // is fetched. Another index, even a covering one, counts as wrong.
                    if (!text.contains(QLatin1String("COVERING INDEX report_bill_figures_day_sums")) || !ordered)
                        wrong << branch + QLatin1Char('/') + QString::fromUtf8(period) + QLatin1String(": ") + text;
                }
            }
        }
        return wrong;
    };
    // One bill is enough, as the plan is checked and not the sums.
    bill(QStringLiteral("1"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("GST"), 590.0, 90.0, 500.0);
    EXPECT_TRUE(plans().isEmpty()) << plans().join(QLatin1Char('\n')).toStdString();
    execute(*db, QStringLiteral("DROP INDEX report_bill_figures_day_sums"));
    // The table still exists at this point, so this shows that ensure adds a missing index to a
    // table it did not have to make.
    db->transaction([](Transaction &txn) { ReportBillFiguresSchema::ensure(txn); });
    EXPECT_TRUE(plans().isEmpty()) << "kept before: " << plans().join(QLatin1Char('\n')).toStdString();
}

// The period's bill rows as the page's loads read them (a few flat reads
// summed per bill in memory) against the one plain query of `billRows`.
TEST_F(ReportStoreTest, PeriodBillRowsAreThoseOfThePlainQuery)
{
    writeOddRows();
    // The price is text with spaces around it, to be read as a number by both ways of reading.
    const qint64 product = insert(*db, QStringLiteral("products"),
                                  map({{"name", QStringLiteral("Lamp")}, {"purchase_price", t(" 12.5 ")}}));
    // Dates close to the plain form, bill types and card ids as loosely stored.
    const char *dates[] = {"2025-03-12 10:00", "2025-03-12T24:00", "2024-02-29", "2023-02-29", "2025-13-01",
                           "2025-03-12T10:00:00.123456", "2025-03-12T10:00:00.12", "0999-03-12", "2025-03-12 ",
                           "2025-03-31T23:59:59", "2025-04-31", "2025-03-12t10:00", "2025-03-01T00:00:00.000",
                           // Early in the year and the month: the first half of the period's days.
                           "2024-06-15", "2025-03-02T08:00:00"};
    // Starts at 100 so that the new numbers, 101 and up, stay clear of the cards' invoice numbers.
    int number = 100;
    for (const char *date : dates) {
        // Each of these bills gets two lines of the lamp and one without a usable product between
        // them. Read as numbers, the lines cost (2 + 1.5) x 12.5 = 43.75.
        const qint64 b = bill(QString::number(++number), t(date), t("Main"), t("ACTIVE"), t("GST"), 590.0, 90.0, 500.0);
        line(b, product, t(" 2 "));
        line(b, t("x"), 1);
        line(b, product, 1.5);
    }
    // Number, date and bill type are given as integers rather than text.
    bill(20250312, 20250312, t("Main"), t("ACTIVE"), 5, 100.0, 10.0, 90.0);
    // The invoice number has a no-break space and a tab around it. QString's trimming removes
    // both, but SQLite's own trim removes plain spaces unless told otherwise, so the two ways of
    // reading could easily part here.
    const qint64 card = jobCard(QStringLiteral("JC-9"), QVariant(QStringLiteral("\u00a0INV-9\t")));
    part(card, t("2"), 75.0);
    // The card id is no number, which leaves the match to the bill number and its own no-break
    // space.
    bill(t("INV-9\u00a0"), t("2025-03-12"), t("Main"), t("ACTIVE"), QVariant(QStringLiteral("\u00a0gst\t")), 236.0,
         36.0, 200.0, t("x"));
    bill(t("C-3"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("Gst"), 118.0, t("18"), 100.0, t(" 3 "));
    // A card id below 0 is no card, and the bill has a tax amount despite its NON-GST type.
    bill(t("C-4"), t("2025-03-12"), t(""), t("ACTIVE"), t("NON-GST"), 50.0, 9.0, 50.0, -1);
    // The bill helper has no customer columns, so a text id and a fractional one are set
    // afterwards.
    execute(*db, QStringLiteral("UPDATE bills SET customer_id = ? WHERE bill_number = 'C-3'"), {t("7")});
    execute(*db, QStringLiteral("UPDATE bills SET customer_id = ?, customer_name = ? WHERE bill_number = 'C-4'"),
            {7.5, t(" Walk In ")});

    // Installs the rules the plain query calls.
    const ReportStore store(*db);
    const ReportClause plain = ReportStore::billRows(all());
    // Read before the report indexes exist (a file the program has not
    // opened since they came), then with them.
    for (const Row &index : db->rawQuery(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%report%'")))
        execute(*db, QStringLiteral("DROP INDEX ") + index.value(QStringLiteral("name")).toString());
    // The first pass runs without the report indexes, the second after they are made. Both must
    // give the same rows, as an index may change the speed of a read but not its result.
    for (const bool indexed : {false, true}) {
        if (indexed)
            db->transaction([](Transaction &txn) { ReportIndexes::ensure(txn); });
        // Confirms that each pass really runs in the state it is meant to test.
        ASSERT_EQ(ReportIndexes::missing(*db), !indexed);
        for (const ReportFilter &f : everyFilter()) {
            const std::string label = (f.branch + QLatin1Char('/') + f.period).toStdString();
            const ReportClause rows = ReportStore::billRows(f);
            // Wraps the plain query so that its day and branch take the form the loaded rows have.
            // The order by id is needed because the two lists are compared position by position.
            const Rows expected = db->rawQuery(
                QStringLiteral("SELECT id, jid, revenue, gst, cost, customer_id, customer_name, customer_mobile, "
                               "%1 AS day, CAST(branch AS TEXT) AS branch FROM (%2) ORDER BY id DESC")
                    .arg(ReportSql::day(QStringLiteral("bill_date")), rows.sql),
                rows.args);
            const ReportBillRows read = store.readPeriodBills(f);
            // Ends the test if the sizes differ, since the loop would index past the end of the
            // shorter list.
            ASSERT_EQ(read.size(), expected.size()) << label;
            for (qsizetype i = 0; i < read.size(); ++i) {
                const ReportBillRow &bill = read.at(i);
                const Row &row = expected.at(i);
                const std::string at = label + " bill " + std::to_string(bill.id);
                EXPECT_EQ(bill.id, ReportRowRules::id(row.value(QStringLiteral("id")))) << at;
                EXPECT_EQ(bill.jid, ReportRowRules::id(row.value(QStringLiteral("jid")))) << at;
                // Stricter than the 0.005 used elsewhere: revenue, tax and cost of a single bill
                // have to agree to within a few units in the last place of a double.
                EXPECT_DOUBLE_EQ(bill.revenue, ReportRowRules::n(row.value(QStringLiteral("revenue")))) << at;
                EXPECT_DOUBLE_EQ(bill.gst, ReportRowRules::n(row.value(QStringLiteral("gst")))) << at;
                EXPECT_DOUBLE_EQ(bill.cost, ReportRowRules::n(row.value(QStringLiteral("cost")))) << at;
                EXPECT_EQ(bill.customerId, ReportRowRules::id(row.value(QStringLiteral("customer_id")))) << at;
                EXPECT_EQ(bill.customerName, row.value(QStringLiteral("customer_name"))) << at;
                EXPECT_EQ(bill.customerMobile, row.value(QStringLiteral("customer_mobile"))) << at;
                EXPECT_EQ(bill.day, Lenient::toText(row.value(QStringLiteral("day")))) << at;
                EXPECT_EQ(bill.branch, row.value(QStringLiteral("branch"))) << at;
            }
        }
    }
    // The fixture lists bills at all.
    EXPECT_FALSE(db->rawQuery(plain.sql, plain.args).isEmpty());
}

// The product's price of 999 is far from the movements' 150, so the cost shows which source was
// used.
TEST_F(ReportStoreTest, SalesCostComesFromMovementsElseFromLines)
{
    const qint64 product =
        insert(*db, QStringLiteral("products"), map({{"name", QStringLiteral("Cable")}, {"purchase_price", 999.0}}));
    struct Case {
        const char *label;
        std::function<void(qint64 bill)> write;
        double cost;
    };
    // The first case has both sources and must give 2 x 150 = 300, not 2 x 999 = 1998. The second
    // would come to -300 and is cut to 0. The last two have lines but no price to apply, so they
    // cost nothing.
    const Case cases[] = {
        {"two units left at 150",
         [&](qint64 b) {
             movement(b, t("SALE"), t("SALES_BILL"), -2, 150.0);
             line(b, product, 2);
         },
         300.0},
        {"net stock gain", [&](qint64 b) { movement(b, t("SALE"), t("BILL"), 2, 150.0); }, 0.0},
        {"lines at purchase price", [&](qint64 b) { line(b, product, 2); }, 1998.0},
        {"deleted product", [&](qint64 b) { line(b, 4242, 3); }, 0.0},
        {"line without product", [&](qint64 b) { line(b, QVariant(), 3); }, 0.0},
    };
    int number = 0;
    for (const Case &c : cases) {
        // Removes the bill of the case before, so that the total cost is that of one bill.
        execute(*db, QStringLiteral("DELETE FROM bills"));
        // All amounts are 0, as just the cost is looked at.
        const qint64 b =
            bill(QString::number(++number), t("2025-03-12"), t("Main"), t("ACTIVE"), t("GST"), 0.0, 0.0, 0.0);
        c.write(b);
        EXPECT_NEAR(figures(all()).salesProductCost, c.cost, 0.005) << c.label;
    }
}

// Three bills reach service revenue in different ways: by number, by card id and by the id of a
// card that isn't there. Revenue is 1000 + 500 + 200 = 1700, and the parts cost 2 x 150 = 300.
TEST_F(ReportStoreTest, ServiceInvoicesCostTheirJobCardParts)
{
    const qint64 withParts = jobCard(QStringLiteral("JC-1"), t("INV-1"));
    part(withParts, 2, 150.0);
    // A card without parts: its invoice adds revenue but no cost. The bill for it is numbered X-2
    // and not INV-2, so the link is the id alone.
    const qint64 bare = jobCard(QStringLiteral("JC-2"), t("INV-2"));
    bill(t("INV-1 "), t("2025-03-12"), t("Main"), t("ACTIVE"), t("GST"), 1180.0, 180.0, 1000.0, 0);
    bill(t("X-2"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("NON-GST"), 500.0, 0.0, 500.0, bare);
    // A job card that no longer exists still makes a service invoice.
    const qint64 orphan = bill(t("X-3"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("NON-GST"), 200.0, 0.0, 200.0, 777);
    // Would cost 90 if the bill were a sale. The product cost of 0 below shows that movements of a
    // service invoice are left out.
    movement(orphan, t("SALE"), t("BILL"), -1, 90.0);
    const ProfitLossFigures f = figures(all());
    EXPECT_NEAR(f.serviceRevenue, 1700.0, 0.005);
    EXPECT_NEAR(f.serviceProductCost, 300.0, 0.005);
    EXPECT_NEAR(f.salesRevenue, 0.0, 0.005);
    EXPECT_NEAR(f.salesProductCost, 0.0, 0.005);
    EXPECT_NEAR(f.gstCollected, 180.0, 0.005);
}

// Rows are added step by step to one database. Each step checks just the figures it should have
// moved, against the same month.
TEST_F(ReportStoreTest, ProfitAndLossCards)
{
    // Nothing stored: every figure 0 and the result not a loss.
    ProfitLossFigures empty = figures(filter(QStringLiteral("All Branches"), QStringLiteral("Month")));
    EXPECT_EQ(empty.totalRevenue(), 0.0);
    EXPECT_EQ(empty.operatingExpense(), 0.0);
    EXPECT_TRUE(empty.categoryRows.isEmpty());
    EXPECT_GE(empty.netProfit(), 0.0);

    const ReportFilter month = filter(QStringLiteral("All Branches"), QStringLiteral("Month"));
    bill(t("B1"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("GST"), 11800.0, 1800.0, 10000.0);
    const ProfitLossFigures before = figures(month);
    // In paise: 1180.00 with 180.00 of tax, for goods that had cost 700.00. The three differences
    // below are those amounts, with 1000 for the revenue before tax.
    returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-11"), 118000, 18000, {70000});
    const ProfitLossFigures after = figures(month);
    EXPECT_NEAR(before.salesRevenue - after.salesRevenue, 1000.0, 0.005);
    EXPECT_NEAR(before.gstCollected - after.gstCollected, 180.0, 0.005);
    EXPECT_NEAR(before.salesProductCost - after.salesProductCost, 700.0, 0.005);
    EXPECT_EQ(after.returnLinesWithoutCost, 0);
    returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-11"), 11800, 1800, {std::nullopt});
    const ProfitLossFigures unknown = figures(month);
    EXPECT_EQ(unknown.returnLinesWithoutCost, 1);
    // A return of unknown cost can't take any cost back, so the product cost stays put and the
    // line is counted instead.
    EXPECT_NEAR(unknown.salesProductCost, after.salesProductCost, 0.005);

    counterBill(QStringLiteral("ES-1"), t("2025-03-12"), t("Main"), t("ACTIVE"), 5000.0, 50.0);
    EXPECT_NEAR(figures(month).esavaiRevenue, 50.0, 0.005);

    developerSale(QStringLiteral("DV-1"), t("2025-03-10"), t("ACTIVE"), 20000.0, 5000.0);
    // The cancelled sale must not add its 9000.
    developerSale(QStringLiteral("DV-2"), t("2025-03-10"), t("CANCELLED"), 9000.0, 0.0);
    EXPECT_NEAR(figures(month).developerRevenue, 20000.0, 0.005);
    EXPECT_NEAR(figures(filter(QStringLiteral("Main"), QStringLiteral("Month"))).developerRevenue, 20000.0, 0.005);
    // The sale has no branch of its own and falls to Main, the first active branch, so South gets
    // nothing.
    EXPECT_EQ(figures(filter(QStringLiteral("South"), QStringLiteral("Month"))).developerRevenue, 0.0);

    counterExpense(t("2025-03-11"), t("Main"), t("Counter staff"), 300.0);
    const ProfitLossFigures counter = figures(month);
    EXPECT_NEAR(counter.generalExpenses, 300.0, 0.005);
    EXPECT_NEAR(counter.operatingExpense(), 300.0, 0.005);
    // Counter expenses are part of the general expenses; a second amount here would count the 300
    // twice.
    EXPECT_EQ(counter.esavaiExpense, 0.0);
    // Guards the access to the first category below.
    ASSERT_EQ(counter.categoryRows.size(), 1);
    EXPECT_EQ(counter.categoryRows.at(0).category, QStringLiteral("Counter staff"));

    loanPayment(t("Main"), t("2025-03-05"), t("ACTIVE"), 9000.0, 1000.0);
    // The principal of 9000 is repayment and not an expense, so just the interest shows.
    EXPECT_NEAR(figures(month).loanInterestExpense, 1000.0, 0.005);
}

// The two spellings of Rent add up to 200. The largest amount comes first and equal amounts go by
// name, which puts Other before Rent and Audit before Power although the rows were written in
// another order.
TEST_F(ReportStoreTest, ExpenseCategoriesMergeTrimmedAndBlank)
{
    expense(t("2025-03-05"), t("Main"), t(" Rent"), 100.0);
    expense(t("2025-03-05"), t("Main"), t("Rent"), 100.0);
    expense(t("2025-03-05"), t("Main"), t(""), 200.0);
    expense(t("2025-03-05"), t("Main"), t("Audit"), 150.0);
    expense(t("2025-03-05"), t("Main"), t("Power"), 150.0);
    const QList<ExpenseCategoryRow> expected = {{QStringLiteral("Other"), 200.0},
                                                {QStringLiteral("Rent"), 200.0},
                                                {QStringLiteral("Audit"), 150.0},
                                                {QStringLiteral("Power"), 150.0}};
    EXPECT_EQ(figures(all()).categoryRows, expected);
}

// Month matches the salary month as text of the form 2025-03: the first salary counts though it
// was paid in January, and 2025-3 does not match. Week goes by the paid date and finds the second,
// paid on 12 March. All takes both, 12000 + 9000 = 21000.
TEST_F(ReportStoreTest, PayrollCountsByMonthOrByPaidDate)
{
    payroll(1, t("Main"), t("2025-03"), t("2025-01-20"), t("paid"), 12000.0);
    payroll(2, t("Main"), t("2025-3"), t("2025-03-12"), t("PAID"), 9000.0);
    const ReportStore store(*db);
    EXPECT_NEAR(store.profitLoss(filter(QStringLiteral("Main"), QStringLiteral("Month"))).payrollExpense, 12000.0,
                0.005);
    EXPECT_NEAR(store.profitLoss(filter(QStringLiteral("Main"), QStringLiteral("Week"))).payrollExpense, 9000.0, 0.005);
    EXPECT_NEAR(store.profitLoss(filter(QStringLiteral("Main"), QStringLiteral("All"))).payrollExpense, 21000.0, 0.005);
}

// The amounts are powers of two, so a total tells exactly which receipts were counted. 31 is 1 + 2
// + 4 + 8 + 16: the four without a real bill id and the one on the active bill.
TEST_F(ReportStoreTest, ReceiptsCountWithoutABillOrWithAnActiveOne)
{
    const qint64 active = bill(t("B1"), t("2025-03-12"), t("Main"), t("ACTIVE"), t("GST"), 100.0, 0.0, 100.0);
    const qint64 cancelled = bill(t("B2"), t("2025-03-12"), t("Main"), t("Cancelled "), t("GST"), 100.0, 0.0, 100.0);
    receipt(0, 1.0);
    receipt(QVariant(), 2.0);
    receipt(t(""), 4.0);
    // A negative id counts as no bill, unlike the positive 424242 below, which refers to a bill
    // that doesn't exist and drops out.
    receipt(-1000000003, 8.0);
    receipt(active, 16.0);
    // Left out because its bill is cancelled, even though that status is stored in mixed case with
    // a trailing space.
    receipt(cancelled, 32.0);
    receipt(424242, 64.0);
    EXPECT_NEAR(ReportStore(*db).countedCustomerReceipts(all()), 31.0, 0.005);
}

} // namespace
} // namespace erp::test
