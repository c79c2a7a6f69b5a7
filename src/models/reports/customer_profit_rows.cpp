/*
 * Keeps the customer profit rows in one of two states: figures only, with each map built when it
 * is read, or figures plus a full list of maps once a row has been opened for change. An empty
 * m_made marks the first state, and the readers test it to choose their source. m_figures gives
 * the size in both states, so append and sortByGrossProfit must change both lists in step. Changes
 * made in a map are not written back to the figures.
 */
#include "models/reports/customer_profit_rows.h"

#include "models/reports/party_report_data.h"
#include "models/reports/report_row_rules.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace erp {

Row CustomerProfitRows::rowOf(const Figures &figures)
{
    const CustomerProfitGroup &group = figures.group;
    const double total = group.salesRevenue + group.serviceRevenue;
    // Each key placed last in key order: placing each by comparing it with
    // the others costs several times as much.
    std::map<QString, QVariant> row;
    // The hint at the end is quick only while the keys ascend, so a new key belongs at its
    // alphabetical place; elsewhere it would still be stored correctly, only slower.
    const auto put = [&row](const QString &key, QVariant value) { row.emplace_hint(row.end(), key, std::move(value)); };
    put(QStringLiteral("balance"), figures.balance);
    put(QStringLiteral("cost"), group.cost);
    put(QStringLiteral("customer_id"), group.customerId);
    put(QStringLiteral("gross_profit"), group.grossProfit);
    put(QStringLiteral("invoice_count"), group.invoiceCount);
    put(QStringLiteral("mobile"), group.mobile);
    put(QStringLiteral("name"), group.name);
    put(QStringLiteral("profit_margin"), CustomerProfitReport::margin(group.grossProfit, total));
    put(QStringLiteral("sales_revenue"), group.salesRevenue);
    put(QStringLiteral("service_revenue"), group.serviceRevenue);
    put(QStringLiteral("total_revenue"), total);
    return Row(std::move(row));
}

void CustomerProfitRows::append(const CustomerProfitGroup &group, double balance)
{
    m_figures.append({group, balance});
    // Once maps exist, the new row needs one too, or m_made would be shorter than size() and at()
    // would read past its end.
    if (!m_made.isEmpty())
        m_made.append(rowOf(m_figures.constLast()));
}

Row CustomerProfitRows::at(qsizetype index) const
{
    // The index is not checked here; value() is the call for an index that may lie outside the
    // list.
    return m_made.isEmpty() ? rowOf(m_figures.at(index)) : m_made.at(index);
}

Row CustomerProfitRows::value(qsizetype index) const
{
    return index >= 0 && index < size() ? at(index) : Row();
}

Row &CustomerProfitRows::operator[](qsizetype index)
{
    // page() runs while m_made is still empty, so it builds the maps from the figures. Indexing a
    // non-const object picks this overload even for a plain read, and so makes every map.
    if (m_made.isEmpty())
        m_made = page();
    return m_made[index];
}

Rows CustomerProfitRows::page(qsizetype offset, qsizetype limit) const
{
    // An offset outside the list is pulled to its nearest end. With 45 rows, offset 40 and limit
    // 20 give rows 40 to 44.
    const qsizetype first = std::clamp<qsizetype>(offset, 0, size());
    const qsizetype last = limit < 0 ? size() : std::min(size(), first + limit);
    Rows rows;
    rows.reserve(last - first);
    for (qsizetype i = first; i < last; ++i)
        rows.append(at(i));
    return rows;
}

// Answers the money keys without building a map; other keys, such as "invoice_count", go through
// rowOf. The sums here must stay the same as those in rowOf.
double CustomerProfitRows::numberOf(const Figures &figures, const QString &key)
{
    const CustomerProfitGroup &group = figures.group;
    if (key == QLatin1String("total_revenue"))
        return group.salesRevenue + group.serviceRevenue;
    if (key == QLatin1String("cost"))
        return group.cost;
    if (key == QLatin1String("gross_profit"))
        return group.grossProfit;
    if (key == QLatin1String("sales_revenue"))
        return group.salesRevenue;
    if (key == QLatin1String("service_revenue"))
        return group.serviceRevenue;
    if (key == QLatin1String("balance"))
        return figures.balance;
    return ReportRowRules::n(rowOf(figures).value(key));
}

double CustomerProfitRows::sum(const QString &key) const
{
    double total = 0.0;
    // Changed rows live in the maps, so the figures may be read only while there are none.
    for (qsizetype i = 0; i < size(); ++i)
        total += m_made.isEmpty() ? numberOf(m_figures.at(i), key) : ReportRowRules::n(m_made.at(i).value(key));
    return total;
}

void CustomerProfitRows::sortByGrossProfit()
{
    // Each row's key read once, the rows moved once.
    std::vector<std::pair<double, qsizetype>> order;
    order.reserve(std::size_t(size()));
    for (qsizetype i = 0; i < size(); ++i)
        order.emplace_back(m_made.isEmpty() ? m_figures.at(i).group.grossProfit
                                            : m_made.at(i).value(QStringLiteral("gross_profit")).toDouble(),
                           i);
    // Only the profit is compared: profits 50, 80, 50 give the places 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<Figures> figures;
    figures.reserve(size());
    Rows made;
    made.reserve(m_made.size());
    for (const auto &[value, index] : order) {
        // Figures and map move under the same index, which keeps each pair together.
        figures.append(std::move(m_figures[index]));
        if (!m_made.isEmpty())
            made.append(std::move(m_made[index]));
    }
    m_figures = std::move(figures);
    m_made = std::move(made);
}

} // namespace erp
