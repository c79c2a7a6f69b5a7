/*
 * Reads loosely typed values as numbers or text without reporting failure: what cannot be read
 * becomes 0 or an empty text. The metatype decides the path, so a type outside the listed numbers
 * and QString, such as a bool, reads as 0.
 */
#include "utils/money.h"

#include <cmath>

namespace erp {

bool Lenient::isInteger(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool Lenient::isNumber(const QVariant &value)
{
    const int type = value.metaType().id();
    return isInteger(value) || type == QMetaType::Double || type == QMetaType::Float;
}

double Lenient::toDouble(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0.0;
    if (isNumber(value)) {
        const double number = value.toDouble();
        // Infinity passes through and NaN becomes 0; toInt() turns both into 0.
        return std::isfinite(number) || std::isinf(number) ? number : 0.0;
    }
    if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        // Parsed in the C locale, so "12.5" reads as 12.5 but "1,250" fails and gives 0.
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok ? parsed : 0.0;
    }
    return 0.0;
}

qint64 Lenient::toInt(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double number = value.toDouble();
        return std::isfinite(number) ? static_cast<qint64>(number) : 0;
    }
    if (isNumber(value))
        return value.toLongLong();
    if (type == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // Tried before the decimal reading because a double cannot hold every integer above 2^53.
        // "12.7" fails here and becomes 12 below.
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        const double parsed = text.toDouble(&ok);
        return ok && std::isfinite(parsed) ? static_cast<qint64>(parsed) : 0;
    }
    return 0;
}

QString Lenient::toText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    return value.toString();
}

} // namespace erp
