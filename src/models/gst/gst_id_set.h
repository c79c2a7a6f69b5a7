#pragma once

#include <QList>
#include <QSet>

#include <memory>
#include <vector>

namespace erp {

// A set of row ids, asked about once per line of a period: a bitmap from the
// lowest id when the ids lie close together (a period's bills do), hashed
// when they are spread wide.
class GstIdSet {
public:
    GstIdSet() = default;
    explicit GstIdSet(const QList<qint64> &ids);

    bool contains(qint64 id) const;
    qsizetype size() const { return m_size; }

private:
    qint64 m_lowest = 0;
    // Shared by copies, as the memo hands out copies.
    std::shared_ptr<const std::vector<bool>> m_dense;
    QSet<qint64> m_sparse;
    qsizetype m_size = 0;
};

} // namespace erp
