/*
 * Brings a unit to one upper-case spelling and writes quantities with it. quantity passes its unit
 * through normalize, so it throws ArgumentError for the same units.
 */
#include "models/products/product_unit.h"

#include "utils/erp_error.h"
#include "utils/money.h"

#include <QLocale>
#include <QRegularExpression>

namespace erp {

QString ProductUnit::normalize(const QVariant &value)
{
    const QString unit = Lenient::toText(value).trimmed().toUpper();
    if (unit.isEmpty())
        return kDefault;
    // The unit is already upper-cased, so capitals are enough. The first character must be a
    // letter: "2 BOX" is refused and "BOX 2" passes.
    static const QRegularExpression canonical(QStringLiteral("^[A-Z][A-Z0-9 /.-]*$"));
    if (unit.size() > 24 || !canonical.match(unit).hasMatch())
        throw ArgumentError(QStringLiteral("Enter a unit using letters, numbers or spaces (maximum 24 characters)."));
    // Spellings of one unit are merged so that they compare equal: "pcs" and "Pieces" both end as
    // kDefault.
    if (unit == QLatin1String("NO") || unit == QLatin1String("PCS") || unit == QLatin1String("PIECES"))
        return kDefault;
    if (unit == QLatin1String("METRE") || unit == QLatin1String("METERS"))
        return QStringLiteral("METER");
    if (unit == QLatin1String("LITER") || unit == QLatin1String("LITRES"))
        return QStringLiteral("LITRE");
    return unit;
}

QString ProductUnit::quantity(const QVariant &quantity, const QVariant &unit)
{
    QString amount = QStringLiteral("0");
    if (Lenient::isPresent(quantity)) {
        const int type = quantity.metaType().id();
        // The shortest form that reads back as the same number is used, so 2.0 is written "2" and
        // 2.5 stays "2.5".
        amount = (type == QMetaType::Double || type == QMetaType::Float)
                     ? QString::number(quantity.toDouble(), 'g', QLocale::FloatingPointShortest)
                     : quantity.toString();
    }
    return amount + QLatin1Char(' ') + normalize(unit);
}

} // namespace erp
