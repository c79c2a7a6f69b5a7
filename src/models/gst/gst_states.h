#pragma once

#include <QString>

namespace erp {

// The GST state-code table: the two digits a GSTIN starts with and the state
// or union territory they stand for.
class GstStates {
public:
    // "Karnataka" for "29"; "" for a code not in the table.
    static QString name(const QString &code);
};

} // namespace erp
