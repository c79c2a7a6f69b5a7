/*
 * Keeps the signed-in account in one process-wide state and answers questions about its rights
 * from there. login() and restoreDefaultAccount() both end in startSession(), which computes the
 * permissions and then stores account row, keys and history id together; refresh() repeats that
 * with the row now in the database. The getters read only this stored copy, so changes to the
 * account show after a refresh. Branch answers combine the account's scope with CompanyIdentity,
 * which is reloaded whenever permissions are computed. Access answers also pass through the staff
 * check hook.
 */
#include "services/session/app_auth.h"

#include "database/database_helper.h"
#include "services/session/app_access_policy.h"
#include "services/session/company_identity.h"
#include "services/session/current_user.h"
#include "services/session/keychain_secure_store.h"
#include "services/session/password_hasher.h"
#include "services/session/secure_store.h"
#include "utils/erp_error.h"
#include "utils/money.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>

namespace erp {

namespace {

const QString kAllBranches = QStringLiteral("All Branches");

// The first three fields are the session and are reset at sign-out; the last three are hooks and
// outlive it. An empty currentUser means signed out, and loginHistoryId 0 means there is no
// history row to close.
struct SessionState {
    std::optional<Row> currentUser;
    QSet<QString> permissions;
    qint64 loginHistoryId = 0;

    std::shared_ptr<SecureStore> secureStore;
    std::function<bool(qint64)> staffAccessCheck;
    std::function<void()> signOutHandler;
};

SessionState &session()
{
    static SessionState instance;
    return instance;
}

SecureStore &secureStore()
{
    SessionState &state = session();
    // Created at first use, so a store set earlier through setSecureStore() keeps the keychain
    // object from being made at all.
    if (!state.secureStore)
        state.secureStore = std::make_shared<KeychainSecureStore>();
    return *state.secureStore;
}

// Gives the empty text for a signed-out session, a missing column and a null value alike, so
// callers cannot tell these apart.
QString rowText(const QString &key)
{
    const std::optional<Row> &user = session().currentUser;
    if (!user)
        return {};
    const QVariant value = user->value(key);
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// Keeps the value's type visible in the JSON text: the number 7 becomes 7, the text "7" becomes
// "7" in quotes, and null differs from an empty text. stamp() hashes this output, so another
// mapping would make existing remembered entries fail their comparison.
nlohmann::ordered_json jsonValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::Bool:
        return value.toBool();
    default:
        return value.toString().toStdString();
    }
}

} // namespace

// --- session -----------------------------------------------------------------

QSet<QString> AppAuth::sessionPermissions(DatabaseHelper &helper, const Row &account)
{
    const QVariant roleValue = account.value(QStringLiteral("role"));
    const QString accountRole = roleValue.isValid() && !roleValue.isNull() ? roleValue.toString() : QString();
    QSet<QString> keys = helper.getAppUserPermissions(Lenient::toInt(account.value(QStringLiteral("id"))));
    // No stored keys means "use the defaults of the role", not "no access".
    if (keys.isEmpty())
        keys = AppAccessPolicy::defaultsForRole(accountRole);
    // Runs at every sign-in and refresh, so the branch methods below work with current company
    // data.
    CompanyIdentity::load(helper);
    keys = AppAccessPolicy::permissionsForSession(accountRole, keys);
    // Added after the policy has had its say, so the dashboard key is present whatever the policy
    // returned.
    keys.insert(QStringLiteral("dashboard"));
    return keys;
}

void AppAuth::startSession(DatabaseHelper &helper, const Row &account, qint64 historyId)
{
    // Computed before the state is touched: if the database throws here, the previous session
    // stays whole.
    const QSet<QString> keys = sessionPermissions(helper, account);
    SessionState &state = session();
    Row user = account;
    // The history id is put into the row as well, so that currentUser() carries it even when the
    // row came from getAppUserById().
    user.insert(QStringLiteral("login_history_id"), historyId);
    state.currentUser = user;
    state.permissions = keys;
    state.loginHistoryId = historyId;
    // The provider asks for the name at each call instead of capturing it, so it follows later
    // changes of the row.
    CurrentUser::setProvider([] { return AppAuth::username(); });
}

