#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace erp {

// The texts a column repeats (branches, modes, statuses, dates of rows in
// stored order), each judged or made once: the last few seen are compared
// byte by byte before any is hashed, as hashing half a million short texts
// costs more than reading them.
template <typename Value> class RecentTexts {
public:
    // The value `make` gives for this text, made once per distinct text.
    template <typename Make> Value at(QByteArrayView bytes, Make &&make)
    {
        for (const Entry &entry : m_entries) {
            if (QByteArrayView(entry.bytes) == bytes)
                return entry.value;
        }
        Entry entry{bytes.toByteArray(), {}};
        const auto found = m_seen.constFind(entry.bytes);
        if (found != m_seen.cend()) {
            entry.value = *found;
        } else {
            entry.value = make();
            if (m_seen.size() < kSeen)
                m_seen.insert(entry.bytes, entry.value);
        }
        if (m_entries.size() < kSize)
            m_entries.push_back(entry);
        else
            m_entries[m_next++ % kSize] = entry;
        return entry.value;
    }

private:
    static constexpr std::size_t kSize = 16;
    static constexpr qsizetype kSeen = 8192;
    struct Entry {
        QByteArray bytes;
        Value value;
    };
    std::vector<Entry> m_entries;
    QHash<QByteArray, Value> m_seen;
    std::size_t m_next = 0;
};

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
