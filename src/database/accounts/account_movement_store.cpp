/*
 * Collects the money rows of payments, bills, expenses, staff, funds, loans and the journal into a
 * temporary table of one connection, and answers balances, period totals and list pages from it.
 * refresh() comes first: in one transaction it compares the tables' change counts with those of
 * the last gathering, and reads again the kinds of rows whose tables may have changed, or just
 * their added rows where that is enough. The gather functions build SELECTs in a shared column
 * order and hand them to insertRows(). Kept sums per branch follow each removal and addition.
 */
#include "database/accounts/account_movement_store.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_journal_store.h"
#include "database/accounts/account_money_changes.h"
#include "database/accounts/account_sort_key.h"
#include "database/accounts/expense_store.h"
#include "database/esavai/internal_module_store.h"
#include "database/returns/return_store.h"
#include "database/sqlite/sql_keyed_totals.h"
#include "models/customers/customer_receipt_view.h"
#include "utils/all_branches.h"
#include "utils/app_date.h"
#include "utils/calendar_period.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

namespace erp {

namespace {

// The name the generated SQL calls the sort key by; prepare() must have installed it on the
// connection before a row is inserted.
constexpr const char *kSortFunction = "account_sort_key";
// An SQL expression for an amount in whole paise, NULL as 0. ROUND comes before CAST because CAST
// cuts off: 0.29 * 100 is 28.999... in binary and would give 28 instead of 29.
QString paise(const QString &column)
{
    return QStringLiteral("CAST(ROUND(COALESCE(%1, 0) * 100) AS INTEGER)").arg(column);
}

// 1 for cash, 0 for everything else, NULL and blank included, which then count as digital. Spaces,
// tabs and line ends around the word are cut, so ' Cash' followed by a line end is cash.
QString isCash(const QString &column)
{
    return QStringLiteral("(LOWER(TRIM(COALESCE(%1, ''), ' ' || char(9) || char(10) || char(13))) = 'cash')")
        .arg(column);
}

// NULL becomes an empty text, so NOT of this keeps a record without a status; a bare NULL would
// make the condition NULL and drop it. `status` goes into the SQL as it is and must be upper case.
QString statusIs(const QString &column, const char *status)
{
    return QStringLiteral("(UPPER(TRIM(COALESCE(%1, ''))) = '%2')").arg(column, QLatin1String(status));
}

QString nonBlank(const QString &column)
{
    return QStringLiteral("TRIM(COALESCE(%1, '')) <> ''").arg(column);
}

// Payments of one party kind, stored and derived alike: receipts in, refunds
// out for customers, the other way round for suppliers. `source` has the
// columns of a payment row and src, the record the row stands for.
QString paymentRows(const QString &source, bool customer)
{
    // The sign of the stored amount picks between payment and refund, and the party decides which
    // of them brings money in. A supplier row of -500 becomes 'Supplier Refund Received', IN,
    // shown as 500, with 50000 in in_paise and 0 in out_paise.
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
    // A supplier payment from a site fund is left out: the money left when the fund was issued
    // (FundsIssued), and a row here would take it off twice.
    if (!customer)
        built += QStringLiteral("WHERE LOWER(TRIM(COALESCE(payment_mode, ''))) <> 'site fund'");
    return built;
}

// The list's expense rows: ordinary, E-Sevai counter and site-fund entries.
// Site-fund entries are listed but counted nowhere: their fund counts.
// Counted entries come from a source with src, the row's own rowid.
QString expenseRows(const QString &source, const QString &idExpression, bool counted)
{
    // An entry not counted keeps its amount for the list but has 0 in cash and out_paise, so no
    // balance or total moves. `source` stands last in the statement so that callers can append a
    // WHERE to it.
    return QStringLiteral("SELECT expense_date, 'Expense • ' || COALESCE(category, 'Other'), 'OUT', "
                          "COALESCE(description, ''), %1, branch, COALESCE(branch, ''), "
                          "COALESCE(amount, 0) + 0.0, 1, %2, 0, %3, %4%6 FROM %5")
        .arg(counted ? QStringLiteral("COALESCE(payment_mode, '')") : QStringLiteral("'Site Fund'"),
             counted ? isCash(QStringLiteral("payment_mode")) : QStringLiteral("0"),
             counted ? paise(QStringLiteral("amount")) : QStringLiteral("0"), idExpression, source,
             counted ? QStringLiteral(", src") : QString());
}

std::optional<CalendarPeriod> periodRange(const QString &period, const QDate &today)
{
    const std::optional<CalendarPeriod::Span> span =
        CalendarPeriod::spanNamed(period, {{"Today", CalendarPeriod::Span::Day},
                                           {"Week", CalendarPeriod::Span::Week},
                                           {"Month", CalendarPeriod::Span::Month},
                                           {"Year", CalendarPeriod::Span::Year}});
    // A name without a span, such as All, means no limit by date.
    if (!span)
        return std::nullopt;
    return CalendarPeriod::containing(*span, today);
}

// "WHERE ..." of a branch and period, with its arguments appended to `args`.
QString filter(const QString &branch, const QString &period, const QDate &today, QVariantList &args)
{
    // WHERE is there even when nothing is limited, so that movementPage() can go on with AND. A
    // row with a NULL branch matches only when all branches are asked for.
    QString where = QStringLiteral("WHERE (? = 1 OR branch = ?)");
    args << (AllBranches::is(branch) ? 1 : 0) << branch;
    // Keys start with the day, so the end is the day after the last and excluded: May runs from
    // May 1 to before June 1, and a key of May 31 with more text after the day is still in. A NULL
    // key fails both comparisons and shows only without a period.
    if (const std::optional<CalendarPeriod> range = periodRange(period, today)) {
        where += QStringLiteral(" AND sort >= ? AND sort < ?");
        args << AppDate::storage(range->first()) << AppDate::storage(range->endExclusive());
    }
    return where;
}

// The kinds of rows, in the order they are listed among rows of one moment
// (the higher first). Each is gathered on its own, so that a refresh reads
// again only the kinds whose tables were written.
enum Unit : int {
    // The values are stored in the unit column, index unitTables() and decide which store gathers
    // a kind that is not split. A new kind must take the same place in both lists.
    CustomerReceipts,
    CustomerRefunds,
    BillMoney,
    BillHistory,
    SupplierPayments,
    SupplierRefunds,
    Expenses,
    CounterExpenses,
    SiteFundExpenses,
    CounterReceipts,
    CounterCashUse,
    DeveloperSales,
    Advances,
    Payrolls,
    FundsIssued,
    FundsReturned,
    Loans,
    JournalBank,
    JournalCash,
    UnitCount
};

// The tables each kind of row is read from.
const QStringList &unitTables(int unit)
{
    // In the order of Unit. refresh() looks for changes only in the tables named here, so one left
    // out would leave stale rows. For a kind that takes appended rows the first table is the one
    // whose last id is used.
    static const QList<QStringList> tables = {
        {QStringLiteral("customer_payments")},
        {QStringLiteral("document_returns")},
        {QStringLiteral("bills"), QStringLiteral("customer_payments"), QStringLiteral("payment_history")},
        {QStringLiteral("bills"), QStringLiteral("customer_payments"), QStringLiteral("payment_history")},
        {QStringLiteral("supplier_payments")},
        {QStringLiteral("document_returns")},
        {QStringLiteral("expenses")},
        {QStringLiteral("esavai_expenses")},
        {QStringLiteral("staff_site_fund_expenses"), QStringLiteral("staff_site_funds")},
        {QStringLiteral("esavai_bills")},
        {QStringLiteral("esavai_bills")},
        {QStringLiteral("developer_sales"), QStringLiteral("customer_payments")},
        {QStringLiteral("staff_advances")},
        {QStringLiteral("staff_payrolls")},
        {QStringLiteral("staff_site_funds")},
        {QStringLiteral("staff_site_funds")},
        {QStringLiteral("loans"), QStringLiteral("loan_payments")},
        {QStringLiteral("account_journal")},
        {QStringLiteral("account_journal")},
    };
    return tables.at(unit);
}

// Values are matched to these names by position, so each SELECT below gives its columns in this
// order. cash is 1 or 0, and in_paise and out_paise are what the sums use; amount is for display.
const QString kNames = QStringLiteral("date, type, direction, description, mode, branch, shown_branch, amount, "
                                      "listed, cash, in_paise, out_paise, expense_id");

// Adds the rows of `select` (columns kNames, then src when `withSource`) as
// rows of `unit`.
void insertRows(Transaction &txn, Unit unit, const QString &select, const QVariantList &args = {},
                bool withSource = false)
{
    // The WITH list names the columns of `select` by position. The sort key is worked out from the
    // date here, for every kind alike, and a kind without source ids gets src 0.
    txn.execute(QStringLiteral("WITH m (%1%2) AS (%3) INSERT INTO temp.account_movements (unit, src, sort, %1) "
                               "SELECT %4, %5, %6(date), %1 FROM m")
                    .arg(kNames, withSource ? QStringLiteral(", src") : QString(), select,
                         QString::number(static_cast<int>(unit)),
                         withSource ? QStringLiteral("src") : QStringLiteral("0"), QLatin1String(kSortFunction)),
                args);
}

// Takes gathered rows out (those matching a condition on
// temp.account_movements); does nothing on a first gathering.
using Remover = std::function<void(const QString &where, const QVariantList &args)>;

void dropUnit(const Remover &remove, Unit unit)
{
    remove(QStringLiteral("unit = ?"), {static_cast<int>(unit)});
}

// The tables whose rows are shared out by runs of ids.
const QStringList &sharedTables()
{
    // Each table that a split kind reads by id belongs here. One left out would count as having
    // last id 0, and shareCondition() would then give all its positive ids to the last store.
    static const QStringList tables = {
        QStringLiteral("customer_payments"), QStringLiteral("supplier_payments"), QStringLiteral("bills"),
        QStringLiteral("expenses"),          QStringLiteral("esavai_expenses"),   QStringLiteral("esavai_bills"),
        QStringLiteral("staff_advances"),    QStringLiteral("staff_payrolls"),    QStringLiteral("account_journal")};
    return tables;
}

// " AND ..." keeping the rows of `table` in `share` by their integer `id`;
// nothing when one store gathers every row. Runs are read in id order, so a
// store reads only its part of the table.
QString shareCondition(const AccountMovementStore::Share &share, const QString &table, const QString &id)
{
    if (share.count <= 1)
        return {};
    const qint64 last = std::max<qint64>(0, share.lastIds.value(table));
    // First id of a share. With last id 1000 and four stores the shares start at 1, 251, 501 and
    // 751. A table missing from lastIds counts as 0.
    const auto start = [&](int index) { return index * last / share.count + 1; };
    QString condition;
    // The first share has no lower end and the last no upper one, so ids below 1 and ids added
    // after lastIds was read belong to exactly one store each.
    if (share.index > 0)
        condition += QStringLiteral(" AND (%1) >= %2").arg(id).arg(start(share.index));
    if (share.index < share.count - 1)
        condition += QStringLiteral(" AND (%1) < %2").arg(id).arg(start(share.index + 1));
    return condition;
}

// The rows of `table` in `share` with a rowid above `since`, or all of them,
// with the rowid as src.
QString rowsOf(const char *table, std::optional<qint64> since, const AccountMovementStore::Share &share)
{
    // WHERE 1 stands in when there is no `since`, so that the share's AND still fits. With
    // `since`, the caller must bind the one argument that sinceArgs() gives.
    const QString name = QString::fromLatin1(table);
    return QStringLiteral("(SELECT rowid AS src, * FROM %1 WHERE %2%3)")
        .arg(name, since ? QStringLiteral("rowid > ?") : QStringLiteral("1"),
             shareCondition(share, name, QStringLiteral("rowid")));
}

QVariantList sinceArgs(std::optional<qint64> since)
{
    return since ? QVariantList{*since} : QVariantList{};
}

QString extraSource(Unit unit)
{
    return QStringLiteral("(SELECT src, receipt_number, reference_number, payment_date, branch, amount, payment_mode "
                          "FROM temp.account_payment_extra WHERE unit = %1)")
        .arg(static_cast<int>(unit));
}

// Refunds of posted returns, as payments of their party kind.
void gatherRefunds(Transaction &txn, Unit unit, const Remover &remove)
{
    // Both tables are cleared: the gathered rows through `remove`, which keeps the sums right, and
    // the derived payments directly, or the last ones would be inserted once more.
    dropUnit(remove, unit);
    txn.execute(QStringLiteral("DELETE FROM temp.account_payment_extra WHERE unit = ?"), {static_cast<int>(unit)});
    const bool customer = unit == CustomerRefunds;
    const ReturnStore returns(txn);
    for (const Row &refund : returns.refundPayments(customer ? ReturnKind::sale : ReturnKind::purchase)) {
        // src is 0 for each refund, so refunds of one moment are listed by their row id alone, the
        // last inserted first.
        txn.execute(QStringLiteral("INSERT INTO temp.account_payment_extra (unit, src, receipt_number, "
                                   "reference_number, payment_date, branch, amount, payment_mode) VALUES (?, 0, ?, ?, "
                                   "?, ?, ?, ?)"),
                    {static_cast<int>(unit), refund.value(QStringLiteral("receipt_number")),
                     refund.value(QStringLiteral("reference_number")), refund.value(QStringLiteral("payment_date")),
                     refund.value(QStringLiteral("branch")), RowValue::real(refund, QStringLiteral("amount")),
                     refund.value(QStringLiteral("payment_mode"))});
    }
    insertRows(txn, unit, paymentRows(extraSource(unit), customer), {}, true);
}

// The two-argument MAX of SQLite is NULL when either side is, hence COALESCE on each.
const QString kReceived = QStringLiteral("MAX(COALESCE(b.advance_paid, 0), COALESCE(b.received_amount, 0))");
// Splits the bills between BillMoney, which adds NOT, and BillHistory, so that no bill is
// explained twice. It begins with a space because it is put straight after AND or AND NOT.
const QString kHistoryBills =
    QStringLiteral(" b.id IN (SELECT bill_id FROM payment_history WHERE COALESCE(payment_amount, 0) > 0)");

// Bills whose recorded receipt exceeds their receipt rows, with that part;
// `only` limits them to the bills in temp.account_changed_bills.
QString uncoveredBills(const QString &columns, bool only, const AccountMovementStore::Share &share)
{
    // With 1000 received and receipts of 600, a bill is found with 400 unexplained; without
    // receipts the join gives NULL, counted as 0. Differences up to 0.000001 are rounding noise of
    // the real sums and are passed over. The statement ends inside its WHERE, so callers can add
    // further AND conditions.
    const QString limit =
        (only ? QStringLiteral(" AND b.id IN (SELECT id FROM temp.account_changed_bills)") : QString()) +
        shareCondition(share, QStringLiteral("bills"), QStringLiteral("b.id"));
    // For every bill, the receipts are read in table order and grouped
    // (faster than through the bill index); for a few, through the index.
    return QStringLiteral(
               "WITH r AS (SELECT bill_id, TOTAL(amount) AS s FROM customer_payments%6 WHERE bill_id IS "
               "NOT NULL%1 GROUP BY bill_id) SELECT %2 FROM bills b LEFT JOIN r ON r.bill_id = b.id WHERE NOT "
               "%3 AND %4 - COALESCE(r.s, 0) > 0.000001%5")
        .arg((only ? QStringLiteral(" AND bill_id IN (SELECT id FROM temp.account_changed_bills)") : QString()) +
                 // A receipt joins a bill only when its bill id equals that
                 // integer, so it falls to the bill's share.
                 shareCondition(share, QStringLiteral("bills"), QStringLiteral("CAST(bill_id AS INTEGER)")),
             columns, statusIs(QStringLiteral("b.bill_status"), "CANCELLED"), kReceived, limit,
             only ? QString() : QStringLiteral(" NOT INDEXED"));
}

// Money older bills show as received without a receipt row, explained once
// per bill (CustomerReceiptView's rule). A bill with no payment history gives
// one row for what its receipts leave unexplained, dated by its payment date
// when that reads as a date, else by its bill date: a busy file holds a
// hundred thousand of them, so they are written in SQL, by bill (src).
void gatherBillMoney(Transaction &txn, const Remover &remove, bool onlyChanged,
                     const AccountMovementStore::Share &share)
{
    // For this kind src is the bill's id. The old rows of the changed bills go first because a new
    // receipt may explain a bill fully: one with 400 open that gets a receipt of 400 loses its row
    // and gains none.
    if (onlyChanged) {
        remove(QStringLiteral("unit = ? AND src IN (SELECT id FROM temp.account_changed_bills)"),
               {static_cast<int>(BillMoney)});
    } else {
        dropUnit(remove, BillMoney);
    }
    // The sort function doubles as a test: NULL from it means that payment_date does not read as a
    // date. A NULL mode becomes Cash before isCash() sees it, while an empty one stays empty and
    // counts as digital.
    const QString columns =
        QStringLiteral("b.id AS src, b.bill_number AS receipt_number, b.bill_number AS reference_number, CASE WHEN "
                       "%1(b.payment_date) IS NOT NULL THEN b.payment_date ELSE b.bill_date END AS payment_date, "
                       "b.branch AS branch, %2 - COALESCE(r.s, 0) AS amount, CASE WHEN b.payment_mode IS NULL THEN "
                       "'Cash' ELSE b.payment_mode END AS payment_mode")
            .arg(QLatin1String(kSortFunction), kReceived);
    QString source = uncoveredBills(columns, onlyChanged, share);
    if (txn.tableExists(QStringLiteral("payment_history")))
        source += QStringLiteral(" AND NOT") + kHistoryBills;
    insertRows(txn, BillMoney, paymentRows(QStringLiteral("(") + source + QStringLiteral(")"), true), {}, true);
}

// Bills with payment history rows are explained row by row by the rule itself.
void gatherBillHistory(Transaction &txn, const Remover &remove)
{
    // Gathered whole each time its tables changed; an early return below still leaves the kind
    // empty, not with old rows.
    dropUnit(remove, BillHistory);
    txn.execute(QStringLiteral("DELETE FROM temp.account_payment_extra WHERE unit = ?"),
                {static_cast<int>(BillHistory)});
    if (!txn.tableExists(QStringLiteral("payment_history")))
        return;
    const QString columns = QStringLiteral("b.id, b.bill_status, %1 AS received, b.customer_id, b.branch, "
                                           "b.financial_year, b.bill_number, b.payment_date, b.payment_mode, "
                                           "b.bill_date, COALESCE(r.s, 0) AS receipted")
                                .arg(kReceived);
    // An empty share sets no limit by id, since refresh() gives this kind whole to one store.
    const Rows bills = txn.rawQuery(uncoveredBills(columns, false, AccountMovementStore::Share{}) +
                                    QStringLiteral(" AND") + kHistoryBills);
    if (bills.isEmpty())
        return;
    std::vector<CustomerReceiptView::Bill> read;
    CustomerReceiptView::ReceiptSums receipted;
    QStringList ids;
    for (const Row &row : bills) {
        CustomerReceiptView::Bill bill = CustomerReceiptView::Bill::fromMap(row);
        // The rule gets the larger of the two received columns, and the receipt sum from the same
        // query, so that it works with the amounts the bill was picked by.
        bill.received = RowValue::real(row, QStringLiteral("received"));
        receipted.add(bill.id, RowValue::real(row, QStringLiteral("receipted")));
        ids << QString::number(bill.id);
        read.push_back(std::move(bill));
    }
    CustomerReceiptView::HistoryByBill history;
    // Ids are the bills' own integers, written by the code.
    const Rows rows = txn.rawQuery(
        QStringLiteral("SELECT id, bill_id, payment_amount, payment_date, payment_mode FROM payment_history "
                       "WHERE bill_id IN (%1)")
            .arg(ids.join(QLatin1Char(','))));
    for (const Row &row : rows) {
        CustomerReceiptView::addHistory(
            history, RowValue::integer(row, QStringLiteral("bill_id")),
            {RowValue::integer(row, QStringLiteral("id")), RowValue::real(row, QStringLiteral("payment_amount")),
             row.value(QStringLiteral("payment_date")), row.value(QStringLiteral("payment_mode"))});
    }
    // The callback stores each derived row it is given. The rows go into the temporary table
    // first, since insertRows() takes a SELECT, and paymentRows() then gives them type, direction
    // and paise.
    CustomerReceiptView::derive(receipted, read, history, [&txn](CustomerCashFlowRow &&row) {
        txn.execute(QStringLiteral("INSERT INTO temp.account_payment_extra (unit, src, receipt_number, "
                                   "reference_number, payment_date, branch, amount, payment_mode) VALUES (?, 0, ?, ?, "
                                   "?, ?, ?, ?)"),
                    {static_cast<int>(BillHistory), row.receiptNumber, row.referenceNumber, row.paymentDate, row.branch,
                     row.amount, row.paymentMode});
    });
    insertRows(txn, BillHistory, paymentRows(extraSource(BillHistory), true), {}, true);
}

// Stored payments of one party kind with a rowid above `since`.
void gatherPayments(Transaction &txn, Unit unit, const Remover &remove, std::optional<qint64> since,
                    const AccountMovementStore::Share &share)
{
    if (!since)
        dropUnit(remove, unit);
    const bool customer = unit == CustomerReceipts;
    // The rowid condition is always there, so one argument is bound either way; without `since` it
    // is the lowest qint64.
    const QString source =
        QStringLiteral("(SELECT rowid AS src, receipt_number, reference_number, payment_date, branch, "
                       "amount, payment_mode FROM %1 WHERE rowid > ?%2)")
            .arg(customer ? QStringLiteral("customer_payments") : QStringLiteral("supplier_payments"),
                 shareCondition(share,
                                customer ? QStringLiteral("customer_payments") : QStringLiteral("supplier_payments"),
                                QStringLiteral("rowid")));
    insertRows(txn, unit, paymentRows(source, customer), {since.value_or(std::numeric_limits<qint64>::min())}, true);
}

// One SELECT per kind of the other money records, each giving rows in the
// columns kNames; with `since`, only the rows added above that rowid (kinds
// read from one table of their own, see appendable()).
void gatherOther(Transaction &txn, Unit unit, const Remover &remove, const QString &developerBranch,
                 std::optional<qint64> since, const AccountMovementStore::Share &share)
{
    // Hides the function of the same name and fixes `since` and the share, so that the cases below
    // name just their table.
    const auto rowsOf = [&](const char *table) { return erp::rowsOf(table, since, share); };
    if (!since)
        dropUnit(remove, unit);
    // Empty without `since`, and otherwise the argument for the one rowid condition of rowsOf().
    // Kinds that do not read through rowsOf() are not appendable, so `since` is not set for them.
    const QVariantList args = sinceArgs(since);
    const QString notCancelled = QStringLiteral("WHERE NOT ") + statusIs(QStringLiteral("expense_status"), "CANCELLED");
    const QString billLive = QStringLiteral("NOT ") + statusIs(QStringLiteral("bill_status"), "CANCELLED");
    switch (unit) {
    case Expenses:
        insertRows(txn, unit,
                   expenseRows(rowsOf("expenses") + QStringLiteral(" ") + notCancelled, QStringLiteral("id"), true),
                   args, true);
        return;
    // Negative, shifted ids keep the expense_id values of the three kinds apart as long as row ids
    // stay below a billion: entry 5 is 5 for an ordinary expense, -1000000005 for a counter one
    // and -2000000005 for a site-fund one.
    case CounterExpenses:
        insertRows(txn, unit,
                   expenseRows(rowsOf("esavai_expenses") + QStringLiteral(" ") + notCancelled,
                               QStringLiteral("-(id + 1000000000)"), true),
                   args, true);
        return;
    case SiteFundExpenses:
        insertRows(txn, unit,
                   expenseRows(QStringLiteral("(SELECT e.id, e.expense_date, e.category, e.description, "
                                              "e.amount, f.branch ") +
                                   ExpenseStore::activeSiteFundEntriesSource() + QStringLiteral(")"),
                               QStringLiteral("-(id + 2000000000)"), false));
        return;
    // A receipt of exactly 0.01 adds one paisa to the sums but is not listed. Only bills with no
    // customer id above 0 are taken.
    case CounterReceipts:
        // Walk-in counter money counts to the paisa; a row shows above 0.01.
        insertRows(txn, unit,
                   QStringLiteral("SELECT bill_date, 'E-Sevai / Xerox Receipt', 'IN', COALESCE(bill_number, ''), "
                                  "COALESCE(payment_mode, ''), branch, COALESCE(branch, 'Kelvanur'), "
                                  "COALESCE(received_amount, 0) + 0.0, COALESCE(received_amount, 0) > 0.01, %1, "
                                  "%2, 0, NULL, src FROM %4 WHERE %3 AND COALESCE(customer_id, 0) <= 0")
                       .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("received_amount")), billLive,
                            rowsOf("esavai_bills")),
                   args, true);
        return;
    // A bill can give a row here as well as under CounterReceipts. There is no condition on the
    // customer, and a bill whose cash use rounds to 0 paise gives no row.
    case CounterCashUse:
        // Bank cash handed out at the counter leaves the bank, whatever
        // the bill's own mode.
        insertRows(txn, unit,
                   QStringLiteral("SELECT bill_date, 'E-Sevai Bank Cash Use', 'OUT', "
                                  "COALESCE(bill_number, ''), 'Bank', branch, COALESCE(branch, "
                                  "'Kelvanur'), COALESCE(cash_use, 0) + 0.0, COALESCE(cash_use, 0) > "
                                  "0.01, 0, 0, %1, NULL, src FROM %3 WHERE %2 AND %1 <> 0")
                       .arg(paise(QStringLiteral("cash_use")), billLive, rowsOf("esavai_bills")),
                   args, true);
        return;
    // direct is what the sale received less its receipts, in paise and not below 0: 500.00
    // received and 200.00 in receipts leave 30000, listed as 300. The branch for both columns is
    // bound as an argument, which is why refresh() gathers everything anew when developerBranch
    // changes.
    case DeveloperSales:
        // A developer sale adds what was received at the sale itself:
        // later receipts carry the bill id -(id + 2000000000) and are
        // customer payments already.
        insertRows(txn, unit,
                   QStringLiteral(
                       "SELECT sale_date, 'Developer Sale Receipt', 'IN', COALESCE(NULLIF(TRIM(COALESCE(sale_number, "
                       "'')), ''), product_name, ''), COALESCE(payment_mode, ''), ?, ?, direct / 100.0, direct > 1, "
                       "%1, direct, 0, NULL FROM (SELECT d.*, MAX(0, %2 - COALESCE(r.p, 0)) AS direct FROM "
                       "developer_sales d LEFT JOIN (SELECT bill_id, SUM(%3) AS p FROM customer_payments WHERE "
                       "bill_id < 0 GROUP BY bill_id) r ON r.bill_id = -(d.id + 2000000000) WHERE NOT %4) "
                       "WHERE direct <> 0")
                       .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("d.received_amount")),
                            paise(QStringLiteral("amount")), statusIs(QStringLiteral("d.sale_status"), "CANCELLED")),
                   {developerBranch, developerBranch});
        return;
    case Advances:
        insertRows(txn, unit,
                   QStringLiteral("SELECT advance_date, 'Staff Salary Advance', 'OUT', "
                                  "COALESCE(staff_name, '') || ' • Advance', COALESCE(payment_mode, "
                                  "''), branch, COALESCE(branch, ''), COALESCE(amount, 0) + 0.0, 1, "
                                  "%1, 0, %2, NULL, src FROM %4 WHERE NOT %3")
                       .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("amount")),
                            statusIs(QStringLiteral("advance_status"), "CANCELLED"), rowsOf("staff_advances")),
                   args, true);
        return;
    // Counts a payroll only once its status is PAID; one without a status gives no row, whereas an
    // advance counts unless it is cancelled.
    case Payrolls:
        insertRows(txn, unit,
                   QStringLiteral("SELECT paid_date, 'Staff Salary', 'OUT', COALESCE(staff_name, '') "
                                  "|| ' • ' || COALESCE(salary_month, ''), COALESCE(payment_mode, ''), "
                                  "branch, COALESCE(branch, ''), COALESCE(net_salary, 0) + 0.0, 1, %1, "
                                  "0, %2, NULL, src FROM %4 WHERE %3")
                       .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("net_salary")),
                            statusIs(QStringLiteral("payroll_status"), "PAID"), rowsOf("staff_payrolls")),
                   args, true);
        return;
    // A fund row can give two movements, this one when issued and FundsReturned when settled.
    // Since settling changes the row in place, a rowid cannot tell what is new, and the kind is
    // gathered whole.
    case FundsIssued:
        insertRows(txn, unit,
                   QStringLiteral("SELECT issue_date, 'Site Fund Issued', 'TRANSFER OUT', "
                                  "COALESCE(staff_name, '') || ' • ' || COALESCE(site_name, ''), "
                                  "COALESCE(payment_mode, ''), branch, COALESCE(branch, ''), "
                                  "COALESCE(amount, 0) + 0.0, 1, %1, 0, %2, NULL FROM staff_site_funds "
                                  "WHERE NOT %3")
                       .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("amount")),
                            statusIs(QStringLiteral("fund_status"), "CANCELLED")));
        return;
    // The threshold is in the WHERE here, so a return of up to 0.01 is neither listed nor counted.
    case FundsReturned:
        insertRows(txn, unit,
                   QStringLiteral("SELECT return_date, 'Site Fund Returned', 'TRANSFER IN', "
                                  "COALESCE(staff_name, '') || ' • Unused Site Fund', "
                                  "COALESCE(return_payment_mode, 'Cash'), branch, COALESCE(branch, ''), "
                                  "returned_amount + 0.0, 1, %1, %2, 0, NULL FROM staff_site_funds "
                                  "WHERE %3 AND COALESCE(returned_amount, 0) > 0.01")
                       .arg(isCash(QStringLiteral("return_payment_mode")), paise(QStringLiteral("returned_amount")),
                            statusIs(QStringLiteral("fund_status"), "SETTLED")));
        return;
    // Every entry that is not a disbursement counts as money out, one without a kind included. The
    // entries come from a query that AccountCashFlowStore provides.
    case Loans:
        insertRows(txn, unit,
                   QStringLiteral("SELECT payment_date, CASE WHEN %1 THEN 'Loan Received' ELSE 'Loan Payment' END, "
                                  "CASE WHEN %1 THEN 'IN' ELSE 'OUT' END, COALESCE(loan_name, 'Loan') || ' • ' || "
                                  "COALESCE(payment_type, '') || ' • ' || COALESCE(lender_name, ''), "
                                  "COALESCE(payment_mode, ''), branch, COALESCE(branch, ''), COALESCE(total_amount, "
                                  "0) + 0.0, 1, %2, CASE WHEN %1 THEN %3 ELSE 0 END, CASE WHEN %1 THEN 0 ELSE %3 "
                                  "END, NULL FROM (%4)")
                       .arg(statusIs(QStringLiteral("entry_kind"), "DISBURSEMENT"),
                            isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("total_amount")),
                            AccountCashFlowStore::loanEntriesSql()));
        return;
    // For an entry with cash_cents -5000 and bank_cents 5000, JournalCash gives OUT 50.00 and
    // JournalBank IN 50.00, which cancel in the total. A side of 0 gives no row.
    case JournalBank:
    case JournalCash: {
        // One journal entry moves each side on its own. Rows of one moment
        // list the later kind first: the bank side is the earlier kind so
        // that the cash side shows above it.
        const bool cash = unit == JournalCash;
        insertRows(txn, unit,
                   QStringLiteral("SELECT entry_date, kind, CASE WHEN c > 0 THEN 'IN' ELSE 'OUT' "
                                  "END, 'J' || id || ' • ' || COALESCE(reason, '') || ' • ' || "
                                  "COALESCE(entered_by, ''), '%2', branch, COALESCE(branch, ''), "
                                  "ABS(c) / 100.0, 1, %3, MAX(c, 0), MAX(-c, 0), NULL, src FROM (SELECT "
                                  "*, CAST(COALESCE(%1, 0) AS INTEGER) AS c FROM %4) "
                                  "WHERE c <> 0")
                       .arg(cash ? QStringLiteral("cash_cents") : QStringLiteral("bank_cents"),
                            cash ? QStringLiteral("Cash") : QStringLiteral("Bank"),
                            cash ? QStringLiteral("1") : QStringLiteral("0"), rowsOf("account_journal")),
                   args, true);
        return;
    }
    default:
        return;
    }
}

