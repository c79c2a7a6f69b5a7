#include "database/gst/gst_filing_store.h"

#include "database/company/company_store.h"
#include "database/dashboard/dashboard_date_sql.h"
#include "database/gst/gst_figure_ledger.h"
#include "database/gst/gst_line_reader.h"
#include "database/gst/gst_typed_columns.h"
#include "database/reports/report_sql.h"
#include "database/sqlite/column_reader.h"
#include "database/sqlite/database.h"
#include "database/sqlite/read_pool.h"
#include "database/sqlite/recent_texts.h"
#include "database/sqlite/sql_reader.h"
#include "database/sqlite/statement.h"
#include "models/gst/gst_monthly_set_off.h"
#include "models/reports/report_row_rules.h"
#include "models/returns/return_rules.h"
#include "utils/money.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <vector>

namespace erp {

namespace {

// The ids `sql` selects, as a JSON array for json_each.
QString idArray(const SqlReader &reader, const QString &sql, const QVariantList &args, qsizetype *count = nullptr)
{
    Statement statement(reader, sql);
    for (int i = 0; i < args.size(); ++i)
        statement.bind(i + 1, args.at(i));
    QStringList ids;
    while (statement.next())
        ids.append(QString::number(statement.integer(0).value_or(0)));
    if (count)
        *count = ids.size();
    return QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
}

// A select of `what` from the rows of the period and branch (and `extra`):
// the plain stored dates by the date index, the others apart (through the
// partial index of irregular dates), as the business reports read them.
// A plain date is one in the period's text range that is not among the
// irregular ones there: that partial index answers for the few of those,
// where the pattern test of the plain form would run on every row. They are
// looked up first, so that when there are none (as in most periods) the
// plain arm tests no row against them.
ReportClause periodSelect(const SqlReader &reader, const GstFilingFilter &filter, const QString &what,
                          const QString &table, const QString &dateColumn, const QString &extra)
{
    const ReportFilter report = GstFilingFilterRules::asReportFilter(filter);
    const ReportClause branch = ReportSql::branch(report, QStringLiteral("branch"));
    const QString head = QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4").arg(what, table, extra, branch.sql);
    const std::optional<ReportDayRange> range = GstFilingFilterRules::dayRange(filter);
    if (!range)
        return {head, branch.args};
    const QString textRange = QStringLiteral("%1 >= ? AND %1 < ?").arg(dateColumn);
    const QVariantList rangeArgs = {range->first.toString(Qt::ISODate), range->last.addDays(1).toString(Qt::ISODate)};
    qsizetype irregularCount = 0;
    const QString irregularIds = idArray(reader,
                                         QStringLiteral("SELECT id FROM %1 WHERE %2 AND %3")
                                             .arg(table, textRange, DashboardDateSql::irregularDate(dateColumn)),
                                         rangeArgs, &irregularCount);
    QString regular = textRange;
    QVariantList regularArgs = rangeArgs;
    if (irregularCount > 0) {
        regular += QStringLiteral(" AND id NOT IN (SELECT value FROM json_each(?))");
        regularArgs << irregularIds;
    }
    const ReportClause irregular = ReportSql::irregularDate(report, dateColumn);
    return {QStringLiteral("%1 AND %2 UNION ALL %1 AND %3").arg(head, regular, irregular.sql),
            branch.args + regularArgs + branch.args + irregular.args};
}

// The columns of the period's rows, newest first. Bills are read straight
// from the union; purchases by their ids first, since ordering the union
// makes SQLite walk their date index whole instead of the partial one.
ReportClause periodRows(const SqlReader &reader, const GstFilingFilter &filter, const QString &table,
                        const QStringList &wanted, const QString &dateColumn, const QString &extra, bool byIds)
{
    // A column the table lacks reads as missing.
    const QString columns = ColumnReader::columnsOrNull(reader, table, wanted);
    const QString order = QStringLiteral(" ORDER BY %1 DESC, id DESC").arg(dateColumn);
    if (!byIds) {
        const ReportClause rows = periodSelect(reader, filter, columns, table, dateColumn, extra);
        return {rows.sql + order, rows.args};
    }
    const ReportClause ids = periodSelect(reader, filter, QStringLiteral("id"), table, dateColumn, extra);
    return {QStringLiteral("SELECT %1 FROM %2 WHERE id IN (%3)%4").arg(columns, table, ids.sql, order), ids.args};
}

// The ids of the rows read that are not cancelled, so the lines are found
// without selecting the period again.
template <typename Row> QList<qint64> activeIds(const QList<Row> &rows)
{
    QList<qint64> ids;
    ids.reserve(rows.size());
    for (const Row &row : rows) {
        if (!GstFilingRules::isCancelled(row))
            ids.append(row.id);
    }
    return ids;
}

using TypedColumns = GstTypedColumns;
using JudgedTexts = GstTypedColumns::JudgedTexts;

// The lines of the parents in `ids`, by line id: the kept figures (a bill's
// lines of one HSN/SAC and rate summed into one) when they are settled, else
// the stored lines themselves.
GstLines linesOf(const SqlReader &reader, GstFigureLedger::Kind kind, const QList<qint64> &ids)
{
    if (GstFigureLedger::readable(reader, kind))
        return GstFigureLedger::lines(reader, kind, ids);
    QStringList texts;
    texts.reserve(ids.size());
    for (const qint64 id : ids)
        texts.append(QString::number(id));
    const QString table =
        kind == GstFigureLedger::Sales ? QStringLiteral("bill_items") : QStringLiteral("purchase_items");
    const QString parent =
        kind == GstFigureLedger::Sales ? QStringLiteral("bill_id") : QStringLiteral("purchase_bill_id");
    return GstLineReader::byLineId(GstLineReader::read(
        reader, table, parent,
        QStringLiteral("%1 IN (SELECT value FROM json_each(?))").arg(SqlReader::quoteIdentifier(parent)),
        {QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']')}));
}

// `columns` of `table` under `alias`, NULL for those the table lacks.
QString aliasedColumns(const SqlReader &reader, const QString &table, const QString &alias, const QStringList &columns)
{
    const QSet<QString> &present = reader.columnSet(table);
    QStringList selected;
    for (const QString &column : columns)
        selected << (present.contains(column) ? alias + QLatin1Char('.') + SqlReader::quoteIdentifier(column)
                                              : QStringLiteral("NULL"));
    return selected.join(QStringLiteral(", "));
}

// The source line's rate, HSN/SAC and name from the snapshot a return line
// keeps of it.
void setSnapshot(GstLine &line, const std::optional<QString> &snapshot)
{
    const QJsonObject source = snapshot ? QJsonDocument::fromJson(snapshot->toUtf8()).object() : QJsonObject();
    line.rate = GstFilingRules::number(source.value(QStringLiteral("gst_percentage")).toVariant());
    line.unit = GstFilingRules::text(source.value(QStringLiteral("unit")).toVariant()).trimmed();
    const QVariant name = source.value(QStringLiteral("product_name")).toVariant();
    line.setTexts(Lenient::isPresent(name) ? std::optional<QString>(GstFilingRules::text(name)) : std::nullopt,
                  GstFilingRules::text(source.value(QStringLiteral("hsn_code")).toVariant()));
}

// The posted returns of `kind` of the branch and period whose original bill
// is a GST invoice (sale) or a GST purchase, newest first, each with its
// lines in line order; the party's name and GSTIN come from that bill.
GstReturnNotes returnNotes(const SqlReader &reader, const GstFilingFilter &filter, bool sale)
{
    if (!reader.tableExists(QStringLiteral("document_returns")))
        return {};
    const ReportFilter report = GstFilingFilterRules::asReportFilter(filter);
    const ReportClause branch = ReportSql::branch(report, QStringLiteral("r.branch"));
    const ReportClause date = ReportSql::date(report, QStringLiteral("r.return_date"));
    const QString table = sale ? QStringLiteral("bills") : QStringLiteral("purchase_bills");
    const QStringList partyColumns =
        sale ? QStringList{QStringLiteral("customer_name"), QStringLiteral("customer_gst"),
                           QStringLiteral("bill_type"),     QStringLiteral("supplier_invoice_number"),
                           QStringLiteral("gst_total"),     QStringLiteral("place_of_supply")}
             : QStringList{QStringLiteral("supplier_name"), QStringLiteral("supplier_gstin"),
                           QStringLiteral("bill_type"),     QStringLiteral("supplier_invoice_number"),
                           QStringLiteral("gst_total"),     QStringLiteral("place_of_supply")};
    TypedColumns rows(
        reader,
        QStringLiteral(
            "SELECT r.id, r.return_date, r.branch, r.source_number, r.note_number, r.reference, %1, l.taxable_paise, "
            "l.cgst_paise, l.sgst_paise, l.igst_paise, l.total_paise, l.quantity, l.snapshot "
            "FROM document_returns r JOIN document_return_lines l ON l.return_id = r.id "
            "LEFT JOIN %2 s ON s.id = r.source_id "
            "WHERE r.state = 'posted' AND r.kind = ? AND %3 AND %4 "
            "ORDER BY r.return_date DESC, r.id DESC, l.id")
            .arg(aliasedColumns(reader, table, QStringLiteral("s"), partyColumns), SqlReader::quoteIdentifier(table),
                 branch.sql, date.sql),
        QVariantList{sale ? QStringLiteral("sale") : QStringLiteral("purchase")} + branch.args + date.args);
    // Date, branch, bill number, note number and reference, then the bill's columns.
    const qsizetype noteColumns = 5 + partyColumns.size();
    GstReturnNotes notes;
    qint64 current = 0;
    bool kept = false;
    while (rows.next()) {
        const qint64 id = rows.id();
        if (id != current) {
            current = id;
            GstReturnNote note;
            note.id = id;
            note.returnDate = rows.value();
            note.branch = rows.value();
            note.sourceNumber = rows.value();
            note.noteNumber = rows.value();
            // A purchase return is known to the portal by the supplier's own
            // credit note number, kept as its reference.
            const QVariant reference = rows.value();
            if (!sale)
                note.supplierNoteNumber = reference;
            note.partyName = rows.value();
            note.partyGstin = rows.value();
            const QVariant type = rows.value();
            const QVariant invoice = rows.value();
            if (!sale)
                note.supplierInvoiceNumber = invoice;
            const QVariant gstTotal = rows.value();
            note.placeOfSupply = rows.value();
            kept = sale ? GstFilingRules::isGstBillType(type) : GstFilingRules::isGstPurchaseType(type, gstTotal);
            if (kept)
                notes.append(std::move(note));
        } else {
            // The note's columns again, on each of its further lines.
            for (qsizetype column = 0; column < noteColumns; ++column)
                rows.value();
        }
        if (!kept)
            continue;
        // Paise, as the note keeps them, to rupees.
        GstLine line;
        line.parentId = id;
        // The stored taxable part is skipped: it is the total less the tax,
        // as the profit and loss takes it.
        rows.number();
        const qint64 cgst = Money::toPaise(rows.number() / 100);
        const qint64 sgst = Money::toPaise(rows.number() / 100);
        const qint64 igst = Money::toPaise(rows.number() / 100);
        const qint64 total = Money::toPaise(rows.number() / 100);
        line.taxable = Money::fromPaise(ReturnRules::taxablePaise(total, cgst, sgst, igst));
        line.cgst = Money::fromPaise(cgst);
        line.sgst = Money::fromPaise(sgst);
        line.igst = Money::fromPaise(igst);
        line.total = Money::fromPaise(total);
        line.quantity = rows.number();
        setSnapshot(line, rows.text());
        notes.last().lines.append(std::move(line));
    }
    return notes;
}

// The bill type `column` is "GST". The two types the program stores answer
// without the trimmed, upper-cased form; only other texts (" gst ", "Gst")
// need it.
QString gstBillType(const QString &column)
{
    return QStringLiteral("(%1 = 'GST' OR (%1 <> 'NON-GST' AND UPPER(%2) = 'GST'))")
        .arg(column, ReportSql::trimmedText(column));
}

// Sums per month ("yyyy-MM") of the rows `sql` selects: the month, then the
// three heads, each row added to its month's output or credit by `add`.
template <typename Add> void readMonths(const SqlReader &reader, const ReportClause &sql, Add add)
{
    Statement statement(reader, sql.sql);
    for (int i = 0; i < sql.args.size(); ++i)
        statement.bind(i + 1, sql.args.at(i));
    while (statement.next()) {
        const QString month = statement.text(0);
        const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
        add(first.isValid() ? GstMonthlySetOff::monthOf(first.year(), first.month()) : -1, statement);
    }
}

// Each month's output and credit, by GstMonthlySetOff::monthOf.
using MonthSums = QHash<int, std::pair<GstTaxTotals, GstHeads>>;

// A row's three heads (columns 1 to 3) in rupees added to `sums`.
void addRupees(GstTaxTotals &sums, Statement &row, double sign)
{
    sums.cgst += sign * row.real(1).value_or(0);
    sums.sgst += sign * row.real(2).value_or(0);
    sums.igst += sign * row.real(3).value_or(0);
}

// Each bill's or purchase's lines: the kept figures when settled, else the
// stored lines.
QString gstLines(const SqlReader &reader, GstFigureLedger::Kind kind)
{
    if (GstFigureLedger::readable(reader, kind)) {
        return QStringLiteral("(SELECT parent_id, cgst, sgst, igst FROM %1 WHERE kind = %2)")
            .arg(GstFigureLedger::kFigures, QString::number(kind));
    }
    const bool sales = kind == GstFigureLedger::Sales;
    return QStringLiteral("(SELECT %1 AS parent_id, %2 AS cgst, %3 AS sgst, %4 AS igst FROM %5)")
        .arg(sales ? QStringLiteral("bill_id") : QStringLiteral("purchase_bill_id"),
             ReportSql::number(QStringLiteral("cgst")), ReportSql::number(QStringLiteral("sgst")),
             ReportSql::number(QStringLiteral("igst")),
             sales ? QStringLiteral("bill_items") : QStringLiteral("purchase_items"));
}

// Nearly all of history is read: a stored date that starts with its day
// gives it by its text, where calling the lenient reader on each of several
// hundred thousand rows would cost more than the sums.
QString leadingDay(const QString &column)
{
    return QStringLiteral("(CASE WHEN %1 GLOB '[1-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]*' THEN SUBSTR(%1, 1, 10) "
                          "ELSE %2 END)")
        .arg(column, ReportSql::day(column));
}

// Whether a purchase's tax (or a return's of it) counts as credit, as the
// register gives it: a GST purchase from a valid GSTIN (columns 4 to 6).
bool givesCredit(Statement &row)
{
    return GstFilingRules::isGstPurchaseType(row.value(5), row.value(6)) && GstFilingRules::isValidGstin(row.value(4));
}

// The GST bills' output per month before `before`.
void addSalesOutput(const SqlReader &reader, const ReportFilter &report, const QString &before, MonthSums &months)
{
    const ReportClause billBranch = ReportSql::branch(report, QStringLiteral("b.branch"));
    readMonths(reader,
               {QStringLiteral("SELECT SUBSTR(d, 1, 7), SUM(cgst), SUM(sgst), SUM(igst) FROM (SELECT %1 AS d, f.cgst, "
                               "f.sgst, f.igst FROM %2 f JOIN bills b ON b.id = f.parent_id WHERE %3 AND %4 AND %5) "
                               "WHERE d < ? GROUP BY 1")
                    .arg(leadingDay(QStringLiteral("b.bill_date")), gstLines(reader, GstFigureLedger::Sales),
                         gstBillType(QStringLiteral("b.bill_type")), ReportSql::active(QStringLiteral("b.bill_status")),
                         billBranch.sql),
                billBranch.args + QVariantList{before}},
               [&](int month, Statement &row) { addRupees(months[month].first, row, 1); });
}

// The purchases' credit per month before `before`, judged per purchase: a
// GST purchase with tax, from a valid GSTIN.
void addPurchaseCredit(const SqlReader &reader, const ReportFilter &report, const QString &before, MonthSums &months)
{
    const bool typed = reader.columnSet(QStringLiteral("purchase_bills")).contains(QStringLiteral("bill_type"));
    const ReportClause purchaseBranch = ReportSql::branch(report, QStringLiteral("p.branch"));
    readMonths(reader,
               {QStringLiteral("SELECT SUBSTR(d, 1, 7), SUM(cgst), SUM(sgst), SUM(igst), supplier_gstin, type, "
                               "gst_total FROM (SELECT p.id, %1 AS d, f.cgst, f.sgst, f.igst, p.supplier_gstin, "
                               "%2 AS type, p.gst_total FROM %3 f JOIN purchase_bills p ON p.id = f.parent_id "
                               "WHERE %4 AND %5) WHERE d < ? GROUP BY id")
                    .arg(leadingDay(QStringLiteral("p.purchase_date")),
                         typed ? QStringLiteral("p.bill_type") : QStringLiteral("NULL"),
                         gstLines(reader, GstFigureLedger::Purchases),
                         ReportSql::active(QStringLiteral("p.bill_status")), purchaseBranch.sql),
                purchaseBranch.args + QVariantList{before}},
               [&](int month, Statement &row) {
                   GstTaxTotals sums;
                   addRupees(sums, row, 1);
                   if (sums.cgst + sums.sgst + sums.igst <= 0 || !givesCredit(row))
                       return;
                   GstHeads &credit = months[month].second;
                   credit.igst += Money::toPaise(sums.igst);
                   credit.cgst += Money::toPaise(sums.cgst);
                   credit.sgst += Money::toPaise(sums.sgst);
               });
}

// Posted return notes of one kind on their source table `%1`, of kind `%2`,
// branch `%3` and day `%4` before the bound day.
QString returnNotesSql()
{
    return QStringLiteral("FROM document_returns r JOIN document_return_lines l ON l.return_id = r.id "
                          "JOIN %1 s ON s.id = r.source_id WHERE r.state = 'posted' AND r.kind = '%2' "
                          "AND %3 AND %4 < ?");
}

// The GST bills' sale returns lower their month's output.
void lowerOutputBySaleReturns(const SqlReader &reader, const ReportClause &returnBranch, const QString &before,
                              MonthSums &months)
{
    const QString day = leadingDay(QStringLiteral("r.return_date"));
    readMonths(
        reader,
        {QStringLiteral("SELECT SUBSTR(%1, 1, 7), SUM(l.cgst_paise), SUM(l.sgst_paise), SUM(l.igst_paise) ").arg(day) +
             returnNotesSql().arg(QStringLiteral("bills"), QStringLiteral("sale"), returnBranch.sql, day) +
             QStringLiteral(" AND %1 GROUP BY 1").arg(gstBillType(QStringLiteral("s.bill_type"))),
         returnBranch.args + QVariantList{before}},
        [&](int month, Statement &row) {
            GstTaxTotals &output = months[month].first;
            output.cgst -= row.real(1).value_or(0) / 100;
            output.sgst -= row.real(2).value_or(0) / 100;
            output.igst -= row.real(3).value_or(0) / 100;
        });
}

// A purchase return takes back only the credit its purchase gave.
void lowerCreditByPurchaseReturns(const SqlReader &reader, const ReportClause &returnBranch, const QString &before,
                                  MonthSums &months)
{
    const QString day = leadingDay(QStringLiteral("r.return_date"));
    const bool typed = reader.columnSet(QStringLiteral("purchase_bills")).contains(QStringLiteral("bill_type"));
    readMonths(
        reader,
        {QStringLiteral("SELECT SUBSTR(%1, 1, 7), SUM(l.cgst_paise), SUM(l.sgst_paise), "
                        "SUM(l.igst_paise), s.supplier_gstin, %2, s.gst_total ")
                 .arg(day, typed ? QStringLiteral("s.bill_type") : QStringLiteral("NULL")) +
             returnNotesSql().arg(QStringLiteral("purchase_bills"), QStringLiteral("purchase"), returnBranch.sql, day) +
             QStringLiteral(" GROUP BY r.id"),
         returnBranch.args + QVariantList{before}},
        [&](int month, Statement &row) {
            const qint64 tax = row.integer(1).value_or(0) + row.integer(2).value_or(0) + row.integer(3).value_or(0);
            if (tax <= 0 || !givesCredit(row))
                return;
            GstHeads &credit = months[month].second;
            credit.cgst -= row.integer(1).value_or(0);
            credit.sgst -= row.integer(2).value_or(0);
            credit.igst -= row.integer(3).value_or(0);
        });
}

// The credit per head the months before the period leave unused, set off
// month by month from the first month of the books: each month's output
// (GST bills' kept figures less sale returns) against its credit (GST
// purchases of suppliers with a valid GSTIN, less their returns), read as
// sums per month, or per purchase where the supplier's GSTIN decides.
GstHeads broughtForward(const SqlReader &reader, const GstFilingFilter &filter)
{
    const std::optional<ReportDayRange> range = GstFilingFilterRules::dayRange(filter);
    if (!range || !reader.tableExists(QStringLiteral("bills")))
        return {};
    const QString before = range->first.toString(Qt::ISODate);
    const ReportFilter report = GstFilingFilterRules::asReportFilter(filter);
    MonthSums months;
    addSalesOutput(reader, report, before, months);
    if (reader.tableExists(QStringLiteral("purchase_bills")))
        addPurchaseCredit(reader, report, before, months);
    if (reader.tableExists(QStringLiteral("document_returns"))) {
        const ReportClause returnBranch = ReportSql::branch(report, QStringLiteral("r.branch"));
        lowerOutputBySaleReturns(reader, returnBranch, before, months);
        if (reader.tableExists(QStringLiteral("purchase_bills")))
            lowerCreditByPurchaseReturns(reader, returnBranch, before, months);
    }

    QList<GstMonthHeads> heads;
    heads.reserve(months.size());
    for (auto it = months.cbegin(); it != months.cend(); ++it) {
        const GstTaxTotals &output = it.value().first;
        heads.append({it.key(),
                      {Money::toPaise(output.igst), Money::toPaise(output.cgst), Money::toPaise(output.sgst)},
                      it.value().second});
    }
    return GstMonthlySetOff::carriedForward({}, heads);
}

// What a load reads apart from the bills, on a second connection while the
// bills are read when a pool is given: every kept GST row of the period's
// span of bill ids (the bills' own lines are picked from them once the bills
// are known), and the purchases with their lines and both kinds of returns.
struct OtherRows {
    std::optional<GstFigureLedger::SpanRows> billLines;
    GstPurchases purchases;
    GstLines purchaseItems;
    GstReturnNotes saleReturns;
    GstReturnNotes purchaseReturns;
    GstHeads broughtForward;
};

// The lowest and highest id of the period's bills of any type: their span
// holds every GST bill's.
std::pair<qint64, qint64> periodBillSpan(const SqlReader &reader, const GstFilingFilter &filter)
{
    const ReportClause ids = periodSelect(reader, filter, QStringLiteral("id"), QStringLiteral("bills"),
                                          QStringLiteral("bill_date"), QStringLiteral("1"));
    Statement span(reader, QStringLiteral("SELECT MIN(id), MAX(id) FROM (%1)").arg(ids.sql));
    for (int i = 0; i < ids.args.size(); ++i)
        span.bind(i + 1, ids.args.at(i));
    if (!span.next())
        return {0, -1};
    return {span.integer(0).value_or(0), span.integer(1).value_or(-1)};
}

GstPurchases readPurchases(const SqlReader &reader, const GstFilingFilter &filter)
{
    const ReportClause purchases =
        periodRows(reader, filter, QStringLiteral("purchase_bills"),
                   {QStringLiteral("id"), QStringLiteral("purchase_number"), QStringLiteral("purchase_date"),
                    QStringLiteral("branch"), QStringLiteral("supplier_name"), QStringLiteral("supplier_gstin"),
                    QStringLiteral("supplier_invoice_number"), QStringLiteral("bill_type"), QStringLiteral("gst_total"),
                    QStringLiteral("grand_total"), QStringLiteral("bill_status")},
                   QStringLiteral("purchase_date"), QStringLiteral("1"), true);
    TypedColumns purchaseRows(reader, purchases.sql, purchases.args);
    ColumnReader::SharedTexts purchaseDates;
    ColumnReader::SharedTexts purchaseBranches;
    ColumnReader::SharedTexts purchaseTypes;
    ColumnReader::SharedTexts purchaseStatuses;
    GstPurchases rows;
    while (purchaseRows.next()) {
        GstPurchase purchase;
        purchase.id = purchaseRows.id();
        purchase.purchaseNumber = purchaseRows.value();
        purchase.purchaseDate = purchaseRows.shared(purchaseDates);
        purchase.branch = purchaseRows.shared(purchaseBranches);
        purchase.supplierName = purchaseRows.value();
        purchase.supplierGstin = purchaseRows.value();
        purchase.supplierInvoiceNumber = purchaseRows.value();
        purchase.billType = purchaseRows.shared(purchaseTypes);
        purchase.gstTotal = purchaseRows.value();
        purchase.grandTotal = purchaseRows.value();
        purchase.billStatus = purchaseRows.shared(purchaseStatuses);
        purchase.classify();
        rows.append(std::move(purchase));
    }
    return rows;
}

// `aheadBillLines`: also the kept rows of the period's bill span, for the
// bills read meanwhile elsewhere.
OtherRows readOthers(const SqlReader &reader, const GstFilingFilter &filter, bool aheadBillLines)
{
    OtherRows rows;
    if (aheadBillLines && GstFigureLedger::readable(reader, GstFigureLedger::Sales)) {
        const auto [low, high] = periodBillSpan(reader, filter);
        rows.billLines = GstFigureLedger::span(reader, GstFigureLedger::Sales, low, high);
    }
    rows.purchases = readPurchases(reader, filter);
    rows.purchaseItems = linesOf(reader, GstFigureLedger::Purchases, activeIds(rows.purchases));
    rows.saleReturns = returnNotes(reader, filter, true);
    rows.purchaseReturns = returnNotes(reader, filter, false);
    rows.broughtForward = broughtForward(reader, filter);
    return rows;
}

GstBills readBills(const SqlReader &reader, const GstFilingFilter &filter)
{
    const QString gstBill = gstBillType(QStringLiteral("bill_type"));
    const ReportClause bills = periodRows(
        reader, filter, QStringLiteral("bills"),
        {QStringLiteral("id"), QStringLiteral("bill_number"), QStringLiteral("bill_type"), QStringLiteral("branch"),
         QStringLiteral("customer_name"), QStringLiteral("customer_gst"), QStringLiteral("bill_date"),
         QStringLiteral("grand_total"), QStringLiteral("bill_status"), QStringLiteral("place_of_supply")},
        QStringLiteral("bill_date"), gstBill, false);
    TypedColumns billRows(reader, bills.sql, bills.args);
    JudgedTexts types;
    JudgedTexts statuses;
    ColumnReader::SharedTexts branches;
    GstBills rows;
    while (billRows.next()) {
        GstBill bill;
        bill.id = billRows.id();
        bill.billNumber = billRows.value();
        std::tie(bill.billType, bill.gst) = billRows.judged(types, GstFilingRules::isGstBillType);
        bill.branch = billRows.shared(branches);
        bill.customerName = billRows.value();
        bill.customerGst = billRows.value();
        // A bill's date mostly holds its time of day too, so nearly every
        // bill's differs: a plain value, where looking each up among the
        // texts seen before costs more than it saves.
        bill.billDate = billRows.value();
        bill.grandTotal = billRows.value();
        bool active = true;
        std::tie(bill.billStatus, active) = billRows.judged(statuses, ReportRowRules::active);
        // As `classify` sets them, each distinct text judged once.
        bill.cancelled = !active;
        bill.placeOfSupply = billRows.value();
        bill.normalize();
        rows.append(std::move(bill));
    }
    return rows;
}

} // namespace

