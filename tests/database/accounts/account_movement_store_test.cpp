/*
 * Exercises the movement list, period totals and balances of AccountMovementStore against records
 * written straight into a test database. The fixture's builders insert payments, bills, site funds
 * and journal entries; a refresh then gathers them, and the tests read the result back. Every
 * expected balance is also checked against AccountMoneyBalance::calculate, which works from the
 * same records read whole, so two independent paths must agree. List amounts are decimal money,
 * while totals and balances are whole paise, so 500 in a row appears as 50000 in a total. One
 * table of cases serves three tests: each case alone, all together, and as the starting data for a
 * run of later changes.
 */
#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_journal_store.h"
#include "database/accounts/account_movement_store.h"
#include "database/accounts/expense_store.h"
#include "database/accounts/money_ledger_check.h"
#include "database/schema/core_schema.h"
#include "models/accounts/account_money_balance.h"
#include "utils/app_date.h"
#include "utils/money.h"

#include "database/schema/esavai_schema.h"
#include "support/customer_money_fixture.h"
#include "support/local_zone.h"

#include <functional>

using namespace erp;
using namespace erp::test;

namespace {

// A Sunday: its week runs from Monday 14 December.
const QDate kToday(2026, 12, 20);
// The branch filter that spans every branch. The record cases expect the same figures under it as
// under kHead, because their money all belongs to kHead.
const QString kAll = QStringLiteral("All Branches");
// Also the branch handed to refresh and currentBalances as the first one, to which developer sales
// are counted.
const QString kHead = QStringLiteral("Head Office");
const QString kOther = QStringLiteral("Kelvanur");

// The part of a movement row that the list tests compare. The date is left out, so a wrong date
// shows up only as a wrong position in the list.
struct Listed {
    QString type;
    QString direction;
    double amount;
    QString mode;
    bool operator==(const Listed &other) const
    {
        // The tolerance is a tenth of a paisa, so floating-point noise passes but a difference of
        // 0.01 fails. The mode is compared exactly, spaces and case included, which lets a test
        // demand that "CASH " is listed as stored.
        return type == other.type && direction == other.direction && qAbs(amount - other.amount) < 0.001 &&
               mode == other.mode;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Listed. Without it a failed list comparison would print raw bytes instead of readable rows.
void PrintTo(const Listed &row, std::ostream *out)
{
    *out << row.type.toStdString() << " | " << row.direction.toStdString() << " | " << row.amount << " | "
         << row.mode.toStdString();
}

// Fixture with one builder per record kind. The using declarations and the public section matter
// because the case lambdas reach the fixture through a reference to this class from a class
// derived from it, and C++ does not allow protected access that way.
class AccountMovementStoreTest : public CustomerMoneyTest {
public:
    // The record builders, for the table of cases below.
    using CustomerMoneyTest::addBill;
    using CustomerMoneyTest::customer;
    using CustomerMoneyTest::db;

protected:
    // The base set-up comes first, then the counter-service tables and the journal table are added
    // to the same database. The journal table needs a transaction because its creator takes one.
    void SetUp() override
    {
        CustomerMoneyTest::SetUp();
        EsavaiSchema::ensureTables(*db);
        db->transaction([](Transaction &txn) { CoreSchema::createAccountJournalTable(txn); });
    }

public:
    // Adds one customer or supplier payment. A negative amount is a refund, and the default date
    // lies in the week of kToday. Any table name other than customer_payments is filled as a
    // supplier payment. An omitted billId is an invalid QVariant, so the payment is linked to no
    // bill.
    void payment(const char *table, double amount, const QString &mode,
                 const QString &date = QStringLiteral("2026-12-15"), QVariant billId = {},
                 const QString &branch = kHead)
    {
        const QString name = QString::fromLatin1(table);
        // Used only to make the receipt number distinct; the row's own id is left to the insert.
        // COALESCE turns the NULL of an empty table into 0, so the first receipt is R-1. The table
        // name is joined in because SQL cannot bind an identifier.
        const qint64 next = db->scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM ") + name).toLongLong();
        QVariantMap row = map({{"receipt_number", QStringLiteral("R-%1").arg(next)},
                               {"payment_date", date},
                               {"branch", branch},
                               {"amount", amount},
                               {"payment_mode", mode}});
        if (name == QLatin1String("customer_payments")) {
            row.insert(QStringLiteral("customer_id"), customer);
            row.insert(QStringLiteral("bill_id"), billId);
        } else {
            row.insert(QStringLiteral("supplier_id"), 1);
        }
        insert(*db, name, row);
    }
    // Adds a counter bill; a null customerId means a walk-in. The cases pin down how the two
    // differ: a customer's bill with 300 received and 50 of cash use moves only the 50, out of the
    // bank, while a walk-in's 0.01 adds one paisa to cash in and yet lists no row.
    void counterBill(QVariant customerId, double received, double cashUse, const QString &mode)
    {
        const qint64 next =
            db->scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM esavai_bills")).toLongLong();
        insert(*db, QStringLiteral("esavai_bills"),
               map({{"bill_number", QStringLiteral("ES-%1").arg(next)},
                    {"bill_type", QStringLiteral("E-Sevai")},
                    {"branch", kHead},
                    {"customer_id", customerId},
                    {"bill_date", QStringLiteral("2026-12-16")},
                    {"cash_use", cashUse},
                    {"received_amount", received},
                    {"payment_mode", mode}}));
    }
    // Issues a cash site fund on 14 December and returns its id, so that expenses can be attached
    // to it. The return date and mode are filled in even when nothing came back, so a later update
    // of status and returned amount alone is enough to make a complete return, as the last test
    // does.
    qint64 siteFund(double amount, const QString &status, double returned = 0.0)
    {
        return insert(*db, QStringLiteral("staff_site_funds"),
                      map({{"staff_id", 1},
                           {"staff_name", QStringLiteral("Mani")},
                           {"branch", kHead},
                           {"issue_date", QStringLiteral("2026-12-14")},
                           {"site_name", QStringLiteral("Tower")},
                           {"amount", amount},
                           {"payment_mode", QStringLiteral("Cash")},
                           {"returned_amount", returned},
                           {"return_date", QStringLiteral("2026-12-19")},
                           {"return_payment_mode", QStringLiteral("UPI")},
                           {"fund_status", status}}));
    }
    // Adds a journal entry for 17 December at 18:40. One entry becomes two rows in the list: "Cash
    // to Bank" of 500 shows as 500 OUT in Cash and 500 IN in Bank, so cash falls by 50000 paise
    // and digital rises by the same.
    void journal(const QString &kind, double amount)
    {
        Actor actor;
        actor.userId = 1;
        actor.username = QStringLiteral("admin");
        db->transaction([&](Transaction &txn) {
            AccountJournalStore(txn).add(actor, kHead, QDateTime(QDate(2026, 12, 17), QTime(18, 40)), kind,
                                         QStringLiteral("Deposit"), amount);
        });
    }

protected:
    // Reads the list without refreshing it. The store made here sees what an earlier refresh, made
    // through another store object over the same database, has gathered, so callers must refresh
    // first. The limit of 1000 is far above the number of rows these tests create.
    QList<Listed> listed(const QString &branch = kAll, const QString &period = QStringLiteral("All"))
    {
        AccountMovementStore movements(*db);
        QList<Listed> rows;
        for (const Row &row : movements.movementPage(branch, period, kToday, 0, 1000)) {
            rows.append({row.value(QStringLiteral("type")).toString(),
                         row.value(QStringLiteral("direction")).toString(),
                         row.value(QStringLiteral("amount")).toDouble(), row.value(QStringLiteral("mode")).toString()});
        }
        return rows;
    }
    // The balances the rule computes over the same records, read whole.
    AccountMoneyBalance::Result ruleBalances(const QString &branch)
    {
        AccountCashFlowStore flows(*db);
        // Developer sales are given a branch here, since the rule is asked about one branch at a
        // time. It must be the same branch that is passed to refresh, or the two sides would place
        // a sale's money differently.
        Rows developer = db->rawQuery(QStringLiteral("SELECT * FROM developer_sales"));
        for (Row &sale : developer)
            sale.insert(QStringLiteral("branch"), kHead);
        // Nearly all records are passed unfiltered, whatever the branch asked for, and the rule
        // does the choosing. Only the opening balances are already fetched for the branch.
        return AccountMoneyBalance::calculate(
            db->rawQuery(QStringLiteral("SELECT * FROM staff_advances")), branch, flows.getCustomerCashFlowPayments(),
            developer, db->rawQuery(QStringLiteral("SELECT * FROM esavai_bills")), ExpenseStore(*db).getExpenses(),
            db->rawQuery(QStringLiteral("SELECT * FROM staff_site_funds")),
            db->rawQuery(QStringLiteral("SELECT * FROM account_journal")), flows.getLoanPaymentsForAccounts(),
            flows.getAccountOpeningBalances(branch), db->rawQuery(QStringLiteral("SELECT * FROM staff_payrolls")),
            flows.getSupplierCashFlowPayments());
    }
};

// One record kind with what it must produce. Totals are written as cash in, cash out, digital in,
// digital out, and balances as cash, digital, all in paise. With no opening balances in play each
// balance is simply in minus out: {0, 80000, 30000, 0} gives {-80000, 30000}.
struct RecordCase {
    const char *name;
    std::function<void(AccountMovementStoreTest &)> setup;
    QList<Listed> rows;
    AccountMovementStore::Totals totals;
    AccountMovementStore::Balances balances;
};

} // namespace

// Each record kind on its own: what the list shows, what the period totals
// and the balances move, and that the balances agree with the rule.
class AccountMovementCases : public AccountMovementStoreTest {
public:
    // Builds the table once and shares it. Two tests run every setup on one database without
    // clearing in between, so bill numbers, sale numbers and explicit ids must not clash between
    // cases. Signs turn into directions: a customer payment of -500 is listed as a positive 500
    // OUT. A supplier payment in " Site Fund " mode must move nothing and list nothing, despite
    // the spaces around its mode.
    static const QList<RecordCase> &cases()
    {
        using T = AccountMovementStoreTest;
        static const QList<RecordCase> list = {
            {"cash customer refund",
             [](T &t) { t.payment("customer_payments", -500, QStringLiteral("Cash")); },
             {{QStringLiteral("Customer Refund"), QStringLiteral("OUT"), 500, QStringLiteral("Cash")}},
             {0, 50000, 0, 0},
             {-50000, 0}},
            {"supplier payment out of a site fund",
             [](T &t) { t.payment("supplier_payments", 300, QStringLiteral(" Site Fund ")); },
             {},
             {0, 0, 0, 0},
             {0, 0}},
            {"site fund with an expense entry",
             [](T &t) {
                 // The 1000 leaves cash when the fund is issued, so the 200 spent from it is
                 // listed with the mode Site Fund but counted in no total. Cash out is therefore
                 // 100000 paise, not 120000. The expense comes first in the list because it is a
                 // day newer than the issue.
                 const qint64 fund = t.siteFund(1000, QStringLiteral("OPEN"));
                 insert(*t.db, QStringLiteral("staff_site_fund_expenses"),
                        map({{"site_fund_id", fund},
                             {"expense_date", QStringLiteral("2026-12-15")},
                             {"category", QStringLiteral("Cement")},
                             {"description", QStringLiteral("Bags")},
                             {"amount", 200}}));
             },
             {{QStringLiteral("Expense • Cement"), QStringLiteral("OUT"), 200, QStringLiteral("Site Fund")},
              {QStringLiteral("Site Fund Issued"), QStringLiteral("TRANSFER OUT"), 1000, QStringLiteral("Cash")}},
             {0, 100000, 0, 0},
             {-100000, 0}},
            {"cash with a trailing space, cash deposit digital",
             [](T &t) {
                 // "CASH " must count as cash despite its case and trailing space, while "Cash
                 // Deposit" must count as digital, so a test for text that merely begins with
                 // "cash" would be wrong. That splits 100 and 40 into 10000 cash in and 4000
                 // digital in.
                 t.payment("customer_payments", 100, QStringLiteral("CASH "), QStringLiteral("2026-12-16"));
                 t.payment("customer_payments", 40, QStringLiteral("Cash Deposit"));
             },
             {{QStringLiteral("Customer Receipt"), QStringLiteral("IN"), 100, QStringLiteral("CASH ")},
              {QStringLiteral("Customer Receipt"), QStringLiteral("IN"), 40, QStringLiteral("Cash Deposit")}},
             {10000, 0, 4000, 0},
             {10000, 4000}},
            {"counter bill of a customer",
             [](T &t) { t.counterBill(t.customer, 300, 50, QStringLiteral("Cash")); },
             {{QStringLiteral("E-Sevai Bank Cash Use"), QStringLiteral("OUT"), 50, QStringLiteral("Bank")}},
             {0, 0, 0, 5000},
             {0, -5000}},
            {"walk-in counter bill of one paisa",
             [](T &t) { t.counterBill(QVariant(), 0.01, 0, QStringLiteral("Cash")); },
             {},
             {1, 0, 0, 0},
             {1, 0}},
            {"developer sale explained by later receipts",
             [](T &t) {
                 // The sale itself records 1000 received in cash. Because the linked receipt of
                 // 1200 covers that, the sale adds no row and no cash of its own; only the
                 // receipt's 120000 paise of digital money counts.
                 const qint64 sale = insert(*t.db, QStringLiteral("developer_sales"),
                                            map({{"sale_number", QStringLiteral("DEV-1")},
                                                 {"product_name", QStringLiteral("Billing App")},
                                                 {"sale_date", QStringLiteral("2026-12-15")},
                                                 {"amount", 1500},
                                                 {"received_amount", 1000},
                                                 {"payment_mode", QStringLiteral("Cash")}}));
                 // A receipt is tied to a developer sale through a negative bill id: sale 1
                 // becomes -2000000001. This keeps such links apart from the ids of ordinary bills
                 // in the same column.
                 t.payment("customer_payments", 1200, QStringLiteral("UPI"), QStringLiteral("2026-12-15"),
                           -(sale + 2000000000));
             },
             {{QStringLiteral("Customer Receipt"), QStringLiteral("IN"), 1200, QStringLiteral("UPI")}},
             {0, 0, 120000, 0},
             {0, 120000}},
            {"cash to bank transfer",
             [](T &t) { t.journal(QStringLiteral("Cash to Bank"), 500); },
             {{QStringLiteral("Cash to Bank"), QStringLiteral("OUT"), 500, QStringLiteral("Cash")},
              {QStringLiteral("Cash to Bank"), QStringLiteral("IN"), 500, QStringLiteral("Bank")}},
             {0, 50000, 50000, 0},
             {-50000, 50000}},
            {"older bills explained by themselves and by their payment history",
             [](T &t) {
                 // The bill records 1000 received and one receipt explains 300 of it in UPI, so
                 // the unexplained 700 is listed as a cash receipt of its own.
                 const qint64 plain = t.addBill(QStringLiteral("BILL-1"), t.customer, 1000, 1000);
                 t.payment("customer_payments", 300, QStringLiteral("UPI"), QStringLiteral("2026-05-03"), plain);
                 // Here the payment history explains 200 and 250 of the 500 received, which leaves
                 // 50 in cash. Together with BILL-1, cash in is 700 + 250 + 50 = 1000 and digital
                 // in is 300 + 200 = 500.
                 const qint64 history = t.addBill(QStringLiteral("BILL-2"), t.customer, 500, 500);
                 // A cancelled bill adds nothing, although it records 900 received.
                 t.addBill(QStringLiteral("BILL-3"), t.customer, 900, 900, QStringLiteral("Cancelled"));
                 // The case creates this table itself, so the store is tried both with it and
                 // without it. The fixed ids 1 and 2 mean the setup can run only once until the
                 // table is dropped.
                 execute(*t.db, QStringLiteral("CREATE TABLE IF NOT EXISTS payment_history (id INTEGER PRIMARY KEY, "
                                               "bill_id INTEGER, payment_amount REAL, payment_date TEXT, "
                                               "payment_mode TEXT)"));
                 execute(*t.db,
                         QStringLiteral("INSERT INTO payment_history VALUES (1, ?, 200, '2026-05-01', 'UPI'), "
                                        "(2, ?, 250, '2026-05-04', 'Cash')"),
                         {history, history});
             },
             {{QStringLiteral("Customer Receipt"), QStringLiteral("IN"), 250, QStringLiteral("Cash")},
              {QStringLiteral("Customer Receipt"), QStringLiteral("IN"), 300, QStringLiteral("UPI")},
              {QStringLiteral("Customer Receipt"), QStringLiteral("IN"), 50, QStringLiteral("Cash")},
              {QStringLiteral("Customer Receipt"), QStringLiteral("IN"), 700, QStringLiteral("Cash")},
              {QStringLiteral("Customer Receipt"), QStringLiteral("IN"), 200, QStringLiteral("UPI")}},
             {100000, 0, 50000, 0},
             {100000, 50000}},
            {"site fund settled with money back, and a cancelled one",
             [](T &t) {
                 // Issue and return are separate movements with separate modes: 800 leaves cash,
                 // and 300 comes back as UPI on 19 December. The cancelled fund of 900 counts for
                 // neither, and its lower-case status must be recognised too.
                 t.siteFund(800, QStringLiteral("SETTLED"), 300);
                 t.siteFund(900, QStringLiteral("cancelled"));
             },
             {{QStringLiteral("Site Fund Returned"), QStringLiteral("TRANSFER IN"), 300, QStringLiteral("UPI")},
              {QStringLiteral("Site Fund Issued"), QStringLiteral("TRANSFER OUT"), 800, QStringLiteral("Cash")}},
             {0, 80000, 30000, 0},
             {-80000, 30000}},
        };
        return list;
    }
};

TEST_F(AccountMovementCases, EachRecordKindListsCountsAndBalancesAsTheRuleDoes)
{
    for (const RecordCase &c : cases()) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so what the previous one wrote has to go before the next
        // one's figures can hold. A case that writes to a further table needs that table added to
        // the clearing here.
        execute(*db, QStringLiteral("DELETE FROM customer_payments"));
        for (const char *table : {"supplier_payments", "staff_site_funds", "staff_site_fund_expenses", "esavai_bills",
                                  "developer_sales", "account_journal", "bills"})
            execute(*db, QStringLiteral("DELETE FROM ") + QLatin1String(table));
        // Dropped rather than emptied, so the cases that do not create it run with no such table
        // at all.
        execute(*db, QStringLiteral("DROP TABLE IF EXISTS payment_history"));
        c.setup(*this);
        AccountMovementStore movements(*db);
        // The refresh must follow the setup and come before listed(), which only reads. It also
        // has to make the rows of the previous case disappear, since those records have just been
        // deleted.
        movements.refresh(kHead);
        // Compares the order as well as the content, so the newest movement has to come first.
        EXPECT_EQ(listed(), c.rows);
        const AccountMovementStore::Totals totals = movements.periodTotals(kAll, QStringLiteral("All"), kToday);
        EXPECT_EQ(totals.cashIn, c.totals.cashIn);
        EXPECT_EQ(totals.cashOut, c.totals.cashOut);
        EXPECT_EQ(totals.digitalIn, c.totals.digitalIn);
        EXPECT_EQ(totals.digitalOut, c.totals.digitalOut);
        for (const QString &branch : {kAll, kHead}) {
            const AccountMovementStore::Balances balances = movements.balances(branch);
            EXPECT_EQ(balances.cash, c.balances.cash) << branch.toStdString();
            EXPECT_EQ(balances.digital, c.balances.digital) << branch.toStdString();
            const AccountMoneyBalance::Result rule = ruleBalances(branch);
            // The rule answers in decimal money, so it is converted to paise and compared as exact
            // integers.
            EXPECT_EQ(Money::toPaise(rule.cash), balances.cash) << branch.toStdString();
            EXPECT_EQ(Money::toPaise(rule.digital), balances.digital) << branch.toStdString();
        }
    }
}

// Checks the identity that ties the three answers together: opening balance plus money in minus
// money out over all time is the balance, separately for cash and digital and for each branch.
TEST_F(AccountMovementCases, AllRecordsTogetherKeepOpeningPlusInMinusOutEqualToTheBalance)
{
    // Nothing is cleared between setups, so the cases pile up, and mistakes that appear only when
    // record kinds mix can show.
    for (const RecordCase &c : cases())
        c.setup(*this);
    // A fraction and a negative opening are used on purpose for the paise conversion and the sign:
    // 1000.25 becomes 100025 and -300 becomes -30000.
    AccountCashFlowStore(*db).saveAccountOpeningBalances(kHead, 1000.25, -300);
    AccountCashFlowStore(*db).saveAccountOpeningBalances(kOther, 50, 70);
    payment("customer_payments", 75.5, QStringLiteral("Cash"), QStringLiteral("2026-12-15"), {}, kOther);
    AccountMovementStore movements(*db);
    movements.refresh(kHead);
    for (const QString &branch : {kAll, kHead, kOther}) {
        SCOPED_TRACE(branch.toStdString());
        const QVariantMap opening = AccountCashFlowStore(*db).getAccountOpeningBalances(branch);
        // Period totals leave the opening balances out, even under "All", which is why the opening
        // is added separately below.
        const AccountMovementStore::Totals totals = movements.periodTotals(branch, QStringLiteral("All"), kToday);
        const AccountMovementStore::Balances balances = movements.balances(branch);
        EXPECT_EQ(Money::toPaise(opening.value(QStringLiteral("cash")).toDouble()) + totals.cashIn - totals.cashOut,
                  balances.cash);
        EXPECT_EQ(Money::toPaise(opening.value(QStringLiteral("digital")).toDouble()) + totals.digitalIn -
                      totals.digitalOut,
                  balances.digital);
        const AccountMoneyBalance::Result rule = ruleBalances(branch);
        EXPECT_EQ(Money::toPaise(rule.cash), balances.cash);
        EXPECT_EQ(Money::toPaise(rule.digital), balances.digital);
        // Read straight from the records, without the list: the same money.
        const AccountMovementStore::Balances direct = AccountMovementStore(*db).currentBalances(branch, kHead);
        // The store behind these figures was never refreshed, so the first branch is given in the
        // call itself. It must be the branch the refresh above was given, or the developer sale
        // would land elsewhere.
        EXPECT_EQ(direct.cash, balances.cash);
        EXPECT_EQ(direct.digital, balances.digital);
    }
    // The opening of 50 plus the single receipt of 75.50, in paise.
    EXPECT_EQ(movements.balances(kOther).cash, 5000 + 7550);
    // The developer sale belongs to the first branch only: nothing of it reaches another branch.
    EXPECT_EQ(listed(kOther).size(), 1);
}

// The amounts are powers of two, so each sum tells exactly which receipts a period counted. For
// example, 2200 paise is 2 + 4 + 16, the receipts of 14, 20 and 18 December.
TEST_F(AccountMovementStoreTest, PeriodsCountCalendarDaysAndUnreadableDatesOnlyUnderAll)
{
    payment("customer_payments", 1, QStringLiteral("Cash"), QStringLiteral("2026-12-13"));
    payment("customer_payments", 2, QStringLiteral("Cash"), QStringLiteral("2026-12-14"));
    // Late in the evening of kToday and with a time part: it must still count as today, so the end
    // of a period cannot be compared with the bare day as text.
    payment("customer_payments", 4, QStringLiteral("Cash"), QStringLiteral("2026-12-20T23:30:00.000"));
    // The day after kToday is a Monday and starts the next week. It is outside Today and Week but
    // inside Month and Year, which run to the end of the calendar period and not just to today.
    payment("customer_payments", 8, QStringLiteral("Cash"), QStringLiteral("2026-12-21"));
    // A day-first date must be read as 18 December, which puts it in the week and between the 20th
    // and the 14th in the list.
    payment("customer_payments", 16, QStringLiteral("Cash"), QStringLiteral("18-12-2026"));
    payment("customer_payments", 32, QStringLiteral("Cash"), QStringLiteral("-"));
    payment("customer_payments", 64, QStringLiteral("Cash"), QString(QStringLiteral("")));
    // The same day and month one year earlier, which only "All" may count.
    payment("customer_payments", 128, QStringLiteral("Cash"), QStringLiteral("2025-12-20"));
    AccountMovementStore movements(*db);
    movements.refresh(kHead);

    // Month and Year are both 1 + 2 + 4 + 8 + 16 = 31. "All" adds 32 and 64 with unreadable dates
    // and 128 from the year before, which makes 255.
    const struct {
        const char *period;
        qint64 cashIn;
    } expected[] = {{"Today", 400}, {"Week", 2200}, {"Month", 3100}, {"Year", 3100}, {"All", 25500}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.period);
        EXPECT_EQ(movements.periodTotals(kAll, QString::fromLatin1(e.period), kToday).cashIn, e.cashIn);
    }
    const Rows all = movements.movementPage(kAll, QStringLiteral("All"), kToday, 0, 100);
    QList<double> amounts;
    for (const Row &row : all)
        amounts.append(row.value(QStringLiteral("amount")).toDouble());
    // Newest first; the two unreadable dates last.
    EXPECT_EQ(amounts.mid(0, 6), QList<double>({8, 4, 16, 2, 1, 128}));
    // Compared as a set because rows without a readable date have no defined order between
    // themselves.
    EXPECT_EQ(QSet<double>(amounts.begin() + 6, amounts.end()), QSet<double>({32, 64}));

