/*
 * Holds one process-wide copy of the company profile and its branches and answers from it without
 * going to the database. load() or setLoaded() replaces both parts; until then, the getters see
 * empty data and fall back to placeholder names or empty texts. Branch details are looked up by
 * branch name and fall back to the company's own value when the branch has none.
 */
#include "services/session/company_identity.h"

#include "database/company/company_store.h"
#include "database/database_helper.h"

namespace erp {

namespace {

struct IdentityState {
    QVariantMap profile;
    Rows branches;
};

IdentityState &state()
{
    static IdentityState instance;
    return instance;
}

QString trimmedValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return {};
    return value.toString().trimmed();
}

// Serves the profile and branch rows alike, since both are read with the same column names. Blank
// parts leave no stray comma: "12 Mill Road", an empty second line and "Pune" give "12 Mill Road,
// Pune".
QString joinedAddress(const QVariantMap &map)
{
    static const QStringList parts = {QStringLiteral("address_line1"), QStringLiteral("address_line2"),
                                      QStringLiteral("city"),          QStringLiteral("district"),
                                      QStringLiteral("state"),         QStringLiteral("pin_code")};
    QStringList filled;
    for (const QString &key : parts) {
        const QString part = trimmedValue(map, key);
        if (!part.isEmpty())
            filled.append(part);
    }
    return filled.join(QStringLiteral(", "));
}

} // namespace

void CompanyIdentity::load(DatabaseHelper &helper)
{
    CompanyStore store(helper.database());
    // A company without a stored profile gets an empty map, which also clears what an earlier load
    // left behind.
    state().profile = store.getCompanyProfile().value_or(QVariantMap());
    state().branches = store.getCompanyBranches(true);
}

void CompanyIdentity::setLoaded(const QVariantMap &profile, const Rows &branches)
{
    state().profile = profile;
    state().branches = branches;
}

QVariantMap CompanyIdentity::profile()
{
    return state().profile;
}

Rows CompanyIdentity::branches()
{
    return state().branches;
}

QString CompanyIdentity::businessName()
{
    const QString name = trimmedValue(state().profile, QStringLiteral("business_name"));
    return name.isEmpty() ? QStringLiteral("Your Business") : name;
}

QString CompanyIdentity::gstin()
{
    return trimmedValue(state().profile, QStringLiteral("gstin"));
}

QString CompanyIdentity::email()
{
    return trimmedValue(state().profile, QStringLiteral("email"));
}

QString CompanyIdentity::phone()
{
    return trimmedValue(state().profile, QStringLiteral("phone"));
}

QString CompanyIdentity::companyAddress()
{
    return joinedAddress(state().profile);
}

QStringList CompanyIdentity::activeBranchNames()
{
    QStringList names;
    for (const Row &branch : state().branches) {
        const QString name = trimmedValue(branch, QStringLiteral("branch_name"));
        if (!name.isEmpty())
            names.append(name);
    }
    // The list is never empty, and defaultBranch() depends on that when it takes the first name.
    // The order of the loaded rows therefore decides which branch is the default.
    if (names.isEmpty())
        names.append(QStringLiteral("Head Office"));
    return names;
}

QString CompanyIdentity::defaultBranch()
{
    return activeBranchNames().constFirst();
}

std::optional<Row> CompanyIdentity::branchByName(const QString &name)
{
    // Compares the whole name without regard to case, so "north" finds "North"; with duplicates
    // the first row wins.
    const QString wanted = name.toLower();
    for (const Row &branch : state().branches) {
        const QVariant value = branch.value(QStringLiteral("branch_name"));
        const QString branchName = value.isValid() && !value.isNull() ? value.toString() : QString();
        if (branchName.toLower() == wanted)
            return branch;
    }
    return std::nullopt;
}

QString CompanyIdentity::branchGstin(const QString &name)
{
    if (const std::optional<Row> branch = branchByName(name)) {
        const QString own = trimmedValue(*branch, QStringLiteral("gstin"));
        // A known branch with a blank number is treated like an unknown branch: both give the
        // company's number.
        if (!own.isEmpty())
            return own;
    }
    return gstin();
}

QString CompanyIdentity::branchPhone(const QString &name)
{
    if (const std::optional<Row> branch = branchByName(name)) {
        // Branch rows keep their number under "contact_number", while the profile uses "phone".
        const QString own = trimmedValue(*branch, QStringLiteral("contact_number"));
        if (!own.isEmpty())
            return own;
    }
    return phone();
}

QString CompanyIdentity::branchAddress(const QString &name)
{
    if (const std::optional<Row> branch = branchByName(name)) {
        // The fallback is all or nothing. A branch with only the city "Pune" filled in gives
        // "Pune", never mixed with parts of the company address.
        const QString own = joinedAddress(*branch);
        if (!own.isEmpty())
            return own;
    }
    return companyAddress();
}

} // namespace erp
