/*
 * Checks how journal entries are written and how they are later listed as cash and bank movements.
 * An entry is stored as two signed whole paise amounts, one for cash and one for bank, and
 * movements() turns each non-zero side into a row with a positive amount and a direction. Each
 * test opens a database and creates just the journal table in it. Entries go in through add(), one
 * transaction per call, while refusal() turns a validation error into its message so that tests
 * can compare texts. After refused entries, count() shows that nothing was left behind.
 */
#include "database/accounts/account_journal_store.h"
#include "database/schema/core_schema.h"
#include "database/sqlite/database.h"
#include "models/users/actor.h"
#include "support/test_environment.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace erp {
namespace {

Actor signedIn(const QString &username)
{
    Actor actor;
    actor.userId = 1;
    actor.username = username;
    return actor;
}

class AccountJournalStoreTest : public ::testing::Test {
protected:
    // Only the journal table is created, so the store cannot lean on other tables here. The count
    // checks rely on the table starting empty.
    void SetUp() override
    {
        db = Database::open(test::testHome() + QStringLiteral("/journal.db"));
        db->transaction([&](Transaction &txn) { CoreSchema::createAccountJournalTable(txn); });
    }

    // The time is fixed at 23:59 so that a stored midnight proves the time was dropped without
    // moving the day. The actor is read at the moment of the call, so a test can change the user
    // beforehand.
    qint64 add(const QString &kind, double amount, const QString &reason = QStringLiteral("Deposit"),
               const QString &branch = QStringLiteral("Head Office"))
    {
        return db->transaction([&](Transaction &txn) {
            return AccountJournalStore(txn).add(actor, branch, QDateTime(QDate(2026, 4, 5), QTime(23, 59)), kind,
                                                reason, amount);
        });
    }

    // Catches only ArgumentError; an error of another type escapes and fails the test. The marker
    // for an accepted entry equals none of the messages, so a missing refusal shows up as a
    // mismatch.
    QString refusal(const QString &kind, double amount, const QString &reason = QStringLiteral("Deposit"),
                    const QString &branch = QStringLiteral("Head Office"))
    {
        try {
            add(kind, amount, reason, branch);
        } catch (const ArgumentError &error) {
            return error.message();
        }
        return QStringLiteral("<accepted>");
    }