    // Pages continue where the last one ended.
    const Rows first = movements.movementPage(kAll, QStringLiteral("All"), kToday, 0, 3);
    // The last two arguments are the offset and the page size. Both pages stay within the six
    // dated rows, where the order is fixed, so joining them must give exactly the start of the
    // full list.
    const Rows next = movements.movementPage(kAll, QStringLiteral("All"), kToday, 3, 3);
    EXPECT_EQ(first + next, all.mid(0, 6));
    // The week holds three rows, so a page starting at offset 3 is past the end and must be empty,
    // not an error.
    EXPECT_TRUE(movements.movementPage(kAll, QStringLiteral("Week"), kToday, 3, 10).isEmpty());
}

// The order key of every stored date is the lenient rule's reading of it,
// also where the gathering takes its short way for plain days: impossible,
// zero-year and half-typed days, other forms, zones, blanks and numbers.
TEST_F(AccountMovementStoreTest, EveryStoredDateIsKeyedAsTheLenientRuleReadsIt)
{
    // No expected reading is written beside a date, because AppDate::parse supplies it in the
    // check below. The last two entries are stored as numbers, not text. A new form can be added
    // without changing anything else in the test.
    const QList<QVariant> dates = {QStringLiteral("2026-12-15"),
                                   QStringLiteral("2024-02-29"),
                                   QStringLiteral("2023-02-29"),
                                   QStringLiteral("2026-02-30"),
                                   QStringLiteral("2026-13-01"),
                                   QStringLiteral("2026-00-10"),
                                   QStringLiteral("2026-12-00"),
                                   QStringLiteral("0000-01-01"),
                                   QStringLiteral("0001-01-01"),
                                   QStringLiteral("9999-12-31"),
                                   QStringLiteral("2026-1-05"),
                                   QStringLiteral("+026-12-15"),
                                   QStringLiteral(" 026-12-15"),
                                   QStringLiteral("2026-12-1 "),
                                   QStringLiteral("2026/12/15"),
                                   QStringLiteral("2026-12-15T10:20:30.000"),
                                   QStringLiteral("2026-12-15T10:20:30.5"),
                                   QStringLiteral("2026-12-15T10:20:30.542"),
                                   QStringLiteral("2026-12-15 10:20:30,542"),
                                   QStringLiteral("2026-12-15 23:59:59"),
                                   QStringLiteral("2026-12-15T24:00:00"),
                                   QStringLiteral("2026-12-15T12:60:00"),
                                   QStringLiteral("2026-12-15T12:00:61"),
                                   QStringLiteral("2026-12-15X12:00:00"),
                                   QStringLiteral("2026-12-15T1a:00:00"),
                                   QStringLiteral("2026-02-30T10:00:00"),
                                   QStringLiteral("2026-03-29T01:30:00"),
                                   QStringLiteral("2026-10-25T01:30:00.250"),
                                   QStringLiteral("2026-12-15T23:30:00Z"),
                                   QStringLiteral("15-12-2026"),
                                   QStringLiteral("5/1/2026"),
                                   QStringLiteral(" 2026-12-15 "),
                                   QStringLiteral("abcd-ef-gh"),
                                   QStringLiteral("-"),
                                   QStringLiteral("null"),
                                   QString(QStringLiteral("")),
                                   QVariant(20261215),
                                   QVariant(2026.5)};
    // The index goes into the receipt number, which the list returns as the row's description.
    // That is how each row is matched to its date again, whatever order the list comes in.
    for (qsizetype i = 0; i < dates.size(); ++i) {
        insert(*db, QStringLiteral("customer_payments"),
               map({{"receipt_number", QStringLiteral("D-%1").arg(i)},
                    {"customer_id", customer},
                    {"payment_date", dates.at(i)},
                    {"branch", kHead},
                    {"amount", 1 + i},
                    {"payment_mode", QStringLiteral("Cash")}}));
    }
    // Here and in a zone whose clocks change (a spring gap at 01:00 on 29
    // March 2026 and an autumn overlap at 02:00 on 25 October).
    for (const char *zone : {"", "Europe/London"}) {
        SCOPED_TRACE(zone);
        // Must be set before the refresh and stay in scope through the checks, since both the
        // stored keys and the expected readings are in local time. Each pass gathers again so that
        // the keys belong to the current zone.
        const LocalZone local(zone);
        AccountMovementStore movements(*db);
        movements.refresh(kHead);
        QHash<QString, QVariant> keys;
        for (const Row &row : movements.movementPage(kAll, QStringLiteral("All"), kToday, 0, 1000))
            keys.insert(row.value(QStringLiteral("description")).toString(), row.value(QStringLiteral("sort")));
        // Has to stop the pass if a row is missing. Looking up an absent key gives a null variant,
        // which the check for unreadable dates would accept as correct.
        ASSERT_EQ(keys.size(), dates.size());
        for (qsizetype i = 0; i < dates.size(); ++i) {
            SCOPED_TRACE(dates.at(i).toString().toStdString());
            const std::optional<QDateTime> read = AppDate::parse(dates.at(i));
            const QVariant key = keys.value(QStringLiteral("D-%1").arg(i));
            // A readable date must be keyed as local time with milliseconds, so a stamp in UTC is
            // converted first: in London "2026-12-15T23:30:00Z" stays at 23:30:00.000, as winter
            // time there equals UTC. An unreadable date must have a null key, which puts it at the
            // end of the list.
            if (read)
                EXPECT_EQ(key.toString(), read->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
            else
                EXPECT_TRUE(key.isNull()) << key.toString().toStdString();
        }
    }
}

TEST_F(AccountMovementStoreTest, ExpenseRowsCarryTheirListIdAndCancelledOnesLeave)
{
    ExpenseStore expenses(*db);
    const qint64 kept = expenses.saveExpense(map({{"expense_date", QStringLiteral("2026-12-18")},
                                                  {"branch", kHead},
                                                  {"category", QStringLiteral("Rent")},
                                                  {"description", QStringLiteral("December")},
                                                  {"amount", 2500.5},
                                                  {"payment_mode", QStringLiteral("UPI")}}));
    const qint64 dropped = expenses.saveExpense(map({{"expense_date", QStringLiteral("2026-12-18")},
                                                     {"branch", kHead},
                                                     {"category", QStringLiteral("Food")},
                                                     {"description", QStringLiteral("Tea")},
                                                     {"amount", 40},
                                                     {"payment_mode", QStringLiteral("Cash")}}));
    // Cancelled before the refresh, so the dropped expense must never reach the list or the
    // totals.
    expenses.cancelExpense(dropped);
    AccountMovementStore movements(*db);
    movements.refresh(kHead);
    const Rows rows = movements.movementPage(kHead, QStringLiteral("Month"), kToday, 0, 10);
    // An assertion, because the lines below index the first row.
    ASSERT_EQ(rows.size(), 1);
    // The row carries the id that saveExpense returned, which leads from the list back to the
    // expense record.
    EXPECT_EQ(rows[0].value(QStringLiteral("expense_id")).toLongLong(), kept);
    EXPECT_EQ(rows[0].value(QStringLiteral("description")).toString(), QStringLiteral("December"));
    EXPECT_EQ(movements.periodTotals(kHead, QStringLiteral("Month"), kToday).digitalOut, 250050);
    // Had the cancelled tea been counted, this would be 4000.
    EXPECT_EQ(movements.periodTotals(kHead, QStringLiteral("Month"), kToday).cashOut, 0);
}

// An expense is dated by its day alone. Entered on that day, it lists by the
// moment it was entered among the day's timed receipts, newest first across
// kinds; one entered on a later day for an earlier one keeps its own day.
TEST_F(AccountMovementStoreTest, ExpensesListAmongTheDaysReceiptsByWhenTheyWereEntered)
{
    // Writes the row directly with a chosen created_at, so the moment of entry is fixed. It serves
    // both expense tables, which share these columns.
    const auto expense = [this](const char *table, const char *day, const char *entered, double amount) {
        insert(*db, QString::fromLatin1(table),
               map({{"expense_date", QString::fromLatin1(day)},
                    {"branch", kHead},
                    {"category", QStringLiteral("Food")},
                    {"description", QStringLiteral("Tea")},
                    {"amount", amount},
                    {"payment_mode", QStringLiteral("Cash")},
                    {"created_at", QString::fromLatin1(entered)}}));
    };
    payment("customer_payments", 100, QStringLiteral("Cash"), QStringLiteral("2026-12-18T10:00:00.000"));
    expense("esavai_expenses", "2026-12-18", "2026-12-18T12:00:00.000", 20);
    expense("expenses", "2026-12-18", "2026-12-18T15:30:00.000", 30);
    payment("customer_payments", 400, QStringLiteral("Cash"), QStringLiteral("2026-12-18T16:00:00.000"));
    // Entered on the 18th for the 17th. Since the two days differ, the time of entry must not be
    // used, and the expense sorts as a bare day, below the 09:00 receipt of the 17th.
    expense("expenses", "2026-12-17", "2026-12-18T17:00:00.000", 50);
    // A column's default stamp is in UTC, not the shop's time: the day rules.
    expense("expenses", "2026-12-18", "2026-12-18 23:00:00", 70);
    payment("customer_payments", 600, QStringLiteral("Cash"), QStringLiteral("2026-12-17T09:00:00.000"));
    AccountMovementStore(*db).refresh(kHead);

    const QString receipt = QStringLiteral("Customer Receipt");
    const QString spent = QStringLiteral("Expense • Food");
    const QString in = QStringLiteral("IN");
    const QString out = QStringLiteral("OUT");
    const QString cash = QStringLiteral("Cash");
    // The 18th runs 16:00, 15:30, 12:00, 10:00 and then the 70, which has only its day and so
    // sorts at the start of it. The 17th follows in the same way: the timed 600, then the 50.
    // Expenses of both tables appear under the same type.
    EXPECT_EQ(listed(kHead, QStringLiteral("Month")), (QList<Listed>{{receipt, in, 400, cash},
                                                                     {spent, out, 30, cash},
                                                                     {spent, out, 20, cash},
                                                                     {receipt, in, 100, cash},
                                                                     {spent, out, 70, cash},
                                                                     {receipt, in, 600, cash},
                                                                     {spent, out, 50, cash}}));
    // Their days are kept: the back-dated expense still counts on 17 December.
    const Rows days = db->rawQuery(QStringLiteral("SELECT substr(sort, 1, 10) AS day, amount FROM money_movements "
                                                  "WHERE type = ? ORDER BY amount"),
                                   {spent});
    QStringList dayOf;
    for (const Row &row : days)
        dayOf.append(row.value(QStringLiteral("day")).toString());
    // Ordered by amount, the days belong to 20, 30, 50 and 70. The 50 alone is on the 17th,
    // although it was entered on the 18th.
    EXPECT_EQ(dayOf, (QStringList{QStringLiteral("2026-12-18"), QStringLiteral("2026-12-18"),
                                  QStringLiteral("2026-12-17"), QStringLiteral("2026-12-18")}));
}

// The money the ledger keeps, record by record as each is written, is what
// the plain rules make of every record, and a store reading it on a
// connection of its own answers the rule's balances, over odd rows: refunds,
// cancelled and site-fund records, dates the lenient rule reads or not, rows
// of no branch, receipts added with ids out of order.
TEST_F(AccountMovementCases, TheMoneyKeptRecordByRecordIsWhatEveryRecordMakes)
{
    // The cases come first so that every later change lands on a database that already holds each
    // kind of record.
    for (const RecordCase &c : cases())
        c.setup(*this);
    AccountCashFlowStore(*db).saveAccountOpeningBalances(kHead, 100, 200);
    payment("customer_payments", 30, QStringLiteral("Cash"), QStringLiteral("18-12-2026"));
    payment("customer_payments", 12, QStringLiteral("UPI"), QStringLiteral("2026-12-20T23:30:00Z"));
    payment("customer_payments", 7, QStringLiteral("Cash"), QStringLiteral("-"), {}, QString());
    // Records 600 received with no payment row yet. The first change adds a receipt of 250 against
    // it, which leaves 350 to the bill itself, and a later change raises the recorded 600 to 700.
    const qint64 open = addBill(QStringLiteral("BILL-9"), customer, 900, 600);
    // Done on the writable connection before the second one is opened, because a read-only
    // connection cannot add anything to the database file.
    AccountMovementStore::ensureSources(*db);

    // Kept in a variable declared before the store that refers to it, so the connection is
    // destroyed after the store. It sees what the writing connection has committed.
    const std::unique_ptr<Database> own = Database::open(db->path(), Database::OpenMode::ReadOnly);
    AccountMovementStore kept(*own);
    // Gathers the starting state. The same store then lives through all the changes, so each later
    // refresh has to bring an existing result up to date instead of starting from nothing.
    kept.refresh(kHead);
    ExpenseStore expenses(*db);
    qint64 expense = 0;
    // The changes run in this order and build on each other: the cancellation uses the id set by
    // the save before it, and later ones alter bills and receipts added earlier. Reordering them
    // changes what is tested.
    const QList<std::pair<const char *, std::function<void()>>> changes = {
        {"a receipt against a bill paid on the bill",
         [&] { payment("customer_payments", 250, QStringLiteral("Cash"), QStringLiteral("2026-12-19"), open); }},
        {"a new bill paid on the bill, of no branch",
         [&] {
             const qint64 bill = addBill(QStringLiteral("BILL-10"), customer, 500, 400);
             // A second write to the same bill before any refresh, leaving a blank branch and a
             // slash-separated date, so the ledger must reflect the row's final state and not the
             // one first inserted.
             execute(*db, QStringLiteral("UPDATE bills SET branch = '', payment_date = '19/12/2026' WHERE id = ?"),
                     {bill});
         }},
        {"a refund and a receipt of another branch",
         [&] {
             payment("customer_payments", -80, QStringLiteral(" cash "), QStringLiteral("2026-12-18"));
             payment("customer_payments", 45, QStringLiteral("Card"), QStringLiteral("2026-12-01"), {}, kOther);
         }},
        {"an expense saved",
         [&] {
             expense = expenses.saveExpense(map({{"expense_date", QStringLiteral("2026-12-18")},
                                                 {"branch", kHead},
                                                 {"category", QStringLiteral("Rent")},
                                                 {"description", QStringLiteral("December")},
                                                 {"amount", 1200},
                                                 {"payment_mode", QStringLiteral("UPI")}}));
         }},
        {"the expense cancelled", [&] { expenses.cancelExpense(expense); }},
        {"a bill's recorded receipt changed",
         [&] { execute(*db, QStringLiteral("UPDATE bills SET received_amount = 700 WHERE id = ?"), {open}); }},
        {"a receipt deleted", [&] { execute(*db, QStringLiteral("DELETE FROM customer_payments WHERE amount = 30")); }},
        {"a receipt added into the gap below the highest id",
         [&] {
             // Takes the lowest receipt id, removes that row and later adds another under the same
             // id. The new row is then below the highest id, so a reader that looked only for ids
             // above the last one seen would miss it.
             const qint64 gap = db->scalar(QStringLiteral("SELECT MIN(id) FROM customer_payments")).toLongLong();
             execute(*db, QStringLiteral("DELETE FROM customer_payments WHERE id = ?"), {gap});
             // Makes the store take in the deletion on its own. Without this refresh, removal and
             // insertion would reach it as one change, and the case of a row appearing in a gap
             // would not be tested.
             kept.refresh(kHead);
             insert(*db, QStringLiteral("customer_payments"),
                    map({{"id", gap},
                         {"receipt_number", QStringLiteral("GAP-1")},
                         {"customer_id", customer},
                         {"payment_date", QStringLiteral("2026-12-17")},
                         {"branch", kHead},
                         {"amount", 66},
                         {"payment_mode", QStringLiteral("Cash")}}));
         }},
        {"supplier payments, one out of a site fund",
         [&] {
             payment("supplier_payments", 300, QStringLiteral("Site Fund"));
             payment("supplier_payments", -20, QStringLiteral("Cash"));
         }},
        {"a journal entry and a developer sale's later receipt",
         [&] {
             journal(QStringLiteral("Bank to Cash"), 75.25);
             // The case table adds the only developer sale here, so the lowest id finds it. The
             // receipt below is a second one linked to that sale, on top of the 1200 from its
             // setup.
             const qint64 sale = db->scalar(QStringLiteral("SELECT MIN(id) FROM developer_sales")).toLongLong();
             payment("customer_payments", 300, QStringLiteral("Cash"), QStringLiteral("2026-12-19"),
                     -(sale + 2000000000));
         }},
        {"a site fund settled and a counter bill cancelled",
         [&] {
             // There is no WHERE clause, so every fund changes, the open and the cancelled one
             // included: all become settled with 90 returned. The cancelled fund of 900 therefore
             // starts to count.
             execute(*db, QStringLiteral("UPDATE staff_site_funds SET fund_status = 'SETTLED', returned_amount = 90"));
             execute(*db, QStringLiteral("UPDATE esavai_bills SET bill_status = 'CANCELLED'"));
         }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        // The change was written on the other connection, so the store must refresh before its
        // balances can be compared.
        kept.refresh(kHead);
        // What the ledger kept by record is what the plain rules make of
        // every record.
        const QStringList differences =
            db->transaction([](Transaction &txn) { return MoneyLedgerCheck::differences(txn); });
        // The check runs inside a transaction on the writing connection and returns one text for
        // each mismatch. They are joined into the failure message, so a failing change shows what
        // differs.
        EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
        // The ledger check and this loop complement each other: the first tests the stored money,
        // the second the balances answered on the read-only connection, for each branch and for
        // all of them together.
        for (const QString &branch : {kAll, kHead, kOther}) {
            const AccountMoneyBalance::Result rule = ruleBalances(branch);
            EXPECT_EQ(Money::toPaise(rule.cash), kept.balances(branch).cash) << branch.toStdString();
            EXPECT_EQ(Money::toPaise(rule.digital), kept.balances(branch).digital) << branch.toStdString();
        }
    }
}
