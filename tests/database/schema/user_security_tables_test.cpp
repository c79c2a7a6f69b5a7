/*
 * Runs CoreSchema::createUserSecurityTables on a database under the test home and checks what it
 * leaves there: four tables with their indexes, and a first administrator with one permission row
 * for each key. The tests call it inside a transaction, and once through plain auto-commit writes,
 * then read the result back over the same connection. Layout is read from SQLite's own catalogue,
 * the seed from the stored rows. Whether the seed runs depends on app_users being empty, so
 * several tests change the rows and call the function again to see what it adds.
 */
#include "database/schema/core_schema.h"
#include "database/sqlite/database.h"
#include "models/users/app_access_policy.h"
#include "models/users/password_hasher.h"
#include "support/test_environment.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace erp {
namespace {

struct ExpectedColumn {
    const char *name;
    const char *type;
    bool notNull;
    // The text of the default as SQL, not its value: a text default keeps its quotes, so Sales is
    // written "'Sales'" and an empty text "''".
    const char *defaultValue; // nullptr: no default
};

// Opens the database but creates no table, so that a test can prepare its own starting state
// first. The half-way failure test needs this: it puts its own permissions table in place before
// the function runs.
class UserSecurityTablesTest : public ::testing::Test {
protected:
    void SetUp() override { m_db = Database::open(test::testHome() + QStringLiteral("/users.db")); }

    // Checks name, type, NOT NULL flag and default of every column, in table order. Keys and
    // constraints are not compared here; the layout test looks for those in the table's statement.
    void expectLayout(const QString &table, const std::vector<ExpectedColumn> &expected)
    {
        const Rows info = m_db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        // A table that does not exist gives no rows and fails here with its name. The assertion
        // leaves only this helper, not the calling test, and keeps info.at() below within range.
        ASSERT_EQ(info.size(), static_cast<qsizetype>(expected.size())) << table.toStdString();
        for (size_t i = 0; i < expected.size(); ++i) {
            const Row &row = info.at(static_cast<qsizetype>(i));
            const ExpectedColumn &column = expected[i];
            SCOPED_TRACE(column.name);
            EXPECT_EQ(row.value(QStringLiteral("name")).toString(), QLatin1String(column.name));
            EXPECT_EQ(row.value(QStringLiteral("type")).toString(), QLatin1String(column.type));
            EXPECT_EQ(row.value(QStringLiteral("notnull")).toLongLong(), column.notNull ? 1 : 0);
            // A column without a default has NULL in dflt_value, which is read as an invalid
            // variant. That differs from a default of empty text, which arrives as two quote
            // characters.
            if (column.defaultValue)
                EXPECT_EQ(row.value(QStringLiteral("dflt_value")).toString(), QLatin1String(column.defaultValue));
            else
                EXPECT_FALSE(row.value(QStringLiteral("dflt_value")).isValid());
        }
    }

    // Gives the CREATE INDEX statement as SQLite stored it. Callers search it for fragments, so
    // spacing counts: "(user_id, allowed)" needs the blank after the comma.
    QString indexSql(const QString &name)
    {
        return m_db->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"), {name})
            .toString();
    }

    qint64 count(const QString &sql) { return m_db->scalar(sql).toLongLong(); }

