/*
 * Sums each supplier's purchases and payments before and within a period; SQLite groups the rows
 * and the results are merged by supplier id. With a supplier_balances table the sums start from
 * the kept totals and subtract what is dated from the period's start on; without it, and for
 * suppliers listed in party_balance_changes, the rows themselves are added up. Both paths compare
 * local moments as fixed-width text, made by a custom SQL function that must be installed on the
 * connection before their queries run. Both must apply the same exclusions, or a supplier's
 * figures would depend on the path taken.
 */
#include "database/purchases/supplier_account_store.h"

#include "database/sqlite/database.h"
#include "database/sqlite/sql_text_function.h"
#include "models/returns/return_kind.h"
#include "utils/iso_date.h"
#include "utils/row_value.h"

namespace erp {

namespace {

// Turns a stored date into local time as text of one fixed width, so that comparing texts compares
// moments. A plain day such as 2024-04-01 skips parsing and becomes 2024-04-01T00:00:00.000. Other
// texts are parsed and shifted to local time: 20:00 UTC on 31 March is 01:30 on 1 April at +05:30
// and counts in April. Unreadable text gives no value, which the queries drop with their IS NOT
// NULL test.
std::optional<QByteArray> moment(QByteArrayView utf8)
{
    if (IsoDate::isPlainDay(utf8))
        return utf8.toByteArray() + QByteArrayLiteral("T00:00:00.000");
    const std::optional<QDateTime> parsed = IsoDate::parseDateTime(QString::fromUtf8(utf8.data(), utf8.size()));
    if (!parsed)
        return std::nullopt;
    return parsed->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8();
}

// Must keep the very format that moment() writes, as the SQL compares the two as plain text.
QString momentText(const QDateTime &value)
{
    return value.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Sums of `amount` before and within the period by supplier, over `source`
// (supplier_id, amount, day) rows. Rows are first summed by supplier and
// stored day, so the date is read once per distinct text, not once per row.
QString sumsSql(const QString &source)
{
    // The period is half open. From 2024-04-01 to 2025-04-01, a row of 31 March 2024 goes to
    // before_total, one of 1 April 2024 to within_total, and one of 1 April 2025 to neither. TOTAL
    // answers 0.0 where SUM would answer NULL, so a supplier with rows on one side only still gets
    // two numbers.
    const QString moment = QLatin1String(SupplierAccountStore::kMomentFunction);
    return QStringLiteral("WITH grouped AS MATERIALIZED (SELECT supplier_id, day, TOTAL(amount) AS amount FROM (") +
           source +
           QStringLiteral(") GROUP BY supplier_id, day), "
                          "days AS MATERIALIZED (SELECT day, ") +
           moment +
           QStringLiteral("(day) AS m FROM (SELECT DISTINCT day FROM grouped)) "
                          "SELECT g.supplier_id, "
                          "TOTAL(CASE WHEN d.m < ?1 THEN g.amount END) AS before_total, "
                          "TOTAL(CASE WHEN d.m >= ?1 AND d.m < ?2 THEN g.amount END) AS within_total "
                          "FROM grouped g JOIN days d ON d.day = g.day WHERE d.m IS NOT NULL GROUP BY g.supplier_id");
}

} // namespace

void SupplierAccountStore::installMomentFunction(const SqlReader &reader)
{
    SqlTextFunction::install(reader, kMomentFunction, moment);
}

QHash<qint64, SupplierPeriodSums> SupplierAccountStore::getSupplierPeriodSums(const QDateTime &start,
                                                                              const QDateTime &end) const
{
    if (!m_database.tableExists(QStringLiteral("supplier_balances")))
        return periodSums(m_database, momentText(start), momentText(end));
    // The kept totals and the rows subtracted from them must come from one state of the database;
    // a write between the reads would skew the difference. Deferred mode takes no write lock for
    // what is only reading.
    return m_database.transaction(
        [&](Transaction &txn) { return keptPeriodSums(txn, momentText(start), momentText(end)); },
        Database::TransactionMode::Deferred);
}

// Works backwards from all-time totals: what lies before the period is the kept total less
// everything from the start on. With 1000 kept, 300 inside the period and 200 after it,
// since_total is 500, leaving 500 before and 300 within. This holds only while the kept totals
// count the same rows, under the same exclusions, as the queries here.
QHash<qint64, SupplierPeriodSums> SupplierAccountStore::keptPeriodSums(const SqlReader &reader, const QString &start,
                                                                       const QString &end)
{
    installMomentFunction(reader);
    // Plain date texts sort as their moments do, give or take the largest
    // offset a stored time may carry; earlier ones lie before the period.
    const std::optional<QDateTime> startMoment = IsoDate::parseDateTime(start);
    // A start of 2024-04-01 gives 2024-03-27. The margin only widens the set of rows read: a row
    // from those extra days whose moment is before the start adds to neither sum below and so
    // stays in the kept part.
    const QString since = startMoment ? IsoDate::toIsoDate(startMoment->date().addDays(-5)) : QString();
    const QString plain = QStringLiteral("'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'");
    // Rows from `since` on by their text, and every row whose date text is
    // not plain (a partial index holds those few).
    auto candidates = [&](const QString &select, const QString &column, const QString &where) {
        // The two halves exclude each other, so UNION ALL counts no row twice. The first compares
        // the raw text and needs no function call; the second lets the moment function judge the
        // odd texts. The placeholders are filled in the literals alone, leaving the percent signs
        // of a LIKE in the condition untouched.
        return select + QStringLiteral(" WHERE ") + where +
               QStringLiteral(" AND %1 >= ?3 AND %1 GLOB %2").arg(column, plain) + QStringLiteral(" UNION ALL ") +
               select + QStringLiteral(" WHERE ") + where + QStringLiteral(" AND NOT (%1 GLOB %2)").arg(column, plain);
    };
    const QString moment = QLatin1String(kMomentFunction);
    auto sinceSql = [&moment](const QString &source) {
        // Differs from sumsSql in its second sum: since_total has no upper limit and includes the
        // rows within the period, because the kept total to be reduced contains them too.
        return QStringLiteral("WITH grouped AS MATERIALIZED (SELECT supplier_id, day, TOTAL(amount) AS amount FROM (") +
               source + QStringLiteral(") GROUP BY supplier_id, day), days AS MATERIALIZED (SELECT day, ") + moment +
               QStringLiteral("(day) AS m FROM (SELECT DISTINCT day FROM grouped)) "
                              "SELECT g.supplier_id, "
                              "TOTAL(CASE WHEN d.m >= ?1 AND d.m < ?2 THEN g.amount END) AS within_total, "
                              "TOTAL(CASE WHEN d.m >= ?1 THEN g.amount END) AS since_total "
                              "FROM grouped g JOIN days d ON d.day = g.day WHERE d.m IS NOT NULL "
                              "GROUP BY g.supplier_id");
    };
    QHash<qint64, SupplierPeriodSums> sums;
    for (const Row &row :
         reader.rawQuery(QStringLiteral("SELECT supplier_id, purchases, paid FROM supplier_balances"))) {
        SupplierPeriodSums &entry = sums[RowValue::integer(row, QStringLiteral("supplier_id"))];
        // Holds the all-time total for now; the loops below take the rows from the start on away
        // from it.
        entry.purchasesBefore = RowValue::real(row, QStringLiteral("purchases"));
        entry.paidBefore = RowValue::real(row, QStringLiteral("paid"));
    }
    const QVariantList range{start, end, since};
    const Rows bills = reader.rawQuery(
        sinceSql(candidates(QStringLiteral("SELECT supplier_id, COALESCE(grand_total, 0) AS amount, purchase_date AS "
                                           "day FROM purchase_bills"),
                            QStringLiteral("purchase_date"),
                            QStringLiteral("supplier_id IS NOT NULL AND NOT (bill_status LIKE '%cancelled%' AND "
                                           "UPPER(TRIM(bill_status, ' ' || char(9, 10, 11, 12, 13))) = "
                                           "'CANCELLED')"))),
        range);
    for (const QVariantMap &row : bills) {
        SupplierPeriodSums &entry = sums[RowValue::integer(row, QStringLiteral("supplier_id"))];
        entry.purchasesWithin = RowValue::real(row, QStringLiteral("within_total"));
        entry.purchasesBefore -= RowValue::real(row, QStringLiteral("since_total"));
    }
    QString paymentsSource = candidates(
        QStringLiteral("SELECT supplier_id, COALESCE(amount, 0) AS amount, payment_date AS day FROM supplier_payments"),
        QStringLiteral("payment_date"), QStringLiteral("1"));
    QVariantList arguments = range;
    if (reader.tableExists(QStringLiteral("document_returns"))) {
        // A refund counts as a negative payment: 1000 paid and a refund_paise of 25000 give 1000 -
        // 250 = 750. These rows skip the text filter on dates, and the CASE conditions alone place
        // them.
        paymentsSource += QStringLiteral(" UNION ALL SELECT party_id, -refund_paise / 100.0, return_date "
                                         "FROM document_returns WHERE state = 'posted' AND kind = ?4 "
                                         "AND refund_paise > 0");
        // Bound only together with the SQL that uses ?4, so that values and placeholders agree in
        // number.
        arguments.append(returnKindName(ReturnKind::purchase));
    }
    for (const QVariantMap &row : reader.rawQuery(sinceSql(paymentsSource), arguments)) {
        SupplierPeriodSums &entry = sums[RowValue::integer(row, QStringLiteral("supplier_id"))];
        entry.paidWithin = RowValue::real(row, QStringLiteral("within_total"));
        entry.paidBefore -= RowValue::real(row, QStringLiteral("since_total"));
    }
    // Suppliers changed on a connection that keeps no figures: from their rows.
    QList<qint64> pending;
    if (reader.tableExists(QStringLiteral("party_balance_changes"))) {
        for (const Row &row : reader.rawQuery(QStringLiteral("SELECT DISTINCT party_id FROM party_balance_changes "
                                                             "WHERE kind = 2")))
            pending.append(RowValue::integer(row, QStringLiteral("party_id")));
    }
    if (!pending.isEmpty()) {
        const QHash<qint64, SupplierPeriodSums> fresh = periodSums(reader, start, end, &pending);
        // Replaces the whole entry instead of adding to it, as the kept figures may be stale. A
        // supplier without any counted rows is absent from the fresh sums and gets a default
        // entry, which clears the old figures.
        for (qint64 id : std::as_const(pending))
            sums.insert(id, fresh.value(id));
    }
    return sums;
}

QHash<qint64, SupplierPeriodSums> SupplierAccountStore::periodSums(const SqlReader &reader, const QString &start,
                                                                   const QString &end, const QList<qint64> *supplierIds)
{
    QHash<qint64, SupplierPeriodSums> sums;
    if (!reader.tableExists(QStringLiteral("purchase_bills")) ||
        !reader.tableExists(QStringLiteral("supplier_payments")))
        return sums;
    installMomentFunction(reader);
    const QVariantList range{start, end};
    // Bound values 1 and 2 are the range, 3 the return kind; the ids follow.
    auto among = [supplierIds](const char *column) {
        // Ids start at ?4 whether or not ?3 is used, so one numbering serves both queries: two ids
        // give IN (?4,?5).
        if (!supplierIds)
            return QString();
        QStringList marks;
        for (qsizetype i = 0; i < supplierIds->size(); ++i)
            marks.append(QStringLiteral("?%1").arg(i + 4));
        return QStringLiteral(" AND %1 IN (%2)").arg(QLatin1String(column), marks.join(QLatin1Char(',')));
    };
    auto withIds = [supplierIds](QVariantList arguments) {
        if (supplierIds) {
            // The bills query has no ?3, and the payments query has none without document_returns.
            // The null fills that slot; otherwise the first id would be bound as ?3 and each id
            // would move one place down.
            while (arguments.size() < 3)
                arguments.append(QVariant());
            for (qint64 id : *supplierIds)
                arguments.append(id);
        }
        return arguments;
    };
    // A status with whitespace around "cancelled" is still a cancelled bill;
    // the cheap LIKE spares the exact test on every other bill.
    const Rows bills = reader.rawQuery(
        sumsSql(QStringLiteral(
                    "SELECT supplier_id, COALESCE(grand_total, 0) AS amount, purchase_date AS day FROM purchase_bills "
                    "WHERE supplier_id IS NOT NULL AND NOT (bill_status LIKE '%cancelled%' AND "
                    "UPPER(TRIM(bill_status, ' ' || char(9, 10, 11, 12, 13))) = 'CANCELLED')") +
                among("supplier_id")),
        withIds(range));
    for (const QVariantMap &row : bills) {
        SupplierPeriodSums &entry = sums[RowValue::integer(row, QStringLiteral("supplier_id"))];
        entry.purchasesBefore = RowValue::real(row, QStringLiteral("before_total"));
        entry.purchasesWithin = RowValue::real(row, QStringLiteral("within_total"));
    }
    QString paymentsSource =
        QStringLiteral("SELECT supplier_id, COALESCE(amount, 0) AS amount, payment_date AS day FROM supplier_payments "
                       "WHERE 1") +
        among("supplier_id");
    QVariantList arguments = range;
    if (reader.tableExists(QStringLiteral("document_returns"))) {
        // Refunds received on posted purchase returns lower what was paid.
        paymentsSource += QStringLiteral(" UNION ALL SELECT party_id, -refund_paise / 100.0, return_date "
                                         "FROM document_returns WHERE state = 'posted' AND kind = ?3 "
                                         "AND refund_paise > 0") +
                          among("party_id");
        arguments.append(returnKindName(ReturnKind::purchase));
    }
    const Rows payments = reader.rawQuery(sumsSql(paymentsSource), withIds(arguments));
    for (const QVariantMap &row : payments) {
        SupplierPeriodSums &entry = sums[RowValue::integer(row, QStringLiteral("supplier_id"))];
        entry.paidBefore = RowValue::real(row, QStringLiteral("before_total"));
        entry.paidWithin = RowValue::real(row, QStringLiteral("within_total"));
    }
    return sums;
}

// Takes the first ten characters of the stored text, without the shift to local time that the sums
// apply, and includes cancelled bills. UNION removes days found in both tables; no order is
// promised.
QVariantList SupplierAccountStore::getSupplierDocumentDates(qint64 supplierId) const
{
    QVariantList dates;
    const Rows rows = m_database.rawQuery(
        QStringLiteral(
            "SELECT DISTINCT SUBSTR(purchase_date, 1, 10) AS day FROM purchase_bills WHERE supplier_id = ?1 "
            "UNION SELECT DISTINCT SUBSTR(payment_date, 1, 10) FROM supplier_payments WHERE supplier_id = ?1"),
        {supplierId});
    for (const QVariantMap &row : rows)
        dates.append(row.value(QStringLiteral("day")));
    return dates;
}

} // namespace erp