    // A missing id gives an empty row rather than a crash, and the value checks then fail.
    Row row(qint64 id) const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM account_journal WHERE id = ?"), {id}).value(0);
    }
    qint64 count() const { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM account_journal")).toLongLong(); }

    std::unique_ptr<Database> db;
    // The user name ends up in entered_by and in the movement descriptions, which is why admin
    // appears in the expected texts.
    Actor actor = signedIn(QStringLiteral("admin"));
};

const QString kAmountMessage = QStringLiteral("Enter a positive amount with at most two decimal places.");

TEST_F(AccountJournalStoreTest, StoresAmountsAsWholePaise)
{
    struct Case {
        double amount;
        qint64 paise;
    };
    // 0.1 + 0.2 is slightly more than 0.3 as a double and must still become 30 paise, so the
    // two-decimal check has to allow for rounding noise. 999999999.99 is the largest amount tried
    // that is accepted, and 0.01 the smallest.
    const std::vector<Case> accepted = {{999999999.99, 99999999999LL}, {12.3, 1230}, {0.1 + 0.2, 30}, {0.01, 1}};
    for (const Case &c : accepted) {
        const Row stored = row(add(QStringLiteral("Bank Increase"), c.amount));
        EXPECT_EQ(stored.value(QStringLiteral("bank_cents")), QVariant(c.paise)) << c.amount;
        EXPECT_EQ(stored.value(QStringLiteral("cash_cents")), QVariant(qint64(0)));
    }

    // The first amount is one paisa above the largest accepted one, and 12.345 has a third
    // decimal. NaN compares false with every number, so a plain test for zero or less would let it
    // through.
    const double refused[] = {1000000000.00,
                              0,
                              -5,
                              12.345,
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (double amount : refused)
        EXPECT_EQ(refusal(QStringLiteral("Cash Increase"), amount), kAmountMessage) << amount;
    // Only the four accepted amounts left a row.
    EXPECT_EQ(count(), qint64(accepted.size()));
}

TEST_F(AccountJournalStoreTest, EachKindMovesItsPools)
{
    struct Case {
        const char *kind;
        qint64 cash;
        qint64 bank;
    };
    // Amounts are for an entry of 500.00, which is 50000 paise. Transfers move the same sum out of
    // one pool and into the other, so their two sides add up to zero; the other kinds leave one
    // pool at 0.
    const Case cases[] = {{"Cash to Bank", -50000, 50000}, {"Bank to Cash", 50000, -50000},
                          {"Cash Increase", 50000, 0},     {"Cash Decrease", -50000, 0},
                          {"Bank Increase", 0, 50000},     {"Bank Decrease", 0, -50000}};
    QStringList offered;
    for (const Case &c : cases) {
        const QString kind = QString::fromUtf8(c.kind);
        offered << kind;
        const Row stored = row(add(kind, 500.00));
        EXPECT_EQ(stored.value(QStringLiteral("kind")).toString(), kind);
        EXPECT_EQ(stored.value(QStringLiteral("cash_cents")).toLongLong(), c.cash) << c.kind;
        EXPECT_EQ(stored.value(QStringLiteral("bank_cents")).toLongLong(), c.bank) << c.kind;
    }
    // The table above has to list the kinds in the order the store offers them. A kind added to
    // the store fails here until it gets a row there.
    EXPECT_EQ(AccountJournalStore::kinds(), offered);
}

// Several cases break more than one rule at once, so the message shows which check runs first:
// kind, then amount, then reason, then branch. The first case breaks all four and must complain
// about the kind.
TEST_F(AccountJournalStoreTest, ValidatesInTheStatedOrder)
{
    const QString allBranches = QStringLiteral("All Branches");
    struct Case {
        QString kind;
        double amount;
        QString reason;
        QString branch;
        QString message;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("cash to bank"), -1, QString(), allBranches, QStringLiteral("Select an entry type.")},
        {QStringLiteral("Cash to Bank "), 10, QStringLiteral("x"), QStringLiteral("HO"),
         QStringLiteral("Select an entry type.")},
        {QStringLiteral("Cash to Bank"), -1, QStringLiteral("   "), allBranches, kAmountMessage},
        {QStringLiteral("Cash to Bank"), 10, QStringLiteral("   "), allBranches,
         QStringLiteral("A reason is required.")},
        {QStringLiteral("Cash to Bank"), 10, QStringLiteral("x"), QStringLiteral("  "),
         QStringLiteral("Select the actual branch.")},
        {QStringLiteral("Cash to Bank"), 10, QStringLiteral("x"), allBranches,
         QStringLiteral("Select the actual branch.")},
        {QStringLiteral("Cash to Bank"), 10, QStringLiteral("x"), QStringLiteral(" All Branches "),
         QStringLiteral("Select the actual branch.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refusal(c.kind, c.amount, c.reason, c.branch), c.message) << c.kind.toStdString();
    EXPECT_EQ(count(), 0);
}

TEST_F(AccountJournalStoreTest, WritesCleanTextDayAndSessionUser)
{
    // Set before the entry is added, to show that entered_by follows the current user and not the
    // fixture's default.
    actor.username = QStringLiteral("kavya");
    const Row stored = row(
        add(QStringLiteral("Cash Increase"), 20, QStringLiteral("  Till count  "), QStringLiteral(" Head Office ")));
    EXPECT_EQ(stored.value(QStringLiteral("branch")).toString(), QStringLiteral("Head Office"));
    EXPECT_EQ(stored.value(QStringLiteral("reason")).toString(), QStringLiteral("Till count"));
    // The entry was made at 23:59, but only its day is kept, written as midnight.
    EXPECT_EQ(stored.value(QStringLiteral("entry_date")).toString(), QStringLiteral("2026-04-05T00:00:00.000"));
    EXPECT_EQ(stored.value(QStringLiteral("entered_by")).toString(), QStringLiteral("kavya"));
    const auto created = IsoDate::parseDateTime(stored.value(QStringLiteral("created_at")));
    // The difference below dereferences this value, so the test stops here if the text cannot be
    // parsed.
    ASSERT_TRUE(created.has_value());
    // The absolute difference is used, so a created_at in the future fails as well as one too far
    // back.
    EXPECT_LT(std::llabs(created->secsTo(QDateTime::currentDateTime())), 60);
}

TEST_F(AccountJournalStoreTest, RefusesWhenNobodyIsSignedIn)
{
    // A name made only of blanks counts as nobody, just like an empty one.
    for (const QString &name : {QString(), QStringLiteral("  ")}) {
        actor.username = name;
        // This refusal is a StateError, which refusal() does not catch, so the test catches it
        // itself. The failure after add() reports an entry that was accepted by mistake.
        try {
            add(QStringLiteral("Cash Increase"), 10);
            ADD_FAILURE() << "entry written without a signed-in user";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("No user is signed in. Sign in again to record a journal entry."));
        }
    }
    EXPECT_EQ(count(), 0);
}

TEST_F(AccountJournalStoreTest, SchemaRefusesBlankReasonsFromOtherWriters)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createAccountJournalTable(txn); }); // repeatable
    // The insert goes round the store, so the table itself must refuse the blank reason. The other
    // columns named are filled, which rules out a missing value as the cause.
    EXPECT_THROW(
        erp::test::execute(*db, QStringLiteral("INSERT INTO account_journal (entry_date, branch, kind, cash_cents, "
                                               "bank_cents, reason, entered_by, created_at) "
                                               "VALUES ('2026-04-05', 'HO', 'Cash Increase', 1, 0, '  ', 'x', 'now')")),
        DatabaseError);
}

