/*
 * Reads row fields by key and hands the conversion to Lenient. QVariantMap::value() gives an
 * invalid QVariant for a missing key, so missing and NULL take the same path.
 */
#include "utils/row_value.h"

#include "utils/money.h"
#include "utils/money_text.h"

namespace erp {

bool RowValue::isPresent(const QVariantMap &row, const QString &key)
{
    return Lenient::isPresent(row.value(key));
}

QString RowValue::text(const QVariantMap &row, const QString &key, const QString &fallback)
{
    const QVariant value = row.value(key);
    return Lenient::isPresent(value) ? value.toString() : fallback;
}

QString RowValue::trimmedText(const QVariantMap &row, const QString &key)
{
    return text(row, key).trimmed();
}

qint64 RowValue::integer(const QVariantMap &row, const QString &key)
{
    return Lenient::toInt(row.value(key));
}

double RowValue::real(const QVariantMap &row, const QString &key)
{
    return Lenient::toDouble(row.value(key));
}

std::optional<QVariantMap> RowValue::first(const QList<QVariantMap> &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    // constFirst() needs a non-empty list, hence the test above.
    return rows.constFirst();
}

QString RowValue::plainText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Reals are split off because QVariant's own text for 250.0 is "250", which would look like a
    // stored integer.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return MoneyText::shortestReal(value.toDouble());
    return value.toString();
}

} // namespace erp