// Kinds read from one table of their own, a row from a row: rows added to it
// are gathered by themselves.
bool appendable(Unit unit)
{
    // A kind may be named here only if its gather code honours `since` and each row depends on its
    // source row alone. DeveloperSales, for one, also depends on receipts, so a new receipt alters
    // an old row.
    switch (unit) {
    case CustomerReceipts:
    case SupplierPayments:
    case Expenses:
    case CounterExpenses:
    case CounterReceipts:
    case CounterCashUse:
    case Advances:
    case Payrolls:
    case JournalBank:
    case JournalCash:
        return true;
    default:
        return false;
    }
}

// Kinds whose rows are each one source row's own: their rows are shared
// out among stores by the source row's id; every other kind is gathered
// whole by one of them.
bool splitByRow(Unit unit)
{
    // BillMoney has one row per bill and can be split by bill id, but a new receipt changes an old
    // bill's row, so it is not appendable.
    return appendable(unit) || unit == BillMoney;
}

bool sameTables(int unit, const AccountMoneyChanges::Snapshot &before, const AccountMoneyChanges::Snapshot &now)
{
    // All tables of the kind must match. A table missing from both snapshots gives two default
    // states, which compare equal.
    for (const QString &table : unitTables(unit)) {
        const AccountMoneyChanges::TableState state = now.tables.value(table);
        // Nothing counts the writes to such a table, so equal states do not prove that it is
        // unchanged.
        if (state.exists && !state.watched)
            return false;
        if (!(before.tables.value(table) == state))
            return false;
    }
    return true;
}

