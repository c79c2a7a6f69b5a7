/*
 * Spends the credit of a posted return note on another bill, then checks what is stored, what the
 * bill still owes and which sentence comes back on refusal. SetUp posts the note and adds the
 * target bill, credit() builds a request joining the two, and apply() hands it to
 * ReturnCreditStore. The tests then vary the amount, key, date, scope or ids. Request amounts are
 * paise while the bill columns are rupees, so 20000 in a request settles 200.00 on a bill.
 */
#include "return_fixture.h"

namespace erp::test {
namespace {

class ReturnCreditTest : public ReturnsDatabaseTest {
protected:
    void SetUp() override
    {
        ReturnsDatabaseTest::SetUp();
        customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
        product = addProduct(QStringLiteral("Camera"), 10);
        // Fully paid, so the whole return of 300.00 stays as credit.
        const Bill source = addSaleBill(customer, 600.0, 600.0, {{product, 2, 600.0, 600.0, 0, 0}});
        // One of the two units goes back: 600.00 / 2 = 300.00, or 30000 paise.
        noteId = post(request(source.id, {{source.lineIds[0], 1, {}}}));
        // Dated before the 2026-05-05 that credit() uses, because an allocation dated before its
        // bill is refused.
        target =
            addSaleBill(customer, 1000.0, 800.0, {{product, 1, 1000.0, 1000.0, 0, 0}}, QStringLiteral("2026-05-04"));
    }
    // The default key is fixed, so two calls with the same amount describe the same request and
    // the second apply is a replay. A test that wants another allocation must pass its own key.
    ReturnCreditRequest credit(qint64 amount, const QString &key = QStringLiteral("credit-key-000000000001"))
    {
        ReturnCreditRequest request;
        request.actor.userId = 1;
        request.actor.branchScope = AllBranches::kName;
        // Counts into the same field as the return requests, so a test has to reset it before
        // counting allocation calls alone.
        request.authorize = [this] { ++authorizeCalls; };
        request.amountPaise = amount;
        request.date = at(QStringLiteral("2026-05-05T09:00:00.000"));
        request.requestKey = key;
        request.returnId = noteId;
        request.targetId = target.id;
        return request;
    }
    qint64 apply(const ReturnCreditRequest &request) { return ReturnCreditStore::apply(*db, request); }

    qint64 customer = 0;
    qint64 product = 0;
    qint64 noteId = 0;
    Bill target;
};

TEST_F(ReturnCreditTest, ApplyingTwiceAllocatesOnce)
{
    EXPECT_EQ(ReturnCreditStore(*db).availablePaise(noteId), 30000);
    // Clears whatever posting the note in SetUp has counted.
    authorizeCalls = 0;
    const qint64 id = apply(credit(20000));
    // A new allocation asks for authorization twice; the replay below asks once more, which makes
    // 3.
    EXPECT_EQ(authorizeCalls, 2);
    // Same key and same content: the first id comes back and nothing more is spent, so 30000 -
    // 20000 = 10000 stays on the note.
    EXPECT_EQ(apply(credit(20000)), id);
    EXPECT_EQ(authorizeCalls, 3);
    EXPECT_EQ(ReturnCreditStore(*db).allocations().size(), 1);
    EXPECT_EQ(ReturnCreditStore(*db).availablePaise(noteId), 10000);
    EXPECT_EQ(ReturnCreditStore(*db).appliedPaise(ReturnKind::sale, target.id), 20000);
    const Row stored = rowOf("return_credit_allocations", id);
    // Compared as exact text, which pins the order of the values and the milliseconds in the date.
    EXPECT_EQ(stored.value(QStringLiteral("request_body")).toString(),
              QStringLiteral("[%1,%2,20000,1,\"2026-05-05T09:00:00.000\"]").arg(noteId).arg(target.id));

    // The bill's due is now 0: the projection and the payable total agree.
    const Row projected = ReturnStore(*db).projectBills(ReturnKind::sale, {rowOf("bills", target.id)}).first();
    EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("return_credit_applied")).toDouble(), 200.0);
    // Credit settles the bill without lowering its value: net_total stays 1000.0, and 1000 - 800
    // received - 200 credit leaves a balance of 0.
    EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("net_total")).toDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("balance_amount")).toDouble(), 0.0);
    // A missing value and a null one both pass; the target bill has no return of its own yet.
    EXPECT_FALSE(projected.value(QStringLiteral("_returns")).isValid() &&
                 !projected.value(QStringLiteral("_returns")).isNull());
    // This 800.0 is 1000.0 less the 200.0 of credit; that the received amount is also 800.0 is a
    // coincidence of the figures.
    EXPECT_DOUBLE_EQ(ReturnStore(*db).payableTotal(ReturnKind::sale, target.id, 1000.0), 800.0);
    EXPECT_EQ(failureOf([&] {
                  db->transaction(
                      [&](Transaction &txn) { ReturnStore::assertSourceEditable(txn, ReturnKind::sale, target.id); });
              }),
              QStringLiteral("This bill uses return credit. Review its allocation before changing or cancelling it."));
    // The key is new, so this is no replay, and the note still holds 10000. One paisa is refused
    // because the bill's due is 0.
    EXPECT_EQ(failureOf([&] { apply(credit(1, QStringLiteral("credit-key-000000000002"))); }),
              QStringLiteral("Credit allocation exceeds the remaining bill due"));
    // Returning the whole credited bill leaves nothing payable, never less.
    ReturnPostRequest whole = request(target.id, {{target.lineIds[0], 1, {}}});
    whole.date = at(QStringLiteral("2026-05-06T09:00:00.000"));
    post(whole);
    // 1000 - 200 credit - 1000 returned would be -200, so the result is held at 0.
    EXPECT_DOUBLE_EQ(ReturnStore(*db).payableTotal(ReturnKind::sale, target.id, 1000.0), 0.0);
}

