/*
 * Checks the administration of user accounts: who may change them, how input is validated, which
 * permissions end up stored, and what the audit log records. The tests sign in through a real
 * session and pass its actor to the user operations, then compare database rows and audit entries
 * before and after. Refusals are checked by their exact text in most cases, and along with it that
 * nothing was written. Changing one's own password takes a user id instead of the session's actor.
 */
#include "models/users/app_access_policy.h"
#include "models/users/password_hasher.h"
#include "support/future_wait.h"
#include "support/session_fixture.h"
#include "support/staff_access_fixture.h"
#include "support/test_writes.h"

namespace erp::test {
namespace {

class UserManagementTest : public SessionFixture {
protected:
    // Gives only the keys that are allowed; the table also holds a row for each key that is not.
    QSet<QString> storedAllowed(qint64 id) { return users().getAppUserPermissions(id); }
    qint64 auditCount() { return count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit")); }
    Row lastAudit()
    {
        // Ids grow with each entry, so the highest id is the newest one. With an empty log this
        // gives an empty row instead of failing.
        return db->rawQuery(QStringLiteral("SELECT * FROM app_security_audit ORDER BY id DESC LIMIT 1")).value(0);
    }
    // An active value of 0 adds a branch that exists but may not be assigned to a user.
    void addBranch(const QString &name, int active)
    {
        erp::test::insert(*db, QStringLiteral("company_branches"),
                          {{QStringLiteral("branch_name"), name}, {QStringLiteral("is_active"), active}});
    }
};

TEST_F(UserManagementTest, OnlyAUserManagerMayChangeAccountsAndIsTheRecordedActor)
{
    const QString denied = QStringLiteral("Bad state: You do not have permission to manage ERP users.");
    const qint64 admin = signInAdmin();
    const qint64 sales = createUser(QStringLiteral("kavya"), QStringLiteral("Sales"));
    // Holds user_management without being MD, which shows that the permission is what counts for
    // managing accounts, not the role.
    const qint64 manager = createUser(QStringLiteral("mohan"), QStringLiteral("Manager"), QStringLiteral("pass1"),
                                      QStringLiteral("All Branches"), {QStringLiteral("user_management")});
    // Leaves no one signed in, which is the first of the two situations tried below.
    session->logout(helper());

    const auto everyChange = [&](qint64 target) {
        return QList<std::function<void()>>{
            [&] { createUser(QStringLiteral("intruder"), QStringLiteral("MD")); },
            [&] {
                users().saveAppUser(session->actor(), target, QStringLiteral("kavya"), QStringLiteral("K"),
                                    QStringLiteral("MD"), QStringLiteral("All Branches"), std::nullopt, {});
            },
            [&] { users().setAppUserActive(session->actor(), false, target); },
            [&] { users().resetAppUserPassword(session->actor(), QStringLiteral("owned"), target); },
            [&] { users().getAppUsers(session->actor()); },
            [&] { users().getAppLoginHistory(session->actor()); },
            [&] { users().getAppSecurityAudit(session->actor()); },
        };
    };

    // Signed out, and signed in without the permission: every change refused, nothing written.
    const qint64 auditsBefore = auditCount();
    // Signing in stamps last_login_at and updated_at; nothing else may change.
    const auto accountState = [&] {
        Row row = userRow(sales);
        row.remove(QStringLiteral("last_login_at"));
        row.remove(QStringLiteral("updated_at"));
        return row;
    };
    const Row salesBefore = accountState();
    // The order matters: the first round runs signed out, the second after kavya, a Sales user
    // without the permission, has signed in.
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        if (signedIn) {
            ASSERT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("pass1")));
        }
        for (const auto &call : everyChange(sales))
            EXPECT_EQ(refusal(call), denied);
    }
    // Refused attempts leave no audit entry either, so the count from before both rounds still
    // holds.
    EXPECT_EQ(auditCount(), auditsBefore);
    EXPECT_EQ(accountState(), salesBefore);
    // The admin, kavya and mohan; the attempted extra account was not created.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_users")), 3);

