/*
 * Fills a test database with plans, expenses, loans, purchases and payments, then checks the
 * monthly figures the loader reads back for a branch and a month. Two kinds of proof are used:
 * totals worked out by hand, and a second calculation over whole tables that the narrower SQL
 * reads must equal. The tests share a fixture that supplies the database, a loader factory and an
 * expense helper, and each test inserts its own rows before it reads. Months are passed as the
 * first day of the month. Much of the value lies in the odd rows (mixed date forms, cancelled
 * entries, other branches), so changing one usually changes an expected sum further down.
 */
#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/expense_store.h"
#include "database/accounts/monthly_requirement_load.h"
#include "database/accounts/monthly_requirement_store.h"
#include "database/loans/loan_store.h"
#include "database/returns/return_credit_store.h"
#include "database/returns/return_store.h"
#include "database/schema/esavai_schema.h"
#include "models/purchases/supplier_due_requirement.h"
#include "utils/erp_error.h"

#include "support/local_zone.h"
#include "support/return_note_rows.h"
#include "support/sales_fixture.h"

#include <functional>

using namespace erp;
using namespace erp::test;

namespace {

using Calc = MonthlyRequirementCalculation;

// Passed first in the loader's branch list and also used as a branch argument, where the expected
// figures are sums over the branches.
const QString kEveryBranch = QStringLiteral("All Branches");
const QString kHeadBranch = QStringLiteral("Head Office");
const QString kKelvanur = QStringLiteral("Kelvanur");
const QDate kMarch(2025, 3, 1);

// Fixture for the tests below; it holds no state of its own beyond what the base class provides,
// so a test's rows are the only input to its figures.
class MonthlyRequirementLoadTest : public SalesDatabaseTest {
protected:
    // The base set-up has to run first because db is dereferenced right after it. The E-Sevai
    // tables are ensured here since the bills-paid test inserts into esavai_expenses directly.
    void SetUp() override
    {
        SalesDatabaseTest::SetUp();
        EsavaiSchema::ensureTables(*db);
    }

    // Builds a new loader on each call, so a test that writes between two reads does not carry a
    // loader object over from before the write.
    MonthlyRequirementLoad loader()
    {
        return MonthlyRequirementLoad(*db, {kEveryBranch, kHeadBranch, kKelvanur}, kHeadBranch);
    }

