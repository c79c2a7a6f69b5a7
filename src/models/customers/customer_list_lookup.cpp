/*
 * Answers customer searches from texts built once in the constructor, which the queries then only
 * read. A suggestion query scans those texts in name-key order, keeps the positions of the
 * matching customers and copies out just the page asked for. Mobile matches skip the scan and go
 * through a hash from mobile key to list positions. Keys, offsets and hash all refer to positions
 * in m_customers, so that list must not change after construction.
 */
#include "models/customers/customer_list_lookup.h"

#include "models/customers/customer_entry_rules.h"

#include <QStringMatcher>
#include <QStringView>

#include <algorithm>
#include <numeric>

namespace erp {

namespace {

constexpr QChar kSeparator = QChar(0x1F);

} // namespace

CustomerListLookup::CustomerListLookup(QList<Customer> customers) : m_customers(std::move(customers))
{
    const auto count = static_cast<int>(m_customers.size());
    std::vector<QString> names;
    names.reserve(static_cast<std::size_t>(count));
    for (const Customer &customer : m_customers)
        names.push_back(CustomerEntryRules::nameKey(customer.name));
    std::vector<int> byName(static_cast<std::size_t>(count));
    std::iota(byName.begin(), byName.end(), 0);
    // Sorts positions rather than customers, so m_customers keeps its list order. The sort must be
    // stable: customers with equal name keys then stay in list order, which is the tie rule of the
    // suggestions.
    std::stable_sort(byName.begin(), byName.end(),
                     [&names](int a, int b) { return names[std::size_t(a)] < names[std::size_t(b)]; });

    m_keys.reserve(static_cast<std::size_t>(count));
    for (const int index : byName) {
        const Customer &customer = m_customers.at(index);
        const QString &name = names[std::size_t(index)];
        const QString gst = customer.gst.toLower();
        const QString mobile = CustomerEntryRules::mobileKey(customer.mobile);
        // The offsets are the sizes before this customer's text is appended, so this line must
        // stay above the appends. A name key of 3 characters and a GSTIN of 15 take 19 with the
        // separator, so the next customer starts 19 further on.
        m_keys.push_back({index, m_text.size(), name.size(), gst.size(), m_mobiles.size(), mobile.size()});
        m_text += name;
        m_text += kSeparator;
        m_text += gst;
        m_mobiles += mobile;
        if (!mobile.isEmpty())
            m_byMobile[mobile].append(index);
    }
    // Each mobile's customers in list order, as they were before the keys
    // were laid out by name.
    for (QList<int> &indexes : m_byMobile)
        std::sort(indexes.begin(), indexes.end());
}

QList<Customer> CustomerListLookup::suggestions(const QString &query, int offset, int limit)
{
    // Paging calls with the same text reuse the stored positions. m_answered is needed because a
    // first query of empty text would equal the initial m_lastQuery.
    if (!m_answered || query != m_lastQuery) {
        m_lastQuery = query;
        m_answered = true;
        m_lastAnswer.clear();
        // The entry rules' suggestion order: names starting with the text
        // first, each group by name key, ties in list order.
        const QString q = CustomerEntryRules::nameKey(query);
        if (q.size() >= 2) {
            const QString digits =
                CustomerEntryRules::looksLikePhoneNumber(q) ? CustomerEntryRules::mobileKey(q) : QString();
            // A single digit would match nearly every mobile, so the number search also needs 2
            // digits.
            const bool byDigits = digits.size() >= 2;
            // One prepared search over name and GSTIN together (a separator
            // no typed text holds keeps a match from spanning the two).
            const bool joined = !q.contains(kSeparator);
            const QStringMatcher text(q);
            const QStringMatcher number(digits);
            const QStringView all(m_text);
            const QStringView mobiles(m_mobiles);
            QList<int> rest;
            for (const Keys &keys : m_keys) {
                const QStringView name = all.sliced(keys.text, keys.nameSize);
                const QStringView nameAndGst = all.sliced(keys.text, keys.nameSize + 1 + keys.gstSize);
                // With the separator in the typed text the joined search could match across it, so
                // name and GSTIN are then searched apart.
                const bool found =
                    joined ? text.indexIn(nameAndGst) >= 0
                           : name.contains(q) || all.sliced(keys.text + keys.nameSize + 1, keys.gstSize).contains(q);
                if (found || (byDigits && number.indexIn(mobiles.sliced(keys.mobile, keys.mobileSize)) >= 0))
                    (name.startsWith(q) ? m_lastAnswer : rest).append(keys.customer);
            }
            m_lastAnswer.append(rest);
        }
    }
    QList<Customer> page;
    // Offset 20 with limit 10 gives positions 20 to 29, cut at the end of the answer; an offset
    // past the end gives an empty page.
    for (int i = std::max(0, offset); i < m_lastAnswer.size() && i < offset + limit; ++i)
        page.append(m_customers.at(m_lastAnswer.at(i)));
    return page;
}

QList<Customer> CustomerListLookup::mobileMatches(const QString &mobile)
{
    QList<Customer> matches;
    // Customers without a mobile key were not put in the hash, so an empty key finds nobody.
    for (const int index : m_byMobile.value(CustomerEntryRules::mobileKey(mobile)))
        matches.append(m_customers.at(index));
    return matches;
}

} // namespace erp
