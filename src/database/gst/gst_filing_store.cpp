#include "database/gst/gst_filing_store.h"

#include "database/reports/report_sql.h"
#include "database/sqlite/sql_reader.h"

namespace erp {

namespace {

// The period and branch condition on a table's date and branch columns.
ReportClause periodAndBranch(const GstFilingFilter &filter, const QString &dateColumn)
{
    const ReportFilter report = GstFilingFilterRules::asReportFilter(filter);
    const ReportClause date = ReportSql::date(report, dateColumn);
    const ReportClause branch = ReportSql::branch(report, QStringLiteral("branch"));
    return {QStringLiteral("(%1) AND (%2)").arg(date.sql, branch.sql), date.args + branch.args};
}

QString gstBill()
{
    // One plain condition: an OR here would lead the planner to scan every
    // bill instead of the date index.
    return QStringLiteral("UPPER(%1) = 'GST'").arg(ReportSql::trimmedText(QStringLiteral("bill_type")));
}

} // namespace

GstFilingStore::GstFilingStore(const SqlReader &reader) : m_reader(reader) {}

GstFilingData GstFilingStore::load(const GstFilingFilter &filter, quint64 version) const
{
    ReportSql::install(m_reader);
    GstFilingData data;
    data.version = version;

    const ReportClause bills = periodAndBranch(filter, QStringLiteral("bill_date"));
    const QString billCondition = gstBill() + QStringLiteral(" AND ") + bills.sql;
    data.bills = m_reader.rawQuery(
        QStringLiteral("SELECT id, bill_number, bill_type, branch, customer_name, customer_gst, bill_date, "
                       "grand_total, bill_status FROM bills WHERE %1 ORDER BY bill_date DESC, id DESC")
            .arg(billCondition),
        bills.args);
    data.billItems = m_reader.rawQuery(
        QStringLiteral("SELECT id, bill_id, product_name, hsn_code, quantity, taxable_amount, gst_percentage, cgst, "
                       "sgst, igst, total FROM bill_items WHERE bill_id IN (SELECT id FROM bills WHERE %1 AND %2) "
                       "ORDER BY id ASC")
            .arg(billCondition, ReportSql::active(QStringLiteral("bill_status"))),
        bills.args);

    const ReportClause purchases = periodAndBranch(filter, QStringLiteral("purchase_date"));
    data.purchaseBills = m_reader.rawQuery(
        QStringLiteral("SELECT * FROM purchase_bills WHERE %1 ORDER BY purchase_date DESC, id DESC").arg(purchases.sql),
        purchases.args);
    data.purchaseItems = m_reader.rawQuery(
        QStringLiteral("SELECT id, purchase_bill_id, product_name, hsn_code, quantity, gst_percentage, taxable_amount, "
                       "cgst, sgst, igst, total FROM purchase_items WHERE purchase_bill_id IN "
                       "(SELECT id FROM purchase_bills WHERE %1 AND %2) ORDER BY id ASC")
            .arg(purchases.sql, ReportSql::active(QStringLiteral("bill_status"))),
        purchases.args);
    return data;
}

} // namespace erp
