/*
 * Drives ManagedStaffAccess through StaffAccessRig, which supplies a secure store, a folder and a
 * clock the test moves. An accepted lease is cached in two halves, a marker file in the folder and
 * an entry in the secure store, and load brings both back for one local user. Most tests load user
 * 5, accept a lease for server user 12, then disturb the clock, a cache half or the store and read
 * allowsUser and reason. A second rig on the same store stands for the next program start. The
 * stores defined here let other work in during a call, or refuse it.
 */
#include "services/session/managed_staff_access.h"

#include "support/future_wait.h"
#include "support/staff_access_fixture.h"
#include "support/test_environment.h"
#include "utils/erp_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Expected when a cached half is missing, damaged or in conflict with the other, or when the
// secure store cannot be used for a managed user.
const QString kFailedText =
    QStringLiteral("Company access could not be verified. Connect again or contact your administrator.");
// Serves both as the block reason and as the sign-out notice after a revoke.
const QString kSignedOutText =
    QStringLiteral("Company sign-in expired or access was removed. Contact your administrator to reconnect.");
// Expected once the offline allowance of a loaded lease has run out.
const QString kLapsedText = QStringLiteral("The 7-day offline staff allowance has ended, or the device clock needs "
                                           "checking. Connect to your company server to continue.");

// A file that cannot be opened yields "<missing>", so a comparison tells an absent marker from an
// empty one.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The ASSERT leaves only this helper when the file cannot be opened; the calling test goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Turns the outcome of an asynchronous call into text: an empty string means success, otherwise it
// is the error's toString() with its prefix, such as "Bad state: ".
QString failureText(QFuture<void> future)
{
    EXPECT_TRUE(waitFor(future));
    try {
        // Rethrows an exception stored in the future. One that is not an ErpError passes the catch
        // below and fails the test.
        future.waitForFinished();
    } catch (const ErpError &error) {
        return error.toString();
    }
    return {};
}

// A secure store whose writes can let other events in while they wait, as
// the system keychain's does; it records where each write begins and ends.
class WaitingStore : public MemorySecureStore {
public:
    // The value reaches the base store only after the hook and the pending events have run, so
    // whatever they do happens while this write is still open.
    void write(const QString &key, const QString &value) override
    {
        log << QStringLiteral("begin ") + observedAt(value);
        if (duringWrite) {
            // The hook is emptied before it is called. A write started from inside it, or from the
            // events processed below, would otherwise run it again.
            auto hook = std::exchange(duringWrite, {});
            hook();
            // Delivers calls queued by the hook now, before this write has stored its value.
            QCoreApplication::processEvents();
        }
        MemorySecureStore::write(key, value);
        log << QStringLiteral("end ") + observedAt(value);
    }

    // Expects an entry of the form {"lease":{"observed_at":"..."}}. A value without that text
    // throws, so this store suits lease entries only.
    static QString observedAt(const QString &value)
    {
        return QString::fromStdString(json::parse(value.toStdString())["lease"]["observed_at"].get<std::string>());
    }

    QStringList log;
    std::function<void()> duringWrite;
};

// A secure store whose reads let other events in, as the keychain's do.
class WaitingReadStore : public MemorySecureStore {
public:
    std::optional<QString> read(const QString &key) override
    {
        // The hook is taken out before it runs, so it fires for a single read and a read made from
        // within it goes straight to the base store.
        if (duringRead)
            std::exchange(duringRead, {})();
        return MemorySecureStore::read(key);
    }

    std::function<void()> duringRead;
};

// Each hook overtakes a running load, once by clearing the session and once by loading another
// user. The outer load must notice this when its read returns and leave the newer state alone.
TEST(ManagedStaffAccessTest, ALoadOvertakenWhileTheStoreWaitsDropsItsResult)
{
    auto store = std::make_shared<WaitingReadStore>();
    StaffAccessRig rig(store);
    rig.access->load(5);
    ASSERT_EQ(failureText(rig.access->accept(rig.serverLease(), StaffAccessRig::kDevice, 12, 5)), QString());
    // A revoked lease makes a late result visible: had the overtaken load applied it,
    // allowsUser(5) below would be false.
    ASSERT_TRUE(waitFor(rig.access->revoke(5)));

    // Signed out while the revoked lease was being read: nothing is loaded.
    store->duringRead = [&] { rig.access->clearSession(); };
    rig.access->load(5);
    EXPECT_EQ(rig.access->localUserId(), 0);
    EXPECT_FALSE(rig.access->lease().has_value());
    // The load that gave up must not leave the checking state switched on either.
    EXPECT_FALSE(rig.access->checking());
    EXPECT_TRUE(rig.access->allowsUser(5));

    // A newer load of another user wins over the older one.
    store->duringRead = [&] { rig.access->load(6); };
    rig.access->load(5);
    // User 6 has no cached lease, so a lease or a failure showing up here could only have come
    // from the older load of user 5.
    EXPECT_EQ(rig.access->localUserId(), 6);
    EXPECT_FALSE(rig.access->lease().has_value());
    EXPECT_FALSE(rig.access->checking());
    EXPECT_FALSE(rig.access->failed());
}

