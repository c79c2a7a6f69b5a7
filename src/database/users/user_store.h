#pragma once

#include "database/sqlite/database.h"
#include "models/users/actor.h"

#include <QSet>
#include <QString>

#include <optional>

namespace erp {

// The ERP user accounts: sign-in checks, permissions, login history and the
// security audit. The user-management operations (the three lists, save,
// activate, reset) act for the actor they are given: it must hold
// "user_management" (or be MD), and the audit rows name that actor.
class UserStore {
public:
    explicit UserStore(Database &db) : m_db(db) {}

    // The password hash of a sign-in, the slow part of it, worked out ahead
    // of the transaction that records the attempt (and off the window's
    // thread): what was checked, and the answer.
    struct PasswordCheck {
        qint64 userId = 0;
        QString storedHash;
        QString storedSalt;
        bool checked = false;
        bool matches = false;
        // The current stored form, when the stored hash is an old one that matches.
        QString newSalt;
        QString newHash;
    };

    // Checks a sign-in and records the attempt in app_login_history; the
    // account row (with login_history_id) or none. A legacy hash that
    // verifies is stored again in the current form. A check worked out
    // ahead is used when it is of the account's hash as stored now;
    // otherwise the hash runs here.
    std::optional<Row> authenticateAppUser(const QString &username, const QString &password,
                                           const std::optional<PasswordCheck> &ahead = std::nullopt);
    // What the sign-in of the typed name would hash: none for an unknown or
    // inactive account, which is refused without one.
    std::optional<PasswordCheck> passwordToCheck(const QString &username);
    // Works `check` out for `password`: no database, any thread.
    static void checkPassword(PasswordCheck &check, const QString &password);
    void endAppUserSession(qint64 loginHistoryId);
    QSet<QString> getAppUserPermissions(qint64 userId);
    std::optional<Row> getAppUserById(qint64 userId);
    Rows getAppUsers(const Actor &actor);
    Rows getAppLoginHistory(const Actor &actor);
    Rows getAppSecurityAudit(const Actor &actor);
    void recordAppSecurityAudit(const QString &action, qint64 actorUserId, const QString &actorUsername,
                                const QString &details);
    // The same row, inside a caller's transaction that also writes the change it records.
    static void recordAppSecurityAudit(Transaction &txn, const QString &action, qint64 actorUserId,
                                       const QString &actorUsername, const QString &details);
    void changeAppUserPassword(qint64 userId, const QString &currentPassword, const QString &newPassword);
    void resetAppUserPassword(const Actor &actor, const QString &newPassword, qint64 userId);
    int setAppUserActive(const Actor &actor, bool active, qint64 userId);
    // No user id (or one below 1) creates the user; answers the user's id.
    qint64 saveAppUser(const Actor &actor, std::optional<qint64> userId, const QString &username,
                       const QString &fullName, const QString &role, const QString &branchScope,
                       const std::optional<QString> &password, const QSet<QString> &permissionKeys);
    // First-run: gives a password to an account that has none yet (the
    // seeded administrator); refused once a password exists.
    void setInitialAppUserPassword(qint64 userId, const QString &password);
    // The active MD account still waiting for its first password, but only
    // while no account at all has a password (then nobody can sign in yet).
    std::optional<Row> pendingFirstRunAdministrator();

private:
    Database &m_db;
};

} // namespace erp
