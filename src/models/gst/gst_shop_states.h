#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace erp {

class CompanyIdentity;

// The state each branch sells from: the first two digits of its own GSTIN,
// else of the company's. Empty when no valid-looking GSTIN says.
class GstShopStates {
public:
    GstShopStates() = default;
    static GstShopStates of(const CompanyIdentity &company);

    // The branch is matched by its name, case aside.
    QString stateOf(const QVariant &branch) const;

private:
    QString m_company;
    QHash<QString, QString> m_branches;
};

} // namespace erp