    // Writes the row straight into the table and not through ExpenseStore. The amount is a
    // QVariant and the date plain text so that tests can store forms such as "12,000" or "not a
    // date"; the defaults describe an active cash expense of Head Office.
    qint64 addExpense(const QString &category, const QVariant &amount, const QString &date,
                      const QString &branch = kHeadBranch, const QString &status = QStringLiteral("ACTIVE"),
                      const QString &mode = QStringLiteral("Cash"))
    {
        return insert(*db, QStringLiteral("expenses"),
                      map({{"expense_date", date},
                           {"branch", branch},
                           {"category", category},
                           {"amount", amount},
                           {"payment_mode", mode},
                           {"expense_status", status}}));
    }
};

// Saves plans for different months in two branches and asks for the plans in force in a given
// month. Each branch is resolved separately: its own plan for the month if there is one, else its
// latest earlier one, else nothing.
TEST_F(MonthlyRequirementLoadTest, EffectivePlansCarryTheLatestEarlierPlanForward)
{
    MonthlyRequirementStore plans(*db);
    // The month key is year and month only. Of the four amounts the first is the rent and the last
    // the internet bill, which are the two the cases below check.
    plans.saveMonthlyRequirementPlan(kHeadBranch, QStringLiteral("2025-03"), 5000, 1000, 300, 800,
                                     QStringLiteral("Head notes"));
    // Must lose to the January plan: for March the expected Kelvanur rent is 2000, neither 1000
    // nor the 3000 that adding both plans would give.
    plans.saveMonthlyRequirementPlan(kKelvanur, QStringLiteral("2024-11"), 1000, 100, 100, 100, QStringLiteral("Old"));
    plans.saveMonthlyRequirementPlan(kKelvanur, QStringLiteral("2025-01"), 2000, 200, 0, 400, QStringLiteral("Jan"));
    // Saved for a later month only: never carried backwards.
    plans.saveMonthlyRequirementPlan(kKelvanur, QStringLiteral("2025-05"), 9000, 900, 900, 900, QStringLiteral("May"));

    struct Case {
        const char *name;
        QString branch;
        QDate month;
        // One carried plan is enough to set this for a sum over branches, as the first case shows:
        // Head Office has its own March plan, Kelvanur does not.
        bool carried;
        double rent;
        double internet;
        const char *notes;
    };
    // For all branches in March, Head Office's 5000 and Kelvanur's January 2000 give a rent of
    // 7000, and 800 + 400 give 1200 for internet. Kelvanur in October 2024 lies before its first
    // plan of November, so the sums are zero and nothing counts as carried.
    const Case cases[] = {
        {"all branches sum a saved and a carried plan", kEveryBranch, kMarch, true, 7000, 1200, ""},
        {"one branch's own plan keeps its notes", kHeadBranch, kMarch, false, 5000, 800, "Head notes"},
        {"one branch's carried plan shows no notes", kKelvanur, kMarch, true, 2000, 400, ""},
        {"the plan of a later month is not used", kKelvanur, QDate(2024, 10, 1), false, 0, 0, ""},
        {"no plan in this or an earlier month", kHeadBranch, QDate(2025, 2, 1), false, 0, 0, ""},
        {"a saved month carries into the next year", kHeadBranch, QDate(2026, 1, 1), true, 5000, 800, ""},
    };
    // One loader serves all the cases, so an answer may not depend on the branch or month asked
    // for before it.
    MonthlyRequirementLoad load = loader();
    for (const Case &c : cases) {
        // The load only picks which plans apply; adding them up and choosing the notes is left to
        // the calculation class, so both halves are tested together here.
        const Calc::EffectivePlans effective = load._loadEffectivePlans(c.branch, c.month);
        const Calc::BillAmounts sums = Calc::planSums(effective.plans);
        EXPECT_EQ(effective.carried, c.carried) << c.name;
        EXPECT_DOUBLE_EQ(sums.rent, c.rent) << c.name;
        EXPECT_DOUBLE_EQ(sums.internetBill, c.internet) << c.name;
        EXPECT_EQ(Calc::planNotes(effective), QString::fromUtf8(c.notes)) << c.name;
    }
}

// Compares the SQL sums of paid bills with the in-memory rule over the full expense list, then
// pins the March totals to fixed numbers so that both cannot drift in the same way.
TEST_F(MonthlyRequirementLoadTest, BillsPaidSummedInSqlMatchTheRuleOverTheWholeExpenseList)
{
    // Every kind of row the list holds: date forms, statuses, branches,
    // tracked and untracked categories, E-Sevai and site-fund expenses.
    addExpense(QStringLiteral("Rent"), 4000.25, QStringLiteral("2025-03-05"));
    // A day-first date, 5 March. Its 1500 is in the expected rent, so "House Rent" counts as rent,
    // while the 900 of "Rent - Shop" on the next row does not.
    addExpense(QStringLiteral("House Rent"), 1500, QStringLiteral("05-03-2025"), kKelvanur);
    addExpense(QStringLiteral("Rent - Shop"), 900, QStringLiteral("2025-03-06"));
    addExpense(QStringLiteral("e.b. bill"), 640.4, QStringLiteral("31/3/2025"));
    // Late on the last day of March and with a time part: a comparison that treats the month's end
    // as midnight at the start of the 31st would lose these 500.
    addExpense(QStringLiteral("Wi-Fi"), 500, QStringLiteral("2025-03-31T23:30:00"), kKelvanur, QStringLiteral("ACTIVE"),
               QStringLiteral("UPI"));
    addExpense(QStringLiteral("Phone Bill"), 299, QStringLiteral("2025-03-01 00:00"));
    addExpense(QStringLiteral("Rent"), 4000, QStringLiteral("2025-03-02"), kHeadBranch, QStringLiteral("cancelled"));
    // The status has a trailing blank, and these 100 are part of the expected March rent; the 4000
    // of the row before, with status "cancelled", are not.
    addExpense(QStringLiteral("Rent"), 100, QStringLiteral("2025-03-02"), kHeadBranch, QStringLiteral("Cancelled "));
    // This row and the next sit one day outside March on either side. They are left out of the
    // March total and give the February and April comparisons something to find.
    addExpense(QStringLiteral("EB"), 700, QStringLiteral("2025-02-28"));
    addExpense(QStringLiteral("EB"), 710, QStringLiteral("2025-04-01"));
    // Has a tracked category but no readable date, so it belongs to no month; March's internet
    // total stays at 500.
    addExpense(QStringLiteral("Internet"), 55, QStringLiteral("not a date"));
    addExpense(QStringLiteral("Food"), 40, QStringLiteral("2025-03-03"));
    insert(*db, QStringLiteral("esavai_expenses"),
           map({{"expense_date", QStringLiteral("2025-03-10")},
                {"branch", kKelvanur},
                {"category", QStringLiteral("EB Bill")},
                {"amount", 333.33},
                {"expense_status", QStringLiteral("ACTIVE")}}));
    insert(*db, QStringLiteral("esavai_expenses"),
           map({{"expense_date", QStringLiteral("2025-03-11")},
                {"branch", kKelvanur},
                {"category", QStringLiteral("Mobile")},
                {"amount", 150},
                {"expense_status", QStringLiteral("CANCELLED")}}));
    // The 5000 handed out is not itself a paid bill; only what is spent from the fund counts. The
    // expense rows below name no branch, so the fund row they point to is what ties them to Head
    // Office.
    const qint64 fund = insert(*db, QStringLiteral("staff_site_funds"),
                               map({{"staff_id", 1},
                                    {"branch", kHeadBranch},
                                    {"issue_date", QStringLiteral("2025-03-01")},
                                    {"amount", 5000},
                                    {"fund_status", QStringLiteral("OPEN")}}));
    // Sets no entry_status and is counted in the rent, unlike the 800 of the next row, which is
    // marked REVERSED.
    insert(*db, QStringLiteral("staff_site_fund_expenses"),
           map({{"site_fund_id", fund},
                {"expense_date", QStringLiteral("2025-03-12")},
                {"category", QStringLiteral("Rent")},
                {"amount", 1200}}));
    insert(*db, QStringLiteral("staff_site_fund_expenses"),
           map({{"site_fund_id", fund},
                {"expense_date", QStringLiteral("2025-03-12")},
                {"category", QStringLiteral("Rent")},
                {"amount", 800},
                {"entry_status", QStringLiteral("REVERSED")}}));

    // Read once, after the last insert, because the in-memory side of all the comparisons works on
    // this one list.
    const Rows expenses = ExpenseStore(*db).getExpenses();
    const MonthlyRequirementStore store(*db);
    for (const QString &branch : {kEveryBranch, kHeadBranch, kKelvanur}) {
        for (const QDate &month : {QDate(2025, 2, 1), kMarch, QDate(2025, 4, 1)}) {
            const Calc::BillAmounts inSql = store.paidMonthlyBills(branch, month);
            const Calc::BillAmounts inMemory = Calc::paidBillSums(branch, month, expenses);
            const std::string where = branch.toStdString() + " " + month.toString(Qt::ISODate).toStdString();
            // A small tolerance is needed because the two sides may add fractions such as 640.4
            // and 333.33 in a different order, which can change the last bits of a double.
            EXPECT_NEAR(inSql.rent, inMemory.rent, 1e-9) << where;
            EXPECT_NEAR(inSql.ebBill, inMemory.ebBill, 1e-9) << where;
            EXPECT_NEAR(inSql.mobileBill, inMemory.mobileBill, 1e-9) << where;
            EXPECT_NEAR(inSql.internetBill, inMemory.internetBill, 1e-9) << where;
        }
    }
    // The fixture itself reaches every bucket, so the comparison is not of zeros.
    const Calc::BillAmounts march = store.paidMonthlyBills(kEveryBranch, kMarch);
    // 6800.25 in all: the Head Office rent, Kelvanur's house rent, the row with the blank after
    // its status, and the site-fund rent.
    EXPECT_NEAR(march.rent, 4000.25 + 1500 + 100 + 1200, 1e-9);
    // One amount comes from the ordinary expenses and one from the E-Sevai expenses, so leaving
    // out either source fails here.
    EXPECT_NEAR(march.ebBill, 640.4 + 333.33, 1e-9);
    EXPECT_NEAR(march.mobileBill, 299, 1e-9);
    EXPECT_NEAR(march.internetBill, 500, 1e-9);
}

// Puts one item of each kind into March, namely a salary, a loan EMI, a plan with paid bills and a
// supplier bill, and checks both the separate parts and the totals built from them.
TEST_F(MonthlyRequirementLoadTest, AFullLoadGathersEveryPartOfTheMonthsNeed)
{
    MonthlyRequirementStore(*db).saveMonthlyRequirementPlan(kHeadBranch, QStringLiteral("2025-03"), 5000, 1000, 0, 800,
                                                            QStringLiteral("Head notes"));
    // The two amounts are the opening cash and the opening digital balance. The rows below then
    // draw on one or the other by payment mode: Cash on the first, UPI and Bank on the second.
    AccountCashFlowStore(*db).saveAccountOpeningBalances(kHeadBranch, 1000, 2000);
    // Deliberately above the planned rent of 5000, to show that the bills paid are capped by the
    // plan while the cash balance falls by the full 6000.
    addExpense(QStringLiteral("Rent"), 6000, QStringLiteral("2025-03-05"));
    addExpense(QStringLiteral("Internet"), 500, QStringLiteral("2025-03-06"), kHeadBranch, QStringLiteral("ACTIVE"),
               QStringLiteral("UPI"));
    insert(*db, QStringLiteral("staff_members"),
           map({{"staff_name", QStringLiteral("Arun")},
                {"branch", kHeadBranch},
                {"join_date", QStringLiteral("2024-06-01")},
                {"monthly_salary", 31000}}));
    // The next EMI is already in April because March's has been paid. March must still show 2500
    // as needed and 2500 as paid, not drop the loan from the month.
    const qint64 loan = insert(*db, QStringLiteral("loans"),
                               map({{"loan_name", QStringLiteral("Shop loan")},
                                    {"lender_name", QStringLiteral("Bank")},
                                    {"branch", kHeadBranch},
                                    {"loan_date", QStringLiteral("2024-04-10")},
                                    {"total_principal", 30000},
                                    {"tenure_months", 12},
                                    {"emi_amount", 2500},
                                    {"next_emi_date", QStringLiteral("2025-04-10")}}));
    insert(*db, QStringLiteral("loan_payments"),
           map({{"loan_id", loan},
                {"payment_date", QStringLiteral("2025-03-10")},
                {"payment_type", QStringLiteral("EMI PAYMENT")},
                {"total_amount", 2500},
                {"payment_mode", QStringLiteral("Bank")}}));
    const qint64 supplier =
        insert(*db, QStringLiteral("suppliers"), map({{"name", QStringLiteral("Ravi Traders")}, {"credit_days", 15}}));
    // Bought in February and due on 25 February, so for March this is an older bill still open
    // when the month starts. It enters the dues with its full 10000, and the 4000 paid in March is
    // shown as paid against it.
    const qint64 bill = insert(*db, QStringLiteral("purchase_bills"),
                               map({{"purchase_number", QStringLiteral("PUR-7")},
                                    {"supplier_id", supplier},
                                    {"supplier_name", QStringLiteral("Ravi Traders")},
                                    {"purchase_date", QStringLiteral("2025-02-10")},
                                    {"branch", kHeadBranch},
                                    {"grand_total", 10000}}));
    insert(*db, QStringLiteral("supplier_payments"),
           map({{"receipt_number", QStringLiteral("SP-1")},
                {"supplier_id", supplier},
                {"purchase_bill_id", bill},
                {"payment_date", QStringLiteral("2025-03-12")},
                {"branch", kHeadBranch},
                {"amount", 4000},
                {"payment_mode", QStringLiteral("Cash")}}));

    // All rows belong to Head Office, so the figures for that branch and for all branches must be
    // the same.
    for (const QString &branch : {kHeadBranch, kEveryBranch}) {
        const MonthlyRequirementFigures figures = loader().load(branch, kMarch);
        EXPECT_DOUBLE_EQ(figures.payroll.total, 31000) << branch.toStdString();
        EXPECT_DOUBLE_EQ(figures.payroll.paid, 0);
        EXPECT_DOUBLE_EQ(figures.loanEmi.paid, 2500);
        EXPECT_DOUBLE_EQ(figures.loanEmi.total, 2500);
        EXPECT_DOUBLE_EQ(figures.planTotal(), 6800);
        // The lower of the paid 6000 and the planned 5000; internet on the next line stays at the
        // paid 500, as that is below its plan of 800.
        EXPECT_DOUBLE_EQ(figures.billsPaid.rent, 5000);
        EXPECT_DOUBLE_EQ(figures.billsPaid.internetBill, 500);
        EXPECT_DOUBLE_EQ(figures.supplierDues.total, 10000);
        EXPECT_DOUBLE_EQ(figures.supplierDues.paid, 4000);
        // Stops the test when the count is wrong, since the next line calls first(), which is not
        // allowed on an empty list.
        ASSERT_EQ(figures.supplierDueRows.size(), 1);
        // Purchase date plus the supplier's credit days: 10 February + 15 days is 25 February.
        EXPECT_EQ(figures.supplierDueRows.first().value(QStringLiteral("due")).toDate(), QDate(2025, 2, 25));
        // Cash: 1000 - 6000 - 4000; digital: 2000 - 500 - 2500.
        EXPECT_DOUBLE_EQ(figures.cash, -9000);
        EXPECT_DOUBLE_EQ(figures.digital, -1000);
        // 31000 payroll + 2500 EMI + 6800 plan + 10000 supplier dues.
        EXPECT_DOUBLE_EQ(figures.totalNeed(), 50300);
        // 0 payroll + 2500 EMI + 5000 rent + 500 internet + 4000 to the supplier. The money still
        // required is then 50300 - 12000 + 10000 = 48300, the last part being the overdrawn 9000
        // in cash and 1000 digital.
        EXPECT_DOUBLE_EQ(figures.alreadyPaidMoney(), 12000);
        // An overdrawn balance raises what must be found.
        EXPECT_DOUBLE_EQ(figures.requiredMoney(), 48300);
        EXPECT_EQ(figures.notes, QStringLiteral("Head notes"));
        EXPECT_FALSE(figures.carried);
    }
    // Nothing of Head Office's reaches another branch.
    const MonthlyRequirementFigures other = loader().load(kKelvanur, kMarch);
    EXPECT_DOUBLE_EQ(other.totalNeed(), 0);
    EXPECT_DOUBLE_EQ(other.having(), 0);
}

// A value that cannot be read as a number must end the load with FormatError and not be taken as
// zero, which would understate the month's need without any sign.
TEST_F(MonthlyRequirementLoadTest, ATextInANumberColumnFailsTheLoad)
{
    struct Case {
        const char *name;
        // Run inside the loop and not while the table of cases is built, so that each case's bad
        // row is written after the deletes.
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"expense amount",
         [this] { addExpense(QStringLiteral("Rent"), QStringLiteral("12,000"), QStringLiteral("2025-03-05")); }},
        {"plan amount",
         [this] {
             // The store takes the plan amounts as numbers, so a proper plan is saved first and
             // its rent then overwritten with text by a direct UPDATE.
             MonthlyRequirementStore(*db).saveMonthlyRequirementPlan(kHeadBranch, QStringLiteral("2025-03"), 1, 1, 1, 1,
                                                                     {});
             execute(*db, QStringLiteral("UPDATE monthly_requirement_plans SET rent_amount = 'five'"));
         }},
        {"loan EMI",
         [this] {
             insert(*db, QStringLiteral("loans"),
                    map({{"loan_name", QStringLiteral("L")},
                         {"lender_name", QStringLiteral("B")},
                         {"branch", kHeadBranch},
                         {"loan_date", QStringLiteral("2024-04-10")},
                         {"tenure_months", 12},
                         {"emi_amount", QStringLiteral("n/a")},
                         {"next_emi_date", QStringLiteral("2025-03-10")}}));
         }},
    };
    for (const Case &c : cases) {
        // Without this the bad expense amount of the first case would still be there and would
        // make the plan case throw by itself.
        execute(*db, QStringLiteral("DELETE FROM expenses"));
        execute(*db, QStringLiteral("DELETE FROM loans"));
        c.damage();
        EXPECT_THROW(loader().load(kHeadBranch, kMarch), FormatError) << c.name;
    }
}

} // namespace

