#include "database/accounts/money_movement_rules.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_sort_key.h"
#include "database/accounts/expense_store.h"
#include "database/returns/return_store.h"
#include "models/customers/customer_receipt_view.h"
#include "utils/row_value.h"

#include <vector>

namespace erp {

namespace {

using Unit = MoneyMovementRules::Unit;

constexpr const char *kSortFunction = "account_sort_key";

QString paise(const QString &column)
{
    return QStringLiteral("CAST(ROUND(COALESCE(%1, 0) * 100) AS INTEGER)").arg(column);
}

QString isCash(const QString &column)
{
    return QStringLiteral("(LOWER(TRIM(COALESCE(%1, ''), ' ' || char(9) || char(10) || char(13))) = 'cash')")
        .arg(column);
}

QString statusIs(const QString &column, const char *status)
{
    return QStringLiteral("(UPPER(TRIM(COALESCE(%1, ''))) = '%2')").arg(column, QLatin1String(status));
}

QString nonBlank(const QString &column)
{
    return QStringLiteral("TRIM(COALESCE(%1, '')) <> ''").arg(column);
}

// " AND ..." keeping the source rows whose `id` the pending marks list under
// `table`; nothing when every row is derived.
QString markedOnly(bool marked, const QString &table, const QString &id)
{
    if (!marked)
        return {};
    return QStringLiteral(" AND (%1) IN (SELECT id FROM money_ledger_pending WHERE tbl = '%2')").arg(id, table);
}

// Payments of one party kind, stored and derived alike: receipts in, refunds
// out for customers, the other way round for suppliers. `source` has the
// columns of a payment row and src, the record the row stands for.
QString paymentRows(const QString &source, bool customer)
{
    const QString refundType =
        customer ? QStringLiteral("Customer Refund") : QStringLiteral("Supplier Refund Received");
    const QString plainType = customer ? QStringLiteral("Customer Receipt") : QStringLiteral("Supplier Payment");
    const QString refundText = customer ? QStringLiteral("Customer Refund") : QStringLiteral("Supplier Refund");
    const QString plainText = customer ? QStringLiteral("Customer Payment") : QStringLiteral("Supplier Payment");
    const QString in = customer ? QStringLiteral("p > 0") : QStringLiteral("p < 0");
    const QString sql = QStringLiteral(
        "SELECT payment_date, CASE WHEN amt < 0 THEN '%1' ELSE '%2' END, "
        "CASE WHEN (amt < 0) = %3 THEN 'IN' ELSE 'OUT' END, "
        "CASE WHEN %4 THEN reference_number WHEN %5 THEN receipt_number "
        "WHEN amt < 0 THEN '%6' ELSE '%7' END, COALESCE(payment_mode, ''), branch, COALESCE(branch, ''), ABS(amt), "
        "1, %8, CASE WHEN %9 THEN ABS(p) ELSE 0 END, CASE WHEN %9 THEN 0 ELSE ABS(p) END, NULL, src "
        "FROM (SELECT *, COALESCE(amount, 0) + 0.0 AS amt, %10 AS p FROM %11) ");
    QString built = sql.arg(refundType, plainType, customer ? QStringLiteral("0") : QStringLiteral("1"),
                            nonBlank(QStringLiteral("reference_number")), nonBlank(QStringLiteral("receipt_number")),
                            refundText, plainText, isCash(QStringLiteral("payment_mode")), in)
                        .arg(paise(QStringLiteral("amount")), source);
    if (!customer)
        built += QStringLiteral("WHERE LOWER(TRIM(COALESCE(payment_mode, ''))) <> 'site fund'");
    return built;
}

// The list's expense rows: ordinary, E-Sevai counter and site-fund entries.
// Site-fund entries are listed but counted nowhere: their fund counts.
// Counted entries come from a source with src, the row's own rowid.
// `entered` (the moment the row was entered, or NULL) follows last, for
// insertRows.
QString expenseRows(const QString &source, const QString &idExpression, bool counted, const QString &entered)
{
    return QStringLiteral("SELECT expense_date, 'Expense • ' || COALESCE(category, 'Other'), 'OUT', "
                          "COALESCE(description, ''), %1, branch, COALESCE(branch, ''), "
                          "COALESCE(amount, 0) + 0.0, 1, %2, 0, %3, %4%6, %7 FROM %5")
        .arg(counted ? QStringLiteral("COALESCE(payment_mode, '')") : QStringLiteral("'Site Fund'"),
             counted ? isCash(QStringLiteral("payment_mode")) : QStringLiteral("0"),
             counted ? paise(QStringLiteral("amount")) : QStringLiteral("0"), idExpression, source,
             counted ? QStringLiteral(", src") : QString(), entered);
}

// The column that holds when a row of `table` was entered; NULL in files
// whose table never kept it.
QString enteredColumn(const SqlReader &db, const QString &table, const QString &prefix = QString())
{
    return db.columnSet(table).contains(QStringLiteral("created_at")) ? prefix + QStringLiteral("created_at")
                                                                      : QStringLiteral("NULL");
}

const QString kNames = QStringLiteral("date, type, direction, description, mode, branch, shown_branch, amount, "
                                      "listed, cash, in_paise, out_paise, expense_id");

// Adds the rows of `select` (columns kNames, then src when `withSource`,
// then the moment the record was entered when `withEntered`) to `target` as
// rows of `unit`. A record dated by its day alone would key at midnight,
// below every timed movement of that day; entered on that very day, it keys
// at the moment it was entered, so the list stays newest first across kinds.
// Only the program's own local stamps ("yyyy-MM-ddTHH:mm:ss.zzz") count: a
// column's default stamp is in UTC, not the shop's time.
void insertRows(SqlExecutor &db, const QString &target, Unit unit, const QString &select, const QVariantList &args = {},
                bool withSource = false, bool withEntered = false)
{
    const QString key = QLatin1String(kSortFunction);
    const QString sort =
        withEntered ? QStringLiteral("CASE WHEN typeof(date) = 'text' AND length(date) = 10 AND typeof(entered) = "
                                     "'text' AND substr(entered, 11, 1) = 'T' AND substr(%1(entered), 1, 10) = date "
                                     "THEN %1(entered) ELSE %1(date) END")
                          .arg(key)
                    : key + QStringLiteral("(date)");
    db.execute(QStringLiteral("WITH m (%1%2%8) AS (%3) INSERT INTO %7 (unit, src, sort, %1) "
                              "SELECT %4, %5, %6, %1 FROM m")
                   .arg(kNames, withSource ? QStringLiteral(", src") : QString(), select,
                        QString::number(static_cast<int>(unit)),
                        withSource ? QStringLiteral("src") : QStringLiteral("0"), sort, target,
                        withEntered ? QStringLiteral(", entered") : QString()),
               args);
}

// The rows of `table`, or only its marked ones, with the rowid as src.
QString rowsOf(const char *table, bool marked)
{
    const QString name = QString::fromLatin1(table);
    return QStringLiteral("(SELECT rowid AS src, * FROM %1 WHERE 1%2)")
        .arg(name, markedOnly(marked, name, QStringLiteral("rowid")));
}

// Derived payment rows waiting to be made movement rows, by kind.
void clearExtra(SqlExecutor &db, Unit unit)
{
    db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS money_payment_extra (unit INTEGER, src INTEGER, "
                              "receipt_number, reference_number, payment_date, branch, amount, payment_mode)"));
    db.execute(QStringLiteral("DELETE FROM temp.money_payment_extra WHERE unit = ?"), {static_cast<int>(unit)});
}

void addExtra(SqlExecutor &db, Unit unit, const QVariantList &values)
{
    QVariantList args{static_cast<int>(unit)};
    args += values;
    db.execute(QStringLiteral("INSERT INTO temp.money_payment_extra (unit, src, receipt_number, reference_number, "
                              "payment_date, branch, amount, payment_mode) VALUES (?, 0, ?, ?, ?, ?, ?, ?)"),
               args);
}

QString extraSource(Unit unit)
{
    return QStringLiteral("(SELECT src, receipt_number, reference_number, payment_date, branch, amount, payment_mode "
                          "FROM temp.money_payment_extra WHERE unit = %1)")
        .arg(static_cast<int>(unit));
}

// Refunds of posted returns, as payments of their party kind.
void deriveRefunds(SqlExecutor &db, const QString &target, Unit unit)
{
    clearExtra(db, unit);
    const bool customer = unit == MoneyMovementRules::CustomerRefunds;
    const ReturnStore returns(db);
    for (const Row &refund : returns.refundPayments(customer ? ReturnKind::sale : ReturnKind::purchase)) {
        addExtra(db, unit,
                 {refund.value(QStringLiteral("receipt_number")), refund.value(QStringLiteral("reference_number")),
                  refund.value(QStringLiteral("payment_date")), refund.value(QStringLiteral("branch")),
                  RowValue::real(refund, QStringLiteral("amount")), refund.value(QStringLiteral("payment_mode"))});
    }
    insertRows(db, target, unit, paymentRows(extraSource(unit), customer), {}, true);
    clearExtra(db, unit);
}

const QString kReceived = QStringLiteral("MAX(COALESCE(b.advance_paid, 0), COALESCE(b.received_amount, 0))");
const QString kHistoryBills =
    QStringLiteral(" b.id IN (SELECT bill_id FROM payment_history WHERE COALESCE(payment_amount, 0) > 0)");

// Bills whose recorded receipt exceeds their receipt rows, with that part;
// `marked` limits them to the marked bills.
QString uncoveredBills(const QString &columns, bool marked)
{
    const QString bills = QStringLiteral("bills");
    // For every bill, the receipts are read in table order and grouped
    // (faster than through the bill index); for a few, through the index.
    return QStringLiteral(
               "WITH r AS (SELECT bill_id, TOTAL(amount) AS s FROM customer_payments%6 WHERE bill_id IS "
               "NOT NULL%1 GROUP BY bill_id) SELECT %2 FROM bills b LEFT JOIN r ON r.bill_id = b.id WHERE NOT "
               "%3 AND %4 - COALESCE(r.s, 0) > 0.000001%5")
        .arg(markedOnly(marked, bills, QStringLiteral("bill_id")), columns,
             statusIs(QStringLiteral("b.bill_status"), "CANCELLED"), kReceived,
             markedOnly(marked, bills, QStringLiteral("b.id")), marked ? QString() : QStringLiteral(" NOT INDEXED"));
}

// Money older bills show as received without a receipt row, explained once
// per bill (CustomerReceiptView's rule). A bill with no payment history gives
// one row for what its receipts leave unexplained, dated by its payment date
// when that reads as a date, else by its bill date: a busy file holds a
// hundred thousand of them, so they are written in SQL, by bill (src).
void deriveBillMoney(SqlExecutor &db, const QString &target, bool marked)
{
    const QString columns =
        QStringLiteral("b.id AS src, b.bill_number AS receipt_number, b.bill_number AS reference_number, CASE WHEN "
                       "%1(b.payment_date) IS NOT NULL THEN b.payment_date ELSE b.bill_date END AS payment_date, "
                       "b.branch AS branch, %2 - COALESCE(r.s, 0) AS amount, CASE WHEN b.payment_mode IS NULL THEN "
                       "'Cash' ELSE b.payment_mode END AS payment_mode")
            .arg(QLatin1String(kSortFunction), kReceived);
    QString source = uncoveredBills(columns, marked);
    if (db.tableExists(QStringLiteral("payment_history")))
        source += QStringLiteral(" AND NOT") + kHistoryBills;
    insertRows(db, target, MoneyMovementRules::BillMoney,
               paymentRows(QStringLiteral("(") + source + QStringLiteral(")"), true), {}, true);
}

// Bills with payment history rows are explained row by row by the rule itself.
void deriveBillHistory(SqlExecutor &db, const QString &target)
{
    const Unit unit = MoneyMovementRules::BillHistory;
    if (!db.tableExists(QStringLiteral("payment_history")))
        return;
    const QString columns = QStringLiteral("b.id, b.bill_status, %1 AS received, b.customer_id, b.branch, "
                                           "b.financial_year, b.bill_number, b.payment_date, b.payment_mode, "
                                           "b.bill_date, COALESCE(r.s, 0) AS receipted")
                                .arg(kReceived);
    const Rows bills = db.rawQuery(uncoveredBills(columns, false) + QStringLiteral(" AND") + kHistoryBills);
    if (bills.isEmpty())
        return;
    std::vector<CustomerReceiptView::Bill> read;
    CustomerReceiptView::ReceiptSums receipted;
    QStringList ids;
    for (const Row &row : bills) {
        CustomerReceiptView::Bill bill = CustomerReceiptView::Bill::fromMap(row);
        bill.received = RowValue::real(row, QStringLiteral("received"));
        receipted.add(bill.id, RowValue::real(row, QStringLiteral("receipted")));
        ids << QString::number(bill.id);
        read.push_back(std::move(bill));
    }
    CustomerReceiptView::HistoryByBill history;
    // Ids are the bills' own integers, written by the code.
    const Rows rows = db.rawQuery(
        QStringLiteral("SELECT id, bill_id, payment_amount, payment_date, payment_mode FROM payment_history "
                       "WHERE bill_id IN (%1)")
            .arg(ids.join(QLatin1Char(','))));
    for (const Row &row : rows) {
        CustomerReceiptView::addHistory(
            history, RowValue::integer(row, QStringLiteral("bill_id")),
            {RowValue::integer(row, QStringLiteral("id")), RowValue::real(row, QStringLiteral("payment_amount")),
             row.value(QStringLiteral("payment_date")), row.value(QStringLiteral("payment_mode"))});
    }
    clearExtra(db, unit);
    CustomerReceiptView::derive(receipted, read, history, [&db, unit](CustomerCashFlowRow &&row) {
        addExtra(db, unit,
                 {row.receiptNumber, row.referenceNumber, row.paymentDate, row.branch, row.amount, row.paymentMode});
    });
    insertRows(db, target, unit, paymentRows(extraSource(unit), true), {}, true);
    clearExtra(db, unit);
}

// Stored payments of one party kind.
void derivePayments(SqlExecutor &db, const QString &target, Unit unit, bool marked)
{
    const bool customer = unit == MoneyMovementRules::CustomerReceipts;
    const QString table = customer ? QStringLiteral("customer_payments") : QStringLiteral("supplier_payments");
    const QString source = QStringLiteral("(SELECT rowid AS src, receipt_number, reference_number, payment_date, "
                                          "branch, amount, payment_mode FROM %1 WHERE 1%2)")
                               .arg(table, markedOnly(marked, table, QStringLiteral("rowid")));
    insertRows(db, target, unit, paymentRows(source, customer), {}, true);
}

// The expenses of the office, the counter and the staff's site funds.
void deriveExpenses(SqlExecutor &db, const QString &target, Unit unit, bool marked)
{
    const QString notCancelled = QStringLiteral("WHERE NOT ") + statusIs(QStringLiteral("expense_status"), "CANCELLED");
    if (unit == MoneyMovementRules::Expenses) {
        insertRows(db, target, unit,
                   expenseRows(rowsOf("expenses", marked) + QStringLiteral(" ") + notCancelled, QStringLiteral("id"),
                               true, enteredColumn(db, QStringLiteral("expenses"))),
                   {}, true, true);
        return;
    }
    if (unit == MoneyMovementRules::CounterExpenses) {
        insertRows(db, target, unit,
                   expenseRows(rowsOf("esavai_expenses", marked) + QStringLiteral(" ") + notCancelled,
                               QStringLiteral("-(id + 1000000000)"), true,
                               enteredColumn(db, QStringLiteral("esavai_expenses"))),
                   {}, true, true);
        return;
    }
    insertRows(
        db, target, unit,
        expenseRows(QStringLiteral("(SELECT e.id, e.expense_date, e.category, e.description, "
                                   "e.amount, f.branch, %1 AS created_at ")
                            .arg(enteredColumn(db, QStringLiteral("staff_site_fund_expenses"), QStringLiteral("e."))) +
                        ExpenseStore::activeSiteFundEntriesSource() + QStringLiteral(")"),
                    QStringLiteral("-(id + 2000000000)"), false, QStringLiteral("created_at")),
        {}, false, true);
}

// The counter's walk-in receipts and the bank cash it hands out.
void deriveCounter(SqlExecutor &db, const QString &target, Unit unit, bool marked)
{
    const QString billLive = QStringLiteral("NOT ") + statusIs(QStringLiteral("bill_status"), "CANCELLED");
    if (unit == MoneyMovementRules::CounterReceipts) {
        // Walk-in counter money counts to the paisa; a row shows above 0.01.
        insertRows(db, target, unit,
                   QStringLiteral("SELECT bill_date, 'E-Sevai / Xerox Receipt', 'IN', COALESCE(bill_number, ''), "
                                  "COALESCE(payment_mode, ''), branch, COALESCE(branch, 'Kelvanur'), "
                                  "COALESCE(received_amount, 0) + 0.0, COALESCE(received_amount, 0) > 0.01, %1, "
                                  "%2, 0, NULL, src FROM %4 WHERE %3 AND COALESCE(customer_id, 0) <= 0")
                       .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("received_amount")), billLive,
                            rowsOf("esavai_bills", marked)),
                   {}, true);
        return;
    }
    // Bank cash handed out at the counter leaves the bank, whatever
    // the bill's own mode.
    insertRows(db, target, unit,
               QStringLiteral("SELECT bill_date, 'E-Sevai Bank Cash Use', 'OUT', "
                              "COALESCE(bill_number, ''), 'Bank', branch, COALESCE(branch, "
                              "'Kelvanur'), COALESCE(cash_use, 0) + 0.0, COALESCE(cash_use, 0) > "
                              "0.01, 0, 0, %1, NULL, src FROM %3 WHERE %2 AND %1 <> 0")
                   .arg(paise(QStringLiteral("cash_use")), billLive, rowsOf("esavai_bills", marked)),
               {}, true);
}

