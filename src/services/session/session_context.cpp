/*
 * Holds the state of one sign-in and answers questions about it: who is signed in, which modules
 * and branches are open, and whether a password matches. Typed sign-in, refresh and the remembered
 * account all end in startSession, which works out the permission keys and then replaces user,
 * keys and history id together. The getters read that copied account row, so changes in the
 * database show only after a refresh. The remembered account is one JSON entry in the secure
 * store, tied to the account by a hash stamp.
 */
#include "services/session/session_context.h"

#include "services/session/managed_staff_access.h"

#include "database/company/company_store.h"

#include "database/database_helper.h"
#include "database/users/user_store.h"
#include "models/users/app_access_policy.h"
#include "models/users/password_hasher.h"
#include "services/session/keychain_secure_store.h"
#include "services/session/secure_store.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <nlohmann/json.hpp>

namespace erp {

SessionContext::SessionContext(std::shared_ptr<SecureStore> secureStore, Clock clock)
    : m_secureStore(std::move(secureStore)), m_clock(std::move(clock))
{}

SessionContext::~SessionContext() = default;

// Calls secureStore() first so that the keychain store exists before the pointer is handed out;
// otherwise a session built without a store could return null here.
std::shared_ptr<SecureStore> SessionContext::sharedSecureStore()
{
    secureStore();
    return m_secureStore;
}

SecureStore &SessionContext::secureStore()
{
    // Created on first use and then kept, so a session that never touches the store never
    // constructs the keychain one.
    if (!m_secureStore)
        m_secureStore = std::make_shared<KeychainSecureStore>();
    return *m_secureStore;
}

QString SessionContext::rowText(const QString &key) const
{
    if (!m_currentUser)
        return {};
    const QVariant value = m_currentUser->value(key);
    // A missing column and a database NULL both read as empty text, the same answer as when nobody
    // is signed in.
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// --- session -----------------------------------------------------------------

QSet<QString> SessionContext::sessionPermissions(DatabaseHelper &helper, const Row &account)
{
    // Builds the keys for an account row without touching the user, keys or history id of the
    // running session. It does reload the company identity on the way.
    const QVariant roleValue = account.value(QStringLiteral("role"));
    const QString accountRole = roleValue.isValid() && !roleValue.isNull() ? roleValue.toString() : QString();
    QSet<QString> keys =
        UserStore(helper.database()).getAppUserPermissions(Lenient::toInt(account.value(QStringLiteral("id"))));
    // An account with no keys of its own gets the defaults of its role, so an empty stored set
    // does not mean no access.
    if (keys.isEmpty())
        keys = AppAccessPolicy::defaultsForRole(accountRole);
    reloadCompanyConfiguration(helper);
    keys = AppAccessPolicy::permissionsForSession(accountRole, keys);
    // Added last, so the dashboard is open whatever the stored keys and the role policy gave.
    keys.insert(QStringLiteral("dashboard"));
    return keys;
}

void SessionContext::startSession(DatabaseHelper &helper, const Row &account, qint64 historyId)
{
    // The database reads come before the first assignment: if one throws, the previous user, keys
    // and history id stay together as they were.
    const QSet<QString> keys = sessionPermissions(helper, account);
    Row user = account;
    // The history id is put into the row as well as the member, since a row reloaded by id in
    // refresh() need not carry the one of this sign-in.
    user.insert(QStringLiteral("login_history_id"), historyId);
    m_currentUser = user;
    m_permissions = keys;
    m_loginHistoryId = historyId;
}

void SessionContext::clearSession()
{
    m_currentUser.reset();
    m_permissions.clear();
    m_loginHistoryId = 0;
}

bool SessionContext::login(DatabaseHelper &helper, const QString &username, const QString &password,
                           const std::optional<UserStore::PasswordCheck> &ahead)
{
    // A refusal returns before anything else runs, so the running session and the remembered
    // account both stay as they are.
    const std::optional<Row> account = UserStore(helper.database()).authenticateAppUser(username, password, ahead);
    if (!account)
        return false;
    // A typed sign-in always switches automatic opening off; the user turns
    // it on again from the settings.
    forgetRememberedAccount();
    startSession(helper, *account, Lenient::toInt(account->value(QStringLiteral("login_history_id"))));
    return true;
}

void SessionContext::refresh(DatabaseHelper &helper)
{
    // Signed out reads as id 0, so a refresh without a user does nothing.
    if (currentUserId() <= 0)
        return;
    const std::optional<Row> account = UserStore(helper.database()).getAppUserById(currentUserId());
    if (!account || Lenient::toInt(account->value(QStringLiteral("is_active"))) != 1) {
        // Signed out, but the login-history row and the remembered account
        // are left for the caller's sign-out to close.
        m_currentUser.reset();
        m_permissions.clear();
        return;
    }
    // Keeps the history id of the original sign-in, so a refresh does not count as a new one and
    // logout still closes the right row.
    startSession(helper, *account, m_loginHistoryId);
}

void SessionContext::logout(DatabaseHelper &helper)
{
    // The handler runs first, while the user and permission keys are still set, so it can still
    // ask the session who is leaving.
    if (m_signOutHandler)
        m_signOutHandler();
    if (m_staffAccess)
        m_staffAccess->clearSession();
    // Copied out because clearSession() sets the member to 0. The database write comes last, so if
    // it fails the session has already ended in memory.
    const qint64 historyId = m_loginHistoryId;
    clearSession();
    forgetRememberedAccount();
    // Id 0 means that no history row is known for this session, so there is none to close.
    if (historyId > 0)
        UserStore(helper.database()).endAppUserSession(historyId);
}

void SessionContext::clearSessionAfterRestore()
{
    // The same order as logout, but with no database at hand: the history id belonged to the
    // replaced data and is simply dropped.
    if (m_signOutHandler)
        m_signOutHandler();
    if (m_staffAccess)
        m_staffAccess->clearSession();
    clearSession();
    forgetRememberedAccount();
}

void SessionContext::reloadCompanyConfiguration(DatabaseHelper &helper)
{
    // Profile first, then the branches: a failed read passes on and leaves
    // the values not yet replaced.
    CompanyStore store(helper.database());
    // A company without a stored profile gets an empty one, so values of an earlier profile do not
    // linger.
    m_company.setProfile(store.getCompanyProfile().value_or(QVariantMap()));
    m_company.setBranches(store.getCompanyBranches(true));
}

// --- remembered default account ------------------------------------------------

QString SessionContext::stamp(const Row &account)
{
    // The order and choice of columns are part of the stored format: changing either gives every
    // account a new stamp, and entries remembered before would be refused and forgotten. Because
    // the password hash and salt are included, a changed password also ends the remembering.
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (const QString &key :
         {QStringLiteral("id"), QStringLiteral("username"), QStringLiteral("role"), QStringLiteral("branch_scope"),
          QStringLiteral("password_hash"), QStringLiteral("password_salt")})
        values.push_back(JsonWriter::value(account.value(key)));
    return JsonWriter::sha256Hex(values);
}

void SessionContext::forgetRememberedAccount()
{
    try {
        secureStore().remove(QString::fromLatin1(kDefaultAccountKey));
    } catch (const SecureStore::Unavailable &) {
        // Without a secure store nothing can have been remembered.
    }
}

void SessionContext::setDefaultAccount(bool enabled)
{
    if (!enabled) {
        forgetRememberedAccount();
        return;
    }
    // Nothing is stored and no error is raised here; a caller that must know the outcome can ask
    // defaultAccountEnabled().
    if (!isSignedIn() || mustChangePassword())
        return;
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["id"] = currentUserId();
    // The session row has an extra login_history_id, but stamp() reads only its six named columns,
    // so the result equals that of the freshly loaded row in restoreDefaultAccount().
    entry["stamp"] = stamp(*m_currentUser).toStdString();
    entry["login_history_id"] = m_loginHistoryId;
    try {
        secureStore().write(QString::fromLatin1(kDefaultAccountKey), JsonWriter::text(entry));
    } catch (const SecureStore::Unavailable &) {
        throw StateError(QStringLiteral("This account cannot be remembered: this computer has no secure password "
                                        "store available."));
    }
}

bool SessionContext::defaultAccountEnabled()
{
    try {
        // Tells only that an entry exists. Whether it still matches its account is checked in
        // restoreDefaultAccount().
        return secureStore().read(QString::fromLatin1(kDefaultAccountKey)).has_value();
    } catch (const SecureStore::Unavailable &) {
        return false;
    }
}

bool SessionContext::restoreDefaultAccount(DatabaseHelper &helper)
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
        throw FormatError(QStringLiteral("The remembered account entry is not valid JSON."));
    }

