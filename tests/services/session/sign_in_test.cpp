/*
 * Runs sign-in, password upgrade, sign-out and first password setup against a database, then reads
 * the rows they leave in app_users, app_login_history and app_security_audit. A test usually
 * writes an account with a chosen hash and salt, drives the session or the user service behind it,
 * and compares the stored rows with the answer it got. The history row ties the steps together: an
 * attempt creates it, a successful login hands its id to the session, and signing out stamps
 * logout_at on it. Order matters within a test, because the newest history row is taken to belong
 * to the call just made.
 */
#include "models/users/password_hasher.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"

namespace erp::test {
namespace {

class SignInTest : public SessionFixture {
protected:
    // Picks the newest row by id rather than by login_at, so attempts that share a timestamp still
    // come out in the order they were made. Call it right after the attempt being checked, because
    // the next attempt, refused or not, becomes the last row.
    Row lastHistory()
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM app_login_history ORDER BY id DESC LIMIT 1")).value(0);
    }
    qint64 historyCount() { return count(QStringLiteral("SELECT COUNT(*) FROM app_login_history")); }

    // A user written straight into the table, as an older build or backup left it.
    qint64 insertUser(const QString &username, const QString &hash, const QString &salt, int active = 1)
    {
        // Nothing is hashed here: hash and salt go in as given, so the caller must pass the same
        // salt the hash was made with or no password will match. That also lets a test store a
        // legacy hash. The result is the id of the new account.
        return erp::test::insert(*db, QStringLiteral("app_users"),
                                 {{QStringLiteral("username"), username},
                                  {QStringLiteral("full_name"), QStringLiteral("Kavya R")},
                                  {QStringLiteral("role"), QStringLiteral("Sales")},
                                  {QStringLiteral("branch_scope"), QStringLiteral("All Branches")},
                                  {QStringLiteral("password_hash"), hash},
                                  {QStringLiteral("password_salt"), salt},
                                  {QStringLiteral("is_active"), active}});
    }
};

TEST_F(SignInTest, RefusedAttemptsAreRecordedWithTheirReason)
{
    const QString salt = PasswordHasher::generateSalt();
    const qint64 kavya =
        insertUser(QStringLiteral("kavya"), PasswordHasher::hash(QStringLiteral("secret"), salt), salt);
    const qint64 ravi =
        insertUser(QStringLiteral("ravi"), PasswordHasher::hash(QStringLiteral("secret"), salt), salt, 0);

    // One refused attempt and the history row it must leave. historyName is the trimmed typed name
    // when no account matches, and the account's own spelling when one does; role is likewise
    // taken from the account and stays empty without one.
    struct Case {
        const char *typedName;
        const char *password;
        const char *notes;
        qint64 userId; // 0: no account
        const char *historyName;
        const char *role;
    };
    // Names are trimmed and matched without regard to case, passwords are taken exactly. "KAVYA"
    // therefore finds kavya and is recorded as "kavya", but "Secret" and "secret " both fail
    // against "secret". Ravi types the right password, so his refusal can come from nothing but
    // the inactive flag.
    const Case cases[] = {
        {"  Ghost  ", "secret", "Unknown username", 0, "Ghost", ""},
        {"ravi", "secret", "User account is inactive", ravi, "ravi", "Sales"},
        {"kavya", "wrong", "Invalid password", kavya, "kavya", "Sales"},
        {"kavya", "secret ", "Invalid password", kavya, "kavya", "Sales"},
        {"KAVYA", "Secret", "Invalid password", kavya, "kavya", "Sales"},
        // The seeded administrator has no password yet and can never sign in.
        {"admin", "", "Invalid password", adminId(), "admin", "MD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notes);
        const qint64 before = historyCount();
        EXPECT_FALSE(session->login(helper(), QString::fromUtf8(c.typedName), QString::fromUtf8(c.password)));
        EXPECT_FALSE(session->isSignedIn());
        EXPECT_EQ(session->currentUserId(), 0);
        // Stops the test here if no row was added, since lastHistory() would then return the
        // previous case's row and the checks below would judge the wrong attempt.
        ASSERT_EQ(historyCount(), before + 1);
        const Row row = lastHistory();
        EXPECT_EQ(row.value(QStringLiteral("success")).toLongLong(), 0);
        EXPECT_EQ(row.value(QStringLiteral("notes")).toString(), QString::fromUtf8(c.notes));
        EXPECT_EQ(row.value(QStringLiteral("username")).toString(), QString::fromUtf8(c.historyName));
        EXPECT_EQ(row.value(QStringLiteral("role")).toString(), QString::fromUtf8(c.role));
        // An unknown name must leave user_id NULL, not 0. toLongLong() turns both into 0, so this
        // case has to be checked with isNull().
        if (c.userId == 0)
            EXPECT_TRUE(row.value(QStringLiteral("user_id")).isNull());
        else
            EXPECT_EQ(row.value(QStringLiteral("user_id")).toLongLong(), c.userId);
        // A refused attempt has a time but opens no session, so logout_at must stay NULL.
        EXPECT_FALSE(row.value(QStringLiteral("login_at")).toString().isEmpty());
        EXPECT_TRUE(row.value(QStringLiteral("logout_at")).isNull());
    }
    // Kavya was refused three times above, and none of those attempts may count as a login on her
    // account.
    EXPECT_TRUE(userRow(kavya).value(QStringLiteral("last_login_at")).isNull());
}

TEST_F(SignInTest, CorrectPasswordSignsInAndStampsTheAttempt)
{
    const QString salt = PasswordHasher::generateSalt();
    const QString hash = PasswordHasher::hash(QStringLiteral("secret"), salt);
    const qint64 id = insertUser(QStringLiteral("kavya"), hash, salt);

    // Calls the service directly instead of session->login(), because the returned account row is
    // itself under test. The padded, capitalised name must still find kavya.
    const std::optional<Row> account =
        users().authenticateAppUser(QStringLiteral("  Kavya "), QStringLiteral("secret"));
    ASSERT_TRUE(account.has_value());
    const Row history = lastHistory();
    EXPECT_EQ(history.value(QStringLiteral("success")).toLongLong(), 1);
    EXPECT_EQ(history.value(QStringLiteral("notes")).toString(), QStringLiteral("Login successful"));
    EXPECT_EQ(history.value(QStringLiteral("user_id")).toLongLong(), id);
    EXPECT_EQ(history.value(QStringLiteral("branch_scope")).toString(), QStringLiteral("All Branches"));
    // The answer carries the id of its own history row. Sign-out needs that id to close the right
    // row, as the test of SignOutClosesOnlyTheSuccessfulRowOnce shows through loginHistoryId().
    EXPECT_EQ(account->value(QStringLiteral("login_history_id")).toLongLong(),
              history.value(QStringLiteral("id")).toLongLong());
    // One timestamp for the account row, the answer and the history row.
    const QString at = history.value(QStringLiteral("login_at")).toString();
    EXPECT_EQ(account->value(QStringLiteral("last_login_at")).toString(), at);
    EXPECT_EQ(userRow(id).value(QStringLiteral("last_login_at")).toString(), at);
    EXPECT_EQ(userRow(id).value(QStringLiteral("updated_at")).toString(), at);
    // A current-form hash is left as it is.
    EXPECT_EQ(userRow(id).value(QStringLiteral("password_hash")).toString(), hash);
    EXPECT_EQ(userRow(id).value(QStringLiteral("password_salt")).toString(), salt);
}

TEST_F(SignInTest, LegacyHashSignsInAndIsStoredAgainInTheCurrentForm)
{
    const QString salt = PasswordHasher::generateSalt();
    const QString legacy = PasswordHasher::legacyHash(QStringLiteral("secret"), salt);
    const qint64 id = insertUser(QStringLiteral("kavya"), legacy, salt);

    // A wrong password changes nothing.
    EXPECT_FALSE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("secrets")));
    EXPECT_EQ(userRow(id).value(QStringLiteral("password_hash")).toString(), legacy);

