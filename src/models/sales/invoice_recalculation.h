#pragma once

#include <QList>
#include <QString>

namespace erp {

// The totals of a saved invoice recomputed from its lines after one of them
// changed. Rates of a GST bill include the tax, so the tax is taken out of
// each line's amount; the bill discount is spread over the lines in
// proportion to their amounts. Nothing is rounded: stored rows and the
// readers of older edits rely on the unrounded figures.
class InvoiceRecalculation {
public:
    struct Line {
        qint64 id = 0;
        QString productName;
        qint64 quantity = 0;
        double rate = 0.0;
        QString hsnCode;
        double gstPercentage = 0.0;
        // Written by calculate.
        double taxableAmount = 0.0;
        double cgst = 0.0;
        double sgst = 0.0;
        double igst = 0.0;
        double total = 0.0;
    };

    struct Bill {
        QString billType;
        QString gstType;
        double discount = 0.0;
        bool hasJobCard = false;
        // The most of advance_paid, received_amount and the bill's receipts.
        double received = 0.0;
    };

    struct Totals {
        double subtotal = 0.0;
        double discount = 0.0;
        double taxableAmount = 0.0;
        double cgst = 0.0;
        double sgst = 0.0;
        double igst = 0.0;
        double gstTotal = 0.0;
        double grandTotal = 0.0;
        double balanceAmount = 0.0;
        QString paymentStatus;
    };

    static inline const QString kNoItems = QStringLiteral("Invoice must have at least one item.");
    static inline const QString kBelowReceived =
        QStringLiteral("New invoice total cannot be below the amount already received.");

    // Fills each line's amounts (and its rate used: 0 % on a non-GST bill)
    // and answers the bill's totals. Throws StateError for no lines, or for a
    // grand total more than 0.01 below the money received.
    static Totals calculate(const Bill &bill, QList<Line> &lines);

    // "PAID" once received reaches the total less 0.01, "PARTIAL" for less,
    // "DUE" for nothing received.
    static QString paymentStatus(double received, double grandTotal);
};

} // namespace erp
