// Measures the business rules that work over rows already read, on the
// five-year data set: the dashboard snapshot over every bill, receipt, job
// card and product; the cash and digital balance with 1,000 developer sales
// beside every receipt; and the account summary of every customer. Reading
// the rows is not part of the figures.
//
// Usage: bench_rules [folder] [--runs N]   (run generate_dataset first)
#include "bench_common.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/customers/customer_account_rows_store.h"
#include "database/dashboard/dashboard_rows_store.h"
#include "database/database_helper.h"
#include "database/sales/sales_store.h"
#include "models/accounts/account_money_balance.h"
#include "models/customers/customer.h"
#include "models/customers/customer_account_positions.h"
#include "models/customers/customer_account_summary.h"
#include "models/dashboard/business_dashboard_snapshot.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <cstdio>
#include <tuple>
#include <vector>

using namespace erp;

namespace {

// Runs the query and copies its rows into the list of maps that fromRows, AccountMoneyBalance and
// CustomerAccountSummary are given below. The copy is made here, before a timed section starts, so
// no figure includes it.
QList<QVariantMap> rows(Database &db, const QString &sql)
{
    const Rows read = db.rawQuery(sql);
    return QList<QVariantMap>(read.cbegin(), read.cend());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 5);
    // The folder is settled before benchDataSet looks for the data and before the helper is asked
    // for its database. An empty path ends the program with exit code 1 before a database is
    // touched.
    useBenchFolder(argc, argv);
    const QString path = benchDataSet();
    if (path.isEmpty())
        return 1;
    Database &db = DatabaseHelper::instance().database();

    // The columns the rules read.
    const QList<QVariantMap> bills = rows(
        db, QStringLiteral("SELECT id, bill_number, bill_type, bill_date, customer_id, customer_name, grand_total, "
                           "advance_paid, received_amount, balance_amount, payment_status, payment_mode, "
                           "payment_date, bill_status, branch, financial_year FROM bills"));
    const QList<QVariantMap> payments = rows(
        db, QStringLiteral("SELECT id, receipt_number, customer_id, bill_id, payment_date, branch, financial_year, "
                           "amount, payment_mode FROM customer_payments"));
    const QList<QVariantMap> jobCards =
        rows(db, QStringLiteral("SELECT id, job_card_number, customer_name, job_status, delivery_date "
                                "FROM service_job_cards"));
    const QList<QVariantMap> products = rows(db, QStringLiteral("SELECT id, name, stock, minimum_stock FROM products"));
    const QList<QVariantMap> customers = rows(db, QStringLiteral("SELECT * FROM customers ORDER BY id DESC"));
    // The bills as the bill list gives them, with their return figures, for
    // the account summaries.
    const Rows listedBills = SalesStore(db).getBills();
    // The newest bill date stands in for today, so the figures do not depend on the day the bench
    // runs. Taking ten characters drops a time part: 2026-03-31T00:00:00 becomes 2026-03-31.
    // Without bills MAX gives null and the date is invalid.
    const QDate newest = QDate::fromString(
        db.scalar(QStringLiteral("SELECT MAX(bill_date) FROM bills")).toString().left(10), Qt::ISODate);
    std::printf("Rows: %lld bills, %lld receipts, %lld job cards, %lld products, %lld customers\n",
                static_cast<long long>(bills.size()), static_cast<long long>(payments.size()),
                static_cast<long long>(jobCards.size()), static_cast<long long>(products.size()),
                static_cast<long long>(customers.size()));

    // 1. Dashboard snapshot over everything.
    std::vector<double> snapshot;
    // Declared outside the timed lambda because the last run's result is printed afterwards. The
    // table run further down assigns the same variable, so print it before that loop starts.
    BusinessDashboardSnapshot shown;
    for (int run = 0; run < runs; ++run) {
        // The lambda holds just the call to the rule. Printing or reading rows inside it would be
        // added to the reported time.
        snapshot.push_back(benchMillis([&] {
            shown = BusinessDashboardSnapshot::fromRows(bills, QStringLiteral("All Branches"), jobCards, payments,
                                                        products, newest);
        }));
    }
    std::printf("Snapshot %s: sales %.2f, collections %.2f, active job cards %d\n",
                qPrintable(newest.toString(QStringLiteral("yyyy-MM"))), shown.monthSales, shown.monthCollections,
                shown.activeJobCards);
    benchReport("BusinessDashboardSnapshot::fromRows (maps)", snapshot);

