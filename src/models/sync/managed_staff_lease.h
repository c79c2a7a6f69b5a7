#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <optional>

namespace erp {

// One company staff access grant for this installation: the server's word
// that a server user may work here for a bounded time without contacting it.
// Immutable; copyWith makes a changed copy. No timers, no input or output.
class ManagedStaffLease {
public:
    // A UTC instant with microsecond precision.
    using Instant = std::chrono::sys_time<std::chrono::microseconds>;

    static constexpr qint64 kOfflineSeconds = 604800;
    static constexpr std::chrono::seconds kClockTolerance{300};

    // Validates the device lease answer of the server for this installation
    // and the current server user; observed at becomes `now`. Throws
    // StateError with the identity/policy or the device clock sentence.
    static ManagedStaffLease fromServer(const nlohmann::ordered_json &map, const QString &expectedDeviceId,
                                        qint64 expectedUserId, Instant now);
    // Rebuilds a lease from its cache form. Throws StateError.
    static ManagedStaffLease fromCache(const nlohmann::ordered_json &map, const QString &expectedDeviceId);

    // The cache form, keys in their fixed order.
    nlohmann::ordered_json toJson() const;
    ManagedStaffLease copyWith(std::optional<Instant> observedAt = std::nullopt,
                               std::optional<bool> revoked = std::nullopt) const;

    // False only for an "MD" role on a device outside the company's control.
    bool managed() const;
    bool allows(Instant now) const;

    const QString &companyId() const { return m_companyId; }
    qint64 userId() const { return m_userId; }
    const QString &deviceId() const { return m_deviceId; }
    const QString &role() const { return m_role; }
    qint64 accessVersion() const { return m_accessVersion; }
    Instant issuedAt() const { return m_issuedAt; }
    Instant offlineAllowedUntil() const { return m_offlineAllowedUntil; }
    Instant observedAt() const { return m_observedAt; }
    bool revoked() const { return m_revoked; }
    bool deviceControlled() const { return m_deviceControlled; }

    bool operator==(const ManagedStaffLease &other) const = default;

    // ISO 8601 in UTC with a trailing "Z" and fractional seconds.
    static QString isoText(Instant instant);
    // An ISO 8601 date-time (a text without offset is local time); none when
    // it does not parse.
    static std::optional<Instant> parseIso(const QString &text);
    static Instant fromSeconds(qint64 seconds);

private:
    ManagedStaffLease() = default;

    QString m_companyId;
    qint64 m_userId = 0;
    QString m_deviceId;
    QString m_role;
    qint64 m_accessVersion = 0;
    Instant m_issuedAt{};
    Instant m_offlineAllowedUntil{};
    Instant m_observedAt{};
    bool m_revoked = false;
    bool m_deviceControlled = false;
};

} // namespace erp
