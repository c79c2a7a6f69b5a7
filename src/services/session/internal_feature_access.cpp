/*
 * Ties two exact, case-sensitive labels to permission keys and lets the session decide on them;
 * other labels pass without asking it.
 */
#include "services/session/internal_feature_access.h"

#include "services/session/session_context.h"
#include "utils/erp_error.h"

namespace erp {

bool InternalFeatureAccess::canUseLabel(const SessionContext &session, const QString &label)
{
    const QString trimmed = label.trimmed();
    if (trimmed == QLatin1String("E-Sevai"))
        return session.canAccess(QStringLiteral("e_sevai"));
    if (trimmed == QLatin1String("Developer"))
        return session.canAccess(QStringLiteral("developer"));
    return true;
}

// Takes the permission key itself, such as "e_sevai", not the label that canUseLabel() compares.
void InternalFeatureAccess::requireModule(const SessionContext &session, const QString &permissionKey)
{
    if (!session.canAccess(permissionKey))
        throw StateError(QStringLiteral("No permission for this internal module."));
}

} // namespace erp
