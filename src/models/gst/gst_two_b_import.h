#pragma once

#include "models/gst/gst_filing_rules.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace erp {

// Turns a GSTR-2B statement, whatever its column layout, into uniform 2B
// rows: `gstin`, `invoice_number`, `invoice_date` (texts as the file has
// them, trimmed) and `taxable_value`, `cgst`, `sgst`, `igst`, `invoice_value`
// (decimals), and `rate` when the sheet names the rate. A supplier's credit
// or debit note is such a row with the note's number, date and value, and
// `note_type` (kCreditNote or kDebitNote). Matching and normalising GSTIN and
// invoice number is reconcile2B's work.
class GstTwoBImport {
public:
    using Table = QList<QStringList>;

    static inline const QString kCreditNote = QStringLiteral("Credit note");
    static inline const QString kDebitNote = QStringLiteral("Debit note");

    // The rows of a CSV text in one pass: only the comma separates cells,
    // quotes work anywhere in a cell, CR LF, LF and a lone CR end a line,
    // and a row whose cells are all empty is dropped.
    static Table parseCsv(const QString &text);
    // The header is the first of the first 20 rows that names a GSTIN and an
    // invoice (the first row when none does), together with the row under it
    // when that row continues it with column names.
    static GstRows normalize2BTable(const Table &table);
    // The same for the notes sheet, whose header names a GSTIN and a note
    // number; a note whose type does not say "debit" is a credit note.
    static GstRows normalize2BNotes(const Table &table);
    // The portal's sheet of notes to registered buyers ("B2B-CDNR").
    static bool isNotesSheet(const QString &sheetName);
    // Whether the table's header has a GSTIN column and an invoice number
    // column: the sheet of a workbook that holds the invoices.
    static bool namesInvoiceColumns(const Table &table);
    // Lower-cased, every character other than a-z and 0-9 removed.
    static QString headerKey(const QString &text);
    // The trimmed cell under the first alias the header map has a column for
    // inside the row, even when empty; empty text when none has.
    static QString cellByAliases(const QHash<QString, int> &headers, const QStringList &row,
                                 const QStringList &aliases);
    // Grouping commas removed; anything that is not a decimal number is 0.
    static double amount(const QString &text);
};

} // namespace erp