TEST(ManagedStaffAccessTest, AUserWithoutACachedLeaseIsNeverLimited)
{
    StaffAccessRig rig;
    int notifications = 0;
    QObject::connect(rig.access.get(), &ManagedStaffAccess::changed, [&] { ++notifications; });
    rig.access->load(5);
    // The count is exact: a single load emits changed twice, even when it finds nothing cached.
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(rig.access->allowsUser(5));
    EXPECT_FALSE(rig.access->lease().has_value());
    EXPECT_EQ(rig.access->signOutNotice(), QString());
    rig.access->observe();
    // No lease means no end of an allowance to wait for, hence no wait at all rather than a long
    // one.
    EXPECT_EQ(rig.access->boundaryWait(), std::nullopt);
    EXPECT_FALSE(QFile::exists(rig.access->markerPath(5)));
}

// A secure store that counts every call and refuses each one: with no
// secret service, or one that fails whatever it is asked.
class RefusingStore : public SecureStore {
public:
    explicit RefusingStore(bool unavailable) : m_unavailable(unavailable) {}
    std::optional<QString> read(const QString &) override { refuse(); }
    void write(const QString &, const QString &) override { refuse(); }
    void remove(const QString &) override { refuse(); }
    int calls = 0;

private:
    // Because it is marked as not returning, read() above needs no return statement although it
    // promises a value.
    [[noreturn]] void refuse()
    {
        // Counted before the throw, so a call shows up even if the caller swallows the exception.
        ++calls;
        if (m_unavailable)
            throw SecureStore::Unavailable(QStringLiteral("No secure store is available on this computer."));
        throw GeneralError(QStringLiteral("The secure store refused the request."));
    }
    bool m_unavailable;
};

TEST(ManagedStaffAccessTest, AUserNeverConnectedToACompanyWorksWithoutAnySecureStore)
{
    for (const bool unavailable : {true, false}) {
        SCOPED_TRACE(unavailable ? "no secret service" : "a failing secret service");
        auto store = std::make_shared<RefusingStore>(unavailable);
        // Each round has a folder of its own, so a marker left by one could not affect the other.
        StaffAccessRig rig(store, QDir(testHome()).filePath(unavailable ? QStringLiteral("a") : QStringLiteral("b")));
        rig.access->load(1);
        EXPECT_FALSE(rig.access->failed());
        EXPECT_FALSE(rig.access->checking());
        EXPECT_TRUE(rig.access->allowsUser(1));
        EXPECT_EQ(rig.access->signOutNotice(), QString());
        // Zero calls shows that such a user is recognised without asking the secure store, which
        // is why a failing one cannot lock them out.
        EXPECT_EQ(store->calls, 0);
        // Time passing changes nothing and writes nothing for such a user.
        rig.access->observe();
        // The whole allowance plus an hour would block a user with a managed lease.
        rig.pass(std::chrono::seconds(ManagedStaffLease::kOfflineSeconds) + 1h);
        EXPECT_TRUE(rig.access->allowsUser(1));
        EXPECT_EQ(store->calls, 0);
        EXPECT_FALSE(QFile::exists(rig.access->markerPath(1)));
    }

    // Without any secure store provider at all, the same.
    ManagedStaffAccess::Providers providers;
    // The secure store provider stays unset here; the wall clock stands at the issue time and the
    // stopwatch at zero.
    providers.folder = testHome();
    providers.deviceId = [] { return StaffAccessRig::kDevice; };
    providers.wallClock = [] { return ManagedStaffLease::fromSeconds(StaffAccessRig::kIssued); };
    providers.stopwatch = [] { return std::chrono::microseconds(0); };
    ManagedStaffAccess withoutStore(std::move(providers));
    withoutStore.load(1);
    EXPECT_FALSE(withoutStore.failed());
    EXPECT_TRUE(withoutStore.allowsUser(1));

    // A user whose lease was cached on this computer still needs the store:
    // without it that user alone is blocked.
    auto memory = std::make_shared<MemorySecureStore>();
    StaffAccessRig staff(memory, QDir(testHome()).filePath(QStringLiteral("d")));
    staff.access->load(5);
    ASSERT_EQ(failureText(staff.access->accept(staff.serverLease(), StaffAccessRig::kDevice, 12, 5)), QString());
    // The store goes away after the lease was cached, so the marker file is still there to say
    // that user 5 is managed while the entry can no longer be read.
    memory->setAvailable(false);
    staff.access->load(5);
    EXPECT_FALSE(staff.access->allowsUser(5));
    EXPECT_EQ(staff.access->reason(), kFailedText);
    staff.access->load(1);
    EXPECT_TRUE(staff.access->allowsUser(1));
}

