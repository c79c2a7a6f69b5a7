/*
 * Runs the sync with the company server as a chain of asynchronous steps on the controller's event
 * loop: session, capabilities, staff lease, uploads of queued rows, returns, then downloads. A
 * shared Cycle object carries the state from step to step, and m_running lets one cycle run at a
 * time. After a wait, a step compares the controller's generation, pause flag and user with those
 * of the cycle, because a sign-out or reconnect may have come in between. A step either starts the
 * next one or closes the cycle through end(), which fail() also calls last.
 */
#include "services/sync/automatic_sync_controller.h"

#include "database/accounts/money_ledger.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_device_session.h"
#include "data/api/ostrel_future.h"
#include "data/api/ostrel_request_options.h"
#include "database/database_helper.h"
#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"
#include "database/sync/offline_download_store.h"
#include "database/sync/offline_sync_store.h"
#include "database/sync/return_download_store.h"
#include "database/sync/sync_dependency_pending.h"
#include "services/session/managed_staff_access.h"
#include "services/session/session_context.h"
#include "services/sync/data_connection_mode.h"
#include "services/sync/remembered_server.h"
#include "services/sync/return_sync_worker.h"
#include "services/sync/sync_download_phase.h"
#include "services/sync/sync_failure_diagnostic.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"
#include "utils/off_thread_work.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>

namespace erp {

// The category starts at warning level, so the debug line that fail() writes appears only when the
// logging rules turn it on.
Q_LOGGING_CATEGORY(lcSyncCycle, "brivane.sync.cycle", QtWarningMsg)

namespace {

using json = nlohmann::ordered_json;

const QString kSignInText = QStringLiteral("Sign in to the company server to enable automatic sync");
const QString kLocalOnlyText = QStringLiteral("Local Only — records stay on this device; cloud sync is off");
const QString kOfflineRetained = QStringLiteral("Offline — pending changes retained; automatic retry");
// Age in seconds at which a connected session is restored again at the start of a cycle: at 299 it
// is used as it is, at 300 it is renewed.
constexpr qint64 kRefreshSeconds = 300;
// How long a staff lease answer is reused for the same access token; at 300 seconds the server is
// asked again.
constexpr qint64 kLeaseSeconds = 300;
// The longest the envelopes of one page are built for on the event loop:
// the page's commit and the window's next paint must fit in what is left of
// its 50 ms.
constexpr std::chrono::milliseconds kUploadStepBudget{20};

// Hands the finished future to the step on the controller's event loop,
// success or failure alike.
template <typename T, typename Step> void whenDone(QObject *context, QFuture<T> future, Step step)
{
    // The step takes the future itself, so an error stays hidden until the step calls result() or
    // waitForFinished(), which rethrow it. A step that has to notice a failure makes that call
    // inside its own try, since nothing above it on the event loop would turn the exception into
    // fail().
    future.then(context, [step = std::move(step)](QFuture<T> done) mutable { step(done); });
}

// Empty both for a server error without a status, such as a request that got no answer, and for
// any other exception type. A caller that must tell these apart has to catch the exception itself,
// as fail() does.
std::optional<int> statusOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &api) {
        return api.statusCode();
    } catch (...) {
        return std::nullopt;
    }
}

// Strict on purpose of use as a switch: a missing key, the number 1 or the text "true" all count
// as false, so a capability that the server does not plainly state stays off.
bool isTrue(const json &object, const char *key)
{
    return object.is_object() && object.contains(key) && object.at(key).is_boolean() && object.at(key).get<bool>();
}

} // namespace

// The state of one cycle. The continuations hold it by shared pointer, so it lives as long as a
// step is still waiting. The generation and user are those at the start and are not updated; a
// difference from the controller's present values marks the cycle as outdated.
struct AutomaticSyncController::Cycle {
    qint64 generation = 0;
    qint64 user = 0;
    QString deviceId;
    QString stage = QStringLiteral("initialize");
    // Set once the server has acknowledged at least one row; end() plans a quick follow-up cycle
    // only then.
    bool uploaded = false;
    json capabilities = json::object();
    // No value means that the server gave no list, and uploadNext() then skips no row by entity.
    // An empty list is different: it makes uploadNext() skip every row.
    std::optional<QStringList> entities;
    Rows batch;
    // Index in the batch of the first row not yet taken into a page or skipped.
    int next = 0;
    // The page being sent: its rows, how each ended so far, the one in flight.
    std::vector<PreparedUpload> page;
    // Runs parallel to the page: outcomes[i] belongs to page[i], so both are filled and cleared
    // together.
    std::vector<UploadOutcome> outcomes;
    std::size_t sending = 0;
    // A page was settled with its commit not yet synced to the disk.
    bool settledUnsynced = false;
    // Kept here because the same worker uploads returns before the entity downloads and fetches
    // returns after them.
    std::shared_ptr<ReturnSyncWorker> returns;
    bool returnsAvailable = false;
};

AutomaticSyncController::AutomaticSyncController(DatabaseHelper &helper, SessionContext &session, Options options)
    : m_helper(helper), m_session(session), m_options(std::move(options)), m_statusText(kSignInText)
{
    // Screens with live data listen through the shell's interface.
    QObject::connect(this, &AutomaticSyncController::changed, this, [this] { notifyChanged(); });
}

AutomaticSyncController::AutomaticSyncController(DatabaseHelper &helper, SessionContext &session)
    : AutomaticSyncController(helper, session, Options())
{}

