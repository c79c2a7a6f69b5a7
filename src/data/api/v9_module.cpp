/*
 * Decides whether a server user may open a version-9 module, and looks up its form fields by key.
 */
#include "data/api/v9_module.h"

namespace erp {

bool V9Module::allows(const OstrelServerUser &user) const
{
    const QString role = user.role.toUpper();
    // For these two modules a CEO or MANAGER is not privileged and needs the listed permission.
    const bool ownerOnly = accessModule == QLatin1String("developer") || accessModule == QLatin1String("e_sevai");
    const bool privileged =
        ownerOnly ? role == QLatin1String("MD")
                  : (role == QLatin1String("MD") || role == QLatin1String("CEO") || role == QLatin1String("MANAGER"));
    // A blank scope refuses even an MD.
    if (user.branchScope.trimmed().isEmpty())
        return false;
    if (!privileged && !user.permissions.contains(accessModule))
        return false;
    if (allBranchesOnly)
        return user.branchScope.toLower() == QLatin1String("all branches");
    return true;
}

const V9Field *V9Module::field(const QString &key) const
{
    for (const V9Field &candidate : fields) {
        if (candidate.key == key)
            return &candidate;
    }
    return nullptr;
}

} // namespace erp
