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
#include "models/reports/report_row_rules.h"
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
        sale ? QStringList{QStringLiteral("customer_name"), QStringLiteral("customer_gst"), QStringLiteral("bill_type"),
                           QStringLiteral("supplier_invoice_number"), QStringLiteral("gst_total")}
             : QStringList{QStringLiteral("supplier_name"), QStringLiteral("supplier_gstin"),
                           QStringLiteral("bill_type"), QStringLiteral("supplier_invoice_number"),
                           QStringLiteral("gst_total")};
    TypedColumns rows(
        reader,
        QStringLiteral("SELECT r.id, r.return_date, r.branch, r.source_number, %1, l.taxable_paise, l.cgst_paise, "
                       "l.sgst_paise, l.igst_paise, l.total_paise, l.quantity, l.snapshot "
                       "FROM document_returns r JOIN document_return_lines l ON l.return_id = r.id "
                       "LEFT JOIN %2 s ON s.id = r.source_id "
                       "WHERE r.state = 'posted' AND r.kind = ? AND %3 AND %4 "
                       "ORDER BY r.return_date DESC, r.id DESC, l.id")
            .arg(aliasedColumns(reader, table, QStringLiteral("s"), partyColumns), SqlReader::quoteIdentifier(table),
                 branch.sql, date.sql),
        QVariantList{sale ? QStringLiteral("sale") : QStringLiteral("purchase")} + branch.args + date.args);
    // Date, branch and bill number, then the bill's columns.
    const qsizetype noteColumns = 3 + partyColumns.size();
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
            note.partyName = rows.value();
            note.partyGstin = rows.value();
            const QVariant type = rows.value();
            const QVariant invoice = rows.value();
            if (!sale)
                note.supplierInvoiceNumber = invoice;
            const QVariant gstTotal = rows.value();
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
        line.taxable = rows.number() / 100;
        line.cgst = rows.number() / 100;
        line.sgst = rows.number() / 100;
        line.igst = rows.number() / 100;
        line.total = rows.number() / 100;
        line.quantity = rows.number();
        setSnapshot(line, rows.text());
        notes.last().lines.append(std::move(line));
    }
    return notes;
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
    return rows;
}

GstBills readBills(const SqlReader &reader, const GstFilingFilter &filter)
{
    // The two types the program stores answer without the trimmed,
    // upper-cased form; only other texts (" gst ", "Gst") need it.
    const QString gstBill = QStringLiteral("(bill_type = 'GST' OR (bill_type <> 'NON-GST' AND UPPER(%1) = 'GST'))")
                                .arg(ReportSql::trimmedText(QStringLiteral("bill_type")));
    const ReportClause bills =
        periodRows(reader, filter, QStringLiteral("bills"),
                   {QStringLiteral("id"), QStringLiteral("bill_number"), QStringLiteral("bill_type"),
                    QStringLiteral("branch"), QStringLiteral("customer_name"), QStringLiteral("customer_gst"),
                    QStringLiteral("bill_date"), QStringLiteral("grand_total"), QStringLiteral("bill_status")},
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
    return data;
}

} // namespace erp
