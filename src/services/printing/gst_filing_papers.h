#pragma once

#include "models/gst/gst_filing_rules.h"
#include "services/printing/xlsx_workbook_writer.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace erp {

class GstFilingView;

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

    static GstFilingPapers from(GstFilingView &view, const QString &businessName, const QString &filterLabel);

    static inline const QString kCsvName = QStringLiteral("BRIVANE_ZURI_GST_Sales_Register.csv");
    static inline const QString kWorkbookName = QStringLiteral("BRIVANE_ZURI_GST_Filing_Assistant.xlsx");
    static inline const QString kPdfName = QStringLiteral("BRIVANE_ZURI_GST_Filing_Assistant.pdf");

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