    // The upgrade has to happen during a successful login, the moment when the plain password is
    // at hand and known to match.
    ASSERT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("secret")));
    const Row stored = userRow(id);
    const QString newHash = stored.value(QStringLiteral("password_hash")).toString();
    const QString newSalt = stored.value(QStringLiteral("password_salt")).toString();
    EXPECT_TRUE(newHash.startsWith(QStringLiteral("pbkdf2-sha256$1000$"))) << newHash.toStdString();
    EXPECT_FALSE(PasswordHasher::needsRehash(newHash));
    // The upgrade draws a new salt, so hash and salt must be replaced together. A new hash beside
    // the old salt would lock the user out, which the verify() below would show.
    EXPECT_NE(newSalt, salt);
    EXPECT_TRUE(PasswordHasher::verify(newHash, QStringLiteral("secret"), newSalt));
    // The session holds the row as stored now, so re-entry checks still pass.
    EXPECT_EQ(session->currentUser()->value(QStringLiteral("password_hash")).toString(), newHash);
    EXPECT_TRUE(session->verifyPassword(QStringLiteral("secret")));
    EXPECT_FALSE(session->verifyPassword(QStringLiteral("secret ")));

    // A second login with the same password proves that the upgraded pair works from the table,
    // and the unchanged hash proves that the upgrade is not repeated.
    session->logout(helper());
    EXPECT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("secret")));
    EXPECT_EQ(userRow(id).value(QStringLiteral("password_hash")).toString(), newHash);
}