    // The same over tables read by column.
    const DashboardRowsStore tables(db);
    RowTable billTable, jobTable, paymentTable, productTable;
    // Read and timed once, apart from the runs below, so that the fromTables figure covers the
    // rule alone, as the fromRows figure does.
    const double tableRead = benchMillis([&] {
        billTable = tables.bills();
        jobTable = tables.jobCards();
        paymentTable = tables.payments();
        productTable = tables.products();
    });
    std::printf("(reading the four tables by column: %.0f ms)\n", tableRead);
    std::vector<double> typedSnapshot;
    // Branch and date are the same as in the map loop, which leaves the form of the rows as the
    // intended difference. The two printed snapshot lines can be held against each other to see
    // whether both forms agree.
    for (int run = 0; run < runs; ++run) {
        typedSnapshot.push_back(benchMillis([&] {
            shown = BusinessDashboardSnapshot::fromTables(billTable, QStringLiteral("All Branches"), jobTable,
                                                          paymentTable, productTable, newest);
        }));
    }
    std::printf("Snapshot over tables: sales %.2f, collections %.2f, active job cards %d\n", shown.monthSales,
                shown.monthCollections, shown.activeJobCards);
    benchReport("BusinessDashboardSnapshot::fromTables", typedSnapshot);

    // 2. Cash and digital balance: every receipt, plus 1,000 developer sales
    // with two later receipts each under their pseudo bill ids.
    QList<QVariantMap> developerSales;
    // Starts as a copy, so payments itself stays as read and still serves the customer summaries
    // later. The developer receipts are appended behind it, beginning at index payments.size(),
    // and the cash-flow loop further down relies on that position.
    QList<QVariantMap> withDeveloperReceipts = payments;
    for (int i = 1; i <= 1000; ++i) {
        // Odd numbers are paid in cash and even ones by UPI: sale 1 is 5001.00 in cash, sale 2 is
        // 5002.00 by UPI. Over 1,000 sales that makes 2,750,000 received in cash and 2,750,500 by
        // UPI.
        developerSales.append({{QStringLiteral("id"), i},
                               {QStringLiteral("branch"), QStringLiteral("Head Office")},
                               {QStringLiteral("payment_mode"), i % 2 ? QStringLiteral("Cash") : QStringLiteral("UPI")},
                               {QStringLiteral("received_amount"), 5000.0 + i},
                               {QStringLiteral("sale_status"), QStringLiteral("ACTIVE")}});
        for (int r = 0; r < 2; ++r) {
            // The bill id is the negative of the sale id plus 2,000,000,000, so sale 1 gives
            // -2000000001 and sale 1000 gives -2000001000. Two receipts of 1,000.00 per sale add
            // 2,000 rows worth 2,000,000 in cash. They carry no customer id, which is why the
            // grouping by customer below uses payments instead of this list.
            withDeveloperReceipts.append({{QStringLiteral("bill_id"), -(qint64(i) + 2000000000LL)},
                                          {QStringLiteral("amount"), 1000.0},
                                          {QStringLiteral("branch"), QStringLiteral("Head Office")},
                                          {QStringLiteral("payment_mode"), QStringLiteral("Cash")}});
        }
    }
    std::vector<double> balance;
    AccountMoneyBalance::Result money;
    for (int run = 0; run < runs; ++run) {
        balance.push_back(benchMillis([&] {
            // The other inputs are passed empty, so the measured work comes from the receipts and
            // the developer sales.
            money = AccountMoneyBalance::calculate({}, QStringLiteral("All Branches"), withDeveloperReceipts,
                                                   developerSales, {}, {}, {}, {}, {}, {}, {}, {}, {});
        }));
    }
    std::printf("Balance: cash %.2f, digital %.2f\n", money.cash, money.digital);
    benchReport("AccountMoneyBalance, 1,000 developer sales (maps)", balance);

