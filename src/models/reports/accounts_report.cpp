/*
 * Turns the stored money movements of a period into displayable rows, one page at a time. The
 * shown order is a list of positions into parallel columns, so a movement is put together from its
 * columns and pooled texts when it is read. The report clamps the requested page to the movements
 * there are and converts those to rows.
 */
#include "models/reports/accounts_report.h"

#include <algorithm>

namespace erp {

namespace {

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

Row AccountMovement::toRow() const
{
    return Row{{QStringLiteral("date"), date},           {QStringLiteral("type"), type},
               {QStringLiteral("direction"), direction}, {QStringLiteral("description"), description},
               {QStringLiteral("mode"), mode},           {QStringLiteral("amount"), amount}};
}

AccountMovements::AccountMovements(Columns &&columns, std::vector<quint32> &&order)
    : m_shown(std::make_shared<const Shown>(Shown{std::move(columns), std::move(order)}))
{}

qsizetype AccountMovements::size() const
{
    return m_shown ? qsizetype(m_shown->order.size()) : 0;
}

AccountMovement AccountMovements::at(qsizetype index) const
{
    // `index` must lie in 0 to size() - 1, as default-made movements have nothing to read here.
    // With an order of {2, 0, 1}, index 0 reads the third entry of each column.
    const Columns &columns = m_shown->columns;
    const std::size_t at = m_shown->order.at(std::size_t(index));
    return AccountMovement{
        columns.cells.value(columns.dates[at]),   columns.texts.at(columns.types[at]),
        columns.texts.at(columns.directions[at]), text(columns.cells.value(columns.descriptions[at])),
        columns.texts.at(columns.modes[at]),      columns.amounts[at]};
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