// The supplier dues read column by column into typed rows give exactly the
// rows and figures of the calculation over whole row maps, over odd rows:
// day-first and unreadable dates, cancelled and differently cased statuses,
// credit days on the bill, the supplier or neither, payments on account, of
// another branch, naming no bill or a bill id as text, money paid on the bill
// without a payment row, an opening balance and a negative one.
TEST_F(MonthlyRequirementLoadTest, SupplierDuesReadAsTypedRowsMatchTheCalculationOverRowMaps)
{
    const qint64 ravi =
        insert(*db, QStringLiteral("suppliers"),
               map({{"name", QStringLiteral("Ravi Traders")}, {"credit_days", 15}, {"opening_balance", 1200}}));
    // Has no credit days at all, whereas Devi below has an explicit 0; reading by column has to
    // cope with both the null and the zero.
    const qint64 mani = insert(*db, QStringLiteral("suppliers"),
                               map({{"name", QStringLiteral("Mani Steels")}, {"opening_balance", -500}}));
    const qint64 devi =
        insert(*db, QStringLiteral("suppliers"), map({{"name", QStringLiteral("Devi Agencies")}, {"credit_days", 0}}));
    // Shared by bills and payments, so the numbers are unique across both but not consecutive
    // within either.
    int number = 0;
    // A null for the bill's credit days is stored as null, leaving only the supplier's value to go
    // by. The date is a QVariant holding whatever text the test wants to try.
    const auto bill = [&](qint64 supplier, const QVariant &date, double total, double paid,
                          const QVariant &creditDays = QVariant(), const QString &status = QStringLiteral("ACTIVE"),
                          const QString &branch = kHeadBranch) {
        return insert(*db, QStringLiteral("purchase_bills"),
                      map({{"purchase_number", QStringLiteral("PUR-%1").arg(++number)},
                           {"supplier_id", supplier},
                           {"purchase_date", date},
                           {"branch", branch},
                           {"grand_total", total},
                           {"paid_amount", paid},
                           {"credit_days", creditDays},
                           {"bill_status", status}}));
    };
    // The bill id is a QVariant because the rows below pass a real id, null, 0 and an id written
    // as text.
    const auto pay = [&](qint64 supplier, const QVariant &billId, const QVariant &date, double amount,
                         const QString &branch = kHeadBranch) {
        insert(*db, QStringLiteral("supplier_payments"),
               map({{"receipt_number", QStringLiteral("SP-%1").arg(++number)},
                    {"supplier_id", supplier},
                    {"purchase_bill_id", billId},
                    {"payment_date", date},
                    {"branch", branch},
                    {"amount", amount},
                    {"payment_mode", QStringLiteral("Cash")}}));
    };
    const qint64 old = bill(ravi, QStringLiteral("2025-01-05"), 8000, 3000);
    pay(ravi, old, QStringLiteral("2025-01-20"), 2000);
    pay(ravi, old, QStringLiteral("12-03-2025"), 1500);
    // Carries its own 10 credit days beside Ravi's 15, so mixing up the two columns would move the
    // due date: 20 February + 10 days is 2 March, + 15 days is 7 March.
    const qint64 dayFirst = bill(ravi, QStringLiteral("20/02/2025"), 4000, 0, 10);
    pay(ravi, dayFirst, QStringLiteral("not a date"), 900);
    // Fully paid through the bill's own paid_amount, with no row in supplier_payments to account
    // for it.
    bill(ravi, QStringLiteral("2025-03-02"), 2500, 2500);
    // Lower case and blanks around the status check that both ways of reading clean it up alike.
    bill(ravi, QStringLiteral("2025-02-01"), 7000, 0, QVariant(), QStringLiteral(" cancelled "));
    bill(ravi, QStringLiteral("-"), 6000, 0);
    bill(ravi, QStringLiteral("2025-02-11T10:30:00"), 3000, 500, QVariant(), QStringLiteral("ACTIVE"), kKelvanur);
    pay(ravi, {}, QStringLiteral("2025-02-01"), 700);
    pay(ravi, {}, QStringLiteral("2025-03-05"), 400, kKelvanur);
    const qint64 noDays = bill(mani, QStringLiteral("2025-02-15"), 5000, 0);
    pay(mani, noDays, QStringLiteral("2025-03-01"), 5000);
    const qint64 steel = bill(mani, QStringLiteral("2025-02-15"), 5000, 0, 5);
    // The same number as the bill's id but passed as text; both sides must match it to the bill in
    // the same way.
    pay(mani, QString::number(steel), QStringLiteral("2025-03-03"), 1000);
    pay(mani, 0, QStringLiteral("2025-03-04"), 250);
    // The last day of March, with the next bill on the first of April. Devi gives no credit days,
    // so the due dates fall on either side of the month's end too.
    bill(devi, QStringLiteral("2025-03-31"), 1800.55, 0.55);
    bill(devi, QStringLiteral("2025-04-01"), 900, 0);

    // The reference side: reads the tables without any filter on branch or month and leaves the
    // selection to calculate. The last two arguments are empty because this test creates no return
    // notes and no credit allocations.
    const auto plain = [&](const QString &branch, const QDate &month) {
        const Rows payments = db->rawQuery(QStringLiteral(
            "SELECT supplier_id, branch, purchase_bill_id, payment_date, amount FROM supplier_payments"));
        return SupplierDueRequirement::calculate(
            branch, month, db->rawQuery(QStringLiteral("SELECT id, name, credit_days, opening_balance FROM suppliers")),
            db->rawQuery(QStringLiteral("SELECT id, supplier_id, branch, bill_status, credit_days, purchase_date, "
                                        "paid_amount, grand_total, purchase_number FROM purchase_bills")),
            payments, {}, {});
    };
    // Set when at least one comparison had rows, since two empty results would also be equal and
    // prove nothing.
    bool anyRows = false;
    for (const QString &branch : {kEveryBranch, kHeadBranch, kKelvanur}) {
        for (const QDate &month : {QDate(2025, 2, 1), kMarch, QDate(2025, 4, 1)}) {
            SCOPED_TRACE(branch.toStdString() + " " + month.toString(Qt::ISODate).toStdString());
            const SupplierDueRequirement expected = plain(branch, month);
            const SupplierDueRequirement read = loader()._loadSupplierDues(branch, month);
            // Compares the lists as they are, so the order of the rows and the content of each
            // must agree; the sums below are compared without a tolerance.
            EXPECT_EQ(read.rows(), expected.rows());
            EXPECT_EQ(read.paid(), expected.paid());
            EXPECT_EQ(read.total(), expected.total());
            anyRows = anyRows || !expected.rows().isEmpty();
        }
    }
    EXPECT_TRUE(anyRows);
}

