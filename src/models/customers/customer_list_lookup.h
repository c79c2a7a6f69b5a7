#pragma once

#include "models/customers/customer_lookup.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace erp {

// The customer look-up over a list in memory, giving exactly the answers of
// the customer entry rules. The name, GSTIN and mobile keys are worked out
// once and laid end to end in name-key order in two texts, so a keystroke
// over 50,000 customers is one pass through memory rather than a sort or a
// hop to each customer's own strings. The last query's full answer is kept,
// so the following pages of the same text cost nothing.
class CustomerListLookup : public CustomerLookup {
public:
    explicit CustomerListLookup(QList<Customer> customers);

    QList<Customer> suggestions(const QString &query, int offset, int limit) override;
    QList<Customer> mobileMatches(const QString &mobile) override;

private:
    // One customer's keys in name-key order: its name key and GSTIN key,
    // joined by a separator, at `text` in m_text; its mobile key at
    // `mobile` in m_mobiles.
    struct Keys {
        int customer;
        qsizetype text;
        qsizetype nameSize;
        qsizetype gstSize;
        qsizetype mobile;
        qsizetype mobileSize;
    };

    QList<Customer> m_customers;
    std::vector<Keys> m_keys;
    QString m_text;
    QString m_mobiles;
    QHash<QString, QList<int>> m_byMobile;
    QString m_lastQuery;
    QList<int> m_lastAnswer;
    bool m_answered = false;
};

} // namespace erp