// Whether `table` is as it was or only had rows added.
bool unchangedOrAppended(const SqlReader &reader, const QString &table, const AccountMoneyChanges::Snapshot &before,
                         const AccountMoneyChanges::Snapshot &now)
{
    const AccountMoneyChanges::TableState old = before.tables.value(table);
    const AccountMoneyChanges::TableState state = now.tables.value(table);
    if (!state.exists)
        return !old.exists;
    if (!state.watched)
        return false;
    return old == state || AccountMoneyChanges::onlyAppended(reader, table, old, state);
}

} // namespace

AccountMovementStore::AccountMovementStore(Database &database) : m_database(database) {}

AccountMovementStore::AccountMovementStore(Database &database, Share share) : m_database(database), m_share(share) {}

QHash<QString, qint64> AccountMovementStore::shareLastIds(const SqlReader &reader)
{
    QHash<QString, qint64> lastIds;
    for (const QString &table : sharedTables()) {
        // MAX(rowid) of an empty table is NULL, read as 0; a missing table is left out of the
        // hash, and value() gives 0 for it too.
        if (reader.tableExists(table))
            lastIds.insert(table, reader.scalar(QStringLiteral("SELECT MAX(rowid) FROM ") + table).toLongLong());
    }
    return lastIds;
}

const QStringList &AccountMovementStore::periods()
{
    // All has no entry in periodRange() and so sets no limit; the other names must stay equal to
    // those there.
    static const QStringList list = {QStringLiteral("Today"), QStringLiteral("Week"), QStringLiteral("Month"),
                                     QStringLiteral("Year"), QStringLiteral("All")};
    return list;
}

