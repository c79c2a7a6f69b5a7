#include "database/accounts/account_movement_store.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_journal_store.h"
#include "database/accounts/expense_store.h"
#include "database/esavai/internal_module_store.h"
#include "database/returns/return_store.h"
#include "database/sqlite/sql_text_function.h"
#include "models/customers/customer_receipt_view.h"
#include "utils/all_branches.h"
#include "utils/app_date.h"
#include "utils/calendar_period.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <optional>

namespace erp {

namespace {

constexpr const char *kSortFunction = "account_sort_key";
const QString kSortPattern = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// The stored date as a sortable local date-time text, read by the one lenient
// date rule; none when it is no date. Plain "yyyy-MM-dd" (most rows) is
// checked in place.
std::optional<QByteArray> sortKeyOf(QByteArrayView utf8)
{
    if (utf8.size() == 10 && utf8[4] == '-' && utf8[7] == '-') {
        bool ok = true;
        const int year = utf8.first(4).toInt(&ok);
        bool okMonth = true;
        const int month = utf8.sliced(5, 2).toInt(&okMonth);
        bool okDay = true;
        const int day = utf8.sliced(8, 2).toInt(&okDay);
        if (ok && okMonth && okDay && QDate(year, month, day).isValid())
            return QByteArray(utf8.data(), utf8.size()) + "T00:00:00.000";
    }
    const std::optional<QDateTime> parsed = AppDate::parse(QString::fromUtf8(utf8));
    if (!parsed)
        return std::nullopt;
    return parsed->toLocalTime().toString(kSortPattern).toUtf8();
}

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

const QString kColumns = QStringLiteral(
    "INSERT INTO temp.account_movements (date, type, direction, description, mode, branch, shown_branch, amount, "
    "listed, cash, in_paise, out_paise, expense_id) ");

// Payments of one party kind, stored and derived alike: receipts in, refunds
// out for customers, the other way round for suppliers.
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
        "1, %8, CASE WHEN %9 THEN ABS(p) ELSE 0 END, CASE WHEN %9 THEN 0 ELSE ABS(p) END, NULL "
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
QString expenseRows(const QString &source, const QString &idExpression, bool counted)
{
    return QStringLiteral("SELECT expense_date, 'Expense • ' || COALESCE(category, 'Other'), 'OUT', "
                          "COALESCE(description, ''), %1, branch, COALESCE(branch, ''), "
                          "COALESCE(amount, 0) + 0.0, 1, %2, 0, %3, %4 FROM %5")
        .arg(counted ? QStringLiteral("COALESCE(payment_mode, '')") : QStringLiteral("'Site Fund'"),
             counted ? isCash(QStringLiteral("payment_mode")) : QStringLiteral("0"),
             counted ? paise(QStringLiteral("amount")) : QStringLiteral("0"), idExpression, source);
}

std::optional<CalendarPeriod> periodRange(const QString &period, const QDate &today)
{
    const std::optional<CalendarPeriod::Span> span =
        CalendarPeriod::spanNamed(period, {{"Today", CalendarPeriod::Span::Day},
                                           {"Week", CalendarPeriod::Span::Week},
                                           {"Month", CalendarPeriod::Span::Month},
                                           {"Year", CalendarPeriod::Span::Year}});
    if (!span)
        return std::nullopt;
    return CalendarPeriod::containing(*span, today);
}

// "WHERE ..." of a branch and period, with its arguments appended to `args`.
QString filter(const QString &branch, const QString &period, const QDate &today, QVariantList &args)
{
    QString where = QStringLiteral("WHERE (? = 1 OR branch = ?)");
    args << (AllBranches::is(branch) ? 1 : 0) << branch;
    if (const std::optional<CalendarPeriod> range = periodRange(period, today)) {
        where += QStringLiteral(" AND sort >= ? AND sort < ?");
        args << AppDate::storage(range->first()) << AppDate::storage(range->endExclusive());
    }
    return where;
}

void fillPaymentExtras(Transaction &txn, const Database &database)
{
    txn.execute(QStringLiteral("DROP TABLE IF EXISTS temp.account_payment_extra"));
    txn.execute(QStringLiteral("CREATE TEMP TABLE account_payment_extra (kind TEXT, receipt_number, "
                               "reference_number, payment_date, branch, amount, payment_mode)"));
    const auto add = [&txn](const char *kind, const QVariant &receipt, const QVariant &reference, const QVariant &date,
                            const QVariant &branch, double amount, const QVariant &mode) {
        txn.execute(QStringLiteral("INSERT INTO temp.account_payment_extra (kind, receipt_number, reference_number, "
                                   "payment_date, branch, amount, payment_mode) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {QString::fromLatin1(kind), receipt, reference, date, branch, amount, mode});
    };

    const ReturnStore returns(database);
    for (const auto &[kind, returnKind] :
         {std::pair{"customer", ReturnKind::sale}, std::pair{"supplier", ReturnKind::purchase}}) {
        for (const Row &refund : returns.refundPayments(returnKind)) {
            add(kind, refund.value(QStringLiteral("receipt_number")), refund.value(QStringLiteral("reference_number")),
                refund.value(QStringLiteral("payment_date")), refund.value(QStringLiteral("branch")),
                RowValue::real(refund, QStringLiteral("amount")), refund.value(QStringLiteral("payment_mode")));
        }
    }

    // Money older bills show as received without a receipt row, explained
    // once per bill (CustomerReceiptView's rule). A bill with no payment
    // history gives one row for what its receipts leave unexplained, dated by
    // its payment date when that reads as a date, else by its bill date: a busy
    // file holds a hundred thousand of them, so they are written in SQL. Bills
    // with history rows are explained row by row by the rule itself.
    const QString receipts = QStringLiteral(
        "WITH r AS (SELECT bill_id, TOTAL(amount) AS s FROM customer_payments WHERE bill_id IS NOT NULL GROUP BY "
        "bill_id) ");
    const QString received = QStringLiteral("MAX(COALESCE(b.advance_paid, 0), COALESCE(b.received_amount, 0))");
    const QString uncoveredFrom =
        QStringLiteral(
            " FROM bills b LEFT JOIN r ON r.bill_id = b.id WHERE NOT %1 AND %2 - COALESCE(r.s, 0) > 0.000001")
            .arg(statusIs(QStringLiteral("b.bill_status"), "CANCELLED"), received);
    const bool hasHistory = database.tableExists(QStringLiteral("payment_history"));
    const QString historyBills =
        QStringLiteral(" b.id IN (SELECT bill_id FROM payment_history WHERE COALESCE(payment_amount, 0) > 0)");
    txn.execute(receipts +
                QStringLiteral("INSERT INTO temp.account_payment_extra (kind, receipt_number, reference_number, "
                               "payment_date, branch, amount, payment_mode) SELECT 'customer', b.bill_number, "
                               "b.bill_number, CASE WHEN %1(b.payment_date) IS NOT NULL THEN b.payment_date ELSE "
                               "b.bill_date END, b.branch, %2 - COALESCE(r.s, 0), CASE WHEN b.payment_mode IS NULL "
                               "THEN 'Cash' ELSE b.payment_mode END")
                    .arg(QLatin1String(kSortFunction), received) +
                uncoveredFrom + (hasHistory ? QStringLiteral(" AND NOT") + historyBills : QString()));
    if (!hasHistory)
        return;
    const QString uncovered = receipts +
                              QStringLiteral("SELECT b.id, b.bill_status, %1 AS received, b.customer_id, b.branch, "
                                             "b.financial_year, b.bill_number, b.payment_date, b.payment_mode, "
                                             "b.bill_date, COALESCE(r.s, 0) AS receipted")
                                  .arg(received) +
                              uncoveredFrom + QStringLiteral(" AND") + historyBills;
    const Rows bills = database.rawQuery(uncovered);
    if (!bills.isEmpty()) {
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
        {
            // Ids are the bills' own integers, written by the code.
            const Rows rows = database.rawQuery(
                QStringLiteral("SELECT id, bill_id, payment_amount, payment_date, payment_mode FROM payment_history "
                               "WHERE bill_id IN (%1)")
                    .arg(ids.join(QLatin1Char(','))));
            for (const Row &row : rows) {
                CustomerReceiptView::addHistory(history, RowValue::integer(row, QStringLiteral("bill_id")),
                                                {RowValue::integer(row, QStringLiteral("id")),
                                                 RowValue::real(row, QStringLiteral("payment_amount")),
                                                 row.value(QStringLiteral("payment_date")),
                                                 row.value(QStringLiteral("payment_mode"))});
            }
        }
        CustomerReceiptView::derive(receipted, read, history, [&add](CustomerCashFlowRow &&row) {
            add("customer", row.receiptNumber, row.referenceNumber, row.paymentDate, row.branch, row.amount,
                row.paymentMode);
        });
    }
}

// Hands `sink` one SELECT per kind of money record, each giving rows in the
// column order of temp.account_movements (kColumns); the customer and
// supplier rows read temp.account_payment_extra, filled first.
template <typename Sink> void eachMovement(const QString &developerBranch, Sink &&sink)
{
    const QString customerSource = QStringLiteral(
        "(SELECT receipt_number, reference_number, payment_date, branch, amount, payment_mode FROM "
        "customer_payments UNION ALL SELECT receipt_number, reference_number, payment_date, branch, amount, "
        "payment_mode FROM temp.account_payment_extra WHERE kind = 'customer')");
    const QString supplierSource = QStringLiteral(
        "(SELECT receipt_number, reference_number, payment_date, branch, amount, payment_mode FROM "
        "supplier_payments UNION ALL SELECT receipt_number, reference_number, payment_date, branch, amount, "
        "payment_mode FROM temp.account_payment_extra WHERE kind = 'supplier')");
    sink(paymentRows(customerSource, true));
    sink(paymentRows(supplierSource, false));

    const QString notCancelled = QStringLiteral("WHERE NOT ") + statusIs(QStringLiteral("expense_status"), "CANCELLED");
    sink(expenseRows(QStringLiteral("expenses ") + notCancelled, QStringLiteral("id"), true));
    sink(expenseRows(QStringLiteral("esavai_expenses ") + notCancelled, QStringLiteral("-(id + 1000000000)"), true));
    sink(expenseRows(QStringLiteral("(SELECT e.id, e.expense_date, e.category, e.description, "
                                    "e.amount, f.branch ") +
                         ExpenseStore::activeSiteFundEntriesSource() + QStringLiteral(")"),
                     QStringLiteral("-(id + 2000000000)"), false));

    const QString billLive = QStringLiteral("NOT ") + statusIs(QStringLiteral("bill_status"), "CANCELLED");
    // Walk-in counter money counts to the paisa; a row shows above 0.01.
    sink(

        QStringLiteral("SELECT bill_date, 'E-Sevai / Xerox Receipt', 'IN', COALESCE(bill_number, ''), "
                       "COALESCE(payment_mode, ''), branch, COALESCE(branch, 'Kelvanur'), "
                       "COALESCE(received_amount, 0) + 0.0, COALESCE(received_amount, 0) > 0.01, %1, "
                       "%2, 0, NULL FROM esavai_bills WHERE %3 AND COALESCE(customer_id, 0) <= 0")
            .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("received_amount")), billLive));
    // Bank cash handed out at the counter leaves the bank, whatever
    // the bill's own mode.
    sink(QStringLiteral("SELECT bill_date, 'E-Sevai Bank Cash Use', 'OUT', "
                        "COALESCE(bill_number, ''), 'Bank', branch, COALESCE(branch, "
                        "'Kelvanur'), COALESCE(cash_use, 0) + 0.0, COALESCE(cash_use, 0) > "
                        "0.01, 0, 0, %1, NULL FROM esavai_bills WHERE %2 AND %1 <> 0")
             .arg(paise(QStringLiteral("cash_use")), billLive));

    // A developer sale adds what was received at the sale itself:
    // later receipts carry the bill id -(id + 2000000000) and are
    // customer payments already.
    sink(

        QStringLiteral("SELECT sale_date, 'Developer Sale Receipt', 'IN', COALESCE(NULLIF(TRIM(COALESCE(sale_number, "
                       "'')), ''), product_name, ''), COALESCE(payment_mode, ''), ?, ?, direct / 100.0, direct > 1, "
                       "%1, direct, 0, NULL FROM (SELECT d.*, MAX(0, %2 - COALESCE(r.p, 0)) AS direct FROM "
                       "developer_sales d LEFT JOIN (SELECT bill_id, SUM(%3) AS p FROM customer_payments WHERE "
                       "bill_id < 0 GROUP BY bill_id) r ON r.bill_id = -(d.id + 2000000000) WHERE NOT %4) "
                       "WHERE direct <> 0")
            .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("d.received_amount")),
                 paise(QStringLiteral("amount")), statusIs(QStringLiteral("d.sale_status"), "CANCELLED")),
        {developerBranch, developerBranch});

