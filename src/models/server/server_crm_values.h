#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// How every server CRM screen reads the values of a lead, a follow-up or a
// site visit as the server sent them.
class ServerCrmValues {
public:
    // "" for a missing or null value, a text as it is, anything else in its
    // JSON form (5 gives "5", 2.5 gives "2.5").
    static QString _crmText(const nlohmann::ordered_json &value);
    // The value read leniently as a decimal (0 when unreadable or not finite),
    // with exactly two decimals ("1250.50").
    static QString _crmMoney(const nlohmann::ordered_json &value);
    // The same after "Rs. ", as the CRM screens show an amount ("Rs. 1250.50").
    static QString _crmRupees(const nlohmann::ordered_json &value);
    // Ids and counts: a number truncated toward zero, otherwise its text
    // parsed as a whole number, otherwise 0.
    static qint64 wholeNumber(const nlohmann::ordered_json &value);

    // The same readings of one key of a record (absent and null alike).
    static QString text(const nlohmann::ordered_json &record, const char *key);
    static qint64 wholeNumber(const nlohmann::ordered_json &record, const char *key);
};

} // namespace erp
