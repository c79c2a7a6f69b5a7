#include "database/purchases/supplier_account_store.h"

#include "database/sqlite/sql_text_function.h"
#include "models/returns/return_kind.h"
#include "utils/iso_date.h"
#include "utils/row_value.h"

namespace erp {

namespace {

std::optional<QByteArray> moment(QByteArrayView utf8)
{
    if (IsoDate::isPlainDay(utf8))
        return utf8.toByteArray() + QByteArrayLiteral("T00:00:00.000");
    const std::optional<QDateTime> parsed = IsoDate::parseDateTime(QString::fromUtf8(utf8.data(), utf8.size()));
    if (!parsed)
        return std::nullopt;
    return parsed->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8();
}

QString momentText(const QDateTime &value)
{
    return value.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Sums of `amount` before and within the period by supplier, over `source`
// (supplier_id, amount, day) rows. Rows are first summed by supplier and
// stored day, so the date is read once per distinct text, not once per row.
QString sumsSql(const QString &source)
{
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
    installMomentFunction(m_database);
    const QVariantList range{momentText(start), momentText(end)};
    QHash<qint64, SupplierPeriodSums> sums;
    // A status with whitespace around "cancelled" is still a cancelled bill;
    // the cheap LIKE spares the exact test on every other bill.
    const Rows bills = m_database.rawQuery(
        sumsSql(QStringLiteral(
            "SELECT supplier_id, COALESCE(grand_total, 0) AS amount, purchase_date AS day FROM purchase_bills "
            "WHERE supplier_id IS NOT NULL AND NOT (bill_status LIKE '%cancelled%' AND "
            "UPPER(TRIM(bill_status, ' ' || char(9, 10, 11, 12, 13))) = 'CANCELLED')")),
        range);
    for (const QVariantMap &row : bills) {
        SupplierPeriodSums &entry = sums[RowValue::integer(row, QStringLiteral("supplier_id"))];
        entry.purchasesBefore = RowValue::real(row, QStringLiteral("before_total"));
        entry.purchasesWithin = RowValue::real(row, QStringLiteral("within_total"));
    }
    QString paymentsSource =
        QStringLiteral("SELECT supplier_id, COALESCE(amount, 0) AS amount, payment_date AS day FROM supplier_payments");
    QVariantList arguments = range;
    if (m_database.tableExists(QStringLiteral("document_returns"))) {
        // Refunds received on posted purchase returns lower what was paid.
        paymentsSource += QStringLiteral(" UNION ALL SELECT party_id, -refund_paise / 100.0, return_date "
                                         "FROM document_returns WHERE state = 'posted' AND kind = ?3 "
                                         "AND refund_paise > 0");
        arguments.append(returnKindName(ReturnKind::purchase));
    }
    const Rows payments = m_database.rawQuery(sumsSql(paymentsSource), arguments);
    for (const QVariantMap &row : payments) {
        SupplierPeriodSums &entry = sums[RowValue::integer(row, QStringLiteral("supplier_id"))];
        entry.paidBefore = RowValue::real(row, QStringLiteral("before_total"));
        entry.paidWithin = RowValue::real(row, QStringLiteral("within_total"));
    }
    return sums;
}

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
