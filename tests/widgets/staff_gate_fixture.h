#pragma once

#include "models/sync/managed_staff_lease.h"
#include "services/session/managed_staff_access.h"
#include "support/test_certificates.h"
#include "sync_strip_fixture.h"
#include "widgets/managed_staff_gate.h"

#include <QElapsedTimer>

#include <chrono>

namespace erp::test {

// The sync strip fixture on an HTTPS company server, with the session's
// staff access service on a clock that runs in real time from a fixed start
// and that the test can move forward. The server hands out a fresh lease
// for this installation, issued at the service's time, on every request.
class StaffGateFixture : public SyncStripFixture {
protected:
    using Instant = ManagedStaffAccess::Instant;
    static inline const char *const kCompany = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // 2026-03-01T12:00:00Z
    static constexpr qint64 kStart = 1772366400;

    void SetUp() override
    {
        SyncStripFixture::SetUp();
        TestCertificates::trustTestAuthority();
        server = std::make_unique<FakeCompanyServer>(FakeCompanyServer::Security::TrustedTls);
        server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                       FakeAnswer::json(200, {{"entities", {"customer", "product"}}}));
        server->answer("GET", QStringLiteral("api/v1/backend-capabilities"),
                       FakeAnswer::json(200, {{"package_version", 9}, {"base_api_version", 9}, {"schema_tables", 70}}));
        server->answer("POST", QStringLiteral("api/v1/device-session/refresh"),
                       FakeAnswer::json(200, {{"access_token", "fresh"}, {"user", {{"id", 7}}}}));
        server->answerWith("GET", QStringLiteral("api/v1/device-session/lease"),
                           [this](const FakeRequest &) { return FakeAnswer::json(200, serverLease()); });
        rememberDevice(deviceId());

        running.start();
        ManagedStaffAccess::Providers providers;
        providers.folder = folder;
        providers.secureStore = store;
        providers.deviceId = [this] { return deviceId(); };
        providers.wallClock = [this] { return ManagedStaffLease::fromSeconds(kStart) + elapsed(); };
        providers.stopwatch = [this] { return elapsed(); };
        staff = std::make_unique<ManagedStaffAccess>(std::move(providers));
        session->setStaffAccess(staff.get());
        staff->load(user);
    }

    void TearDown() override
    {
        window.reset();
        session->setStaffAccess(nullptr);
        staff.reset();
        SyncStripFixture::TearDown();
    }

    std::chrono::microseconds elapsed() const
    {
        return std::chrono::microseconds(running.nsecsElapsed() / 1000) + offset;
    }

    nlohmann::ordered_json serverLease() const
    {
        const qint64 issued =
            std::chrono::floor<std::chrono::seconds>(ManagedStaffLease::fromSeconds(kStart) + elapsed())
                .time_since_epoch()
                .count();
        return {{"company_id", kCompany},
                {"user_id", 7},
                {"device_id", deviceId().toStdString()},
                {"role", "STAFF"},
                {"access_version", 1},
                {"issued_at", issued},
                {"offline_allowed_until", issued + ManagedStaffLease::kOfflineSeconds},
                {"offline_seconds", ManagedStaffLease::kOfflineSeconds},
                {"device_controlled", false}};
    }

    // The gate around the page stack, on screen.
    ManagedStaffGate *showGate(ManagedStaffGate::Reconnect reconnect = {})
    {
        auto *gate = new ManagedStaffGate(stack, stack, *session, helper(), std::move(reconnect));
        show(gate);
        return gate;
    }

    // Connected through the first cycle, which fetched the first lease.
    void connectWithLease()
    {
        connect();
        ASSERT_TRUE(staff->lease().has_value());
        ASSERT_TRUE(staff->allowsUser(user));
    }

    // The lease runs out `left` from now; the service's boundary timer is
    // rearmed for that moment.
    void moveToEndOfLease(std::chrono::milliseconds left)
    {
        offset += std::chrono::duration_cast<std::chrono::microseconds>(staff->lease()->offlineAllowedUntil() -
                                                                        staff->effectiveNow()) -
                  left;
        staff->observe();
    }

    QElapsedTimer running;
    std::chrono::microseconds offset{0};
    std::unique_ptr<ManagedStaffAccess> staff;
};

} // namespace erp::test
