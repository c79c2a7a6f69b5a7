/*
 * Names the two kinds of master data and decides who may work with them. The decision is taken in
 * two steps: a few roles pass outright, and everyone else needs one permission from the set of the
 * kind asked about.
 */
#include "data/api/ostrel_server_master.h"

namespace erp {

QString OstrelServerMaster::name(Kind kind)
{
    return kind == customers ? QStringLiteral("customers") : QStringLiteral("products");
}

QString OstrelServerMaster::text(Kind kind)
{
    return QStringLiteral("OstrelServerMaster.") + name(kind);
}

// One matching permission is enough, and with neither a listed role nor a match the answer is
// false, as it is for an empty role and list.
bool OstrelServerMaster::allows(Kind kind, const QString &role, const QStringList &permissions)
{
    // Role and permissions are compared without regard to case or outer spaces, so " Manager "
    // passes as MANAGER.
    const QString upperRole = role.trimmed().toUpper();
    if (upperRole == QLatin1String("MD") || upperRole == QLatin1String("CEO") ||
        upperRole == QLatin1String("MANAGER")) {
        return true;
    }
    static const QStringList customerPermissions = {QStringLiteral("customers"),
                                                    QStringLiteral("customer"),
                                                    QStringLiteral("customer_master"),
                                                    QStringLiteral("customer_ledger"),
                                                    QStringLiteral("sales"),
                                                    QStringLiteral("service"),
                                                    QStringLiteral("crm")};
    static const QStringList productPermissions = {QStringLiteral("inventory"), QStringLiteral("product"),
                                                   QStringLiteral("products"),  QStringLiteral("product_master"),
                                                   QStringLiteral("purchase"),  QStringLiteral("sales"),
                                                   QStringLiteral("service")};
    // The sets overlap: "sales" and "service" open both kinds, while "crm" opens customers alone
    // and "inventory" products alone.
    const QStringList &allowed = kind == customers ? customerPermissions : productPermissions;
    for (const QString &permission : permissions) {
        if (allowed.contains(permission.trimmed().toLower())) {
            return true;
        }
    }
    return false;
}

} // namespace erp