AutomaticSyncController::~AutomaticSyncController()
{
    // Cancelling may end the running cycle right here: it must end quietly,
    // telling no listener of an object that is going away.
    m_paused = true;
    // Makes the cycle's own checks fail, so a step that still runs during the cancelling below
    // stops instead of sending more.
    ++m_generation;
    blockSignals(true);
    if (m_cycleClient) {
        m_cycleClient->cancelSyncNetwork();
    }
    // end() takes m_cycleDone away, so it is still set here only if cancelling did not close the
    // cycle. Finishing it releases whoever waits on the future from pauseUntilIdle() or
    // runCycle().
    if (m_cycleDone) {
        m_cycleDone->finish();
    }
}

// The prefix followed by the 64 hex digits of the body's SHA-256. Equal bytes give the same key
// and one changed byte gives another, so the caller must send exactly the bytes it passes here;
// writing the JSON anew with another key order would break the match.
QString AutomaticSyncController::idempotencyKey(const QString &prefix, const QByteArray &body)
{
    return prefix + QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
}

QDateTime AutomaticSyncController::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTime();
}

QString AutomaticSyncController::connectionModePath() const
{
    return m_options.connectionModePath.isEmpty() ? DataConnectionMode::forInstallation().path()
                                                  : m_options.connectionModePath;
}

// May be called again, as connectSession() does on each connect: the timer is made once, and a
// further call only ticks at once instead of waiting for the period.
void AutomaticSyncController::start()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(m_options.period);
        QObject::connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer->start();
    }
    tick();
}

// Only sets the flag. A request in flight goes on, and the cycle stops at the next step that looks
// at the flag; use pauseUntilIdle() to know when that has happened.
void AutomaticSyncController::pause()
{
    m_paused = true;
}

void AutomaticSyncController::resume()
{
    m_paused = false;
    tick();
}

// The future finishes when the running cycle reaches end(), or is finished already when none runs.
// At shutdown the network is cancelled so that the wait does not depend on a slow answer;
// otherwise the request in flight may still complete. The controller stays paused afterwards until
// resume() is called.
QFuture<void> AutomaticSyncController::pauseUntilIdle(bool forShutdown)
{
    pause();
    if (forShutdown && m_cycleClient) {
        m_cycleClient->cancelSyncNetwork();
    }
    // Tested after the cancelling, which may have closed the cycle on the spot; then there is
    // nothing left to wait for.
    if (m_running && m_cycleDone) {
        return m_cycleDone->future();
    }
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
}

// Takes over a fresh sign-in for the current local user. The raised generation makes a cycle that
// still runs with the earlier session drop out at its next check instead of mixing the two.
void AutomaticSyncController::connectSession(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    // An unset choice is refused as well as false, so the connection mode must have been loaded or
    // set before this call.
    if (m_cloudEnabled != true) {
        throw StateError(QStringLiteral("Enable Cloud Sync before connecting."));
    }
    m_connectedConfig = config;
    m_connectedSession = session;
    m_connectedUserId = m_session.currentUserId();
    ++m_generation;
    start();
}

// Forgets the session and the lease check in memory. The remembered server record stays, so a
// later cycle can restore the session from it; fail() removes that record itself after a 401. The
// status text is set here, so a caller that wants another text must set it after this call.
void AutomaticSyncController::disconnectSession()
{
    ++m_generation;
    m_connectedConfig.reset();
    m_connectedSession.reset();
    m_leaseCheckedToken.reset();
    m_leaseCheckedAt.reset();
    m_ready = false;
    m_statusText = kSignInText;
    Q_EMIT changed();
}

// Changes the choice only once the running cycle has ended, so no step sees the mode change under
// it. Errors, a missing permission included, come through the returned future and are not thrown.
QFuture<void> AutomaticSyncController::setCloudEnabled(bool enabled)
{
    if (!DataConnectionMode::canConfigure(m_session)) {
        return OstrelFuture::failedWith<void>(StateError(QStringLiteral("Data Management permission is required.")));
    }
    const bool wasPaused = m_paused;
    QPromise<void> promise;
    QFuture<void> result = promise.future();
    promise.start();
    // A QPromise can only be moved; the shared pointer lets the continuation hold it in a copyable
    // lambda.
    auto shared = std::make_shared<QPromise<void>>(std::move(promise));
    whenDone(this, pauseUntilIdle(false), [this, enabled, wasPaused, shared](QFuture<void>) {
        try {
            // Written first: if the file cannot be saved, the choice in memory and the connected
            // session stay as they were, and the future gets the error.
            DataConnectionMode(connectionModePath()).write(enabled);
            m_cloudEnabled = enabled;
            disconnectSession();
            m_statusText =
                enabled ? QStringLiteral("Cloud Sync enabled. Connect to your company server once.") : kLocalOnlyText;
            Q_EMIT changed();
        } catch (...) {
            shared->setException(std::current_exception());
        }
        shared->finish();
        // A controller that was paused before the call stays paused. Otherwise work goes on after
        // a failed write too, under the choice still in force.
        if (!wasPaused) {
            resume();
        }
    });
    return result;
}

bool AutomaticSyncController::loadConnectionMode()
{
    try {
        // The saved choice needs no database; only without one does a bound
        // server address decide.
        const DataConnectionMode mode(connectionModePath());
        if (QFileInfo::exists(mode.path())) {
            m_cloudEnabled = mode.read(false);
            return *m_cloudEnabled;
        }
        const QString endpoint =
            m_helper.database()
                .scalar(QStringLiteral("SELECT endpoint FROM offline_sync_meta ORDER BY id LIMIT 1"))
                .toString();
        // Without a saved choice, a queue already bound to a server address means on, and a new
        // data file without an address means off. This result is not written to the preference
        // file.
        m_cloudEnabled = !endpoint.isEmpty();
        return *m_cloudEnabled;
    } catch (...) {
        // A choice that cannot be read counts as off, so connectSession() refuses as well; the
        // rethrow takes runCycle() into fail(), which tells the user.
        m_cloudEnabled = false;
        throw;
    }
}

