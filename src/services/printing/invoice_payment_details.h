#pragma once

#include <QString>

namespace erp {

// How the customer can pay: the business's UPI and bank account as the
// payment settings hold them. Empty texts print as empty values.
struct InvoicePaymentDetails {
    QString upiId;
    QString bankName;
    QString accountHolderName;
    QString accountNumber;
    QString ifscCode;
    // The UPI QR image the settings keep; carried for callers, not printed.
    QString qrImagePath;
};

} // namespace erp
