#include "services/session/internal_feature_access.h"

#include "services/session/app_auth.h"
#include "utils/erp_error.h"

namespace erp {

bool InternalFeatureAccess::canUseLabel(const QString &label)
{
    const QString trimmed = label.trimmed();
    if (trimmed == QLatin1String("E-Sevai"))
        return AppAuth::canAccess(QStringLiteral("e_sevai"));
    if (trimmed == QLatin1String("Developer"))
        return AppAuth::canAccess(QStringLiteral("developer"));
    return true;
}

void InternalFeatureAccess::requireModule(const QString &permissionKey)
{
    if (!AppAuth::canAccess(permissionKey))
        throw StateError(QStringLiteral("No permission for this internal module."));
}

} // namespace erp
