/*
 * Builds the SQL behind the invoice list, its totals and its counts, and runs the smaller reads of
 * a single bill. figuresSql is the shared core: it wraps the bills table in nested selects that
 * work out received money, balance and cancellation, and getBillHistory, summarize and
 * countMatching put their own filters around it. Payment filters have to stay outside that query,
 * where the worked-out columns exist. Placeholders are positional, so a helper that adds a
 * condition appends its arguments at the same time, and callers must keep the two in the same
 * order.
 */
#include "database/sales/bill_history_store.h"

#include "database/accounts/money_ledger.h"

#include "database/sales/bill_search_index.h"
#include "database/sales/sale_bill_return_projection.h"
#include "database/sqlite/like_pattern.h"
#include "models/customers/customer_receipt_view.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/row_value.h"

#include <algorithm>

namespace erp {

namespace {

// A stored amount as a number; text that is no number reads as 0.
QString num(const QString &column)
{
    return QStringLiteral("CAST(COALESCE(%1, 0) AS REAL)").arg(column);
}

QString paise(const QString &rupees)
{
    // The argument is bracketed so a whole expression is scaled. Rounding comes before the cast
    // because the cast alone cuts decimals off, and 19.99 * 100 comes out just under 1999 in
    // floating point.
    return QStringLiteral("CAST(ROUND((%1) * 100) AS INTEGER)").arg(rupees);
}

// The search as every part of the query looks for it.
QString searchOf(const BillHistoryQuery &query)
{
    return LikePattern::searchText(query.search.trimmed().toLower());
}

// The branch scope over the bills table, with its arguments appended.
QStringList scopeConditions(const BillHistoryQuery &query, QVariantList &args)
{
    QStringList where;
    if (!AllBranches::is(query.branchScope)) {
        where << QStringLiteral("CAST(COALESCE(b.branch, ?) AS TEXT) = ?");
        // The default comes before the scope, as in the condition. Only a NULL branch takes the
        // default; a blank one stays blank.
        args << query.defaultBranch << query.branchScope;
    }
    return where;
}

// The type filter and the search over the bill's own columns (`prefix` is
// "b." inside the figures, empty over them).
QStringList textConditions(const BillHistoryQuery &query, QVariantList &args, const QString &prefix)
{
    QStringList where;
    // IS and IS NOT treat NULL as a plain value, so a bill without a type counts as NON_GST
    // instead of dropping out of both filters.
    if (query.filter == QLatin1String("GST"))
        where << prefix + QStringLiteral("bill_type IS 'GST'");
    else if (query.filter == QLatin1String("NON_GST"))
        where << prefix + QStringLiteral("bill_type IS NOT 'GST'");
    const QString search = searchOf(query);
    if (!search.isEmpty()) {
        // LIKE ignores the case of ASCII letters and is the fastest scan
        // SQLite has; the text's own wildcards are escaped.
        const QString pattern = LikePattern::contains(search);
        where << QStringLiteral("(%1bill_number LIKE ? ESCAPE '\\' OR %1customer_name LIKE ? ESCAPE '\\' "
                                "OR %1customer_mobile LIKE ? ESCAPE '\\')")
                     .arg(prefix);
        args << pattern << pattern << pattern;
    }
    return where;
}

// The payment filters over the worked-out figures.
QStringList paymentConditions(const BillHistoryQuery &query)
{
    // The three filters split the bills that are not cancelled without overlap, with a balance of
    // one paisa counting as settled. getBillHistory repeats the same limits when it names the
    // status, so the two must change together.
    if (query.filter == QLatin1String("PAID"))
        return {QStringLiteral("NOT is_cancelled_ AND balance_paise_ <= 1")};
    if (query.filter == QLatin1String("PARTIAL"))
        return {QStringLiteral("NOT is_cancelled_ AND shown_paid_ > 0 AND balance_paise_ > 1")};
    if (query.filter == QLatin1String("DUE"))
        return {QStringLiteral("NOT is_cancelled_ AND shown_paid_ <= 0 AND balance_paise_ > 1")};
    return {};
}

QString whereOf(const QStringList &conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

} // namespace

BillHistorySummary &BillHistorySummary::operator+=(const BillHistorySummary &other)
{
    // The slices must not share ids, since a bill in both would be counted twice.
    activeCount += other.activeCount;
    cancelledCount += other.cancelledCount;
    valuePaise += other.valuePaise;
    receivedPaise += other.receivedPaise;
    duePaise += other.duePaise;
    matchingCount += other.matchingCount;
    return *this;
}

// Every bill row with its figures: receipts summed through the bill_id
// index, returns and credit in paise, then the shown received, balance and
// status. A bill with neither receipts, received money, returns nor credit
// keeps its stored figures.
QString BillHistoryStore::figuresSql(const SqlReader &reader, const QString &where, bool ranged) const
{
    // Either table may be absent; a literal 0 then takes the place of its sum, and the layers
    // above find the same column names.
    const bool returns = reader.tableExists(QStringLiteral("document_returns"));
    const bool credits = reader.tableExists(QStringLiteral("return_credit_allocations"));
    QString base;
    {
        // Each bill looks up its own receipts, returns and credit through
        // their indexes; a page does so only for the rows it reads.
        const QString returned = returns
                                     ? QStringLiteral("(SELECT COALESCE(SUM(total_paise), 0) FROM document_returns r "
                                                      "WHERE r.state = 'posted' AND r.kind = 'sale' AND "
                                                      "r.source_id = b.id)")
                                     : QStringLiteral("0");
        const QString credited = credits ? QStringLiteral("(SELECT COALESCE(SUM(amount_paise), 0) FROM "
                                                          "return_credit_allocations c WHERE c.kind = 'sale' AND "
                                                          "c.target_id = b.id)")
                                         : QStringLiteral("0");
        // The receipt sum is left NULL when the bill has no receipts, unlike the two sums beside
        // it: recomputed_ below tells no receipts from receipts that add up to 0. The only
        // placeholders in the finished statement are those inside `where`.
        base = QStringLiteral("SELECT b.*, UPPER(TRIM(COALESCE(b.bill_status, ''))) = 'CANCELLED' AS is_cancelled_, "
                              "(SELECT SUM(p.amount) FROM customer_payments p WHERE p.bill_id = b.id) AS receipts_, "
                              "%1 AS returned_paise_, %2 AS credit_paise_ FROM bills b%3")
                   .arg(returned, credited, where);
        if (ranged) {
            // Read once per bill: without the fence the figures below would
            // repeat the look-ups for every use.
            base += QStringLiteral(" ORDER BY b.id DESC LIMIT -1 OFFSET 0");
        }
    }
    // The largest of the three sources is taken, not their sum: receipts of 300 beside an
    // advance_paid of 500 give 500. The COALESCE matters because SQLite's MAX over several values
    // is NULL when one of them is.
    const QString received = QStringLiteral("MAX(COALESCE(receipts_, 0), %1, %2)")
                                 .arg(num(QStringLiteral("advance_paid")), num(QStringLiteral("received_amount")));
    const QString withReceived =
        QStringLiteral("SELECT q.*, %1 AS received_, (NOT is_cancelled_ AND id >= 1 AND (receipts_ IS NOT NULL "
                       "OR %1 > 0 OR returned_paise_ > 0 OR credit_paise_ > 0)) AS recomputed_ FROM (%2) q")
            .arg(received, base);
    // A stored balance wins even when it is 0 or negative; only a NULL or blank one is derived
    // from the grand total less the advance, held at 0 or more.
    const QString storedBalance = QStringLiteral("CASE WHEN balance_amount IS NOT NULL AND TRIM(balance_amount) <> '' "
                                                 "THEN CAST(balance_amount AS REAL) ELSE MAX(0, %1 - %2) END")
                                      .arg(num(QStringLiteral("grand_total")), num(QStringLiteral("advance_paid")));
    // Each layer uses the aliases of the one inside it, as SQL cannot read an alias beside its own
    // definition. For a recomputed bill of 1000.00 with 400.00 received, 200.00 returned and
    // 100.00 credit, the balance is 100000 - 20000 - 10000 - 40000 = 30000 paise. Cancelled bills
    // are not recomputed and show their stored figures.
    const QString shown =
        QStringLiteral("SELECT m.*, CASE WHEN recomputed_ THEN received_ ELSE %1 END AS shown_paid_, "
                       "CASE WHEN recomputed_ THEN received_ ELSE %2 END AS shown_received_, "
                       "CASE WHEN recomputed_ THEN MAX(0, %3 - returned_paise_ - credit_paise_ - %4) ELSE %5 END "
                       "AS balance_paise_ FROM (%6) m")
            .arg(num(QStringLiteral("advance_paid")), num(QStringLiteral("received_amount")),
                 paise(num(QStringLiteral("grand_total"))), paise(QStringLiteral("received_")), paise(storedBalance),
                 withReceived);
    return shown;
}

bool BillHistoryStore::searchNarrows(const BillHistoryQuery &query) const
{
    QVariantList args;
    return !BillSearchIndex::candidatesOf(m_database, QStringLiteral("b.id"), searchOf(query), args).isEmpty();
}

QStringList BillHistoryStore::listedConditions(const SqlReader &reader, const BillHistoryQuery &query,
                                               QVariantList &args) const
{
    // The scope, text and candidate arguments are appended in the order their conditions are
    // joined, so a new condition must add both at the same place.
    QStringList where = scopeConditions(query, args);
    where << textConditions(query, args, QStringLiteral("b."));
    // The index only narrows the rows the search above runs on.
    const QString candidates = BillSearchIndex::candidatesOf(reader, QStringLiteral("b.id"), searchOf(query), args);
    if (!candidates.isEmpty())
        where << candidates;
    return where;
}

Rows BillHistoryStore::getBillHistory(const BillHistoryQuery &query, std::optional<qint64> beforeId, int limit,
                                      std::optional<qint64> fromId) const
{
    return m_database.transaction(
        [&](Transaction &txn) {
            QVariantList args;
            QStringList base = listedConditions(txn, query, args);
            // The bound is exclusive, so the lowest id of one page is passed to fetch the next:
            // 480 continues at 479 or below.
            if (beforeId) {
                base << QStringLiteral("b.id < ?");
                args << *beforeId;
            }
            if (fromId) {
                base << QStringLiteral("b.id >= ?");
                args << *fromId;
            }
            // The limit comes last because its placeholder does. It applies after the payment
            // filter, so a page fills up with matching bills as long as there are enough.
            args << limit;
            const QString sql = QStringLiteral("SELECT * FROM (%1) f%2 ORDER BY id DESC LIMIT ?")
                                    .arg(figuresSql(txn, whereOf(base), false), whereOf(paymentConditions(query)));
            Rows rows = SaleBillReturnProjection::project(txn, txn.rawQuery(sql, args));
            for (Row &row : rows) {
                const bool cancelled = RowValue::integer(row, QStringLiteral("is_cancelled_")) != 0;
                const bool recomputed = RowValue::integer(row, QStringLiteral("recomputed_")) != 0;
                const qint64 balancePaise = RowValue::integer(row, QStringLiteral("balance_paise_"));
                const double paid = RowValue::real(row, QStringLiteral("shown_paid_"));
                QString status;
                // Cancellation is tested first because a cancelled bill keeps its stored balance,
                // which could otherwise read as PAID or DUE.
                if (cancelled)
                    status = QStringLiteral("CANCELLED");
                else if (balancePaise <= 1)
                    status = QStringLiteral("PAID");
                else
                    status = paid > 0 ? QStringLiteral("PARTIAL") : QStringLiteral("DUE");
                row.insert(kStatus, status);
                row.insert(kRecomputed, recomputed);
                if (cancelled)
                    row.insert(QStringLiteral("payment_status"), status);
                // A bill that was not recomputed keeps its stored amounts, and its stored
                // payment_status too unless it is cancelled, so display_status can differ from
                // payment_status.
                if (recomputed) {
                    const double received = RowValue::real(row, QStringLiteral("received_"));
                    row.insert(QStringLiteral("advance_paid"), received);
                    row.insert(QStringLiteral("received_amount"), received);
                    row.insert(QStringLiteral("balance_amount"), static_cast<double>(balancePaise) / 100.0);
                    row.insert(QStringLiteral("payment_status"), status);
                }
                // The working columns are dropped only after they have been read. A column added
                // to figuresSql has to be listed here too, or it reaches the caller.
                for (const char *helper :
                     {"is_cancelled_", "receipts_", "returned_paise_", "credit_paise_", "received_", "recomputed_",
                      "shown_paid_", "shown_received_", "balance_paise_"})
                    row.remove(QString::fromLatin1(helper));
            }
            return rows;
        },
        Database::TransactionMode::Deferred);
}

qint64 BillHistoryStore::maxBillId() const
{
    return m_database.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM bills")).toLongLong();
}

BillHistorySummary BillHistoryStore::summarize(const BillHistoryQuery &query, qint64 fromId, qint64 toId) const
{
    return m_database.transaction(
        [&](Transaction &txn) {
            // The text conditions stand in the outer select, ahead of the bills subquery, so their
            // arguments go first. They use no prefix because the bill's columns are seen there
            // through f, where b does not exist.
            QVariantList all;
            QStringList match = textConditions(query, all, QString());
            match << paymentConditions(query);
            QVariantList baseArgs;
            // Only the branch and the id range limit the rows read, so the tiles ignore the filter
            // and the search, which decide s5 alone.
            QStringList base = scopeConditions(query, baseArgs);
            base << QStringLiteral("b.id BETWEEN ? AND ?");
            baseArgs << fromId << toId;
            all.append(baseArgs);
            // The tiles count only bills that are not cancelled: the money
            // each shows (received_amount above 0, else advance_paid), and
            // its balance never below 0.
            const QString sql =
                QStringLiteral(
                    "SELECT SUM(NOT is_cancelled_) AS s0, SUM(is_cancelled_) AS s1, "
                    "SUM(CASE WHEN is_cancelled_ THEN 0 ELSE %1 END) AS s2, "
                    "SUM(CASE WHEN is_cancelled_ THEN 0 WHEN shown_received_ > 0 THEN %2 ELSE %3 END) AS s3, "
                    "SUM(CASE WHEN is_cancelled_ THEN 0 ELSE MAX(0, balance_paise_) END) AS s4, "
                    "SUM(CASE WHEN %4 THEN 1 ELSE 0 END) AS s5 FROM (%5) f")
                    .arg(paise(num(QStringLiteral("grand_total"))), paise(QStringLiteral("shown_received_")),
                         paise(QStringLiteral("shown_paid_")),
                         match.isEmpty() ? QStringLiteral("1") : match.join(QStringLiteral(" AND ")),
                         figuresSql(txn, whereOf(base), true));
            // An aggregate without GROUP BY returns one row even when the range holds no bills.
            const Row totals = txn.rawQuery(sql, all).value(0);
            const auto at = [&](int column) { return RowValue::integer(totals, QStringLiteral("s%1").arg(column)); };
            BillHistorySummary summary;
            summary.activeCount = at(0);
            summary.cancelledCount = at(1);
            summary.valuePaise = at(2);
            summary.receivedPaise = at(3);
            summary.duePaise = at(4);
            summary.matchingCount = at(5);
            return summary;
        },
        Database::TransactionMode::Deferred);
}

qint64 BillHistoryStore::countMatching(const BillHistoryQuery &query, qint64 fromId, qint64 toId) const
{
    return m_database.transaction(
        [&](Transaction &txn) {
            QVariantList args;
            // Unlike in summarize, the type filter and the search go inside the figures query,
            // which spares the look-ups for bills they rule out; the payment filter still has to
            // wait for the balance.
            QStringList base = listedConditions(txn, query, args);
            base << QStringLiteral("b.id BETWEEN ? AND ?");
            args << fromId << toId;
            return txn
                .scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) f%2")
                            .arg(figuresSql(txn, whereOf(base), true), whereOf(paymentConditions(query))),
                        args)
                .toLongLong();
        },
        Database::TransactionMode::Deferred);
}

