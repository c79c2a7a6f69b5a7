/*
 * Checks, caches and evaluates a time-limited access grant. fromServer is the gate that fills a
 * lease from JSON, and fromCache sends the cached map through it as well before restoring the
 * observed time and the revoked flag. toJson writes the keys that both of them read. allows
 * decides from the stored fields and the time it is given, so the caller supplies the clock.
 */
#include "models/sync/managed_staff_lease.h"

#include "utils/erp_error.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

using json = nlohmann::ordered_json;
using std::chrono::microseconds;

const QString kPolicyDiffers = QStringLiteral("Company access identity or offline policy differs.");
const QString kClockWrong = QStringLiteral("Correct the device date and time, then reconnect.");
const QString kCacheReview = QStringLiteral("Company access cache needs review.");

const json &field(const json &map, const char *key)
{
    // A shared null value lets a reference be returned in every case, so a missing key, an
    // explicit null and a map that is no object look alike. A found value is a reference into the
    // map, which must outlive it.
    static const json absent;
    if (!map.is_object())
        return absent;
    const auto found = map.find(key);
    return found == map.end() ? absent : *found;
}

// The value's text form: a text as it is, other scalars as written, absent
// or null as "".
QString textForm(const json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

bool isInteger(const json &value)
{
    // A number written with a fraction, such as 5.0, is a float to the JSON library and fails
    // here, as does a quoted "5".
    return value.is_number_integer();
}

qint64 integer(const json &value)
{
    return value.is_number_unsigned() ? static_cast<qint64>(value.get<quint64>()) : value.get<qint64>();
}

qint64 floorSeconds(ManagedStaffLease::Instant instant)
{
    // Floor rather than truncation keeps times before 1970 in their own second: half a second
    // before the epoch gives -1, not 0.
    return std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch().count();
}

} // namespace

ManagedStaffLease::Instant ManagedStaffLease::fromSeconds(qint64 seconds)
{
    return Instant(std::chrono::seconds(seconds));
}

ManagedStaffLease ManagedStaffLease::fromServer(const json &map, const QString &expectedDeviceId, qint64 expectedUserId,
                                                Instant now)
{
    static const QRegularExpression companyPattern(
        QStringLiteral("^[0-9a-fA-F]{8}(?:-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}$"));
    static const QRegularExpression devicePattern(QStringLiteral("^[a-f0-9]{48}$"));

    const QString companyId = textForm(field(map, "company_id"));
    if (!companyPattern.match(companyId).hasMatch())
        throw StateError(kPolicyDiffers);
    const QString deviceId = textForm(field(map, "device_id"));
    // The id must be well formed as well as equal, so an expected id of the wrong form, such as an
    // empty one, can never match.
    if (!devicePattern.match(deviceId).hasMatch() || deviceId != expectedDeviceId)
        throw StateError(kPolicyDiffers);
    const json &userId = field(map, "user_id");
    // The last test refuses 0 and negative ids even when the caller expects one.
    if (!isInteger(userId) || integer(userId) != expectedUserId || integer(userId) <= 0)
        throw StateError(kPolicyDiffers);
    const json &issued = field(map, "issued_at");
    const json &until = field(map, "offline_allowed_until");
    const json &version = field(map, "access_version");
    if (!isInteger(issued) || !isInteger(until) || !isInteger(version) || integer(version) < 0)
        throw StateError(kPolicyDiffers);
    const QString role = textForm(field(map, "role")).trimmed();
    if (role.isEmpty())
        throw StateError(kPolicyDiffers);
    const json &offlineSeconds = field(map, "offline_seconds");
    // Compared as a real number, so 604800 and 604800.0 both pass, unlike the time fields, which
    // must be integers.
    if (!offlineSeconds.is_number() || offlineSeconds.get<double>() != static_cast<double>(kOfflineSeconds))
        throw StateError(kPolicyDiffers);
    // The stated period and the two times must agree: issued at 1000000 requires an end of exactly
    // 1604800.
    if (integer(until) - integer(issued) != kOfflineSeconds)
        throw StateError(kPolicyDiffers);
    const Instant issuedAt = fromSeconds(integer(issued));
    // The distance is taken in either direction, so a device clock 300 seconds ahead or behind
    // still passes.
    const microseconds distance = now > issuedAt ? now - issuedAt : issuedAt - now;
    if (distance > kClockTolerance)
        throw StateError(kClockWrong);

    ManagedStaffLease lease;
    lease.m_companyId = companyId;
    lease.m_userId = integer(userId);
    lease.m_deviceId = deviceId;
    lease.m_role = role;
    lease.m_accessVersion = integer(version);
    lease.m_issuedAt = issuedAt;
    lease.m_offlineAllowedUntil = fromSeconds(integer(until));
    lease.m_observedAt = now;
    lease.m_revoked = false;
    // A missing or non-boolean flag reads as false instead of failing the whole lease.
    const json &controlled = field(map, "device_controlled");
    lease.m_deviceControlled = controlled.is_boolean() && controlled.get<bool>();
    return lease;
}