TEST_F(SignInTest, SignOutClosesOnlyTheSuccessfulRowOnce)
{
    const QString salt = PasswordHasher::generateSalt();
    insertUser(QStringLiteral("kavya"), PasswordHasher::hash(QStringLiteral("secret"), salt), salt);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("nope")));
    // Must be read before the successful login, while the last of the three failures is still the
    // newest row.
    const qint64 failedId = lastHistory().value(QStringLiteral("id")).toLongLong();
    ASSERT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("secret")));
    // Taken while the session is open, because the checks after logout() need the id to find the
    // row.
    const qint64 successId = session->loginHistoryId();
    EXPECT_EQ(successId, lastHistory().value(QStringLiteral("id")).toLongLong());
    EXPECT_EQ(historyCount(), 4);

    session->logout(helper());
    EXPECT_FALSE(session->isSignedIn());
    const QVariant closedAt =
        db->scalar(QStringLiteral("SELECT logout_at FROM app_login_history WHERE id = ?"), {successId});
    // Without this stop, a NULL here would equal a NULL in the later comparison, and the test
    // would pass although nothing was closed.
    ASSERT_FALSE(closedAt.isNull());

    users().endAppUserSession(successId); // already closed
    users().endAppUserSession(failedId);  // never a session
    users().endAppUserSession(0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT logout_at FROM app_login_history WHERE id = ?"), {successId}),
              closedAt);
    // Of the four history rows, three failures and one success, exactly one may have a logout
    // time, even after the calls with the failed id and with 0.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_login_history WHERE logout_at IS NOT NULL")), 1);
}

TEST_F(SignInTest, InitialPasswordIsSetOnceAndNeedsNoSecondChange)
{
    const qint64 admin = adminId();
    // Both refusals are tried while no account has a password, so the later "already has a
    // password" rules cannot answer first. "abc" has 3 characters and fails on length; "abcd" has
    // the required 4, so the call for id 9999 gets as far as the missing account.
    EXPECT_EQ(refusal([&] { users().setInitialAppUserPassword(admin, QStringLiteral("abc")); }),
              QStringLiteral("Invalid argument(s): Password must contain at least 4 characters."));
    EXPECT_EQ(refusal([&] { users().setInitialAppUserPassword(9999, QStringLiteral("abcd")); }),
              QStringLiteral("Bad state: User account was not found."));

    users().setInitialAppUserPassword(admin, QStringLiteral("first-run"));
    const Row stored = userRow(admin);
    EXPECT_FALSE(PasswordHasher::needsRehash(stored.value(QStringLiteral("password_hash")).toString()));
    // The installer has just chosen it: no immediate second change.
    EXPECT_EQ(stored.value(QStringLiteral("must_change_password")).toLongLong(), 0);
    EXPECT_EQ(stored.value(QStringLiteral("is_active")).toLongLong(), 1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM app_user_permissions WHERE user_id = ? AND allowed = 1"), {admin}),
        18);

    EXPECT_EQ(refusal([&] { users().setInitialAppUserPassword(admin, QStringLiteral("takeover")); }),
              QStringLiteral("Bad state: This account already has a password."));
    // Once anyone can sign in, no other password-less account can be claimed this way.
    const qint64 second =
        erp::test::rawInsert(*db, QStringLiteral("INSERT INTO app_users (username, role, password_hash, password_salt) "
                                                 "VALUES ('second', 'MD', '', '')"));
    EXPECT_EQ(refusal([&] { users().setInitialAppUserPassword(second, QStringLiteral("claimed")); }),
              QStringLiteral("Bad state: An ERP user already has a password. Sign in with that account."));
    EXPECT_EQ(userRow(second).value(QStringLiteral("password_hash")).toString(), QString());
    // Five calls were made and four were refused, so a single audit row shows that refusals are
    // not logged as a password being set.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit WHERE action = 'SET_INITIAL_PASSWORD'")),
              1);
    // The refused "takeover" must not have replaced "first-run", so the first login fails and the
    // second succeeds.
    EXPECT_FALSE(session->login(helper(), QStringLiteral("admin"), QStringLiteral("takeover")));
    ASSERT_TRUE(session->login(helper(), QStringLiteral("admin"), QStringLiteral("first-run")));
    EXPECT_FALSE(session->mustChangePassword());
}

} // namespace
} // namespace erp::test