    std::unique_ptr<Database> m_db;
};

TEST_F(UserSecurityTablesTest, TablesAndIndexesHaveTheirLayout)
{
    m_db->transaction([&](Transaction &txn) { CoreSchema::createUserSecurityTables(txn); });

    // The flag tells whether NOT NULL was declared, so id is expected without it. username,
    // password_hash and password_salt are required and have no default: each insert into this
    // table has to supply them.
    expectLayout(QStringLiteral("app_users"), {
                                                  {"id", "INTEGER", false, nullptr},
                                                  {"staff_id", "INTEGER", false, nullptr},
                                                  {"username", "TEXT", true, nullptr},
                                                  {"full_name", "TEXT", true, "''"},
                                                  {"role", "TEXT", true, "'Sales'"},
                                                  {"branch_scope", "TEXT", true, "'All Branches'"},
                                                  {"password_hash", "TEXT", true, nullptr},
                                                  {"password_salt", "TEXT", true, nullptr},
                                                  {"is_active", "INTEGER", true, "1"},
                                                  {"must_change_password", "INTEGER", true, "0"},
                                                  {"last_login_at", "TEXT", false, nullptr},
                                                  {"created_at", "TEXT", true, "CURRENT_TIMESTAMP"},
                                                  {"updated_at", "TEXT", true, "CURRENT_TIMESTAMP"},
                                              });
    // allowed defaults to 0, so a permission row inserted without a value grants nothing.
    expectLayout(QStringLiteral("app_user_permissions"), {
                                                             {"id", "INTEGER", false, nullptr},
                                                             {"user_id", "INTEGER", true, nullptr},
                                                             {"module_key", "TEXT", true, nullptr},
                                                             {"allowed", "INTEGER", true, "0"},
                                                             {"created_at", "TEXT", true, "CURRENT_TIMESTAMP"},
                                                             {"updated_at", "TEXT", true, "CURRENT_TIMESTAMP"},
                                                         });
    // user_id may be NULL while username, role and branch_scope are texts of the entry's own, so a
    // login entry can stand without a user row. success starts at 0 and has to be set explicitly.
    expectLayout(QStringLiteral("app_login_history"), {
                                                          {"id", "INTEGER", false, nullptr},
                                                          {"user_id", "INTEGER", false, nullptr},
                                                          {"username", "TEXT", true, "''"},
                                                          {"role", "TEXT", true, "''"},
                                                          {"branch_scope", "TEXT", true, "''"},
                                                          {"login_at", "TEXT", true, "CURRENT_TIMESTAMP"},
                                                          {"logout_at", "TEXT", false, nullptr},
                                                          {"success", "INTEGER", true, "0"},
                                                          {"notes", "TEXT", true, "''"},
                                                      });
    // action is the one required column without a default: an audit entry has to say what was
    // done, even when actor and target are unknown.
    expectLayout(QStringLiteral("app_security_audit"), {
                                                           {"id", "INTEGER", false, nullptr},
                                                           {"actor_user_id", "INTEGER", false, nullptr},
                                                           {"actor_username", "TEXT", true, "''"},
                                                           {"action", "TEXT", true, nullptr},
                                                           {"target_user_id", "INTEGER", false, nullptr},
                                                           {"details", "TEXT", true, "''"},
                                                           {"created_at", "TEXT", true, "CURRENT_TIMESTAMP"},
                                                       });

    // The index is on the expression LOWER(username), so names that differ only in case share one
    // index entry.
    EXPECT_TRUE(indexSql(QStringLiteral("idx_app_users_username_nocase")).contains(QStringLiteral("LOWER(username)")));
    EXPECT_TRUE(
        indexSql(QStringLiteral("idx_app_user_permissions_user")).contains(QStringLiteral("(user_id, allowed)")));
    EXPECT_TRUE(indexSql(QStringLiteral("idx_app_login_history_login")).contains(QStringLiteral("(login_at)")));
    // Indexes that SQLite makes by itself for a UNIQUE or PRIMARY KEY constraint have a NULL sql.
    // Leaving them out counts only those made by a CREATE INDEX, and the audit table has none.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                   "AND tbl_name = 'app_security_audit' AND sql IS NOT NULL")),
              0);
    // The UNIQUE pair and the foreign key are part of the table's own statement. The index behind
    // the UNIQUE pair has no statement to search, so the table's text is read instead.
    const QString permissionsSql =
        m_db->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'app_user_permissions'")).toString();
    EXPECT_TRUE(permissionsSql.contains(QStringLiteral("UNIQUE(user_id, module_key)")));
    EXPECT_TRUE(permissionsSql.contains(QStringLiteral("REFERENCES app_users(id) ON DELETE CASCADE")));
}