    sink(QStringLiteral("SELECT advance_date, 'Staff Salary Advance', 'OUT', "
                        "COALESCE(staff_name, '') || ' • Advance', COALESCE(payment_mode, "
                        "''), branch, COALESCE(branch, ''), COALESCE(amount, 0) + 0.0, 1, "
                        "%1, 0, %2, NULL FROM staff_advances WHERE NOT %3")
             .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("amount")),
                  statusIs(QStringLiteral("advance_status"), "CANCELLED")));
    sink(QStringLiteral("SELECT paid_date, 'Staff Salary', 'OUT', COALESCE(staff_name, '') "
                        "|| ' • ' || COALESCE(salary_month, ''), COALESCE(payment_mode, ''), "
                        "branch, COALESCE(branch, ''), COALESCE(net_salary, 0) + 0.0, 1, %1, "
                        "0, %2, NULL FROM staff_payrolls WHERE %3")
             .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("net_salary")),
                  statusIs(QStringLiteral("payroll_status"), "PAID")));
    sink(QStringLiteral("SELECT issue_date, 'Site Fund Issued', 'TRANSFER OUT', "
                        "COALESCE(staff_name, '') || ' • ' || COALESCE(site_name, ''), "
                        "COALESCE(payment_mode, ''), branch, COALESCE(branch, ''), "
                        "COALESCE(amount, 0) + 0.0, 1, %1, 0, %2, NULL FROM staff_site_funds "
                        "WHERE NOT %3")
             .arg(isCash(QStringLiteral("payment_mode")), paise(QStringLiteral("amount")),
                  statusIs(QStringLiteral("fund_status"), "CANCELLED")));
    sink(QStringLiteral("SELECT return_date, 'Site Fund Returned', 'TRANSFER IN', "
                        "COALESCE(staff_name, '') || ' • Unused Site Fund', "
                        "COALESCE(return_payment_mode, 'Cash'), branch, COALESCE(branch, ''), "
                        "returned_amount + 0.0, 1, %1, %2, 0, NULL FROM staff_site_funds "
                        "WHERE %3 AND COALESCE(returned_amount, 0) > 0.01")
             .arg(isCash(QStringLiteral("return_payment_mode")), paise(QStringLiteral("returned_amount")),
                  statusIs(QStringLiteral("fund_status"), "SETTLED")));
    sink(

        QStringLiteral("SELECT payment_date, CASE WHEN %1 THEN 'Loan Received' ELSE 'Loan Payment' END, "
                       "CASE WHEN %1 THEN 'IN' ELSE 'OUT' END, COALESCE(loan_name, 'Loan') || ' • ' || "
                       "COALESCE(payment_type, '') || ' • ' || COALESCE(lender_name, ''), "
                       "COALESCE(payment_mode, ''), branch, COALESCE(branch, ''), COALESCE(total_amount, "
                       "0) + 0.0, 1, %2, CASE WHEN %1 THEN %3 ELSE 0 END, CASE WHEN %1 THEN 0 ELSE %3 "
                       "END, NULL FROM (%4)")
            .arg(statusIs(QStringLiteral("entry_kind"), "DISBURSEMENT"), isCash(QStringLiteral("payment_mode")),
                 paise(QStringLiteral("total_amount")), AccountCashFlowStore::loanEntriesSql()));
    // One journal entry moves each side on its own. Rows of one moment
    // list the later written first: the bank side goes in first so
    // that the cash side shows above it.
    for (const auto &[column, mode] : {std::pair{"bank_cents", "Bank"}, std::pair{"cash_cents", "Cash"}}) {
        sink(QStringLiteral("SELECT entry_date, kind, CASE WHEN c > 0 THEN 'IN' ELSE 'OUT' "
                            "END, 'J' || id || ' • ' || COALESCE(reason, '') || ' • ' || "
                            "COALESCE(entered_by, ''), '%2', branch, COALESCE(branch, ''), "
                            "ABS(c) / 100.0, 1, %3, MAX(c, 0), MAX(-c, 0), NULL FROM (SELECT "
                            "*, CAST(COALESCE(%1, 0) AS INTEGER) AS c FROM account_journal) "
                            "WHERE c <> 0")
                 .arg(QLatin1String(column), QLatin1String(mode), QLatin1String(mode[0] == 'C' ? "1" : "0")));
    }
}

} // namespace