    // A manager holding the permission may act; the actor is the session, not an argument.
    session->logout(helper());
    ASSERT_TRUE(session->login(helper(), QStringLiteral("mohan"), QStringLiteral("pass1")));
    // The same kind of call that was refused above now goes through, with mohan's session as the
    // actor.
    users().resetAppUserPassword(session->actor(), QStringLiteral("fresh1"), sales);
    const Row audit = lastAudit();
    EXPECT_EQ(audit.value(QStringLiteral("action")).toString(), QStringLiteral("RESET_PASSWORD"));
    // The entry has to name mohan, who is signed in, and not the admin who created the accounts.
    EXPECT_EQ(audit.value(QStringLiteral("actor_user_id")).toLongLong(), manager);
    EXPECT_EQ(audit.value(QStringLiteral("actor_username")).toString(), QStringLiteral("mohan"));
    EXPECT_EQ(audit.value(QStringLiteral("target_user_id")).toLongLong(), sales);
    EXPECT_EQ(audit.value(QStringLiteral("details")).toString(), QStringLiteral("Password reset by authorized user"));

    // Withdrawn company access withdraws the right as well.
    StaffAccessRig rig;
    // The manager's lease is loaded and accepted first, so what is tested afterwards is access
    // that was valid and then ran out.
    rig.access->load(manager);
    ASSERT_TRUE(waitFor(rig.access->accept(rig.serverLease(), StaffAccessRig::kDevice, 12, manager)));
    // Moves the rig's clock on by the whole offline span of the lease, after which it no longer
    // counts.
    rig.pass(std::chrono::seconds(ManagedStaffLease::kOfflineSeconds));
    session->setStaffAccess(rig.access.get());
    // The stored permission has not changed, yet the call is refused with the same text as for a
    // user who never had it.
    EXPECT_EQ(refusal([&] { users().setAppUserActive(session->actor(), false, sales); }), denied);
    // The session holds a plain pointer into the rig, which is destroyed at the end of this test,
    // so it has to be detached first.
    session->setStaffAccess(nullptr);
    EXPECT_NE(admin, 0);
}

