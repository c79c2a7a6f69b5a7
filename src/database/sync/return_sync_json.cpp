/*
 * Reads values out of JSON without throwing for a missing key or an unexpected type: field and
 * text give an empty string instead, so callers must check the shape themselves. parse is the
 * exception and throws on malformed text.
 */
#include "database/sync/return_sync_json.h"

#include "utils/erp_error.h"

#include <QRegularExpression>

#include <limits>
#include <nlohmann/json.hpp>

namespace erp {

ReturnSyncJson::json ReturnSyncJson::field(const json &object, const char *key)
{
    if (!object.is_object())
        return json("");
    const auto found = object.find(key);
    return found == object.end() ? json("") : *found;
}

// Two missing keys count as equal, since field gives the same empty string for both.
bool ReturnSyncJson::sameField(const json &left, const json &right, const char *key)
{
    return field(left, key) == field(right, key);
}

bool ReturnSyncJson::isInteger(const json &value, qint64 minimum)
{
    // Unsigned values are tested against the signed maximum before the cast, because
    // 9223372036854775808 does not fit in qint64.
    if (value.is_number_unsigned())
        return value.get<quint64>() <= static_cast<quint64>(std::numeric_limits<qint64>::max()) &&
               static_cast<qint64>(value.get<quint64>()) >= minimum;
    return value.is_number_integer() && value.get<qint64>() >= minimum;
}

bool ReturnSyncJson::isVersion(const json &value)
{
    // \z, unlike $, does not accept a trailing newline.
    static const QRegularExpression pattern(QStringLiteral("\\A[a-f0-9]{64}\\z"));
    return value.is_string() && pattern.match(text(value)).hasMatch();
}

bool ReturnSyncJson::isDeviceId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[a-f0-9]{48}\\z"));
    return pattern.match(text).hasMatch();
}

QString ReturnSyncJson::text(const json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

ReturnSyncJson::json ReturnSyncJson::parse(const QString &text)
{
    json decoded = json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_discarded())
        throw GeneralError(QStringLiteral("A stored return sync request is not valid JSON"));
    return decoded;
}

} // namespace erp