// Checks the exact form of both cache halves, then loads them in a second rig and lets the
// allowance run out there.
TEST(ManagedStaffAccessTest, AcceptedLeasesAreCachedAndLoadBackOnTheNextStart)
{
    StaffAccessRig rig;
    rig.access->load(5);
    ASSERT_EQ(failureText(rig.access->accept(rig.serverLease(), StaffAccessRig::kDevice, 12, 5)), QString());
    EXPECT_TRUE(rig.access->allowsUser(5));
    // Compared byte for byte, so the order of the keys counts. The marker holds the binding of
    // company, server user and device, but not the lease.
    EXPECT_EQ(fileContent(rig.access->markerPath(5)),
              QByteArray("{\"revoked\":false,\"company_id\":\"") + StaffAccessRig::kCompany +
                  "\",\"server_user\":12,\"device_id\":\"" + StaffAccessRig::kDevice.toLatin1() + "\"}");
    // The rig exposes its store through the base type; the cast holds because a rig made without a
    // store of its own uses a MemorySecureStore.
    const auto &entries = std::static_pointer_cast<MemorySecureStore>(rig.store)->entries();
    const json entry = json::parse(entries.value(QStringLiteral("brivane_client_staff_access_5")).toStdString());
    EXPECT_EQ(entry["local_user"], 5);
    EXPECT_EQ(entry["lease"], rig.access->lease()->toJson());

    StaffAccessRig next(rig.store);
    // The clock of the second start goes on ten minutes after the first, so nothing looks set
    // back.
    next.wall = rig.wall + 10min;
    next.access->load(5);
    ASSERT_TRUE(next.access->lease().has_value());
    EXPECT_EQ(*next.access->lease(), *rig.access->lease());
    EXPECT_TRUE(next.access->allowsUser(5));
    EXPECT_TRUE(next.access->allowsUser(6));
    // Ten minutes had already gone by, so the time since issue is now the full allowance plus ten
    // minutes and the lease has lapsed.
    next.pass(std::chrono::seconds(ManagedStaffLease::kOfflineSeconds));
    EXPECT_FALSE(next.access->allowsUser(5));
    EXPECT_EQ(next.access->reason(), kLapsedText);
}

// Each case spoils one part of a good cache. The next load must then block user 5 with the general
// failure text, while user 6 stays unaffected.
TEST(ManagedStaffAccessTest, DamagedOrForeignCachesBlockTheUser)
{
    const struct {
        const char *name;
        std::function<void(StaffAccessRig &)> damage;
    } cases[] = {
        {"entry missing",
         [](StaffAccessRig &rig) { rig.store->remove(QStringLiteral("brivane_client_staff_access_5")); }},
        {"marker of another company",
         [](StaffAccessRig &rig) {
             writeFile(rig.access->markerPath(5),
                       "{\"revoked\":false,\"company_id\":\"11111111-2222-3333-4444-555555555555\"}");
         }},
        {"marker not an object", [](StaffAccessRig &rig) { writeFile(rig.access->markerPath(5), "[]"); }},
        {"entry of another local user",
         [](StaffAccessRig &rig) {
             const QString key = QStringLiteral("brivane_client_staff_access_5");
             // Only local_user is altered and the lease stays as accepted, so the block can come
             // only from the entry naming another user than its key.
             json entry = json::parse(rig.store->read(key)->toStdString());
             entry["local_user"] = 6;
             rig.store->write(key, QString::fromStdString(entry.dump()));
         }},
        {"secure store gone",
         [](StaffAccessRig &rig) { std::static_pointer_cast<MemorySecureStore>(rig.store)->setAvailable(false); }},
    };
    for (const auto &c : cases) {
        StaffAccessRig rig(nullptr, QDir(testHome()).filePath(QString::fromLatin1(c.name)));
        rig.access->load(5);
        ASSERT_EQ(failureText(rig.access->accept(rig.serverLease(), StaffAccessRig::kDevice, 12, 5)), QString());
        c.damage(rig);
        // The damage is done behind the object's back; a fresh load is what reads the cache again.
        rig.access->load(5);
        EXPECT_FALSE(rig.access->allowsUser(5)) << c.name;
        EXPECT_EQ(rig.access->reason(), kFailedText) << c.name;
        EXPECT_TRUE(rig.access->allowsUser(6)) << c.name;
    }
}