void AccountMovementStore::ensureSources(Database &database)
{
    ensureSourceTables(database);
    AccountMoneyChanges::ensure(database);
}

void AccountMovementStore::ensureSourceTables(Database &database)
{
    // The check comes first so that nothing is written, and no transaction begun, once both tables
    // exist; a connection that only reads gets past here in that case.
    if (!database.tableExists(QStringLiteral("developer_sales")) ||
        !database.tableExists(QStringLiteral("esavai_expenses")))
        database.transaction([](Transaction &txn) { InternalModuleStore::ensureTables(txn); });
}

void AccountMovementStore::prepare()
{
    ensureSourceTables(m_database);
    try {
        AccountMoneyChanges::ensure(m_database);
    } catch (const ErpError &) {
        // A connection that only reads: tables without counting triggers are
        // read afresh on every refresh.
    }
    // SQL functions belong to a connection, not to the file, so each store needs it on its own
    // connection before it gathers.
    AccountSortKey::install(m_database, kSortFunction);
}

void AccountMovementStore::refresh(const QString &developerBranch)
{
    prepare();
    AccountSortKey::forgetSteadyDays();
    // Filled inside the transaction and moved to m_gathered only after the commit, so that a
    // failure leaves the snapshot in step with the rolled-back rows.
    std::optional<Gathered> gathered;
    // Only the connection's own temporary tables are written: the shared file
    // is read at one point in time and never locked for writing. A failure
    // rolls them back to the last gathering, which stays the one known (its
    // sums, changed on the way, are counted again when asked).
    try {
        m_database.transaction(
            [&](Transaction &txn) {
                // The first read of a deferred transaction fixes the state it sees: the snapshot
                // and the rows read after it belong together.
                const AccountMoneyChanges::Snapshot now = AccountMoneyChanges::read(txn);
                // Old rows can be built on only for the same file and developer branch, and while
                // all three temporary tables still exist on this connection. Otherwise everything
                // is dropped and gathered anew.
                const bool kept =
                    m_gathered && m_gathered->snapshot.fileToken == now.fileToken &&
                    m_gathered->developerBranch == developerBranch &&
                    txn.scalar(
                           QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table' AND name IN "
                                          "('account_movements', 'account_payment_extra', 'account_changed_bills')"))
                            .toLongLong() == 3;
                if (!kept) {
                    m_sums.reset();
                    for (const char *table : {"account_movements", "account_payment_extra", "account_changed_bills"})
                        txn.execute(QStringLiteral("DROP TABLE IF EXISTS temp.") + QLatin1String(table));
                    // AUTOINCREMENT keeps ids from being used again. Without it, deleting the last
                    // rows would let new ones take ids up to lastId, and the sums added at the end
                    // by id > lastId would miss them.
                    txn.execute(QStringLiteral(
                        "CREATE TEMP TABLE account_movements (id INTEGER PRIMARY KEY AUTOINCREMENT, unit INTEGER, src "
                        "INTEGER, date, "
                        "sort TEXT, type TEXT, direction TEXT, description TEXT, mode TEXT, branch, shown_branch TEXT, "
                        "amount REAL, listed INTEGER, cash INTEGER, in_paise INTEGER, out_paise INTEGER, expense_id "
                        "INTEGER)"));
                    txn.execute(QStringLiteral("CREATE TEMP TABLE account_payment_extra (unit INTEGER, src INTEGER, "
                                               "receipt_number, reference_number, payment_date, branch, amount, "
                                               "payment_mode)"));
                    txn.execute(QStringLiteral("CREATE TEMP TABLE account_changed_bills (id INTEGER PRIMARY KEY)"));
                }
                const AccountMoneyChanges::Snapshot before =
                    kept ? m_gathered->snapshot : AccountMoneyChanges::Snapshot{};
                // Kept sums follow the rows: those of rows taken out are taken
                // off, those of rows added (ids above the last) added at the end.
                const qint64 lastId =
                    txn.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM temp.account_movements")).toLongLong();
                bool unitIndexed = false;
                const Remover remove = [&](const QString &where, const QVariantList &args) {
                    if (!kept)
                        return;
                    if (!std::exchange(unitIndexed, true)) {
                        // Made when rows are first taken out, not with the
                        // rows: it only finds a kind's rows.
                        txn.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.account_movements_unit ON "
                                                   "account_movements(unit, src)"));
                    }
                    // Before the DELETE, since the amounts to take off are read from the rows
                    // themselves.
                    if (m_sums)
                        addSums(*m_sums, txn, where, args, -1);
                    txn.execute(QStringLiteral("DELETE FROM temp.account_movements WHERE ") + where, args);
                };
                bool gatheredAny = false;
                for (int unit = 0; unit < UnitCount; ++unit) {
                    // A kind that is not split belongs to one store by its number: with four
                    // stores, Loans (16) goes to store 0 and BillHistory (3) to store 3. With a
                    // single store the remainder is 0 for every kind.
                    if (!splitByRow(static_cast<Unit>(unit)) && unit % m_share.count != m_share.index)
                        continue;
                    if (kept && sameTables(unit, before, now))
                        continue;
                    gatheredAny = true;
                    const Unit kind = static_cast<Unit>(unit);
                    // Rows added to a kind's own table are read by themselves.
                    std::optional<qint64> since;
                    // If the table held ids up to 500 and only grew, rows above 500 are read and
                    // the old ones stay. In other cases `since` is empty and the gather function
                    // takes the kind's rows out first.
                    if (kept && appendable(kind)) {
                        const QString table = unitTables(unit).first();
                        if (unchangedOrAppended(txn, table, before, now))
                            since = before.tables.value(table).maxId;
                    }
                    switch (kind) {
                    case CustomerReceipts:
                    case SupplierPayments:
                        gatherPayments(txn, kind, remove, since, m_share);
                        break;
                    case CustomerRefunds:
                    case SupplierRefunds:
                        gatherRefunds(txn, kind, remove);
                        break;
                    case BillMoney: {
                        const QString bills = QStringLiteral("bills");
                        const QString receipts = QStringLiteral("customer_payments");
                        const AccountMoneyChanges::TableState history =
                            now.tables.value(QStringLiteral("payment_history"));
                        // payment_history must be exactly as before, because it decides which
                        // bills belong to this kind at all. An edited or deleted bill or receipt
                        // leads to a whole gathering, as its effect on older rows is not known.
                        const bool onlyNewRows = kept && (!history.exists || history.watched) &&
                                                 history == before.tables.value(QStringLiteral("payment_history")) &&
                                                 unchangedOrAppended(txn, bills, before, now) &&
                                                 unchangedOrAppended(txn, receipts, before, now);
                        if (onlyNewRows) {
                            // New bills, and the bills new receipts name.
                            txn.execute(QStringLiteral("DELETE FROM temp.account_changed_bills"));
                            txn.execute(QStringLiteral("INSERT OR IGNORE INTO temp.account_changed_bills (id) SELECT "
                                                       "rowid FROM bills WHERE rowid > ?"),
                                        {before.tables.value(bills).maxId});
                            // The typeof test matters for NULL too: put into an INTEGER PRIMARY
                            // KEY, a NULL would be given a fresh id and name a wrong bill. The
                            // list is not cut to the store's share; gatherBillMoney() does that.
                            txn.execute(QStringLiteral("INSERT OR IGNORE INTO temp.account_changed_bills (id) SELECT "
                                                       "bill_id FROM customer_payments WHERE rowid > ? AND "
                                                       "typeof(bill_id) = 'integer'"),
                                        {before.tables.value(receipts).maxId});
                        }
                        gatherBillMoney(txn, remove, onlyNewRows, m_share);
                        break;
                    }
                    case BillHistory:
                        gatherBillHistory(txn, remove);
                        break;
                    default:
                        gatherOther(txn, kind, remove, developerBranch, since, m_share);
                        break;
                    }
                }
                // The rows added in this refresh are those above lastId. Without kept sums nothing
                // is done here, and movedBalances() counts them when asked.
                if (kept && gatheredAny && m_sums)
                    addSums(*m_sums, txn, QStringLiteral("id > ?"), {lastId}, 1);
                // Built after the rows, which is cheaper than keeping it up during the inserts; a
                // kept table has it already.
                if (!kept) {
                    // Keys start with the day, so one index serves periods and
                    // order.
                    txn.execute(QStringLiteral(
                        "CREATE INDEX temp.account_movements_sort ON account_movements(sort, unit, src)"));
                }
                gathered = Gathered{now, developerBranch};
            },
            Database::TransactionMode::Deferred);
    } catch (...) {
        m_sums.reset();
        throw;
    }
    m_gathered = gathered;
}

