/*
 * Builds the SQL text of report conditions and registers the C++ functions that text calls. Small
 * adapters turn SQL text arguments into strings, ask the report or GST rule and hand back text or
 * a truth value; the builders wrap these functions in expressions, several of which skip the call
 * for ordinary values. Filter clauses carry their values in placeholder order, so whoever joins
 * clauses must join their arguments in the same order. A connection needs install() before it runs
 * a query that uses the functions.
 */
#include "database/reports/report_sql.h"

#include "database/dashboard/dashboard_date_sql.h"
#include "database/products/inventory_figure_sql.h"
#include "database/sqlite/sql_text_function.h"
#include "models/company/head_office_place.h"
#include "models/gst/gst_filing_rows.h"
#include "models/gst/gst_filing_rules.h"
#include "models/reports/report_day_text.h"
#include "models/reports/report_filter.h"
#include "models/reports/report_row_rules.h"
#include "utils/all_branches.h"

#include <QHash>

namespace erp {

namespace {

constexpr const char *kNumber = "report_number";
constexpr const char *kId = "report_id";
constexpr const char *kActive = "report_active";
constexpr const char *kDay = "report_day";
constexpr const char *kMonth = "report_month";
constexpr const char *kFolded = "report_folded";
constexpr const char *kPlainDate = "report_plain_date";
constexpr const char *kClaimsInputCredit = "report_claims_input_credit";

QString textOf(QByteArrayView utf8)
{
    return QString::fromUtf8(utf8.data(), utf8.size());
}

std::optional<QByteArray> numberBody(QByteArrayView utf8)
{
    // Seventeen significant digits let a double survive the trip through text, as number() casts
    // the answer back to REAL.
    return QByteArray::number(ReportRowRules::n(textOf(utf8)), 'g', 17);
}

std::optional<QByteArray> idBody(QByteArrayView utf8)
{
    return QByteArray::number(ReportRowRules::id(textOf(utf8)));
}

bool activeTest(const QByteArrayView *utf8, int)
{
    return ReportRowRules::active(textOf(utf8[0]));
}

bool plainDateTest(const QByteArrayView *utf8, int)
{
    return ReportSql::plainDate(utf8[0]);
}

// A purchase's status, GST total and supplier GSTIN, then its lines' GST.
bool claimsInputCreditTest(const QByteArrayView *utf8, int)
{
    GstPurchase purchase;
    purchase.billStatus = textOf(utf8[0]);
    purchase.gstTotal = textOf(utf8[1]);
    purchase.supplierGstin = textOf(utf8[2]);
    purchase.classify();
    return GstFilingRules::claimsInputCredit(purchase, ReportRowRules::n(textOf(utf8[3])));
}

std::optional<QByteArray> readDay(QByteArrayView utf8)
{
    const std::optional<QDate> day = ReportRowRules::day(textOf(utf8));
    if (!day)
        return std::nullopt;
    return day->toString(Qt::ISODate).toLatin1();
}

std::optional<QByteArray> dayBody(QByteArrayView utf8)
{
    // A table holds few distinct dates but many rows, and the lenient reader
    // asks the time zone (a file check) for each one: each thread keeps the
    // answers it has read.
    thread_local QHash<QByteArray, std::optional<QByteArray>> read;
    const QByteArray text = utf8.toByteArray();
    const auto found = read.constFind(text);
    if (found != read.cend())
        return *found;
    // The whole store is dropped at 8192 texts to bound memory. This comes before the insert, so
    // the entry returned below is still there. Texts that read as no day are kept too, as empty
    // answers.
    if (read.size() >= 8192)
        read.clear();
    return *read.insert(text, readDay(utf8));
}

std::optional<QByteArray> monthBody(QByteArrayView utf8)
{
    const std::optional<QDate> day = ReportFilterRules::monthStart(textOf(utf8));
    if (!day)
        return std::nullopt;
    return day->toString(Qt::ISODate).toLatin1();
}

QString iso(const QDate &day)
{
    return day.toString(Qt::ISODate);
}

std::optional<QByteArray> foldedBody(QByteArrayView utf8)
{
    return ReportRowRules::folded(textOf(utf8)).toUtf8();
}

} // namespace

// The names and argument counts given here must agree with the calls the builders write: four
// arguments for the input credit test, one for the others.
void ReportSql::install(const SqlReader &reader)
{
    SqlTextFunction::install(reader, kNumber, numberBody);
    SqlTextFunction::install(reader, kId, idBody);
    SqlTextFunction::installPredicate(reader, kActive, 1, activeTest);
    SqlTextFunction::install(reader, kDay, dayBody);
    SqlTextFunction::install(reader, kMonth, monthBody);
    SqlTextFunction::install(reader, kFolded, foldedBody);
    SqlTextFunction::installPredicate(reader, kPlainDate, 1, plainDateTest);
    SqlTextFunction::installPredicate(reader, kClaimsInputCredit, 4, claimsInputCreditTest);
}

QString ReportSql::claimsInputCredit(const QString &status, const QString &gstTotal, const QString &gstin,
                                     const QString &linesGst)
{
    return QStringLiteral("%1(%2, %3, %4, %5)")
        .arg(QLatin1String(kClaimsInputCredit), status, gstTotal, gstin, linesGst);
}

QString ReportSql::returnCostShare()
{
    // The stock the return's cost was read from (ReturnCostRules): the
    // bill's sale movements of the line's product, found by the bill (a
    // few rows) and not by the product, whose index holds all its years'
    // movements (the unary plus keeps the planner off it).
    const QString units = QStringLiteral("-%1").arg(number(QStringLiteral("s.quantity_change")));
    const QString unitCost = number(QStringLiteral("s.unit_cost"));
    // Both totals are weighted by units. With 2 units issued at a unit cost of 118 and a goods
    // cost of 100, the share is 200 / 236, about 0.85. TOTAL gives 0.0 over no rows, so the inner
    // CASE yields NULL, and never divides by zero, when no movement matches or the cost is not
    // positive.
    return QStringLiteral("CASE WHEN r.kind = 'sale' THEN (SELECT CASE WHEN TOTAL(%1 * %2) > 0 THEN TOTAL(%1 * %3) / "
                          "TOTAL(%1 * %2) END FROM stock_history s WHERE s.reference_id = r.source_id AND "
                          "+s.product_id = l.product_id AND UPPER(CAST(s.entry_type AS TEXT)) = 'SALE' AND "
                          "UPPER(COALESCE(CAST(s.reference_type AS TEXT), '')) IN ('SALES_BILL', 'BILL', "
                          "'OFFLINE_SALE')) END")
        .arg(units, unitCost,
             InventoryFigureSql::goodsCost(QStringLiteral("s.product_id"), unitCost, QStringLiteral("s.id")));
}

bool ReportSql::plainDate(QByteArrayView text)
{
    return ReportDayText::isPlain(text);
}

QString ReportSql::number(const QString &column)
{
    // The storage type of the value picks the branch, not the column's declared type, since SQLite
    // lets one column hold several. Only text and blobs reach the function, whose text answer is
    // cast back to a number.
    return QStringLiteral("(CASE typeof(%1) WHEN 'real' THEN %1 WHEN 'integer' THEN %1 WHEN 'null' THEN 0.0 "
                          "ELSE CAST(%2(%1) AS REAL) END)")
        .arg(column, QLatin1String(kNumber));
}

QString ReportSql::id(const QString &column)
{
    // A REAL loses its fraction towards zero here, so 7.9 gives 7; NULL gives 0, which callers
    // treat as no id.
    return QStringLiteral("(CASE typeof(%1) WHEN 'integer' THEN %1 WHEN 'real' THEN CAST(%1 AS INTEGER) "
                          "WHEN 'null' THEN 0 ELSE CAST(%2(%1) AS INTEGER) END)")
        .arg(column, QLatin1String(kId));
}

QString ReportSql::day(const QString &column)
{
    // Plain stored dates answer without the lenient reader.
    return QStringLiteral("(CASE WHEN %1(%2) THEN SUBSTR(%2, 1, 10) ELSE %3(%2) END)")
        .arg(QLatin1String(kPlainDate), column, QLatin1String(kDay));
}

QString ReportSql::monthDay(const QString &column)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(kMonth), column);
}

