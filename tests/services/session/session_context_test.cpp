/*
 * Runs SessionContext against the fixture's database and in-memory secure store. The usual path is
 * that the administrator creates an account and signs out, the account signs in, and the test then
 * changes rows directly and checks what the session answers after refresh, restore or a new login.
 * A remembered account is one entry in the secure store, holding the user id, a stamp of the
 * account row and the login-history id; restoring compares it with the current row. Clearing the
 * session also deletes the entry, so a test that imitates a restart must save the text first and
 * put it back.
 */
#include "database/company/company_store.h"
#include "services/session/internal_feature_access.h"
#include "support/future_wait.h"
#include "support/session_fixture.h"
#include "support/staff_access_fixture.h"
#include "support/test_writes.h"

#include <nlohmann/json.hpp>

namespace erp::test {
namespace {

// Adds access to the single remembered-account entry and the steps that several tests share.
class SessionContextTest : public SessionFixture {
protected:
    // A missing entry reads as an empty string; hasEntry() is the one to ask whether it exists.
    QString entry() { return store->entries().value(QString::fromLatin1(SessionContext::kDefaultAccountKey)); }
    bool hasEntry() { return store->entries().contains(QString::fromLatin1(SessionContext::kDefaultAccountKey)); }
    void putEntry(const QString &text) { store->write(QString::fromLatin1(SessionContext::kDefaultAccountKey), text); }

    // The administrator creates kavya and signs out again.
    qint64 prepareKavya(const QString &role = QStringLiteral("Sales"), const QSet<QString> &keys = {})
    {
        // Nobody is signed in when this returns, so a test can log in as kavya at once. The result
        // is the id of the new app_users row.
        signInAdmin();
        const qint64 id =
            createUser(QStringLiteral("kavya"), role, QStringLiteral("pass1"), QStringLiteral("All Branches"), keys);
        // This logout calls a sign-out handler that is already set, which a test counting
        // sign-outs has to include.
        session->logout(helper());
        return id;
    }

    // Remembers kavya's account and ends the program's run: the session goes,
    // the secure store keeps the entry.
    QString rememberAndRestart()
    {
        // EXPECT and not ASSERT, since the fatal form cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("pass1")));
        session->setDefaultAccount(true);
        const QString kept = entry();
        // Clearing removes the entry too, hence the copy taken before and put back after it.
        session->clearSessionAfterRestore();
        putEntry(kept);
        return kept;
    }
};

// Pins the digest to fixed values. Any change to the order of the fields, the spacing or the
// escaping gives another stamp, and accounts remembered earlier would then no longer match.
TEST_F(SessionContextTest, StampIsTheDigestOfTheCompactArray)
{
    // The Tamil text and the quotation marks exercise the encoding and escaping of the array, and
    // full_name shows that further columns are left out.
    const Row row{{QStringLiteral("id"), qint64(7)},
                  {QStringLiteral("username"), QStringLiteral("kavya")},
                  {QStringLiteral("role"), QStringLiteral("Sales")},
                  {QStringLiteral("branch_scope"), QString::fromUtf8("கிளை \"North\"")},
                  {QStringLiteral("password_hash"), QStringLiteral("pbkdf2-sha256$1000$ab12")},
                  {QStringLiteral("password_salt"), QStringLiteral("s4lt-_x")},
                  {QStringLiteral("full_name"), QStringLiteral("not part of the stamp")}};
    // sha256 of [7,"kavya","Sales","கிளை \"North\"","pbkdf2-sha256$1000$ab12","s4lt-_x"]
    EXPECT_EQ(SessionContext::stamp(row),
              QStringLiteral("8a7157354860b1fe1c72191b33775de3d0dff45fe506440357b7f9ba86f88e12"));
    // sha256 of [12,"ravi",null,"All Branches","",null]: missing values are null.
    const Row sparse{{QStringLiteral("id"), qint64(12)},
                     {QStringLiteral("username"), QStringLiteral("ravi")},
                     {QStringLiteral("branch_scope"), QStringLiteral("All Branches")},
                     {QStringLiteral("password_hash"), QString()},
                     {QStringLiteral("password_salt"), QVariant()}};
    // The absent role and the invalid password_salt are both stamped as null, whereas
    // password_hash, which holds a null QString, is stamped as "".
    EXPECT_EQ(SessionContext::stamp(sparse),
              QStringLiteral("032680e1d133189523766dbd60ddf2d96654e3465a569abae84254c3270c7a2d"));
}

// Restoring continues the earlier sign-in instead of making a new one: same history id, no further
// history row and an unchanged last_login_at.
TEST_F(SessionContextTest, RememberedAccountReopensTheSameSignIn)
{
    const qint64 id = prepareKavya(QStringLiteral("Sales"), {QStringLiteral("invoice")});
    ASSERT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("pass1")));
    const qint64 historyId = session->loginHistoryId();
    session->setDefaultAccount(true);
    // Read after the login, so its last_login_at is the one set by that login and can be compared
    // again after the restore.
    const Row row = userRow(id);
    // The entry is compared as whole text, so the names, their order and the numeric ids are all
    // fixed by this check.
    EXPECT_EQ(entry(), QStringLiteral("{\"id\":%1,\"stamp\":\"%2\",\"login_history_id\":%3}")
                           .arg(id)
                           .arg(SessionContext::stamp(row))
                           .arg(historyId));
    EXPECT_TRUE(session->defaultAccountEnabled());