// Called by runCycle() while nobody is signed in. A missing preference file changes nothing here,
// because deciding then needs the database. The comparison with the present text keeps repeated
// calls from emitting changed() again.
void AutomaticSyncController::showSavedLocalOnly()
{
    try {
        const DataConnectionMode mode(connectionModePath());
        if (!QFileInfo::exists(mode.path()) || mode.read(false) || m_statusText == kLocalOnlyText)
            return;
        m_cloudEnabled = false;
        m_statusText = kLocalOnlyText;
        Q_EMIT changed();
    } catch (const std::exception &) {
        // A preference that needs review is reported by the first cycle.
    }
}

// Gives the session only to the local user who connected it. After a change of user the members
// may still hold the earlier one until a cycle drops it, so outside callers must not get it before
// that.
std::optional<OstrelServerSession> AutomaticSyncController::session() const
{
    if (m_connectedUserId != m_session.currentUserId()) {
        return std::nullopt;
    }
    return m_connectedSession;
}

std::optional<OstrelServerConfig> AutomaticSyncController::config() const
{
    if (m_connectedUserId != m_session.currentUserId()) {
        return std::nullopt;
    }
    return m_connectedConfig;
}

// Made at first use and kept for the rest of the cycle, so that pauseUntilIdle() and the
// destructor have one client to cancel. end() closes and drops it, and the next cycle gets a new
// one.
OstrelApiClient AutomaticSyncController::clientForCycle()
{
    if (!m_cycleClient) {
        m_cycleClient = OstrelApiClient(true);
    }
    return *m_cycleClient;
}

// True while the cycle may go on after a wait. With sameUser false only some user has to be signed
// in; steps that depend on who it is pass true or compare the user themselves.
bool AutomaticSyncController::stillCurrent(const Cycle &cycle, bool sameUser) const
{
    return m_generation == cycle.generation && !m_paused && m_session.isSignedIn() &&
           (!sameUser || m_session.currentUserId() == cycle.user);
}

std::function<bool()> AutomaticSyncController::currentCheck(const std::shared_ptr<Cycle> &cycle, bool sameUser)
{
    // The stores keep the check past the step that got it (a download page
    // asks again before each batch, from the event loop): once the engine is
    // gone, its cycle is no longer current.
    return [self = QPointer(this), cycle, sameUser] { return self && self->stillCurrent(*cycle, sameUser); };
}

// Starts a cycle, or returns a finished future when one runs, the controller is paused, nobody is
// signed in or the data file is closed. The future carries no error even when the cycle fails: the
// outcome is told through the status text, the counts and changed().
QFuture<void> AutomaticSyncController::runCycle()
{
    if (m_running || m_paused || !m_session.isSignedIn() || !m_helper.isOpen()) {
        // Cycles wait for a signed-in user, who opens the data file: none
        // opens or reads it at start-up. Local Only is told meanwhile from
        // the saved choice alone.
        if (!m_running && !m_paused && !m_session.isSignedIn())
            showSavedLocalOnly();
        QPromise<void> skipped;
        skipped.start();
        skipped.finish();
        return skipped.future();
    }
    m_running = true;
    m_cycleDone = std::make_shared<QPromise<void>>();
    m_cycleDone->start();
    // Taken now, because a cycle that closes before this method returns has already cleared
    // m_cycleDone.
    const QFuture<void> done = m_cycleDone->future();
    auto cycle = std::make_shared<Cycle>();
    cycle->generation = m_generation;
    cycle->user = m_session.currentUserId();
    try {
        if (!loadConnectionMode()) {
            m_ready = false;
            m_statusText = kLocalOnlyText;
            end(cycle);
            return done;
        }
        cycle->deviceId = RememberedServer(m_session.sharedSecureStore(), m_options.supportFolder).installationId();
        OfflineSyncStore store(m_helper.database());
        store.bindInstallation(cycle->deviceId);
        m_queueCounts = store.counts();
        // Observers show the running cycle ("Syncing…") from here on.
        Q_EMIT changed();
        runRestoreDecision(cycle);
    } catch (...) {
        fail(cycle, std::current_exception());
    }
    return done;
}

// Decides whether the remembered device credential must renew the session: when there is none, or
// when the current user's own is 300 seconds old. With a sign-in at 10:00:00, a cycle at 10:04:59
// uses it and one at 10:05:00 renews it. A session of another local user is not renewed here;
// runConnectionCheck() drops it.
void AutomaticSyncController::runRestoreDecision(const std::shared_ptr<Cycle> &cycle)
{
    const bool signedIn = m_session.isSignedIn();
    const qint64 user = m_session.currentUserId();
    bool restore = false;
    if (signedIn && !m_connectedSession) {
        restore = true;
    } else if (signedIn && m_connectedUserId == user) {
        const QDateTime at = m_connectedSession->signedInAt;
        restore = !at.isValid() || at.secsTo(now()) >= kRefreshSeconds;
    }
    if (!restore) {
        runConnectionCheck(cycle);
        return;
    }
    const RememberedServer remembered(m_session.sharedSecureStore(), m_options.supportFolder);
    const std::optional<json> record = remembered.read(user);
    // Not an error: a session that is still connected goes on being used, and without one
    // runConnectionCheck() ends the cycle with the sign-in text.
    if (!record) {
        runConnectionCheck(cycle);
        return;
    }
    const OstrelServerConfig config =
        OstrelServerConfig::parse(QString::fromStdString(record->value("endpoint", std::string())), true);
    const json credential = record->value("credential", json::object());
    // A credential made out for another device than this installation is stopped before it is
    // sent, for instance when the stored record and the installation id no longer belong together.
    if (QString::fromStdString(credential.value("device_id", std::string())) != cycle->deviceId) {
        throw StateError(QStringLiteral("Remembered device identity differs"));
    }
    if (m_paused) {
        end(cycle);
        return;
    }
    cycle->stage = QStringLiteral("restore-session");
    const qint64 serverUser = record->value("server_user", qint64(0));
    whenDone(this, OstrelDeviceSession(clientForCycle()).restoreDevice(config, credential),
             [this, cycle, config, serverUser, user](QFuture<OstrelServerSession> restored) {
                 try {
                     const OstrelServerSession session = restored.result();
                     if (session.user.id != serverUser) {
                         throw StateError(QStringLiteral("Remembered server user differs"));
                     }
                     // During the request the user may have paused, signed out or changed. The new
                     // session is then discarded, so that it is not stored under the wrong local
                     // user.
                     if (!stillCurrent(*cycle, false) || m_session.currentUserId() != user) {
                         end(cycle);
                         return;
                     }
                     // Stored without raising the generation, unlike connectSession(): the cycle
                     // that renewed the session must stay current itself.
                     m_connectedConfig = config;
                     m_connectedSession = session;
                     m_connectedUserId = user;
                     runConnectionCheck(cycle);
                 } catch (...) {
                     fail(cycle, std::current_exception());
                 }
             });
}