std::optional<Row> BillHistoryStore::getBill(qint64 billId) const
{
    return RowValue::first(m_database.rawQuery(QStringLiteral("SELECT * FROM bills WHERE id = ? LIMIT 1"), {billId}));
}

qint64 BillHistoryStore::serviceJobCardIdForBillNumber(const QString &billNumber) const
{
    return m_database
        .scalar(QStringLiteral("SELECT id FROM service_job_cards WHERE invoice_number = ? ORDER BY id DESC LIMIT 1"),
                {billNumber})
        .toLongLong();
}

Rows BillHistoryStore::getBillPaymentHistory(qint64 billId) const
{
    // One transaction keeps the three reads on the same state, so a payment recorded meanwhile
    // cannot show up in just one of them.
    Rows rows = m_database.transaction(
        [&](Transaction &txn) {
            const Rows payments =
                txn.rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE bill_id = ?"), {billId});
            const Rows bill = txn.rawQuery(QStringLiteral("SELECT * FROM bills WHERE id = ?"), {billId});
            const Rows history =
                txn.tableExists(QStringLiteral("payment_history"))
                    ? txn.rawQuery(QStringLiteral("SELECT * FROM payment_history WHERE bill_id = ?"), {billId})
                    : Rows{};
            return CustomerReceiptView::reconcile(payments, bill, history);
        },
        Database::TransactionMode::Deferred);
    for (Row &row : rows)
        row.insert(QStringLiteral("payment_amount"), row.value(QStringLiteral("amount")));
    // Dates are compared as text, which follows time only when they are stored year first in a
    // fixed width. The stable sort leaves receipts of the same date in the order reconcile gave
    // them.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return RowValue::text(a, QStringLiteral("payment_date")) < RowValue::text(b, QStringLiteral("payment_date"));
    });
    return rows;
}

QString BillHistoryStore::firstReceiptReference(qint64 billId) const
{
    const QVariant reference = m_database.scalar(
        QStringLiteral("SELECT reference_number FROM customer_payments WHERE bill_id = ? ORDER BY id LIMIT 1"),
        {billId});
    // A first receipt without a reference gives an empty string as well; later receipts are not
    // tried.
    return reference.isNull() ? QString() : reference.toString();
}

} // namespace erp
