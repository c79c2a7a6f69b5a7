// Kept figures that no longer match their records (a file edited by hand, a
// fault of an earlier version) are found by the daily check after sign-in,
// made again from the records, and the user is told which were rebuilt.
#include "database/accounts/money_ledger_check.h"
#include "database/customers/party_balance_check.h"
#include "database/live_file_stamp.h"
#include "support/root_fixture.h"
#include "support/test_writes.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace erp::test {
namespace {

const QString kMoneyNotice = QStringLiteral("The accounts money figures did not match the records");
const QString kPartyNotice = QStringLiteral("The customer and supplier balances did not match the records");

class KeptFiguresCheckTest : public RootAppTest {
protected:
    // The rows and the backdated stamp are in place before RootAppTest::SetUp() runs, so the
    // application starts on a file that already holds them.
    void SetUp() override
    {
        DatabaseHelper &helper = DatabaseHelper::instance();
        Database &db = helper.database();
        const qint64 customer = erp::test::insert(db, QStringLiteral("customers"),
                                                  {{QStringLiteral("name"), QStringLiteral("Ravi Kumar")},
                                                   {QStringLiteral("mobile"), QStringLiteral("9000000001")}});
        // The amounts agree with each other: 1000 in total less 400 received leaves 600. No bill
        // lines are added, which the GST test relies on.
        erp::test::insert(db, QStringLiteral("bills"),
                          {{QStringLiteral("bill_number"), QStringLiteral("GST-1")},
                           {QStringLiteral("bill_type"), QStringLiteral("GST")},
                           {QStringLiteral("customer_id"), customer},
                           {QStringLiteral("customer_name"), QStringLiteral("Ravi Kumar")},
                           {QStringLiteral("bill_date"), QStringLiteral("2026-05-02")},
                           {QStringLiteral("branch"), QStringLiteral("Head Office")},
                           {QStringLiteral("financial_year"), QStringLiteral("2026-27")},
                           {QStringLiteral("grand_total"), 1000.0},
                           {QStringLiteral("advance_paid"), 400.0},
                           {QStringLiteral("received_amount"), 400.0},
                           {QStringLiteral("balance_amount"), 600.0},
                           {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                           {QStringLiteral("bill_status"), QStringLiteral("ACTIVE")}});
        // A clean starting point: a difference seen later comes from the drift a test writes.
        ASSERT_TRUE(PartyBalanceCheck::differences(db).isEmpty());
        helper.closeDatabase();
        // Closed cleanly, last checked in full two days ago: the check is due.
        std::optional<LiveFileStamp> stamp = LiveFileStamp::take(DatabaseHelper::databaseFilePath());
        ASSERT_TRUE(stamp);
        stamp->fullCheckPassedAt = QDateTime::currentDateTimeUtc().addDays(-2);
        stamp->write(DatabaseHelper::databaseFilePath());
        RootAppTest::SetUp();
    }

    // Drift written behind the program's back, as another tool would.
    void drift(const QString &sql)
    {
        helper().database().writeOutsideTransaction([&](AutoCommitWrites &writes) { writes.execute(sql); });
    }

    // Signs in and waits for the background check to end; answers every
    // snack shown meanwhile.
    QStringList signInAndAwaitTheCheck()
    {
        signInThroughThePage();
        setupCompleted();
        settle();
        // Holds each text once, in order of appearance, since the same snack is seen again on many
        // turns of the loop.
        QStringList snacks;
        QDeadlineTimer deadline(30000);
        bool started = false;
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const QString text = snack();
            if (!text.isEmpty() && !snacks.contains(text))
                snacks << text;
            // Right after sign-in the check may be due but not yet running, which must not count
            // as finished. The wait goes from due, to running, to neither, and only the last state
            // ends the loop. After 30 seconds it gives up and returns what was collected, leaving
            // the caller's expectations to judge it.
            started = started || helper().isBackgroundCheckRunning() || !helper().isBackgroundCheckDue();
            if (started && !helper().isBackgroundCheckRunning() && !helper().isBackgroundCheckDue())
                break;
        }
        // A few more turns of the event loop, at most 20 ms each, catch a notice that is shown
        // just after the check has ended.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const QString text = snack();
            if (!text.isEmpty() && !snacks.contains(text))
                snacks << text;
        }
        return snacks;
    }