    // The same over the customer cash flow as its store reads it, by column
    // (every receipt, the derived bill receipts and the refunds), with the
    // same developer receipts added.
    std::vector<CustomerCashFlowRow> cashFlow = AccountCashFlowStore(db).getCustomerCashFlowPayments();
    // Starting at payments.size() takes just the 2,000 developer receipts, because the store has
    // already read the customer receipts itself. Starting at 0 would put those receipts in twice.
    for (qsizetype i = payments.size(); i < withDeveloperReceipts.size(); ++i)
        cashFlow.push_back(CustomerCashFlowRow::fromMap(withDeveloperReceipts.at(i)));
    std::vector<double> typedBalance;
    for (int run = 0; run < runs; ++run) {
        typedBalance.push_back(benchMillis([&] {
            // The row type of the third argument selects the typed form of the calculation. Its
            // totals need not equal those of the map run, since the store's rows also hold the
            // derived bill receipts and the refunds.
            money = AccountMoneyBalance::calculate({}, QStringLiteral("All Branches"), cashFlow, developerSales, {}, {},
                                                   {}, {}, {}, {}, {}, {}, {});
        }));
    }
    std::printf("Balance over %lld cash-flow rows: cash %.2f, digital %.2f\n", static_cast<long long>(cashFlow.size()),
                money.cash, money.digital);
    benchReport("AccountMoneyBalance, 1,000 developer sales (rows)", typedBalance);

    // 3. The account summary of every customer, from rows grouped by customer
    // (the grouping is the caller's read, not part of the figure).
    QHash<qint64, QList<QVariantMap>> billsOf;
    QHash<qint64, QList<QVariantMap>> paymentsOf;
    // Groups the listed bills, not the plain bills read first, because the summaries need the
    // return figures. A bill with a null customer id converts to 0 and lands in the list under key
    // 0.
    for (const QVariantMap &bill : listedBills)
        billsOf[bill.value(QStringLiteral("customer_id")).toLongLong()].append(bill);
    for (const QVariantMap &payment : payments)
        paymentsOf[payment.value(QStringLiteral("customer_id")).toLongLong()].append(payment);
    std::vector<std::pair<qint64, Customer>> accounts;
    // The customers are built once, ahead of the timing, and keep the order of the query. Their
    // ids are the keys by which the two hashes are looked up.
    for (const QVariantMap &row : customers)
        accounts.emplace_back(row.value(QStringLiteral("id")).toLongLong(), Customer::fromMap(row));
    // Noon on the newest bill date serves as the present moment for both the summaries and the
    // positions, which keeps their due-day figures repeatable.
    const QDateTime today(newest, QTime(12, 0));
    std::vector<double> summaries;
    double closing = 0;
    int dueBills = 0;
    for (int run = 0; run < runs; ++run) {
        summaries.push_back(benchMillis([&] {
            // The totals start again in each run, so what is printed belongs to a single pass.
            // Without the reset, five runs would print five times the closing balance.
            closing = 0;
            dueBills = 0;
            for (const auto &[id, customer] : accounts) {
                // value() answers an empty list for a customer without bills or receipts and adds
                // nothing to the hash, whereas operator[] would insert an entry while the clock
                // runs. The returned list is implicitly shared, so its rows are not copied.
                const CustomerAccountSummary summary =
                    CustomerAccountSummary::calculate(billsOf.value(id), customer, paymentsOf.value(id));
                closing += summary.closingBalance();
                dueBills += summary.dueBillCount();
                // The answer is dropped on purpose: the call is here so that its cost is part of
                // the figure.
                summary.oldestDueDays(today);
            }
        }));
    }
    std::printf("Customers: closing balances %.2f, due bills %d\n", closing, dueBills);
    benchReport("CustomerAccountSummary, every customer", summaries);

