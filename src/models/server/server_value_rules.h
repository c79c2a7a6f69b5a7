#pragma once

#include <QDate>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// The small value rules the company-server business, job card and CRM
// screens share: money text, the lenient readers of server record values,
// and the dd-MM-yyyy date text with its financial year.
class ServerValueRules {
public:
    // Two decimals, no grouping, a minus for negative values ("250.50").
    static QString _money(double value);
    // A number as is; any other present value read from its text; 0 when
    // missing or unreadable ("12,5" gives 0).
    static double _doubleOf(const nlohmann::ordered_json &value);
    // The "id" of a record, truncated toward zero; 0 for no record, no id or
    // an unreadable one. Below 1 means "no server record".
    static qint64 _idOf(const nlohmann::ordered_json &record);
    // "dd-MM-yyyy".
    static QString _dateText(const QDate &date);
    // "2025-26" for a DD-MM-YYYY text in April 2025 to March 2026; "" for a
    // text that does not read so. The day is not looked at.
    static QString _financialYearFromDateText(const QString &text);
};

} // namespace erp