void deriveDeveloperSales(SqlExecutor &db, const QString &target, Unit unit, const QString &developerBranch)
{
    // A developer sale adds what was received at the sale itself:
    // later receipts carry the bill id -(id + 2000000000) and are
    // customer payments already.
    insertRows(
        db, target, unit,
        QStringLiteral("SELECT sale_date, 'Developer Sale Receipt', 'IN', COALESCE(NULLIF(TRIM(COALESCE(sale_number, "
                       "'')), ''), product_name, ''), COALESCE(payment_mode, ''), ?, ?, direct / 100.0, direct > 1, "
                       "%1, direct, 0, NULL FROM (SELECT d.*, MAX(0, %2 - COALESCE(r.p, 0)) AS direct FROM "
                       "developer_sales d LEFT JOIN (SELECT bill_id, SUM(%3) AS p FROM customer_payments WHERE "
                       "bill_id < 0 GROUP BY bill_id) r ON r.bill_id = -(d.id + 2000000000) WHERE NOT %4) "
                       "WHERE direct <> 0")
            .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("d.received_amount")),
                 paise(QStringLiteral("amount")), statusIs(QStringLiteral("d.sale_status"), "CANCELLED")),
        {developerBranch, developerBranch});
}

// Salary advances, payrolls, and site funds issued and returned.
void deriveStaffMoney(SqlExecutor &db, const QString &target, Unit unit, bool marked)
{
    if (unit == MoneyMovementRules::Advances) {
        insertRows(db, target, unit,
                   QStringLiteral("SELECT advance_date, 'Staff Salary Advance', 'OUT', "
                                  "COALESCE(staff_name, '') || ' • Advance', COALESCE(payment_mode, "
                                  "''), branch, COALESCE(branch, ''), COALESCE(amount, 0) + 0.0, 1, "
                                  "%1, 0, %2, NULL, src FROM %4 WHERE NOT %3")
                       .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("amount")),
                            statusIs(QStringLiteral("advance_status"), "CANCELLED"), rowsOf("staff_advances", marked)),
                   {}, true);
        return;
    }
    if (unit == MoneyMovementRules::Payrolls) {
        insertRows(db, target, unit,
                   QStringLiteral("SELECT paid_date, 'Staff Salary', 'OUT', COALESCE(staff_name, '') "
                                  "|| ' • ' || COALESCE(salary_month, ''), COALESCE(payment_mode, ''), "
                                  "branch, COALESCE(branch, ''), COALESCE(net_salary, 0) + 0.0, 1, %1, "
                                  "0, %2, NULL, src FROM %4 WHERE %3")
                       .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("net_salary")),
                            statusIs(QStringLiteral("payroll_status"), "PAID"), rowsOf("staff_payrolls", marked)),
                   {}, true);
        return;
    }
    if (unit == MoneyMovementRules::FundsIssued) {
        insertRows(db, target, unit,
                   QStringLiteral("SELECT issue_date, 'Site Fund Issued', 'TRANSFER OUT', "
                                  "COALESCE(staff_name, '') || ' • ' || COALESCE(site_name, ''), "
                                  "COALESCE(payment_mode, ''), branch, COALESCE(branch, ''), "
                                  "COALESCE(amount, 0) + 0.0, 1, %1, 0, %2, NULL FROM staff_site_funds "
                                  "WHERE NOT %3")
                       .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("amount")),
                            statusIs(QStringLiteral("fund_status"), "CANCELLED")));
        return;
    }
    insertRows(db, target, unit,
               QStringLiteral("SELECT return_date, 'Site Fund Returned', 'TRANSFER IN', "
                              "COALESCE(staff_name, '') || ' • Unused Site Fund', "
                              "COALESCE(return_payment_mode, 'Cash'), branch, COALESCE(branch, ''), "
                              "returned_amount + 0.0, 1, %1, %2, 0, NULL FROM staff_site_funds "
                              "WHERE %3 AND COALESCE(returned_amount, 0) > 0.01")
                   .arg(isCash(QStringLiteral("return_payment_mode")), paise(QStringLiteral("returned_amount")),
                        statusIs(QStringLiteral("fund_status"), "SETTLED")));
}