namespace {

// The supplier dues over every bill, payment, return note and allocation of
// the file, as a month read them before the kept open-from months.
SupplierDueRequirement wholeHistoryDues(Database &db, const QString &branch, const QDate &month)
{
    // Refunds for purchase returns are appended to the supplier payments and go through the
    // calculation as further payment rows; the notes and the credit allocations are passed
    // separately.
    const ReturnStore returns(db);
    Rows payments = db.rawQuery(
        QStringLiteral("SELECT supplier_id, branch, purchase_bill_id, payment_date, amount FROM supplier_payments"));
    payments.append(returns.refundPayments(ReturnKind::purchase));
    return SupplierDueRequirement::calculate(
        branch, month, db.rawQuery(QStringLiteral("SELECT id, name, credit_days, opening_balance FROM suppliers")),
        db.rawQuery(QStringLiteral("SELECT id, supplier_id, branch, bill_status, credit_days, purchase_date, "
                                   "paid_amount, grand_total, purchase_number FROM purchase_bills")),
        payments, returns.notes(ReturnKind::purchase), ReturnCreditStore(db).allocations(ReturnKind::purchase));
}

} // namespace

// Bills paid in parts from two branches, returned, paid ahead, reopened by a
// negative payment, covered by return credit, edited and deleted: after every
// write each month's dues read from the bills still open at its start equal
// the dues over the whole history, in every branch.
TEST_F(MonthlyRequirementLoadTest, SupplierDuesOfTheOpenBillsMatchTheWholeHistoryAfterEveryWrite)
{
    const qint64 ravi =
        insert(*db, QStringLiteral("suppliers"),
               map({{"name", QStringLiteral("Ravi Traders")}, {"credit_days", 15}, {"opening_balance", 1200}}));
    const qint64 mani =
        insert(*db, QStringLiteral("suppliers"),
               map({{"name", QStringLiteral("Mani Steels")}, {"credit_days", 0}, {"opening_balance", -500}}));
    int number = 0;
    // Returns the new id, as the payment helper below does, because later writes pay, edit or
    // delete these rows by id.
    const auto bill = [&](qint64 supplier, const QString &date, double total, double paid, const QString &branch) {
        return insert(*db, QStringLiteral("purchase_bills"),
                      map({{"purchase_number", QStringLiteral("PUR-%1").arg(++number)},
                           {"supplier_id", supplier},
                           {"purchase_date", date},
                           {"branch", branch},
                           {"grand_total", total},
                           {"paid_amount", paid},
                           {"bill_status", QStringLiteral("ACTIVE")}}));
    };
    const auto pay = [&](qint64 supplier, const QVariant &billId, const QString &date, double amount,
                         const QString &branch) {
        return insert(*db, QStringLiteral("supplier_payments"),
                      map({{"receipt_number", QStringLiteral("SP-%1").arg(++number)},
                           {"supplier_id", supplier},
                           {"purchase_bill_id", billId},
                           {"payment_date", date},
                           {"branch", branch},
                           {"amount", amount},
                           {"payment_mode", QStringLiteral("Cash")}}));
    };
    // Return amounts are in paise while bills and payments are in rupees: 150000 here stands
    // against 1500 there. The total is always the part that lowers the bill's due plus the part
    // kept as credit.
    const auto purchaseReturn = [&](qint64 supplier, qint64 billId, const QString &date, qint64 duePaise,
                                    qint64 creditPaise) {
        return insertReturnNote(*db, QStringLiteral("purchase-return-%1-000000").arg(++number), creditPaise,
                                map({{"kind", QStringLiteral("purchase")},
                                     {"source_id", billId},
                                     {"source_number", QStringLiteral("PUR-%1").arg(billId)},
                                     {"party_id", supplier},
                                     {"return_date", date},
                                     {"total_paise", duePaise + creditPaise},
                                     {"due_reduction_paise", duePaise}}));
    };

    // Filled in by the writes as they run and captured by reference, so a later write sees the id
    // an earlier one stored. Reordering the list would make some of them work on id 0.
    qint64 a = 0;
    qint64 b = 0;
    qint64 c = 0;
    qint64 lastPayment = 0;
    qint64 negative = 0;
    qint64 credit = 0;
    // The first bill of 8000 is settled exactly by 3000 + 2000 + a return of 1500 + 1500. Lowering
    // the last payment to 1000 leaves 500 open, lowering the total to 7500 settles it again, and
    // moving that payment away reopens 1000. The second bill is paid in full from the start and
    // reopened by -700 in May until that row is deleted.
    const std::pair<const char *, std::function<void()>> writes[] = {
        {"a bill", [&] { a = bill(ravi, QStringLiteral("2025-01-05"), 8000, 0, kHeadBranch); }},
        {"a part payment", [&] { pay(ravi, a, QStringLiteral("2025-01-20"), 3000, kHeadBranch); }},
        {"a payment from another branch", [&] { pay(ravi, a, QStringLiteral("2025-02-10"), 2000, kKelvanur); }},
        {"a return", [&] { purchaseReturn(ravi, a, QStringLiteral("2025-02-20T10:00:00.000"), 150000, 0); }},
        {"the last payment", [&] { lastPayment = pay(ravi, a, QStringLiteral("2025-03-05"), 1500, kHeadBranch); }},
        {"a bill paid on the bill itself",
         [&] { b = bill(mani, QStringLiteral("2025-02-01"), 5000, 5000, kHeadBranch); }},
        {"a negative payment reopening it",
         [&] { negative = pay(mani, b, QStringLiteral("2025-05-12"), -700, kHeadBranch); }},
        {"a payment ahead on account", [&] { pay(mani, QVariant(), QStringLiteral("2025-04-01"), 900, kHeadBranch); }},
        {"return credit",
         [&] { credit = purchaseReturn(mani, b, QStringLiteral("2025-03-15T09:00:00.000"), 0, 200000); }},
        {"a bill covered by the credit",
         [&] {
             // The 2000 of this bill equals the credit of 200000 paise from the return before it,
             // so the allocation covers it completely. The bill belongs to Kelvanur while the
             // returned goods were billed at Head Office.
             c = bill(mani, QStringLiteral("2025-03-10"), 2000, 0, kKelvanur);
             // Ties the return note to the bill it pays. It is dated in April and the bill in
             // March, so the months in between have to show the bill as still open.
             insert(*db, QStringLiteral("return_credit_allocations"),
                    map({{"request_key", QStringLiteral("allocation-%1-000000").arg(++number)},
                         {"request_body", QStringLiteral("{}")},
                         {"return_id", credit},
                         {"kind", QStringLiteral("purchase")},
                         {"target_id", c},
                         {"party_id", mani},
                         {"branch", kKelvanur},
                         {"amount_paise", 200000},
                         {"allocation_date", QStringLiteral("2025-04-02T11:00:00.000")},
                         {"actor_id", 1}}));
         }},
        {"the last payment lowered",
         [&] {
             update(*db, QStringLiteral("supplier_payments"), map({{"amount", 1000.0}}), QStringLiteral("id = ?"),
                    {lastPayment});
         }},
        {"the negative payment deleted",
         [&] { execute(*db, QStringLiteral("DELETE FROM supplier_payments WHERE id = ?"), {negative}); }},
        {"a bill's total lowered",
         [&] {
             update(*db, QStringLiteral("purchase_bills"), map({{"grand_total", 7500.0}}), QStringLiteral("id = ?"),
                    {a});
         }},
        {"a payment moved to another bill",
         [&] {
             // Changes the supplier together with the bill, so the dues of both the old and the
             // new bill, and of both suppliers, have to follow from one update.
             update(*db, QStringLiteral("supplier_payments"), map({{"purchase_bill_id", c}, {"supplier_id", mani}}),
                    QStringLiteral("id = ?"), {lastPayment});
         }},
    };
    bool anyRows = false;
    for (const auto &[name, write] : writes) {
        write();
        for (const QString &branch : {kEveryBranch, kHeadBranch, kKelvanur}) {
            // Runs from the month before the first bill to two months after the latest dated row,
            // in May. A late write can change earlier months as well, so all eight are compared
            // again after each write.
            for (QDate month(2024, 12, 1); month <= QDate(2025, 7, 1); month = month.addMonths(1)) {
                SCOPED_TRACE(std::string("after ") + name + ", " + branch.toStdString() + " " +
                             month.toString(Qt::ISODate).toStdString());
                const SupplierDueRequirement expected = wholeHistoryDues(*db, branch, month);
                // Uses a new loader after the write, so the figures must come from what the
                // database holds now.
                const SupplierDueRequirement read = loader()._loadSupplierDues(branch, month);
                EXPECT_EQ(read.rows(), expected.rows());
                EXPECT_EQ(read.paid(), expected.paid());
                EXPECT_EQ(read.total(), expected.total());
                anyRows = anyRows || !expected.rows().isEmpty();
            }
        }
    }
    EXPECT_TRUE(anyRows);
    // Some bills are settled for good, so later months read fewer bills.
    EXPECT_GT(
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM supplier_bill_dues WHERE open_from IS NOT NULL")).toLongLong(),
        0);
}

