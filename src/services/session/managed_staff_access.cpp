/*
 * Decides from memory whether the loaded local user may work, while keeping that user's lease
 * cached on disk. load() fills the state from the marker file and the secure entry, accept()
 * replaces it with a server lease, and allowsUser() answers from it. A timer leads to observe(),
 * which stamps the time, queues a cache write and arms the timer again. Writes run one at a time
 * through a queue, and their callbacks may come before persist() returns. Because waiting on the
 * store can let other events in, m_generation marks each session so that late results are dropped.
 */
#include "services/session/managed_staff_access.h"

#include "platform/boot_clock.h"
#include "services/session/secure_store.h"
#include "services/session/session_context.h"
#include "services/sync/remembered_server.h"
#include "services/sync/sync_files.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"

#include <QDir>
#include <QFile>

namespace erp {

namespace {

using json = nlohmann::ordered_json;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const QString kChecking = QStringLiteral("Checking company access…");
const QString kFailed =
    QStringLiteral("Company access could not be verified. Connect again or contact your administrator.");
const QString kSignedOut =
    QStringLiteral("Company sign-in expired or access was removed. Contact your administrator to reconnect.");
const QString kLapsed = QStringLiteral("The 7-day offline staff allowance has ended, or the device clock needs "
                                       "checking. Connect to your company server to continue.");

// A missing key, a JSON null and a value that is no object all give a null pointer. The result
// points into the map, which must outlive it.
const json *present(const json &map, const char *key)
{
    if (!map.is_object())
        return nullptr;
    const auto found = map.find(key);
    return found == map.end() || found->is_null() ? nullptr : &*found;
}

// The type is tested first because get() throws on another type; a number here simply does not
// match.
bool sameText(const json &value, const QString &expected)
{
    return value.is_string() && QString::fromStdString(value.get<std::string>()) == expected;
}

// A JSON 5.0 is a floating-point value and does not match 5.
bool sameInteger(const json &value, qint64 expected)
{
    return value.is_number_integer() && value.get<qint64>() == expected;
}

QFuture<void> finishedFuture(std::exception_ptr failure = nullptr)
{
    QPromise<void> promise;
    promise.start();
    // The exception has to be set before finish(), since a finished promise ignores it.
    if (failure)
        promise.setException(failure);
    promise.finish();
    return promise.future();
}

} // namespace

ManagedStaffAccess::ManagedStaffAccess(Providers providers, QObject *parent)
    : QObject(parent), m_providers(std::move(providers))
{
    // Single shot, so each round computes a new wait in scheduleBoundary() and nothing repeats
    // once access has ended.
    m_boundary.setSingleShot(true);
    connect(&m_boundary, &QTimer::timeout, this, [this] { observe(); });
}

std::unique_ptr<ManagedStaffAccess> ManagedStaffAccess::forSession(SessionContext &session)
{
    Providers providers;
    providers.secureStore = session.sharedSecureStore();
    providers.deviceId = [] { return RememberedServer::installationId(SyncFiles::applicationSupportFolder()); };
    // Captures the session by reference, so the session must outlive the returned object.
    providers.wallClock = [&session] { return Instant(std::chrono::milliseconds(session.now().toMSecsSinceEpoch())); };
    providers.stopwatch = [] { return BootClock::now(); };
    return std::make_unique<ManagedStaffAccess>(std::move(providers));
}

ManagedStaffAccess::~ManagedStaffAccess()
{
    clearSession();
}

// One key per local user, also used as the marker's file name: user 7 gets a key ending in "_7"
// and a marker ending in "_7.json".
QString ManagedStaffAccess::secureKey(qint64 localUserId)
{
    return QString::fromLatin1(kKeyPrefix) + QLatin1Char('_') + QString::number(localUserId);
}

QString ManagedStaffAccess::folder() const
{
    return m_providers.folder.isEmpty() ? SyncFiles::applicationSupportFolder() : m_providers.folder;
}

QString ManagedStaffAccess::markerPath(qint64 localUserId) const
{
    return QDir(folder()).filePath(secureKey(localUserId) + QStringLiteral(".json"));
}

void ManagedStaffAccess::load(qint64 localUserId)
{
    clearSession();
    m_localUserId = localUserId;
    // Taken after clearSession() has raised the counter and before notify(), whose listeners may
    // already start another load or sign out.
    const quint64 generation = m_generation;
    m_checking = true;
    notify();
    try {
        loadCache(localUserId, generation);
    } catch (...) {
        // A failure of an outdated load must not block the user loaded since.
        if (generation != m_generation)
            return;
        m_failed = true;
    }
    if (generation != m_generation)
        return;
    // Cleared before the notice is built, because reason() would otherwise answer with the
    // checking text.
    m_checking = false;
    m_signOutNotice = mustSignOut() ? reason() : QString();
    notify();
}

void ManagedStaffAccess::loadCache(qint64 localUserId, quint64 generation)
{
    // Every cache write puts the marker file down before the secure entry, so
    // without the marker this user was never connected to a company: no lease,
    // and nothing to ask of a secure store that this computer may not have.
    const QString marker = markerPath(localUserId);
    if (!QFile::exists(marker))
        return;
    json markerContent;
    {
        QFile file(marker);
        if (!file.open(QIODevice::ReadOnly))
            throw GeneralError(QStringLiteral("Unable to read ") + marker);
        // Reads at most 65,536 bytes. An empty or cut-off marker makes parse() throw, which load()
        // turns into a blocked user.
        const QByteArray bytes = file.read(64 * 1024);
        markerContent = json::parse(bytes.constData(), bytes.constData() + bytes.size());
        if (!markerContent.is_object())
            throw StateError(QStringLiteral("Managed access marker needs review."));
    }
    if (!m_providers.secureStore)
        throw SecureStore::Unavailable(QStringLiteral("No secure store is available on this computer."));
    // The store may run other events while it waits (a newer load, a sign-out).
    const std::optional<QString> entryText = m_providers.secureStore->read(secureKey(localUserId));
    if (generation != m_generation)
        return;
    // Stored before the entry is examined, so accept() and verifyRecoveryIdentity() still know the
    // company binding when the secure entry is missing or unreadable.
    m_marker = markerContent;
    // A marker without its entry blocks the user, whereas no marker at all means no limit.
    if (!entryText)
        throw StateError(QStringLiteral("Managed access cache missing."));
    const json entry = json::parse(entryText->toStdString());
    const json *user = present(entry, "local_user");
    if (!user || !sameInteger(*user, localUserId))
        throw StateError(QStringLiteral("Local account identity differs."));
    const QString deviceId = m_providers.deviceId();
    if (generation != m_generation)
        return;
    const json *cached = present(entry, "lease");
    ManagedStaffLease lease = ManagedStaffLease::fromCache(cached ? *cached : json::object(), deviceId);
    m_lease = lease;
    if (const json *company = present(markerContent, "company_id"); company && !sameText(*company, lease.companyId()))
        throw StateError(QStringLiteral("Company binding differs."));
    // A revocation in the marker overrides the entry: revoke() writes the marker first, so the
    // entry may still hold the lease from before.
    if (const json *revoked = present(markerContent, "revoked"); revoked && *revoked == json(true))
        m_lease = lease.copyWith(std::nullopt, true);
    const Instant wall = m_providers.wallClock();
    // Starts from the later of the two times: observed at 12:00 with the wall clock at 11:50 gives
    // 12:00, so a restart does not win back time.
    setAnchor(m_lease->observedAt() > wall ? m_lease->observedAt() : wall);
    scheduleBoundary();
}

// Validation and both binding checks come before the lease is replaced, so a refused lease does
// not take the place of the loaded one. A different local user is loaded first, to compare against
// that user's own cache.
QFuture<void> ManagedStaffAccess::accept(const json &serverLease, const QString &deviceId, qint64 serverUserId,
                                         qint64 localUserId)
{
    try {
        if (localUserId != m_localUserId)
            load(localUserId);
        const ManagedStaffLease lease =
            ManagedStaffLease::fromServer(serverLease, deviceId, serverUserId, m_providers.wallClock());
        // Only fields present in the marker are compared; the short marker from revoke() has none
        // of them and passes here.
        if (m_marker) {
            const json *company = present(*m_marker, "company_id");
            const json *user = present(*m_marker, "server_user");
            const json *device = present(*m_marker, "device_id");
            if ((company && !sameText(*company, lease.companyId())) || (user && !sameInteger(*user, lease.userId())) ||
                (device && !sameText(*device, lease.deviceId())))
                throw StateError(QStringLiteral("Stored company access binding differs. Contact your administrator."));
        }
        // The same access version is accepted again, a lower one is not: with 5 held, 5 and 6 pass
        // and 4 is refused.
        if (m_lease && (m_lease->companyId() != lease.companyId() || m_lease->userId() != lease.userId() ||
                        m_lease->deviceId() != lease.deviceId() || lease.accessVersion() < m_lease->accessVersion()))
            throw StateError(QStringLiteral("Company access binding differs. Review before reconnecting."));
        m_lease = lease;
        m_failed = false;
        // Keeps allowsUser() refusing until the new lease has been written.
        m_checking = true;
        setAnchor(m_providers.wallClock());
    } catch (...) {
        return finishedFuture(std::current_exception());
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    const quint64 generation = m_generation;
    persist([this, promise, generation](std::exception_ptr failure) {
        // A sign-out during the write leaves nothing to update.
        if (generation == m_generation) {
            m_checking = false;
            if (failure) {
                m_failed = true;
            } else {
                m_signOutNotice.clear();
                scheduleBoundary();
            }
            notify();
        }
        // Settled even when the generation has changed, so a caller waiting on the future always
        // gets an end.
        if (failure)
            promise->setException(failure);
        promise->finish();
    });
    return future;
}

bool ManagedStaffAccess::allowsUser(qint64 localUserId) const
{
    // Another user's id is not limited by the lease held here, nor is an id of 0 or less.
    if (localUserId <= 0 || localUserId != m_localUserId)
        return true;
    if (m_checking || m_failed)
        return false;
    if (!m_lease)
        return true;
    // effectiveNow() hides a clock that was set back, so the raw wall clock is compared with the
    // last stamped time, less the tolerance.
    if (m_lease->managed() && m_providers.wallClock() < m_lease->observedAt() - ManagedStaffLease::kClockTolerance)
        return false;
    return m_lease->allows(effectiveNow());
}

// The order sets which text wins when several states hold. The last text is also returned when
// nothing is wrong, so the answer has meaning only after a refusal.
QString ManagedStaffAccess::reason() const
{
    if (m_checking)
        return kChecking;
    if (m_failed)
        return kFailed;
    if (mustSignOut())
        return kSignedOut;
    return kLapsed;
}

bool ManagedStaffAccess::mustSignOut() const
{
    return m_lease && m_lease->managed() && m_lease->revoked();
}

// Takes the later of measured and wall time. With the anchor at 10:00 and 30 minutes on the
// stopwatch, a clock set back to 09:00 gives 10:30, and one showing 11:00 gives 11:00.
ManagedStaffAccess::Instant ManagedStaffAccess::effectiveNow() const
{
    const Instant wall = m_providers.wallClock();
    if (!m_anchor)
        return wall;
    const Instant measured = *m_anchor + (m_providers.stopwatch() - m_stopwatchStart);
    return measured > wall ? measured : wall;
}

void ManagedStaffAccess::observe()
{
    if (!m_lease || !m_lease->managed())
        return;
    // The stamped time reaches the cache, and the next load starts its anchor no earlier than
    // this.
    m_lease = m_lease->copyWith(effectiveNow());
    notify();
    const quint64 generation = m_generation;
    persist([this, generation](std::exception_ptr failure) {
        if (generation != m_generation)
            return;
        if (failure)
            m_failed = true;
        notify();
        // Once access is refused, a failed write included, the timer stays off.
        if (allowsUser(m_localUserId))
            scheduleBoundary();
    });
}

QFuture<void> ManagedStaffAccess::revoke(qint64 localUserId)
{
    if (localUserId != m_localUserId || !m_lease || !m_lease->managed())
        return finishedFuture();
    m_lease = m_lease->copyWith(std::nullopt, true);
    m_signOutNotice = reason();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    try {
        // Written first and on its own: even if the full write below fails,
        // the next start finds the account signed out.
        SyncFiles::writeAtomically(markerPath(localUserId), QByteArrayLiteral("{\"revoked\":true}"));
    } catch (...) {
        m_failed = true;
        notify();
        return finishedFuture(std::current_exception());
    }
    // Touches only the promise, so it needs no generation check and still completes after a
    // sign-out.
    persist([promise](std::exception_ptr failure) {
        if (failure)
            promise->setException(failure);
        promise->finish();
    });
    notify();
    return future;
}

// Raising the generation makes callbacks of the old session drop their results. Queued writes are
// not cancelled; they carry their own lease and user id.
void ManagedStaffAccess::clearSession()
{
    ++m_generation;
    m_marker.reset();
    m_boundary.stop();
    m_anchor.reset();
    m_lease.reset();
    m_localUserId = 0;
    m_checking = false;
    m_failed = false;
}

// The loaded lease is the reference, and the marker serves only when there is none. Unlike in
// accept(), a missing company, user or device is a refusal, so a marker holding just "revoked"
// matches nobody.
void ManagedStaffAccess::verifyRecoveryIdentity(const json &identity, const QString &deviceId) const
{
    std::optional<QString> company;
    std::optional<qint64> user;
    std::optional<QString> device;
    if (m_lease) {
        company = m_lease->companyId();
        user = m_lease->userId();
        device = m_lease->deviceId();
    } else if (m_marker) {
        if (const json *value = present(*m_marker, "company_id"); value && value->is_string())
            company = QString::fromStdString(value->get<std::string>());
        if (const json *value = present(*m_marker, "server_user"); value && value->is_number_integer())
            user = value->get<qint64>();
        if (const json *value = present(*m_marker, "device_id"); value && value->is_string())
            device = QString::fromStdString(value->get<std::string>());
    }
    const json *givenCompany = present(identity, "company_id");
    const json *givenUser = present(identity, "user_id");
    if (!company || !user || !device || !givenCompany || !sameText(*givenCompany, *company) || !givenUser ||
        !sameInteger(*givenUser, *user) || *device != deviceId)
        throw StateError(QStringLiteral(
            "This sign-in does not match the original company and staff account. Contact your administrator."));
}

std::optional<milliseconds> ManagedStaffAccess::boundaryWait() const
{
    if (!m_boundary.isActive())
        return std::nullopt;
    // The full interval the timer was started with, not the time left.
    return milliseconds(m_boundary.interval());
}

// Both values must be set together, as effectiveNow() adds the stopwatch's advance since this
// moment to the anchor.
void ManagedStaffAccess::setAnchor(Instant anchor)
{
    m_anchor = anchor;
    m_stopwatchStart = m_providers.stopwatch();
}

void ManagedStaffAccess::scheduleBoundary()
{
    m_boundary.stop();
    if (!m_lease || !m_lease->managed() || m_lease->revoked())
        return;
    // The wait is kept between 1 ms and 60 s: two hours left give 60 s, nothing left gives 1 ms.
    // Shorter remainders round up, 1,500 µs to 2 ms, so the timer is not set to end before the
    // limit.
    const microseconds remaining = m_lease->offlineAllowedUntil() - effectiveNow();
    milliseconds wait;
    if (remaining <= microseconds::zero())
        wait = milliseconds(1);
    else if (remaining >= std::chrono::seconds(60))
        wait = std::chrono::seconds(60);
    else
        wait = std::chrono::ceil<milliseconds>(remaining);
    m_boundary.start(static_cast<int>(wait.count()));
}

void ManagedStaffAccess::persist(std::function<void(std::exception_ptr)> done)
{
    // With nothing to write, the callback still runs at once, so a future that depends on it
    // finishes.
    if (!m_lease || m_localUserId <= 0) {
        done(nullptr);
        return;
    }
    // The lease and user id are copied in, so a later sign-out or load cannot redirect this write
    // to another user.
    m_writes.push_back({*m_lease, m_localUserId, std::move(done)});
    // A write asked for while another runs (the secure store's wait lets
    // events in) waits its turn in the queue.
    if (!m_writing)
        drainWrites();
}

void ManagedStaffAccess::drainWrites()
{
    m_writing = true;
    while (!m_writes.empty()) {
        // Taken out of the queue before writing, because new entries may be appended during the
        // write.
        const PendingWrite write = std::move(m_writes.front());
        m_writes.pop_front();
        std::exception_ptr failure;
        try {
            writeOnce(write);
        } catch (...) {
            failure = std::current_exception();
        }
        // m_writing is still set here, so a persist() from the callback only appends, and this
        // loop picks it up instead of a nested one.
        write.done(failure);
    }
    m_writing = false;
}

void ManagedStaffAccess::writeOnce(const PendingWrite &write)
{
    // Tested before the marker is touched, so a computer without a store gets no marker from this
    // write.
    if (!m_providers.secureStore)
        throw SecureStore::Unavailable(QStringLiteral("No secure store is available on this computer."));
    json marker = json::object();
    marker["revoked"] = write.lease.revoked();
    marker["company_id"] = write.lease.companyId().toStdString();
    marker["server_user"] = write.lease.userId();
    marker["device_id"] = write.lease.deviceId().toStdString();
    // The marker has to come first. If the entry then fails, a first-time user is left with a
    // marker alone, which loadCache() refuses; in the reverse order the missing marker would read
    // as no limit.
    SyncFiles::writeAtomically(markerPath(write.localUserId), JsonWriter::write(marker));
    json entry = json::object();
    entry["local_user"] = write.localUserId;
    entry["lease"] = write.lease.toJson();
    m_providers.secureStore->write(secureKey(write.localUserId), JsonWriter::text(entry));
}

} // namespace erp

#include "moc_managed_staff_access.cpp"