    std::optional<Row> account;
    // The tests run from the outside in, so a value is read only once its type is known. Valid
    // JSON of another shape, such as an array, is not an error: it is refused and forgotten below.
    bool accepted = entry.is_object() && entry.contains("id") && entry["id"].is_number_integer();
    if (accepted) {
        account = UserStore(helper.database()).getAppUserById(entry["id"].get<qint64>());
        // The account must exist, be active, have no password change pending and give the same
        // stamp as when it was remembered. A renamed user or a changed role is enough to fail.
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
        // A missing, negative or non-integer history id becomes 0, and logout then closes no
        // history row.
        historyId = value > 0 ? value : 0;
    }
    // refresh() works from the current user's id and the stored history id, so both must be set
    // before it runs. It then loads the account again and fills in the permissions and company
    // identity.
    m_currentUser = *account;
    m_loginHistoryId = historyId;
    refresh(helper);
    // Asked again rather than assumed, because refresh() signs the user out if the account is gone
    // or inactive by then.
    return isSignedIn();
}

// --- session getters -----------------------------------------------------------

bool SessionContext::isSignedIn() const
{
    return m_currentUser.has_value();
}

std::optional<Row> SessionContext::currentUser() const
{
    return m_currentUser;
}

qint64 SessionContext::currentUserId() const
{
    const std::optional<Row> &user = m_currentUser;
    return user ? Lenient::toInt(user->value(QStringLiteral("id"))) : 0;
}