// Makes sure that the session belongs to the current local user and that the queue belongs to the
// session's server before anything is sent. Each refusal ends the cycle with the local work
// untouched.
void AutomaticSyncController::runConnectionCheck(const std::shared_ptr<Cycle> &cycle)
{
    if (!m_connectedConfig || !m_connectedSession) {
        m_ready = false;
        m_statusText = QStringLiteral("Server sign-in required; local work remains available");
        end(cycle);
        return;
    }
    if (!m_session.isSignedIn() || m_session.currentUserId() != m_connectedUserId) {
        disconnectSession();
        end(cycle);
        return;
    }
    const QString bound = m_helper.database()
                              .scalar(QStringLiteral("SELECT endpoint FROM offline_sync_meta ORDER BY id LIMIT 1"))
                              .toString();
    const QString address = m_connectedConfig->endpointText();
    // An empty address is a queue not bound yet; runReady() binds it to this server later in the
    // cycle.
    if (bound.isEmpty() || bound == address) {
        runCapabilities(cycle);
        return;
    }
    // The outbox belongs to another address: only the same server account
    // that the user moved to this address may take it over.
    const std::optional<json> record =
        RememberedServer(m_session.sharedSecureStore(), m_options.supportFolder).read(m_connectedUserId);
    const auto text = [&](const char *key) {
        return record ? QString::fromStdString(record->value(key, std::string())) : QString();
    };
    // For a queue bound to A and a session on B, the record must name A as the previous address, B
    // as the present one, and the same server user as the session. If one of these differs, the
    // queue waits for review and nothing is uploaded.
    if (!record || text("previous_endpoint") != bound || text("endpoint") != address ||
        record->value("server_user", qint64(-1)) != m_connectedSession->user.id) {
        m_statusText = QStringLiteral("Needs Review: queue is linked to another server address");
        m_ready = false;
        end(cycle);
        return;
    }
    const json credential = record->value("credential", json::object());
    if (QString::fromStdString(credential.value("device_id", std::string())) != cycle->deviceId) {
        throw StateError(QStringLiteral("Server address identity differs"));
    }
    if (m_paused) {
        end(cycle);
        return;
    }
    const qint64 sessionUser = m_connectedSession->user.id;
    // This restore only proves that the new address knows the device and the user. Its session is
    // compared and not stored; the cycle goes on with the connected one.
    whenDone(this, OstrelDeviceSession(clientForCycle()).restoreDevice(*m_connectedConfig, credential),
             [this, cycle, sessionUser](QFuture<OstrelServerSession> restored) {
                 try {
                     if (restored.result().user.id != sessionUser) {
                         throw StateError(QStringLiteral("Server address user differs"));
                     }
                     if (!stillCurrent(*cycle, false)) {
                         end(cycle);
                         return;
                     }
                     runCapabilities(cycle);
                 } catch (...) {
                     fail(cycle, std::current_exception());
                 }
             });
}

// Asks the server what it supports. The answer later selects the entities to upload, the flags for
// building envelopes and whether downloads run at all. A 404 ends in fail(), which then tells the
// user that the server needs a patch.
void AutomaticSyncController::runCapabilities(const std::shared_ptr<Cycle> &cycle)
{
    if (m_paused) {
        end(cycle);
        return;
    }
    cycle->stage = QStringLiteral("capabilities");
    whenDone(this,
             clientForCycle().v9Request(*m_connectedConfig, QStringLiteral("offline-sync/capabilities"),
                                        *m_connectedSession),
             [this, cycle](QFuture<json> answer) {
                 try {
                     cycle->capabilities = answer.result();
                     if (m_generation != cycle->generation || m_paused) {
                         end(cycle);
                         return;
                     }
                     runLease(cycle);
                 } catch (...) {
                     fail(cycle, std::current_exception());
                 }
             });
}

void AutomaticSyncController::runLease(const std::shared_ptr<Cycle> &cycle)
{
    cycle->stage = QStringLiteral("staff-lease");
    whenDone(this, checkStaffLease(cycle), [this, cycle](QFuture<void> checked) {
        try {
            checked.waitForFinished();
            if (m_generation != cycle->generation || m_paused || m_session.currentUserId() != cycle->user) {
                end(cycle);
                return;
            }
            // Asked in every cycle that gets this far, also when checkStaffLease() reused a recent
            // answer. A refusal is no failure: the cycle ends with the reason as its status, and
            // the session stays connected.
            ManagedStaffAccess *staff = m_session.staffAccess();
            if (staff && !staff->allowsUser(cycle->user)) {
                m_ready = false;
                m_statusText = staff->reason();
                end(cycle);
                return;
            }
            runReady(cycle);
        } catch (...) {
            fail(cycle, std::current_exception());
        }
    });
}