TEST_F(UserManagementTest, SaveChecksItsInputInOrder)
{
    signInAdmin();
    addBranch(QStringLiteral("North"), 1);
    // Exists but is inactive, so it should be refused just like South, which does not exist at
    // all.
    addBranch(QStringLiteral("Old Town"), 0);
    createUser(QStringLiteral("kavya"), QStringLiteral("Sales"));

    struct Case {
        // No id means a new account. An id of 0 is treated the same way, as the wording "New user
        // password" in its case shows.
        std::optional<qint64> id;
        const char *username;
        const char *fullName;
        const char *role;
        const char *branch;
        // No password is an error for a new account but accepted when editing, where the old one
        // is kept.
        std::optional<QString> password;
        const char *expected;
    };
    // Five characters, above the minimum of four, for the cases that have to get past the password
    // check.
    const QString ok = QStringLiteral("pass1");
    // Each of the first rows also breaks later rules, so the message shows which check runs first.
    // " ab " has two characters once trimmed and fails before the empty name and the unknown role
    // are looked at. Role "md" fails because roles are matched by letter case, whereas " KAVYA "
    // clashes with kavya after trimming and ignoring case. The last row has no password, which an
    // edit allows, and so gets as far as the missing account.
    const Case cases[] = {
        {std::nullopt, " ab ", "", "nobody", "", std::nullopt, "Username must contain at least 3 characters."},
        {std::nullopt, "ravi", "   ", "nobody", "", std::nullopt, "User Full Name is required."},
        {std::nullopt, "ravi", "Ravi", "md", "", std::nullopt, "Select a valid user role."},
        {std::nullopt, "ravi", "Ravi", "Sales", "  ", std::nullopt, "Select a valid branch access."},
        {std::nullopt, "ravi", "Ravi", "Sales", "North", std::nullopt,
         "New user password must contain at least 4 characters."},
        {0, "ravi", "Ravi", "Sales", "North", QStringLiteral("abc"),
         "New user password must contain at least 4 characters."},
        {5, "ravi", "Ravi", "Sales", "North", QStringLiteral("abc"), "Password must contain at least 4 characters."},
        {std::nullopt, "ravi", "Ravi", "Sales", "Old Town", ok, "Select a valid active branch access."},
        {std::nullopt, "ravi", "Ravi", "Sales", "South", ok, "Select a valid active branch access."},
        {std::nullopt, " KAVYA ", "Ravi", "Sales", "north", ok, "This username is already in use."},
        {9999, "ravi", "Ravi", "Sales", "All Branches", std::nullopt, "User account was not found."},
    };
    const qint64 userCount = count(QStringLiteral("SELECT COUNT(*) FROM app_users"));
    const qint64 audits = auditCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        const QString text = refusal([&] {
            users().saveAppUser(session->actor(), c.id, QString::fromUtf8(c.username), QString::fromUtf8(c.fullName),
                                QString::fromUtf8(c.role), QString::fromUtf8(c.branch), c.password, {});
        });
        // Only the end is compared, because the text starts with a prefix for the kind of error,
        // which differs between these checks.
        EXPECT_TRUE(text.endsWith(QString::fromUtf8(c.expected))) << text.toStdString();
    }
    // None of the refused calls may leave an account or an audit entry behind, whichever check
    // stopped them.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_users")), userCount);
    EXPECT_EQ(auditCount(), audits);

    // A branch named in another letter case is accepted and stored as given (trimmed).
    const qint64 ravi =
        users().saveAppUser(session->actor(), std::nullopt, QStringLiteral(" ravi "), QStringLiteral(" Ravi K "),
                            QStringLiteral("Sales"), QStringLiteral(" north "), ok, {});
    // The input had spaces around username, full name and branch; the stored values must have
    // none.
    const Row row = userRow(ravi);
    EXPECT_EQ(row.value(QStringLiteral("username")).toString(), QStringLiteral("ravi"));
    EXPECT_EQ(row.value(QStringLiteral("full_name")).toString(), QStringLiteral("Ravi K"));
    EXPECT_EQ(row.value(QStringLiteral("branch_scope")).toString(), QStringLiteral("north"));
    EXPECT_EQ(row.value(QStringLiteral("is_active")).toLongLong(), 1);
    // A password given when the account is created counts as final, unlike one set by a reset,
    // which has to be changed by the user.
    EXPECT_EQ(row.value(QStringLiteral("must_change_password")).toLongLong(), 0);
    EXPECT_TRUE(row.value(QStringLiteral("staff_id")).isNull());
    // The new hash is already in the form the hasher uses today, so the first sign-in has no
    // reason to replace it.
    EXPECT_FALSE(PasswordHasher::needsRehash(row.value(QStringLiteral("password_hash")).toString()));
    const Row audit = lastAudit();
    EXPECT_EQ(audit.value(QStringLiteral("action")).toString(), QStringLiteral("CREATE_USER"));
    // The details are built from the cleaned values, not from the text as typed, and say nothing
    // about the password.
    EXPECT_EQ(audit.value(QStringLiteral("details")).toString(),
              QStringLiteral("username=ravi; role=Sales; branch=north"));
    EXPECT_EQ(audit.value(QStringLiteral("target_user_id")).toLongLong(), ravi);
    EXPECT_EQ(audit.value(QStringLiteral("actor_username")).toString(), QStringLiteral("admin"));
}

