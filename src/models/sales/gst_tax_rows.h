#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace erp {

// Which tax rows a printed sales document (invoice, quotation) shows under
// its subtotal, so both print a bill's tax the same way. An inter-state
// supply is taxed as IGST, and the buyer claims the credit only from an
// IGST row; an intra-state one as CGST and SGST.
class GstTaxRows {
public:
    struct Row {
        QString label;
        double amount = 0;
    };

    // True when the amount prints as more than nothing (at least a paisa).
    static bool shows(double amount);
    // "CGST" and "SGST" unless the tax is IGST alone, then "IGST" when there
    // is IGST: a document with both prints all three; one without any tax
    // prints CGST and SGST at zero.
    static QList<Row> rows(double cgst, double sgst, double igst);
    // The same rows with each head's rate, per rate of the lines ("CGST 9%",
    // "SGST 9%", "IGST 18%"), carrying what the lines of that rate hold under
    // the head. When the lines' heads do not add up to the document's, the
    // document's rows print, with the rate when one rate taxes every line.
    static QList<Row> rateRows(const QList<QVariantMap> &items, double cgst, double sgst, double igst);
    // The heading of the rate column: "IGST" when the document carries IGST,
    // else "GST".
    static QString rateHeading(double igst);
};

} // namespace erp