// Finishes normally when syncing may go on and carries an exception when it may not. A recent
// answer for the same token is reused; a new sign-in has another token and so is checked at once.
QFuture<void> AutomaticSyncController::checkStaffLease(const std::shared_ptr<Cycle> &cycle)
{
    const OstrelServerSession session = *m_connectedSession;
    if (m_leaseCheckedToken == session.accessToken && m_leaseCheckedAt &&
        m_leaseCheckedAt->secsTo(now()) < kLeaseSeconds) {
        QPromise<void> checked;
        checked.start();
        checked.finish();
        return checked.future();
    }
    OstrelRequestOptions options;
    options.query = {{QStringLiteral("device_id"), cycle->deviceId}};
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> result = promise->future();
    const qint64 generation = cycle->generation;
    const qint64 user = cycle->user;
    const QString deviceId = cycle->deviceId;
    // Called only where the check has passed, so a failed one is repeated in the next cycle. It
    // uses the session copied at the start, which ties the time to the token that was really
    // checked.
    const auto record = [this, session] {
        m_leaseCheckedToken = session.accessToken;
        m_leaseCheckedAt = now();
    };
    whenDone(
        this,
        clientForCycle().v9Request(*m_connectedConfig, QStringLiteral("device-session/lease"), session, "GET", options),
        [this, promise, session, generation, user, deviceId, record](QFuture<json> answered) {
            try {
                const json lease = answered.result();
                // Finished without an error and without being recorded; runLease() makes the same
                // comparison next and ends the cycle.
                if (m_generation != generation || m_paused || m_session.currentUserId() != user) {
                    promise->finish();
                    return;
                }
                // Role and branch scope must be equal. Outside the MD role, each local permission
                // except "dashboard" must also be known to the server, while extra server
                // permissions do no harm: local {dashboard, sales} passes against server {sales,
                // stock}, but local {sales, stock} fails against server {sales}.
                if (isTrue(lease, "device_controlled")) {
                    const OstrelServerUser &server = session.user;
                    bool same = server.role == m_session.role() && server.branchScope == m_session.branchScope();
                    if (same && m_session.role().toUpper() != QLatin1String("MD")) {
                        for (const QString &permission : m_session.permissions()) {
                            if (permission != QLatin1String("dashboard") && !server.permissions.contains(permission)) {
                                same = false;
                            }
                        }
                    }
                    if (!same) {
                        // Caught below and passed on through the promise. The status 401 makes
                        // fail() revoke the staff access, forget the remembered server and
                        // disconnect, just as if the server had refused the token.
                        throw OstrelApiException(
                            QStringLiteral("Phone account permissions changed. Sign in again after review."), 401);
                    }
                }
                ManagedStaffAccess *staff = m_session.staffAccess();
                if (!staff) {
                    record();
                    promise->finish();
                    return;
                }
                // The lease counts as checked only after it has been accepted. From here on the
                // inner step finishes the promise, so the outer one must not.
                whenDone(this, staff->accept(lease, deviceId, session.user.id, user),
                         [promise, record](QFuture<void> accepted) {
                             try {
                                 accepted.waitForFinished();
                                 record();
                             } catch (...) {
                                 promise->setException(std::current_exception());
                             }
                             promise->finish();
                         });
            } catch (const OstrelApiException &error) {
                // A server without leases is acceptable for a user who never had one, and this
                // answer is recorded too, so it is not asked again for 300 seconds. A user who
                // already holds a lease is stopped, since the missing service would otherwise lift
                // the company's control.
                if (error.statusCode() == 404) {
                    ManagedStaffAccess *staff = m_session.staffAccess();
                    if (staff && staff->lease() && staff->localUserId() == user) {
                        promise->setException(std::make_exception_ptr(StateError(QStringLiteral(
                            "Managed company access is unavailable on this server. Review before syncing."))));
                    } else {
                        record();
                    }
                } else {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
            }
        });
    return result;
}

void AutomaticSyncController::runReady(const std::shared_ptr<Cycle> &cycle)
{
    m_ready = true;
    const QString address = m_connectedConfig->endpointText();
    // IS NOT treats NULL as a value, so a row whose address is still NULL is updated; with <> the
    // comparison would give NULL and the queue would stay unbound.
    m_helper.database().transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Unchanged on most cycles: then nothing is written and the commit
        // does not wait on the disk.
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_meta SET endpoint = ? WHERE id = 1 AND endpoint IS NOT ?"),
                      {address, address});
    }));
    m_statusText = QStringLiteral("Automatic sync ready");
    OfflineDownloadStore(m_helper.database()).bindUser(m_connectedSession->user.id, m_connectedUserId);
    const json &entities = cycle->capabilities.is_object() && cycle->capabilities.contains("entities")
                               ? cycle->capabilities.at("entities")
                               : json();
    if (entities.is_array()) {
        QStringList names;
        for (const json &name : entities) {
            if (name.is_string()) {
                names << QString::fromStdString(name.get<std::string>());
            }
        }
        cycle->entities = names;
    }
    // Read once per cycle. Rows queued while the pages are being sent are left for a later cycle.
    cycle->batch = OfflineSyncStore(m_helper.database()).pending(cycle->entities);
    cycle->next = 0;
    uploadNext(cycle);
}