// Adds (`sign` 1) or takes off (-1) the net paise of the rows matching `where`. Each row fills one
// of the two value columns, cash or digital, and leaves the other NULL: a cash row of 5000 in
// gives 5000 and NULL. A total that is not finite counts as 0.
void AccountMovementStore::addSums(BranchSums &sums, const SqlReader &reader, const QString &where,
                                   const QVariantList &args, int sign)
{
    // Every branch in one pass over the rows, not grouped by sorting them all.
    const SqlKeyedTotals::Result totals = SqlKeyedTotals::sum(
        reader,
        QStringLiteral("SELECT branch, CASE WHEN cash THEN in_paise - out_paise END, CASE WHEN cash THEN NULL ELSE "
                       "in_paise - out_paise END FROM temp.account_movements WHERE %1")
            .arg(where),
        args);
    // Whole paise summed as reals, read back as whole numbers as before.
    const auto paiseOf = [](double total) { return std::isfinite(total) ? static_cast<qint64>(total) : 0; };
    const auto add = [&](Balances &balances, const SqlKeyedTotals::Totals &moved) {
        balances.cash += sign * paiseOf(moved.first);
        balances.digital += sign * paiseOf(moved.second);
    };
    add(sums.all, totals.all);
    for (auto branch = totals.byKey.cbegin(); branch != totals.byKey.cend(); ++branch)
        add(sums.byBranch[branch.key()], branch.value());
}

