/*
 * Exercises the lease that lets a staff device work offline for a limited time. A server answer
 * enters through fromServer, which checks it against this device, user and clock; the lease then
 * answers allows for a given instant, is changed through copyWith, and goes to and from the local
 * cache through toJson and fromCache. Refusals arrive as StateError, and the tests compare the
 * message to tell a policy mismatch, a wrong clock and a damaged cache apart. The current time is
 * passed in as an argument, so the results do not depend on when the tests run.
 */
#include "models/sync/managed_staff_lease.h"

#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

namespace erp {
namespace {

using json = nlohmann::ordered_json;
using Instant = ManagedStaffLease::Instant;
using namespace std::chrono_literals;

// Other ids in these tests are also 48 characters long, so they are refused for their content and
// not for their length.
const QString kDevice = QString(48, QLatin1Char('a'));
// These three texts are compared in full with what the lease throws; rewording one there means
// changing it here.
const QString kPolicy = QStringLiteral("Company access identity or offline policy differs.");
const QString kClock = QStringLiteral("Correct the device date and time, then reconnect.");
const QString kCache = QStringLiteral("Company access cache needs review.");
// 2026-03-01T12:00:00Z
constexpr qint64 kIssued = 1772366400;

// The microseconds are separate because server times are whole seconds while the device clock is
// finer.
Instant at(qint64 seconds, std::chrono::microseconds extra = 0us)
{
    return ManagedStaffLease::fromSeconds(seconds) + extra;
}

// Builds a fresh valid answer that each case then spoils in one place. The end must equal
// issued_at plus the 604800 seconds (7 days) of allowance. The padded role shows that blanks are
// trimmed, and the unknown "extra" key that surplus fields are tolerated.
json serverLease()
{
    return json{{"company_id", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                {"user_id", 12},
                {"device_id", kDevice.toStdString()},
                {"role", " STAFF "},
                {"access_version", 3},
                {"issued_at", kIssued},
                {"offline_allowed_until", kIssued + 604800},
                {"offline_seconds", 604800},
                {"device_controlled", false},
                {"extra", "ignored"}};
}

// Turns acceptance and refusal into one comparable text, so a table needs a single expected
// column. Only StateError is caught; another exception type escapes and fails the test.
QString failureOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const StateError &error) {
        return error.message();
    }
    return QStringLiteral("<accepted>");
}

// The company id may differ in letter case, the device id may not. Whole numbers are required for
// issued_at, yet 604800.0 passes as the allowance. The clock may be off by exactly 300 seconds
// either way; one microsecond more is refused, so the difference must not be cut to whole seconds
// before it is compared.
TEST(ManagedStaffLeaseTest, ServerAnswersAreRefusedUnlessTheyMatchThisInstallationAndPolicy)
{
    const struct {
        const char *name;
        std::function<void(json &)> change;
        // The device clock as handed to fromServer, not the time of issue.
        Instant now;
        QString expected;
    } cases[] = {
        {"valid", [](json &) {}, at(kIssued), QStringLiteral("<accepted>")},
        {"upper-case company", [](json &m) { m["company_id"] = "0F8FAD5B-D9CB-469F-A165-70867728950E"; }, at(kIssued),
         QStringLiteral("<accepted>")},
        {"company not a UUID", [](json &m) { m["company_id"] = "0f8fad5b"; }, at(kIssued), kPolicy},
        {"upper-case device", [](json &m) { m["device_id"] = QString(48, QLatin1Char('A')).toStdString(); },
         at(kIssued), kPolicy},
        {"another device", [](json &m) { m["device_id"] = std::string(48, 'b'); }, at(kIssued), kPolicy},
        {"user as text", [](json &m) { m["user_id"] = "12"; }, at(kIssued), kPolicy},
        {"another user", [](json &m) { m["user_id"] = 13; }, at(kIssued), kPolicy},
        {"negative version", [](json &m) { m["access_version"] = -1; }, at(kIssued), kPolicy},
        {"issued as real", [](json &m) { m["issued_at"] = static_cast<double>(kIssued); }, at(kIssued), kPolicy},
        {"blank role", [](json &m) { m["role"] = "  "; }, at(kIssued), kPolicy},
        {"one second short", [](json &m) { m["offline_allowed_until"] = kIssued + 604799; }, at(kIssued), kPolicy},
        {"one second long", [](json &m) { m["offline_allowed_until"] = kIssued + 604801; }, at(kIssued), kPolicy},
        {"other allowance", [](json &m) { m["offline_seconds"] = 604799; }, at(kIssued), kPolicy},
        {"allowance as real", [](json &m) { m["offline_seconds"] = 604800.0; }, at(kIssued),
         QStringLiteral("<accepted>")},
        {"clock 300 s behind", [](json &) {}, at(kIssued - 300), QStringLiteral("<accepted>")},
        {"clock 300 s ahead", [](json &) {}, at(kIssued + 300), QStringLiteral("<accepted>")},
        {"clock 300 s and 1 us ahead", [](json &) {}, at(kIssued + 300, 1us), kClock},
        {"clock 301 s behind", [](json &) {}, at(kIssued - 301), kClock},
        {"clock 301 s ahead", [](json &) {}, at(kIssued + 301), kClock},
    };
    for (const auto &c : cases) {
        json map = serverLease();
        c.change(map);
        EXPECT_EQ(failureOf([&] { ManagedStaffLease::fromServer(map, kDevice, 12, c.now); }), c.expected) << c.name;
    }
}

// Other values, such as "true", 1 or null, do not make the answer invalid; they count as false.
TEST(ManagedStaffLeaseTest, OnlyTheJsonBooleanTrueMeansDeviceControlled)
{
    const struct {
        json value;
        bool controlled;
    } cases[] = {{json(true), true}, {json("true"), false}, {json(1), false}, {json(nullptr), false}};
    for (const auto &c : cases) {
        json map = serverLease();
        map["device_controlled"] = c.value;
        const ManagedStaffLease lease = ManagedStaffLease::fromServer(map, kDevice, 12, at(kIssued));
        EXPECT_EQ(lease.deviceControlled(), c.controlled) << c.value.dump();
        EXPECT_FALSE(lease.revoked());
        EXPECT_EQ(lease.observedAt(), at(kIssued));
        EXPECT_EQ(lease.role(), QStringLiteral("STAFF"));
    }
}

// An MD whose device is not controlled has no time limits: 1970, 30 days before issue and a year
// after it all pass. Revoking still blocks that lease, and device control brings the limits back.
// The role is matched without regard to case or outer blanks.
TEST(ManagedStaffLeaseTest, AnMdOutsideDeviceControlIsUnmanagedUntilRevoked)
{
    json map = serverLease();
    map["role"] = " md ";
    const ManagedStaffLease md = ManagedStaffLease::fromServer(map, kDevice, 12, at(kIssued));
    EXPECT_FALSE(md.managed());
    for (const Instant when : {at(0), at(kIssued - 86400 * 30), at(kIssued + 86400 * 365)})
        EXPECT_TRUE(md.allows(when));
    // nullopt keeps the observed time as it was; only the revoked flag changes.
    EXPECT_FALSE(md.copyWith(std::nullopt, true).allows(at(kIssued)));

    map["role"] = "MD";
    map["device_controlled"] = true;
    const ManagedStaffLease controlled = ManagedStaffLease::fromServer(map, kDevice, 12, at(kIssued));
    EXPECT_TRUE(controlled.managed());
    // The end is exclusive: the last permitted moment lies before issued_at + 604800.
    EXPECT_FALSE(controlled.allows(at(kIssued + 604800)));
}

TEST(ManagedStaffLeaseTest, AllowsWithinTheClockToleranceAndBeforeTheEndOfTheAllowance)
{
    // Issued at 12:00:00 two days ago would not fit a 6-hour window; build an
    // allowance ending at 18:00:00 on the day of the observation instead.
    const qint64 noon = kIssued;
    // noon + 21600 - 604800, so that adding the full allowance lands on 18:00 of the same day.
    const qint64 issued = noon + 6 * 3600 - 604800;
    json map = serverLease();
    map["issued_at"] = issued;
    map["offline_allowed_until"] = issued + 604800;
    // The answer is accepted at its issue time, because at noon the clock would be 583200 seconds
    // off and refused. copyWith then moves the observation to noon, and the lower limit follows
    // it: 300 seconds back is allowed, 301 is not.
    const ManagedStaffLease lease = ManagedStaffLease::fromServer(map, kDevice, 12, at(issued)).copyWith(at(noon));
    const struct {
        Instant when;
        bool allowed;
    } cases[] = {
        {at(noon - 300), true},          // 11:55:00
        {at(noon - 301), false},         // 11:54:59
        {at(noon + 6 * 3600 - 1), true}, // 17:59:59
        {at(noon + 6 * 3600), false},    // 18:00:00
    };
    for (const auto &c : cases)
        EXPECT_EQ(lease.allows(c.when), c.allowed) << ManagedStaffLease::isoText(c.when).toStdString();
    EXPECT_FALSE(lease.copyWith(std::nullopt, true).allows(at(noon)));
}

TEST(ManagedStaffLeaseTest, TheCacheFormRoundTripsOnThisInstallationOnly)
{
    const ManagedStaffLease lease =
        ManagedStaffLease::fromServer(serverLease(), kDevice, 12, at(kIssued, 123456us)).copyWith(std::nullopt, true);
    const json cache = lease.toJson();
    // ordered_json keeps insertion order, so this also fixes the order of the keys. observed_at
    // comes from the device clock and keeps its microseconds, while issued_at stays in whole
    // seconds.
    EXPECT_EQ(cache.dump(), "{\"company_id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"user_id\":12,\"device_id\":\"" +
                                kDevice.toStdString() +
                                "\",\"role\":\"STAFF\",\"access_version\":3,\"issued_at\":1772366400,"
                                "\"offline_allowed_until\":1772971200,\"offline_seconds\":604800,"
                                "\"observed_at\":\"2026-03-01T12:00:00.123456Z\",\"revoked\":true,"
                                "\"device_controlled\":false}");
    EXPECT_EQ(ManagedStaffLease::fromCache(cache, kDevice), lease);
    // A sound cache from another device is a policy mismatch, not a damaged cache.
    EXPECT_EQ(failureOf([&] { ManagedStaffLease::fromCache(cache, QString(48, QLatin1Char('b'))); }), kPolicy);

    // Each value has the wrong type or cannot be read. Even 12.0 is refused for user_id: the cache
    // reader does not convert.
    const struct {
        const char *key;
        json value;
    } damaged[] = {{"revoked", json("false")},
                   {"observed_at", json("yesterday")},
                   {"observed_at", json(1772366400)},
                   {"issued_at", json("1772366400")},
                   {"user_id", json(12.0)}};
    for (const auto &d : damaged) {
        json changed = cache;
        changed[d.key] = d.value;
        EXPECT_EQ(failureOf([&] { ManagedStaffLease::fromCache(changed, kDevice); }), kCache) << d.key;
    }
}

// An offset is converted to UTC: 17:30:00.5+05:30 is 12:00:00 plus 500000 microseconds. A blank
// may stand in for the T, and an impossible date such as 30 February gives nullopt instead of
// rolling over into March.
TEST(ManagedStaffLeaseTest, ObservationTimesKeepTheirMicrosecondsAndZone)
{
    const struct {
        const char *text;
        std::optional<Instant> instant;
    } cases[] = {
        {"2026-03-01T12:00:00.000Z", at(kIssued)},
        {"2026-03-01T12:00:00.000001Z", at(kIssued, 1us)},
        {"2026-03-01T17:30:00.5+05:30", at(kIssued, 500000us)},
        {"2026-03-01 12:00:00Z", at(kIssued)},
        {"2026-02-30T12:00:00Z", std::nullopt},
        {"noon", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ManagedStaffLease::parseIso(QString::fromLatin1(c.text)), c.instant) << c.text;
    // Whole seconds are written with three decimals, though the cache text above shows six when
    // microseconds are present.
    EXPECT_EQ(ManagedStaffLease::isoText(at(kIssued)), QStringLiteral("2026-03-01T12:00:00.000Z"));
}

} // namespace
} // namespace erp
