#pragma once

#include "utils/row.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace erp {

// The company profile and the active branches, held in memory so screens and
// printouts can show the business name, a branch's GSTIN, phone and address
// without reading the database each time. The session context keeps one and
// loads it at sign-in, at session refresh, after the company setup is saved
// and before a document is built. Text results are never null; a branch
// without a value of its own falls back to the company's.
class CompanyIdentity {
public:
    CompanyIdentity() = default;
    CompanyIdentity(QVariantMap profile, Rows branches);

    const QVariantMap &profile() const { return m_profile; }
    const Rows &branches() const { return m_branches; }
    void setProfile(const QVariantMap &profile) { m_profile = profile; }
    void setBranches(const Rows &branches) { m_branches = branches; }

    // Trimmed business name; "Your Business" when empty.
    QString businessName() const;
    QString gstin() const;
    QString email() const;
    QString phone() const;
    // Line 1, line 2, city, district, state and PIN code, trimmed, empty
    // parts left out, joined with ", ".
    QString companyAddress() const;
    // The town the head office is shown under: the profile's city,
    // "Kelvanur" while it is blank.
    QString headOfficeTown() const;
    // The profile's city trimmed, blank while it names none: what printed
    // documents name the head office by.
    QString headOfficeCity() const;

    // Trimmed names of the loaded branches in their order, empty ones left
    // out; ["Head Office"] when none remains.
    QStringList activeBranchNames() const;
    QString defaultBranch() const;

    // The first loaded branch whose name equals this one when both are
    // lower-cased (neither is trimmed).
    std::optional<Row> branchByName(const QString &name) const;
    QString branchGstin(const QString &name) const;
    QString branchPhone(const QString &name) const;
    QString branchAddress(const QString &name) const;

private:
    QVariantMap m_profile;
    Rows m_branches;
};

} // namespace erp
