#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace erp {

// The money a sales bill carries must be real numbers before anything is
// written: an infinite or NaN amount would otherwise reach the receipt and the
// payment status, and a negative payment would read as money handed back.
class SaleAmountRules {
public:
    // Throws StateError with one sentence for the first amount of the bill or
    // of a line that is not a finite number, for a negative advance or
    // received amount, for a grand total, advance or received amount beyond
    // 1,000,000,000, or for a line quantity above 1,000,000,000. Missing,
    // null and blank values pass (they mean 0).
    static void requireValid(const QVariantMap &billValues, const QList<QVariantMap> &lines);

    // "DUE" when nothing above 0 is paid; otherwise "PAID" when the payment
    // reaches the total and "PARTIAL" when not, compared in whole paise so
    // the status always agrees with balance().
    static QString paymentStatus(double paid, double grandTotal);
    // The total less the payment in whole paise, never below 0.
    static double balance(double paid, double grandTotal);
};

} // namespace erp