TEST_F(UserSecurityTablesTest, FirstAdministratorHasNoUsablePassword)
{
    m_db->transaction([&](Transaction &txn) { CoreSchema::createUserSecurityTables(txn); });

    const Rows users = m_db->rawQuery(QStringLiteral("SELECT * FROM app_users"));
    // Stops the test when the seed is missing, because first() needs a row.
    ASSERT_EQ(users.size(), 1);
    const Row &admin = users.first();
    EXPECT_FALSE(admin.value(QStringLiteral("staff_id")).isValid());
    EXPECT_EQ(admin.value(QStringLiteral("username")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(admin.value(QStringLiteral("full_name")).toString(), QStringLiteral("System Administrator"));
    EXPECT_EQ(admin.value(QStringLiteral("role")).toString(), QStringLiteral("MD"));
    EXPECT_EQ(admin.value(QStringLiteral("branch_scope")).toString(), QStringLiteral("All Branches"));
    EXPECT_EQ(admin.value(QStringLiteral("is_active")).toLongLong(), 1);
    // Together with the empty password texts below, this marks an account whose password still has
    // to be chosen.
    EXPECT_EQ(admin.value(QStringLiteral("must_change_password")).toLongLong(), 1);
    EXPECT_FALSE(admin.value(QStringLiteral("last_login_at")).isValid());

    // No built-in password: both texts empty, and nothing typed signs in.
    const QString hash = admin.value(QStringLiteral("password_hash")).toString();
    const QString salt = admin.value(QStringLiteral("password_salt")).toString();
    EXPECT_TRUE(hash.isEmpty());
    EXPECT_TRUE(salt.isEmpty());
    for (const QString &typed : {QString(), QStringLiteral("admin"), QStringLiteral("admin123")})
        EXPECT_FALSE(PasswordHasher::verify(hash, typed, salt));

    // Local ISO time with milliseconds, not SQLite's UTC default.
    static const QRegularExpression localIso(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(\d{3})?$)"));
    // For example 2026-04-01T10:15:30.123 matches, with three or six digits of fraction.
    // CURRENT_TIMESTAMP would give 2026-04-01 10:15:30, which fails on the blank and on the
    // missing fraction.
    const QString createdAt = admin.value(QStringLiteral("created_at")).toString();
    EXPECT_TRUE(localIso.match(createdAt).hasMatch()) << createdAt.toStdString();
    // One time serves the whole seed: both columns of the user and of every permission row hold
    // the same text.
    EXPECT_EQ(admin.value(QStringLiteral("updated_at")).toString(), createdAt);

    // Ordering by id gives the rows as they were inserted, which the comparison with
    // permissionKeys() at the end relies on.
    const Rows permissions = m_db->rawQuery(QStringLiteral("SELECT * FROM app_user_permissions ORDER BY id"));
    // This is the length of AppAccessPolicy::permissionKeys(). A new key changes this number here
    // and in the other tests that count the rows.
    ASSERT_EQ(permissions.size(), 18);
    QStringList keys;
    for (const Row &row : permissions) {
        keys.append(row.value(QStringLiteral("module_key")).toString());
        EXPECT_EQ(row.value(QStringLiteral("user_id")), admin.value(QStringLiteral("id")));
        EXPECT_EQ(row.value(QStringLiteral("allowed")).toLongLong(), 1);
        EXPECT_EQ(row.value(QStringLiteral("created_at")).toString(), createdAt);
        EXPECT_EQ(row.value(QStringLiteral("updated_at")).toString(), createdAt);
    }
    // Compares content and order, so a missing, extra or repeated key fails.
    EXPECT_EQ(keys, AppAccessPolicy::permissionKeys());
}

// A repeated run has to accept the tables it finds and add no second administrator. Each call
// commits on its own, so the next one meets the stored user.
TEST_F(UserSecurityTablesTest, RepeatedRunsSeedOnce)
{
    m_db->transaction([&](Transaction &txn) { CoreSchema::createUserSecurityTables(txn); });
    m_db->transaction([&](Transaction &txn) { CoreSchema::createUserSecurityTables(txn); });
    m_db->transaction([](Transaction &txn) { CoreSchema::createUserSecurityTables(txn); });

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_users")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_user_permissions")), 18);
}