// Loan EMIs and bills paid are read only for rows dated near the month; a
// moment stored with a zone just outside the month may still fall inside it
// in local time, and the month's figures equal the rule over every row in
// every zone.
TEST_F(MonthlyRequirementLoadTest, MomentsJustOutsideTheMonthCountWhereTheirLocalDayFalls)
{
    const qint64 loan = insert(*db, QStringLiteral("loans"),
                               map({{"loan_name", QStringLiteral("Shop loan")},
                                    {"lender_name", QStringLiteral("Bank")},
                                    {"branch", kHeadBranch},
                                    {"loan_date", QStringLiteral("2024-04-10")},
                                    {"total_principal", 30000},
                                    {"tenure_months", 12},
                                    {"emi_amount", 2500},
                                    {"next_emi_date", QStringLiteral("2025-04-10")}}));
    // The offsets matter: 23:30 on 28 February at -05:00 is 04:30 UTC on 1 March, so it is March
    // in UTC and Kolkata but February in New York. 22:00 UTC on 31 March is already 1 April in
    // Kolkata and still March in New York.
    const QString moments[] = {
        QStringLiteral("2025-03-10"),           QStringLiteral("2025-02-28T23:30:00-05:00"),
        QStringLiteral("2025-03-31T22:00:00Z"), QStringLiteral("2025-04-01T00:30:00+05:30"),
        QStringLiteral("2025-02-27T23:00:00"),  QStringLiteral("2025-04-03"),
        QStringLiteral("10-03-2025"),           QStringLiteral("2025-01-15"),
    };
    // Doubled for each moment (100, 200, 400 and so on), so any sum can come from only one set of
    // rows and a wrong total tells which moments were counted.
    double amount = 100;
    for (const QString &moment : moments) {
        insert(*db, QStringLiteral("loan_payments"),
               map({{"loan_id", loan},
                    {"payment_date", moment},
                    {"payment_type", QStringLiteral("EMI PAYMENT")},
                    {"total_amount", amount},
                    {"payment_mode", QStringLiteral("Bank")}}));
        // The same moment and amount also go in as a rent expense, so the loan and the bill
        // readers are tried on identical dates.
        addExpense(QStringLiteral("Rent"), amount, moment);
        amount *= 2;
    }
    const MonthlyRequirementStore store(*db);
    for (const char *zone : {"Asia/Kolkata", "UTC", "America/New_York", "Pacific/Kiritimati"}) {
        // A named object and not a temporary, so that it lives to the end of the loop body and
        // covers both the expected and the actual reads.
        const LocalZone local(zone);
        for (const QDate &month : {QDate(2025, 2, 1), kMarch, QDate(2025, 4, 1)}) {
            SCOPED_TRACE(std::string(zone) + " " + month.toString(Qt::ISODate).toStdString());
            // Takes the loan entries without any date limit, as the reference for the loader's
            // read near the month.
            const Rows entries = db->rawQuery(QStringLiteral("SELECT * FROM (%1) ORDER BY payment_date DESC, id DESC")
                                                  .arg(AccountCashFlowStore::loanEntriesSql()));
            const Calc::Requirement expected =
                Calc::loanEmiRequirement(kHeadBranch, month, LoanStore(*db).getLoans(), entries);
            const Calc::Requirement read = loader()._loadLoanEmiRequirement(kHeadBranch, month);
            EXPECT_EQ(read.paid, expected.paid);
            EXPECT_EQ(read.total, expected.total);
            // Comparing the rent alone is enough, since the expenses of this test are all in that
            // category.
            EXPECT_EQ(store.paidMonthlyBills(kHeadBranch, month).rent,
                      Calc::paidBillSums(kHeadBranch, month, ExpenseStore(*db).getExpenses()).rent);
        }
    }
    // Kolkata's March holds the 10 March payment and the New York moment of
    // 28 February, not the 31 March UTC one (1 April there).
    const LocalZone kolkata("Asia/Kolkata");
    // 100 is the plain 10 March payment and 200 the one at -05:00, which is 10:00 on 1 March in
    // Kolkata. The 6400 stored under the day-first text "10-03-2025" is not part of this loan
    // figure.
    EXPECT_EQ(loader()._loadLoanEmiRequirement(kHeadBranch, kMarch).paid, 100 + 200);
}