// Takes the next page from the batch, brings it to the disk and hands it to sendNext(), which
// comes back here when the page is settled. The loop ends when the batch is used up or the cycle
// is no longer current.
void AutomaticSyncController::uploadNext(const std::shared_ptr<Cycle> &cycle)
{
    while (cycle->next < cycle->batch.size() && cycle->entities &&
           !cycle->entities->contains(cycle->batch.at(cycle->next).value(QStringLiteral("entity")).toString())) {
        ++cycle->next;
    }
    if (cycle->next >= cycle->batch.size() || !stillCurrent(*cycle, false)) {
        finishUpload(cycle);
        return;
    }
    const UploadFlags flags{isTrue(cycle->capabilities, "supplier_payment_sync"),
                            isTrue(cycle->capabilities, "site_fund_purchase_sync"),
                            isTrue(cycle->capabilities, "service_work_staging")};
    try {
        cycle->page = OfflineSyncStore(m_helper.database())
                          .preparePage(cycle->batch.mid(cycle->next), flags, kUploadStepBudget, 100, PageCommit::Later);
    } catch (...) {
        fail(cycle, std::current_exception());
        return;
    }
    // The time budget can make a page shorter than the rest of the batch, so the index moves by
    // what came back: 40 rows prepared from index 0 make the next page start at 40.
    cycle->next += int(cycle->page.size());
    cycle->outcomes.assign(cycle->page.size(), UploadOutcome());
    cycle->sending = 0;
    // The frozen envelopes are on the disk before any is sent, so a power cut
    // can never make the cycle build and send a row again under another key.
    // The disk's wait is spent off the window's thread.
    whenDone(this, OffThreadWork::run(m_helper.database().logSync()), [this, cycle](QFuture<void> synced) {
        try {
            synced.waitForFinished();
        } catch (...) {
            // Nothing of the page was sent: its rows are left as before it.
            if (settlePage(cycle)) {
                fail(cycle, std::current_exception());
            }
            return;
        }
        sendNext(cycle);
    });
}

// Sends the page row by row, one request in flight at a time; the answer's step moves the index on
// and calls this method again. The outcomes are stored together when the page is done, or earlier
// when the cycle stops.
void AutomaticSyncController::sendNext(const std::shared_ptr<Cycle> &cycle)
{
    while (cycle->sending < cycle->page.size()) {
        const std::size_t at = cycle->sending;
        if (!stillCurrent(*cycle, false)) {
            if (settlePage(cycle)) {
                finishUpload(cycle);
            }
            return;
        }
        const PreparedUpload &prepared = cycle->page[at];
        // The store refused to build this row, so it takes its outcome without a request and the
        // loop goes on to the next one.
        if (!prepared.envelope) {
            cycle->outcomes[at] = UploadOutcome::failed(prepared.refusal, false, prepared.review);
            ++cycle->sending;
            continue;
        }
        OstrelRequestOptions options;
        // The stored text is sent as it is, and the key is made from the same bytes, so a repeat
        // after a lost answer is the same request to the server.
        options.writtenBody = prepared.envelope->text;
        options.idempotencyKey = idempotencyKey(QStringLiteral("offline-"), prepared.envelope->text);
        // From here on the server may have the row; this holds until an answer or
        // handleUploadFailure() sets another outcome.
        cycle->outcomes[at].kind = UploadOutcome::Kind::Sent;
        whenDone(this,
                 clientForCycle().v9Request(*m_connectedConfig, QStringLiteral("offline-sync/apply"),
                                            *m_connectedSession, "POST", options),
                 [this, cycle, at](QFuture<json> answered) {
                     try {
                         cycle->outcomes[at] = UploadOutcome::acknowledged(answered.result());
                     } catch (...) {
                         // False means that the page has been settled and the cycle handed on or
                         // closed, so nothing of it may be touched here.
                         if (!handleUploadFailure(cycle, at, std::current_exception())) {
                             return;
                         }
                     }
                     ++cycle->sending;
                     sendNext(cycle);
                 });
        return;
    }
    if (settlePage(cycle)) {
        uploadNext(cycle);
    }
}

// Writes the outcomes of the whole page and empties it. The commit does not wait for the disk;
// finishUpload() makes up for that once after the last page. When it returns false, fail() has
// already closed the cycle, and the caller must simply return.
bool AutomaticSyncController::settlePage(const std::shared_ptr<Cycle> &cycle)
{
    try {
        OfflineSyncStore(m_helper.database()).settlePage(cycle->page, cycle->outcomes, PageCommit::Later);
    } catch (...) {
        cycle->page.clear();
        cycle->outcomes.clear();
        fail(cycle, std::current_exception());
        return false;
    }
    cycle->settledUnsynced = true;
    for (const UploadOutcome &outcome : cycle->outcomes) {
        // One acknowledged row is enough: a page with three refused rows and one accepted still
        // counts as progress.
        if (outcome.kind == UploadOutcome::Kind::Acknowledged) {
            cycle->uploaded = true;
        }
    }
    cycle->page.clear();
    cycle->outcomes.clear();
    return true;
}