// With the entry gone the lease is lost, but the marker still names company, server user and
// device. A recovery is measured against these three.
TEST(ManagedStaffAccessTest, AMarkerWithoutItsEntryStillBindsTheRecovery)
{
    StaffAccessRig rig;
    rig.access->load(5);
    ASSERT_EQ(failureText(rig.access->accept(rig.serverLease(), StaffAccessRig::kDevice, 12, 5)), QString());
    rig.store->remove(QStringLiteral("brivane_client_staff_access_5"));
    rig.access->load(5);
    EXPECT_EQ(rig.access->reason(), kFailedText);

    const json same = {{"company_id", StaffAccessRig::kCompany}, {"user_id", 12}};
    EXPECT_NO_THROW(rig.access->verifyRecoveryIdentity(same, StaffAccessRig::kDevice));
    const json otherUser = {{"company_id", StaffAccessRig::kCompany}, {"user_id", 13}};
    EXPECT_THROW(rig.access->verifyRecoveryIdentity(otherUser, StaffAccessRig::kDevice), StateError);
    // The same company and user from another device id is refused too.
    EXPECT_THROW(rig.access->verifyRecoveryIdentity(same, QString(48, QLatin1Char('e'))), StateError);

    // A sign-in of the same account restores access.
    ASSERT_EQ(failureText(rig.access->accept(rig.serverLease(), StaffAccessRig::kDevice, 12, 5)), QString());
    EXPECT_TRUE(rig.access->allowsUser(5));
    // Another server user on this installation is refused by the marker.
    EXPECT_EQ(failureText(rig.access->accept(rig.serverLease(13), StaffAccessRig::kDevice, 13, 5)),
              QStringLiteral("Bad state: Stored company access binding differs. Contact your administrator."));

    // Without a marker there is nothing to compare with, and the check then throws instead of
    // letting the identity pass.
    StaffAccessRig empty(nullptr, QDir(testHome()).filePath(QStringLiteral("empty")));
    empty.access->load(5);
    EXPECT_THROW(empty.access->verifyRecoveryIdentity(same, StaffAccessRig::kDevice), StateError);
}

// Observing stores the latest time seen. After a restart the effective time starts from that stamp
// if the wall clock lies behind it.
TEST(ManagedStaffAccessTest, TimeNeverRunsBackBehindTheLastObservation)
{
    StaffAccessRig rig;
    rig.access->load(5);
    ASSERT_EQ(failureText(rig.access->accept(rig.serverLease(), StaffAccessRig::kDevice, 12, 5)), QString());
    rig.pass(2h);
    rig.access->observe();
    const auto observed = rig.access->lease()->observedAt();

    // Next start: the clock was set back between runs.
    const struct {
        // Five minutes of setback is the last accepted value: 300 s still allows the user, 301 s
        // blocks.
        std::chrono::seconds back;
        bool allowed;
    } cases[] = {{300s, true}, {301s, false}};
    for (const auto &c : cases) {
        StaffAccessRig next(rig.store);
        next.wall = observed - c.back;
        next.access->load(5);
        EXPECT_EQ(next.access->effectiveNow(), observed);
        EXPECT_EQ(next.access->allowsUser(5), c.allowed) << c.back.count();
        // Time runs on from the stamp, not from the wall clock: one second later it is observed +
        // 1 s, although the clock was started 300 or 301 s behind.
        next.pass(1s);
        EXPECT_EQ(next.access->effectiveNow(), observed + 1s);
    }
}

