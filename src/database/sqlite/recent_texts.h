#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <cstddef>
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
        // A column mostly repeats the text of the row before: that one is
        // tried first.
        if (m_last < m_entries.size() && QByteArrayView(m_entries[m_last].bytes) == bytes)
            return m_entries[m_last].value;
        for (std::size_t index = 0; index < m_entries.size(); ++index) {
            if (QByteArrayView(m_entries[index].bytes) == bytes) {
                m_last = index;
                return m_entries[index].value;
            }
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
        if (m_entries.size() < kSize) {
            m_last = m_entries.size();
            m_entries.push_back(entry);
        } else {
            m_last = m_next++ % kSize;
            m_entries[m_last] = entry;
        }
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
    std::size_t m_last = 0;
};

} // namespace erp