void AppAuth::clearSession()
{
    SessionState &state = session();
    state.currentUser.reset();
    state.permissions.clear();
    state.loginHistoryId = 0;
    CurrentUser::setProvider({});
}

bool AppAuth::login(DatabaseHelper &helper, const QString &username, const QString &password)
{
    // A refused attempt returns before the remembered account is forgotten, so a mistyped password
    // does not switch automatic opening off.
    const std::optional<Row> account = helper.authenticateAppUser(username, password);
    if (!account)
        return false;
    // A typed sign-in always switches automatic opening off; the user turns
    // it on again from the settings.
    forgetRememberedAccount();
    startSession(helper, *account, Lenient::toInt(account->value(QStringLiteral("login_history_id"))));
    return true;
}

void AppAuth::refresh(DatabaseHelper &helper)
{
    if (currentUserId() <= 0)
        return;
    const std::optional<Row> account = helper.getAppUserById(currentUserId());
    SessionState &state = session();
    // The flag must be exactly 1; any other value signs the user out. The sign-out handler is not
    // called on this path.
    if (!account || Lenient::toInt(account->value(QStringLiteral("is_active"))) != 1) {
        // Signed out, but the login-history row and the remembered account
        // are left for the caller's sign-out to close.
        state.currentUser.reset();
        state.permissions.clear();
        CurrentUser::setProvider({});
        return;
    }
    // The history id is passed on unchanged: a refresh continues the same sign-in.
    startSession(helper, *account, state.loginHistoryId);
}

void AppAuth::logout(DatabaseHelper &helper)
{
    SessionState &state = session();
    // The handler runs first, while the getters still describe the user who is leaving.
    if (state.signOutHandler)
        state.signOutHandler();
    // Copied before clearSession() sets it to 0; otherwise the history row could not be closed
    // below.
    const qint64 historyId = state.loginHistoryId;
    clearSession();
    forgetRememberedAccount();
    if (historyId > 0)
        helper.endAppUserSession(historyId);
}

void AppAuth::clearSessionAfterRestore()
{
    SessionState &state = session();
    // The handler is called before clearing, as in logout(), so that it can still ask who was
    // signed in.
    if (state.signOutHandler)
        state.signOutHandler();
    clearSession();
    forgetRememberedAccount();
}

void AppAuth::reloadCompanyConfiguration(DatabaseHelper &helper)
{
    // Replaces the company data only; the session's permission keys stay as they are until
    // refresh().
    CompanyIdentity::load(helper);
}

// --- remembered default account ------------------------------------------------

QString AppAuth::stamp(const Row &account)
{
    // The order of the array is part of the result. A new password changes hash or salt and
    // thereby the stamp, which is how an entry remembered under the old password stops matching.
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (const QString &key : {QStringLiteral("id"), QStringLiteral("username"), QStringLiteral("role"),
                               QStringLiteral("branch_scope"), QStringLiteral("password_hash"),
                               QStringLiteral("password_salt")})
        values.push_back(jsonValue(account.value(key)));
    const std::string compact = values.dump();
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(compact), QCryptographicHash::Sha256).toHex());
}

void AppAuth::forgetRememberedAccount()
{
    try {
        // Only Unavailable is swallowed; another store error reaches the caller. In login() that
        // happens before the session starts.
        secureStore().remove(QString::fromLatin1(kDefaultAccountKey));
    } catch (const SecureStore::Unavailable &) {
        // Without a secure store nothing can have been remembered.
    }
}

