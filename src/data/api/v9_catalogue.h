#pragma once

#include "data/api/v9_module.h"

#include <QList>
#include <QString>

namespace erp {

// The version-9 modules the program knows: one constant table that the
// generic list, detail and form screens, the report page, the planner, the
// server data menu and the business hub all read.
class V9Catalogue {
public:
    // The 20 catalogue modules, in menu order.
    static const QList<V9Module> &v9Modules();
    // Customer lookups (they open the customer picker); no fields.
    static const V9Module &v9CustomerLookupModule();
    static const V9Module &v9OpeningBalancesModule();
    static const V9Module &v9MonthlyRequirementModule();
    // The first catalogue module with this path; none when there is none.
    static const V9Module *find(const QString &path);
    // "Cash", "UPI", "Bank", "Card", "Cheque", "Bank Transfer", "Digital".
    static const QStringList &paymentModes();
};

} // namespace erp
