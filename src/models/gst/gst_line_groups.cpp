#include "models/gst/gst_line_groups.h"

namespace erp {

GstLineGroups::GstLineGroups(GstLines lines) : m_lines(std::move(lines))
{
    // A parent's lines mostly follow one another: each run is counted, and
    // later placed and summed, with one look-up.
    QHash<qint64, qsizetype> counts;
    for (qsizetype i = 0; i < m_lines.size();) {
        const qint64 parent = m_lines.at(i).parentId;
        qsizetype end = i + 1;
        while (end < m_lines.size() && m_lines.at(end).parentId == parent)
            ++end;
        counts[parent] += end - i;
        i = end;
    }
    m_groups.reserve(counts.size());
    qsizetype offset = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        m_groups.insert(count.key(), {offset, offset, {}});
        offset += count.value();
    }
    auto order = std::make_shared<std::vector<qsizetype>>(std::size_t(m_lines.size()));
    for (qsizetype i = 0; i < m_lines.size();) {
        const qint64 parent = m_lines.at(i).parentId;
        Group &group = m_groups[parent];
        for (; i < m_lines.size() && m_lines.at(i).parentId == parent; ++i) {
            (*order)[std::size_t(group.end++)] = i;
            group.totals.add(m_lines.at(i));
        }
    }
    m_order = std::move(order);
}

GstLines GstLineGroups::of(qint64 parentId) const
{
    GstLines lines;
    const auto group = m_groups.constFind(parentId);
    if (group == m_groups.cend())
        return lines;
    lines.reserve(group->end - group->first);
    for (qsizetype i = group->first; i < group->end; ++i)
        lines.append(m_lines.at((*m_order)[std::size_t(i)]));
    return lines;
}

GstTaxTotals GstLineGroups::totals(qint64 parentId) const
{
    return m_groups.value(parentId).totals;
}

} // namespace erp
