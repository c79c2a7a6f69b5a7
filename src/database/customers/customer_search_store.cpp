#include "database/customers/customer_search_store.h"

#include "database/customers/customer_entry_store.h"
#include "database/sqlite/database.h"
#include "database/sqlite/like_pattern.h"
#include "models/customers/customer_entry_rules.h"

#include <QHash>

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

// The first text after every text that starts with the prefix, in the
// order SQLite compares text (code points); none after the last code point.
std::optional<QString> prefixEnd(const QString &prefix)
{
    QList<uint> points = prefix.toUcs4();
    if (points.isEmpty() || points.last() >= 0x10FFFF)
        return std::nullopt;
    uint &last = points.last();
    ++last;
    if (last >= 0xD800 && last <= 0xDFFF)
        last = 0xE000;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
}

// The customers of these ids, in the order given.
QList<Customer> customersByIds(Database &db, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return {};
    QVariantList args;
    for (const qint64 id : ids)
        args.append(id);
    const Rows rows = db.rawQuery(QStringLiteral("SELECT * FROM customers WHERE id IN (%1)")
                                      .arg(QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                                  args);
    QHash<qint64, Customer> byId;
    for (const Row &row : rows)
        byId.insert(row.value(QStringLiteral("id")).toLongLong(), Customer::fromMap(row));
    QList<Customer> customers;
    customers.reserve(ids.size());
    for (const qint64 id : ids) {
        if (const auto found = byId.constFind(id); found != byId.cend())
            customers.append(*found);
    }
    return customers;
}

} // namespace

QList<Customer> CustomerSearchStore::suggestions(const QString &query, int offset, int limit)
{
    const QString q = LikePattern::searchText(CustomerEntryRules::nameKey(query));
    if (q.size() < 2 || limit <= 0)
        return {};
    offset = std::max(0, offset);
    const QString digits = CustomerEntryRules::looksLikePhoneNumber(q) ? CustomerEntryRules::mobileKey(q) : QString();
    // The entry rule's match and order: names starting with the text first,
    // then by name key, ties newest first. Names are stored cleaned, so
    // lower() of the column is the name key; LIKE folds exactly the ASCII
    // letters lower() folds, without a copy of each text. Both reads walk
    // the name-key index in list order and stop at the page.
    const std::optional<QString> end = prefixEnd(q);
    const QString leading = QStringLiteral("lower(name) >= ?1") +
                            (end ? QStringLiteral(" AND lower(name) < ?2") : QString()) +
                            QStringLiteral(" AND substr(lower(name), 1, length(?1)) = ?1");
    const QVariant upper = end ? QVariant(*end) : QVariant(QString());
    const Rows first = m_database.rawQuery(
        QStringLiteral("SELECT id FROM customers WHERE %1 ORDER BY lower(name), id DESC LIMIT ?3").arg(leading),
        {q, upper, offset + limit});
    QList<qint64> ids;
    for (qsizetype i = offset; i < first.size(); ++i)
        ids.append(first.at(i).value(QStringLiteral("id")).toLongLong());
    if (first.size() < offset + limit) {
        // Every leading name is known: the rest of the page follows them.
        const Rows rest = m_database.rawQuery(
            QStringLiteral("SELECT id FROM customers WHERE (name LIKE ?2 ESCAPE '\\' OR gst LIKE ?2 ESCAPE '\\' OR "
                           "(length(?3) >= 2 AND ") +
                mobileHolds(QStringLiteral("?3")) +
                // Only matching names pay for the leading test's copy.
                QStringLiteral(")) AND substr(lower(name), 1, length(?1)) <> ?1 ORDER BY lower(name), id DESC "
                               "LIMIT ?4 OFFSET ?5"),
            {q, LikePattern::contains(q), digits, limit - ids.size(), std::max<qsizetype>(0, offset - first.size())});
        for (const Row &row : rest)
            ids.append(row.value(QStringLiteral("id")).toLongLong());
    }
    return customersByIds(m_database, ids);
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