void AppAuth::setDefaultAccount(bool enabled)
{
    if (!enabled) {
        forgetRememberedAccount();
        return;
    }
    // Returns silently without writing, so an entry remembered earlier stays in place.
    if (!isSignedIn() || mustChangePassword())
        return;
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["id"] = currentUserId();
    // The stamp is taken from the session's row, which restoreDefaultAccount() later compares with
    // the row in the database.
    entry["stamp"] = stamp(*session().currentUser).toStdString();
    entry["login_history_id"] = session().loginHistoryId;
    try {
        secureStore().write(QString::fromLatin1(kDefaultAccountKey), QString::fromStdString(entry.dump()));
    } catch (const SecureStore::Unavailable &) {
        throw StateError(QStringLiteral("This account cannot be remembered: this computer has no secure password "
                                        "store available."));
    }
}

bool AppAuth::defaultAccountEnabled()
{
    try {
        // Tells only that an entry exists; whether it still matches its account is decided in
        // restoreDefaultAccount().
        return secureStore().read(QString::fromLatin1(kDefaultAccountKey)).has_value();
    } catch (const SecureStore::Unavailable &) {
        return false;
    }
}

bool AppAuth::restoreDefaultAccount(DatabaseHelper &helper)
{
    std::optional<QString> stored;
    try {
        stored = secureStore().read(QString::fromLatin1(kDefaultAccountKey));
    } catch (const SecureStore::Unavailable &) {
        return false;
    }
    if (!stored)
        return false;

    nlohmann::ordered_json entry;
    try {
        entry = nlohmann::ordered_json::parse(stored->toStdString());
    } catch (const nlohmann::json::exception &) {
        // Thrown without removing the entry; the next accepted login or a logout removes it.
        throw FormatError(QStringLiteral("The remembered account entry is not valid JSON."));
    }

    std::optional<Row> account;
    // Each test guards the next: the id is read only after it is known to be an integer, and the
    // stamp only after it is known to be text. A valid JSON entry of the wrong shape is thus
    // forgotten like an outdated one, not thrown.
    bool accepted = entry.is_object() && entry.contains("id") && entry["id"].is_number_integer();
    if (accepted) {
        account = helper.getAppUserById(entry["id"].get<qint64>());
        accepted = account && Lenient::toInt(account->value(QStringLiteral("is_active"))) == 1 &&
                   Lenient::toInt(account->value(QStringLiteral("must_change_password"))) != 1 &&
                   entry.contains("stamp") && entry["stamp"].is_string() &&
                   QString::fromStdString(entry["stamp"].get<std::string>()) == stamp(*account);
    }
    if (!accepted) {
        forgetRememberedAccount();
        return false;
    }

    qint64 historyId = 0;
    if (entry.contains("login_history_id") && entry["login_history_id"].is_number_integer()) {
        const qint64 value = entry["login_history_id"].get<qint64>();
        // A missing, non-integer or negative id becomes 0, for example -3 gives 0, and logout()
        // then closes no row. A valid id continues the history row of the remembered sign-in.
        historyId = value > 0 ? value : 0;
    }
    SessionState &state = session();
    // A provisional session: refresh() does nothing without a current user id. It reads the
    // account again, fills in the permissions and may still sign the user out, hence the question
    // at the end.
    state.currentUser = *account;
    state.loginHistoryId = historyId;
    refresh(helper);
    return isSignedIn();
}

// --- session getters -----------------------------------------------------------

bool AppAuth::isSignedIn()
{
    return session().currentUser.has_value();
}

std::optional<Row> AppAuth::currentUser()
{
    return session().currentUser;
}

qint64 AppAuth::currentUserId()
{
    const std::optional<Row> &user = session().currentUser;
    // 0 stands for nobody; refresh() relies on this to do nothing when signed out.
    return user ? Lenient::toInt(user->value(QStringLiteral("id"))) : 0;
}

QString AppAuth::username()
{
    return rowText(QStringLiteral("username"));
}

QString AppAuth::fullName()
{
    const QString full = rowText(QStringLiteral("full_name"));
    return full.isEmpty() ? username() : full;
}

QString AppAuth::role()
{
    return rowText(QStringLiteral("role"));
}

QString AppAuth::branchScope()
{
    const QString scope = rowText(QStringLiteral("branch_scope"));
    return scope.isEmpty() ? kAllBranches : scope;
}

