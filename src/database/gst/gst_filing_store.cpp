#include "database/gst/gst_filing_store.h"

#include "database/reports/report_sql.h"
#include "database/sqlite/sql_reader.h"

namespace erp {

namespace {

// The ids of the rows of the period and branch (and `extra`): the plain
// stored dates by the date index, the others apart (for bills through the
// partial index of irregular dates), as the business reports read them.
ReportClause periodIds(const GstFilingFilter &filter, const QString &table, const QString &dateColumn,
                       const QString &extra)
{
    const ReportFilter report = GstFilingFilterRules::asReportFilter(filter);
    const ReportClause branch = ReportSql::branch(report, QStringLiteral("branch"));
    const QString head = QStringLiteral("SELECT id FROM %1 WHERE %2 AND %3").arg(table, extra, branch.sql);
    if (!GstFilingFilterRules::dayRange(filter))
        return {head, branch.args};
    const ReportClause regular = ReportSql::regularDate(report, dateColumn);
    const ReportClause irregular = ReportSql::irregularDate(report, dateColumn);
    return {QStringLiteral("%1 AND %2 UNION ALL %1 AND %3").arg(head, regular.sql, irregular.sql),
            branch.args + regular.args + branch.args + irregular.args};
}

// The ids of the rows read that are not cancelled, as a JSON array for
// json_each, so the lines are found without selecting the period again.
QString activeIds(const GstRows &rows)
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        if (!GstFilingRules::isCancelled(row))
            ids.append(QString::number(GstFilingRules::id(row.value(QStringLiteral("id")))));
    }
    return QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

GstFilingStore::GstFilingStore(const SqlReader &reader) : m_reader(reader) {}

GstFilingData GstFilingStore::load(const GstFilingFilter &filter, quint64 version) const
{
    ReportSql::install(m_reader);
    GstFilingData data;
    data.version = version;

    const QString gstBill =
        QStringLiteral("UPPER(%1) = 'GST'").arg(ReportSql::trimmedText(QStringLiteral("bill_type")));
    const ReportClause bills = periodIds(filter, QStringLiteral("bills"), QStringLiteral("bill_date"), gstBill);
    data.bills = m_reader.rawQuery(
        QStringLiteral("SELECT id, bill_number, bill_type, branch, customer_name, customer_gst, bill_date, "
                       "grand_total, bill_status FROM bills WHERE id IN (%1) ORDER BY bill_date DESC, id DESC")
            .arg(bills.sql),
        bills.args);
    data.billItems = m_reader.rawQuery(
        QStringLiteral("SELECT id, bill_id, product_name, hsn_code, quantity, taxable_amount, gst_percentage, cgst, "
                       "sgst, igst, total FROM bill_items WHERE bill_id IN (SELECT value FROM json_each(?)) "
                       "ORDER BY id ASC"),
        {activeIds(data.bills)});

    const ReportClause purchases =
        periodIds(filter, QStringLiteral("purchase_bills"), QStringLiteral("purchase_date"), QStringLiteral("1"));
    data.purchaseBills = m_reader.rawQuery(
        QStringLiteral("SELECT * FROM purchase_bills WHERE id IN (%1) ORDER BY purchase_date DESC, id DESC")
            .arg(purchases.sql),
        purchases.args);
    data.purchaseItems = m_reader.rawQuery(
        QStringLiteral("SELECT id, purchase_bill_id, product_name, hsn_code, quantity, gst_percentage, taxable_amount, "
                       "cgst, sgst, igst, total FROM purchase_items WHERE purchase_bill_id IN "
                       "(SELECT value FROM json_each(?)) ORDER BY id ASC"),
        {activeIds(data.purchaseBills)});
    return data;
}

} // namespace erp
