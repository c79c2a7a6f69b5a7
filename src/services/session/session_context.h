#pragma once

#include "database/sqlite/sql_executor.h"
#include "database/users/user_store.h"
#include "models/company/company_identity.h"
#include "models/users/actor.h"
#include "services/session/customer_ledger_sync.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace erp {

class DatabaseHelper;
class ManagedStaffAccess;
class OfflineSyncController;
class SecureStore;

// The one signed-in session of the running program: the account row, the
// permission keys it grants, the login-history row of this sign-in, the
// company identity, the clock and the secure store. The root object creates
// one at start-up and hands it to the pages and services that need it; every
// screen asks here who is signed in, which modules and branches the user may
// use and whether a typed password is the user's own. It also keeps the
// optional remembered default account of this computer's user in the secure
// store. Stores never see this object: they receive an Actor from it.
class SessionContext {
public:
    using Clock = std::function<QDateTime()>;

    static inline const char *const kDefaultAccountKey = "client_windows_default_account_v1";

    // No secure store: the system keychain, opened on first use. No clock:
    // the local wall clock.
    explicit SessionContext(std::shared_ptr<SecureStore> secureStore = nullptr, Clock clock = {});
    ~SessionContext();
    SessionContext(const SessionContext &) = delete;
    SessionContext &operator=(const SessionContext &) = delete;

    // Checks the account and starts the session; false (session unchanged)
    // when the sign-in was refused. Switches the remembered account off.
    // A password check worked out ahead (off the window's thread) spares the
    // hash here while it still describes the account.
    bool login(DatabaseHelper &helper, const QString &username, const QString &password,
               const std::optional<UserStore::PasswordCheck> &ahead = std::nullopt);
    // Ends the session, forgets the remembered account and closes the
    // login-history row.
    void logout(DatabaseHelper &helper);
    // Reloads the signed-in user; a user now gone or inactive is signed out.
    void refresh(DatabaseHelper &helper);
    // As logout, but leaves the login-history row open (the database it
    // belongs to was just replaced).
    void clearSessionAfterRestore();
    void reloadCompanyConfiguration(DatabaseHelper &helper);

    // Reopens the remembered account when it still matches its user exactly
    // (same id, user name, role, branch access and password); otherwise
    // forgets it. Throws FormatError for an entry that is not JSON.
    bool restoreDefaultAccount(DatabaseHelper &helper);
    // true: remembers the signed-in user (not while a password change is
    // pending); refused with StateError when this computer has no secure
    // store. false: forgets it.
    void setDefaultAccount(bool enabled);
    bool defaultAccountEnabled();

    // Session row getters; empty/0 when signed out.
    bool isSignedIn() const;
    std::optional<Row> currentUser() const;
    qint64 currentUserId() const;
    QString username() const;
    QString fullName() const;
    QString role() const;
    // "All Branches" when signed out or missing; a blank scope stays blank
    // and limits the user to the default branch.
    QString branchScope() const;
    bool mustChangePassword() const;
    QSet<QString> permissions() const;
    qint64 loginHistoryId() const;

    // Who acts in a store operation: the signed-in user (id 0 when signed
    // out), with the permission keys and the company's staff access now.
    Actor actor() const;

    // The company profile and active branches loaded with the session.
    const CompanyIdentity &company() const { return m_company; }
    CompanyIdentity &company() { return m_company; }

    // Branch scope. Names come from the company identity's active branches
    // and compare as exact text.
    bool canViewAllBranches() const;
    QString defaultBranch() const;
    QStringList allowedBranches(bool includeAll = false) const;
    QString normalizeBranch(const QString &branch, bool allowAll = false) const;

    // Module access; every answer also needs the company's staff access.
    bool canAccess(const QString &permissionKey) const;
    bool canAccessLabel(const QString &label) const;
    bool canViewMonthlyRequirement() const;
    // The session may manage other accounts: "user_management" or an MD role.
    bool canManageUsers() const;

    // Whether the password is the signed-in user's own; false when signed out.
    bool verifyPassword(const QString &password) const;

    // Lower-case hex SHA-256 of the compact JSON array [id, username, role,
    // branch_scope, password_hash, password_salt] of an account row.
    static QString stamp(const Row &account);

    QDateTime now() const;

    // The broadcast of committed customer money changes; stores announce
    // through it after their commit, ledger screens and the sync listen.
    CustomerLedgerSync &customerLedgerSync() { return m_customerLedgerSync; }

    // Platform hooks. Without a staff access service every signed-in user is
    // allowed; the sign-out handler (sync disconnect, staff access reset)
    // defaults to nothing.
    void setSecureStore(std::shared_ptr<SecureStore> store);
    // The secure store of this session (the system keychain unless one was
    // given), for services that keep their own secrets in it.
    std::shared_ptr<SecureStore> sharedSecureStore();
    // The company staff lease holder whose allowsUser every module check
    // asks; not owned, and must outlive the session or be unset.
    void setStaffAccess(ManagedStaffAccess *staffAccess);
    ManagedStaffAccess *staffAccess() const { return m_staffAccess; }
    void setSignOutHandler(std::function<void()> handler);
    // The application's sync cycle, for screens that show its state or must
    // hold it (backup, restore); not owned, null until the shell sets it.
    void setSyncController(OfflineSyncController *controller) { m_syncController = controller; }
    OfflineSyncController *syncController() const { return m_syncController; }

private:
    SecureStore &secureStore();
    QString rowText(const QString &key) const;
    void forgetRememberedAccount();
    void startSession(DatabaseHelper &helper, const Row &account, qint64 loginHistoryId);
    void clearSession();
    QSet<QString> sessionPermissions(DatabaseHelper &helper, const Row &account);
    bool staffAllows() const;

    std::optional<Row> m_currentUser;
    QSet<QString> m_permissions;
    qint64 m_loginHistoryId = 0;
    CompanyIdentity m_company;
    CustomerLedgerSync m_customerLedgerSync;

    std::shared_ptr<SecureStore> m_secureStore;
    Clock m_clock;
    ManagedStaffAccess *m_staffAccess = nullptr;
    std::function<void()> m_signOutHandler;
    OfflineSyncController *m_syncController = nullptr;
};

} // namespace erp
