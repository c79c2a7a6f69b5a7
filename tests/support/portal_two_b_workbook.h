/*
 * Builds in memory the bytes of a GSTR-2B style workbook for tests. A test fills the public lists
 * and flags, then calls bytes(), which makes each sheet as a JSON object of name, rows and merged
 * ranges and hands them together to OpenpyxlWorkbook::write. The invoice and note sheets follow
 * the lists, while the read-me, summary and amendment sheets are fixed text. Group row, sub-header
 * row, data rows and merge ranges agree only by column position, so moving a column means changing
 * all four.
 */
#pragma once

#include "support/openpyxl_workbook.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace erp::test {

// A GSTR-2B workbook shaped as the GST portal gives it: a "Read me" sheet
// (the buyer's own GSTIN, then help lines naming the columns), an "ITC
// Available" summary, the "B2B" sheet with a title, a header over two rows
// with merged group cells and rupee signs, the invoices and a totals row,
// then "B2BA" and "B2B-CDNR" sheets of their own.
class PortalTwoBWorkbook {
public:
    using Json = OpenpyxlWorkbook::Json;

    // The text fields are bare pointers that are read only when bytes() runs, so they must live
    // until then; string literals do. Amounts go to the sheet as given, and nothing checks that
    // value equals taxable plus the taxes.
    struct Invoice {
        const char *gstin;
        const char *tradeName;
        const char *number;
        const char *date; // yyyy-mm-dd
        double value;
        double taxable;
        double igst;
        double cgst;
        double sgst;
    };

    // A supplier's credit or debit note of the "B2B-CDNR" sheet.
    struct Note {
        const char *gstin;
        const char *tradeName;
        const char *number;
        const char *type; // "Credit Note" or "Debit Note"
        const char *date; // yyyy-mm-dd
        double value;
        double taxable;
        double igst;
        double cgst;
        double sgst;
    };

    QList<Invoice> invoices;
    QList<Note> notes;
    // Dates as real dates (day numbers in a date format) instead of the
    // portal's "dd-mm-yyyy" text.
    bool realDates = false;
    // Without its B2B and B2BA sheets: a workbook that holds no invoices.
    bool withInvoiceSheets = true;

    // Builds everything afresh from the current lists and flags, so a change made after a call
    // shows only in the next call's bytes. The notes sheet is written even with withInvoiceSheets
    // off or with no notes, when it holds its titles and headers alone.
    QByteArray bytes() const
    {
        Json sheets = Json::array({readMe(), summary()});
        if (withInvoiceSheets) {
            sheets.push_back(b2b());
            sheets.push_back(amendments());
        }
        sheets.push_back(creditNotes());
        return OpenpyxlWorkbook::write(Json{{"sheets", sheets}});
    }

    // "2026-04-05" -> "05-04-2026".
    static QString portalDate(const char *isoDay)
    {
        // Cuts by fixed position: characters 8-9 are the day, 5-6 the month and 0-3 the year.
        // Nothing is validated, so the input must be a full yyyy-mm-dd.
        const QString day = QString::fromLatin1(isoDay);
        return day.mid(8, 2) + QLatin1Char('-') + day.mid(5, 2) + QLatin1Char('-') + day.left(4);
    }

private:
    static Json sheet(const char *name, Json rows, Json merge = Json::array())
    {
        // A sheet without merged cells still carries an empty "merge" array, so the three keys are
        // present for each sheet.
        return Json{{"name", name}, {"rows", std::move(rows)}, {"merge", std::move(merge)}};
    }

    static Json readMe()
    {
        // The help lines repeat header texts of the B2B sheet, such as "GSTIN of supplier" and
        // "Invoice number", but one below another in the first column. A reader that looks for a
        // header by a single name would meet them here, before the real header row.
        return sheet("Read me", Json::array({
                                    Json::array({"Goods and Services Tax - GSTR-2B"}),
                                    Json::array(),
                                    Json::array({"Financial Year", "2026-27"}),
                                    Json::array({"Tax Period", "April"}),
                                    Json::array({"GSTIN", "33ZZZZZ9999Z1Z9"}),
                                    Json::array({"Legal Name", "Brivane Zuri Traders"}),
                                    Json::array({"Date of generation", "14-05-2026"}),
                                    Json::array(),
                                    Json::array({"Field name", "Help"}),
                                    Json::array({"GSTIN of supplier", "GSTIN of the supplier who issued the invoice"}),
                                    Json::array({"Invoice number", "Invoice number as given by the supplier"}),
                                    Json::array({"Invoice Value(₹)", "Value of the invoice"}),
                                }));
    }

