#pragma once

#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace erp {

// Which conversion rows of a lead lock it and which documents a lead card
// offers. Rows are taken in their load order (newest first), so the newest
// row wins.
class CrmLeadLockRules {
public:
    // A non-blank reference, a status other than "CANCELLED" (trimmed, any
    // case; missing is "ACTIVE") and the type exactly "Sales Bill" or
    // "Service Job Card".
    static bool isLockedConversionRow(const QVariantMap &row);
    static bool isLocked(const QVariantList &rows);
    // The first locking row of the type.
    static std::optional<QVariantMap> lockingRow(const QVariantList &rows, const QString &type);
    // The first "Quotation" row with a reference that is not cancelled.
    static std::optional<QVariantMap> activeQuotationRow(const QVariantList &rows);
};

} // namespace erp
