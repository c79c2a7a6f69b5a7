#pragma once

#include <QString>
#include <QStringList>

namespace erp {

// The two kinds of master data the company server keeps, and the rule of who
// may work with each.
class OstrelServerMaster {
public:
    enum Kind { customers, products };

    // "customers" or "products": also the path word of its requests.
    static QString name(Kind kind);
    // "OstrelServerMaster.customers", ...
    static QString text(Kind kind);

    // MD, CEO and MANAGER always; otherwise a permission of the kind's set.
    static bool allows(Kind kind, const QString &role, const QStringList &permissions);
};

} // namespace erp