GstFilingStore::GstFilingStore(const SqlReader &reader, ReadPool *pool) : m_reader(reader), m_pool(pool) {}

GstFilingData GstFilingStore::load(const GstFilingFilter &filter, quint64 version) const
{
    ReportSql::install(m_reader);
    GstFilingData data;
    data.version = version;
    data.selectedFor = filter;
    data.shopStates = GstShopStates::of(CompanyStore::identity(m_reader));
    // The company's own state, where a branch has no GSTIN of its own.
    data.shopState = data.shopStates.stateOf(QVariant());

    // A year's bills take as long to read as everything else together: the
    // rest is read meanwhile on a second connection of the pool (or here,
    // after the bills, when no thread of the pool is free).
    HeldRead others;
    if (m_pool) {
        others.ticket = m_pool->submit([filter](Database &connection) {
            ReportSql::install(connection);
            return std::any(readOthers(connection, filter, true));
        });
    }
    data.bills = readBills(m_reader, filter);
    OtherRows rows;
    bool read = false;
    if (others.ticket.isValid()) {
        others.ticket.wait();
        if (others.ticket.error().isEmpty() && others.ticket.result().has_value()) {
            rows = std::any_cast<OtherRows>(others.ticket.result());
            read = true;
        }
    }
    // Failed there, it is read again here, so what fails is this load's.
    if (!read)
        rows = readOthers(m_reader, filter, false);
    const QList<qint64> billIds = activeIds(data.bills);
    data.billItems = rows.billLines
                         ? GstFigureLedger::lines(m_reader, GstFigureLedger::Sales, billIds, &*rows.billLines)
                         : linesOf(m_reader, GstFigureLedger::Sales, billIds);
    data.purchaseBills = std::move(rows.purchases);
    data.purchaseItems = std::move(rows.purchaseItems);
    data.saleReturns = std::move(rows.saleReturns);
    data.purchaseReturns = std::move(rows.purchaseReturns);
    data.broughtForward = rows.broughtForward;
    return data;
}

} // namespace erp