    static Json summary()
    {
        // The 180 figures are fixed and are not summed from `invoices`, so they need not agree
        // with the B2B sheet.
        return sheet("ITC Available",
                     Json::array({
                         Json::array({"ITC Available"}),
                         Json::array({"S.no.", "Heading", "GSTR-3B table", "Integrated Tax (₹)", "Central Tax (₹)",
                                      "State/UT Tax (₹)", "Cess (₹)", "Advisory"}),
                         Json::array({"I", "All other ITC - Supplies from registered persons", "4(A)(5)", 0, 180, 180,
                                      0, "Net input tax credit may be availed under Table 4(A)(5)"}),
                     }));
    }

    // The upper of a sheet's two header rows: the group names over the
    // columns, `details` over the document's first `detailColumns`.
    static Json groups(const char *details, int detailColumns)
    {
        // A merged group keeps its text in its first cell, and the cells after it are null so that
        // later names land in the right column. With detailColumns 4 the row has 2 + 4 + 3 + 4 + 8
        // = 21 cells, A to U; with 5 it has 22, A to V.
        Json row = Json::array({"GSTIN of supplier", "Trade/Legal name", details});
        for (int i = 1; i < detailColumns; ++i)
            row.push_back(nullptr);
        for (const char *name : {"Place of supply", "Supply Attract Reverse Charge", "Taxable Value (₹)", "Tax Amount"})
            row.push_back(name);
        // "Tax Amount" spans four columns, the integrated, central, state and cess taxes of the
        // row below, so three nulls follow it.
        for (int i = 0; i < 3; ++i)
            row.push_back(nullptr);
        for (const char *name : {"GSTR-1/IFF/GSTR-5 Period", "GSTR-1/IFF/GSTR-5 Filing Date", "ITC Availability",
                                 "Reason", "Applicable % of Tax Rate", "Source", "IRN", "IRN Date"})
            row.push_back(name);
        return row;
    }

    Json dateCell(const char *isoDay) const
    {
        // One flag switches the invoice and note sheets together; the dates typed into the fixed
        // sheets and the filing date stay text either way.
        if (realDates)
            return OpenpyxlWorkbook::date(isoDay);
        return portalDate(isoDay).toStdString();
    }

    Json b2b() const
    {
        // Two titles and two empty rows put the group row fifth and the sub-header sixth, which
        // the merge ranges below count on; invoices start at row 7. The sub-header is null under
        // groups of a single column, because those cells are merged downwards.
        Json rows = Json::array({
            Json::array({"Goods and Services Tax - GSTR-2B"}),
            Json::array({"Taxable inward supplies received from registered persons"}),
            Json::array(),
            Json::array(),
            groups("Invoice Details", 4),
            Json::array({nullptr, nullptr, "Invoice number", "Invoice type", "Invoice Date", "Invoice Value(₹)",
                         nullptr, nullptr, nullptr, "Integrated Tax(₹)", "Central Tax(₹)", "State/UT Tax(₹)",
                         "Cess(₹)"}),
        });
        double value = 0, taxable = 0, igst = 0, cgst = 0, sgst = 0;
        for (const Invoice &invoice : invoices) {
            // Cells follow the header's order: value in F, taxable in I, the taxes in J to M. The
            // row stops at "Source" in S, leaving the two IRN columns without cells.
            rows.push_back(
                Json::array({invoice.gstin, invoice.tradeName, invoice.number, "Regular", dateCell(invoice.date),
                             invoice.value, "33-Tamil Nadu", "No", invoice.taxable, invoice.igst, invoice.cgst,
                             invoice.sgst, 0, "Apr'26", "11-05-2026", "Yes", nullptr, nullptr, "E-Invoice"}));
            value += invoice.value;
            taxable += invoice.taxable;
            igst += invoice.igst;
            cgst += invoice.cgst;
            sgst += invoice.sgst;
        }
        // The totals sit in the same columns as the amounts they add: invoices of 118 and 236 give
        // 354 in F. Column A is null and "Total" stands in the trade name column, so the row has
        // no GSTIN. With no invoices it is still written, with zeros.
        rows.push_back(Json::array(
            {nullptr, "Total", nullptr, nullptr, nullptr, value, nullptr, nullptr, taxable, igst, cgst, sgst, 0}));
        // C5:F5 covers the four invoice details and J5:M5 the four taxes; the other row 5 ranges
        // join a single-column heading with the empty cell below it.
        return sheet("B2B", std::move(rows),
                     Json::array({"A1:U1", "A5:A6", "B5:B6", "C5:F5", "G5:G6", "H5:H6", "I5:I6", "J5:M5", "N5:N6",
                                  "O5:O6", "P5:P6", "Q5:Q6", "R5:R6", "S5:S6", "T5:T6", "U5:U6"}));
    }

