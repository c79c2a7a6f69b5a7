/*
 * Exercises the upload queue from a local change to its settled state, with OfflineSyncStore
 * reading and changing the rows. pending() picks a batch, prepare() freezes a row into an
 * envelope, and acknowledge() or fail() records the outcome. A row's revision tells whether it was
 * edited after it was frozen, and its attempt number decides how far back it sorts. The remaining
 * tests cover the status tally kept beside the queue, binding to an installation, reconciling, and
 * retiring old loans. Some rows are written straight into the queue, while others come from
 * inserting real records.
 */
#include "database/schema/offline_sync_schema.h"
#include "database/sync/offline_sync_status_tally.h"
#include "database/sync/sync_dependency_pending.h"
#include "sync_fixture.h"
#include "sync_rows.h"

#include <QRegularExpression>

namespace erp {
namespace {

using Json = nlohmann::ordered_json;
using test::values;

class OutboxQueueTest : public test::SyncFixture {
protected:
    // Writes the queue row directly, with no business record behind it. That suits tests of
    // ordering and status, but prepare() is used here only on rows that come from real records. An
    // attempt number of 0 means the row has not been prepared yet.
    void queue(const QString &entity, qint64 localId, qint64 attempt = 0,
               const QString &status = QStringLiteral("pending"))
    {
        exec(QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, status, attempt_sequence) "
                            "VALUES (?, ?, ?, ?)"),
             {entity, localId, status, attempt});
    }
    // Gives the batch as "entity id" texts in the order returned. No value means no filter,
    // whereas an empty list selects nothing.
    QStringList order(const std::optional<QStringList> &entities = std::nullopt) const
    {
        QStringList out;
        for (const Row &row : OfflineSyncStore(*db).pending(entities)) {
            out << row.value(QStringLiteral("entity")).toString() + QLatin1Char(' ') +
                       row.value(QStringLiteral("local_id")).toString();
        }
        return out;
    }
    Json envelopeFor(const QString &entity, qint64 localId, qint64 revision)
    {
        Json envelope = Json::object();
        envelope["entity"] = entity.toStdString();
        envelope["local_id"] = localId;
        envelope["revision"] = revision;
        envelope["data"] = Json::object();
        return envelope;
    }
};

// The rows are queued out of order on purpose. Customer 9 has attempt number 4 and therefore comes
// last, behind five rows at 0. Among those five the entity decides: fund-entry 5 precedes fund 2
// although it was queued later and has the higher id. Customer 8 is synced and does not appear.
TEST_F(OutboxQueueTest, PendingPutsNeverPreparedRowsFirstThenPriorityThenId)
{
    queue(QStringLiteral("sale"), 7);
    queue(QStringLiteral("esavai"), 3);
    queue(QStringLiteral("expense"), 1);
    queue(QStringLiteral("customer"), 9, 4);
    queue(QStringLiteral("fund"), 2);
    queue(QStringLiteral("fund-entry"), 5);
    queue(QStringLiteral("customer"), 8, 0, QStringLiteral("synced"));
    EXPECT_EQ(order(),
              QStringList({QStringLiteral("esavai 3"), QStringLiteral("sale 7"), QStringLiteral("fund-entry 5"),
                           QStringLiteral("fund 2"), QStringLiteral("expense 1"), QStringLiteral("customer 9")}));
    // A filter narrows the batch without changing the order.
    EXPECT_EQ(order(QStringList{QStringLiteral("sale"), QStringLiteral("customer")}),
              QStringList({QStringLiteral("sale 7"), QStringLiteral("customer 9")}));
    EXPECT_TRUE(order(QStringList{}).isEmpty());
}

// This cap of 100 is also what lets waiting rows fill a whole batch, the situation tested at the
// end.
TEST_F(OutboxQueueTest, PendingReturnsAtMostAHundredRows)
{
    for (int i = 1; i <= 150; ++i)
        queue(QStringLiteral("expense"), i);
    EXPECT_EQ(OfflineSyncStore(*db).pending().size(), 100);
}