void deriveLoans(SqlExecutor &db, const QString &target, Unit unit)
{
    insertRows(db, target, unit,
               QStringLiteral("SELECT payment_date, CASE WHEN %1 THEN 'Loan Received' ELSE 'Loan Payment' END, "
                              "CASE WHEN %1 THEN 'IN' ELSE 'OUT' END, COALESCE(loan_name, 'Loan') || ' • ' || "
                              "COALESCE(payment_type, '') || ' • ' || COALESCE(lender_name, ''), "
                              "COALESCE(payment_mode, ''), branch, COALESCE(branch, ''), COALESCE(total_amount, "
                              "0) + 0.0, 1, %2, CASE WHEN %1 THEN %3 ELSE 0 END, CASE WHEN %1 THEN 0 ELSE %3 "
                              "END, NULL FROM (%4)")
                   .arg(statusIs(QStringLiteral("entry_kind"), "DISBURSEMENT"), isCash(QStringLiteral("payment_mode")),
                        paise(QStringLiteral("total_amount")), AccountCashFlowStore::loanEntriesSql()));
}

void deriveJournal(SqlExecutor &db, const QString &target, Unit unit, bool marked)
{
    // One journal entry moves each side on its own. Rows of one moment
    // list the later kind first: the bank side is the earlier kind so
    // that the cash side shows above it.
    const bool cash = unit == MoneyMovementRules::JournalCash;
    insertRows(db, target, unit,
               QStringLiteral("SELECT entry_date, kind, CASE WHEN c > 0 THEN 'IN' ELSE 'OUT' "
                              "END, 'J' || id || ' • ' || COALESCE(reason, '') || ' • ' || "
                              "COALESCE(entered_by, ''), '%2', branch, COALESCE(branch, ''), "
                              "ABS(c) / 100.0, 1, %3, MAX(c, 0), MAX(-c, 0), NULL, src FROM (SELECT "
                              "*, CAST(COALESCE(%1, 0) AS INTEGER) AS c FROM %4) "
                              "WHERE c <> 0")
                   .arg(cash ? QStringLiteral("cash_cents") : QStringLiteral("bank_cents"),
                        cash ? QStringLiteral("Cash") : QStringLiteral("Bank"),
                        cash ? QStringLiteral("1") : QStringLiteral("0"), rowsOf("account_journal", marked)),
               {}, true);
}

