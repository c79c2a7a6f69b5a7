#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace erp {

// One module permission: its stored key and the sidebar label that names it.
struct PermissionModule {
    QString key;
    QString label;
};

// The role rules of local user accounts. Stateless; every result is a new
// value the caller may change.
class AppAccessPolicy {
public:
    // The 18 modules in their fixed order (the order permission rows are written).
    static const QList<PermissionModule> &modules();
    static QStringList permissionKeys();
    // The key whose sidebar label is exactly this text; empty when none.
    static QString keyForLabel(const QString &label);
    // The sidebar label of a key; empty when the key is unknown.
    static QString labelForKey(const QString &key);

    // "MD", "CEO", "Manager", "Account", "Sales", "Service Technician".
    static QStringList roles();
    static bool isValidRole(const QString &role);

    // The default keys of a role matched exactly (case and blanks included);
    // any other text gets only "dashboard".
    static QSet<QString> defaultsForRole(const QString &role);
    // The same keys in the fixed module order.
    static QStringList orderedDefaultsForRole(const QString &role);
    // A copy of the keys; an MD session (role trimmed, any case) also gets
    // "e_sevai" and "developer".
    static QSet<QString> permissionsForSession(const QString &role, const QSet<QString> &keys);
    // True for the roles MD and Account, trimmed and in any case.
    static bool canViewMonthlyRequirement(const QString &role);
};

} // namespace erp