AccountMovementStore::Balances AccountMovementStore::balances(const QString &branch) const
{
    Balances result = openingBalances(branch);
    const Balances moved = movedBalances(branch);
    result.cash += moved.cash;
    result.digital += moved.digital;
    return result;
}

AccountMovementStore::Balances AccountMovementStore::openingBalances(const QString &branch) const
{
    // Asked for at each call and not kept with the sums; turned into paise here so that the two
    // can be added.
    const QVariantMap opening = AccountCashFlowStore(m_database).getAccountOpeningBalances(branch);
    return {Money::toPaise(RowValue::real(opening, QStringLiteral("cash"))),
            Money::toPaise(RowValue::real(opening, QStringLiteral("digital")))};
}

AccountMovementStore::Balances AccountMovementStore::movedBalances(const QString &branch) const
{
    // A const call can fill m_sums, so one store must not be asked from two threads at once. The
    // shards call this while refreshing, which leaves the sums ready for later.
    if (!m_sums) {
        // Every branch summed in one pass, kept and brought up to date with
        // the rows.
        BranchSums sums;
        addSums(sums, m_database, QStringLiteral("1"), {}, 1);
        m_sums = std::move(sums);
    }
    return AllBranches::is(branch) ? m_sums->all : m_sums->byBranch.value(branch);
}