    const QString kept = entry();
    session->clearSessionAfterRestore();
    EXPECT_FALSE(hasEntry());
    EXPECT_TRUE(session->actor().username.isEmpty());
    putEntry(kept);

    const qint64 historyRows = count(QStringLiteral("SELECT COUNT(*) FROM app_login_history"));
    ASSERT_TRUE(session->restoreDefaultAccount(helper()));
    EXPECT_EQ(session->currentUserId(), id);
    EXPECT_EQ(session->loginHistoryId(), historyId);
    EXPECT_EQ(session->currentUser()->value(QStringLiteral("login_history_id")).toLongLong(), historyId);
    // Only "invoice" was granted; "dashboard" is added to the stored keys.
    EXPECT_EQ(session->permissions(), (QSet<QString>{QStringLiteral("dashboard"), QStringLiteral("invoice")}));
    EXPECT_EQ(session->actor().username, QStringLiteral("kavya"));
    // Equal counts show that the restore wrote no login of its own.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_login_history")), historyRows);
    EXPECT_EQ(userRow(id).value(QStringLiteral("last_login_at")), row.value(QStringLiteral("last_login_at")));
    EXPECT_TRUE(hasEntry());

    // A typed sign-in switches the automatic opening off.
    session->clearSessionAfterRestore();
    putEntry(kept);
    ASSERT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("pass1")));
    EXPECT_FALSE(hasEntry());
}

