/*
 * Derives a licence's shown status and its filter result from one expiry day, which expiryDay
 * reads from the record for both. The caller supplies today, so an unchanged record can read
 * differently from one day to the next. The "EXPIRING SOON" status and the "Expiring Soon" filter
 * share the same 30-day window.
 */
#include "models/developer/developer_license_rules.h"

#include "utils/iso_date.h"

namespace erp {

namespace {

constexpr int kSoonDays = 30;

} // namespace

const QStringList &DeveloperLicenseRules::filters()
{
    static const QStringList values{QStringLiteral("All"),           QStringLiteral("Expired"),
                                    QStringLiteral("Expiring Soon"), QStringLiteral("This Month"),
                                    QStringLiteral("Next Month"),    QStringLiteral("Custom Date")};
    return values;
}

const QStringList &DeveloperLicenseRules::statuses()
{
    static const QStringList values{QStringLiteral("ACTIVE"), QStringLiteral("SUSPENDED"), QStringLiteral("CANCELLED")};
    return values;
}

std::optional<QDate> DeveloperLicenseRules::expiryDay(const QVariantMap &record)
{
    const std::optional<QDateTime> moment = IsoDate::parseDateTime(record.value(QStringLiteral("expiry_date")));
    if (!moment)
        return std::nullopt;
    // The day is taken after conversion to local time: 20:00 UTC is already the next day at
    // UTC+5:30.
    return moment->toLocalTime().date();
}

QString DeveloperLicenseRules::computedStatus(const QVariantMap &record, const QDate &today)
{
    const QVariant stored = record.value(QStringLiteral("status"));
    const std::optional<QDate> expiry = expiryDay(record);
    if (!expiry)
        return stored.isNull() ? QString() : stored.toString();
    // Expiry outranks the stored status, so a "SUSPENDED" record past its day reads "EXPIRED". The
    // expiry day itself still counts as "EXPIRING SOON".
    if (*expiry < today)
        return QStringLiteral("EXPIRED");
    if (*expiry <= today.addDays(kSoonDays))
        return QStringLiteral("EXPIRING SOON");
    return stored.isNull() || !stored.isValid() ? QStringLiteral("ACTIVE") : stored.toString();
}

bool DeveloperLicenseRules::matches(const QVariantMap &record, const QString &filter, const QDate &today,
                                    const std::optional<QDate> &customStart, const std::optional<QDate> &customEnd)
{
    if (filter == QLatin1String("All") || filter.isEmpty())
        return true;
    // Past this point a record without a readable expiry passes no filter, "Custom Date" with open
    // ends included.
    const std::optional<QDate> expiry = expiryDay(record);
    if (!expiry)
        return false;
    if (filter == QLatin1String("Expired"))
        return *expiry < today;
    if (filter == QLatin1String("Expiring Soon"))
        return *expiry >= today && *expiry <= today.addDays(kSoonDays);
    if (filter == QLatin1String("This Month"))
        return expiry->year() == today.year() && expiry->month() == today.month();
    if (filter == QLatin1String("Next Month")) {
        // Date arithmetic carries December into January of the next year, which is why the year is
        // compared too.
        const QDate next = QDate(today.year(), today.month(), 1).addMonths(1);
        return expiry->year() == next.year() && expiry->month() == next.month();
    }
    if (filter == QLatin1String("Custom Date")) {
        if (!customStart || !customEnd)
            return true;
        return *expiry >= *customStart && *expiry <= *customEnd;
    }
    return true;
}

} // namespace erp
