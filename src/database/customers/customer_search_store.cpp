#include "database/customers/customer_search_store.h"

#include "database/customers/customer_entry_store.h"
#include "database/sqlite/database.h"
#include "models/customers/customer_entry_rules.h"

#include <algorithm>

namespace erp {

namespace {

// The mobile column holds the typed digits: as they are, or once the usual
// separators are taken out (only rows that hold one pay for that); the entry
// rule then decides exactly.
QString mobileHolds(const QString &parameter)
{
    return QStringLiteral("(instr(mobile, %1) > 0 OR ((instr(mobile, ' ') > 0 OR instr(mobile, '-') > 0 OR "
                          "instr(mobile, '(') > 0 OR instr(mobile, ')') > 0 OR instr(mobile, '+') > 0) AND "
                          "instr(replace(replace(replace(replace(replace(mobile, ' ', ''), '-', ''), '+', ''), '(', "
                          "''), ')', ''), %1) > 0))")
        .arg(parameter);
}

QList<Customer> customersOf(const Rows &rows)
{
    QList<Customer> customers;
    customers.reserve(rows.size());
    for (const Row &row : rows)
        customers.append(Customer::fromMap(row));
    return customers;
}

} // namespace

QList<Customer> CustomerSearchStore::suggestions(const QString &query, int offset, int limit)
{
    const QString q = CustomerEntryRules::nameKey(query);
    if (q.size() < 2 || limit <= 0)
        return {};
    const QString digits = CustomerEntryRules::looksLikePhoneNumber(q) ? CustomerEntryRules::mobileKey(q) : QString();
    // The entry rule's match and order, one page at a time: names starting
    // with the text first, then by name key, ties newest first. Names are
    // stored cleaned, so lower() of the column is the name key.
    const Rows rows = m_database.rawQuery(
        QStringLiteral("SELECT * FROM customers WHERE instr(lower(name), ?1) > 0 OR instr(lower(gst), ?1) > 0 "
                       "OR (length(?2) >= 2 AND ") +
            mobileHolds(QStringLiteral("?2")) +
            QStringLiteral(") ORDER BY substr(lower(name), 1, length(?1)) = ?1 DESC, lower(name), id DESC "
                           "LIMIT ?3 OFFSET ?4"),
        {q, digits, limit, std::max(0, offset)});
    return customersOf(rows);
}

QList<Customer> CustomerSearchStore::mobileMatches(const QString &mobile)
{
    // The master's own look-up by mobile key goes through the index on the
    // mobile's digits; the suggestions list the newest first.
    QList<Customer> matches = CustomerEntryStore::findByMobileKey(m_database, mobile);
    std::reverse(matches.begin(), matches.end());
    return matches;
}

std::optional<Customer> CustomerSearchStore::customerById(qint64 id)
{
    const Rows rows = m_database.rawQuery(QStringLiteral("SELECT * FROM customers WHERE id = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return Customer::fromMap(rows.first());
}

} // namespace erp