TEST_F(ReturnCreditTest, RefusalsCarryTheirSentenceAndKind)
{
    const qint64 other = addCustomer(QStringLiteral("Anu"), QStringLiteral("9000000001"));
    // The bills for another customer, another branch, a cancelled status and a later date are
    // wholly unpaid, so a 1000 paise request fits their due and the refusal must come from the
    // rule under test.
    const Bill foreign = addSaleBill(other, 500.0, 0, {{product, 1, 500.0, 500.0, 0, 0}}, QStringLiteral("2026-05-04"));
    const Bill town = addSaleBill(customer, 500.0, 0, {{product, 1, 500.0, 500.0, 0, 0}}, QStringLiteral("2026-05-04"),
                                  QStringLiteral("Town"));
    const Bill cancelled =
        addSaleBill(customer, 500.0, 0, {{product, 1, 500.0, 500.0, 0, 0}}, QStringLiteral("2026-05-04"));
    rawUpdate(*db, QStringLiteral("UPDATE bills SET bill_status = 'Cancelled' WHERE id = ?"), {cancelled.id});
    const Bill later =
        addSaleBill(customer, 500.0, 0, {{product, 1, 500.0, 500.0, 0, 0}}, QStringLiteral("2026-06-01"));
    // Its due of 500000 paise is far above what the note holds, so the note's remainder is the
    // limit that is reached first.
    const Bill big =
        addSaleBill(customer, 5000.0, 0, {{product, 1, 5000.0, 5000.0, 0, 0}}, QStringLiteral("2026-05-04"));
    // Takes 5000 from both sides: the note keeps 30000 - 5000 = 25000 and the target's due drops
    // from 20000 to 15000. The limit cases below depend on these two figures, and the key-reuse
    // case on this key.
    apply(credit(5000, QStringLiteral("credit-key-existing-01")));

    struct Case {
        const char *what;
        std::function<void(ReturnCreditRequest &)> change;
        // Full text with the kind of error in front. The failureOf checks in these tests compare
        // the sentence without that prefix.
        QString expected;
    };
    const QString invalid = QStringLiteral("Invalid argument(s): Invalid return credit allocation");
    const QList<Case> cases = {
        {"zero amount", [](ReturnCreditRequest &r) { r.amountPaise = 0; }, invalid},
        {"short key", [](ReturnCreditRequest &r) { r.requestKey = QStringLiteral("abcdefghij12345"); }, invalid},
        {"no actor", [](ReturnCreditRequest &r) { r.actor.userId = 0; }, invalid},
        {"key reused", [](ReturnCreditRequest &r) { r.requestKey = QStringLiteral("credit-key-existing-01"); },
         QStringLiteral("Bad state: Request key belongs to another allocation")},
        {"no note", [](ReturnCreditRequest &r) { r.returnId = 999; },
         QStringLiteral("Bad state: Posted return note was not found")},
        {"note of another branch", [](ReturnCreditRequest &r) { r.actor.branchScope = QStringLiteral("Town"); },
         QStringLiteral("Bad state: Return credit belongs to another branch")},
        // A blank scope is not every branch.
        {"blank scope", [](ReturnCreditRequest &r) { r.actor.branchScope = QString(); },
         QStringLiteral("Bad state: Return credit belongs to another branch")},
        {"no target", [](ReturnCreditRequest &r) { r.targetId = 999; },
         QStringLiteral("Bad state: Target bill was not found")},
        {"other customer", [&](ReturnCreditRequest &r) { r.targetId = foreign.id; },
         QStringLiteral("Bad state: Return credit must stay with the same party and branch")},
        {"other branch", [&](ReturnCreditRequest &r) { r.targetId = town.id; },
         QStringLiteral("Bad state: Return credit must stay with the same party and branch")},
        {"cancelled", [&](ReturnCreditRequest &r) { r.targetId = cancelled.id; },
         QStringLiteral("Bad state: Cancelled bills cannot use return credit")},
        {"before the bill", [&](ReturnCreditRequest &r) { r.targetId = later.id; },
         QStringLiteral("Bad state: Allocation date must follow both the bill and return")},
        {"before the return", [](ReturnCreditRequest &r) { r.date = at(QStringLiteral("2026-05-03T10:20:30.122")); },
         QStringLiteral("Bad state: Allocation date must follow both the bill and return")},
        {"more than left",
         [&](ReturnCreditRequest &r) {
             // One paisa above the 25000 left on the note. The target must change too, since the
             // default one would run out of due at 15000.
             r.targetId = big.id;
             r.amountPaise = 25001;
         },
         QStringLiteral("Bad state: Insufficient unused return credit")},
        {"more than due", [](ReturnCreditRequest &r) { r.amountPaise = 15001; },
         QStringLiteral("Bad state: Credit allocation exceeds the remaining bill due")},
    };
    for (const Case &c : cases) {
        // All cases share one key, which works because a refused request leaves no allocation
        // behind. Before the change is made, the request is acceptable: 1000 fits both the note
        // and the due.
        ReturnCreditRequest r = credit(1000, QStringLiteral("credit-key-case-000001"));
        c.change(r);
        // Stays in place when apply succeeds, so a case that is accepted by mistake shows up as a
        // text mismatch.
        QString text = QStringLiteral("<no failure>");
        try {
            apply(r);
        } catch (const ErpError &error) {
            text = error.toString();
        }
        EXPECT_EQ(text, c.expected) << c.what;
    }
    // Still just the allocation of 5000: no refusal wrote a row.
    EXPECT_EQ(ReturnCreditStore(*db).allocations().size(), 1);
    EXPECT_EQ(failureOf([&] { ReturnCreditStore(*db).availablePaise(999); }),
              QStringLiteral("Posted return note was not found"));
    // One paisa would fit both limits; the enclosing transaction alone causes this refusal.
    EXPECT_EQ(failureOf([&] { db->transaction([&](Transaction &) { apply(credit(1)); }); }),
              QStringLiteral("Credit allocation requires its own transaction"));
    // Everything that is left, and equal to the due, passes.
    EXPECT_GT(apply(credit(15000, QStringLiteral("credit-key-rest-0000001"))), 0);
    // 25000 - 15000 = 10000 remains on the note.
    EXPECT_EQ(ReturnCreditStore(*db).availablePaise(noteId), 10000);
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

TEST_F(ReturnCreditTest, ReplayIsScopedToTheAllocationsBranch)
{
    const qint64 id = apply(credit(1000));
    ReturnCreditRequest elsewhere = credit(1000);
    elsewhere.actor.branchScope = QStringLiteral("Town");
    // Key and content match the stored allocation, yet the id is not handed to an actor whose
    // scope is another branch.
    EXPECT_EQ(failureOf([&] { apply(elsewhere); }), QStringLiteral("Credit allocation belongs to another branch"));
    ReturnCreditRequest here = credit(1000);
    // The fixture puts bills in Head Office unless told otherwise, so naming that branch replays
    // as well as the all-branches scope that created the allocation.
    here.actor.branchScope = QStringLiteral("Head Office");
    EXPECT_EQ(apply(here), id);
}

} // namespace
} // namespace erp::test
