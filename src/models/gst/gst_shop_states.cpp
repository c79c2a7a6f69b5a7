/*
 * Works out each branch's state code once, when the object is built, so later questions are plain
 * lookups; names are lower-cased on both sides.
 */
#include "models/gst/gst_shop_states.h"

#include "models/company/company_identity.h"
#include "models/gst/gst_states.h"

namespace erp {

GstShopStates GstShopStates::of(const CompanyIdentity &company)
{
    GstShopStates states;
    states.m_company = GstStates::codeOfGstin(company.gstin());
    for (const QVariantMap &branch : company.branches()) {
        const QString name = branch.value(QStringLiteral("branch_name")).toString();
        states.m_branches.insert(name.toLower(), GstStates::codeOfGstin(company.branchGstin(name)));
    }
    return states;
}

QString GstShopStates::stateOf(const QVariant &branch) const
{
    const QString name = branch.isNull() ? QString() : branch.toString();
    // A name not stored gets the company's code; a stored branch keeps its own, even an empty one.
    return m_branches.value(name.toLower(), m_company);
}

} // namespace erp
