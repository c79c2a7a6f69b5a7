#pragma once

#include <QDateTime>
#include <QString>

namespace erp {

// What a service invoice carries besides its lines and figures: the bill-to
// fields as typed (trimmed when written), the date, branch and payment
// choices of the page, and the job card it comes from.
struct ServiceInvoiceHeader {
    qint64 jobCardId = 0;
    QString jobCardNumber;
    QString customerName;
    QString customerMobile;
    QString customerAddress;
    QString customerGst;
    QDateTime invoiceDate;
    QString branch;
    QString paymentStatus;
    QString paymentMode;
};

} // namespace erp
