#pragma once

#include <QtGlobal>

namespace erp {

// Exact money of the E-Sevai / Xerox counter. Rupees as the screens hold them
// (doubles) become whole counts of 10^-decimals read from the number's
// shortest decimal text, so 0.285 is 29 paise and 2.675 is 268 paise, where
// multiplying the double by 100 would give 28 and 267.
class EsavaiMoney {
public:
    // The value times 10^decimals, digits beyond `decimals` rounded half up.
    // Throws StateError "Enter a finite non-negative amount" for NaN, an
    // infinity or a value below 0; "Invalid decimal amount" when the text is
    // not a plain decimal (negative zero); "Amount is too large" when the
    // count does not fit in 64 bits (it is never wrapped).
    static qint64 scaled(double value, int decimals);
};

} // namespace erp