// One SELECT per kind of the other money records, each giving rows in the
// columns kNames.
void deriveOther(SqlExecutor &db, const QString &target, Unit unit, bool marked, const QString &developerBranch)
{
    switch (unit) {
    case MoneyMovementRules::Expenses:
    case MoneyMovementRules::CounterExpenses:
    case MoneyMovementRules::SiteFundExpenses:
        deriveExpenses(db, target, unit, marked);
        return;
    case MoneyMovementRules::CounterReceipts:
    case MoneyMovementRules::CounterCashUse:
        deriveCounter(db, target, unit, marked);
        return;
    case MoneyMovementRules::DeveloperSales:
        deriveDeveloperSales(db, target, unit, developerBranch);
        return;
    case MoneyMovementRules::Advances:
    case MoneyMovementRules::Payrolls:
    case MoneyMovementRules::FundsIssued:
    case MoneyMovementRules::FundsReturned:
        deriveStaffMoney(db, target, unit, marked);
        return;
    case MoneyMovementRules::Loans:
        deriveLoans(db, target, unit);
        return;
    case MoneyMovementRules::JournalBank:
    case MoneyMovementRules::JournalCash:
        deriveJournal(db, target, unit, marked);
        return;
    default:
        return;
    }
}

} // namespace

QString MoneyMovementRules::tableColumns()
{
    return QStringLiteral("unit INTEGER NOT NULL, src INTEGER NOT NULL, date, sort TEXT, type TEXT, direction TEXT, "
                          "description TEXT, mode TEXT, branch, shown_branch TEXT, amount REAL, listed INTEGER, "
                          "cash INTEGER, in_paise INTEGER, out_paise INTEGER, expense_id INTEGER");
}