// The seed asks only whether app_users holds a row, not whether that user is active or an
// administrator.
TEST_F(UserSecurityTablesTest, AnyExistingUserStopsTheSeed)
{
    m_db->transaction([&](Transaction &txn) { CoreSchema::createUserSecurityTables(txn); });
    // Replace the administrator by one inactive clerk: still no new admin.
    erp::test::execute(*m_db, QStringLiteral("DELETE FROM app_user_permissions"));
    // The permission rows that point at the administrator are already gone, so this delete does
    // not depend on the cascade.
    erp::test::execute(*m_db, QStringLiteral("DELETE FROM app_users"));
    // Names the three columns that have no default and sets is_active to 0 against its default of
    // 1, since an inactive user is the case most easily overlooked.
    erp::test::insert(*m_db, QStringLiteral("app_users"),
                      {{QStringLiteral("username"), QStringLiteral("clerk")},
                       {QStringLiteral("password_hash"), QString()},
                       {QStringLiteral("password_salt"), QString()},
                       {QStringLiteral("is_active"), 0}});

    m_db->transaction([&](Transaction &txn) { CoreSchema::createUserSecurityTables(txn); });

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_users")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_users WHERE username = 'admin'")), 0);
    // The clerk is given no permissions either: users and permissions are seeded together or not
    // at all.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_user_permissions")), 0);

    // Once the table is empty again the administrator comes back.
    erp::test::execute(*m_db, QStringLiteral("DELETE FROM app_users"));
    m_db->transaction([&](Transaction &txn) { CoreSchema::createUserSecurityTables(txn); });
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_users WHERE username = 'admin'")), 1);
}

TEST_F(UserSecurityTablesTest, UserNamesAndPermissionRowsAreUnique)
{
    m_db->transaction([&](Transaction &txn) { CoreSchema::createUserSecurityTables(txn); });
    // Differs from the seeded admin only in case, so the insert is refused only if names are
    // compared without regard to case.
    const QVariantMap clash = {{QStringLiteral("username"), QStringLiteral("ADMIN")},
                               {QStringLiteral("password_hash"), QString()},
                               {QStringLiteral("password_salt"), QString()}};
    EXPECT_THROW(erp::test::insert(*m_db, QStringLiteral("app_users"), clash), DatabaseError);
    // Relies on the seeded administrator having id 1 and on crm being one of its keys, so the pair
    // is already stored.
    EXPECT_THROW(
        erp::test::insert(*m_db, QStringLiteral("app_user_permissions"),
                          {{QStringLiteral("user_id"), 1}, {QStringLiteral("module_key"), QStringLiteral("crm")}}),
        DatabaseError);
}

// The CHECK refuses only the key loan, so the seed gets as far as the administrator before it
// breaks off. An existing table is left as it is, which is why the constraint is still there when
// the function runs.
TEST_F(UserSecurityTablesTest, SeedIsAllOrNothingOnThePlainDatabase)
{
    // An older permissions table that refuses one key makes the seed fail half way.
    erp::test::execute(*m_db, QStringLiteral("CREATE TABLE app_user_permissions ("
                                             "id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, "
                                             "module_key TEXT NOT NULL CHECK (module_key <> 'loan'), "
                                             "allowed INTEGER NOT NULL DEFAULT 0, created_at TEXT, updated_at TEXT)"));

    // Here no surrounding transaction can undo the work, so the function has to group the user and
    // the permissions itself.
    EXPECT_THROW(
        m_db->writeOutsideTransaction([&](AutoCommitWrites &writes) { CoreSchema::createUserSecurityTables(writes); }),
        DatabaseError);
    // A transaction left open after the exception would take in the later writes of this
    // connection.
    EXPECT_FALSE(m_db->inTransaction());
    // No administrator without its permissions is left behind, so the next run seeds again.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_users")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_user_permissions")), 0);

    // With the table gone the next run creates it anew without the CHECK, and the full seed goes
    // through.
    erp::test::execute(*m_db, QStringLiteral("DROP TABLE app_user_permissions"));
    m_db->transaction([&](Transaction &txn) { CoreSchema::createUserSecurityTables(txn); });
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_users")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_user_permissions WHERE allowed = 1")), 18);
}

} // namespace
} // namespace erp
