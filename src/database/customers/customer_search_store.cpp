#include "database/customers/customer_search_store.h"

#include "database/sqlite/database.h"
#include "models/customers/customer_entry_rules.h"

namespace erp {

namespace {

// The mobile column with the usual separators taken out, so a typed run of
// digits is found inside it; the entry rule then decides exactly.
const QString kMobileDigits =
    QStringLiteral("replace(replace(replace(replace(replace(mobile, ' ', ''), '-', ''), '+', ''), '(', ''), ')', '')");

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
                       "OR (length(?2) >= 2 AND instr(") +
            kMobileDigits +
            QStringLiteral(", ?2) > 0) ORDER BY substr(lower(name), 1, length(?1)) = ?1 DESC, lower(name), id DESC "
                           "LIMIT ?3 OFFSET ?4"),
        {q, digits, limit, std::max(0, offset)});
    return customersOf(rows);
}

QList<Customer> CustomerSearchStore::mobileMatches(const QString &mobile)
{
    const QString key = CustomerEntryRules::mobileKey(mobile);
    if (key.isEmpty())
        return {};
    const Rows rows = m_database.rawQuery(
        QStringLiteral("SELECT * FROM customers WHERE instr(") + kMobileDigits + QStringLiteral(", ?) > 0 ORDER BY id DESC"),
        {key});
    return CustomerEntryRules::mobileMatches(customersOf(rows), mobile);
}

std::optional<Customer> CustomerSearchStore::customerById(qint64 id)
{
    const Rows rows = m_database.rawQuery(QStringLiteral("SELECT * FROM customers WHERE id = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return Customer::fromMap(rows.first());
}

} // namespace erp