TEST(ManagedStaffAccessTest, TheBoundaryTimerWaitsForTheEndOfTheAllowanceAtMostAMinute)
{
    // 30 s left gives a wait of 30 s, 600 s is cut to 60 s, and 0 s or an allowance already over
    // by 5 s gives 1 ms, so the wait is never zero or negative.
    const struct {
        std::chrono::seconds left;
        std::chrono::milliseconds wait;
    } cases[] = {{30s, 30s}, {600s, 60s}, {0s, 1ms}, {-5s, 1ms}};
    for (const auto &c : cases) {
        StaffAccessRig rig;
        rig.access->load(5);
        // The clock goes back so that the lease is issued in the past, then forward again. With 30
        // s left it is issued the allowance minus 30 s ago and lapses in 30 s.
        rig.wall -= std::chrono::seconds(ManagedStaffLease::kOfflineSeconds) - c.left;
        const json lease = rig.serverLease();
        rig.wall += std::chrono::seconds(ManagedStaffLease::kOfflineSeconds) - c.left;
        // The server issued it long ago; take it in through the cache form.
        ManagedStaffLease cached = ManagedStaffLease::fromServer(
            lease, StaffAccessRig::kDevice, 12, ManagedStaffLease::fromSeconds(lease["issued_at"].get<qint64>()));
        // Both halves of the cache, as every cache write leaves them.
        writeFile(rig.access->markerPath(5), QByteArray("{\"revoked\":false,\"company_id\":\"") +
                                                 StaffAccessRig::kCompany + "\",\"server_user\":12,\"device_id\":\"" +
                                                 StaffAccessRig::kDevice.toLatin1() + "\"}");
        rig.store->write(QStringLiteral("brivane_client_staff_access_5"),
                         QString::fromStdString(json({{"local_user", 5}, {"lease", cached.toJson()}}).dump()));
        rig.access->load(5);
        EXPECT_EQ(rig.access->boundaryWait(), c.wait) << c.left.count();
    }
}

// A version below the loaded one, 3 after 4, is refused without touching the loaded lease. An
// equal version is taken as a renewal.
TEST(ManagedStaffAccessTest, ALowerAccessVersionIsRefusedAndTheLoadedLeaseKept)
{
    StaffAccessRig rig;
    rig.access->load(5);
    ASSERT_EQ(failureText(rig.access->accept(rig.serverLease(12, "STAFF", 4), StaffAccessRig::kDevice, 12, 5)),
              QString());
    const ManagedStaffLease loaded = *rig.access->lease();
    // With the clock moved on, a renewed lease has a later issue time, which the last check uses
    // to tell it from the first.
    rig.pass(1min);
    EXPECT_EQ(failureText(rig.access->accept(rig.serverLease(12, "STAFF", 3), StaffAccessRig::kDevice, 12, 5)),
              QStringLiteral("Bad state: Company access binding differs. Review before reconnecting."));
    EXPECT_EQ(*rig.access->lease(), loaded);
    EXPECT_EQ(failureText(rig.access->accept(rig.serverLease(12, "STAFF", 4), StaffAccessRig::kDevice, 12, 5)),
              QString());
    EXPECT_EQ(rig.access->lease()->issuedAt(), loaded.issuedAt() + 1min);
}

// Follows a revoke from the marker on disk through sign-out and reload up to the new sign-in that
// lifts it.
TEST(ManagedStaffAccessTest, RevokeSignsTheUserOutUntilAReconnect)
{
    auto store = std::make_shared<WaitingStore>();
    StaffAccessRig rig(store);
    rig.access->load(5);
    ASSERT_EQ(failureText(rig.access->accept(rig.serverLease(), StaffAccessRig::kDevice, 12, 5)), QString());

    // Another user, or nothing managed: nothing changes.
    EXPECT_EQ(failureText(rig.access->revoke(6)), QString());
    EXPECT_FALSE(rig.access->mustSignOut());

    // While a write is under way, revoke marks the file at once and queues
    // its full write behind it.
    QByteArray markerRightAfter;
    store->duringWrite = [&] {
        QFuture<void> revoked = rig.access->revoke(5);
        // The write made by observe is still open, so the revoke can only be waiting in the queue
        // at this point.
        EXPECT_FALSE(revoked.isFinished());
        markerRightAfter = fileContent(rig.access->markerPath(5));
    };
    rig.access->observe();
    // The quick mark holds nothing but the revoked flag. The full marker with the company binding
    // replaces it once the queued write has run, before observe returns.
    EXPECT_EQ(markerRightAfter, QByteArray("{\"revoked\":true}"));
    EXPECT_TRUE(rig.access->mustSignOut());
    EXPECT_FALSE(rig.access->allowsUser(5));
    EXPECT_EQ(rig.access->reason(), kSignedOutText);
    EXPECT_EQ(rig.access->signOutNotice(), kSignedOutText);
    EXPECT_TRUE(fileContent(rig.access->markerPath(5)).startsWith("{\"revoked\":true,\"company_id\":"));

    rig.access->clearSession();
    // The notice outlives the cleared session, so it can still be shown after the sign-out.
    EXPECT_EQ(rig.access->signOutNotice(), kSignedOutText);
    // This load finds the revoke in the cache, so restarting does not bring the access back.
    rig.access->load(5);
    EXPECT_TRUE(rig.access->mustSignOut());
    EXPECT_EQ(rig.access->signOutNotice(), kSignedOutText);

    ASSERT_EQ(failureText(rig.access->accept(rig.serverLease(), StaffAccessRig::kDevice, 12, 5)), QString());
    EXPECT_FALSE(rig.access->mustSignOut());
    EXPECT_EQ(rig.access->signOutNotice(), QString());
    EXPECT_TRUE(rig.access->allowsUser(5));
}