    // An amended invoice: the portal lists it apart, and it is not read.
    static Json amendments()
    {
        // This sheet has a layout of its own: groups in row 2, names in row 3 and the supplier's
        // GSTIN in column C, not A. Its supplier and number "AMD-1" are fixed, so a test can
        // recognise them if they turn up among the invoices read.
        return sheet(
            "B2BA",
            Json::array({
                Json::array({"Amendments to previously filed invoices by supplier"}),
                Json::array({"Original Details", nullptr, "Revised Details"}),
                Json::array({"Original Invoice number", "Original Invoice date", "GSTIN of supplier",
                             "Trade/Legal name", "Invoice number", "Invoice type", "Invoice Date", "Invoice Value(₹)",
                             "Taxable Value (₹)", "Integrated Tax(₹)", "Central Tax(₹)", "State/UT Tax(₹)"}),
                Json::array({"OLD-1", "01-03-2026", "27AAAAA0000A1Z5", "Amended Traders", "AMD-1", "Regular",
                             "02-04-2026", 118, 100, 0, 9, 9}),
            }),
            Json::array({"A2:B2", "C2:L2"}));
    }

    // Headed as the B2B sheet is, over two rows, with the note's details
    // under one merged group.
    Json creditNotes() const
    {
        // Notes have five detail columns, one more than invoices, because of "Note Supply type".
        // Whatever follows the details therefore sits one column further right than in B2B:
        // taxable value is in J instead of I, and the taxes are in K to N.
        Json rows = Json::array({
            Json::array({"Goods and Services Tax - GSTR-2B"}),
            Json::array({"Debit/Credit notes (Original)"}),
            Json::array(),
            Json::array(),
            groups("Credit note/Debit note details", 5),
            Json::array({nullptr, nullptr, "Note number", "Note type", "Note Supply type", "Note date",
                         "Note Value (₹)", nullptr, nullptr, nullptr, "Integrated Tax(₹)", "Central Tax(₹)",
                         "State/UT Tax(₹)", "Cess(₹)"}),
        });
        for (const Note &note : notes) {
            // Amounts keep the sign the test gave them; only the type in column D tells a credit
            // note from a debit note. No totals row follows the notes.
            rows.push_back(Json::array({note.gstin,          note.tradeName, note.number,     note.type, "Regular",
                                        dateCell(note.date), note.value,     "33-Tamil Nadu", "No",      note.taxable,
                                        note.igst,           note.cgst,      note.sgst,       0,         "Apr'26",
                                        "11-05-2026",        "Yes",          nullptr,         nullptr,   "E-Invoice"}));
        }
        return sheet("B2B-CDNR", std::move(rows),
                     Json::array({"A5:A6", "B5:B6", "C5:G5", "H5:H6", "I5:I6", "J5:J6", "K5:N5", "O5:O6", "P5:P6",
                                  "Q5:Q6", "R5:R6", "S5:S6", "T5:T6", "U5:U6", "V5:V6"}));
    }
};

} // namespace erp::test