const QStringList &AccountMovementStore::periods()
{
    static const QStringList list = {QStringLiteral("Today"), QStringLiteral("Week"), QStringLiteral("Month"),
                                     QStringLiteral("Year"), QStringLiteral("All")};
    return list;
}

void AccountMovementStore::ensureSources(Database &database)
{
    if (!database.tableExists(QStringLiteral("account_journal")) ||
        !database.tableExists(QStringLiteral("developer_sales")) ||
        !database.tableExists(QStringLiteral("esavai_expenses"))) {
        database.transaction([](Transaction &txn) {
            InternalModuleStore::ensureTables(txn);
            AccountJournalStore::ensureSchema(txn);
        });
    }
}

void AccountMovementStore::prepare()
{
    ensureSources(m_database);
    SqlTextFunction::install(m_database, kSortFunction, sortKeyOf);
}

void AccountMovementStore::refresh(const QString &developerBranch)
{
    prepare();
    // Only the connection's own temporary tables are written: the shared file
    // is read at one point in time and never locked for writing.
    m_database.transaction(
        [&](Transaction &txn) {
            txn.execute(QStringLiteral("DROP TABLE IF EXISTS temp.account_movements"));
            txn.execute(QStringLiteral(
                "CREATE TEMP TABLE account_movements (id INTEGER PRIMARY KEY, date, sort TEXT, type TEXT, "
                "direction TEXT, description TEXT, mode TEXT, branch, shown_branch TEXT, amount REAL, "
                "listed INTEGER, cash INTEGER, in_paise INTEGER, out_paise INTEGER, expense_id INTEGER)"));
            fillPaymentExtras(txn, m_database);
            eachMovement(developerBranch, [&txn](const QString &select, const QVariantList &args = {}) {
                txn.execute(kColumns + select, args);
            });
            txn.execute(
                QStringLiteral("UPDATE temp.account_movements SET sort = %1(date)").arg(QLatin1String(kSortFunction)));
            // Keys start with the day, so one index serves periods and order.
            txn.execute(QStringLiteral("CREATE INDEX temp.account_movements_sort ON account_movements(sort)"));
        },
        Database::TransactionMode::Deferred);
}