const char *MoneyMovementRules::sortFunction()
{
    return kSortFunction;
}

void MoneyMovementRules::install(const SqlReader &reader)
{
    AccountSortKey::install(reader, kSortFunction);
}

QString MoneyMovementRules::rowTable(Unit unit)
{
    switch (unit) {
    case CustomerReceipts:
        return QStringLiteral("customer_payments");
    case SupplierPayments:
        return QStringLiteral("supplier_payments");
    case BillMoney:
        return QStringLiteral("bills");
    case Expenses:
        return QStringLiteral("expenses");
    case CounterExpenses:
        return QStringLiteral("esavai_expenses");
    case CounterReceipts:
    case CounterCashUse:
        return QStringLiteral("esavai_bills");
    case Advances:
        return QStringLiteral("staff_advances");
    case Payrolls:
        return QStringLiteral("staff_payrolls");
    case JournalBank:
    case JournalCash:
        return QStringLiteral("account_journal");
    default:
        return {};
    }
}

void MoneyMovementRules::derive(SqlExecutor &db, const QString &target, Unit unit, bool marked,
                                const QString &developerBranch)
{
    const bool byRow = marked && !rowTable(unit).isEmpty();
    switch (unit) {
    case CustomerReceipts:
    case SupplierPayments:
        derivePayments(db, target, unit, byRow);
        return;
    case CustomerRefunds:
    case SupplierRefunds:
        deriveRefunds(db, target, unit);
        return;
    case BillMoney:
        deriveBillMoney(db, target, byRow);
        return;
    case BillHistory:
        deriveBillHistory(db, target);
        return;
    default:
        deriveOther(db, target, unit, byRow, developerBranch);
        return;
    }
}

} // namespace erp