// Every round remembers kavya, changes the account as administrator and then tries the old entry.
// It must be refused and removed.
TEST_F(SessionContextTest, RememberedAccountIsRefusedOnceTheAccountChanged)
{
    struct Case {
        const char *change;
        std::function<void(qint64)> apply;
    };
    const Case cases[] = {
        {"password changed",
         [](qint64 id) { users().changeAppUserPassword(id, QStringLiteral("pass1"), QStringLiteral("pass2")); }},
        {"password reset",
         [this](qint64 id) { users().resetAppUserPassword(session->actor(), QStringLiteral("pass1"), id); }},
        {"role changed",
         [this](qint64 id) {
             // The full name changes as well, but it is no part of the stamp; the step from Sales
             // to Manager is what makes the entry stale.
             users().saveAppUser(session->actor(), id, QStringLiteral("kavya"), QStringLiteral("K"),
                                 QStringLiteral("Manager"), QStringLiteral("All Branches"), std::nullopt, {});
         }},
        {"user name changed",
         [this](qint64 id) {
             // The row is called kavya2 afterwards, which is why the clean-up at the start of each
             // round matches 'kavya%' and not the exact name.
             users().saveAppUser(session->actor(), id, QStringLiteral("kavya2"), QStringLiteral("K"),
                                 QStringLiteral("Sales"), QStringLiteral("All Branches"), std::nullopt, {});
         }},
        {"deactivated", [this](qint64 id) { users().setAppUserActive(session->actor(), false, id); }},
        {"must change password",
         [this](qint64 id) {
             // This flag is not among the six stamped fields, so the stamp still matches and the
             // restore has to look at the flag itself. The same goes for the deactivated account
             // above.
             erp::test::rawUpdate(*db, QStringLiteral("UPDATE app_users SET must_change_password = 1 WHERE id = ?"),
                                  {id});
         }},
        {"deleted",
         [this](qint64 id) { erp::test::rawUpdate(*db, QStringLiteral("DELETE FROM app_users WHERE id = ?"), {id}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        erp::test::rawUpdate(*db, QStringLiteral("DELETE FROM app_users WHERE username LIKE 'kavya%'"));
        const qint64 id = prepareKavya();
        const QString kept = rememberAndRestart();
        // The changes below act in the name of session->actor(), so the administrator must be
        // signed in before they are applied.
        signInAdmin();
        c.apply(id);
        session->clearSessionAfterRestore();
        // Put back last, because signing in and clearing the session both delete the entry. It
        // still carries the stamp from before the change.
        putEntry(kept);
        EXPECT_FALSE(session->restoreDefaultAccount(helper()));
        EXPECT_FALSE(session->isSignedIn());
        EXPECT_FALSE(hasEntry());
    }
}

TEST_F(SessionContextTest, MalformedEntriesAreForgottenOrReported)
{
    const qint64 id = prepareKavya();
    // The stamp is the right one, so each text below is refused for its own flaw alone.
    const QString stamp = SessionContext::stamp(userRow(id));
    // In order: not an object, the id as a string, the id as a fraction such as 7.0, no stamp, and
    // the stamp in capitals, which fails because letter case counts.
    const QString refused[] = {
        QStringLiteral("[1,2]"),
        QStringLiteral("{\"id\":\"%1\",\"stamp\":\"%2\"}").arg(id).arg(stamp),
        QStringLiteral("{\"id\":%1.0,\"stamp\":\"%2\"}").arg(id).arg(stamp),
        QStringLiteral("{\"id\":%1}").arg(id),
        QStringLiteral("{\"id\":%1,\"stamp\":\"%2\"}").arg(id).arg(stamp.toUpper()),
    };
    for (const QString &text : refused) {
        SCOPED_TRACE(text.toStdString());
        putEntry(text);
        EXPECT_FALSE(session->restoreDefaultAccount(helper()));
        // A refused entry is deleted, so it is not tried again at the next start.
        EXPECT_FALSE(hasEntry());
    }

    // No login-history id (or a nonsense one) continues with none.
    putEntry(QStringLiteral("{\"id\":%1,\"stamp\":\"%2\",\"login_history_id\":-4}").arg(id).arg(stamp));
    ASSERT_TRUE(session->restoreDefaultAccount(helper()));
    // The value -4 becomes 0, which stands for no login history; the account itself is still
    // restored.
    EXPECT_EQ(session->loginHistoryId(), 0);
    session->clearSessionAfterRestore();

    // Text that is no JSON at all is reported; the sign-in page then clears the session.
    putEntry(QStringLiteral("not json"));
    EXPECT_TRUE(
        refusal([&] { session->restoreDefaultAccount(helper()); }).startsWith(QStringLiteral("FormatException: ")));
    session->clearSessionAfterRestore();
    EXPECT_FALSE(hasEntry());
}

// Two situations in which nothing may be stored: a pending password change, where the request is
// passed over without an error, and an unavailable store, where it is refused with a message.
TEST_F(SessionContextTest, NothingIsRememberedWhileAPasswordChangeIsPendingOrWithoutASecureStore)
{
    // An administrator whose password was reset must change it first.
    users().setInitialAppUserPassword(adminId(), QStringLiteral("admin-pass"));
    erp::test::rawUpdate(*db, QStringLiteral("UPDATE app_users SET must_change_password = 1 WHERE id = ?"),
                         {adminId()});
    signInAdmin();
    ASSERT_TRUE(session->mustChangePassword());
    session->setDefaultAccount(true);
    EXPECT_FALSE(hasEntry());
    users().changeAppUserPassword(session->currentUserId(), QStringLiteral("admin-pass"), QStringLiteral("better"));
    // The password was changed in the database only; the session keeps its old flag until it reads
    // the row again.
    session->refresh(helper());
    EXPECT_FALSE(session->mustChangePassword());

    // Without a secure store the request is refused in words and nothing is kept anywhere.
    store->setAvailable(false);
    EXPECT_EQ(refusal([this] { session->setDefaultAccount(true); }),
              QStringLiteral("Bad state: This account cannot be remembered: this computer has no secure password "
                             "store available."));
    EXPECT_FALSE(session->defaultAccountEnabled());
    // Unlike the request to remember, a restore without a secure store does not throw but reports
    // that nothing was restored.
    EXPECT_FALSE(session->restoreDefaultAccount(helper()));
    // Signing in and out still works: there is simply nothing to forget.
    session->logout(helper());
    // A typed sign-in deletes a remembered entry, and here that must not fail the login although
    // the store cannot be reached.
    EXPECT_TRUE(session->login(helper(), QStringLiteral("admin"), QStringLiteral("better")));
    session->setDefaultAccount(false);
    // The store has to be back before its entries are checked, to show that nothing was kept in
    // the meantime.
    store->setAvailable(true);
    EXPECT_TRUE(store->entries().isEmpty());

    session->setDefaultAccount(true);
    EXPECT_TRUE(session->defaultAccountEnabled());
    session->setDefaultAccount(false);
    EXPECT_FALSE(session->defaultAccountEnabled());
}

// Allowed rows stored for the user decide the permissions; without any, the defaults of the role
// apply. Withdrawn company access overrides both.
TEST_F(SessionContextTest, SessionPermissionsComeFromStoredRowsOrTheRoleDefaults)
{
    const qint64 kavya = prepareKavya(QStringLiteral("Account"), {QStringLiteral("reports")});

    ASSERT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("pass1")));
    // The defaults of Account include "accounts", but the one stored row wins, so the user gets
    // "reports" and the added "dashboard" only.
    EXPECT_EQ(session->permissions(), (QSet<QString>{QStringLiteral("dashboard"), QStringLiteral("reports")}));
    EXPECT_TRUE(session->canAccessLabel(QStringLiteral("Reports")));
    EXPECT_FALSE(session->canAccessLabel(QStringLiteral("Accounts")));
    // Monthly Requirement opens without a key of its own. It follows the role, as the monthly
    // column below shows for Account, md and Service Technician.
    EXPECT_TRUE(session->canAccessLabel(QStringLiteral("Monthly Requirement")));
    EXPECT_FALSE(session->canAccessLabel(QStringLiteral("Nowhere")));
    EXPECT_FALSE(session->canManageUsers());
    session->logout(helper());

    // No allowed row at all: the role's defaults. A role written in another
    // case gets only "dashboard" from the table, but MD's session extras.
    erp::test::rawUpdate(*db, QStringLiteral("UPDATE app_user_permissions SET allowed = 0 WHERE user_id = ?"), {kavya});
    struct Case {
        const char *role;
        QSet<QString> expected;
        bool monthly;
    };
    // For " md " the table knows no defaults beyond "dashboard"; e_sevai and developer are added
    // by the session, which does accept the spaces and small letters.
    const Case cases[] = {
        {"Account",
         {QStringLiteral("dashboard"), QStringLiteral("customers"), QStringLiteral("inventory"),
          QStringLiteral("purchase"), QStringLiteral("invoice"), QStringLiteral("accounts"), QStringLiteral("reports")},
         true},
        {" md ", {QStringLiteral("dashboard"), QStringLiteral("e_sevai"), QStringLiteral("developer")}, true},
        {"Service Technician",
         {QStringLiteral("dashboard"), QStringLiteral("customers"), QStringLiteral("inventory"),
          QStringLiteral("service"), QStringLiteral("after_service")},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        // Changed while nobody is signed in, so the login that follows works out the permissions
        // from the new role.
        erp::test::rawUpdate(*db, QStringLiteral("UPDATE app_users SET role = ? WHERE id = ?"),
                             {QString::fromUtf8(c.role), kavya});
        ASSERT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("pass1")));
        EXPECT_EQ(session->permissions(), c.expected);
        EXPECT_EQ(session->canViewMonthlyRequirement(), c.monthly);
        // The label is matched despite its surrounding spaces, and the answer depends on the
        // e_sevai key.
        EXPECT_EQ(InternalFeatureAccess::canUseLabel(*session, QStringLiteral(" E-Sevai ")),
                  c.expected.contains(QStringLiteral("e_sevai")));
        // Reports passes even for Service Technician, who lacks that key: this check holds back
        // internal features only and leaves other labels alone.
        EXPECT_TRUE(InternalFeatureAccess::canUseLabel(*session, QStringLiteral("Reports")));
        session->logout(helper());
    }

    // Withdrawn company access closes every module without touching the keys.
    ASSERT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("pass1")));
    StaffAccessRig rig;
    rig.access->load(kavya);
    // The lease is bound to kavya's local id, because the access object limits only the user whose
    // lease it has loaded.
    ASSERT_TRUE(waitFor(rig.access->accept(rig.serverLease(), StaffAccessRig::kDevice, 12, kavya)));
    EXPECT_TRUE(session->canAccess(QStringLiteral("dashboard")));
    session->setStaffAccess(rig.access.get());
    EXPECT_TRUE(session->canAccess(QStringLiteral("dashboard")));
    // No call tells the session about the lapse; it asks the access object anew when a module is
    // checked.
    rig.pass(std::chrono::seconds(ManagedStaffLease::kOfflineSeconds));
    EXPECT_FALSE(session->canAccess(QStringLiteral("dashboard")));
    EXPECT_FALSE(session->canViewMonthlyRequirement());
    EXPECT_EQ(refusal([this] { InternalFeatureAccess::requireModule(*session, QStringLiteral("e_sevai")); }),
              QStringLiteral("Bad state: No permission for this internal module."));
    // The stored keys are still there, so access can open again without a new sign-in once the
    // lease is renewed.
    EXPECT_FALSE(session->permissions().isEmpty());
    // The rig is local to this test while the session belongs to the fixture and lives longer, so
    // the plain pointer is taken back before the rig goes.
    session->setStaffAccess(nullptr);
}

