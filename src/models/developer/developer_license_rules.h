#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace erp {

// How the licence register reads a record's expiry: the status it shows and
// the expiry filters it passes. Days are local calendar days.
class DeveloperLicenseRules {
public:
    static const QStringList &filters();
    static const QStringList &statuses();

    // The record's expiry day; none when expiry_date is not an ISO date-time.
    static std::optional<QDate> expiryDay(const QVariantMap &record);
    // "EXPIRED" before today, "EXPIRING SOON" up to today + 30 days, else the
    // stored status ("ACTIVE" when missing); an unreadable expiry keeps the
    // stored status as it is.
    static QString computedStatus(const QVariantMap &record, const QDate &today);
    // Whether the record passes the filter; "Custom Date" passes everything
    // until both ends are set.
    static bool matches(const QVariantMap &record, const QString &filter, const QDate &today,
                        const std::optional<QDate> &customStart = std::nullopt,
                        const std::optional<QDate> &customEnd = std::nullopt);
};

} // namespace erp