// An answer belongs to the revision that was frozen. Its server id and version are stored in any
// case, but the row becomes synced only if nothing changed in between.
TEST_F(OutboxQueueTest, AcknowledgementSettlesOnlyTheEnvelopeInFlight)
{
    const qint64 id = insert(QStringLiteral("customers"),
                             values({{"name", QStringLiteral("Arun")}, {"mobile", QStringLiteral("98")}}));
    OfflineSyncStore store(*db);
    // Freezes revision 1; the edit that follows raises the row to revision 2 while the envelope
    // still carries the old name.
    const UploadEnvelope sent = store.prepare(queueRow(QStringLiteral("customer"), id), {});
    // Edited while the upload was on its way.
    exec(QStringLiteral("UPDATE customers SET name = 'Arun K' WHERE id = ?"), {id});
    Json answer = Json::object();
    answer["id"] = 41;
    answer["version"] = "v7";
    store.acknowledge(sent.json, answer);
    Row row = queueRow(QStringLiteral("customer"), id);
    EXPECT_EQ(row.value(QStringLiteral("server_id")).toLongLong(), 41);
    EXPECT_EQ(row.value(QStringLiteral("server_version")).toString(), QStringLiteral("v7"));
    // The server has seen revision 1 and the row is at 2, so it must stay pending or the edit to
    // "Arun K" would not be uploaded.
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(row.value(QStringLiteral("revision")).toLongLong(), 2);
    // The envelope is released, which is what allows the next prepare() to freeze the newer data.
    EXPECT_TRUE(row.value(QStringLiteral("inflight")).isNull());

    // A second acknowledgement of the same envelope is no longer in flight.
    answer["id"] = 99;
    // Nothing is in flight now, so the answer is ignored. The id 99 is there to show up if it were
    // not.
    store.acknowledge(sent.json, answer);
    EXPECT_EQ(queueRow(QStringLiteral("customer"), id).value(QStringLiteral("server_id")).toLongLong(), 41);

    // This envelope holds the current revision and no edit follows, so its acknowledgement settles
    // the row.
    const UploadEnvelope next = store.prepare(queueRow(QStringLiteral("customer"), id), {});
    store.acknowledge(next.json, answer);
    row = queueRow(QStringLiteral("customer"), id);
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("synced"));
    EXPECT_EQ(row.value(QStringLiteral("baseline")).toLongLong(), 0);
}

// Covers two extra fields of an answer: needs_finalize, which asks for one more upload of the
// fund, and parent_version, which belongs to the loan above a payment and not to the payment
// itself.
TEST_F(OutboxQueueTest, FundNeedingFinaliseAndParentVersionsFollowTheAnswer)
{
    const qint64 fund = test::insertFilled(*db, QStringLiteral("staff_site_funds"));
    OfflineSyncStore store(*db);
    const UploadEnvelope sent = store.prepare(queueRow(QStringLiteral("fund"), fund), {});
    Json answer = Json::object();
    answer["id"] = 5;
    answer["version"] = "v1";
    answer["needs_finalize"] = true;
    store.acknowledge(sent.json, answer);
    EXPECT_EQ(queueRow(QStringLiteral("fund"), fund).value(QStringLiteral("status")).toString(),
              QStringLiteral("pending"));
    // The revision goes from 1 to 2 although nobody edited the fund, so the row is due again.
    EXPECT_EQ(queueRow(QStringLiteral("fund"), fund).value(QStringLiteral("revision")).toLongLong(), 2);

    const qint64 loan = test::insertFilled(*db, QStringLiteral("loans"));
    // Gives the loan a known server version, which the payment's envelope must then carry as
    // parent_version.
    exec(QStringLiteral("UPDATE offline_sync_queue SET server_version = 'p1' WHERE entity = 'loan'"));
    const qint64 payment = test::insertFilled(*db, QStringLiteral("loan_payments"), values({{"loan_id", loan}}));
    const UploadEnvelope paid = store.prepare(queueRow(QStringLiteral("loan-payment"), payment), {});
    EXPECT_EQ(paid.json.at("parent_version"), "p1");
    answer = Json::object();
    answer["id"] = 6;
    answer["version"] = "v1";
    answer["parent_version"] = "p2";
    store.acknowledge(paid.json, answer);
    // Posting the payment moved the loan on at the server as well. If p2 were not stored on the
    // loan's row, the next payment would be sent with the outdated p1.
    EXPECT_EQ(queueRow(QStringLiteral("loan"), loan).value(QStringLiteral("server_version")).toString(),
              QStringLiteral("p2"));
}