// Sorts a failed request into one that concerns this row alone, where true lets the page go on,
// and one that stops the uploads, where false means that the page is settled and the cycle already
// handed on. After a 422, for example, the row is marked for review and the next row is still
// sent.
bool AutomaticSyncController::handleUploadFailure(const std::shared_ptr<Cycle> &cycle, std::size_t at,
                                                  std::exception_ptr error)
{
    UploadOutcome &outcome = cycle->outcomes[at];
    // The request may have reached the server: the row stays frozen, so a
    // later cycle sends the same bytes under the same key.
    const auto stop = [&](bool failed) {
        outcome.kind = UploadOutcome::Kind::Sent;
        if (!settlePage(cycle)) {
            return false;
        }
        if (failed) {
            fail(cycle, error);
        } else {
            end(cycle);
        }
        return false;
    };
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &api) {
        const std::optional<int> status = api.statusCode();
        // A pause is an expected interruption: the cycle ends without an error text, and the row
        // keeps its frozen envelope for the next try.
        if ((api.writing() && m_paused) || (!status && m_paused)) {
            return stop(false);
        }
        // No further row could succeed with this sign-in, so the page stops here and fail()
        // disconnects the device.
        if (status == 401) {
            return stop(true);
        }
        if (status == 409) {
            outcome = UploadOutcome::failed(api.message(), true);
            return true;
        }
        if (status == 400 || status == 403 || status == 404 || status == 422) {
            outcome = UploadOutcome::failed(api.message(), false, true);
            return true;
        }
        if (status == 424) {
            outcome = UploadOutcome::failed(api.message());
            outcome.release = true;
            return true;
        }
        // What remains is a server error such as 500, or no answer at all. Later rows would likely
        // meet the same, so they are not tried. With m_ready false, the steps after finishUpload()
        // skip their requests and lead straight to finishCycle(), which refreshes the counts and
        // keeps this status text.
        outcome = UploadOutcome::failed(api.message());
        m_ready = false;
        m_statusText = kOfflineRetained;
        if (settlePage(cycle)) {
            finishUpload(cycle);
        }
        return false;
    } catch (...) {
        return stop(true);
    }
}

void AutomaticSyncController::finishUpload(const std::shared_ptr<Cycle> &cycle)
{
    // The settled pages reach the disk before the cycle goes on; one lost to
    // a power cut would only send its frozen rows again under the same keys.
    if (!std::exchange(cycle->settledUnsynced, false)) {
        afterUpload(cycle);
        return;
    }
    whenDone(this, OffThreadWork::run(m_helper.database().logSync()), [this, cycle](QFuture<void> synced) {
        try {
            synced.waitForFinished();
            afterUpload(cycle);
        } catch (...) {
            fail(cycle, std::current_exception());
        }
    });
}

// Prepares the worker for returns and lets it upload before the downloads start. When the cycle
// cannot go on, returnsAvailable keeps its false, so the return download is skipped later as well.
void AutomaticSyncController::afterUpload(const std::shared_ptr<Cycle> &cycle)
{
    if (!m_ready || m_generation != cycle->generation || m_paused || !m_connectedConfig || !m_connectedSession) {
        runDownloads(cycle);
        return;
    }
    const OstrelServerConfig config = *m_connectedConfig;
    const OstrelServerSession session = *m_connectedSession;
    // Holds copies of the address and session, so one worker's requests all go to the same server
    // account even if the user reconnects meanwhile. The guarded pointer covers a call after the
    // controller is gone, which gets a failed future instead.
    ReturnSyncWorker::Send send = [self = QPointer(this), config, session](const QString &path,
                                                                           const ReturnSyncWorker::Query &query,
                                                                           const std::optional<json> &body) {
        if (!self) {
            return OstrelFuture::failedWith<json>(
                OstrelApiException(QStringLiteral("Sync paused while ERP closes."), std::nullopt, body.has_value()));
        }
        OstrelRequestOptions options;
        options.query = query;
        if (!body) {
            return self->clientForCycle().v9Request(config, path, session, "GET", options);
        }
        // The key names the bytes that are sent, so a retry of the frozen
        // request is recognised by the server.
        const QByteArray bytes = JsonWriter::write(*body);
        options.writtenBody = bytes;
        options.idempotencyKey = idempotencyKey(QStringLiteral("return-"), bytes);
        return self->clientForCycle().v9Request(config, path, session, "POST", options);
    };
    cycle->returns = ReturnSyncWorker::create(
        this, m_helper.database(), ReturnSyncIdentity{config.endpointText(), m_connectedUserId, session.user.id},
        m_stores.returnStores(), std::move(send), currentCheck(cycle, true));
    whenDone(this, cycle->returns->available(), [this, cycle](QFuture<bool> answered) {
        try {
            cycle->returnsAvailable = answered.result();
            if (!cycle->returnsAvailable || !stillCurrent(*cycle, true)) {
                runDownloads(cycle);
                return;
            }
            cycle->stage = QStringLiteral("return-upload");
            whenDone(this, cycle->returns->upload(), [this, cycle](QFuture<void> uploaded) {
                try {
                    uploaded.waitForFinished();
                    runDownloads(cycle);
                } catch (...) {
                    fail(cycle, std::current_exception());
                }
            });
        } catch (...) {
            fail(cycle, std::current_exception());
        }
    });
}

// A cycle that may not download is not closed here but passed on, since the return download has
// conditions of its own and finishCycle() still has to refresh the queue counts.
void AutomaticSyncController::runDownloads(const std::shared_ptr<Cycle> &cycle)
{
    // Without a store that applies entity pages nothing is fetched: a cursor
    // must never move over items nobody applied.
    if (!isTrue(cycle->capabilities, "download") || !m_ready || m_generation != cycle->generation || m_paused ||
        !m_stores.entityDownloads() || !m_connectedConfig || !m_connectedSession) {
        runReturnDownload(cycle);
        return;
    }
    // The phase gets three checks of different strictness. The context asks for the generation, no
    // pause and a signed-in user; sameUserCurrent also asks for the same local user;
    // sameGeneration leaves out the sign-in.
    DownloadContext context{m_connectedConfig->endpointText(), m_connectedUserId, m_connectedSession->user.id,
                            currentCheck(cycle, false)};
    SyncDownloadPhase::Inputs inputs{
        .database = &m_helper.database(),
        .client = clientForCycle(),
        .config = *m_connectedConfig,
        .session = *m_connectedSession,
        .capabilities = cycle->capabilities,
        .deviceId = cycle->deviceId,
        .stores = m_stores,
        .context = std::move(context),
        .sameUserCurrent = currentCheck(cycle, true),
        .sameGeneration = [self = QPointer(this),
                           cycle] { return self && self->m_generation == cycle->generation && !self->m_paused; },
        .setStage = [cycle](const QString &stage) { cycle->stage = stage; },
    };
    whenDone(this, SyncDownloadPhase::run(this, std::move(inputs)), [this, cycle](QFuture<void> downloaded) {
        try {
            downloaded.waitForFinished();
            const OfflineDownloadStore store(m_helper.database());
            // Shown even if the return download is skipped; otherwise runReturnDownload() replaces
            // it with the full count.
            m_downloadIssueCount = int(store.issueCount());
            m_lastDownloadCompleted = store.lastCompleted();
            runReturnDownload(cycle);
        } catch (...) {
            fail(cycle, std::current_exception());
        }
    });
}