QString ReportSql::trimmedText(const QString &column)
{
    // SQLite's TRIM takes a set of characters: space, tab, the line and page breaks, and the
    // no-break space, which TRIM without a set would leave. NULL stays NULL, so callers that need
    // a text must supply one.
    return QStringLiteral("TRIM(CAST(%1 AS TEXT), char(32, 9, 10, 11, 12, 13, 160))").arg(column);
}

QString ReportSql::folded(const QString &column)
{
    return QStringLiteral("COALESCE(%1(%2), '')").arg(QLatin1String(kFolded), column);
}

QString ReportSql::active(const QString &column)
{
    // The stored form of nearly every row answers without the call.
    return QStringLiteral("(%1 = 'ACTIVE' OR %2(%1))").arg(column, QLatin1String(kActive));
}

ReportClause ReportSql::branch(const ReportFilter &filter, const QString &column)
{
    if (AllBranches::is(filter.branch))
        return {QStringLiteral("1"), {}};
    const QStringList also = HeadOfficePlace::alsoMatched(filter.branch, filter.headOfficeTown);
    // The first placeholder stands in for a NULL branch, the second is the branch sought; the
    // values are listed in that order.
    if (also.isEmpty())
        return {QStringLiteral("CAST(COALESCE(%1, ?) AS TEXT) = ?").arg(column), {filter.defaultBranch, filter.branch}};
    QVariantList args{filter.defaultBranch, filter.branch};
    for (const QString &name : also)
        args.append(name);
    // One mark fewer than there are values, as the first value binds inside COALESCE. With two
    // further names there are four values and three marks in the IN list.
    QStringList marks(args.size() - 1, QStringLiteral("?"));
    return {QStringLiteral("CAST(COALESCE(%1, ?) AS TEXT) IN (%2)").arg(column, marks.join(QStringLiteral(", "))),
            args};
}

