/*
 * Derives the financial year text and the job card prefix from a document's values. A variant is
 * first reduced to a date by its stored type, or by parsing when it holds neither a date nor a
 * date-time, and the QDate overload then builds the text.
 */
#include "models/sales/document_number_rules.h"

#include "utils/iso_date.h"

#include <optional>

namespace erp {

QString DocumentNumberRules::financialYearFor(const QDate &date)
{
    if (!date.isValid())
        return QStringLiteral("2026-27");
    // January to March belong to the year begun the April before: 31 March 2026 gives 2025-26, 1
    // April 2026 gives 2026-27.
    const int start = date.month() <= 3 ? date.year() - 1 : date.year();
    return QString::number(start) + QLatin1Char('-') + QString::number(start + 1).mid(2);
}

QString DocumentNumberRules::financialYearFor(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return financialYearFor(value.toDateTime().date());
    case QMetaType::QDate:
        return financialYearFor(value.toDate());
    default:
        break;
    }
    const std::optional<QDate> date = IsoDate::parseDate(value);
    // A failed parse becomes a null date, which the QDate overload answers with the default year.
    return financialYearFor(date.value_or(QDate()));
}

QString DocumentNumberRules::jobCardPrefix(const QString &serviceCategory)
{
    // The comparison is exact, so another case or stray spaces give plain "JC".
    if (serviceCategory == QLatin1String("CCTV"))
        return QStringLiteral("JC-CCTV");
    if (serviceCategory == QLatin1String("Computer & Laptop"))
        return QStringLiteral("JC-COM");
    if (serviceCategory == QLatin1String("Mobile"))
        return QStringLiteral("JC-MOB");
    if (serviceCategory == QLatin1String("App & Web Development"))
        return QStringLiteral("JC-APP");
    return QStringLiteral("JC");
}

} // namespace erp
