#pragma once

#include "models/customers/customer_lookup.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace erp {

// The customer look-up over a list in memory, giving exactly the answers of
// the customer entry rules. The name, GSTIN and mobile keys are worked out
// once and the list is kept in name-key order, so a keystroke over 50,000
// customers is a scan of ready keys rather than a sort. The last query's full
// answer is kept, so the following pages of the same text cost nothing.
class CustomerListLookup : public CustomerLookup {
public:
    explicit CustomerListLookup(QList<Customer> customers);

    QList<Customer> suggestions(const QString &query, int offset, int limit) override;
    QList<Customer> mobileMatches(const QString &mobile) override;

private:
    struct Keys {
        QString name;
        QString gst;
        QString mobile;
        QString nameAndGst;
    };

    QList<Customer> m_customers;
    std::vector<Keys> m_keys;
    // Indexes into m_customers by name key, then by list order.
    std::vector<int> m_byName;
    QHash<QString, QList<int>> m_byMobile;
    QString m_lastQuery;
    QList<int> m_lastAnswer;
    bool m_answered = false;
};

} // namespace erp
