#pragma once

#include <QList>

namespace erp {

// How a line's GST is split: not charged, halved into CGST and SGST, or
// charged whole as IGST.
enum class GstSplit { none, cgstSgst, igst };

// The money of one line of a server sale, quotation or purchase, each figure
// in paise, rounded half away from zero: the taxable amount (quantity x
// rate), its tax and the line total, which is the taxable amount plus the
// rounded taxes, so that every line adds up as sent.
struct ServerLineFigures {
    // Far above any line a shop writes; a larger one is a typing slip.
    static constexpr double kMaximumLineAmount = 1.0e12;

    qint64 taxable = 0;
    qint64 cgst = 0;
    qint64 sgst = 0;
    qint64 igst = 0;
    qint64 total = 0;

    static ServerLineFigures of(qint64 quantity, double rate, double gstPercentage, GstSplit split);
    // The line amount is a finite number within kMaximumLineAmount rupees.
    static bool fits(qint64 quantity, double rate);
};

// The document's figures in rupees: the sums of its lines' rounded figures.
struct ServerDocumentTotals {
    double subtotal = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double gstTotal = 0;
    double grandTotal = 0;

    static ServerDocumentTotals sum(const QList<ServerLineFigures> &lines);
};

} // namespace erp