// One row passes through the four flag combinations. It is read again before each call, since the
// previous call changed it. With both flags set, conflict wins over review.
TEST_F(OutboxQueueTest, FailSetsTheStatusItsFlagsName)
{
    struct Case {
        bool conflict;
        bool review;
        const char *status;
    };
    const Case cases[] = {
        {false, false, "pending"}, {false, true, "review"}, {true, false, "conflict"}, {true, true, "conflict"}};
    queue(QStringLiteral("expense"), 1);
    for (const Case &c : cases) {
        OfflineSyncStore(*db).fail(queueRow(QStringLiteral("expense"), 1), QStringLiteral("Why"), c.conflict, c.review);
        EXPECT_EQ(queueRow(QStringLiteral("expense"), 1).value(QStringLiteral("status")).toString(),
                  QString::fromLatin1(c.status));
        EXPECT_EQ(queueRow(QStringLiteral("expense"), 1).value(QStringLiteral("message")).toString(),
                  QStringLiteral("Why"));
    }
}

// The three pending are two expenses plus one return note. A status that no row has is absent from
// the result, not present with 0.
TEST_F(OutboxQueueTest, CountsAddReturnNotesOfTheSameStatus)
{
    queue(QStringLiteral("expense"), 1);
    queue(QStringLiteral("expense"), 2);
    queue(QStringLiteral("expense"), 3, 0, QStringLiteral("review"));
    // Only the status column matters here: a bare table in place of the real one.
    exec(QStringLiteral("DROP TABLE document_returns"));
    exec(QStringLiteral("CREATE TABLE document_returns (id INTEGER PRIMARY KEY, sync_status TEXT)"));
    exec(QStringLiteral("INSERT INTO document_returns (sync_status) VALUES ('pending')"));
    const auto counts = OfflineSyncStore(*db).counts();
    EXPECT_EQ(counts.value(QStringLiteral("pending")), 3);
    EXPECT_EQ(counts.value(QStringLiteral("review")), 1);
    EXPECT_FALSE(counts.contains(QStringLiteral("synced")));
}

// The sizes put the bulk of the rows in a different status each time, from 20006 up to 46000 rows
// in all.
TEST_F(OutboxQueueTest, CountsStayExactOnALargeQueue)
{
    struct Case {
        qint64 pending;
        qint64 synced;
        qint64 review;
    };
    const Case cases[] = {{25000, 3, 2}, {25000, 21000, 0}, {4, 20001, 1}};
    for (const Case &c : cases) {
        // The local ids start at 1 again for each case, and entity plus local id is unique in the
        // queue, so the old rows must go first.
        exec(QStringLiteral("DELETE FROM offline_sync_queue"));
        // Numbers the rows and splits them by position. For the case {4, 20001, 1} that is 20006
        // rows: 1 to 4 pending, 5 to 20005 synced, and 20006 in review.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                            "INSERT INTO offline_sync_queue (entity, local_id, status) SELECT 'expense', i, "
                            "CASE WHEN i <= ? THEN 'pending' WHEN i <= ? THEN 'synced' ELSE 'review' END FROM n"),
             {c.pending + c.synced + c.review, c.pending, c.pending + c.synced});
        const auto counts = OfflineSyncStore(*db).counts();
        EXPECT_EQ(counts.value(QStringLiteral("pending")), c.pending);
        EXPECT_EQ(counts.value(QStringLiteral("synced")), c.synced);
        EXPECT_EQ(counts.contains(QStringLiteral("review")), c.review > 0);
        EXPECT_EQ(counts.value(QStringLiteral("review")), c.review);
    }
}

