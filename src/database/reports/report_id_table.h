#pragma once

#include <QHash>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace erp {

// A value per stored id: the ids of a table's range (1 to its largest) in a
// plain array, any other in a hash; `touched` tells which were ever asked
// for writing.
template <typename Value> class IdTable {
public:
    explicit IdTable(qint64 largest)
    {
        if (largest > 0 && largest < (qint64(1) << 24)) {
            m_values.resize(std::size_t(largest) + 1);
            m_touched.assign(std::size_t(largest) + 1, false);
        }
    }
    Value &operator[](qint64 id)
    {
        if (id > 0 && id < qint64(m_values.size())) {
            m_touched[std::size_t(id)] = true;
            return m_values[std::size_t(id)];
        }
        return m_other[id];
    }
    bool touched(qint64 id) const
    {
        if (id > 0 && id < qint64(m_values.size()))
            return m_touched[std::size_t(id)];
        return m_other.contains(id);
    }
    // The value, or a default one for an id never written.
    Value value(qint64 id) const
    {
        if (id > 0 && id < qint64(m_values.size()))
            return m_values[std::size_t(id)];
        return m_other.value(id);
    }
    // Forgets the id's value; answers what it held.
    Value take(qint64 id)
    {
        if (id > 0 && id < qint64(m_values.size())) {
            m_touched[std::size_t(id)] = false;
            return std::exchange(m_values[std::size_t(id)], Value());
        }
        return m_other.take(id);
    }
    // Every id still held, ascending.
    QList<qint64> ids() const
    {
        QList<qint64> result;
        for (std::size_t id = 1; id < m_touched.size(); ++id) {
            if (m_touched[id])
                result.append(qint64(id));
        }
        QList<qint64> other = m_other.keys();
        std::sort(other.begin(), other.end());
        // Ids outside the range lie below 1 or above it.
        qsizetype below = 0;
        while (below < other.size() && other.at(below) < 1)
            ++below;
        return other.mid(0, below) + result + other.mid(below);
    }

private:
    std::vector<Value> m_values;
    std::vector<bool> m_touched;
    QHash<qint64, Value> m_other;
};

} // namespace erp
