#pragma once

#include <QString>

namespace erp {

// One reading of a job card's free-text workflow status. Stored rows may hold
// older, finer-grained names; they are folded into the current ones here.
// Comparisons are exact: letter case matters.
class ServiceJobCardStatusRules {
public:
    // The current status for a stored text: trimmed, older names folded.
    static QString canonical(const QString &status);
    // The text shown to users: the canonical status, with "Completed" shown as
    // "Complete" and "Delivered" as "Delivery / Done".
    static QString label(const QString &status);
};

} // namespace erp
