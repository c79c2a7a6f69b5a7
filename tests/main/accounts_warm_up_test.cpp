// After sign-in the accounts money rows of the live file are gathered in the
// background for a user who may open Accounts or Monthly Requirement, so the
// first of those pages finds them ready; closing the window meanwhile stops
// that gathering cleanly and keeps nothing of it.
#include "database/accounts/account_movement_cache.h"
#include "database/accounts/account_movement_store.h"
#include "support/root_fixture.h"
#include "support/test_writes.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

namespace erp::test {
namespace {

class AccountsWarmUpTest : public RootAppTest {
protected:
    void SetUp() override
    {
        // Money the rows are gathered from: a cash receipt and a UPI expense.
        Database &live = DatabaseHelper::instance().database();
        AccountMovementStore::ensureSources(live);
        insert(live, QStringLiteral("customer_payments"),
               {{QStringLiteral("receipt_number"), QStringLiteral("WARM-1")},
                {QStringLiteral("customer_id"), 1},
                {QStringLiteral("payment_date"), QStringLiteral("2026-12-18")},
                {QStringLiteral("branch"), QStringLiteral("Head Office")},
                {QStringLiteral("amount"), 700},
                {QStringLiteral("payment_mode"), QStringLiteral("Cash")}});
        insert(live, QStringLiteral("expenses"),
               {{QStringLiteral("expense_date"), QStringLiteral("2026-12-18")},
                {QStringLiteral("branch"), QStringLiteral("Head Office")},
                {QStringLiteral("category"), QStringLiteral("Rent")},
                {QStringLiteral("amount"), 250},
                {QStringLiteral("payment_mode"), QStringLiteral("UPI")}});
        AccountMovementCache::forget();
        AccountMovementCache::setWarmUpHook([this] {
            ++warmUps;
            // Held while a test asks, never past a stop for long.
            QElapsedTimer held;
            held.start();
            while (hold && held.elapsed() < 300)
                QThread::msleep(1);
        });
        RootAppTest::SetUp();
    }

    void TearDown() override
    {
        RootAppTest::TearDown();
        AccountMovementCache::setWarmUpHook({});
    }

    void setRole(const QString &role)
    {
        const qint64 admin =
            db().scalar(QStringLiteral("SELECT id FROM app_users WHERE username = 'admin'")).toLongLong();
        execute(db(), QStringLiteral("UPDATE app_users SET role = ? WHERE id = ?"), {role, admin});
        execute(db(), QStringLiteral("DELETE FROM app_user_permissions WHERE user_id = ?"), {admin});
    }

    // Through the sign-in page; the password is given the first time.
    void signIn()
    {
        if (!passwordGiven) {
            passwordGiven = true;
            signInThroughThePage();
            return;
        }
        app->navigator()->replaceAllNamed(QStringLiteral("/login"));
        settle();
        QWidget *page = app->navigator()->top();
        ASSERT_EQ(page->objectName(), QStringLiteral("loginPage"));
        QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("usernameField")), QStringLiteral("admin"));
        QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("passwordField")), QStringLiteral("owner-pass"));
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("loginButton")), Qt::LeftButton);
        settle();
        ASSERT_TRUE(app->session().isSignedIn());
    }

    // The rows kept for the live file: their count, or -1 when none were
    // gathered on the kept connection.
    static qint64 keptRows()
    {
        std::unique_ptr<AccountMovementCache> cache = AccountMovementCache::take(db().path());
        const qint64 rows = cache->store().gatheredRows();
        AccountMovementCache::keep(std::move(cache));
        return rows;
    }

    std::atomic<int> warmUps{0};
    std::atomic<bool> hold{false};
    bool passwordGiven = false;
};

TEST_F(AccountsWarmUpTest, AUserWhoMaySeeAccountsFindsTheRowsGatheredWithoutOpeningThePage)
{
    struct Case {
        const char *role;
        bool warmed;
    };
    // MD sees both pages, Account sees both by its role, Sales neither.
    for (const Case &c : {Case{"Sales", false}, Case{"Account", true}, Case{"MD", true}}) {
        SCOPED_TRACE(c.role);
        AccountMovementCache::forget();
        warmUps = 0;
        setRole(QString::fromLatin1(c.role));
        signIn();
        if (c.warmed) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return warmUps > 0 && !AccountMovementCache::isWarming(); }, 10000));
            settle();
            // As many as a page would gather itself, the two added included.
            AccountMovementStore plain(db());
            plain.refresh(app->session().company().activeBranchNames().value(0));
            const qint64 rows = db().scalar(QStringLiteral("SELECT COUNT(*) FROM temp.account_movements")).toLongLong();
            EXPECT_GE(rows, 2);
            EXPECT_EQ(keptRows(), rows);
        } else {
            QTest::qWait(BrivaneZuriApp::kAccountsWarmUpDelayMs + 300);
            EXPECT_EQ(warmUps, 0);
            EXPECT_EQ(keptRows(), -1);
        }
        app->signOut();
        settle();
    }
    // The rows kept are those a page would gather itself.
    setRole(QStringLiteral("MD"));
    signIn();
    AccountMovementStore plain(db());
    plain.refresh(app->session().company().activeBranchNames().value(0));
    std::unique_ptr<AccountMovementCache> cache = AccountMovementCache::take(db().path());
    EXPECT_EQ(cache->store().balances(QStringLiteral("All Branches")).cash,
              plain.balances(QStringLiteral("All Branches")).cash);
    EXPECT_EQ(cache->store().balances(QStringLiteral("All Branches")).digital,
              plain.balances(QStringLiteral("All Branches")).digital);
    AccountMovementCache::keep(std::move(cache));
}

TEST_F(AccountsWarmUpTest, ClosingTheWindowDuringTheWarmUpStopsItAndKeepsNothing)
{
    setRole(QStringLiteral("MD"));
    hold = true;
    signInThroughThePage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return warmUps > 0; }, 10000));
    ASSERT_TRUE(AccountMovementCache::isWarming());
    confirmAnswer = true;
    app->onWindowClose();
    settle();
    EXPECT_TRUE(window->isDestroyed());
    EXPECT_FALSE(AccountMovementCache::isWarming());
    EXPECT_FALSE(helper().isOpen());
    // Opened again, the file has no rows kept from before the close.
    hold = false;
    EXPECT_EQ(keptRows(), -1);
}

} // namespace
} // namespace erp::test