TEST_F(SessionContextTest, SignOutEndsEverythingAndRefreshFollowsTheStoredAccount)
{
    int signOuts = 0;
    session->setSignOutHandler([&signOuts] { ++signOuts; });
    const qint64 kavya = prepareKavya();
    // This one comes from the administrator's logout in prepareKavya.
    EXPECT_EQ(signOuts, 1);

    ASSERT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("pass1")));
    EXPECT_EQ(session->actor().username, QStringLiteral("kavya"));
    EXPECT_EQ(session->fullName(), QStringLiteral("kavya Name"));
    const qint64 historyId = session->loginHistoryId();

    // The administrator changes kavya's role elsewhere; refresh picks it up.
    erp::test::rawUpdate(*db, QStringLiteral("UPDATE app_users SET role = 'Manager', full_name = '' WHERE id = ?"),
                         {kavya});
    // With the rows gone, refresh falls back to the Manager defaults, which is where the "loan"
    // access checked below comes from.
    erp::test::rawUpdate(*db, QStringLiteral("DELETE FROM app_user_permissions WHERE user_id = ?"), {kavya});
    session->refresh(helper());
    EXPECT_EQ(session->role(), QStringLiteral("Manager"));
    // An empty full name is replaced by the user name.
    EXPECT_EQ(session->fullName(), QStringLiteral("kavya"));
    EXPECT_TRUE(session->canAccess(QStringLiteral("loan")));
    EXPECT_EQ(session->loginHistoryId(), historyId);

    // Deactivated meanwhile: refresh signs out but keeps the history id for the sign-out.
    erp::test::rawUpdate(*db, QStringLiteral("UPDATE app_users SET is_active = 0 WHERE id = ?"), {kavya});
    session->refresh(helper());
    EXPECT_FALSE(session->isSignedIn());
    // The id has to survive, because the logout below uses it to find the history row whose
    // logout_at it fills.
    EXPECT_EQ(session->loginHistoryId(), historyId);
    EXPECT_TRUE(session->actor().username.isEmpty());
    session->logout(helper());
    // Refresh and logout together call the handler once, although the user was already signed out
    // when logout ran.
    EXPECT_EQ(signOuts, 2);
    EXPECT_FALSE(
        db->scalar(QStringLiteral("SELECT logout_at FROM app_login_history WHERE id = ?"), {historyId}).isNull());

    // Signed out: every answer is the empty one.
    EXPECT_EQ(session->currentUserId(), 0);
    EXPECT_EQ(session->username(), QString());
    // This is the text given without a user; it opens nothing, as the access checks that follow
    // show.
    EXPECT_EQ(session->branchScope(), QStringLiteral("All Branches"));
    EXPECT_FALSE(session->mustChangePassword());
    EXPECT_FALSE(session->canAccess(QStringLiteral("dashboard")));
    EXPECT_FALSE(session->canAccessLabel(QStringLiteral("Monthly Requirement")));
    EXPECT_FALSE(session->verifyPassword(QString()));
    EXPECT_FALSE(session->verifyPassword(QStringLiteral("pass1")));
}

