/*
 * Converts parsed JSON into QVariant values and gives the type tests, comparison and id reading
 * that work on them. Comparison and id reading both go through the same integer conversion, so a
 * whole number counts as the same whether it arrived as an integer or a double. Type failures
 * leave as a FormatError naming the field and record.
 */
#include "database/sync/download_value.h"

#include "utils/erp_error.h"

#include <QRegularExpression>

#include <cmath>
#include <nlohmann/json.hpp>

namespace erp {

QVariant DownloadValue::null()
{
    // This is a valid variant holding nullptr, unlike a default-constructed one; isNull accepts
    // both.
    return QVariant::fromValue(nullptr);
}

QVariant DownloadValue::fromJson(const nlohmann::ordered_json &json)
{
    if (json.is_object()) {
        QVariantMap map;
        for (auto it = json.begin(); it != json.end(); ++it)
            map.insert(QString::fromStdString(it.key()), fromJson(it.value()));
        return map;
    }
    if (json.is_array()) {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(json.size()));
        for (const auto &element : json)
            list.append(fromJson(element));
        return list;
    }
    // Unsigned must be tested first, because is_number_integer is also true for unsigned values.
    // One past the qint64 range, such as 9223372036854775808, becomes a double instead of wrapping
    // to a negative number.
    if (json.is_number_unsigned()) {
        const auto value = json.get<quint64>();
        if (value > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return static_cast<double>(value);
        return static_cast<qint64>(value);
    }
    if (json.is_number_integer())
        return json.get<qint64>();
    if (json.is_number_float())
        return json.get<double>();
    if (json.is_string())
        return QString::fromStdString(json.get<std::string>());
    if (json.is_boolean())
        return json.get<bool>();
    return null();
}

bool DownloadValue::isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

bool DownloadValue::isNumber(const QVariant &value)
{
    if (isNull(value))
        return false;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool DownloadValue::isText(const QVariant &value)
{
    return !isNull(value) && value.metaType().id() == QMetaType::QString;
}

bool DownloadValue::isMap(const QVariant &value)
{
    return !isNull(value) && value.metaType().id() == QMetaType::QVariantMap;
}

bool DownloadValue::isList(const QVariant &value)
{
    return !isNull(value) && value.metaType().id() == QMetaType::QVariantList;
}

std::optional<qint64> DownloadValue::integer(const QVariant &value)
{
    if (!isNumber(value))
        return std::nullopt;
    if (value.metaType().id() == QMetaType::Double) {
        const double real = value.toDouble();
        // The bound lies just under 2^53, so each accepted double is an exact whole number and the
        // cast cannot overflow: 12.0 gives 12, while 12.5 and 1e16 give none.
        if (!std::isfinite(real) || real != std::trunc(real) || std::fabs(real) > 9.0e15)
            return std::nullopt;
        return static_cast<qint64>(real);
    }
    return value.toLongLong();
}

bool DownloadValue::same(const QVariant &left, const QVariant &right)
{
    const bool leftNull = isNull(left);
    const bool rightNull = isNull(right);
    if (leftNull || rightNull)
        return leftNull && rightNull;
    if (isNumber(left) && isNumber(right)) {
        // Integers are compared as integers because doubles merge large neighbours, such as
        // 9007199254740992 and 9007199254740993. So 5 equals 5.0, and 2.5 falls through to the
        // double comparison.
        const auto leftInteger = integer(left);
        const auto rightInteger = integer(right);
        if (leftInteger && rightInteger)
            return *leftInteger == *rightInteger;
        return left.toDouble() == right.toDouble();
    }
    // A number never equals text or a boolean: 5 differs from "5", and 1 from true.
    if (isNumber(left) || isNumber(right))
        return false;
    if (left.metaType().id() == QMetaType::Bool || right.metaType().id() == QMetaType::Bool)
        return left.metaType() == right.metaType() && left.toBool() == right.toBool();
    return left.toString() == right.toString();
}

bool DownloadValue::isHex64(const QVariant &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{64}$"));
    return isText(value) && pattern.match(value.toString()).hasMatch();
}

void DownloadValue::wrongType(const QString &field, const QString &entity, qint64 serverId, const QString &kind)
{
    throw FormatError(QStringLiteral("%1 of %2 #%3 is not %4.").arg(field, entity).arg(serverId).arg(kind));
}

std::optional<qint64> DownloadValue::reference(const QVariant &value, const QString &field, const QString &entity,
                                               qint64 serverId)
{
    if (isNull(value))
        return std::nullopt;
    const auto id = integer(value);
    // wrongType always throws, so the id is present below.
    if (!id)
        wrongType(field, entity, serverId, QStringLiteral("an integer"));
    // Zero means no reference, as it does in DownloadMapping::local.
    if (*id == 0)
        return std::nullopt;
    return id;
}

} // namespace erp
