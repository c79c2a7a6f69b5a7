/*
 * Copies the figures, registers and checks of a GstFilingView into one struct and lays them out as
 * a CSV file or as workbook sheets. from() has to fill the struct first; csvFile() and
 * workbookSheets() then read it without changing it. Both get the GSTR-1 tables from paperTables()
 * and their dates through GstDateTexts, which remembers what it has read for the length of one
 * call. The CSV side turns cells into escaped text with two-decimal amounts, while the workbook
 * side keeps dates and amounts as typed values and leaves their display to the column formats.
 */
#include "services/printing/gst_filing_papers.h"

#include "models/gst/gst_filing_view.h"
#include "utils/app_date.h"
#include "utils/money.h"

#include <algorithm>

namespace erp {

namespace {

QString textOf(const QVariantMap &row, const char *column)
{
    return GstFilingRules::text(row.value(QString::fromLatin1(column)));
}

// Tries the columns in the order given and returns the first text that is not empty. An absent row
// and a row whose columns are blank both give an empty string, so callers cannot tell the two
// apart.
QString firstFilled(const std::optional<QVariantMap> &row, std::initializer_list<const char *> columns)
{
    if (!row)
        return {};
    for (const char *column : columns) {
        const QString text = textOf(*row, column);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// The cells stay strings, so an invoice number such as "00123" reaches the writer with its zeros.
XlsxWorkbookWriter::SheetRow textRow(const QStringList &texts)
{
    XlsxWorkbookWriter::SheetRow row;
    row.reserve(texts.size());
    for (const QString &text : texts)
        row.append(text);
    return row;
}

// A sheet under a bold frozen header row, columns fitted: `plain` columns
// first, then `amounts` money columns, then plain ones again.
XlsxWorkbookWriter::Sheet registerSheet(const QString &name, const QStringList &header, int plain = 0, int amounts = 0)
{
    using Column = XlsxWorkbookWriter::Column;
    XlsxWorkbookWriter::Sheet sheet{name, {textRow(header)}};
    sheet.header = true;
    sheet.fitColumns = true;
    // Columns beyond plain + amounts get no entry. Purchase ITC has 12 headings and passes 5 and
    // 6, which leaves its last one, Status, without a format of its own.
    sheet.columns = QList<Column>(plain, Column::General) + QList<Column>(amounts, Column::Money);
    return sheet;
}

// Shared by the CSV and the workbook. Both fill it by position: five descriptive cells, then the
// six values of salesAmounts().
const QStringList kSalesHeader = {
    QStringLiteral("Date"),  QStringLiteral("Invoice"),   QStringLiteral("Class"),        QStringLiteral("Customer"),
    QStringLiteral("GSTIN"), QStringLiteral("Taxable"),   QStringLiteral("CGST"),         QStringLiteral("SGST"),
    QStringLiteral("IGST"),  QStringLiteral("GST Total"), QStringLiteral("Invoice Total")};

// Taxable, CGST, SGST, IGST, GST total and invoice total.
QList<double> salesAmounts(const GstSaleEntry &row)
{
    return {row.totals.taxable, row.totals.cgst, row.totals.sgst,
            row.totals.igst,    row.totals.gst,  GstFilingRules::number(row.bill.grandTotal)};
}

} // namespace

// Answers in three steps: the text must match a fixed form, its time must be in range, and its day
// must keep one UTC offset. A refusal is not an error; the callers then read that text on its own.
std::optional<QString> GstDateTexts::dayOf(const QString &stored)
{
    // "yyyy-MM-dd", "T" or a space, "HH:mm:ss", then at most a fraction:
    // no zone, and a time every day has.
    static constexpr char kForm[] = "dddd-dd-dd?dd:dd:dd";
    // sizeof also counts the closing NUL, so 20 - 1 gives the 19 characters of the form.
    constexpr qsizetype kLength = sizeof(kForm) - 1;
    if (stored.size() < kLength)
        return std::nullopt;
    for (qsizetype i = 0; i < kLength; ++i) {
        const QChar c = stored.at(i);
        const char wanted = kForm[i];
        // QChar::isDigit also accepts digits of other scripts, Tamil ones among them. The ASCII
        // limit keeps those out, because field() below subtracts '0' and would get a wrong number
        // from them.
        const bool fits = wanted == 'd'   ? c.isDigit() && c.unicode() < 128
                          : wanted == '?' ? c == QLatin1Char('T') || c == QLatin1Char(' ')
                                          : c == QLatin1Char(wanted);
        if (!fits)
            return std::nullopt;
    }
    // What follows the seconds has to be a dot and at least one digit: ".000" passes, while a bare
    // ".", a "Z" or "+05:30" is refused.
    if (stored.size() > kLength) {
        if (stored.at(kLength) != QLatin1Char('.') || stored.size() == kLength + 1)
            return std::nullopt;
        for (qsizetype i = kLength + 1; i < stored.size(); ++i) {
            if (!stored.at(i).isDigit() || stored.at(i).unicode() >= 128)
                return std::nullopt;
        }
    }
    // Reads two digits as a number: in "2026-04-05T23:10:00", field(11) is 2 * 10 + 3 = 23. The
    // hour, minute and second start at 11, 14 and 17.
    const auto field = [&stored](qsizetype at) {
        return (stored.at(at).unicode() - '0') * 10 + (stored.at(at + 1).unicode() - '0');
    };
    if (field(11) > 23 || field(14) > 59 || field(17) > 59)
        return std::nullopt;
    const QString day = stored.left(10);
    // The answer is kept for unsteady and impossible days too, so the time zone is consulted once
    // for a day however many bills carry it.
    auto steady = m_steadyDays.constFind(day);
    if (steady == m_steadyDays.cend()) {
        // A day whose clock moves (a change to or from summer time) may lack
        // some of its times: its texts are read one by one.
        const QDate date = QDate::fromString(day, Qt::ISODate);
        const QDateTime start(date, QTime(0, 0), Qt::LocalTime);
        const QDateTime end(date.addDays(1), QTime(0, 0), Qt::LocalTime);
        // A day is steady when its own midnight and the next one have the same UTC offset; a
        // change from +01:00 to +02:00 between them makes it unsteady. A date such as 2026-02-30
        // fails isValid() and is stored as unsteady as well.
        steady = m_steadyDays.insert(day, date.isValid() && start.isValid() && end.isValid() &&
                                              start.offsetFromUtc() == end.offsetFromUtc());
    }
    return steady.value() ? std::optional<QString>(day) : std::nullopt;
}

// Keeps two caches: `m_known` by the whole text, for texts dayOf() refuses, and `m_knownByDay` for
// the others. "2026-04-05T10:00:00" and "2026-04-05T18:30:00" thus share one entry on a steady
// day.
QString GstDateTexts::operator()(const QVariant &value)
{
    // The caches are keyed by text, so a value of another type is formatted directly.
    if (value.typeId() != QMetaType::QString)
        return AppDate::format(value);
    const QString stored = value.toString();
    auto it = m_known.constFind(stored);
    if (it != m_known.cend())
        return it.value();
    const std::optional<QString> day = dayOf(stored);
    if (!day)
        return m_known.insert(stored, AppDate::format(stored)).value();
    auto byDay = m_knownByDay.constFind(*day);
    // The first text met for a day is formatted on behalf of the later ones. That holds because
    // the result carries the date and no time.
    if (byDay == m_knownByDay.cend())
        byDay = m_knownByDay.insert(*day, AppDate::format(stored));
    return byDay.value();
}

// Follows the same path as operator() but with caches of its own, since the result here is a QDate
// in a QVariant and not the formatted text.
QVariant GstDateTexts::cell(const QVariant &value)
{
    const auto dayCell = [](const QVariant &stored) {
        const std::optional<QDateTime> parsed = AppDate::parse(stored);
        return parsed ? QVariant(parsed->date()) : QVariant(QStringLiteral("-"));
    };
    if (value.typeId() != QMetaType::QString)
        return dayCell(value);
    const QString stored = value.toString();
    auto it = m_days.constFind(stored);
    if (it != m_days.cend())
        return it.value();
    const std::optional<QString> day = dayOf(stored);
    if (!day)
        return m_days.insert(stored, dayCell(stored)).value();
    auto byDay = m_daysByDay.constFind(*day);
    if (byDay == m_daysByDay.cend())
        byDay = m_daysByDay.insert(*day, dayCell(stored));
    return byDay.value();
}

GstFilingPapers GstFilingPapers::from(GstFilingView &view, const QString &businessName, const QString &filterLabel,
                                      const QString &periodTag)
{
    GstFilingPapers papers;
    papers.periodTag = periodTag;
    papers.overview = view.overview();
    papers.returnTables = view.returnTables();
    papers.outwardCheck = view.outwardCheck();
    papers.businessName = businessName;
    papers.filterLabel = filterLabel;
    papers.salesRegister = view.salesRegister();
    papers.purchaseRegister = view.purchaseRegister();
    papers.hsnRows = view.hsnRows();
    papers.twoBResults = view.twoBResults();
    papers.validationIssues = view.validationIssues();
    papers.salesTaxTotals = view.salesTaxTotals();
    papers.purchaseTaxTotals = view.purchaseTaxTotals();
    papers.potentialItc = view.potentialItc();
    // Just the number of cancelled bills is kept, not the bills.
    papers.cancelledBills = view.cancelledPeriodBills().size();
    return papers;
}

// A period that is none of the three named ones falls through to "All".
QString GstFilingPapers::periodTagOf(const GstFilingFilter &filter)
{
    // Pads to two digits, 4 to "04" and 12 to "12", so that the files of one year sort by month.
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (filter.period == QLatin1String("Month"))
        return QString::number(filter.year) + QLatin1Char('-') + two(filter.month);
    if (filter.period == QLatin1String("Quarter"))
        return QString::number(filter.year) + QStringLiteral("-Q") + QString::number(filter.quarter);
    if (filter.period == QLatin1String("Custom"))
        return filter.customFrom.toString(Qt::ISODate) + QStringLiteral("_to_") + filter.customTo.toString(Qt::ISODate);
    return QStringLiteral("All");
}

// The tag goes into the name unchanged, here and in the two names below, so it must be fit for a
// file name. The tags of periodTagOf() hold just letters, digits, hyphens and underscores.
QString GstFilingPapers::csvName(const QString &periodTag)
{
    return QStringLiteral("GSTR1_Register_") + periodTag + QStringLiteral(".csv");
}

QString GstFilingPapers::workbookName(const QString &periodTag)
{
    return QStringLiteral("GST_Papers_") + periodTag + QStringLiteral(".xlsx");
}

QString GstFilingPapers::pdfName(const QString &periodTag)
{
    return QStringLiteral("GST_Papers_") + periodTag + QStringLiteral(".pdf");
}

// Built anew on every call, which is why workbookSheets() keeps the list it goes through twice.
QList<GstPaperTable> GstFilingPapers::paperTables() const
{
    return GstReturnPapers::tables(returnTables, hsnRows);
}

// The order here is the row order on the summary sheet. The GSTR-1 and GSTR-3B figures stand in
// pairs for comparison, and the last line carries the verdict in place of an amount.
QList<std::pair<QString, QVariant>> GstFilingPapers::summaryLines() const
{
    const GstOverviewFigures &f = overview;
    const GstOutwardCheck &check = outwardCheck;
    return {
        {QStringLiteral("Nil Rated / Exempt Sales"), f.nilRated},
        {QStringLiteral("ITC CGST"), f.itcCgst},
        {QStringLiteral("ITC SGST"), f.itcSgst},
        {QStringLiteral("ITC IGST"), f.itcIgst},
        {QStringLiteral("CGST Payable after set-off"), f.cgstPayable},
        {QStringLiteral("SGST Payable after set-off"), f.sgstPayable},
        {QStringLiteral("IGST Payable after set-off"), f.igstPayable},
        {QStringLiteral("Net GST Payable"), f.netGst},
        {QStringLiteral("CGST Credit Carried Forward"), f.cgstCarried},
        {QStringLiteral("SGST Credit Carried Forward"), f.sgstCarried},
        {QStringLiteral("IGST Credit Carried Forward"), f.igstCarried},
        {QStringLiteral("GSTR-1 Outward Taxable (B2B + B2C + B2CL - notes)"), check.gstr1.taxable},
        {QStringLiteral("GSTR-3B 3.1(a) Taxable"), check.gstr3b.taxable},
        {QStringLiteral("GSTR-1 Outward Tax"), check.gstr1.gst},
        {QStringLiteral("GSTR-3B 3.1(a) Tax"), check.gstr3b.gst},
        {QStringLiteral("GSTR-1 Nil Rated / Exempt (Table 8)"), check.gstr1Nil},
        {QStringLiteral("GSTR-3B 3.1(c)"), check.gstr3bNil},
        {QStringLiteral("GSTR-1 against GSTR-3B"), check.verdict()},
    };
}

QByteArray GstFilingPapers::csvFile() const
{
    const QString lineEnd = QStringLiteral("\r\n");
    // salesCsv() ends without a line end, so one is added here. The line end that opens each
    // section below then leaves a blank line before its title.
    QString text = salesCsv() + lineEnd;
    GstDateTexts dateOf;
    const auto cellText = [&](const QVariant &cell, bool date) {
        // A date skips csvEscape(): the "-" of an unreadable one starts like a formula and would
        // come out as "'-".
        if (date)
            return csvQuote(dateOf(cell));
        if (cell.typeId() == QMetaType::Double)
            return GstFilingRules::fixed2(cell.toDouble());
        return csvEscape(cell);
    };
    // A `dateColumn` of -1 matches no index, so headings and totals have no cell read as a date.
    const auto row = [&](const QVariantList &cells, qsizetype dateColumn) {
        QStringList texts;
        texts.reserve(cells.size());
        for (qsizetype i = 0; i < cells.size(); ++i)
            texts.append(cellText(cells.at(i), i == dateColumn));
        text += texts.join(QLatin1Char(',')) + lineEnd;
    };
    for (const GstPaperTable &table : paperTables()) {
        text += lineEnd + csvEscape(table.title) + lineEnd;
        row(QVariantList(table.header.cbegin(), table.header.cend()), -1);
        for (const QVariantList &cells : table.rows)
            row(cells, table.dateColumn);
        if (!table.totals.isEmpty())
            row(table.totals, -1);
    }
    // toUtf8() writes no byte-order mark of its own, so the three bytes are put in front by hand.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QString GstFilingPapers::csvQuote(const QString &text)
{
    static const QString kSpecial = QStringLiteral(",\"\n\r");
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return kSpecial.contains(c); }))
        return text;
    // The inner quotes are doubled before the outer pair goes on, or the outer pair would be
    // doubled too. The text 5" pipe, steel becomes "5"" pipe, steel".
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString GstFilingPapers::csvEscape(const QVariant &value)
{
    // A spreadsheet opening the file takes a text that starts with one of
    // these as a formula (a customer named "=HYPERLINK(...)" would become a
    // live link); the usual leading apostrophe keeps it text.
    static const QString kFormulaStart = QStringLiteral("=+-@\t\r");
    const QString text = GstFilingRules::text(value);
    // Numbers are exempt because -250 also starts with a minus and would turn into text. The
    // apostrophe is added before quoting and so ends up inside the quotes: =A1,B1 becomes
    // "'=A1,B1".
    const bool formula = !Lenient::isNumber(value) && !text.isEmpty() && kFormulaStart.contains(text.front());
    return csvQuote(formula ? QLatin1Char('\'') + text : text);
}

QString GstFilingPapers::salesCsv() const
{
    QStringList lines;
    lines.reserve(salesRegister.size() + 1);
    lines.append(kSalesHeader.join(QLatin1Char(',')));
    GstDateTexts dateOf;
    for (const GstSaleEntry &row : salesRegister) {
        // The date is this program's own text ("-" when unreadable), never a formula.
        QStringList cells = {csvQuote(dateOf(row.bill.billDate)), csvEscape(row.bill.billNumber),
                             csvEscape(row.supplyClass), csvEscape(row.bill.customerName),
                             csvEscape(row.bill.customerGst)};
        // Six amounts follow the five cells above and fill the eleven columns of kSalesHeader.
        for (const double amount : salesAmounts(row))
            cells.append(GstFilingRules::fixed2(amount));
        lines.append(cells.join(QLatin1Char(',')));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// The imported row's GSTIN wins; the one on the `erp` side is used when the import has none. With
// neither, the result is empty.
QString GstFilingPapers::resultGstin(const GstReconciliation &result)
{
    const QString imported = firstFilled(result.imported, {"gstin"});
    return imported.isEmpty() && result.erp ? result.erp->gstin : imported;
}

QString GstFilingPapers::resultInvoice(const GstReconciliation &result)
{
    const QString imported = firstFilled(result.imported, {"invoice_number"});
    // Covers two cases with one return: the import has a number, or it has none and there is no
    // `erp` entry to fall back on, which returns the empty text.
    if (!imported.isEmpty() || !result.erp)
        return imported;
    // The entry's own `invoiceNumber` comes first, then the supplier invoice number of its
    // purchase.
    return result.erp->invoiceNumber.isEmpty() ? GstFilingRules::text(result.erp->purchase.supplierInvoiceNumber)
                                               : result.erp->invoiceNumber;
}

// Sheets appear in the order they are appended: summary, sales, purchases, HSN, reconciliation,
// validation, then the remaining GSTR-1 tables. One GstDateTexts serves them all, so a day already
// read for sales is not read again for purchases.
QList<XlsxWorkbookWriter::Sheet> GstFilingPapers::workbookSheets() const
{
    using Row = XlsxWorkbookWriter::SheetRow;
    using Column = XlsxWorkbookWriter::Column;
    QList<XlsxWorkbookWriter::Sheet> sheets;
    GstDateTexts dateOf;

    // Built without registerSheet(), as its first row is a title and not column headings. The five
    // figures here come before those of summaryLines().
    XlsxWorkbookWriter::Sheet summary{QStringLiteral("GSTR Summary"),
                                      {Row{businessName + QStringLiteral(" - GST Filing Assistant"), filterLabel},
                                       Row{QStringLiteral("Taxable Sales"), salesTaxTotals.taxable},
                                       Row{QStringLiteral("Output CGST"), salesTaxTotals.cgst},
                                       Row{QStringLiteral("Output SGST"), salesTaxTotals.sgst},
                                       Row{QStringLiteral("Output IGST"), salesTaxTotals.igst},
                                       Row{QStringLiteral("Potential ITC"), potentialItc}}};
    for (const auto &[label, value] : summaryLines())
        summary.rows.append(Row{label, value});
    summary.fitColumns = true;
    summary.columns = {Column::General, Column::Money};
    sheets.append(summary);

    XlsxWorkbookWriter::Sheet sales = registerSheet(QStringLiteral("Sales Register"), kSalesHeader, 5, 6);
    for (const GstSaleEntry &row : salesRegister) {
        // cell() is used and not the date text, so the column holds real dates; the texts beside
        // it need no escaping, which belongs to the CSV.
        Row cells{dateOf.cell(row.bill.billDate), GstFilingRules::text(row.bill.billNumber), row.supplyClass,
                  GstFilingRules::text(row.bill.customerName), GstFilingRules::text(row.bill.customerGst)};
        for (const double amount : salesAmounts(row))
            cells.append(amount);
        sales.rows.append(cells);
    }
    sheets.append(sales);

    XlsxWorkbookWriter::Sheet purchases = registerSheet(
        QStringLiteral("Purchase ITC"),
        {QStringLiteral("Date"), QStringLiteral("Purchase"), QStringLiteral("Supplier"), QStringLiteral("GSTIN"),
         QStringLiteral("Supplier Invoice"), QStringLiteral("Taxable"), QStringLiteral("CGST"), QStringLiteral("SGST"),
         QStringLiteral("IGST"), QStringLiteral("GST"), QStringLiteral("Potential ITC"), QStringLiteral("Status")},
        5, 6);
    for (const GstPurchaseEntry &row : purchaseRegister) {
        const GstPurchase &purchase = row.purchase;
        Row cells{dateOf.cell(purchase.purchaseDate), GstFilingRules::text(purchase.purchaseNumber),
                  GstFilingRules::text(purchase.supplierName), GstFilingRules::text(purchase.supplierGstin),
                  GstFilingRules::text(purchase.supplierInvoiceNumber)};
        for (const double amount :
             {row.totals.taxable, row.totals.cgst, row.totals.sgst, row.totals.igst, row.totals.gst, row.potentialItc})
            cells.append(amount);
        // The status follows the five descriptive cells and six amounts as the twelfth cell, under
        // the last heading.
        cells.append(row.itcStatus);
        purchases.rows.append(cells);
    }
    sheets.append(purchases);

    const QList<GstPaperTable> tables = paperTables();
    const auto tableSheet = [&dateOf](const GstPaperTable &table) {
        // `firstAmount` is both the number of plain columns and the index of the first money
        // column: nine headings with `firstAmount` 3 give 3 plain and 6 money columns.
        XlsxWorkbookWriter::Sheet sheet = registerSheet(table.sheet, table.header, int(table.firstAmount),
                                                        int(table.header.size() - table.firstAmount));
        for (const QVariantList &cells : table.rows) {
            Row row = cells;
            // A negative `dateColumn` marks a table without dates and must not be used as an
            // index.
            if (table.dateColumn >= 0)
                row[table.dateColumn] = dateOf.cell(cells.at(table.dateColumn));
            sheet.rows.append(row);
        }
        // The totals go in as they are, with no date conversion, and a table without totals gets
        // no extra row.
        if (!table.totals.isEmpty())
            sheet.rows.append(table.totals);
        return sheet;
    };
    // The HSN summary keeps its place among the first six sheets.
    for (const GstPaperTable &table : tables) {
        if (table.sheet == QLatin1String("HSN Summary"))
            sheets.append(tableSheet(table));
    }

    XlsxWorkbookWriter::Sheet twoB =
        registerSheet(QStringLiteral("GSTR-2B Reconciliation"), {QStringLiteral("Status"), QStringLiteral("GSTIN"),
                                                                 QStringLiteral("Invoice"), QStringLiteral("Message")});
    // The four cells match the four headings above. No amounts are listed, so the sheet passes no
    // column counts and gets no formats.
    for (const GstReconciliation &result : twoBResults)
        twoB.rows.append(textRow({result.status, resultGstin(result), resultInvoice(result), result.message}));
    sheets.append(twoB);

    XlsxWorkbookWriter::Sheet validation =
        registerSheet(QStringLiteral("Validation"), {QStringLiteral("Severity"), QStringLiteral("Type"),
                                                     QStringLiteral("Reference"), QStringLiteral("Message")});
    for (const GstIssue &issue : validationIssues)
        validation.rows.append(textRow({issue.severity, issue.type, issue.reference, issue.message}));
    sheets.append(validation);
    for (const GstPaperTable &table : tables) {
        // The exact opposite of the test in the earlier loop, so each table lands in the workbook
        // once. Both compare the sheet name, and a change to that name has to reach both places,
        // or the HSN table would move to the end.
        if (table.sheet != QLatin1String("HSN Summary"))
            sheets.append(tableSheet(table));
    }
    return sheets;
}

QByteArray GstFilingPapers::workbook() const
{
    return XlsxWorkbookWriter::write(workbookSheets());
}

} // namespace erp
