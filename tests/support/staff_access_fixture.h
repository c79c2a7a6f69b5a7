/*
 * Sets up a ManagedStaffAccess whose folder, secure store, device id and clocks all come from the
 * rig. The service reads the clocks through the rig, so a change to them shows at its next
 * reading. serverLease() dates its answers by the same wall clock and names the same device, so a
 * lease fits the service it is given to.
 */
#pragma once

#include "services/session/managed_staff_access.h"
#include "services/session/memory_secure_store.h"
#include "support/test_environment.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

namespace erp::test {

// A staff access service on the test's own folder and secure store, with a
// wall clock and a stopwatch the test moves by hand.
struct StaffAccessRig {
    using Instant = ManagedStaffAccess::Instant;

    static inline const QString kDevice = QString(48, QLatin1Char('d'));
    static inline const char *const kCompany = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // 2026-03-01T12:00:00Z
    static constexpr qint64 kIssued = 1772366400;

    // Handing over the store and folder of an earlier rig builds a second service on the same kept
    // data, as after a restart.
    explicit StaffAccessRig(std::shared_ptr<SecureStore> secureStore = nullptr, QString folder = testHome())
        : store(secureStore ? std::move(secureStore) : std::make_shared<MemorySecureStore>())
    {
        wall = ManagedStaffLease::fromSeconds(kIssued);
        ManagedStaffAccess::Providers providers;
        providers.folder = std::move(folder);
        providers.secureStore = store;
        providers.deviceId = [] { return kDevice; };
        // Both clock lambdas hold this rig's address, so the rig must not be moved once built.
        providers.wallClock = [this] { return wall; };
        providers.stopwatch = [this] { return stopwatch; };
        access = std::make_unique<ManagedStaffAccess>(std::move(providers));
    }

    // Both clocks move forward.
    void pass(std::chrono::microseconds time)
    {
        // Changing `wall` alone instead makes the two clocks disagree, as when somebody resets the
        // computer's time.
        wall += time;
        stopwatch += time;
    }

    // The server's lease answer for server user `serverUser`, issued now.
    nlohmann::ordered_json serverLease(qint64 serverUser = 12, const char *role = "STAFF", qint64 version = 1,
                                       bool deviceControlled = false) const
    {
        // Whole seconds, rounded down: half a second after the start still gives 1772366400, so
        // the lease is never dated ahead of the wall clock.
        const qint64 issued = std::chrono::floor<std::chrono::seconds>(wall).time_since_epoch().count();
        return {{"company_id", kCompany},
                {"user_id", serverUser},
                {"device_id", kDevice.toStdString()},
                {"role", role},
                {"access_version", version},
                {"issued_at", issued},
                {"offline_allowed_until", issued + ManagedStaffLease::kOfflineSeconds},
                {"offline_seconds", ManagedStaffLease::kOfflineSeconds},
                {"device_controlled", deviceControlled}};
    }

    std::shared_ptr<SecureStore> store;
    Instant wall;
    std::chrono::microseconds stopwatch{1000000};
    // Declared last so that it is destroyed first, while the clocks and store it uses still exist.
    std::unique_ptr<ManagedStaffAccess> access;
};

} // namespace erp::test