void AutomaticSyncController::runReturnDownload(const std::shared_ptr<Cycle> &cycle)
{
    if (!cycle->returnsAvailable || !m_ready || m_generation != cycle->generation || m_paused) {
        finishCycle(cycle);
        return;
    }
    cycle->stage = QStringLiteral("return-download");
    whenDone(this, cycle->returns->download(), [this, cycle](QFuture<void> downloaded) {
        try {
            downloaded.waitForFinished();
            const qint64 returnIssues = ReturnDownloadStore::issueCount(m_helper.database());
            // Computed anew from both stores, not added to the earlier value, which would count
            // the entity issues twice: 2 entity and 3 return issues give 5.
            m_downloadIssueCount = int(OfflineDownloadStore(m_helper.database()).issueCount() + returnIssues);
            finishCycle(cycle);
        } catch (...) {
            fail(cycle, std::current_exception());
        }
    });
}

// Counts the queue after all uploads, because end() uses the pending number to decide on a
// follow-up cycle.
void AutomaticSyncController::finishCycle(const std::shared_ptr<Cycle> &cycle)
{
    try {
        m_queueCounts = OfflineSyncStore(m_helper.database()).counts();
    } catch (...) {
        fail(cycle, std::current_exception());
        return;
    }
    end(cycle);
}

// Turns an error into a status text and closes the cycle. Local rows are not touched here, and the
// timer tries again later. Callers must not go on with the cycle afterwards.
void AutomaticSyncController::fail(const std::shared_ptr<Cycle> &cycle, std::exception_ptr error)
{
    const std::optional<int> status = statusOf(error);
    bool quiet = false;
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &api) {
        // A request that was cut off by a pause has no status; it is not reported, and the text
        // and m_ready stay as they were.
        quiet = !api.statusCode() && m_paused;
    } catch (...) {
    }
    if (!quiet) {
        qCDebug(lcSyncCycle).noquote() << syncFailureDiagnostic(cycle->stage, error, status);
        m_ready = false;
        m_statusText = status == 404 ? QStringLiteral("Server sync patch required; local work remains available")
                                     : QStringLiteral("Offline — automatic retry; local work remains available");
        // A late 401 must not undo a newer sign-in: the credential is forgotten only if neither
        // the connection nor the local user has changed since the cycle started.
        if (status == 401 && m_generation == cycle->generation && m_session.currentUserId() == cycle->user) {
            if (ManagedStaffAccess *staff = m_session.staffAccess()) {
                // Nobody waits for the revocation; its failure is swallowed so that the disconnect
                // goes ahead regardless.
                static_cast<void>(staff->revoke(cycle->user).onFailed([](const std::exception &) {}));
            }
            try {
                RememberedServer(m_session.sharedSecureStore(), m_options.supportFolder).forget(cycle->user);
            } catch (const ErpError &) {
                // The device is disconnected below all the same.
            }
            disconnectSession();
            // Set after disconnectSession(), which writes its own text; end() then tells the
            // listeners.
            m_statusText = QStringLiteral("Device sign-in expired or was revoked; sign in once again");
        }
    }
    end(cycle);
}

// The one exit of a started cycle, after success, refusal and failure alike. It frees the client,
// releases those who wait and may plan another cycle.
void AutomaticSyncController::end(const std::shared_ptr<Cycle> &cycle)
{
    if (m_cycleClient) {
        m_cycleClient->closeSyncCycle();
        m_cycleClient.reset();
    }
    // Cleared before the promise is finished, because finishing may run a waiting step at once.
    // setCloudEnabled(), for one, resumes there, and the tick must not find the old cycle still
    // marked as running.
    m_running = false;
    // Emptied before finishing for the same reason: a cycle started by a waiter stores its own
    // promise here, which must not be cleared afterwards.
    if (auto done = std::exchange(m_cycleDone, nullptr)) {
        done->finish();
    }
    if (!m_paused) {
        Q_EMIT changed();
    }
    // Rows left over after real progress are sent after the short delay and need not wait for the
    // timer. With 20 rows pending and one acknowledged a follow-up is planned; with none
    // acknowledged it is not, so rows that keep failing do not make cycles chase each other.
    if (cycle->uploaded && m_ready && m_queueCounts.value(QStringLiteral("pending")) > 0) {
        const qint64 generation = cycle->generation;
        const qint64 user = cycle->user;
        QTimer::singleShot(m_options.followUpDelay, this, [this, generation, user] {
            // The state may have changed during the delay. A disconnect or reconnect raises the
            // generation, and the planned cycle then lapses.
            if (!m_paused && m_generation == generation && m_session.isSignedIn() &&
                m_session.currentUserId() == user) {
                tick();
            }
        });
    }
}

} // namespace erp

#include "moc_automatic_sync_controller.cpp"
