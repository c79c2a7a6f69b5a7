/*
 * Answers questions about the business and its branches from one profile map and a list of branch
 * rows held in memory. Company getters read the profile directly, while the branch getters look up
 * a row by name, take its own value and fall back to the company getter. All text except the name
 * compared in branchByName passes through trimmedValue, so a value of blanks counts as missing.
 * Replacing the profile or the branches takes effect on the next call, as no result is cached.
 */
#include "models/company/company_identity.h"

#include "models/company/head_office_place.h"

namespace erp {

namespace {

QString trimmedValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return {};
    return value.toString().trimmed();
}

QString joinedAddress(const QVariantMap &map)
{
    // Profile and branch rows are read with these same column names, and their order here is the
    // order of the printed address.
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

CompanyIdentity::CompanyIdentity(QVariantMap profile, Rows branches)
    : m_profile(std::move(profile)), m_branches(std::move(branches))
{}

QString CompanyIdentity::businessName() const
{
    const QString name = trimmedValue(m_profile, QStringLiteral("business_name"));
    return name.isEmpty() ? QStringLiteral("Your Business") : name;
}

QString CompanyIdentity::gstin() const
{
    return trimmedValue(m_profile, QStringLiteral("gstin"));
}

QString CompanyIdentity::email() const
{
    return trimmedValue(m_profile, QStringLiteral("email"));
}

QString CompanyIdentity::phone() const
{
    return trimmedValue(m_profile, QStringLiteral("phone"));
}

QString CompanyIdentity::companyAddress() const
{
    return joinedAddress(m_profile);
}

QString CompanyIdentity::headOfficeTown() const
{
    return HeadOfficePlace::town(trimmedValue(m_profile, QStringLiteral("city")));
}

QString CompanyIdentity::headOfficeCity() const
{
    return trimmedValue(m_profile, QStringLiteral("city"));
}

QStringList CompanyIdentity::activeBranchNames() const
{
    QStringList names;
    for (const Row &branch : m_branches) {
        const QString name = trimmedValue(branch, QStringLiteral("branch_name"));
        if (!name.isEmpty())
            names.append(name);
    }
    // This entry keeps the list from being empty, which defaultBranch relies on when it takes the
    // first name without a check.
    if (names.isEmpty())
        names.append(QStringLiteral("Head Office"));
    return names;
}

QString CompanyIdentity::defaultBranch() const
{
    return activeBranchNames().constFirst();
}

std::optional<Row> CompanyIdentity::branchByName(const QString &name) const
{
    const QString wanted = name.toLower();
    for (const Row &branch : m_branches) {
        const QVariant value = branch.value(QStringLiteral("branch_name"));
        // A missing or null name is compared as empty text.
        const QString branchName = value.isValid() && !value.isNull() ? value.toString() : QString();
        // The first match wins, so of two branches whose names differ in letter case alone, the
        // later one is not reached.
        if (branchName.toLower() == wanted)
            return branch;
    }
    return std::nullopt;
}

QString CompanyIdentity::branchGstin(const QString &name) const
{
    // An unknown branch and a known branch with a blank GSTIN both fall through to the company's
    // number.
    if (const std::optional<Row> branch = branchByName(name)) {
        const QString own = trimmedValue(*branch, QStringLiteral("gstin"));
        if (!own.isEmpty())
            return own;
    }
    return gstin();
}

QString CompanyIdentity::branchPhone(const QString &name) const
{
    if (const std::optional<Row> branch = branchByName(name)) {
        const QString own = trimmedValue(*branch, QStringLiteral("contact_number"));
        if (!own.isEmpty())
            return own;
    }
    return phone();
}

QString CompanyIdentity::branchAddress(const QString &name) const
{
    if (const std::optional<Row> branch = branchByName(name)) {
        const QString own = joinedAddress(*branch);
        // The fallback replaces the address as a whole: a branch with just a city filled in shows
        // that city, without the company's street lines mixed in.
        if (!own.isEmpty())
            return own;
    }
    return companyAddress();
}

} // namespace erp