ManagedStaffLease ManagedStaffLease::fromCache(const json &map, const QString &expectedDeviceId)
{
    const json &issued = field(map, "issued_at");
    const json &userId = field(map, "user_id");
    if (!isInteger(issued) || !isInteger(userId))
        throw StateError(kCacheReview);
    // The map's own user id and issue time serve as the expected ones, so the clock check sees a
    // distance of zero and an older cache is not refused for its age. The device, role and period
    // checks still apply in full.
    ManagedStaffLease lease = fromServer(map, expectedDeviceId, integer(userId), fromSeconds(integer(issued)));
    const json &observed = field(map, "observed_at");
    const json &revoked = field(map, "revoked");
    if (!observed.is_string() || !revoked.is_boolean())
        throw StateError(kCacheReview);
    const std::optional<Instant> observedAt = parseIso(QString::fromStdString(observed.get<std::string>()));
    if (!observedAt)
        throw StateError(kCacheReview);
    lease.m_observedAt = *observedAt;
    lease.m_revoked = revoked.get<bool>();
    return lease;
}

json ManagedStaffLease::toJson() const
{
    json out = json::object();
    out["company_id"] = m_companyId.toStdString();
    out["user_id"] = m_userId;
    out["device_id"] = m_deviceId.toStdString();
    out["role"] = m_role.toStdString();
    out["access_version"] = m_accessVersion;
    out["issued_at"] = floorSeconds(m_issuedAt);
    out["offline_allowed_until"] = floorSeconds(m_offlineAllowedUntil);
    out["offline_seconds"] = kOfflineSeconds;
    // Written as text because the observed time has microseconds, which the whole-second fields
    // beside it could not hold.
    out["observed_at"] = isoText(m_observedAt).toStdString();
    out["revoked"] = m_revoked;
    out["device_controlled"] = m_deviceControlled;
    return out;
}

ManagedStaffLease ManagedStaffLease::copyWith(std::optional<Instant> observedAt, std::optional<bool> revoked) const
{
    ManagedStaffLease copy = *this;
    // Absent means keep the field; a given false is still applied, so revoked can be set either
    // way.
    if (observedAt)
        copy.m_observedAt = *observedAt;
    if (revoked)
        copy.m_revoked = *revoked;
    return copy;
}

bool ManagedStaffLease::managed() const
{
    return m_deviceControlled || m_role.trimmed().toUpper() != QLatin1String("MD");
}

bool ManagedStaffLease::allows(Instant now) const
{
    // The order matters: revocation stops everyone, while an unmanaged lease passes before the
    // time limits are looked at.
    if (m_revoked)
        return false;
    if (!managed())
        return true;
    // A clock more than 300 seconds behind the last observed time is refused; otherwise setting it
    // back would stretch the offline period. The end is exclusive, so the lease has already lapsed
    // at that exact instant.
    if (now < m_observedAt - kClockTolerance)
        return false;
    return now < m_offlineAllowedUntil;
}

QString ManagedStaffLease::isoText(Instant instant)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(instant);
    const qint64 micros = (instant - seconds).count();
    const QDateTime whole = QDateTime::fromSecsSinceEpoch(seconds.time_since_epoch().count(), QTimeZone::utc());
    // Three digits when the microseconds are whole milliseconds, else six: 250000 gives "250",
    // 250001 gives "250001" and 0 gives "000".
    const QString fraction = micros % 1000 == 0 ? QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'))
                                                : QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
    return whole.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') + fraction + QLatin1Char('Z');
}

std::optional<ManagedStaffLease::Instant> ManagedStaffLease::parseIso(const QString &text)
{
    // Groups 1-3 are the date, 4-7 the time and its fraction, 8 the Z, and 9-11 the signed offset.
    // Separators are optional, so 20240131T0930 parses like 2024-01-31T09:30.
    static const QRegularExpression pattern(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "\\s?(?:(Z|z)|([+-])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Groups that did not take part convert to 0, so a date alone means midnight.
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // The fraction is padded or cut to six digits, never rounded: "5" becomes 500000 microseconds.
    const QString digits = match.captured(7).left(6).leftJustified(6, QLatin1Char('0'));
    const qint64 fraction = digits.toLongLong();
    const QTime time(hour, minute, second);
    qint64 epochSeconds = 0;
    if (match.capturedLength(8) > 0 || match.capturedLength(9) > 0) {
        epochSeconds = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
        if (match.capturedLength(9) > 0) {
            const qint64 offset = match.captured(10).toInt() * 3600 + match.captured(11).toInt() * 60;
            // An offset ahead of UTC is subtracted: 10:00+05:30 is 19800 seconds ahead and gives
            // 04:30 UTC.
            epochSeconds += match.captured(9) == QLatin1String("+") ? -offset : offset;
        }
    } else {
        // Without a zone the text is read in the device's local time, so the same text can mean
        // another instant on another device.
        epochSeconds = QDateTime(date, time).toSecsSinceEpoch();
    }
    return fromSeconds(epochSeconds) + microseconds(fraction);
}

} // namespace erp