AccountMovementStore::Balances AccountMovementStore::currentBalances(const QString &branch,
                                                                     const QString &developerBranch)
{
    refresh(developerBranch);
    return balances(branch);
}

AccountMovementStore::Totals AccountMovementStore::periodTotals(const QString &branch, const QString &period,
                                                                const QDate &today) const
{
    QVariantList args;
    const QString where = filter(branch, period, today, args);
    // TOTAL gives 0.0 where SUM would give NULL, so a period without rows yields zeros. Rows with
    // listed 0 count here as well: the totals cover money the list leaves out.
    const Row sums =
        m_database
            .rawQuery(QStringLiteral("SELECT TOTAL(CASE WHEN cash THEN in_paise END) AS ci, TOTAL(CASE WHEN cash THEN "
                                     "out_paise END) AS co, TOTAL(CASE WHEN cash THEN 0 ELSE in_paise END) AS di, "
                                     "TOTAL(CASE WHEN cash THEN 0 ELSE out_paise END) AS dout FROM "
                                     "temp.account_movements ") +
                          where,
                      args)
            .value(0);
    return {RowValue::integer(sums, QStringLiteral("ci")), RowValue::integer(sums, QStringLiteral("co")),
            RowValue::integer(sums, QStringLiteral("di")), RowValue::integer(sums, QStringLiteral("dout"))};
}

