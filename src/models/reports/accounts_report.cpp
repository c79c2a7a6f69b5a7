#include "models/reports/accounts_report.h"

#include <algorithm>

namespace erp {

Row AccountMovement::toRow() const
{
    return Row{{QStringLiteral("date"), date},           {QStringLiteral("type"), type},
               {QStringLiteral("direction"), direction}, {QStringLiteral("description"), description},
               {QStringLiteral("mode"), mode},           {QStringLiteral("amount"), amount}};
}

Rows AccountsReport::rows(qsizetype offset, qsizetype limit) const
{
    Rows page;
    const qsizetype first = std::clamp<qsizetype>(offset, 0, movements.size());
    const qsizetype last = std::min(movements.size(), first + std::max<qsizetype>(limit, 0));
    page.reserve(last - first);
    for (qsizetype i = first; i < last; ++i)
        page.append(movements.at(i).toRow());
    return page;
}

} // namespace erp
