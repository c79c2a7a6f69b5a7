#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace erp {

// What a document's number and financial year follow from its own values,
// before any store looks at the numbers already in use.
class DocumentNumberRules {
public:
    // "YYYY-YY" of the financial year (1 April to 31 March) of a date, a
    // date-time or an ISO-8601 text; "2026-27", the columns' default, for a
    // value that is not a date.
    static QString financialYearFor(const QVariant &value);
    static QString financialYearFor(const QDate &date);

    // The job card number prefix of a service category: "JC-CCTV", "JC-COM",
    // "JC-MOB", "JC-APP", and "JC" for every other category.
    static QString jobCardPrefix(const QString &serviceCategory);
};

} // namespace erp