// The status tally against counting the queue itself, through every kind of
// change the program makes: inserts, upserts, ignored inserts, status
// changes, other columns changing, deletes, and a rebuild of the tally.
TEST_F(OutboxQueueTest, TheStatusTallyAgreesWithCountingTheQueue)
{
    // The independent figure: it groups the queue rows themselves and doesn't touch the tally.
    const auto counted = [&] {
        QMap<QString, qint64> out;
        for (const Row &row :
             db->rawQuery(QStringLiteral("SELECT status, COUNT(*) AS n FROM offline_sync_queue GROUP BY status")))
            out.insert(row.value(QStringLiteral("status")).toString(), row.value(QStringLiteral("n")).toLongLong());
        return out;
    };
    // Compares the whole maps, so a status left in the tally with a count of 0 would fail too. The
    // trace names the step, because the failing line is the same for all of them.
    const auto agree = [&](const char *step) {
        SCOPED_TRACE(step);
        const std::optional<QMap<QString, qint64>> tallied = OfflineSyncStatusTally::counts(*db);
        // Must be an ASSERT, as the next line dereferences the value. It leaves the lambda and not
        // the test.
        ASSERT_TRUE(tallied.has_value());
        EXPECT_EQ(*tallied, counted());
    };
    exec(QStringLiteral("DELETE FROM offline_sync_queue"));
    agree("empty");
    // Rows 1 to 4 are pending, 5 and 6 synced.
    for (qint64 id = 1; id <= 6; ++id)
        queue(QStringLiteral("expense"), id, 0, id <= 4 ? QStringLiteral("pending") : QStringLiteral("synced"));
    agree("inserted");
    // Row 1 exists, so the update branch runs and it becomes conflict, not review. The ignored
    // insert that follows leaves row 2 pending. The queue then holds three pending, two synced and
    // one conflict.
    exec(QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, status) VALUES ('expense', 1, 'review') "
                        "ON CONFLICT(entity, local_id) DO UPDATE SET status = 'conflict'"));
    exec(QStringLiteral("INSERT OR IGNORE INTO offline_sync_queue (entity, local_id, status) "
                        "VALUES ('expense', 2, 'review')"));
    agree("upserted and ignored");
    exec(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced' WHERE local_id IN (2, 3)"));
    // Writing a status over itself must not count the row twice, and raising the revision must not
    // move any count.
    exec(QStringLiteral("UPDATE offline_sync_queue SET status = status, message = 'again' WHERE local_id = 4"));
    exec(QStringLiteral("UPDATE offline_sync_queue SET revision = revision + 1"));
    agree("updated");
    // Removes the conflict row and one synced row, leaving one pending and three synced. No
    // conflict remains, so that status must disappear from the tally.
    exec(QStringLiteral("DELETE FROM offline_sync_queue WHERE local_id IN (1, 5)"));
    agree("deleted");
    EXPECT_EQ(OfflineSyncStore(*db).counts(), counted());

    // A file without the tally is counted, and gets it back whole.
    exec(QStringLiteral("DROP TABLE offline_sync_status_tally"));
    EXPECT_EQ(OfflineSyncStore(*db).counts(), counted());
    // The rebuild has to count the rows that are already there; triggers alone would see just
    // later changes.
    db->transaction([](Transaction &txn) { OfflineSyncSchema::ensureStatusTally(txn); });
    agree("rebuilt");
    // One more insert shows that the rebuilt tally also follows new changes.
    queue(QStringLiteral("expense"), 9, 0, QStringLiteral("review"));
    agree("after the rebuild");
}

