/*
 * Checks what happens when a downloaded record that has no mapping yet meets local rows that may
 * be the same record. Each case prepares local rows, applies one item and compares the recorded
 * issue and the table's row count: a refusal leaves an issue and no new row, an accepted item adds
 * one row and no issue. The first test runs a table of such cases, each on a fresh database file.
 * The other two follow a loan payment that is refused until the local one is acknowledged, and a
 * receipt number that is either refused or stored with a suffix.
 */
#include "download_fixture.h"

#include <functional>

namespace erp::test {
namespace {

class IdentityCollisionTest : public DownloadFixture {
protected:
    QVariant str(const char *text) { return QString::fromUtf8(text); }
};

const QString kNoParent = QStringLiteral("Bad state: Financial history has no proven parent");

TEST_F(IdentityCollisionTest, NewRecordsCollidingWithLocalHistoryAreRefused)
{
    struct Case {
        const char *label;
        // Runs only after the loop has opened the case's own file. The lambdas capture by
        // reference, so db there means the new database.
        std::function<void()> local;
        QString entity;
        Json data;
        QString message; // empty: inserted
    };
    // The expected messages are compared whole, so a change of wording in a refusal has to be made
    // here too.
    const QList<Case> cases = {
        {"mobile with blanks against a synced customer",
         [&] {
             // Being synced does not excuse the row: it belongs to server record 5, the item is
             // another one, and the mobiles match once the blanks are trimmed.
             syncedRow(QStringLiteral("customer"), QStringLiteral("customers"), values({{"mobile", str("9876543210")}}),
                       5);
         },
         QStringLiteral("customer"), Json{{"name", "A"}, {"mobile", " 9876543210 "}},
         QStringLiteral("Bad state: Existing local customer has this identity but no proven server mapping; "
                        "reconcile first")},
        {"SKU in another case, barcode empty",
         [&] {
             // The item's barcode is empty and the local one is 8901, so the refusal rests on the
             // SKU alone, with case ignored.
             insertFilled(*db, QStringLiteral("products"), values({{"sku", str("ABC")}, {"barcode", str("8901")}}));
         },
         QStringLiteral("product"), Json{{"name", "P"}, {"sku", "abc"}, {"barcode", ""}},
         QStringLiteral("Bad state: Existing local product has this identity but no proven server mapping; "
                        "reconcile first")},
        {"barcode and SKU both empty",
         [&] {
             // Empty identifiers identify nothing. If two empty SKUs counted as equal, a second
             // product without codes could not be downloaded.
             insertFilled(*db, QStringLiteral("products"), values({{"sku", str("")}, {"barcode", str("")}}));
         },
         QStringLiteral("product"),
         Json{{"name", "P"}, {"sku", ""}, {"barcode", ""}},
         {}},
        {"staff with all three matching",
         [&] {
             insertFilled(
                 *db, QStringLiteral("staff_members"),
                 values({{"staff_name", str("Ravi")}, {"mobile", str("1")}, {"join_date", str("2026-01-01")}}));
         },
         QStringLiteral("staff"), Json{{"staff_name", "ravi"}, {"mobile", "1"}, {"join_date", "2026-01-01"}},
         QStringLiteral("Bad state: Existing local staff has this identity but no proven server mapping; "
                        "reconcile first")},
        {"staff with another joining date",
         [&] {
             // Name and mobile agree but the joining date differs, and one differing field is
             // enough to make this a new staff member.
             insertFilled(
                 *db, QStringLiteral("staff_members"),
                 values({{"staff_name", str("Ravi")}, {"mobile", str("1")}, {"join_date", str("2026-01-01")}}));
         },
         QStringLiteral("staff"),
         Json{{"staff_name", "Ravi"}, {"mobile", "1"}, {"join_date", "2026-02-01"}},
         {}},
        {"attendance of an unmapped staff member", [] {}, QStringLiteral("attendance"),
         Json{{"staff_id", 31}, {"attendance_date", "2026-04-01"}},
         QStringLiteral("Bad state: Waiting for proven staff server #31 mapping")},
        {"attendance through the staff member's local id",
         [&] {
             // The item names the staff member by server id 31 while the local attendance holds
             // the local id, so the two match only after 31 is translated through the mapping.
             const qint64 staff = syncedRow(QStringLiteral("staff"), QStringLiteral("staff_members"), {}, 31);
             insertFilled(*db, QStringLiteral("staff_attendance"),
                          values({{"staff_id", staff}, {"attendance_date", str("2026-04-01")}}));
         },
         QStringLiteral("attendance"), Json{{"staff_id", 31}, {"attendance_date", "2026-04-01"}},
         QStringLiteral("Bad state: Existing local attendance has this identity but no proven server mapping; "
                        "reconcile first")},
        {"expense of the same day, branch in other case and blanks",
         [&] {
             // The download carries a time and the local row a bare day. 2026-04-01T10:30:00
             // counts as 2026-04-01, and the branches agree without regard to case and outer
             // blanks.
             insertFilled(*db, QStringLiteral("expenses"),
                          values({{"expense_date", str("2026-04-01")}, {"branch", str(" head office")}}));
         },
         QStringLiteral("expense"), Json{{"expense_date", "2026-04-01T10:30:00"}, {"branch", "Head Office"}},
         QStringLiteral("Bad state: Existing local expense history needs reconciliation; duplicate download "
                        "prevented")},
        {"expense without a branch",
         [&] {
             // With no branch on either side the same day is not taken as a match, so the expense
             // is inserted beside the local one.
             insertFilled(*db, QStringLiteral("expenses"),
                          values({{"expense_date", str("2026-04-01")}, {"branch", str("")}}));
         },
         QStringLiteral("expense"),
         Json{{"expense_date", "2026-04-01T10:30:00"}, {"branch", ""}},
         {}},
        {"expense of the same day already synced",
         [&] {
             // Unlike the synced customer above, an expense already mapped to server record 77
             // does not block another of the same day and branch. Two such expenses can both be
             // real.
             syncedRow(QStringLiteral("expense"), QStringLiteral("expenses"),
                       values({{"expense_date", str("2026-04-01")}, {"branch", str("Head Office")}}), 77);
         },
         QStringLiteral("expense"),
         Json{{"expense_date", "2026-04-01"}, {"branch", "Head Office"}},
         {}},
        {"site fund entry without a fund", [] {}, QStringLiteral("fund-entry"),
         Json{{"site_fund_id", 0}, {"expense_date", "2026-04-01"}}, kNoParent},
        {"site fund entry beside an unsent entry of the fund",
         [&] {
             const qint64 staff = syncedRow(QStringLiteral("staff"), QStringLiteral("staff_members"), {}, 40);
             const qint64 fund = syncedRow(QStringLiteral("fund"), QStringLiteral("staff_site_funds"),
                                           values({{"staff_id", staff}}), 41);
             // This entry has no server mapping, so it might be the very one being downloaded; an
             // unsent entry in the same fund is enough to refuse.
             insertFilled(*db, QStringLiteral("staff_site_fund_expenses"), values({{"site_fund_id", fund}}));
         },
         QStringLiteral("fund-entry"), Json{{"site_fund_id", 41}, {"expense_date", "2026-04-01"}},
         QStringLiteral("Bad state: Existing local fund-entry history needs reconciliation; duplicate download "
                        "prevented")},
        {"supplier payment beside an unsent one without a bill",
         [&] {
             const qint64 supplier = syncedRow(QStringLiteral("supplier"), QStringLiteral("suppliers"), {}, 50);
             // The local payment is given a supplier but no bill or receipt number, and is still
             // enough to hold back the download.
             insertFilled(*db, QStringLiteral("supplier_payments"), values({{"supplier_id", supplier}}));
         },
         QStringLiteral("supplier-payment"),
         Json{{"supplier_id", 50}, {"receipt_number", "SP-9"}, {"payment_date", "2026-04-01"}},
         QStringLiteral("Bad state: Existing supplier payment needs reconciliation; duplicate download prevented")},
        {"receipt of an E-Sevai bill beside an unsent receipt of it",
         [&] {
             // The receipt rule reads only these columns: minimal tables in
             // place of the module's own.
             exec(QStringLiteral("DROP TABLE esavai_download_map"));
             exec(QStringLiteral("DROP TABLE esavai_bill_items"));
             exec(QStringLiteral("DROP TABLE esavai_bills"));
             exec(QStringLiteral("CREATE TABLE esavai_bills (id INTEGER PRIMARY KEY, customer_id INTEGER)"));
             exec(QStringLiteral("CREATE TABLE esavai_download_map (server_id INTEGER PRIMARY KEY, local_id INTEGER)"));
             const qint64 customer = syncedRow(QStringLiteral("customer"), QStringLiteral("customers"), {}, 20);
             exec(QStringLiteral("INSERT INTO esavai_bills (id, customer_id) VALUES (3, ?)"), {customer});
             // Bill ids in payments are negative and offset by 1000000000. The item's -1000000008
             // means server bill 8, this row maps 8 to local bill 3, and the local payment's
             // -1000000003 means that same bill.
             exec(QStringLiteral("INSERT INTO esavai_download_map (server_id, local_id) VALUES (8, 3)"));
             insertFilled(*db, QStringLiteral("customer_payments"),
                          values({{"customer_id", customer}, {"bill_id", -1000000003LL}}));
         },
         QStringLiteral("payment"),
         Json{{"receipt_number", "ES-1"},
              {"customer_id", 20},
              {"bill_id", -1000000008LL},
              {"payment_date", "2026-04-01"}},
         QStringLiteral("Bad state: Existing E-Sevai receipt needs reconciliation; duplicate download prevented")},
        {"loan payment without a loan", [] {}, QStringLiteral("loan-payment"),
         Json{{"loan_id", nullptr}, {"payment_date", "2026-04-01"}},
         QStringLiteral("Bad state: Loan payment has no proven parent")},
        {"crm follow-up identical to a local one",
         [&] {
             const qint64 lead = syncedRow(QStringLiteral("crm"), QStringLiteral("crm_leads"), {}, 60);
             // Follow-ups are not matched by content: the same note on the same lead is inserted
             // again, leaving two rows.
             insertFilled(*db, QStringLiteral("crm_lead_followups"),
                          values({{"lead_id", lead}, {"note", str("Call back")}}));
         },
         QStringLiteral("crm-followup"),
         Json{{"lead_id", 60}, {"note", "Call back"}},
         {}},
    };
    // Starts well above the server ids the cases set up themselves, so no prepared row is already
    // mapped to the item under test. The first case runs as 1001.
    qint64 serverId = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Lets go of the old database before the next file is opened.
        db.reset();
        // The increment here also sets the server id used for the item below, so file name and
        // item share one number.
        db = openFresh(QStringLiteral("collision-%1.db").arg(++serverId));
        applier = DownloadItemApplier();
        c.local();
        const QString tableName = DownloadItemApplier::tableOf(c.entity);
        // Counted after the local rows are in place, so the difference afterwards comes from the
        // download alone.
        const qint64 before = count(tableName);
        apply(c.entity, item(serverId, c.data));
        EXPECT_EQ(issue(c.entity, serverId), c.message);
        EXPECT_EQ(count(tableName), before + (c.message.isEmpty() ? 1 : 0));
        // The flag must be back at 0 whether the item was inserted or refused.
        EXPECT_EQ(applyingFlag(), 0);
    }
}

TEST_F(IdentityCollisionTest, LoanPaymentWaitsUntilTheLocalPaymentIsSynced)
{
    const qint64 loan = syncedRow(QStringLiteral("loan"), QStringLiteral("loans"), {}, 70);
    // Inserted without an acknowledgement, so it could be the local copy of the payment about to
    // arrive.
    const qint64 pending = insertFilled(*db, QStringLiteral("loan_payments"), values({{"loan_id", loan}}));
    const Json payment = Json{{"loan_id", 70}, {"payment_date", "2026-04-01"}, {"total_amount", 500}};
    apply(QStringLiteral("loan-payment"), item(71, payment));
    EXPECT_EQ(issue(QStringLiteral("loan-payment"), 71),
              QStringLiteral("Bad state: Existing local loan payment history needs reconciliation; download retained "
                             "for review to prevent duplicate payments"));
    EXPECT_EQ(count(QStringLiteral("loan_payments")), 1);

    // The local payment turns out to be server record 72, which proves that 71 is a different
    // payment.
    acknowledge(QStringLiteral("loan-payment"), pending, 72);
    // The same item is applied again unchanged. It now goes in, and the issue from the first
    // attempt is gone.
    apply(QStringLiteral("loan-payment"), item(71, payment));
    EXPECT_EQ(issue(QStringLiteral("loan-payment"), 71), QString());
    EXPECT_EQ(count(QStringLiteral("loan_payments")), 2);
    // The item said loan 70, the server's id; the stored row must hold the local loan's id.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT loan_id FROM loan_payments WHERE id = ?"),
                         {mappedLocal(QStringLiteral("loan-payment"), 71)})
                  .toLongLong(),
              loan);
}