AccountMovementStore::Balances AccountMovementStore::balances(const QString &branch) const
{
    const QVariantMap opening = AccountCashFlowStore(m_database).getAccountOpeningBalances(branch);
    Balances result{Money::toPaise(RowValue::real(opening, QStringLiteral("cash"))),
                    Money::toPaise(RowValue::real(opening, QStringLiteral("digital")))};
    QVariantList args;
    const QString where = filter(branch, QStringLiteral("All"), QDate(), args);
    const Row sums = m_database
                         .rawQuery(QStringLiteral("SELECT TOTAL(CASE WHEN cash THEN in_paise - out_paise END) "
                                                  "AS cash, TOTAL(CASE WHEN cash THEN 0 ELSE in_paise - "
                                                  "out_paise END) AS digital FROM temp.account_movements ") +
                                       where,
                                   args)
                         .value(0);
    result.cash += RowValue::integer(sums, QStringLiteral("cash"));
    result.digital += RowValue::integer(sums, QStringLiteral("digital"));
    return result;
}

AccountMovementStore::Balances AccountMovementStore::currentBalances(const QString &branch,
                                                                     const QString &developerBranch)
{
    prepare();
    const QVariantMap opening = AccountCashFlowStore(m_database).getAccountOpeningBalances(branch);
    Balances result{Money::toPaise(RowValue::real(opening, QStringLiteral("cash"))),
                    Money::toPaise(RowValue::real(opening, QStringLiteral("digital")))};
    // The same movement rows as refresh(), summed where they are read.
    m_database.transaction(
        [&](Transaction &txn) {
            fillPaymentExtras(txn, m_database);
            eachMovement(developerBranch, [&](const QString &select, const QVariantList &args = {}) {
                QVariantList bound = args;
                bound << (AllBranches::is(branch) ? 1 : 0) << branch;
                const Row sums =
                    txn.rawQuery(QStringLiteral("WITH m (date, type, direction, description, mode, branch, "
                                                "shown_branch, amount, listed, cash, in_paise, out_paise, "
                                                "expense_id) AS (%1) SELECT TOTAL(CASE WHEN cash THEN in_paise - "
                                                "out_paise END) AS cash, TOTAL(CASE WHEN cash THEN 0 ELSE in_paise "
                                                "- out_paise END) AS digital FROM m WHERE (? = 1 OR branch = ?)")
                                     .arg(select),
                                 bound)
                        .value(0);
                result.cash += RowValue::integer(sums, QStringLiteral("cash"));
                result.digital += RowValue::integer(sums, QStringLiteral("digital"));
            });
        },
        Database::TransactionMode::Deferred);
    return result;
}

AccountMovementStore::Totals AccountMovementStore::periodTotals(const QString &branch, const QString &period,
                                                                const QDate &today) const
{
    QVariantList args;
    const QString where = filter(branch, period, today, args);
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
    return m_database.rawQuery(
        QStringLiteral("SELECT date, sort, type, direction, description, mode, shown_branch AS branch, amount, "
                       "expense_id FROM temp.account_movements ") +
            where + QStringLiteral(" AND listed = 1 ORDER BY sort DESC, id DESC LIMIT ? OFFSET ?"),
        args);
}

} // namespace erp