    // Writes the drift, reopens the file as one whose check is due, signs in and compares the
    // outcome. The two flags say which notices must appear; a notice whose flag is false must stay
    // away.
    void expectRebuilt(const QString &sql, bool money, bool parties)
    {
        drift(sql);
        // Proves that the drift reached the party balances when it should, and left them alone
        // when only money figures are meant to differ.
        ASSERT_EQ(!PartyBalanceCheck::differences(helper().database()).isEmpty(), parties);
        // The drift changed the file after the earlier stamp, so the file is closed and a new
        // stamp taken from its present state. Moving the last full check back two days makes the
        // check due again.
        helper().closeDatabase();
        std::optional<LiveFileStamp> stamp = LiveFileStamp::take(DatabaseHelper::databaseFilePath());
        ASSERT_TRUE(stamp);
        stamp->fullCheckPassedAt = QDateTime::currentDateTimeUtc().addDays(-2);
        stamp->write(DatabaseHelper::databaseFilePath());
        // The check follows a sign-in, so the application goes back to the login page first.
        app->navigator()->replaceAllNamed(QStringLiteral("/login"));
        settle();

        const QStringList snacks = signInAndAwaitTheCheck();
        const std::string shown = snacks.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(anyStartsWith(snacks, kMoneyNotice), money) << shown;
        EXPECT_EQ(anyStartsWith(snacks, kPartyNotice), parties) << shown;
        EXPECT_TRUE(PartyBalanceCheck::differences(helper().database()).isEmpty());
        // An empty result means this second pass found nothing left to mend, so the background
        // check had already rebuilt the money figures.
        EXPECT_TRUE(MoneyLedgerCheck::checkAndRepair(helper().database()).isEmpty());
        // Figures that can be made again from their records do not count as damage to the file.
        EXPECT_FALSE(helper().liveFileDamage());
    }

    static bool anyStartsWith(const QStringList &texts, const QString &start)
    {
        // Only the opening words are compared, so the rest of a notice may vary.
        return std::any_of(texts.begin(), texts.end(), [&](const QString &text) { return text.startsWith(start); });
    }
};

TEST_F(KeptFiguresCheckTest, ADriftedBalanceIsRebuiltWithItsNotice)
{
    // Adds 100 paise, one rupee, to each kept balance; the bills themselves stay as they are, so
    // the balances no longer follow from them.
    expectRebuilt(QStringLiteral("UPDATE customer_balances SET balance_paise = balance_paise + 100"), false, true);
}

TEST_F(KeptFiguresCheckTest, DriftedAccountMoneyIsRebuiltWithItsNotice)
{
    // Changes only the daily totals, so the party notice must not appear.
    expectRebuilt(QStringLiteral("UPDATE money_day_totals SET cash_in = cash_in + 7"), true, false);
}

TEST_F(KeptFiguresCheckTest, DriftedGstFiguresAreRebuiltWithTheMoneyNotice)
{
    // A kept row no line explains, as a file edited by hand would hold.
    expectRebuilt(QStringLiteral("INSERT INTO gst_bill_rate_figures (kind, parent_id, first_line, hsn, rate, nil, "
                                 "lines, quantity, taxable, cgst, sgst, igst, total) VALUES (0, 1, 1, '8471', 18, 0, "
                                 "1, 1, 100, 9, 9, 0, 118)"),
                  true, false);
    // The planted row adds up by itself (100 taxable plus 9 and 9 makes 118), so only comparing it
    // with the bill lines exposes it. With no lines recorded, the rebuilt table must be empty.
    EXPECT_EQ(helper().database().scalar(QStringLiteral("SELECT COUNT(*) FROM gst_bill_rate_figures")).toLongLong(), 0);
}

} // namespace
} // namespace erp::test
