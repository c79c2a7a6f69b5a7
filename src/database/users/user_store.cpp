/*
 * Manages the ERP's user accounts: sign-in, module permissions and passwords, with a login history
 * and an audit trail beside them. Sign-in can be split: passwordToCheck() reads the stored hash,
 * checkPassword() does the hashing without the database, and authenticateAppUser() takes that
 * result if the account still has the same hash and salt. Methods given an Actor first check its
 * right to manage users. Saving, activating and setting the first password write their audit row
 * in the same transaction as the change; changing and resetting a password write it as a separate
 * step.
 */
#include "database/users/user_store.h"

#include "models/users/app_access_policy.h"
#include "models/users/password_hasher.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>

namespace erp {

namespace {

const QString kUsers = QStringLiteral("app_users");
const QString kPermissions = QStringLiteral("app_user_permissions");
const QString kLoginHistory = QStringLiteral("app_login_history");
const QString kAudit = QStringLiteral("app_security_audit");
const QString kMd = QStringLiteral("MD");
constexpr int kHistoryLimit = 150;

// Ignores case, as UPPER(role) = 'MD' does in activeMdCount(), so the guards on the last MD and
// the count agree on who is one.
bool isMdRole(const QVariant &role)
{
    return Lenient::toText(role).toUpper() == kMd;
}

// The actor of the audit rows must be allowed to act on other accounts.
void requireUserManager(const Actor &actor)
{
    if (!actor.canManageUsers())
        throw StateError(QStringLiteral("You do not have permission to manage ERP users."));
}

// Takes a SqlExecutor so that it can write through a Transaction or through AutoCommitWrites. The
// caller passes now, which gives the audit row the same time as the change it describes.
void writeAudit(SqlExecutor &db, const QString &action, const QVariant &actorId, const QString &actorName,
                const QVariant &targetId, const QString &details, const QString &now)
{
    db.insert(kAudit, {{QStringLiteral("actor_user_id"), actorId},
                       {QStringLiteral("actor_username"), actorName},
                       {QStringLiteral("action"), action},
                       {QStringLiteral("target_user_id"), targetId},
                       {QStringLiteral("details"), details},
                       {QStringLiteral("created_at"), now}});
}

// For an unknown name, user_id, role and branch_scope are left out and the name is kept as typed.
// For a known account the stored spelling wins, so "ADMIN" typed for "admin" is logged as "admin".
void writeLoginAttempt(SqlExecutor &db, const std::optional<Row> &account, const QString &typedName, bool success,
                       const QString &notes, const QString &now)
{
    Row row{{QStringLiteral("login_at"), now},
            {QStringLiteral("success"), success ? 1 : 0},
            {QStringLiteral("notes"), notes}};
    if (!account) {
        row.insert(QStringLiteral("username"), typedName);
    } else {
        const QString stored = RowValue::text(*account, QStringLiteral("username"));
        row.insert(QStringLiteral("user_id"), account->value(QStringLiteral("id")));
        row.insert(QStringLiteral("username"), stored.isEmpty() ? typedName : stored);
        row.insert(QStringLiteral("role"), RowValue::text(*account, QStringLiteral("role")));
        row.insert(QStringLiteral("branch_scope"), RowValue::text(*account, QStringLiteral("branch_scope")));
    }
    db.insert(kLoginHistory, row);
}

// Counts inside the caller's transaction and includes the account about to change, so the guards
// want at least 2 before one may go.
qint64 activeMdCount(Transaction &txn)
{
    return txn.scalar(QStringLiteral("SELECT COUNT(*) FROM app_users WHERE is_active = 1 AND UPPER(role) = 'MD'"))
        .toLongLong();
}

// One row per known module key in the fixed order, allowed or not; keys
// outside the 18 are not stored.
void replaceAppUserPermissions(Transaction &txn, qint64 userId, const QSet<QString> &keys, const QString &now)
{
    for (const QString &key : AppAccessPolicy::permissionKeys()) {
        // A key missing from the set is written with allowed 0, which takes back an earlier grant.
        // This is why readers of the table filter on allowed = 1 instead of testing that a row
        // exists.
        txn.insert(kPermissions,
                   {{QStringLiteral("user_id"), userId},
                    {QStringLiteral("module_key"), key},
                    {QStringLiteral("allowed"), keys.contains(key) ? 1 : 0},
                    {QStringLiteral("created_at"), now},
                    {QStringLiteral("updated_at"), now}},
                   ConflictAlgorithm::Replace);
    }
}

// Only an MD may hand out the MD role or the two keys that manage accounts
// and data; anyone else holding "user_management" could otherwise make
// themselves (or a friend) an administrator. Keeping what the user already
// has is not giving. The actor's role is read here, in the save's
// transaction, not taken from the session.
void refuseEscalation(Transaction &txn, const Actor &actor, const std::optional<Row> &existing, const QString &role,
                      const QSet<QString> &keys)
{
    // An actor who is gone or inactive gives no row and is treated as not being an MD.
    const std::optional<Row> actorRow = RowValue::first(txn.rawQuery(
        QStringLiteral("SELECT role FROM app_users WHERE id = ? AND is_active = 1 LIMIT 1"), {actor.userId}));
    if (actorRow && isMdRole(actorRow->value(QStringLiteral("role"))))
        return;
    const bool wasMd = existing && isMdRole(existing->value(QStringLiteral("role")));
    // For a new account this stays empty, so either key counts as given. It must be read before
    // replaceAppUserPermissions() runs, or new keys would look as if they had been held all along.
    QSet<QString> held;
    if (existing) {
        const Rows rows = txn.rawQuery(
            QStringLiteral("SELECT module_key FROM app_user_permissions WHERE user_id = ? AND allowed = 1"),
            {existing->value(QStringLiteral("id"))});
        for (const Row &row : rows)
            held.insert(RowValue::text(row, QStringLiteral("module_key")));
    }
    // A user who holds user_management may be saved with it again, but adding data_management is a
    // new key and is refused. Saving an MD as MD again does not count as giving the role.
    const bool givesMd = role.toUpper() == kMd && !wasMd;
    bool givesKey = false;
    for (const QString &key : {QStringLiteral("user_management"), QStringLiteral("data_management")})
        givesKey = givesKey || (keys.contains(key) && !held.contains(key));
    if (givesMd || givesKey)
        throw StateError(
            QStringLiteral("Only an MD user can give the MD role or User Management / Data Management access."));
}

// Compares in lower case with Qt, which also folds letters outside ASCII; SQLite's built-in
// LOWER() folds only A to Z.
bool isActiveBranch(const SqlReader &db, const QString &branch)
{
    const QString wanted = branch.toLower();
    const Rows rows = db.rawQuery(QStringLiteral("SELECT branch_name FROM company_branches WHERE is_active = 1"));
    return std::any_of(rows.cbegin(), rows.cend(), [&wanted](const Row &row) {
        return RowValue::text(row, QStringLiteral("branch_name")).toLower() == wanted;
    });
}

} // namespace

// Reads what checkPassword() needs and writes nothing, not even a login attempt. An unknown or
// inactive account gives nullopt; authenticateAppUser() looks the account up again and logs that
// case.
std::optional<UserStore::PasswordCheck> UserStore::passwordToCheck(const QString &username)
{
    const std::optional<Row> account = RowValue::first(
        m_db.rawQuery(QStringLiteral("SELECT id, is_active, password_hash, password_salt FROM app_users "
                                     "WHERE LOWER(username) = LOWER(?) LIMIT 1"),
                      {username.trimmed()}));
    if (!account || account->value(QStringLiteral("is_active")).toLongLong() != 1)
        return std::nullopt;
    PasswordCheck check;
    check.userId = account->value(QStringLiteral("id")).toLongLong();
    check.storedHash = RowValue::text(*account, QStringLiteral("password_hash"));
    check.storedSalt = RowValue::text(*account, QStringLiteral("password_salt"));
    return check;
}

// Works on its arguments without the database, so it can run before the sign-in transaction opens.
// newSalt and newHash are filled only when the password is right and the stored hash needs
// renewing; an empty newHash tells authenticateAppUser() to keep the old one. The checked flag is
// set last and marks the result as usable.
void UserStore::checkPassword(PasswordCheck &check, const QString &password)
{
    check.matches = PasswordHasher::verify(check.storedHash, password, check.storedSalt);
    // The password is known right now, so an old-format hash is replaced
    // by the current form without asking the user for anything.
    if (check.matches && PasswordHasher::needsRehash(check.storedHash)) {
        check.newSalt = PasswordHasher::generateSalt();
        check.newHash = PasswordHasher::hash(password, check.newSalt);
    }
    check.checked = true;
}

// Each outcome handled here writes one login history row. Failures return nullopt rather than
// throw, so the transaction holding the attempt ends normally. A result passed in ahead must have
// been worked out from this same password, because only the account id, hash and salt are
// compared.
std::optional<Row> UserStore::authenticateAppUser(const QString &username, const QString &password,
                                                  const std::optional<PasswordCheck> &ahead)
{
    Database &db = m_db;
    const QString typed = username.trimmed();
    return db.transaction([&](Transaction &txn) -> std::optional<Row> {
        const QString now = Timestamp::now();
        const std::optional<Row> account = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT * FROM app_users WHERE LOWER(username) = LOWER(?) LIMIT 1"), {typed}));
        if (!account) {
            writeLoginAttempt(txn, account, typed, false, QStringLiteral("Unknown username"), now);
            return std::nullopt;
        }
        if (account->value(QStringLiteral("is_active")).toLongLong() != 1) {
            writeLoginAttempt(txn, account, typed, false, QStringLiteral("User account is inactive"), now);
            return std::nullopt;
        }
        PasswordCheck check;
        check.userId = account->value(QStringLiteral("id")).toLongLong();
        check.storedHash = RowValue::text(*account, QStringLiteral("password_hash"));
        check.storedSalt = RowValue::text(*account, QStringLiteral("password_salt"));
        // A password changed since the check ahead was worked out is checked again.
        if (ahead && ahead->checked && ahead->userId == check.userId && ahead->storedHash == check.storedHash &&
            ahead->storedSalt == check.storedSalt)
            check = *ahead;
        else
            checkPassword(check, password);
        if (!check.matches) {
            writeLoginAttempt(txn, account, typed, false, QStringLiteral("Invalid password"), now);
            return std::nullopt;
        }

        // The same changes go into the table and into this copy, so the caller sees the new login
        // time and hash without a second read.
        Row signedIn = *account;
        Row changes{{QStringLiteral("last_login_at"), now}, {QStringLiteral("updated_at"), now}};
        if (!check.newHash.isEmpty()) {
            changes.insert(QStringLiteral("password_salt"), check.newSalt);
            changes.insert(QStringLiteral("password_hash"), check.newHash);
        }
        txn.update(kUsers, changes, QStringLiteral("id = ?"), {account->value(QStringLiteral("id"))});
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            signedIn.insert(it.key(), it.value());
        writeLoginAttempt(txn, account, typed, true, QStringLiteral("Login successful"), now);
        // Must be read straight after writeLoginAttempt(), whose insert is then the last one;
        // another insert in between would give a wrong id. endAppUserSession() takes this id to
        // close the session.
        signedIn.insert(QStringLiteral("login_history_id"), txn.lastInsertRowId());
        return signedIn;
    });
}

void UserStore::endAppUserSession(qint64 loginHistoryId)
{
    // An id of 0 or below stands for no session and is ignored.
    if (loginHistoryId <= 0)
        return;
    m_db.transaction([&](Transaction &txn) {
        // Only a successful login that is still open is closed, so a second call keeps the first
        // logout time and a failed attempt gets none.
        txn.rawUpdate(QStringLiteral("UPDATE app_login_history SET logout_at = ? "
                                     "WHERE id = ? AND success = 1 AND logout_at IS NULL"),
                      {Timestamp::now(), loginHistoryId});
    });
}

// An unknown user and a user without grants both give an empty set.
QSet<QString> UserStore::getAppUserPermissions(qint64 userId)
{
    const Rows rows = m_db.rawQuery(
        QStringLiteral("SELECT module_key FROM app_user_permissions WHERE user_id = ? AND allowed = 1"), {userId});
    QSet<QString> keys;
    for (const Row &row : rows) {
        const QString key = RowValue::text(row, QStringLiteral("module_key"));
        if (!key.isEmpty())
            keys.insert(key);
    }
    return keys;
}

// Inactive accounts are returned as well, so a caller that cares has to look at is_active.
std::optional<Row> UserStore::getAppUserById(qint64 userId)
{
    return RowValue::first(m_db.rawQuery(QStringLiteral("SELECT * FROM app_users WHERE id = ? LIMIT 1"), {userId}));
}

Rows UserStore::getAppUsers(const Actor &actor)
{
    requireUserManager(actor);
    // permission_count has to test allowed = 1, because refused keys have rows too. The id order
    // matters as the last tie-break of the sort below.
    Rows users = m_db.rawQuery(QStringLiteral("SELECT u.*, (SELECT COUNT(*) FROM app_user_permissions p "
                                              "WHERE p.user_id = u.id AND p.allowed = 1) AS permission_count "
                                              "FROM app_users u ORDER BY u.id"));
    // MD accounts come first, then full name, then username, both ignoring case. The sort is
    // stable, so rows equal in all three keep their id order. Each step returns only on a
    // difference, which gives the strict ordering that std::stable_sort needs.
    std::stable_sort(users.begin(), users.end(), [](const Row &a, const Row &b) {
        const bool aMd = RowValue::text(a, QStringLiteral("role")) == kMd;
        const bool bMd = RowValue::text(b, QStringLiteral("role")) == kMd;
        if (aMd != bMd)
            return aMd;
        const int byName = RowValue::text(a, QStringLiteral("full_name"))
                               .toLower()
                               .compare(RowValue::text(b, QStringLiteral("full_name")).toLower());
        if (byName != 0)
            return byName < 0;
        return RowValue::text(a, QStringLiteral("username")).toLower() <
               RowValue::text(b, QStringLiteral("username")).toLower();
    });
    return users;
}

// Newest first by id and cut at kHistoryLimit, so a long history gives its latest 150 rows.
Rows UserStore::getAppLoginHistory(const Actor &actor)
{
    requireUserManager(actor);
    return m_db.rawQuery(QStringLiteral("SELECT * FROM app_login_history ORDER BY id DESC LIMIT ?"), {kHistoryLimit});
}

Rows UserStore::getAppSecurityAudit(const Actor &actor)
{
    requireUserManager(actor);
    return m_db.rawQuery(QStringLiteral("SELECT * FROM app_security_audit ORDER BY id DESC LIMIT ?"), {kHistoryLimit});
}

// Opens a transaction of its own. A caller already inside one should use the overload that takes
// it.
void UserStore::recordAppSecurityAudit(const QString &action, qint64 actorUserId, const QString &actorUsername,
                                       const QString &details)
{
    m_db.transaction(
        [&](Transaction &txn) { recordAppSecurityAudit(txn, action, actorUserId, actorUsername, details); });
}

// Joins the caller's transaction, so the audit row belongs to the same unit as the work it
// describes. target_user_id is stored as null.
void UserStore::recordAppSecurityAudit(Transaction &txn, const QString &action, qint64 actorUserId,
                                       const QString &actorUsername, const QString &details)
{
    writeAudit(txn, action, actorUserId, actorUsername, QVariant(), details, Timestamp::now());
}

// Asks for no Actor: knowing the current password is what permits the change. An inactive account
// is refused, and nothing is written until the length, account and password checks have passed.
void UserStore::changeAppUserPassword(qint64 userId, const QString &currentPassword, const QString &newPassword)
{
    if (newPassword.size() < 4)
        throw ArgumentError(QStringLiteral("New password must contain at least 4 characters."));
    Database &db = m_db;
    const std::optional<Row> account = RowValue::first(
        db.rawQuery(QStringLiteral("SELECT * FROM app_users WHERE id = ? AND is_active = 1 LIMIT 1"), {userId}));
    if (!account)
        throw StateError(QStringLiteral("Active user account was not found."));
    if (!PasswordHasher::verify(RowValue::text(*account, QStringLiteral("password_hash")), currentPassword,
                                RowValue::text(*account, QStringLiteral("password_salt"))))
        throw ArgumentError(QStringLiteral("Current password is incorrect."));

    const QString now = Timestamp::now();
    // Each new password gets a new salt. It is stored in the same update as the hash, since
    // verify() needs the two together.
    const QString salt = PasswordHasher::generateSalt();
    // Two steps on purpose: the new password stands even when the audit row fails.
    db.writeOutsideTransaction([&](AutoCommitWrites &writes) {
        writes.update(kUsers,
                      {{QStringLiteral("password_salt"), salt},
                       {QStringLiteral("password_hash"), PasswordHasher::hash(newPassword, salt)},
                       {QStringLiteral("must_change_password"), 0},
                       {QStringLiteral("updated_at"), now}},
                      QStringLiteral("id = ?"), {userId});
        writeAudit(writes, QStringLiteral("CHANGE_PASSWORD"), userId,
                   RowValue::text(*account, QStringLiteral("username")), userId,
                   QStringLiteral("User changed own password"), now);
    });
}

// Unlike the own-password change, this does not ask for the old password and sets
// must_change_password to 1, which changeAppUserPassword() clears again. The update goes by id
// alone, so it reaches inactive accounts too.
void UserStore::resetAppUserPassword(const Actor &actor, const QString &newPassword, qint64 userId)
{
    requireUserManager(actor);
    if (newPassword.size() < 4)
        throw ArgumentError(QStringLiteral("Password must contain at least 4 characters."));
    Database &db = m_db;
    const QString now = Timestamp::now();
    const QString salt = PasswordHasher::generateSalt();
    // Two steps, as in the own-password change.
    db.writeOutsideTransaction([&](AutoCommitWrites &writes) {
        const int changed = writes.update(kUsers,
                                          {{QStringLiteral("password_salt"), salt},
                                           {QStringLiteral("password_hash"), PasswordHasher::hash(newPassword, salt)},
                                           {QStringLiteral("must_change_password"), 1},
                                           {QStringLiteral("updated_at"), now}},
                                          QStringLiteral("id = ?"), {userId});
        // Thrown before the audit step, so an unknown id leaves no RESET_PASSWORD row.
        if (changed == 0)
            throw StateError(QStringLiteral("User account was not found."));
        writeAudit(writes, QStringLiteral("RESET_PASSWORD"), actor.userId, actor.username, userId,
                   QStringLiteral("Password reset by authorized user"), now);
    });
}

// Returns the number of rows updated. The lookup, the MD count and the update share one
// transaction, so the guard judges the state that is about to change.
int UserStore::setAppUserActive(const Actor &actor, bool active, qint64 userId)
{
    requireUserManager(actor);
    return m_db.transaction([&](Transaction &txn) {
        const std::optional<Row> account =
            RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM app_users WHERE id = ? LIMIT 1"), {userId}));
        if (!account)
            throw StateError(QStringLiteral("User account was not found."));
        // Only turning off an active MD needs the count. With two active MDs it is 2 and one may
        // go; with one it is 1 and the call throws. An MD who is already inactive is not in the
        // count and passes.
        if (!active && account->value(QStringLiteral("is_active")).toLongLong() == 1 &&
            isMdRole(account->value(QStringLiteral("role"))) && activeMdCount(txn) < 2)
            throw StateError(QStringLiteral("The last active MD user cannot be deactivated."));
        const QString now = Timestamp::now();
        const int changed =
            txn.update(kUsers, {{QStringLiteral("is_active"), active ? 1 : 0}, {QStringLiteral("updated_at"), now}},
                       QStringLiteral("id = ?"), {userId});
        if (changed > 0) {
            writeAudit(txn, active ? QStringLiteral("ACTIVATE_USER") : QStringLiteral("DEACTIVATE_USER"), actor.userId,
                       actor.username, userId, RowValue::text(*account, QStringLiteral("username")), now);
        }
        return changed;
    });
}

// Creates an account when userId is missing or below 1 and otherwise edits that one, returning its
// id. The input is checked before the transaction opens; the checks against other accounts and the
// stored role run inside it, next to the writes.
qint64 UserStore::saveAppUser(const Actor &actor, std::optional<qint64> userId, const QString &username,
                              const QString &fullName, const QString &role, const QString &branchScope,
                              const std::optional<QString> &password, const QSet<QString> &permissionKeys)
{
    requireUserManager(actor);
    const QString name = username.trimmed();
    const QString full = fullName.trimmed();
    const QString userRole = role.trimmed();
    const QString branch = branchScope.trimmed();
    const bool creating = !userId || *userId < 1;
    const bool hasPassword = password && !password->isEmpty();

    if (name.size() < 3)
        throw ArgumentError(QStringLiteral("Username must contain at least 3 characters."));
    if (full.isEmpty())
        throw ArgumentError(QStringLiteral("User Full Name is required."));
    if (!AppAccessPolicy::isValidRole(userRole))
        throw ArgumentError(QStringLiteral("Select a valid user role."));
    if (branch.isEmpty())
        throw ArgumentError(QStringLiteral("Select a valid branch access."));
    // A new account must have a password. On an edit, a missing or empty one means keep the
    // present password, and only a non-empty one has to reach 4 characters.
    if (creating && (!password || password->size() < 4))
        throw ArgumentError(QStringLiteral("New user password must contain at least 4 characters."));
    if (hasPassword && password->size() < 4)
        throw ArgumentError(QStringLiteral("Password must contain at least 4 characters."));
    Database &db = m_db;
    // The all-branches value skips the lookup; any other name must match an active branch.
    if (branch != AllBranches::kName && !isActiveBranch(db, branch))
        throw ArgumentError(QStringLiteral("Select a valid active branch access."));

    return db.transaction([&](Transaction &txn) -> qint64 {
        const QString now = Timestamp::now();
        // The account's own row is left out of the search, so account 5 can be saved under its
        // present name. For a new account the 0 leaves out none, as ids below 1 stand for new ones
        // here.
        const qint64 otherId = creating ? 0 : *userId;
        const QVariant clash =
            txn.scalar(QStringLiteral("SELECT id FROM app_users WHERE LOWER(username) = LOWER(?) AND id <> ? LIMIT 1"),
                       {name, otherId});
        if (clash.isValid() && !clash.isNull())
            throw StateError(QStringLiteral("This username is already in use."));

        // These columns are written on create and on edit alike; staff_id becomes null each time.
        Row values{{QStringLiteral("staff_id"), QVariant()}, {QStringLiteral("username"), name},
                   {QStringLiteral("full_name"), full},      {QStringLiteral("role"), userRole},
                   {QStringLiteral("branch_scope"), branch}, {QStringLiteral("updated_at"), now}};
        // Without a password, the hash, salt and must_change_password are not among the values, so
        // an edit leaves all three as they are.
        if (hasPassword) {
            const QString salt = PasswordHasher::generateSalt();
            values.insert(QStringLiteral("password_salt"), salt);
            values.insert(QStringLiteral("password_hash"), PasswordHasher::hash(*password, salt));
            values.insert(QStringLiteral("must_change_password"), 0);
        }

        std::optional<Row> existing;
        if (!creating)
            existing = RowValue::first(
                txn.rawQuery(QStringLiteral("SELECT * FROM app_users WHERE id = ? LIMIT 1"), {*userId}));
        // Has to come before the writes, because it compares the request with the role and
        // permissions stored so far.
        refuseEscalation(txn, actor, existing, userRole, permissionKeys);

        qint64 id = 0;
        if (creating) {
            values.insert(QStringLiteral("is_active"), 1);
            values.insert(QStringLiteral("created_at"), now);
            id = txn.insert(kUsers, values);
        } else {
            id = *userId;
            // refuseEscalation() has already treated a missing account like a new one, so an id
            // that matches nothing is caught here, before any write.
            if (!existing)
                throw StateError(QStringLiteral("User account was not found."));
            // Counterpart of the guard in setAppUserActive(): the last active MD may not be moved
            // to another role. An inactive MD may, since the count does not include it.
            if (existing->value(QStringLiteral("is_active")).toLongLong() == 1 &&
                isMdRole(existing->value(QStringLiteral("role"))) && userRole.toUpper() != kMd &&
                activeMdCount(txn) < 2)
                throw StateError(QStringLiteral("At least one active MD user must remain."));
            txn.update(kUsers, values, QStringLiteral("id = ?"), {id});
        }

        // The caller's set is widened before it is stored. For a non-MD, {data_management} becomes
        // {data_management, dashboard, settings}; an MD gets both management keys whatever was
        // passed in.
        QSet<QString> keys = permissionKeys;
        keys.insert(QStringLiteral("dashboard"));
        if (keys.contains(QStringLiteral("data_management")))
            keys.insert(QStringLiteral("settings"));
        if (userRole == kMd) {
            keys.insert(QStringLiteral("user_management"));
            keys.insert(QStringLiteral("data_management"));
        }
        // Needs the final id, which a new account has only after its insert. Known keys outside
        // the set are written as not allowed, so an edit replaces the former grants instead of
        // adding to them.
        replaceAppUserPermissions(txn, id, keys, now);

        writeAudit(txn, creating ? QStringLiteral("CREATE_USER") : QStringLiteral("UPDATE_USER"), actor.userId,
                   actor.username, id,
                   QStringLiteral("username=") + name + QStringLiteral("; role=") + userRole +
                       QStringLiteral("; branch=") + branch,
                   now);
        return id;
    });
}

// Takes no Actor, because it is for the time before anyone can sign in; the checks inside stand in
// for that permission. Once one account has a password the count is at least 1, and each later
// call throws, for other accounts too.
void UserStore::setInitialAppUserPassword(qint64 userId, const QString &password)
{
    if (password.size() < 4)
        throw ArgumentError(QStringLiteral("Password must contain at least 4 characters."));
    m_db.transaction([&](Transaction &txn) {
        const std::optional<Row> account =
            RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM app_users WHERE id = ? LIMIT 1"), {userId}));
        if (!account)
            throw StateError(QStringLiteral("User account was not found."));
        // Gives the closer message for the chosen account; the count below would refuse the call
        // as well.
        if (!RowValue::text(*account, QStringLiteral("password_hash")).isEmpty())
            throw StateError(QStringLiteral("This account already has a password."));
        // Only the very first password may be set this way: once anyone can
        // sign in, accounts get passwords through user management.
        if (txn.scalar(QStringLiteral("SELECT COUNT(*) FROM app_users WHERE COALESCE(password_hash, '') <> ''"))
                .toLongLong() != 0)
            throw StateError(QStringLiteral("An ERP user already has a password. Sign in with that account."));
        const QString now = Timestamp::now();
        const QString salt = PasswordHasher::generateSalt();
        txn.update(kUsers,
                   {{QStringLiteral("password_salt"), salt},
                    {QStringLiteral("password_hash"), PasswordHasher::hash(password, salt)},
                    // The installer has just chosen this password; asking to
                    // change it again at once would only teach a second one.
                    {QStringLiteral("must_change_password"), 0},
                    {QStringLiteral("updated_at"), now}},
                   QStringLiteral("id = ?"), {userId});
        // The actor is left blank, as no one has signed in yet; the account itself is recorded as
        // the target.
        writeAudit(txn, QStringLiteral("SET_INITIAL_PASSWORD"), QVariant(), QString(), userId,
                   QStringLiteral("Initial password set"), now);
    });
}

// Finds the account that setInitialAppUserPassword() can be called for: the active MD with the
// lowest id, as long as no account has a password. Otherwise, or when there is no active MD, it
// gives nullopt. COALESCE makes a null hash and an empty one both mean no password. The row holds
// only id and username.
std::optional<Row> UserStore::pendingFirstRunAdministrator()
{
    Database &db = m_db;
    const qint64 withPassword =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM app_users WHERE COALESCE(password_hash, '') <> ''"))
            .toLongLong();
    if (withPassword != 0)
        return std::nullopt;
    return RowValue::first(db.rawQuery(QStringLiteral("SELECT id, username FROM app_users "
                                                      "WHERE is_active = 1 AND UPPER(role) = 'MD' "
                                                      "AND COALESCE(password_hash, '') = '' ORDER BY id LIMIT 1")));
}

} // namespace erp
