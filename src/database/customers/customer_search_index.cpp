/*
 * Flattens the customer table into one long string and answers a search by scanning it, mapping
 * each hit's position back to a customer through sorted start offsets. Ids and offsets run in the
 * same order, so neither list may change alone.
 */
#include "database/customers/customer_search_index.h"

#include "database/sqlite/statement.h"

#include <algorithm>

namespace erp {

namespace {

constexpr int kFieldCount = 6;

} // namespace

CustomerSearchIndex CustomerSearchIndex::read(const SqlReader &reader)
{
    // lower() as the search query applies it, so both agree on every text.
    Statement row(reader, QStringLiteral("SELECT id, lower(coalesce(name, '')), lower(coalesce(mobile, '')), "
                                         "lower(coalesce(city, '')), lower(coalesce(email, '')), "
                                         "lower(coalesce(gst, '')), lower(coalesce(whatsapp, '')) "
                                         "FROM customers ORDER BY id DESC"));
    CustomerSearchIndex index;
    while (row.next()) {
        index.m_ids.append(row.value(0).toLongLong());
        index.m_starts.push_back(index.m_fields.size());
        for (int field = 1; field <= kFieldCount; ++field) {
            index.m_fields += row.text(field);
            index.m_fields += kFieldEnd;
        }
    }
    // A closing offset after the last customer, so the upper bound in find() has an entry to land
    // on even for a hit in the last one.
    index.m_starts.push_back(index.m_fields.size());
    return index;
}

std::optional<QList<qint64>> CustomerSearchIndex::find(const QString &text) const
{
    const QString query = text.trimmed().toLower();
    if (query.isEmpty())
        return m_ids;
    if (query.contains(kFieldEnd))
        return std::nullopt;
    QList<qint64> found;
    const QStringView fields(m_fields);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = fields.indexOf(query, from);
        if (at < 0)
            break;
        // The customer whose fields hold the match; then on to the next one.
        const auto next = std::upper_bound(m_starts.cbegin(), m_starts.cend(), at);
        // With starts {0, 20, 45}, a hit at 23 gives next = 45 and index 2 - 1 = 1; resuming at 45
        // keeps that customer from being listed twice.
        found.append(m_ids.at(std::distance(m_starts.cbegin(), next) - 1));
        from = *next;
    }
    return found;
}

} // namespace erp
