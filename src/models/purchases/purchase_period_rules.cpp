#include "models/purchases/purchase_period_rules.h"

#include "utils/iso_date.h"

namespace erp {

namespace {

QDateTime midnight(const QDate &day)
{
    return QDateTime(day, QTime(0, 0), Qt::LocalTime);
}

} // namespace

PurchasePeriodRange PurchasePeriodRules::range(const QString &period, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    if (period == QLatin1String("Day"))
        return {midnight(today), midnight(today.addDays(1))};
    if (period == QLatin1String("Week")) {
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return {midnight(monday), midnight(monday.addDays(7))};
    }
    if (period == QLatin1String("Month")) {
        const QDate first(today.year(), today.month(), 1);
        return {midnight(first), midnight(first.addMonths(1))};
    }
    return {midnight(QDate(today.year(), 1, 1)), midnight(QDate(today.year() + 1, 1, 1))};
}

std::optional<QDateTime> PurchasePeriodRules::parse(const QVariant &value)
{
    return IsoDate::parseDateTime(value);
}

bool PurchasePeriodRules::matches(const QString &period, const QVariant &purchaseDate, const QDateTime &now)
{
    const auto moment = parse(purchaseDate);
    return moment && range(period, now).contains(*moment);
}

} // namespace erp
