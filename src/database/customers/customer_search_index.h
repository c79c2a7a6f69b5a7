#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace erp {

class SqlReader;

// The customer list's search held in memory: every customer's name, mobile,
// city, email, GST and WhatsApp number as the database lower-cases them,
// newest customer first, read once per load (off the window's thread), so a
// keystroke looks through 50,000 customers without a query. A text is found
// where CustomerListStore::searchCustomerIds finds it.
class CustomerSearchIndex {
public:
    // No customers.
    CustomerSearchIndex() = default;
    static CustomerSearchIndex read(const SqlReader &reader);

    // Ids of the customers with a field containing the text trimmed and
    // lower-cased (every customer for an empty text), highest id first; none
    // for a text holding a NUL character, which only the database can match.
    std::optional<QList<qint64>> find(const QString &text) const;
    qsizetype size() const { return m_ids.size(); }

private:
    // Ends every field, so a text without it can only match inside one field.
    static constexpr QChar kFieldEnd = QChar(0);

    QList<qint64> m_ids;
    // The fields of the customer at index i begin at m_starts[i].
    std::vector<qsizetype> m_starts;
    QString m_fields;
};

} // namespace erp
