#include "models/gst/gst_id_set.h"

#include <algorithm>

namespace erp {

GstIdSet::GstIdSet(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    const auto [lowest, highest] = std::minmax_element(ids.cbegin(), ids.cend());
    // Unsigned, so that ids at both ends of the range cannot overflow.
    const quint64 span = quint64(*highest) - quint64(*lowest);
    if (span < quint64(8 * ids.size() + 4096)) {
        m_lowest = *lowest;
        auto dense = std::make_shared<std::vector<bool>>(std::size_t(span + 1), false);
        for (const qint64 id : ids) {
            std::vector<bool>::reference bit = (*dense)[std::size_t(quint64(id) - quint64(m_lowest))];
            m_size += bit ? 0 : 1;
            bit = true;
        }
        m_dense = std::move(dense);
        return;
    }
    m_sparse.reserve(ids.size());
    for (const qint64 id : ids)
        m_sparse.insert(id);
    m_size = m_sparse.size();
}

bool GstIdSet::contains(qint64 id) const
{
    if (!m_dense)
        return m_sparse.contains(id);
    // Below the lowest id the difference wraps round to a large one.
    const quint64 index = quint64(id) - quint64(m_lowest);
    return index < m_dense->size() && (*m_dense)[std::size_t(index)];
}

} // namespace erp
