#include "database/sales/quotation_dashboard_store.h"

#include "database/sqlite/sql_executor.h"
#include "utils/all_branches.h"
#include "utils/iso_date.h"
#include "utils/money.h"

namespace erp {

namespace {

// Trimmed like the rules trim (blanks, tabs, line ends) and lower-cased.
const QString kStatus = QStringLiteral("lower(trim(COALESCE(status, ''), ' ' || char(9) || char(10) || char(13)))");
const QString kType =
    QStringLiteral("lower(trim(COALESCE(conversion_type, ''), ' ' || char(9) || char(10) || char(13)))");

QString isSale()
{
    return QStringLiteral("(%1 IN ('sales', 'sale', 'invoice') OR (%1 <> 'service' AND %2 IN ('invoice', 'sales', "
                          "'sale')))")
        .arg(kStatus, kType);
}

QString isService()
{
    return QStringLiteral("(%1 = 'service' OR (%1 NOT IN ('sales', 'sale', 'invoice') AND %2 = 'service'))")
        .arg(kStatus, kType);
}

// The text range keeps the date index in use (zones move a day by less than
// one day either side). A text without a zone names its local day in its
// first ten characters, so the range itself decides; a zoned text is moved
// to local time first. A text that is not a date, or names a day that does
// not exist (30 February reads differently once normalised), is in no period.
const QString kInPeriod = QStringLiteral(
    "quotation_date >= ?1 AND quotation_date < ?2 "
    "AND (CASE WHEN substr(quotation_date, 11) GLOB '*[Zz+-]*' "
    "THEN date(quotation_date, 'localtime') >= ?3 AND date(quotation_date, 'localtime') < ?4 "
    "ELSE quotation_date >= ?3 AND quotation_date < ?4 END) "
    "AND date(quotation_date) IS NOT NULL "
    "AND (substr(quotation_date, 9, 2) <= '28' OR date(quotation_date) = date(quotation_date, '+0 days'))");

QString where(const QuotationDashboardStore::Filter &filter, QVariantList &args, bool withKindAndSearch)
{
    QString sql = kInPeriod;
    args << IsoDate::toIsoDate(filter.start.addDays(-1)) << IsoDate::toIsoDate(filter.endExclusive.addDays(1))
         << IsoDate::toIsoDate(filter.start) << IsoDate::toIsoDate(filter.endExclusive);
    if (!AllBranches::is(filter.branchScope)) {
        sql += QStringLiteral(" AND COALESCE(branch, ?) = ?");
        args << filter.defaultBranch << filter.branchScope;
    }
    if (!withKindAndSearch)
        return sql;
    if (filter.kind == QLatin1String("Service"))
        sql += QStringLiteral(" AND ") + isService();
    else if (filter.kind == QLatin1String("Sales"))
        sql += QStringLiteral(" AND ") + isSale();
    const QString search = filter.search.trimmed().toLower();
    if (!search.isEmpty()) {
        sql += QStringLiteral(" AND (instr(lower(COALESCE(quotation_number, '')), ?) > 0 OR "
                              "instr(lower(COALESCE(customer_name, '')), ?) > 0 OR "
                              "instr(lower(COALESCE(customer_mobile, '')), ?) > 0 OR "
                              "instr(lower(COALESCE(branch, '')), ?) > 0)");
        args << search << search << search << search;
    }
    return sql;
}

} // namespace

Rows QuotationDashboardStore::page(const Filter &filter, int offset, int limit)
{
    QVariantList args;
    const QString condition = where(filter, args, true);
    args << limit << offset;
    // The page's ids are found and sorted on their own (the date index covers
    // the period test), then only those rows are read.
    return m_database.rawQuery(
        QStringLiteral("SELECT id, quotation_number, quotation_date, customer_name, customer_mobile, branch, "
                       "grand_total, status, conversion_type, conversion_reference FROM quotations WHERE id IN "
                       "(SELECT id FROM quotations WHERE %1 ORDER BY id DESC LIMIT ? OFFSET ?) ORDER BY id DESC")
            .arg(condition),
        args);
}

QuotationDashboardStore::Figures QuotationDashboardStore::figures(const Filter &filter)
{
    QVariantList args;
    const QString condition = where(filter, args, false);
    // Each row's texts are trimmed and lowered once, then classified once.
    const Rows rows = m_database.rawQuery(
        QStringLiteral("WITH period AS MATERIALIZED (SELECT CAST(ROUND(COALESCE(grand_total, 0) * 100) AS INTEGER) "
                       "AS paise, %1 AS s, %2 AS t FROM quotations WHERE %3), "
                       "kinds AS MATERIALIZED (SELECT paise, CASE WHEN s IN ('sales', 'sale', 'invoice') THEN 2 "
                       "WHEN s = 'service' OR t = 'service' THEN 1 WHEN t IN ('invoice', 'sales', 'sale') THEN 2 "
                       "ELSE 0 END AS kind FROM period) "
                       "SELECT COUNT(*) AS n, COALESCE(SUM(paise), 0) AS paise, "
                       "COALESCE(SUM(kind = 1), 0) AS service_n, "
                       "COALESCE(SUM(CASE WHEN kind = 1 THEN paise ELSE 0 END), 0) AS service_paise, "
                       "COALESCE(SUM(kind = 2), 0) AS sale_n, "
                       "COALESCE(SUM(CASE WHEN kind = 2 THEN paise ELSE 0 END), 0) AS sale_paise FROM kinds")
            .arg(kStatus, kType, condition),
        args);
    Figures result;
    if (rows.isEmpty())
        return result;
    const QVariantMap &row = rows.first();
    result.count = Lenient::toInt(row.value(QStringLiteral("n")));
    result.totalPaise = Lenient::toInt(row.value(QStringLiteral("paise")));
    result.serviceCount = Lenient::toInt(row.value(QStringLiteral("service_n")));
    result.servicePaise = Lenient::toInt(row.value(QStringLiteral("service_paise")));
    result.saleCount = Lenient::toInt(row.value(QStringLiteral("sale_n")));
    result.salePaise = Lenient::toInt(row.value(QStringLiteral("sale_paise")));
    return result;
}

} // namespace erp
