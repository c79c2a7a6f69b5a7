#include "models/gst/gst_line_groups.h"

#include <algorithm>

namespace erp {

namespace {

// Calls `visit(parent, first, end)` for each run of lines of one parent: a
// parent's lines mostly follow one another, so each run costs one look-up.
template <typename Visit> void forEachRun(const GstLines &lines, Visit &&visit)
{
    for (qsizetype i = 0; i < lines.size();) {
        const qint64 parent = lines.at(i).parentId;
        qsizetype end = i + 1;
        while (end < lines.size() && lines.at(end).parentId == parent)
            ++end;
        visit(parent, i, end);
        i = end;
    }
}

} // namespace

GstLineGroups::GstLineGroups(GstLines lines) : m_lines(std::move(lines))
{
    if (m_lines.isEmpty())
        return;
    qint64 lowest = m_lines.first().parentId;
    qint64 highest = lowest;
    for (const GstLine &line : std::as_const(m_lines)) {
        lowest = std::min(lowest, line.parentId);
        highest = std::max(highest, line.parentId);
    }
    // A table by id costs no more than a few entries per line.
    if (quint64(highest) - quint64(lowest) < quint64(4 * m_lines.size() + 1024)) {
        m_lowest = lowest;
        m_dense = std::make_shared<std::vector<Group>>(std::size_t(highest - lowest + 1));
    }
    // Counted first (in `end`), then given their ranges, then filled and
    // summed in line order.
    forEachRun(m_lines,
               [this](qint64 parent, qsizetype first, qsizetype end) { group(parent, true)->end += end - first; });
    qsizetype offset = 0;
    const auto place = [&offset](Group &group) {
        const qsizetype count = group.end;
        group.first = group.end = offset;
        offset += count;
    };
    if (m_dense)
        std::for_each(m_dense->begin(), m_dense->end(), place);
    else
        std::for_each(m_sparse.begin(), m_sparse.end(), place);
    auto order = std::make_shared<std::vector<qsizetype>>(std::size_t(m_lines.size()));
    forEachRun(m_lines, [&](qint64 parent, qsizetype first, qsizetype end) {
        Group *target = group(parent, false);
        for (qsizetype i = first; i < end; ++i) {
            (*order)[std::size_t(target->end++)] = i;
            target->totals.add(m_lines.at(i));
        }
    });
    m_order = std::move(order);
}

GstLineGroups::Group *GstLineGroups::group(qint64 parentId, bool make)
{
    if (m_dense)
        return &(*m_dense)[std::size_t(quint64(parentId) - quint64(m_lowest))];
    if (make)
        return &m_sparse[parentId];
    const auto found = m_sparse.find(parentId);
    return found == m_sparse.end() ? nullptr : &*found;
}

const GstLineGroups::Group *GstLineGroups::find(qint64 parentId) const
{
    if (m_dense) {
        // Below the lowest id the difference wraps round to a large one.
        const quint64 index = quint64(parentId) - quint64(m_lowest);
        return index < m_dense->size() ? &(*m_dense)[std::size_t(index)] : nullptr;
    }
    const auto found = m_sparse.constFind(parentId);
    return found == m_sparse.cend() ? nullptr : &*found;
}

GstLines GstLineGroups::of(qint64 parentId) const
{
    GstLines lines;
    const Group *found = find(parentId);
    if (!found)
        return lines;
    lines.reserve(found->end - found->first);
    for (qsizetype i = found->first; i < found->end; ++i)
        lines.append(m_lines.at((*m_order)[std::size_t(i)]));
    return lines;
}

GstTaxTotals GstLineGroups::totals(qint64 parentId) const
{
    const Group *found = find(parentId);
    return found ? found->totals : GstTaxTotals();
}

} // namespace erp