QString SessionContext::username() const
{
    return rowText(QStringLiteral("username"));
}

QString SessionContext::fullName() const
{
    const QString full = rowText(QStringLiteral("full_name"));
    // An account without a full name is shown by its user name.
    return full.isEmpty() ? username() : full;
}

QString SessionContext::role() const
{
    return rowText(QStringLiteral("role"));
}

QString SessionContext::branchScope() const
{
    // Only a missing scope means every branch: a blank one must not widen a
    // user's access, so it falls to the default branch below.
    if (!m_currentUser || !RowValue::isPresent(*m_currentUser, QStringLiteral("branch_scope")))
        return AllBranches::kName;
    return RowValue::text(*m_currentUser, QStringLiteral("branch_scope"));
}

bool SessionContext::mustChangePassword() const
{
    const std::optional<Row> &user = m_currentUser;
    return user && Lenient::toInt(user->value(QStringLiteral("must_change_password"))) == 1;
}

QSet<QString> SessionContext::permissions() const
{
    return m_permissions;
}

qint64 SessionContext::loginHistoryId() const
{
    return m_loginHistoryId;
}

// --- branches ------------------------------------------------------------------

bool SessionContext::canViewAllBranches() const
{
    return branchScope() == AllBranches::kName;
}

QString SessionContext::defaultBranch() const
{
    const QString scope = branchScope();
    // A scope that names a branch no longer active, or a blank one, falls back to the company's
    // default branch. With active branches North and South, the scope South gives South, and the
    // scope East gives the company default.
    if (scope != AllBranches::kName && m_company.activeBranchNames().contains(scope))
        return scope;
    return m_company.defaultBranch();
}

QStringList SessionContext::allowedBranches(bool includeAll) const
{
    if (canViewAllBranches()) {
        QStringList names = m_company.activeBranchNames();
        // The all-branches entry comes first in the list and is offered only to users whose scope
        // covers every branch; for others includeAll has no effect.
        if (includeAll)
            names.prepend(AllBranches::kName);
        return names;
    }
    return {defaultBranch()};
}

QString SessionContext::normalizeBranch(const QString &branch, bool allowAll) const
{
    // For a user limited to one branch the requested name is ignored, so a branch chosen elsewhere
    // cannot widen what they see.
    if (!canViewAllBranches())
        return defaultBranch();
    if (branch != AllBranches::kName && m_company.activeBranchNames().contains(branch))
        return branch;
    // Reached for the all-branches name and for unknown or inactive names alike, so a caller that
    // passes allowAll must expect an unknown name to turn into every branch.
    return allowAll ? AllBranches::kName : defaultBranch();
}

// --- access ----------------------------------------------------------------------

bool SessionContext::staffAllows() const
{
    // Asked anew on each check and not cached in the session, so the service's current answer
    // counts without a refresh.
    return !m_staffAccess || m_staffAccess->allowsUser(currentUserId());
}

bool SessionContext::canAccess(const QString &permissionKey) const
{
    // When signed out the key set is empty, so the answer is false whatever the staff access says.
    return staffAllows() && m_permissions.contains(permissionKey);
}

bool SessionContext::canAccessLabel(const QString &label) const
{
    // This page is decided by the user's role and has no permission key check, so it must be
    // caught before the label lookup.
    if (label == QLatin1String("Monthly Requirement"))
        return canViewMonthlyRequirement();
    const QString key = AppAccessPolicy::keyForLabel(label);
    // A label that has no key is refused, not let through.
    return !key.isEmpty() && canAccess(key);
}

bool SessionContext::canViewMonthlyRequirement() const
{
    return isSignedIn() && staffAllows() && AppAccessPolicy::canViewMonthlyRequirement(role());
}

bool SessionContext::canManageUsers() const
{
    return isSignedIn() && actor().canManageUsers();
}

bool SessionContext::verifyPassword(const QString &password) const
{
    if (!isSignedIn())
        return false;
    // Checks against the hash and salt loaded with the session row, so a password changed in the
    // database counts only after a refresh.
    return PasswordHasher::verify(rowText(QStringLiteral("password_hash")), password,
                                  rowText(QStringLiteral("password_salt")));
}

Actor SessionContext::actor() const
{
    // A copy of the session as it is now: an actor kept across a refresh or logout goes on
    // carrying the old user and keys.
    Actor who;
    who.userId = currentUserId();
    who.username = username();
    who.role = role();
    who.branchScope = branchScope();
    who.permissions = m_permissions;
    who.accessAllowed = staffAllows();
    return who;
}

QDateTime SessionContext::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// --- hooks -------------------------------------------------------------------------

void SessionContext::setSecureStore(std::shared_ptr<SecureStore> store)
{
    // Passing null is allowed: the next use then creates the keychain store. An entry remembered
    // in the earlier store is not moved over.
    m_secureStore = std::move(store);
}

void SessionContext::setStaffAccess(ManagedStaffAccess *staffAccess)
{
    m_staffAccess = staffAccess;
}

void SessionContext::setSignOutHandler(std::function<void()> handler)
{
    m_signOutHandler = std::move(handler);
}

} // namespace erp
