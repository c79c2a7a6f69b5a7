/*
 * Reads loosely typed JSON values as text, amounts or whole numbers, falling back to empty or zero
 * where a value does not fit. The versions that take a key look the value up through valueAt and
 * hand it to the same readers, so a missing key acts like null. Amounts pass through decimalOf
 * before MoneyText formats them.
 */
#include "models/server/server_crm_values.h"

#include "utils/money_text.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

const nlohmann::ordered_json &valueAt(const nlohmann::ordered_json &record, const char *key)
{
    // Static because a reference to it is returned and must outlive the call.
    static const nlohmann::ordered_json missing;
    if (!record.is_object())
        return missing;
    const auto found = record.find(key);
    return found == record.end() ? missing : *found;
}

double decimalOf(const nlohmann::ordered_json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_null() || value.is_boolean())
        return 0;
    bool ok = false;
    const double parsed = ServerCrmValues::_crmText(value).trimmed().toDouble(&ok);
    return ok ? parsed : 0;
}

} // namespace

QString ServerCrmValues::_crmText(const nlohmann::ordered_json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString ServerCrmValues::_crmMoney(const nlohmann::ordered_json &value)
{
    // An unreadable or endless amount shows as 0.00, and so does a rounded -0.
    return MoneyText::fixed2(decimalOf(value));
}

QString ServerCrmValues::_crmRupees(const nlohmann::ordered_json &value)
{
    return MoneyText::pdf(decimalOf(value));
}

qint64 ServerCrmValues::wholeNumber(const nlohmann::ordered_json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound stays below the qint64 limit of about 9.22e18, as casting a larger double is
        // undefined. -2.7 gives -2.
        return std::isfinite(number) && std::fabs(number) < 9.0e18 ? static_cast<qint64>(std::trunc(number)) : 0;
    }
    if (value.is_null() || value.is_boolean())
        return 0;
    bool ok = false;
    // Text must be whole: "12" gives 12 but "12.5" fails and gives 0, while the number 12.5 gives
    // 12.
    const qint64 parsed = _crmText(value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

QString ServerCrmValues::text(const nlohmann::ordered_json &record, const char *key)
{
    return _crmText(valueAt(record, key));
}

qint64 ServerCrmValues::wholeNumber(const nlohmann::ordered_json &record, const char *key)
{
    return wholeNumber(valueAt(record, key));
}

} // namespace erp
