#pragma once

#include "models/gst/gst_filing_filter.h"
#include "models/gst/gst_filing_view.h"
#include "services/printing/gst_return_papers.h"
#include "services/printing/xlsx_workbook_writer.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace erp {

// The registers' dates as shown ("dd-MM-yyyy", "-" when unreadable): a
// register repeats its dates, so each distinct stored text is read once.
class GstDateTexts {
public:
    QString operator()(const QVariant &value);
    // The same date for a workbook cell: the day itself, so a spreadsheet
    // sorts and filters it as a date; the text "-" when unreadable.
    QVariant cell(const QVariant &value);

private:
    // The day a stored text is known by when it is a plain local time
    // ("2026-04-05T10:00:00.000") on a day whose clock does not change: any
    // time of that day reads as the day, so a register of bills stamped
    // with their times reads each day once. None for other texts.
    std::optional<QString> dayOf(const QString &stored);

    QHash<QString, QString> m_known;
    QHash<QString, QVariant> m_days;
    QHash<QString, QString> m_knownByDay;
    QHash<QString, QVariant> m_daysByDay;
    QHash<QString, bool> m_steadyDays;
};

// The filing assistant's working papers for one branch and period, as the
// accountant receives them: the GST sales register as CSV and the six-sheet
// workbook. Built from the page's derived values only; nothing is read from
// the database here.
struct GstFilingPapers {
    QString businessName;
    QString filterLabel;
    GstSalesRegister salesRegister;
    GstPurchaseRegister purchaseRegister;
    QList<GstHsnRow> hsnRows;
    QList<GstReconciliation> twoBResults;
    QList<GstIssue> validationIssues;
    GstTaxTotals salesTaxTotals;
    GstTaxTotals purchaseTaxTotals;
    double potentialItc = 0;
    qsizetype cancelledBills = 0;
    // The nil rated value, the payable after set-off and the credit carried
    // forward, as the overview shows them.
    GstOverviewFigures overview;
    GstReturnTables returnTables;
    GstOutwardCheck outwardCheck;
    // The period in the files' names ("2026-04").
    QString periodTag;

    static GstFilingPapers from(GstFilingView &view, const QString &businessName, const QString &filterLabel,
                                const QString &periodTag = {});

    // "2026-04", "2026-Q2", "2026-04-01_to_2026-04-30" or "All".
    static QString periodTagOf(const GstFilingFilter &filter);
    // "GSTR1_Register_2026-04.csv", "GST_Papers_2026-04.xlsx" and ".pdf".
    static QString csvName(const QString &periodTag);
    static QString workbookName(const QString &periodTag);
    static QString pdfName(const QString &periodTag);

    // One cell: a missing value is empty; a text starting with "=", "+",
    // "-", "@", a tab or a CR gets a leading apostrophe so that no
    // spreadsheet reads it as a formula (a number stays as it is); then
    // csvQuote.
    static QString csvEscape(const QVariant &value);
    // A text holding a comma, a double quote, an LF or a CR is quoted with
    // its quotes doubled; anything else as is.
    static QString csvQuote(const QString &text);
    // The sales register: header, then one row per bill, rows joined by CR LF
    // with no line end after the last.
    QString salesCsv() const;
    // The register as its file holds it: a UTF-8 byte-order mark (so a
    // spreadsheet reads Tamil names right), the sales register, then each
    // GSTR-1 table as a section under its title with its totals; every line
    // ends in CR LF.
    QByteArray csvFile() const;
    // Tables 4, 5, 7, 8, 9B, 12 and 13 as the papers carry them.
    QList<GstPaperTable> paperTables() const;
    // The summary's lines after its heading: label and amount (or text).
    QList<std::pair<QString, QVariant>> summaryLines() const;
    // The six sheets in order: amounts rounded to paise with two decimals
    // shown, dates as dates, each register under a bold frozen header row,
    // columns as wide as their cells.
    QList<XlsxWorkbookWriter::Sheet> workbookSheets() const;
    QByteArray workbook() const;

    // The reconciliation result's GSTIN and invoice number as listed.
    static QString resultGstin(const GstReconciliation &result);
    static QString resultInvoice(const GstReconciliation &result);
};

} // namespace erp