TEST_F(UserManagementTest, StoredPermissionsFollowTheRoleRules)
{
    // The admin is an MD, which is needed because one of the cases hands out data_management and
    // another creates an MD.
    signInAdmin();
    struct Case {
        const char *role;
        QSet<QString> given;
        QSet<QString> allowed;
    };
    // For Sales the unknown key "bogus" is dropped, while dashboard and settings are added to
    // data_management. An MD given nothing still gets dashboard and both management keys. Account
    // gets dashboard on top of its two keys but no settings, so settings is not a general default.
    const Case cases[] = {
        {"Sales",
         {QStringLiteral("data_management"), QStringLiteral("bogus")},
         {QStringLiteral("dashboard"), QStringLiteral("data_management"), QStringLiteral("settings")}},
        {"MD", {}, {QStringLiteral("dashboard"), QStringLiteral("user_management"), QStringLiteral("data_management")}},
        {"Account",
         {QStringLiteral("accounts"), QStringLiteral("reports")},
         {QStringLiteral("dashboard"), QStringLiteral("accounts"), QStringLiteral("reports")}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        // The counter makes the names user1, user2 and user3, since a repeated username would be
        // refused.
        const qint64 id = users().saveAppUser(session->actor(), std::nullopt, QStringLiteral("user%1").arg(++n),
                                              QStringLiteral("U"), QString::fromUtf8(c.role),
                                              QStringLiteral("All Branches"), QStringLiteral("pass1"), c.given);
        EXPECT_EQ(storedAllowed(id), c.allowed);
        const Rows rows = db->rawQuery(
            QStringLiteral("SELECT module_key, allowed FROM app_user_permissions WHERE user_id = ? ORDER BY id"), {id});
        // One row per known key is stored whether it is allowed or not, so the number does not
        // depend on the role or on what was given.
        ASSERT_EQ(rows.size(), 18);
        QStringList keys;
        for (const Row &row : rows)
            keys.append(row.value(QStringLiteral("module_key")).toString());
        // Read by id, the rows follow the policy's own key order, so they have to be inserted in
        // that order.
        EXPECT_EQ(keys, AppAccessPolicy::permissionKeys());
    }

    // An edit replaces the whole set.
    const qint64 id = createUser(QStringLiteral("kavya"), QStringLiteral("Sales"), QStringLiteral("pass1"),
                                 QStringLiteral("All Branches"), {QStringLiteral("crm"), QStringLiteral("invoice")});
    // No password is passed, so this edit is about the permissions: crm and invoice are not in the
    // new set and have to go.
    users().saveAppUser(session->actor(), id, QStringLiteral("kavya"), QStringLiteral("Kavya"), QStringLiteral("Sales"),
                        QStringLiteral("All Branches"), std::nullopt, {QStringLiteral("quotation")});
    EXPECT_EQ(storedAllowed(id), (QSet<QString>{QStringLiteral("dashboard"), QStringLiteral("quotation")}));
    // Still 18 after the edit: the old rows were replaced, not added to.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_user_permissions WHERE user_id = ?"), {id}), 18);
}

TEST_F(UserManagementTest, TheLastActiveMdKeepsTheRoleAndStaysActive)
{
    const qint64 admin = signInAdmin();
    // Taken before the refused calls, so that the whole account row can be compared afterwards,
    // time stamps included.
    const Row before = userRow(admin);
    const qint64 audits = auditCount();

    // Taking the MD role away and deactivating are two separate paths, each with its own check and
    // its own message.
    EXPECT_EQ(refusal([&] {
                  users().saveAppUser(session->actor(), admin, QStringLiteral("admin"), QStringLiteral("Admin"),
                                      QStringLiteral("Manager"), QStringLiteral("All Branches"), std::nullopt, {});
              }),
              QStringLiteral("Bad state: At least one active MD user must remain."));
    EXPECT_EQ(refusal([&] { users().setAppUserActive(session->actor(), false, admin); }),
              QStringLiteral("Bad state: The last active MD user cannot be deactivated."));
    EXPECT_EQ(userRow(admin), before);
    EXPECT_EQ(auditCount(), audits);
    // The empty permission set in the refused edit must not have reached the stored keys.
    EXPECT_EQ(storedAllowed(admin).size(), 18);

    // An inactive MD does not count and may be changed freely.
    const qint64 dormant = createUser(QStringLiteral("dormant"), QStringLiteral("MD"));
    // Allowed since the admin is still an active MD; the result is the number of accounts changed.
    EXPECT_EQ(users().setAppUserActive(session->actor(), false, dormant), 1);
    // There are two MD accounts now but one of them is inactive, so the admin is still the last
    // that counts.
    EXPECT_EQ(refusal([&] { users().setAppUserActive(session->actor(), false, admin); }),
              QStringLiteral("Bad state: The last active MD user cannot be deactivated."));
    users().saveAppUser(session->actor(), dormant, QStringLiteral("dormant"), QStringLiteral("D"),
                        QStringLiteral("Sales"), QStringLiteral("All Branches"), std::nullopt, {});

    // With a second active MD both changes go through.
    const qint64 second = createUser(QStringLiteral("second"), QStringLiteral("MD"));
    // The same edit that was refused at the start; an active second MD is now the only difference.
    users().saveAppUser(session->actor(), admin, QStringLiteral("admin"), QStringLiteral("Admin"),
                        QStringLiteral("Manager"), QStringLiteral("All Branches"), std::nullopt, {});
    EXPECT_EQ(userRow(admin).value(QStringLiteral("role")).toString(), QStringLiteral("Manager"));
    // The roles are swapped: second is now the only active MD. The call still gets as far as the
    // MD check, although the signed-in account has just been made a Manager without management
    // keys.
    EXPECT_EQ(refusal([&] { users().setAppUserActive(session->actor(), false, second); }),
              QStringLiteral("Bad state: The last active MD user cannot be deactivated."));

    // Activation writes its audit row with the user name.
    EXPECT_EQ(users().setAppUserActive(session->actor(), true, dormant), 1);
    EXPECT_EQ(lastAudit().value(QStringLiteral("action")).toString(), QStringLiteral("ACTIVATE_USER"));
    EXPECT_EQ(lastAudit().value(QStringLiteral("details")).toString(), QStringLiteral("dormant"));
    // A missing account is reported as an error and not as a result of 0 changed rows.
    EXPECT_EQ(refusal([&] { users().setAppUserActive(session->actor(), true, 9999); }),
              QStringLiteral("Bad state: User account was not found."));
}

TEST_F(UserManagementTest, PasswordChangesKeepOrClearThePendingChange)
{
    signInAdmin();
    const qint64 id = createUser(QStringLiteral("kavya"), QStringLiteral("Sales"), QStringLiteral("first"));

    // Someone else now knows this password, which is why the account is marked for a change by its
    // owner.
    users().resetAppUserPassword(session->actor(), QStringLiteral("reset1"), id);
    Row row = userRow(id);
    EXPECT_EQ(row.value(QStringLiteral("must_change_password")).toLongLong(), 1);
    const QString resetHash = row.value(QStringLiteral("password_hash")).toString();
    // Checking takes the stored salt along with the hash, so both have to be written by the same
    // reset.
    EXPECT_TRUE(PasswordHasher::verify(resetHash, QStringLiteral("reset1"),
                                       row.value(QStringLiteral("password_salt")).toString()));
    // Three characters fail on length, even for an existing account.
    EXPECT_EQ(refusal([&] { users().resetAppUserPassword(session->actor(), QStringLiteral("abc"), id); }),
              QStringLiteral("Invalid argument(s): Password must contain at least 4 characters."));
    // Four characters is just enough, so this call gets past the length check and fails on the
    // unknown id.
    EXPECT_EQ(refusal([&] { users().resetAppUserPassword(session->actor(), QStringLiteral("abcd"), 9999); }),
              QStringLiteral("Bad state: User account was not found."));

    // An edit without a password keeps the hash and the pending change.
    users().saveAppUser(session->actor(), id, QStringLiteral("kavya"), QStringLiteral("Kavya R"),
                        QStringLiteral("Sales"), QStringLiteral("All Branches"), QString(), {});
    // The password argument was an empty string rather than no value; both mean that the password
    // is left alone.
    row = userRow(id);
    EXPECT_EQ(row.value(QStringLiteral("password_hash")).toString(), resetHash);
    EXPECT_EQ(row.value(QStringLiteral("must_change_password")).toLongLong(), 1);
    EXPECT_EQ(lastAudit().value(QStringLiteral("action")).toString(), QStringLiteral("UPDATE_USER"));

    // Own change: checks, then clears the flag; the actor is the user.
    struct Case {
        qint64 user;
        const char *current;
        const char *next;
        const char *expected;
    };
    // The first case fails on the length of the new password, although the current one is right.
    // The second has a valid new password and so reaches the account lookup. The third differs
    // from the real password only in its capital letter.
    const Case cases[] = {
        {id, "reset1", "abc", "Invalid argument(s): New password must contain at least 4 characters."},
        {9999, "reset1", "abcd", "Bad state: Active user account was not found."},
        {id, "Reset1", "abcd", "Invalid argument(s): Current password is incorrect."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(refusal([&] {
                      users().changeAppUserPassword(c.user, QString::fromUtf8(c.current), QString::fromUtf8(c.next));
                  }),
                  QString::fromUtf8(c.expected));
    }
    // Succeeds with "reset1", which also shows that the three failed attempts did not change the
    // stored password.
    users().changeAppUserPassword(id, QStringLiteral("reset1"), QStringLiteral("mine1"));
    row = userRow(id);
    EXPECT_EQ(row.value(QStringLiteral("must_change_password")).toLongLong(), 0);
    const Row audit = lastAudit();
    EXPECT_EQ(audit.value(QStringLiteral("action")).toString(), QStringLiteral("CHANGE_PASSWORD"));
    // The admin is signed in, yet the entry names kavya: for this operation the user whose
    // password changes is the actor.
    EXPECT_EQ(audit.value(QStringLiteral("actor_user_id")).toLongLong(), id);
    EXPECT_EQ(audit.value(QStringLiteral("actor_username")).toString(), QStringLiteral("kavya"));
    EXPECT_EQ(audit.value(QStringLiteral("details")).toString(), QStringLiteral("User changed own password"));

    // An edit with a password clears a pending change again.
    users().resetAppUserPassword(session->actor(), QStringLiteral("reset2"), id);
    users().saveAppUser(session->actor(), id, QStringLiteral("kavya"), QStringLiteral("Kavya R"),
                        QStringLiteral("Sales"), QStringLiteral("All Branches"), QStringLiteral("given1"), {});
    row = userRow(id);
    EXPECT_EQ(row.value(QStringLiteral("must_change_password")).toLongLong(), 0);
    // Compared against the stored hash, because the cleared flag alone would not prove that the
    // new password was saved.
    EXPECT_TRUE(PasswordHasher::verify(row.value(QStringLiteral("password_hash")).toString(), QStringLiteral("given1"),
                                       row.value(QStringLiteral("password_salt")).toString()));

    // A deactivated account cannot change its own password.
    users().setAppUserActive(session->actor(), false, id);
    // The current password is correct here, so the inactive state is the sole reason for the
    // refusal. The message is the one used for an id that does not exist.
    EXPECT_EQ(refusal([&] { users().changeAppUserPassword(id, QStringLiteral("given1"), QStringLiteral("abcd")); }),
              QStringLiteral("Bad state: Active user account was not found."));
}

TEST_F(UserManagementTest, ListsPutMdFirstAndKeepTheNewest150)
{
    const qint64 admin = signInAdmin();
    const qint64 zed = createUser(QStringLiteral("zed"), QStringLiteral("MD"));
    // The name "aaron" sorts early, while the username zed sorts late, so the expected order tells
    // which of the two is compared first.
    users().saveAppUser(session->actor(), zed, QStringLiteral("zed"), QStringLiteral("aaron"), QStringLiteral("MD"),
                        QStringLiteral("All Branches"), std::nullopt, {});
    // The admin is the other active MD, so this is allowed.
    users().setAppUserActive(session->actor(), false, zed);
    const qint64 bob = users().saveAppUser(
        session->actor(), std::nullopt, QStringLiteral("bob"), QStringLiteral("Anand"), QStringLiteral("Sales"),
        QStringLiteral("All Branches"), QStringLiteral("pass1"), {QStringLiteral("crm")});
    // Has the same full name as bob apart from the capital letter. Compared by bytes, "Anand"
    // would come before "anand" and put bob first; ignoring case the two tie and the username puts
    // amy first.
    const qint64 amy =
        users().saveAppUser(session->actor(), std::nullopt, QStringLiteral("amy"), QStringLiteral("anand"),
                            QStringLiteral("CEO"), QStringLiteral("All Branches"), QStringLiteral("pass1"), {});

    const Rows listed = users().getAppUsers(session->actor());
    QList<qint64> order;
    for (const Row &row : listed)
        order.append(row.value(QStringLiteral("id")).toLongLong());
    // MD first (the inactive one too), then by full name and user name ignoring case.
    EXPECT_EQ(order, (QList<qint64>{zed, admin, amy, bob}));
    // Dashboard, which is added by itself, and crm. The count covers allowed keys, not the 18
    // stored rows.
    EXPECT_EQ(listed.at(3).value(QStringLiteral("permission_count")).toLongLong(), 2);
    EXPECT_EQ(listed.at(1).value(QStringLiteral("permission_count")).toLongLong(), 18);

    // Older rows in bulk, then the newest of each through the operations.
    db->transaction([](Transaction &txn) {
        // More rows than the 150 a list returns, so that both lists have to cut something off.
        for (int i = 0; i < 160; ++i) {
            txn.insert(QStringLiteral("app_security_audit"),
                       {{QStringLiteral("action"), QStringLiteral("OLD")}, {QStringLiteral("details"), i}});
            txn.insert(QStringLiteral("app_login_history"), {{QStringLiteral("notes"), QStringLiteral("old")}});
        }
    });
    // This operation takes the actor as arguments instead of from the session. Written after the
    // bulk rows, its entry must come first in the list.
    users().recordAppSecurityAudit(QStringLiteral("BACKUP_DATABASE"), admin, QStringLiteral("admin"),
                                   QStringLiteral("n159"));
    // A failed sign-in with an unknown name still writes a history row, which makes it the newest
    // entry there.
    session->login(helper(), QStringLiteral("nobody"), QStringLiteral("x"));
    const Rows audit = users().getAppSecurityAudit(session->actor());
    // More than 160 entries exist by now; the list keeps 150 of them and drops the oldest.
    ASSERT_EQ(audit.size(), 150);
    EXPECT_EQ(audit.first().value(QStringLiteral("details")).toString(), QStringLiteral("n159"));
    EXPECT_EQ(audit.first().value(QStringLiteral("actor_user_id")).toLongLong(), admin);
    EXPECT_EQ(audit.first().value(QStringLiteral("actor_username")).toString(), QStringLiteral("admin"));
    // No target was given for a backup, and this is stored as null, not as 0.
    EXPECT_TRUE(audit.first().value(QStringLiteral("target_user_id")).isNull());
    EXPECT_GT(audit.first().value(QStringLiteral("id")).toLongLong(),
              audit.last().value(QStringLiteral("id")).toLongLong());
    const Rows history = users().getAppLoginHistory(session->actor());
    ASSERT_EQ(history.size(), 150);
    EXPECT_EQ(history.first().value(QStringLiteral("notes")).toString(), QStringLiteral("Unknown username"));
    for (const Rows &list : {audit, history}) {
        // Starts at the second entry to compare each with the one before, so a single pair out of
        // order anywhere in the list is found.
        for (qsizetype i = 1; i < list.size(); ++i)
            EXPECT_GT(list.at(i - 1).value(QStringLiteral("id")).toLongLong(),
                      list.at(i).value(QStringLiteral("id")).toLongLong());
    }
}

TEST_F(UserManagementTest, OnlyAnMdGivesTheMdRoleOrTheManagementKeys)
{
    const QString refused =
        QStringLiteral("Bad state: Only an MD user can give the MD role or User Management / Data Management access.");
    signInAdmin();
    // Kept by the escalation cases below: an earlier grant is not a new one.
    const qint64 keeper = createUser(QStringLiteral("keeper"), QStringLiteral("Account"), QStringLiteral("pass1"),
                                     QStringLiteral("All Branches"), {QStringLiteral("data_management")});
    const qint64 plain = createUser(QStringLiteral("plain"), QStringLiteral("Sales"));
    // May manage users but is not an MD, so the limits tested below apply to this account.
    createUser(QStringLiteral("mohan"), QStringLiteral("Manager"), QStringLiteral("pass1"),
               QStringLiteral("All Branches"), {QStringLiteral("user_management")});
    session->logout(helper());
    ASSERT_TRUE(session->login(helper(), QStringLiteral("mohan"), QStringLiteral("pass1")));

    struct Case {
        const char *what;
        // No value creates a new account; otherwise the given one is edited.
        std::optional<qint64> target;
        const char *username;
        const char *role;
        QSet<QString> keys;
        bool allowed;
    };
    // The first three rows try to gain rights through a new account, the next two through an
    // existing one. The last two have to pass: keeper already holds data_management, so sending it
    // again gives nothing new, and crm is not a management key.
    const Case cases[] = {
        {"create an MD", std::nullopt, "newmd", "MD", {}, false},
        {"create with user management", std::nullopt, "newum", "Sales", {QStringLiteral("user_management")}, false},
        {"create with data management", std::nullopt, "newdm", "Sales", {QStringLiteral("data_management")}, false},
        {"make a user MD", plain, "plain", "MD", {}, false},
        {"give data management", plain, "plain", "Sales", {QStringLiteral("data_management")}, false},
        {"keep data management", keeper, "keeper", "Account", {QStringLiteral("data_management")}, true},
        {"create a plain user", std::nullopt, "newsales", "Sales", {QStringLiteral("crm")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // This local hides the fixture's function of the same name, which is why the call below is
        // made through this.
        const qint64 users = count(QStringLiteral("SELECT COUNT(*) FROM app_users"));
        const qint64 audits = auditCount();
        // For a new account there is nothing to compare later, so the row stays empty.
        const Row before = c.target ? userRow(*c.target) : Row();
        const QString outcome = refusal([&] {
            this->users().saveAppUser(session->actor(), c.target, QString::fromUtf8(c.username),
                                      QStringLiteral("Someone"), QString::fromUtf8(c.role),
                                      QStringLiteral("All Branches"), QStringLiteral("pass1"), c.keys);
        });
        if (c.allowed) {
            // An empty text means that the call was accepted. The counts are skipped for these
            // cases because a successful save is meant to write.
            EXPECT_EQ(outcome, QString());
            continue;
        }
        EXPECT_EQ(outcome, refused);
        // A refused case must not create an account, nor write an audit entry as if it had
        // succeeded.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_users")), users);
        EXPECT_EQ(auditCount(), audits);
        if (c.target) {
            EXPECT_EQ(userRow(*c.target), before);
            // Only plain is edited in the refused cases, and it never held this key, so finding it
            // would mean that part of the edit was saved.
            EXPECT_FALSE(storedAllowed(*c.target).contains(QStringLiteral("data_management")));
        }
    }
    // Checked after all cases: the allowed edit by a user who is not an MD must not have cost
    // keeper the key it already had.
    EXPECT_TRUE(storedAllowed(keeper).contains(QStringLiteral("data_management")));
}

} // namespace
} // namespace erp::test