bool AppAuth::mustChangePassword()
{
    const std::optional<Row> &user = session().currentUser;
    return user && Lenient::toInt(user->value(QStringLiteral("must_change_password"))) == 1;
}

QSet<QString> AppAuth::permissions()
{
    return session().permissions;
}

qint64 AppAuth::loginHistoryId()
{
    return session().loginHistoryId;
}

// --- branches ------------------------------------------------------------------

bool AppAuth::canViewAllBranches()
{
    return branchScope() == kAllBranches;
}

QString AppAuth::defaultBranch()
{
    const QString scope = branchScope();
    // The scope counts only while that branch is active. A user bound to "North" gets the
    // company's first active branch once "North" is no longer in the list.
    if (scope != kAllBranches && CompanyIdentity::activeBranchNames().contains(scope))
        return scope;
    return CompanyIdentity::defaultBranch();
}

QStringList AppAuth::allowedBranches(bool includeAll)
{
    // With the active branches "Head Office" and "North", includeAll gives "All Branches", "Head
    // Office", "North". A user bound to "North" gets just "North", whatever includeAll says.
    if (canViewAllBranches()) {
        QStringList names = CompanyIdentity::activeBranchNames();
        if (includeAll)
            names.prepend(kAllBranches);
        return names;
    }
    return {defaultBranch()};
}

QString AppAuth::normalizeBranch(const QString &branch, bool allowAll)
{
    // For a user bound to one branch the request is ignored, even if it names another active
    // branch. Otherwise an unknown name becomes "All Branches" or the default branch, depending on
    // allowAll.
    if (!canViewAllBranches())
        return defaultBranch();
    if (branch != kAllBranches && CompanyIdentity::activeBranchNames().contains(branch))
        return branch;
    return allowAll ? kAllBranches : defaultBranch();
}

// --- access ----------------------------------------------------------------------

bool AppAuth::staffAllows()
{
    const std::function<bool(qint64)> &check = session().staffAccessCheck;
    // Without a check everyone passes. A check that is set also runs when signed out and then
    // receives the id 0.
    return !check || check(currentUserId());
}

bool AppAuth::canAccess(const QString &permissionKey)
{
    return staffAllows() && session().permissions.contains(permissionKey);
}

bool AppAuth::canAccessLabel(const QString &label)
{
    // This label is decided by the role, not by a permission key, so it must be caught before the
    // lookup.
    if (label == QLatin1String("Monthly Requirement"))
        return canViewMonthlyRequirement();
    const QString key = AppAccessPolicy::keyForLabel(label);
    // A label without a key is denied.
    return !key.isEmpty() && canAccess(key);
}

bool AppAuth::canViewMonthlyRequirement()
{
    return isSignedIn() && staffAllows() && AppAccessPolicy::canViewMonthlyRequirement(role());
}

bool AppAuth::canManageUsers()
{
    if (!isSignedIn() || !staffAllows())
        return false;
    // The role comparison ignores case and outer spaces, so " md " counts as "MD" and passes even
    // without the key.
    return session().permissions.contains(QStringLiteral("user_management")) ||
           role().trimmed().toUpper() == QLatin1String("MD");
}

bool AppAuth::verifyPassword(const QString &password)
{
    if (!isSignedIn())
        return false;
    // Checks against the hash and salt in the session's row; after a password change the new one
    // is accepted only once refresh() has loaded it.
    return PasswordHasher::verify(rowText(QStringLiteral("password_hash")), password,
                                  rowText(QStringLiteral("password_salt")));
}

// --- hooks -------------------------------------------------------------------------

void AppAuth::setSecureStore(std::shared_ptr<SecureStore> store)
{
    // Passing null brings the keychain back at the next use, because secureStore() then creates it
    // again.
    session().secureStore = std::move(store);
}

void AppAuth::setStaffAccessCheck(std::function<bool(qint64)> check)
{
    session().staffAccessCheck = std::move(check);
}

void AppAuth::setSignOutHandler(std::function<void()> handler)
{
    session().signOutHandler = std::move(handler);
}

} // namespace erp