// Walks through three bindings in a row: the database's own id, a new id while the server has seen
// nothing, and another id once a synced row exists.
TEST_F(OutboxQueueTest, BindingToAnotherInstallation)
{
    const QString device = text(QStringLiteral("SELECT device_id FROM offline_sync_meta"));
    queue(QStringLiteral("customer"), 1);
    exec(QStringLiteral("UPDATE offline_sync_queue SET baseline = 1"));
    OfflineSyncStore store(*db);

    // The id it already has; nothing may change.
    store.bindInstallation(device);
    EXPECT_EQ(queueRow(QStringLiteral("customer"), 1).value(QStringLiteral("status")).toString(),
              QStringLiteral("pending"));

    // A fresh, never-connected database is adopted.
    store.bindInstallation(QStringLiteral("a1"));
    // Only the device id is replaced; the waiting row stays pending and can still be uploaded.
    EXPECT_EQ(text(QStringLiteral("SELECT device_id FROM offline_sync_meta")), QStringLiteral("a1"));
    EXPECT_EQ(queueRow(QStringLiteral("customer"), 1).value(QStringLiteral("status")).toString(),
              QStringLiteral("pending"));

    // With anything the server has, it was copied from elsewhere.
    queue(QStringLiteral("expense"), 2, 0, QStringLiteral("synced"));
    // Gives both rows an envelope in flight, so its removal can be seen below.
    exec(QStringLiteral("UPDATE offline_sync_queue SET inflight = '{}', inflight_revision = 1"));
    store.bindInstallation(QStringLiteral("b2"));
    // A single synced row is enough to send the whole queue to review, including the customer that
    // was still pending. The envelopes are dropped, since they were frozen under the earlier
    // identity.
    for (const Row &row : db->rawQuery(QStringLiteral("SELECT * FROM offline_sync_queue"))) {
        EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("review"));
        EXPECT_EQ(row.value(QStringLiteral("message")).toString(),
                  QStringLiteral("Database restored/copied from another installation. Reconcile source identity "
                                 "before syncing."));
        EXPECT_TRUE(row.value(QStringLiteral("inflight")).isNull());
    }
}

// Offline work alone must not be mistaken for a copied database. What counts as a trace is a
// server id, a download proof, a server version, or a stored server address.
TEST_F(OutboxQueueTest, AFileWorkedOfflineIsAdoptedUnlessItCarriesAnotherServersTrace)
{
    const QString copied =
        QStringLiteral("Database restored/copied from another installation. Reconcile source identity before syncing.");
    const struct {
        const char *name;
        const char *trace; // applied to the second row; none: offline work only
        bool adopted;
    } cases[] = {
        {"records made before any connection", nullptr, true},
        {"a row with a server id", "UPDATE offline_sync_queue SET server_id = 77 WHERE local_id = 2", false},
        {"a row with a download proof",
         "UPDATE offline_sync_queue SET download_proof = 'proof-1', download_version = 'v3' WHERE local_id = 2", false},
        {"a row with a server version", "UPDATE offline_sync_queue SET server_version = 'v2' WHERE local_id = 2",
         false},
        {"a queue bound to a server address", "UPDATE offline_sync_meta SET endpoint = 'https://erp.example.com/'",
         false},
    };
    // Each case gets a database of its own, named after the case. Replacing db redirects the
    // fixture's helpers to it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db = openFresh(QString::fromLatin1(c.name) + QStringLiteral(".db"));
        // Work recorded by the triggers, as a shop does it offline.
        const qint64 first =
            insert(QStringLiteral("customers"),
                   values({{"name", QStringLiteral("Asha")}, {"mobile", QStringLiteral("9876543210")}}));
        const qint64 second =
            insert(QStringLiteral("customers"),
                   values({{"name", QStringLiteral("Ravi")}, {"mobile", QStringLiteral("9123456780")}}));
        // The traces name local_id 2 in their SQL. With any other id they would change no row and
        // the case would test nothing.
        ASSERT_EQ(second, 2);
        // Confirms that the triggers recorded both customers as pending and not as baseline, the
        // state that may be adopted.
        ASSERT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE baseline = 0 AND "
                                        "status = 'pending'")),
                  2);
        if (c.trace)
            exec(QString::fromLatin1(c.trace));

        OfflineSyncStore(*db).bindInstallation(QString(48, QLatin1Char('c')));
        EXPECT_EQ(text(QStringLiteral("SELECT device_id FROM offline_sync_meta")), QString(48, QLatin1Char('c')));
        // Both rows are checked although a trace touches at most the second: one traced row sends
        // the untouched first one to review too.
        for (const qint64 id : {first, second}) {
            const Row row = queueRow(QStringLiteral("customer"), id);
            EXPECT_EQ(row.value(QStringLiteral("status")).toString(),
                      c.adopted ? QStringLiteral("pending") : QStringLiteral("review"));
            EXPECT_EQ(row.value(QStringLiteral("message")).toString(), c.adopted ? QString() : copied);
        }
        // Adopted rows must also be offered for upload, not just keep their status.
        if (c.adopted) {
            EXPECT_EQ(OfflineSyncStore(*db).pending().size(), 2);
        }
    }
}