// Three rows go in and three movements come out, but not one each: the transfer gives two, the
// bank increase one and the idle row none.
TEST_F(AccountJournalStoreTest, MovementsListCashSideThenBankSide)
{
    const qint64 transfer = add(QStringLiteral("Cash to Bank"), 500.00);
    const qint64 increase = add(QStringLiteral("Bank Increase"), 0.5, QStringLiteral("Interest"));
    Rows rows = db->rawQuery(QStringLiteral("SELECT * FROM account_journal ORDER BY id"));
    // A row with both sides at zero is made by hand from a copy, because the store refuses an
    // amount of 0.
    Row idle = rows.first();
    idle.insert(QStringLiteral("cash_cents"), 0);
    idle.insert(QStringLiteral("bank_cents"), 0);
    rows.append(idle);

    const Rows movements = AccountJournalStore::movements(rows);
    ASSERT_EQ(movements.size(), 3);
    // A description is the letter J with the entry id, then the reason and the user. Both halves
    // of a transfer carry the same text, so they can be recognised as one entry.
    const QString description = QStringLiteral("J%1 \u2022 Deposit \u2022 admin").arg(transfer);
    const QDateTime day(QDate(2026, 4, 5), QTime(0, 0));

    const Row &cashOut = movements.at(0);
    EXPECT_EQ(cashOut.value(QStringLiteral("mode")).toString(), QStringLiteral("Cash"));
    EXPECT_EQ(cashOut.value(QStringLiteral("direction")).toString(), QStringLiteral("OUT"));
    // The stored -50000 paise become a positive 500.0; the sign survives only as the direction
    // OUT.
    EXPECT_EQ(cashOut.value(QStringLiteral("amount")), QVariant(500.0));
    EXPECT_EQ(cashOut.value(QStringLiteral("description")).toString(), description);
    EXPECT_EQ(cashOut.value(QStringLiteral("type")).toString(), QStringLiteral("Cash to Bank"));
    EXPECT_EQ(cashOut.value(QStringLiteral("branch")).toString(), QStringLiteral("Head Office"));
    EXPECT_EQ(cashOut.value(QStringLiteral("date")).toString(), QStringLiteral("2026-04-05T00:00:00.000"));
    EXPECT_EQ(cashOut.value(QStringLiteral("sort")).toDateTime(), day);

    const Row &bankIn = movements.at(1);
    EXPECT_EQ(bankIn.value(QStringLiteral("mode")).toString(), QStringLiteral("Bank"));
    EXPECT_EQ(bankIn.value(QStringLiteral("direction")).toString(), QStringLiteral("IN"));
    EXPECT_EQ(bankIn.value(QStringLiteral("amount")), QVariant(500.0));
    EXPECT_EQ(bankIn.value(QStringLiteral("description")).toString(), description);

    // With nothing on its cash side, the increase goes straight to a bank row, and its 50 paise
    // read as 0.5.
    const Row &interest = movements.at(2);
    EXPECT_EQ(interest.value(QStringLiteral("mode")).toString(), QStringLiteral("Bank"));
    EXPECT_EQ(interest.value(QStringLiteral("amount")), QVariant(0.5));
    EXPECT_EQ(interest.value(QStringLiteral("description")).toString(),
              QStringLiteral("J%1 \u2022 Interest \u2022 admin").arg(increase));
}

TEST_F(AccountJournalStoreTest, MovementOfAnUnreadableDateStillCounts)
{
    Row synced;
    synced.insert(QStringLiteral("id"), 7);
    // Day, month and year with slashes is not an ISO date, so it cannot be read as a day to sort
    // by.
    synced.insert(QStringLiteral("entry_date"), QStringLiteral("05/04/2026"));
    synced.insert(QStringLiteral("branch"), QStringLiteral("Town"));
    synced.insert(QStringLiteral("kind"), QStringLiteral("Cash Decrease"));
    synced.insert(QStringLiteral("cash_cents"), -1250);
    synced.insert(QStringLiteral("bank_cents"), 0);
    synced.insert(QStringLiteral("reason"), QStringLiteral("Petty"));
    synced.insert(QStringLiteral("entered_by"), QStringLiteral("ravi"));
    const Rows movements = AccountJournalStore::movements({synced});
    ASSERT_EQ(movements.size(), 1);
    // The amount does not depend on the date: -1250 paise still give 12.5 going out.
    EXPECT_EQ(movements.first().value(QStringLiteral("amount")), QVariant(12.5));
    EXPECT_EQ(movements.first().value(QStringLiteral("direction")).toString(), QStringLiteral("OUT"));
    // The sort value is null rather than a made-up day, so code that orders movements has to cope
    // with a null here.
    EXPECT_TRUE(movements.first().value(QStringLiteral("sort")).isNull());
}

} // namespace
} // namespace erp
