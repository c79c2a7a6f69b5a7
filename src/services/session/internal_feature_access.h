#pragma once

#include <QString>

namespace erp {

class SessionContext;

// Gates the two internal side-business modules (E-Sevai, Developer) by the
// session's permission keys. Static.
class InternalFeatureAccess {
public:
    // "E-Sevai" and "Developer" (surrounding blanks ignored) need their
    // module; every other label is allowed.
    static bool canUseLabel(const SessionContext &session, const QString &label);
    // Throws StateError "No permission for this internal module." when the
    // session may not use the module.
    static void requireModule(const SessionContext &session, const QString &permissionKey);
};

} // namespace erp
