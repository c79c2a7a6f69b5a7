#pragma once

#include "database/sqlite/sql_executor.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace erp {

class DatabaseHelper;
class SecureStore;

// The one signed-in session of the running program: the account row, the
// permission keys it grants and the login-history row of this sign-in. Every
// screen asks here who is signed in, which modules and branches the user may
// use and whether a typed password is the user's own. It also keeps the
// optional remembered default account of this computer's user in the secure
// store. All static; the state lives for the process and is changed only by
// the operations below.
class AppAuth {
public:
    static inline const char *const kDefaultAccountKey = "client_windows_default_account_v1";

    // Checks the account and starts the session; false (session unchanged)
    // when the sign-in was refused. Switches the remembered account off.
    static bool login(DatabaseHelper &helper, const QString &username, const QString &password);
    // Ends the session, forgets the remembered account and closes the
    // login-history row.
    static void logout(DatabaseHelper &helper);
    // Reloads the signed-in user; a user now gone or inactive is signed out.
    static void refresh(DatabaseHelper &helper);
    // As logout, but leaves the login-history row open (the database it
    // belongs to was just replaced).
    static void clearSessionAfterRestore();
    static void reloadCompanyConfiguration(DatabaseHelper &helper);

    // Reopens the remembered account when it still matches its user exactly
    // (same id, user name, role, branch access and password); otherwise
    // forgets it. Throws FormatError for an entry that is not JSON.
    static bool restoreDefaultAccount(DatabaseHelper &helper);
    // true: remembers the signed-in user (not while a password change is
    // pending); refused with StateError when this computer has no secure
    // store. false: forgets it.
    static void setDefaultAccount(bool enabled);
    static bool defaultAccountEnabled();

    // Session row getters; empty/0 when signed out.
    static bool isSignedIn();
    static std::optional<Row> currentUser();
    static qint64 currentUserId();
    static QString username();
    static QString fullName();
    static QString role();
    // "All Branches" when signed out or missing.
    static QString branchScope();
    static bool mustChangePassword();
    static QSet<QString> permissions();
    static qint64 loginHistoryId();

    // Branch scope. Names come from CompanyIdentity's active branches and
    // compare as exact text.
    static bool canViewAllBranches();
    static QString defaultBranch();
    static QStringList allowedBranches(bool includeAll = false);
    static QString normalizeBranch(const QString &branch, bool allowAll = false);

    // Module access; every answer also needs the company's staff access.
    static bool canAccess(const QString &permissionKey);
    static bool canAccessLabel(const QString &label);
    static bool canViewMonthlyRequirement();
    // The session may manage other accounts: "user_management" or an MD role.
    static bool canManageUsers();

    // Whether the password is the signed-in user's own; false when signed out.
    static bool verifyPassword(const QString &password);

    // Lower-case hex SHA-256 of the compact JSON array [id, username, role,
    // branch_scope, password_hash, password_salt] of an account row.
    static QString stamp(const Row &account);

    // Platform hooks. The secure store defaults to the system keychain; the
    // staff access check defaults to "allowed"; the sign-out handler (sync
    // disconnect, staff access reset) defaults to nothing.
    static void setSecureStore(std::shared_ptr<SecureStore> store);
    static void setStaffAccessCheck(std::function<bool(qint64 userId)> check);
    static void setSignOutHandler(std::function<void()> handler);

private:
    static void forgetRememberedAccount();
    static void startSession(DatabaseHelper &helper, const Row &account, qint64 loginHistoryId);
    static void clearSession();
    static QSet<QString> sessionPermissions(DatabaseHelper &helper, const Row &account);
    static bool staffAllows();
};

} // namespace erp
