/*
 * Sets up the SQLite tables for user accounts, per-module permissions, login history and the
 * security audit, then seeds a first administrator when there is no account yet. Permission rows
 * hang on accounts through user_id, while the history and audit tables keep their own copies of
 * names. Every statement is guarded by IF NOT EXISTS and the seed by a row count, so setup can be
 * run again on a filled database. A separate step gives a module to the existing users whose role
 * is MD, and depends on the unique key of the permissions table created here.
 */
#include "database/schema/core_schema.h"

#include "database/sqlite/database.h"
#include "models/users/app_access_policy.h"
#include "utils/all_branches.h"
#include "utils/timestamp.h"

namespace erp {

namespace {

// The first administrator is created without a password: an empty salt and
// hash never verify, so nobody can sign in as "admin" until the first-run
// flow has set a password of the installer's choosing.
void seedFirstAdministrator(SqlExecutor &db)
{
    // Any row counts, an inactive user included, so the seed runs only while the table is wholly
    // empty. If every user were deleted, the next run would create "admin" again.
    const qint64 count = db.scalar(QStringLiteral("SELECT COUNT(*) AS count FROM app_users")).toLongLong();
    if (count != 0)
        return;

    const QString now = Timestamp::now();
    // The returned row id links the permission rows below to this user, so this insert has to come
    // first.
    const qint64 userId = db.insert(QStringLiteral("app_users"),
                                    {
                                        {QStringLiteral("staff_id"), QVariant()},
                                        {QStringLiteral("username"), QStringLiteral("admin")},
                                        {QStringLiteral("full_name"), QStringLiteral("System Administrator")},
                                        {QStringLiteral("role"), QStringLiteral("MD")},
                                        {QStringLiteral("branch_scope"), AllBranches::kName},
                                        {QStringLiteral("password_salt"), QString()},
                                        {QStringLiteral("password_hash"), QString()},
                                        {QStringLiteral("is_active"), 1},
                                        {QStringLiteral("must_change_password"), 1},
                                        {QStringLiteral("created_at"), now},
                                        {QStringLiteral("updated_at"), now},
                                    });
    // Each default key of the role gets its own row with allowed = 1. Sharing `now` with the user
    // row gives the whole seed one timestamp.
    for (const QString &key : AppAccessPolicy::orderedDefaultsForRole(QStringLiteral("MD"))) {
        db.insert(QStringLiteral("app_user_permissions"), {
                                                              {QStringLiteral("user_id"), userId},
                                                              {QStringLiteral("module_key"), key},
                                                              {QStringLiteral("allowed"), 1},
                                                              {QStringLiteral("created_at"), now},
                                                              {QStringLiteral("updated_at"), now},
                                                          });
    }
}

} // namespace

// IF NOT EXISTS leaves an existing table as it is. A column added to one of these statements
// therefore reaches new databases only; older ones need an ALTER TABLE as well.
void CoreSchema::createUserSecurityTables(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS app_users ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "staff_id INTEGER, "
                              "username TEXT NOT NULL, "
                              "full_name TEXT NOT NULL DEFAULT '', "
                              "role TEXT NOT NULL DEFAULT 'Sales', "
                              "branch_scope TEXT NOT NULL DEFAULT 'All Branches', "
                              "password_hash TEXT NOT NULL, "
                              "password_salt TEXT NOT NULL, "
                              "is_active INTEGER NOT NULL DEFAULT 1, "
                              "must_change_password INTEGER NOT NULL DEFAULT 0, "
                              "last_login_at TEXT, "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
    // The username column has no UNIQUE of its own; this index supplies the rule and ignores case,
    // so "Admin" is refused once "admin" exists. SQLite's built-in LOWER folds ASCII letters only.
    // A lookup must compare LOWER(username) to use the index.
    db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_app_users_username_nocase "
                              "ON app_users(LOWER(username))"));

    // UNIQUE(user_id, module_key) allows one row per user and module, and is the conflict that
    // grantModuleToMdUsers replaces on. The cascade removes a deleted user's rows only on
    // connections where SQLite's foreign key enforcement is switched on.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS app_user_permissions ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "user_id INTEGER NOT NULL, "
                              "module_key TEXT NOT NULL, "
                              "allowed INTEGER NOT NULL DEFAULT 0, "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "UNIQUE(user_id, module_key), "
                              "FOREIGN KEY(user_id) REFERENCES app_users(id) ON DELETE CASCADE)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_app_user_permissions_user "
                              "ON app_user_permissions(user_id, allowed)"));

    // There is deliberately no foreign key here: username, role and branch are copied into the
    // row, so an entry stays readable after its user is changed or deleted. user_id may be NULL,
    // which leaves room for an entry that matches no account.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS app_login_history ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "user_id INTEGER, "
                              "username TEXT NOT NULL DEFAULT '', "
                              "role TEXT NOT NULL DEFAULT '', "
                              "branch_scope TEXT NOT NULL DEFAULT '', "
                              "login_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "logout_at TEXT, "
                              "success INTEGER NOT NULL DEFAULT 0, "
                              "notes TEXT NOT NULL DEFAULT '')"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_app_login_history_login "
                              "ON app_login_history(login_at)"));

    // Actor and target are plain ids without foreign keys, so deleting a user neither removes an
    // entry nor is blocked by one.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS app_security_audit ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "actor_user_id INTEGER, "
                              "actor_username TEXT NOT NULL DEFAULT '', "
                              "action TEXT NOT NULL, "
                              "target_user_id INTEGER, "
                              "details TEXT NOT NULL DEFAULT '', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));

    // The user and its permission rows go in together: an administrator left
    // without its rows would never be reseeded, since app_users is no longer
    // empty. A savepoint keeps the pair whole inside a caller's transaction
    // and outside one alike.
    const QString savepoint = QStringLiteral("seed_first_administrator");
    db.execute(QStringLiteral("SAVEPOINT ") + savepoint);
    try {
        seedFirstAdministrator(db);
    } catch (...) {
        // ROLLBACK TO undoes the inserts but leaves the savepoint open, so the RELEASE after it is
        // needed too. Without it, a call made outside a transaction would leave one open on the
        // connection.
        db.execute(QStringLiteral("ROLLBACK TO ") + savepoint);
        db.execute(QStringLiteral("RELEASE ") + savepoint);
        throw;
    }
    // When the savepoint is outermost this commits the seed. Inside a caller's transaction it only
    // merges the rows into it, and the caller can still roll them back.
    db.execute(QStringLiteral("RELEASE ") + savepoint);
}

void CoreSchema::grantModuleToMdUsers(SqlExecutor &db, const QString &moduleKey)
{
    const QString now = Timestamp::now();
    // The role is matched in any letter case, so "md" counts as well. is_active is not looked at:
    // inactive MD users receive the module too.
    const Rows users = db.rawQuery(QStringLiteral("SELECT id FROM app_users WHERE UPPER(role) = 'MD' AND id >= 1"));
    for (const Row &user : users) {
        // Replacing on (user_id, module_key) turns an existing row with allowed = 0 into 1, so
        // calling this again overrides a module that was switched off for an MD user. The replaced
        // row also takes a new created_at.
        db.insert(QStringLiteral("app_user_permissions"),
                  {{QStringLiteral("user_id"), user.value(QStringLiteral("id"))},
                   {QStringLiteral("module_key"), moduleKey},
                   {QStringLiteral("allowed"), 1},
                   {QStringLiteral("created_at"), now},
                   {QStringLiteral("updated_at"), now}},
                  ConflictAlgorithm::Replace);
    }
}

} // namespace erp
