/*
 * Holds the fixed tables of permission modules and role defaults and answers questions about them.
 * The module list sets the order, and the key list, the label lookups and the ordered defaults all
 * walk it. Role defaults are unordered sets of the same keys. permissionsForSession starts from
 * the keys it is given, not from the role's defaults, and role spelling is matched exactly in some
 * methods and loosely in others.
 */
#include "models/users/app_access_policy.h"

#include <QHash>

namespace erp {

namespace {

QString md()
{
    return QStringLiteral("MD");
}

// Role -> default keys. MD holds every module, so it is not listed here.
const QHash<QString, QSet<QString>> &roleDefaults()
{
    // Keys must be spelled as in modules(): one unknown there would still be in defaultsForRole
    // but drop out of orderedDefaultsForRole. No role here lists e_sevai, developer,
    // data_management or user_management, so by default those belong to MD alone.
    static const QHash<QString, QSet<QString>> table = {
        {QStringLiteral("CEO"),
         {QStringLiteral("dashboard"), QStringLiteral("crm"), QStringLiteral("customers"), QStringLiteral("inventory"),
          QStringLiteral("purchase"), QStringLiteral("quotation"), QStringLiteral("invoice"), QStringLiteral("service"),
          QStringLiteral("after_service"), QStringLiteral("accounts"), QStringLiteral("loan"), QStringLiteral("staff"),
          QStringLiteral("reports"), QStringLiteral("settings")}},
        {QStringLiteral("Manager"),
         {QStringLiteral("dashboard"), QStringLiteral("crm"), QStringLiteral("customers"), QStringLiteral("inventory"),
          QStringLiteral("purchase"), QStringLiteral("quotation"), QStringLiteral("invoice"), QStringLiteral("service"),
          QStringLiteral("after_service"), QStringLiteral("accounts"), QStringLiteral("loan"), QStringLiteral("staff"),
          QStringLiteral("reports")}},
        {QStringLiteral("Account"),
         {QStringLiteral("dashboard"), QStringLiteral("customers"), QStringLiteral("inventory"),
          QStringLiteral("purchase"), QStringLiteral("invoice"), QStringLiteral("accounts"),
          QStringLiteral("reports")}},
        {QStringLiteral("Sales"),
         {QStringLiteral("dashboard"), QStringLiteral("crm"), QStringLiteral("customers"), QStringLiteral("inventory"),
          QStringLiteral("quotation"), QStringLiteral("invoice")}},
        {QStringLiteral("Service Technician"),
         {QStringLiteral("dashboard"), QStringLiteral("customers"), QStringLiteral("inventory"),
          QStringLiteral("service"), QStringLiteral("after_service")}},
    };
    return table;
}

} // namespace

const QList<PermissionModule> &AppAccessPolicy::modules()
{
    // The order of these entries is the order in which permissionKeys and orderedDefaultsForRole
    // return their keys.
    static const QList<PermissionModule> list = {
        {QStringLiteral("dashboard"), QStringLiteral("Dashboard")},
        {QStringLiteral("crm"), QStringLiteral("CRM")},
        {QStringLiteral("e_sevai"), QStringLiteral("E-Sevai")},
        {QStringLiteral("developer"), QStringLiteral("Developer")},
        {QStringLiteral("customers"), QStringLiteral("Customers")},
        {QStringLiteral("inventory"), QStringLiteral("Inventory Product")},
        {QStringLiteral("purchase"), QStringLiteral("Purchase")},
        {QStringLiteral("quotation"), QStringLiteral("Quotation")},
        {QStringLiteral("invoice"), QStringLiteral("Invoice")},
        {QStringLiteral("service"), QStringLiteral("Service/Install JC")},
        {QStringLiteral("after_service"), QStringLiteral("After Service Call Follow-up")},
        {QStringLiteral("accounts"), QStringLiteral("Accounts")},
        {QStringLiteral("loan"), QStringLiteral("Loan Management")},
        {QStringLiteral("staff"), QStringLiteral("Staff Management")},
        {QStringLiteral("reports"), QStringLiteral("Reports")},
        {QStringLiteral("settings"), QStringLiteral("Settings")},
        {QStringLiteral("data_management"), QStringLiteral("Data Management / Backup & Restore")},
        {QStringLiteral("user_management"), QStringLiteral("User Management")},
    };
    return list;
}

QStringList AppAccessPolicy::permissionKeys()
{
    QStringList keys;
    keys.reserve(modules().size());
    for (const PermissionModule &module : modules())
        keys.append(module.key);
    return keys;
}

QString AppAccessPolicy::keyForLabel(const QString &label)
{
    for (const PermissionModule &module : modules()) {
        // Labels are compared exactly, so rewording one above breaks the lookup for callers still
        // passing the old wording; they get an empty key.
        if (module.label == label)
            return module.key;
    }
    return {};
}

QString AppAccessPolicy::labelForKey(const QString &key)
{
    for (const PermissionModule &module : modules()) {
        if (module.key == key)
            return module.label;
    }
    return {};
}

QStringList AppAccessPolicy::roles()
{
    // Names after MD must match the keys of roleDefaults. A role added only here would count as
    // valid yet receive just the dashboard.
    return {md(),
            QStringLiteral("CEO"),
            QStringLiteral("Manager"),
            QStringLiteral("Account"),
            QStringLiteral("Sales"),
            QStringLiteral("Service Technician")};
}

bool AppAccessPolicy::isValidRole(const QString &role)
{
    // The match is exact, so "md" is not a valid role here although permissionsForSession treats
    // it as MD.
    return roles().contains(role);
}

QSet<QString> AppAccessPolicy::defaultsForRole(const QString &role)
{
    if (role == md()) {
        // Taken from the module list, so a new module reaches MD without a change here. The local
        // copy is needed because permissionKeys builds a new list on each call, and both iterators
        // must come from the same one.
        const QStringList keys = permissionKeys();
        return QSet<QString>(keys.cbegin(), keys.cend());
    }
    const auto &table = roleDefaults();
    const auto it = table.constFind(role);
    // An unknown role, an empty one or a differently cased "md" gets the dashboard alone, not an
    // empty set.
    if (it == table.cend())
        return {QStringLiteral("dashboard")};
    return it.value();
}

QStringList AppAccessPolicy::orderedDefaultsForRole(const QString &role)
{
    const QSet<QString> defaults = defaultsForRole(role);
    QStringList ordered;
    // A QSet has no dependable order, so the module list is walked and the set only asked. Sales
    // gives dashboard, crm, customers, inventory, quotation, invoice.
    for (const PermissionModule &module : modules()) {
        if (defaults.contains(module.key))
            ordered.append(module.key);
    }
    return ordered;
}

QSet<QString> AppAccessPolicy::permissionsForSession(const QString &role, const QSet<QString> &keys)
{
    QSet<QString> session = keys;
    // Only these two keys are added for MD; an MD passed an empty set ends with just them, not
    // with every module. For other roles nothing is added or taken away, so a key they were given
    // stays.
    if (role.trimmed().toUpper() == md()) {
        session.insert(QStringLiteral("e_sevai"));
        session.insert(QStringLiteral("developer"));
    }
    return session;
}

bool AppAccessPolicy::canViewMonthlyRequirement(const QString &role)
{
    // Upper-casing lets the listed role "Account" match "ACCOUNT". The answer rests on the role
    // alone, whatever permission keys the user holds.
    const QString normalized = role.trimmed().toUpper();
    return normalized == md() || normalized == QLatin1String("ACCOUNT");
}

} // namespace erp