Rows AccountMovementStore::movementPage(const QString &branch, const QString &period, const QDate &today, qint64 offset,
                                        qint64 limit) const
{
    QVariantList args;
    const QString where = filter(branch, period, today, args);
    args << limit << offset;
    // SQLite takes NULL as the smallest value, so rows without a key come last in this descending
    // order. sort, unit and src are returned because the shards merge pages by them, and id
    // settles rows with the same source.
    return m_database.rawQuery(
        QStringLiteral("SELECT date, sort, type, direction, description, mode, shown_branch AS branch, amount, "
                       "expense_id, unit, src FROM temp.account_movements ") +
            where + QStringLiteral(" AND listed = 1 ORDER BY sort DESC, unit DESC, src DESC, id DESC LIMIT ? OFFSET ?"),
        args);
}

qint64 AccountMovementStore::gatheredRows() const
{
    // Before a gathering the temporary table may not exist, so it is not queried.
    if (!m_gathered)
        return -1;
    return m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM temp.account_movements")).toLongLong();
}

qint64 AccountMovementStore::temporaryBytes() const
{
    return m_database.scalar(QStringLiteral("PRAGMA temp.page_count")).toLongLong() *
           m_database.scalar(QStringLiteral("PRAGMA temp.page_size")).toLongLong();
}

} // namespace erp