// Forty-eight hex characters stand for 24 bytes. The set drops duplicates, so its size of 50
// proves that the ids all differ.
TEST_F(OutboxQueueTest, NewDeviceIdIsFortyEightHexCharacters)
{
    const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{48}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString id = OfflineSyncStore::newDeviceId();
        EXPECT_TRUE(pattern.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50);
}

// For the row in review the call drops the frozen envelope, marks it for reconciling and raises
// the revision from 1 to 2, so it goes out afresh. For the synced row it is without effect.
TEST_F(OutboxQueueTest, CheckReconciledSendsBackOnlyReviewAndConflict)
{
    queue(QStringLiteral("expense"), 1, 0, QStringLiteral("review"));
    queue(QStringLiteral("expense"), 2, 0, QStringLiteral("synced"));
    exec(QStringLiteral("UPDATE offline_sync_queue SET inflight = '{}', inflight_revision = 1"));
    OfflineSyncStore store(*db);
    store.checkReconciled(QStringLiteral("expense"), 1);
    store.checkReconciled(QStringLiteral("expense"), 2);
    const Row reviewed = queueRow(QStringLiteral("expense"), 1);
    EXPECT_EQ(reviewed.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(reviewed.value(QStringLiteral("reconcile")).toLongLong(), 1);
    EXPECT_EQ(reviewed.value(QStringLiteral("revision")).toLongLong(), 2);
    EXPECT_TRUE(reviewed.value(QStringLiteral("inflight")).isNull());
    const Row synced = queueRow(QStringLiteral("expense"), 2);
    EXPECT_EQ(synced.value(QStringLiteral("status")).toString(), QStringLiteral("synced"));
    EXPECT_EQ(synced.value(QStringLiteral("revision")).toLongLong(), 1);
}

// None of these loans has a row in the loans table, so each counts as deleted. The queue entry may
// be discarded only if nothing suggests that the loan still matters: no payment left, no server
// id, and no frozen envelope that expects a server version or can't be read.
TEST_F(OutboxQueueTest, DeletedLocalOnlyHistoricalLoansAreRetired)
{
    struct Case {
        const char *name;
        bool paymentLeft;
        QVariant serverId;
        QVariant inflight;
        const char *status;
    };
    // An empty QVariant is stored as NULL, meaning no server id or nothing frozen. In the frozen
    // texts, %1 is filled with the case's local id, so the envelope names its own row.
    const Case cases[] = {
        {"deleted baseline loan", false, {}, {}, "discarded"},
        {"payment still present", true, {}, {}, "review"},
        {"known to the server", false, 12, {}, "review"},
        {"frozen with expected version",
         false,
         {},
         QStringLiteral("{\"entity\":\"loan\",\"local_id\":%1,\"baseline\":true,\"expected_version\":\"v\"}"),
         "review"},
        {"frozen plain",
         false,
         {},
         QStringLiteral("{\"entity\":\"loan\",\"local_id\":%1,\"baseline\":true}"),
         "discarded"},
        {"frozen text unreadable", false, {}, QStringLiteral("not json %1"), "review"},
    };
    qint64 localId = 500;
    for (const Case &c : cases) {
        // A new id per case, from 501 up, because the rows and the payment of earlier cases stay
        // in the database.
        ++localId;
        exec(QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, baseline, status, server_id, inflight) "
                            "VALUES ('loan', ?, 1, 'review', ?, ?)"),
             {localId, c.serverId, c.inflight.isNull() ? QVariant() : c.inflight.toString().arg(localId)});
        if (c.paymentLeft)
            test::insertFilled(*db, QStringLiteral("loan_payments"), values({{"loan_id", localId}}));
        db->transaction([&](Transaction &txn) { OfflineSyncStore::retireDeletedHistoricalLoans(txn); });
        EXPECT_EQ(queueRow(QStringLiteral("loan"), localId).value(QStringLiteral("status")).toString(),
                  QString::fromLatin1(c.status))
            << c.name;
    }
}

