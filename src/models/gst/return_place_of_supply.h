#pragma once

#include <QString>

namespace erp {

// The place of supply a sale return's credit note prints: the state of the
// customer's GSTIN when it has a valid form and a known state code, else the
// shop's own state (its GSTIN's first two digits), as for the bill it
// credits.
class ReturnPlaceOfSupply {
public:
    // The two-digit state code; "" when neither GSTIN gives a known state.
    static QString stateCode(const QString &recipientGstin, const QString &shopGstin);
    // "Karnataka (29)"; "" when the code is "".
    static QString text(const QString &recipientGstin, const QString &shopGstin);
};

} // namespace erp
