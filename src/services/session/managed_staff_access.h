#pragma once

#include "models/sync/managed_staff_lease.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace erp {

class SecureStore;
class SessionContext;

// Whether the signed-in local user may work now under a company staff lease.
// Holds one local user's lease in memory, caches it in two places (a secure
// store entry and a marker file that keeps the company binding outside the
// secure store), stamps the progress of time into it at least once a minute
// so a clock set back is noticed, and announces through changed() when
// access lapses. A local user without any cached lease is not limited.
class ManagedStaffAccess : public QObject {
    Q_OBJECT

public:
    using Instant = ManagedStaffLease::Instant;

    static inline const char *const kKeyPrefix = "brivane_client_staff_access";

    // What the service reads from the platform.
    struct Providers {
        // The application-support folder; empty: the platform's, asked for
        // on every write.
        QString folder;
        std::shared_ptr<SecureStore> secureStore;
        // This installation's device id.
        std::function<QString()> deviceId;
        // The wall clock in UTC.
        std::function<Instant()> wallClock;
        // A stopwatch source that counts suspended time too.
        std::function<std::chrono::microseconds()> stopwatch;
    };

    explicit ManagedStaffAccess(Providers providers, QObject *parent = nullptr);
    // The platform's folder and stopwatch, the session's secure store and
    // clock, and the installation id of the remembered server device.
    static std::unique_ptr<ManagedStaffAccess> forSession(SessionContext &session);
    ~ManagedStaffAccess() override;

    static QString secureKey(qint64 localUserId);
    QString markerPath(qint64 localUserId) const;

    // Loads the cache of a local user who has just signed in. Never throws: a
    // failure leaves the user blocked with the verification sentence.
    void load(qint64 localUserId);
    // Validates and adopts a lease the server answered for the current server
    // session, then caches it; the future fails with the validation, binding
    // or storage failure.
    QFuture<void> accept(const nlohmann::ordered_json &serverLease, const QString &deviceId, qint64 serverUserId,
                         qint64 localUserId);
    // Memory and clocks only; every permission check calls it.
    bool allowsUser(qint64 localUserId) const;
    QString reason() const;
    bool mustSignOut() const;
    Instant effectiveNow() const;
    // Stamps the effective time into a managed lease and caches it.
    void observe();
    // Marks the loaded managed lease of that user revoked and caches that.
    QFuture<void> revoke(qint64 localUserId);
    // Forgets everything in memory; the cache on disk and the sign-out
    // notice stay.
    void clearSession();
    // Throws StateError unless the server identity ({company_id, user_id})
    // and the device id belong to the loaded (or marked) company binding.
    void verifyRecoveryIdentity(const nlohmann::ordered_json &identity, const QString &deviceId) const;

    // Why the last user was signed out by force; "" when none.
    const QString &signOutNotice() const { return m_signOutNotice; }
    const std::optional<ManagedStaffLease> &lease() const { return m_lease; }
    qint64 localUserId() const { return m_localUserId; }
    bool checking() const { return m_checking; }
    bool failed() const { return m_failed; }
    // The boundary timer's wait, when one is armed.
    std::optional<std::chrono::milliseconds> boundaryWait() const;

Q_SIGNALS:
    void changed();

private:
    struct PendingWrite {
        ManagedStaffLease lease;
        qint64 localUserId;
        std::function<void(std::exception_ptr)> done;
    };

    QString folder() const;
    void loadCache(qint64 localUserId, quint64 generation);
    void setAnchor(Instant anchor);
    void scheduleBoundary();
    // Appends one full cache write to the persistence chain; `done` runs when
    // that write has ended, with its failure or null.
    void persist(std::function<void(std::exception_ptr)> done);
    void drainWrites();
    void writeOnce(const PendingWrite &write);
    void notify() { Q_EMIT changed(); }

    Providers m_providers;
    QTimer m_boundary;
    std::optional<Instant> m_anchor;
    std::chrono::microseconds m_stopwatchStart{0};
    std::optional<ManagedStaffLease> m_lease;
    qint64 m_localUserId = 0;
    bool m_checking = false;
    bool m_failed = false;
    std::deque<PendingWrite> m_writes;
    bool m_writing = false;
    QString m_signOutNotice;
    std::optional<nlohmann::ordered_json> m_marker;
    quint64 m_generation = 0;
};

} // namespace erp