    // The same figures for every customer at once, over rows read by column.
    CustomerAccountRowsStore::Read accountRows;
    const double accountRead = benchMillis([&] { accountRows = CustomerAccountRowsStore(db).read(); });
    std::vector<double> positionTimes;
    std::vector<CustomerAccountPositions::Position> positions;
    for (int run = 0; run < runs; ++run) {
        positionTimes.push_back(benchMillis([&] {
            // One call works out all the accounts together, where the loop above calls the rule
            // once per customer. The store's read is timed separately and shown in the printed
            // line.
            positions = CustomerAccountPositions::calculate(accountRows.accounts, accountRows.bills,
                                                            accountRows.payments, today);
        }));
    }
    double positionClosing = 0;
    int positionDue = 0;
    // Added up after the timed runs, so that the sums can be compared with the closing balances
    // and due bills printed for the summaries.
    for (const CustomerAccountPositions::Position &position : positions) {
        positionClosing += position.closingBalance;
        positionDue += position.dueBillCount;
    }
    std::printf("Customers (positions, read by column in %.0f ms): closing balances %.2f, due bills %d\n", accountRead,
                positionClosing, positionDue);
    benchReport("CustomerAccountPositions, every customer (target <= 200)", positionTimes);

    // The same, from rows laid out as a per-customer read leaves them (each
    // customer's rows built together), as the ledger screens read them.
    auto rebuilt = [](const QList<QVariantMap> &list) {
        // Copying a QVariantMap the usual way shares its storage, which would leave the rows where
        // the first read put them. Building the maps entry by entry allocates them anew, close
        // together per customer.
        QList<QVariantMap> copy;
        copy.reserve(list.size());
        for (const QVariantMap &row : list) {
            QVariantMap fresh;
            // The key is made from its characters and length, which forces a new string instead of
            // a shared one. A map is walked in ascending key order, so the end is the right place
            // for the next entry and the hint spares a search.
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                fresh.insert(fresh.cend(), QString(it.key().constData(), it.key().size()), it.value());
            copy.append(fresh);
        }
        return copy;
    };
    std::vector<std::tuple<Customer, QList<QVariantMap>, QList<QVariantMap>>> perCustomer;
    perCustomer.reserve(accounts.size());
    // The rebuilding happens before the timed loop, so the figure for own rows holds the rule and
    // no copying.
    for (const auto &[id, customer] : accounts)
        perCustomer.emplace_back(customer, rebuilt(billsOf.value(id)), rebuilt(paymentsOf.value(id)));
    std::vector<double> local;
    for (int run = 0; run < runs; ++run) {
        local.push_back(benchMillis([&] {
            // These two are shared with the earlier summary runs and still hold their totals, so
            // they are cleared before adding.
            closing = 0;
            dueBills = 0;
            for (const auto &[customer, ownBills, ownPayments] : perCustomer) {
                const CustomerAccountSummary summary =
                    CustomerAccountSummary::calculate(ownBills, customer, ownPayments);
                closing += summary.closingBalance();
                dueBills += summary.dueBillCount();
                summary.oldestDueDays(today);
            }
        }));
    }
    // The floor under any rule over these rows: reading the status and total
    // of every bill and the amount of every receipt, nothing else.
    std::vector<double> floor;
    // Adds up over the runs and is never reset, so the checksum grows with the run count. Printing
    // it keeps the reads from being optimized away as unused work.
    double sink = 0;
    for (int run = 0; run < runs; ++run) {
        floor.push_back(benchMillis([&] {
            for (const auto &[customer, ownBills, ownPayments] : perCustomer) {
                // The length of the status is added so that its text has to be fetched: a bill of
                // 1000.00 with status ACTIVE adds 1006.
                for (const QVariantMap &bill : ownBills)
                    sink += bill.value(QStringLiteral("grand_total")).toDouble() +
                            double(bill.value(QStringLiteral("bill_status")).toString().size());
                for (const QVariantMap &payment : ownPayments)
                    sink += payment.value(QStringLiteral("amount")).toDouble();
            }
        }));
    }
    std::printf("Customers (rows read per customer): closing balances %.2f, due bills %d\n", closing, dueBills);
    benchReport("CustomerAccountSummary, every customer (own rows)", local);
    std::printf("(checksum %.0f)\n", sink);
    benchReport("  floor: 3 fields of each bill, 1 of each receipt", floor);
    return 0;
}