TEST_F(IdentityCollisionTest, ReceiptNumberOfAnAcknowledgedPaymentGetsTheServerSuffix)
{
    // Created once for all cases. The clearing below touches only payments and their queue rows,
    // so the mapping of customer 20 stays.
    const qint64 customer = syncedRow(QStringLiteral("customer"), QStringLiteral("customers"), {}, 20);
    struct Case {
        const char *label;
        QString status; // of the local payment's queue row
        qint64 localServerId;
        // With 2, a second payment with the same number is added, acknowledged under server id 98.
        int localCopies;
        QString expectedNumber; // empty: refused as a collision
    };
    const QList<Case> cases = {
        {"acknowledged under another server id", QStringLiteral("synced"), 99, 1,
         QStringLiteral("REC-00012 [server 57]")},
        {"still pending", QStringLiteral("pending"), 99, 1, {}},
        {"two local payments with the number", QStringLiteral("synced"), 99, 2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Server id 57 is used again in each case, so issues, mappings and payments left by the
        // case before would change the outcome.
        exec(QStringLiteral("DELETE FROM offline_download_issues"));
        exec(QStringLiteral("DELETE FROM offline_download_map"));
        exec(QStringLiteral("DELETE FROM customer_payments"));
        exec(QStringLiteral("DELETE FROM offline_sync_queue WHERE entity = 'payment'"));
        // Lower case and a trailing blank still count as the same number as REC-00012.
        const qint64 local = insertFilled(*db, QStringLiteral("customer_payments"),
                                          values({{"customer_id", customer}, {"receipt_number", str("rec-00012 ")}}));
        // An update changes nothing without a queue row, so this relies on the payment having one
        // from its insertion.
        exec(QStringLiteral("UPDATE offline_sync_queue SET status = ?, server_id = ? WHERE entity = 'payment' AND "
                            "local_id = ?"),
             {c.status, c.localServerId, local});
        // Both copies are then synced, yet the item is refused: the suffix is given only when a
        // single acknowledged payment holds the number.
        if (c.localCopies == 2) {
            syncedRow(QStringLiteral("payment"), QStringLiteral("customer_payments"),
                      values({{"customer_id", customer}, {"receipt_number", str("REC-00012")}}), 98);
        }
        apply(QStringLiteral("payment"),
              item(57, Json{{"receipt_number", "REC-00012"}, {"customer_id", 20}, {"payment_date", "2026-04-01"}}));
        if (c.expectedNumber.isEmpty()) {
            EXPECT_EQ(issue(QStringLiteral("payment"), 57),
                      QStringLiteral("Bad state: Existing local payment has this identity but no proven server "
                                     "mapping; reconcile first"));
            // A refusal leaves just the local copies, 1 or 2.
            EXPECT_EQ(count(QStringLiteral("customer_payments")), c.localCopies);
        } else {
            EXPECT_EQ(issue(QStringLiteral("payment"), 57), QString());
            // The downloaded payment is stored under a number of its own, made from the server's
            // number and its server id: REC-00012 and 57 give REC-00012 [server 57].
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT receipt_number FROM customer_payments WHERE id = ?"),
                                 {mappedLocal(QStringLiteral("payment"), 57)})
                          .toString(),
                      c.expectedNumber);
        }
    }
}

} // namespace
} // namespace erp::test
