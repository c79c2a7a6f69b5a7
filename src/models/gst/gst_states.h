#pragma once

#include <QString>

namespace erp {

// The GST state-code list: the two digits a GSTIN starts with and the state
// or territory they name.
class GstStates {
public:
    // The state named by a two-digit code ("29" -> "Karnataka"); empty when
    // the code is not on the list.
    static QString name(const QString &code);
    // The state code of a GSTIN that looks valid (the 15-character GSTIN
    // shape once trimmed and upper-cased, starting with a listed code), else
    // empty.
    static QString codeOfGstin(const QString &gstin);
    // "Karnataka (29)"; the bare code when it is not on the list, empty for none.
    static QString label(const QString &code);
};

} // namespace erp
