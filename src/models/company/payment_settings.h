#pragma once

#include <QString>

namespace erp {

// How customers pay the business: the UPI id and bank account that bills
// print in their payment section. Empty texts are allowed everywhere.
struct PaymentSettings {
    QString upiId;
    QString bankName;
    QString accountHolderName;
    QString accountNumber;
    QString ifscCode;
    // The UPI QR image kept with the details; carried for callers, not printed.
    QString qrImagePath;

    bool operator==(const PaymentSettings &) const = default;
};

} // namespace erp