// A payment also changes its loan's summary. That change must not queue the loan as if a user had
// edited it, so it runs with applying_download set, and the flag must be 0 again afterwards or
// real edits would go unrecorded.
TEST_F(OutboxQueueTest, LoanSummaryUpdatesRecordNothingAndRestoreTheFlag)
{
    const qint64 loan = test::insertFilled(*db, QStringLiteral("loans"));
    // Starting from synced makes an unwanted recording visible, as it would turn the row pending.
    markSynced(QStringLiteral("loan"), loan);
    db->transaction([&](Transaction &txn) {
        OfflineSyncStore::updateLoanAfterPayment(txn, loan, values({{"loan_status", QStringLiteral("CLOSED")}}));
    });
    EXPECT_EQ(queueRow(QStringLiteral("loan"), loan).value(QStringLiteral("status")).toString(),
              QStringLiteral("synced"));
    EXPECT_EQ(text(QStringLiteral("SELECT loan_status FROM loans WHERE id = ?"), {loan}), QStringLiteral("CLOSED"));
    EXPECT_EQ(number(QStringLiteral("SELECT applying_download FROM offline_sync_meta")), 0);

    // A failing update passes its failure on and still puts the flag back.
    const QString failure = failureOf([&] {
        db->transaction([&](Transaction &txn) {
            OfflineSyncStore::updateLoanAfterPayment(txn, loan, values({{"no_such_column", 1}}));
            // Still inside the transaction: the flag is back already.
            EXPECT_EQ(txn.scalar(QStringLiteral("SELECT applying_download FROM offline_sync_meta")).toLongLong(), 0);
        });
    });
    // Guards against a silent success: failureOf() gives this text when nothing was thrown.
    EXPECT_NE(failure, QStringLiteral("<no failure>"));
    EXPECT_EQ(number(QStringLiteral("SELECT applying_download FROM offline_sync_meta")), 0);
}

// Rows that keep waiting move behind the others, so the row they wait for
// reaches a batch.
TEST_F(OutboxQueueTest, WaitingRowsCannotHideTheRowTheyWaitFor)
{
    // The job card the sales below depend on. Its queue row is the one that must not be starved.
    const qint64 job = test::insertFilled(*db, QStringLiteral("service_job_cards"));
    QList<qint64> sales;
    // Exactly as many sales as a batch can hold, all tied to the job card, so the first batch has
    // no room for anything else.
    for (int i = 0; i < 100; ++i) {
        sales << test::insertFilled(
            *db, QStringLiteral("bills"),
            values({{"service_job_card_id", job}, {"bill_status", QStringLiteral("CANCELLED")}}));
    }
    for (int i = 0; i < 49; ++i)
        test::insertFilled(*db, QStringLiteral("expenses"));
    // The job card was tried once before, so it sorts after every new row.
    exec(QStringLiteral("UPDATE offline_sync_queue SET attempt_sequence = 1 WHERE entity = 'job'"));
    OfflineSyncStore store(*db);
    UploadFlags staging;
    // With this flag on, prepare() refuses a sale whose job card has not been completed at the
    // server.
    staging.serviceWorkStaging = true;

    const Rows first = store.pending();
    ASSERT_EQ(first.size(), 100);
    // Each refusal still gives the row a new attempt number, and that number has to survive the
    // exception. Otherwise the same hundred sales would fill the next batch as well.
    for (const Row &row : first) {
        EXPECT_EQ(row.value(QStringLiteral("entity")).toString(), QStringLiteral("sale"));
        EXPECT_EQ(failureOf([&] { store.prepare(row, staging); }),
                  QStringLiteral("Waiting for complete JC parts/labour before posting its invoice"));
    }
    // The job card held number 1, and the hundred refused sales took 2 to 101.
    EXPECT_EQ(store.largestAttemptSequence(), 101);
    // The second batch starts with the 49 expenses still at 0. Next comes the job card at 1, ahead
    // of the sales at 2 and above, so it is reached well within the limit of 100.
    bool jobReached = false;
    for (const Row &row : store.pending())
        jobReached = jobReached || row.value(QStringLiteral("entity")).toString() == QStringLiteral("job");
    EXPECT_TRUE(jobReached);
    // A refused sale keeps no frozen envelope, so a later attempt starts from its current data.
    EXPECT_TRUE(queueRow(QStringLiteral("sale"), sales.first()).value(QStringLiteral("inflight")).isNull());
}

} // namespace
} // namespace erp