ReportClause ReportSql::regularDate(const ReportFilter &filter, const QString &column)
{
    const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter);
    if (!range)
        return {DashboardDateSql::regularDate(column), {}};
    // The end is the day after the last one, excluded: for a period ending 30 April, "2024-04-30
    // 18:20" is below "2024-05-01" and counts. The column is compared bare, since wrapping it in a
    // function would keep an ordinary index from serving the range.
    return {QStringLiteral("%1 >= ? AND %1 < ? AND %2").arg(column, DashboardDateSql::regularDate(column)),
            {iso(range->first), iso(range->last.addDays(1))}};
}

ReportClause ReportSql::irregularDate(const ReportFilter &filter, const QString &column)
{
    const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter);
    if (!range)
        return {DashboardDateSql::irregularDate(column), {}};
    // The function returns a bare day without a time, so both ends can be inclusive here.
    return {QStringLiteral("%1 AND %2(%3) BETWEEN ? AND ?")
                .arg(DashboardDateSql::irregularDate(column), QLatin1String(kDay), column),
            {iso(range->first), iso(range->last)}};
}

ReportClause ReportSql::date(const ReportFilter &filter, const QString &column)
{
    const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter);
    if (!range)
        return {QStringLiteral("1"), {}};
    // A scan: one call tells the plain dates, cheaper than the pattern tests
    // of `regularDate`, which give the same answer.
    return {QStringLiteral("((%1 >= ? AND %1 < ? AND %2(%1)) OR (NOT %2(%1) AND %3(%1) BETWEEN ? AND ?))")
                .arg(column, QLatin1String(kPlainDate), QLatin1String(kDay)),
            {iso(range->first), iso(range->last.addDays(1)), iso(range->first), iso(range->last)}};
}

ReportClause ReportSql::month(const ReportFilter &filter, const QString &column)
{
    const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter);
    if (!range)
        return {QStringLiteral("1"), {}};
    // Only the month's first day is tested: a period from 15 to 30 April leaves out the month
    // "2024-04", whose first day lies before it.
    return {QStringLiteral("%1(%2) BETWEEN ? AND ?").arg(QLatin1String(kMonth), column),
            {iso(range->first), iso(range->last)}};
}

} // namespace erp