// The role " md " counts as unmanaged despite its spaces and small letters. For such a lease a
// revoke succeeds without effect and the offline allowance does not apply.
TEST(ManagedStaffAccessTest, AnUnmanagedLeaseIsNotRevokedOrStamped)
{
    StaffAccessRig rig;
    rig.access->load(5);
    ASSERT_EQ(failureText(rig.access->accept(rig.serverLease(12, " md "), StaffAccessRig::kDevice, 12, 5)), QString());
    const ManagedStaffLease md = *rig.access->lease();
    EXPECT_EQ(rig.access->boundaryWait(), std::nullopt);
    EXPECT_EQ(failureText(rig.access->revoke(5)), QString());
    rig.pass(30 * 24h);
    rig.access->observe();
    // Equality with the earlier copy shows that observing wrote no new time into the lease after
    // 30 days.
    EXPECT_EQ(*rig.access->lease(), md);
    EXPECT_TRUE(rig.access->allowsUser(5));
}

TEST(ManagedStaffAccessTest, QuickObservationsWriteInFullOneAfterTheOther)
{
    auto store = std::make_shared<WaitingStore>();
    StaffAccessRig rig(store);
    rig.access->load(5);
    ASSERT_EQ(failureText(rig.access->accept(rig.serverLease(), StaffAccessRig::kDevice, 12, 5)), QString());
    // Drops the lines logged while accepting, so only the two observations are compared.
    store->log.clear();

    rig.pass(1s);
    const QString first = ManagedStaffLease::isoText(rig.access->effectiveNow());
    QString second;
    // The second observation arrives as an event while the first write waits.
    store->duringWrite = [&] {
        rig.pass(1s);
        second = ManagedStaffLease::isoText(rig.access->effectiveNow());
        // Queued rather than called, so it runs from processEvents inside the store's write, as a
        // timer event would.
        QMetaObject::invokeMethod(
            rig.access.get(), [&] { rig.access->observe(); }, Qt::QueuedConnection);
    };
    rig.access->observe();
    ASSERT_FALSE(second.isEmpty());
    // If the second write started inside the first, the log would read begin, begin; each begin
    // must be followed by its own end.
    EXPECT_EQ(store->log, (QStringList{QStringLiteral("begin ") + first, QStringLiteral("end ") + first,
                                       QStringLiteral("begin ") + second, QStringLiteral("end ") + second}));
    EXPECT_EQ(WaitingStore::observedAt(*store->read(QStringLiteral("brivane_client_staff_access_5"))), second);
    EXPECT_TRUE(rig.access->allowsUser(5));
    EXPECT_EQ(rig.access->boundaryWait(), std::chrono::milliseconds(60s));
}

TEST(ManagedStaffAccessTest, WithoutASecureStoreTheLeaseIsNotCachedAndTheUserBlocked)
{
    auto store = std::make_shared<MemorySecureStore>();
    StaffAccessRig rig(store);
    rig.access->load(5);
    store->setAvailable(false);
    // The failure arrives through the returned future, not as an exception from the call itself.
    const QString failure = failureText(rig.access->accept(rig.serverLease(), StaffAccessRig::kDevice, 12, 5));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Exception: "))) << failure.toStdString();
    EXPECT_FALSE(rig.access->allowsUser(5));
    EXPECT_EQ(rig.access->reason(), kFailedText);
    EXPECT_TRUE(store->entries().isEmpty());
    EXPECT_FALSE(fileContent(rig.access->markerPath(5)).contains("secret"));
}

} // namespace
} // namespace erp::test
