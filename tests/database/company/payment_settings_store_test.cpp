/*
 * Exercises the store of the company's payment details: text is trimmed on save, one row is
 * written, each save is audited, and a user without Settings access is refused. Each test signs in
 * through the fixture, saves with the session's actor and then checks the outcome through both the
 * store's read and direct row counts. The two sample values form a pair: what is saved as typed
 * must come back as trimmed. A test that cares about the first insert must empty the table before
 * its first save.
 */
#include "database/company/payment_settings_store.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"

namespace erp::test {
namespace {

class PaymentSettingsStoreTest : public SessionFixture {
protected:
    // Each of the six fields has a space at one end or both, so a field that is saved untrimmed
    // breaks the comparison with trimmed().
    static PaymentSettings typed()
    {
        return {QStringLiteral("  shop@upi "),   QStringLiteral(" State Bank "), QStringLiteral("Brivane Traders  "),
                QStringLiteral(" 001234567890"), QStringLiteral("SBIN0001234 "), QStringLiteral(" C:/qr.png ")};
    }
    static PaymentSettings trimmed()
    {
        // Inner spaces and the leading zeros stay, so only the ends may change and the account
        // number has to be kept as text.
        return {QStringLiteral("shop@upi"),     QStringLiteral("State Bank"),  QStringLiteral("Brivane Traders"),
                QStringLiteral("001234567890"), QStringLiteral("SBIN0001234"), QStringLiteral("C:/qr.png")};
    }
    qint64 rows() { return count(QStringLiteral("SELECT COUNT(*) FROM payment_settings")); }
    // A new file holds one blank row; these cases start from none.
    void emptyTable()
    {
        db->transaction([](Transaction &txn) { txn.execute(QStringLiteral("DELETE FROM payment_settings")); });
    }
    // Filtering on the store's own action keeps other kinds of audit rows out of the count.
    qint64 audits()
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit WHERE action = ?"),
                     {QString::fromLatin1(PaymentSettingsStore::kAuditAction)});
    }
};

TEST_F(PaymentSettingsStoreTest, FirstSaveInsertsTrimmedRowAndSecondSaveUpdatesIt)
{
    signInAdmin();
    emptyTable();
    PaymentSettingsStore payments(*db);
    // With no row at all, read gives a default-built value instead of failing.
    EXPECT_EQ(payments.read(), PaymentSettings{});

    payments.save(session->actor(), typed());
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(payments.read(), trimmed());

    PaymentSettings changed = trimmed();
    changed.upiId = QStringLiteral("new@upi");
    // A cleared field must overwrite the stored path, not leave the old one behind.
    changed.qrImagePath.clear();
    payments.save(session->actor(), changed);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(payments.read(), changed);
}

TEST_F(PaymentSettingsStoreTest, OnlyTheLowestIdIsReadAndWritten)
{
    signInAdmin();
    emptyTable();
    // The loop order gives first@upi the lower id, which is the row the store must pick.
    for (const char *upi : {"first@upi", "second@upi"})
        insert(*db, QStringLiteral("payment_settings"), {{QStringLiteral("upi_id"), QLatin1String(upi)}});
    PaymentSettingsStore payments(*db);
    EXPECT_EQ(payments.read().upiId, QStringLiteral("first@upi"));

    payments.save(session->actor(), trimmed());
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT upi_id FROM payment_settings ORDER BY id LIMIT 1")).toString(),
              QStringLiteral("shop@upi"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT upi_id FROM payment_settings ORDER BY id DESC LIMIT 1")).toString(),
              QStringLiteral("second@upi"));
}

TEST_F(PaymentSettingsStoreTest, EachSaveLeavesOneAuditRowWithoutTheValues)
{
    const qint64 admin = signInAdmin();
    PaymentSettingsStore payments(*db);
    payments.save(session->actor(), typed());
    payments.save(session->actor(), typed());
    EXPECT_EQ(audits(), 2);
    const Row audit =
        db->rawQuery(QStringLiteral("SELECT * FROM app_security_audit ORDER BY id DESC LIMIT 1")).value(0);
    EXPECT_EQ(audit.value(QStringLiteral("actor_user_id")).toLongLong(), admin);
    EXPECT_EQ(audit.value(QStringLiteral("actor_username")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(audit.value(QStringLiteral("details")).toString(), QStringLiteral("Payment details changed"));
    EXPECT_FALSE(audit.value(QStringLiteral("details")).toString().contains(QStringLiteral("upi")));
}

TEST_F(PaymentSettingsStoreTest, AUserWithoutSettingsIsRefusedAndNothingIsWritten)
{
    signInAdmin();
    createUser(QStringLiteral("sales1"), QStringLiteral("Sales"), QStringLiteral("pass1"),
               QStringLiteral("All Branches"), {QStringLiteral("invoice")});
    ASSERT_TRUE(session->login(helper(), QStringLiteral("sales1"), QStringLiteral("pass1")));
    // The refusal below would prove nothing if this user had Settings access, so the test stops
    // here in that case.
    ASSERT_FALSE(session->canAccess(QStringLiteral("settings")));
    const qint64 auditsBefore = audits();
    const PaymentSettings before = PaymentSettingsStore(*db).read();

    EXPECT_EQ(refusal([&] { PaymentSettingsStore(*db).save(session->actor(), typed()); }),
              QStringLiteral("Bad state: Only a user with Settings access can change payment details."));
    // emptyTable() is not called here, so the single row is the blank one a new file holds.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(PaymentSettingsStore(*db).read(), before);
    EXPECT_EQ(audits(), auditsBefore);
}

TEST_F(PaymentSettingsStoreTest, AFailedAuditWriteLeavesThePaymentRowUnchanged)
{
    signInAdmin();
    PaymentSettingsStore payments(*db);
    payments.save(session->actor(), trimmed());
    // The trigger makes every later audit insert abort. It is created after the first save, which
    // needs its own audit row to succeed. The unchanged bank name then shows that the payment row
    // and the audit row are written together or not at all.
    db->transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("CREATE TRIGGER refuse_audit BEFORE INSERT ON app_security_audit "
                                   "BEGIN SELECT RAISE(ABORT, 'audit refused'); END"));
    });
    PaymentSettings changed = trimmed();
    changed.bankName = QStringLiteral("Other Bank");
    EXPECT_FALSE(refusal([&] { payments.save(session->actor(), changed); }).isEmpty());
    EXPECT_EQ(payments.read(), trimmed());
}

} // namespace
} // namespace erp::test
