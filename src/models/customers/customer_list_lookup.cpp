#include "models/customers/customer_list_lookup.h"

#include "models/customers/customer_entry_rules.h"

#include <QStringMatcher>

#include <algorithm>
#include <numeric>

namespace erp {

namespace {

constexpr QChar kSeparator = QChar(0x1F);

} // namespace

CustomerListLookup::CustomerListLookup(QList<Customer> customers) : m_customers(std::move(customers))
{
    const auto count = static_cast<int>(m_customers.size());
    m_keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Customer &customer = m_customers.at(i);
        Keys keys{CustomerEntryRules::nameKey(customer.name),
                  customer.gst.toLower(),
                  CustomerEntryRules::mobileKey(customer.mobile),
                  {}};
        keys.nameAndGst = keys.name + kSeparator + keys.gst;
        m_keys.push_back(std::move(keys));
        if (!m_keys.back().mobile.isEmpty())
            m_byMobile[m_keys.back().mobile].append(i);
    }
    m_byName.resize(static_cast<std::size_t>(count));
    std::iota(m_byName.begin(), m_byName.end(), 0);
    std::stable_sort(m_byName.begin(), m_byName.end(),
                     [this](int a, int b) { return m_keys[std::size_t(a)].name < m_keys[std::size_t(b)].name; });
}

QList<Customer> CustomerListLookup::suggestions(const QString &query, int offset, int limit)
{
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
            const bool byDigits = digits.size() >= 2;
            // One prepared search over name and GSTIN together (a separator
            // no typed text holds keeps a match from spanning the two).
            const bool joined = !q.contains(kSeparator);
            const QStringMatcher text(q);
            const QStringMatcher number(digits);
            QList<int> rest;
            for (const int index : m_byName) {
                const Keys &keys = m_keys[std::size_t(index)];
                const bool found =
                    joined ? text.indexIn(keys.nameAndGst) >= 0 : keys.name.contains(q) || keys.gst.contains(q);
                if (found || (byDigits && number.indexIn(keys.mobile) >= 0))
                    (keys.name.startsWith(q) ? m_lastAnswer : rest).append(index);
            }
            m_lastAnswer.append(rest);
        }
    }
    QList<Customer> page;
    for (int i = std::max(0, offset); i < m_lastAnswer.size() && i < offset + limit; ++i)
        page.append(m_customers.at(m_lastAnswer.at(i)));
    return page;
}

QList<Customer> CustomerListLookup::mobileMatches(const QString &mobile)
{
    QList<Customer> matches;
    for (const int index : m_byMobile.value(CustomerEntryRules::mobileKey(mobile)))
        matches.append(m_customers.at(index));
    return matches;
}

} // namespace erp
