#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace erp {

// One invoice as it prints: every text already worked out from the bill, its
// lines and the seller, so the layout only places and draws.
struct InvoiceDocument {
    struct Line {
        // One text per table column, in column order.
        QStringList cells;
    };
    struct Row {
        QString label;
        QString value;
    };

    bool gst = false;
    QString title;

    // Letterhead.
    QString businessName;
    QString branchName;
    QString address;
    QString phone;
    QString email;
    QString gstin;

    // Bill information.
    QString customerName;
    QString customerMobile;
    // The recipient's address as stored; empty prints nothing.
    QString customerAddress;
    QString customerGstin;
    // Printed under the recipient on a tax invoice: the place of supply and
    // whether tax is payable on reverse charge.
    QStringList supplyLines;
    QList<Row> billInfo;

    // Item table.
    QStringList columns;
    QList<Line> lines;

    // Totals box: the plain rows, then the grand total row.
    QList<Row> totals;
    Row grandTotal;

    // Payment summary.
    QString paymentMode;
    QString receivedPayment;
    QString balanceAmount;

    QString amountInWords;
    QList<Row> paymentDetails;
    QString footer;
};

} // namespace erp