// Sets up one user for each kind of scope: every branch, an open branch, a branch that closes
// later, and two blank ones. Each is then asked for its default, its list and its normalised
// names.
TEST_F(SessionContextTest, BranchScopeFollowsTheActiveBranches)
{
    signInAdmin();
    CompanyStore(helper().database())
        .saveCompanyProfile({{QStringLiteral("business_name"), QStringLiteral("Brivane")}},
                            {{{QStringLiteral("branch_name"), QStringLiteral("South")}},
                             {{QStringLiteral("branch_name"), QStringLiteral("North")}},
                             {{QStringLiteral("branch_name"), QStringLiteral("Old Town")}}});
    createUser(QStringLiteral("north"), QStringLiteral("Sales"), QStringLiteral("pass1"), QStringLiteral("North"));
    createUser(QStringLiteral("oldtown"), QStringLiteral("Sales"), QStringLiteral("pass1"), QStringLiteral("Old Town"));
    // A blank stored scope is not "every branch".
    createUser(QStringLiteral("blank"), QStringLiteral("Sales"), QStringLiteral("pass1"), QStringLiteral("North"));
    createUser(QStringLiteral("spaces"), QStringLiteral("Sales"), QStringLiteral("pass1"), QStringLiteral("North"));
    // The users are created with a valid branch first, and the blank scopes are then written
    // straight into the table.
    erp::test::rawUpdate(*db, QStringLiteral("UPDATE app_users SET branch_scope = '' WHERE username = 'blank'"));
    erp::test::rawUpdate(*db, QStringLiteral("UPDATE app_users SET branch_scope = '   ' WHERE username = 'spaces'"));
    // Old Town closes afterwards: it is left out of the next save.
    Rows kept;
    for (const Row &branch : CompanyStore(helper().database()).getCompanyBranches(true)) {
        // The head office is left out of the saved list as well, yet it stays active, as the
        // expected list below shows.
        if (branch.value(QStringLiteral("is_head_office")).toLongLong() == 0 &&
            branch.value(QStringLiteral("branch_name")).toString() != QLatin1String("Old Town"))
            kept.append(branch);
    }
    CompanyStore(helper().database())
        .saveCompanyProfile({{QStringLiteral("business_name"), QStringLiteral("Brivane")}}, kept);
    session->logout(helper());

    // The branches come back in this order although South was saved before North.
    const QStringList active{QStringLiteral("Head Office"), QStringLiteral("North"), QStringLiteral("South")};
    struct Case {
        const char *user;
        const char *password;
        QString defaultBranch;
        QStringList allowed;
        QStringList allowedWithAll;
        // normalizeBranch of "South", "All Branches" and "Nowhere", without and with allowAll.
        QStringList normalized;
    };
    const QString all = QStringLiteral("All Branches");
    const QString head = QStringLiteral("Head Office");
    const QString north = QStringLiteral("North");
    const QString south = QStringLiteral("South");
    // The six normalised values are three pairs. For the administrator, South stays South; "All
    // Branches" gives Head Office, or itself with allowAll; the unknown "Nowhere" does the same. A
    // user tied to North gets North for every question, and a closed or blank scope ends at Head
    // Office.
    const Case cases[] = {
        {"admin", "admin-pass", head, active, QStringList{all} + active, {south, south, head, all, head, all}},
        {"north", "pass1", north, {north}, {north}, {north, north, north, north, north, north}},
        {"oldtown", "pass1", head, {head}, {head}, {head, head, head, head, head, head}},
        {"blank", "pass1", head, {head}, {head}, {head, head, head, head, head, head}},
        {"spaces", "pass1", head, {head}, {head}, {head, head, head, head, head, head}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        ASSERT_TRUE(session->login(helper(), QString::fromUtf8(c.user), QString::fromUtf8(c.password)));
        EXPECT_EQ(session->canViewAllBranches(), QString::fromUtf8(c.user) == QLatin1String("admin"));
        EXPECT_EQ(session->defaultBranch(), c.defaultBranch);
        EXPECT_EQ(session->allowedBranches(), c.allowed);
        EXPECT_EQ(session->allowedBranches(true), c.allowedWithAll);
        QStringList normalized;
        // The order of these names, and of the two calls for each, must match the normalized
        // column above.
        for (const QString &wanted : {south, all, QStringLiteral("Nowhere")}) {
            normalized.append(session->normalizeBranch(wanted));
            normalized.append(session->normalizeBranch(wanted, true));
        }
        EXPECT_EQ(normalized, c.normalized);
        session->logout(helper());
    }
}

TEST_F(SessionContextTest, CompanyLoadReadsTheProfileAndOnlyActiveBranches)
{
    // With no profile saved yet, the load supplies a placeholder name and a single head office.
    session->reloadCompanyConfiguration(helper());
    EXPECT_EQ(session->company().businessName(), QStringLiteral("Your Business"));
    EXPECT_EQ(session->company().activeBranchNames(), QStringList{QStringLiteral("Head Office")});

    CompanyStore(helper().database())
        .saveCompanyProfile(
            {{QStringLiteral("business_name"), QStringLiteral("Brivane")},
             {QStringLiteral("city"), QStringLiteral("Madurai")}},
            {{{QStringLiteral("branch_name"), QStringLiteral("south")}},
             {{QStringLiteral("branch_name"), QStringLiteral("North")}},
             {{QStringLiteral("branch_name"), QStringLiteral("Closed")}, {QStringLiteral("is_active"), 0}}});
    // The profile was saved straight to the database, so the session has to load it again to see
    // the new values.
    session->reloadCompanyConfiguration(helper());
    EXPECT_EQ(session->company().businessName(), QStringLiteral("Brivane"));
    EXPECT_EQ(session->company().activeBranchNames(),
              (QStringList{QStringLiteral("Head Office"), QStringLiteral("North"), QStringLiteral("south")}));
    // The head office takes its address from the company profile, where only the city was filled
    // in.
    EXPECT_EQ(session->company().branchAddress(QStringLiteral("Head Office")), QStringLiteral("Madurai"));
    // A closed branch is not merely left out of the list; looking it up by name finds nothing
    // either.
    EXPECT_FALSE(session->company().branchByName(QStringLiteral("Closed")).has_value());
}

} // namespace
} // namespace erp::test
