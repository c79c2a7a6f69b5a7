/*
 * Runs return sync with the real local stores against a fake server and checks the requests sent
 * and the rows left behind. SetUp builds a bill that the server already knows, postReturn adds a
 * local note to it, and otherDeviceNote makes one that arrives by download. connect() runs the
 * first sync and runCycle() a further one, so handlers, pages and notes must be in place before
 * those calls. The last test runs the download in a child process on the same database, kills it
 * part way through a page and inspects what was committed.
 */
#include "database/returns/return_store.h"
#include "database/sync/offline_document_item_store.h"
#include "services/sync/local_return_sync_stores.h"
#include "support/child_process.h"
#include "support/return_sync_payloads.h"
#include "sync_controller_fixture.h"
#include "utils/all_branches.h"
#include "utils/money.h"

#include <QCryptographicHash>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

const QString kCapabilities = QStringLiteral("api/v1/document-returns/capabilities");
const QString kReturnApply = QStringLiteral("api/v1/document-returns/apply");
const QString kReturnDownload = QStringLiteral("api/v1/document-returns/download");
const QString kCreditDownload = QStringLiteral("api/v1/return-credits/download");
// settleOutbox stores these two ids on the local bill and customer, which lets a downloaded note
// that names 501 and 301 find them.
constexpr qint64 kServerBill = 501;
constexpr qint64 kServerCustomer = 301;

// A finished page with no items; its kind has to repeat the one asked for, because a page of
// another kind is refused.
json emptyPage(const QString &kind)
{
    return {
        {"protocol", 1}, {"kind", kind.toStdString()}, {"items", json::array()}, {"complete", true}, {"next_id", 0}};
}

// A second program instance that signs in, connects with the real return
// stores and applies downloads until it is killed.
int downloadUntilKilled()
{
    // Exit code 2 means the login failed and 3 that the connection mode could not be loaded;
    // otherwise the process stays in its event loop.
    auto session = makeSession();
    if (!session->login(DatabaseHelper::instance(), QStringLiteral("admin"), qEnvironmentVariable("ERP_TEST_PASSWORD")))
        return 2;
    AutomaticSyncController::Options options;
    options.connectionModePath = qEnvironmentVariable("ERP_TEST_MODE");
    options.supportFolder = qEnvironmentVariable("ERP_TEST_SUPPORT");
    AutomaticSyncController controller(DatabaseHelper::instance(), *session, options);
    controller.stores().setReturnStores(std::make_shared<LocalReturnSyncStores>());
    if (!controller.loadConnectionMode())
        return 3;
    // The session is filled in by hand instead of through a server login; user 7 is the
    // download_user that SetUp wrote into the shared database.
    OstrelServerSession serverSession;
    serverSession.accessToken = QStringLiteral("token-1");
    serverSession.user.id = 7;
    serverSession.capabilities.baseApiVersion = 9;
    serverSession.signedInAt = QDateTime::currentDateTime();
    controller.connectSession(OstrelServerConfig::parse(qEnvironmentVariable("ERP_TEST_SERVER"), true), serverSession);
    QEventLoop loop;
    return loop.exec();
}
// Initialising this constant registers the role as a side effect; the name must equal the one the
// kill test passes to ChildProcess.
const bool kDownloaderRole = ChildProcess::addRole("return-download-until-killed", downloadUntilKilled);

// Another device's note of one unit of server line 9002, reducing the bill's due.
json otherDeviceNote(qint64 serverId)
{
    return otherDeviceReturn(serverId, kServerBill, kServerCustomer, {{9002, 1}}, QString(64, QLatin1Char('1')), true);
}

// Ravi's bill of two camera lines (2 units, 500.00 each, 600.00 received),
// known to the server as bill 501 with lines 9001 and 9002; return sync on
// the real local stores.
class ReturnRoundTripTest : public SyncControllerFixture {
protected:
    void SetUp() override
    {
        SyncControllerFixture::SetUp();
        controller->stores().setReturnStores(std::make_shared<LocalReturnSyncStores>());
        server->answer("GET", kCapabilities,
                       FakeAnswer::json(
                           200, {{"protocol", 1}, {"upload", true}, {"download", true}, {"credit_allocations", true}}));
        for (const QString &path : {kReturnDownload, kCreditDownload}) {
            server->answerWith("GET", path, [this, path](const FakeRequest &request) {
                const QString kind = request.queryItems().queryItemValue(QStringLiteral("kind"));
                // takeFirst removes the page, so queued pages are served once, in order, and an
                // empty page follows when the list runs out. The other streams get empty pages
                // throughout.
                if (path == kReturnDownload && kind == QStringLiteral("sale") && !notePages.isEmpty())
                    return FakeAnswer::json(200, notePages.takeFirst());
                return FakeAnswer::json(200, emptyPage(kind));
            });
        }
        customer = addCustomer(QStringLiteral("Ravi Kumar"));
        product = insert(*db, QStringLiteral("products"),
                         {{QStringLiteral("name"), QStringLiteral("Camera")},
                          {QStringLiteral("stock"), 10},
                          {QStringLiteral("purchase_price"), 80.0},
                          {QStringLiteral("sale_price"), 100.0}});
        // The amounts agree with the lines below: 2 lines of 500.00 make 1000.00, less 600.00
        // received leaves 400.00 due.
        bill = insert(*db, QStringLiteral("bills"),
                      {{QStringLiteral("bill_number"), QStringLiteral("GST-1")},
                       {QStringLiteral("bill_date"), QStringLiteral("2026-04-10")},
                       {QStringLiteral("bill_type"), QStringLiteral("GST")},
                       {QStringLiteral("customer_id"), customer},
                       {QStringLiteral("customer_name"), QStringLiteral("Ravi Kumar")},
                       {QStringLiteral("branch"), QStringLiteral("Head Office")},
                       {QStringLiteral("subtotal"), 1000.0},
                       {QStringLiteral("grand_total"), 1000.0},
                       {QStringLiteral("received_amount"), 600.0},
                       {QStringLiteral("balance_amount"), 400.0}});
        for (int i = 0; i < 2; ++i) {
            // The rate includes tax: 2 x 250.00 = 500.00, which is 423.73 + 38.14 + 38.13. One
            // returned unit is therefore worth 250.00.
            lines << insert(*db, QStringLiteral("bill_items"),
                            {{QStringLiteral("bill_id"), bill},
                             {QStringLiteral("product_id"), product},
                             {QStringLiteral("product_name"), QStringLiteral("Camera")},
                             {QStringLiteral("hsn_code"), QStringLiteral("8525")},
                             {QStringLiteral("quantity"), 2},
                             {QStringLiteral("rate"), 250.0},
                             {QStringLiteral("taxable_amount"), 423.73},
                             {QStringLiteral("cgst"), 38.14},
                             {QStringLiteral("sgst"), 38.13},
                             {QStringLiteral("total"), 500.0}});
        }
        const QString address = config().endpointText();
        db->transaction([&](Transaction &txn) {
            // Writes the address, server user 7 and local user that connect() will sign in with,
            // so the stored sync state belongs to the same identity.
            txn.rawUpdate(QStringLiteral("UPDATE offline_sync_meta SET endpoint = ?, download_user = 7, "
                                         "download_local_user = ? WHERE id = 1"),
                          {address, user});
            for (int i = 0; i < lines.size(); ++i) {
                OfflineDocumentItemStore::remember(txn, QStringLiteral("sale"), lines.at(i), 9001 + i, bill,
                                                   kServerBill, QString(64, QLatin1Char('a')),
                                                   QString(64, QLatin1Char('c')));
            }
        });
        settleOutbox();
    }

    // Everything written so far counts as uploaded long ago, the bill and
    // Ravi under their known server ids.
    void settleOutbox()
    {
        db->transaction([&](Transaction &txn) {
            // COALESCE keeps ids and versions that are already set. A row without an id gets 20000
            // + rowid, so row 4 becomes 20004, clear of the fixed ids 501 and 301.
            txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', inflight = NULL, "
                                         "server_id = COALESCE(server_id, 20000 + rowid), server_version = "
                                         "COALESCE(server_version, ?) WHERE status <> 'synced'"),
                          {QString(64, QLatin1Char('c'))});
            txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET server_id = ?, download_proof = ? "
                                         "WHERE entity = 'sale' AND local_id = ?"),
                          {kServerBill, QString(64, QLatin1Char('a')), bill});
            txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET server_id = ? WHERE entity = 'customer' "
                                         "AND local_id = ?"),
                          {kServerCustomer, customer});
        });
    }

    // Posts a credit note for one unit of the first line and returns its local id. The request key
    // is fixed, so a second call within one test would repeat the same request.
    qint64 postReturn()
    {
        ReturnPostRequest request;
        request.actor.userId = user;
        request.actor.branchScope = AllBranches::kName;
        request.authorize = [] {};
        request.date = QDateTime::fromString(QStringLiteral("2026-05-03T10:20:30.123"), Qt::ISODateWithMs);
        request.kind = ReturnKind::sale;
        request.lines = {ReturnLineRequest{lines.at(0), 1, {}}};
        request.paymentMode = QStringLiteral("Cash");
        request.reason = QStringLiteral("Damaged");
        request.requestKey = QStringLiteral("return-key-1-0000000000");
        request.settlement = ReturnSettlement::credit;
        request.sourceId = bill;
        const qint64 id = ReturnStore::post(*db, request);
        // Settles any queue rows that posting added, leaving the note's own outbox entry as the
        // thing to upload.
        settleOutbox();
        return id;
    }

    // Gives status and server id as one string, such as pending/- or synced/901. IFNULL is needed
    // because joining a NULL id with || would make the whole result NULL.
    QString outbox(qint64 id) const
    {
        return db
            ->scalar(QStringLiteral("SELECT status || '/' || IFNULL(server_return_id, '-') FROM return_sync_outbox "
                                    "WHERE local_return_id = ?"),
                     {id})
            .toString();
    }

    // Changes the quantity only, not the amounts. The line mapping is cleared and written again
    // with the same server ids and the queue is settled, so the edited bill still counts as known
    // to the server.
    void setLineQuantity(qint64 lineId, qint64 quantity)
    {
        execute(*db, QStringLiteral("UPDATE bill_items SET quantity = ? WHERE id = ?"), {quantity, lineId});
        db->transaction([&](Transaction &txn) {
            OfflineDocumentItemStore::clear(txn, QStringLiteral("sale"), bill);
            for (int i = 0; i < lines.size(); ++i) {
                OfflineDocumentItemStore::remember(txn, QStringLiteral("sale"), lines.at(i), 9001 + i, bill,
                                                   kServerBill, QString(64, QLatin1Char('a')),
                                                   QString(64, QLatin1Char('c')));
            }
        });
        settleOutbox();
    }

    qint64 customer = 0;
    qint64 product = 0;
    qint64 bill = 0;
    QList<qint64> lines;
    QList<json> notePages;
};

TEST_F(ReturnRoundTripTest, ANoteWhoseAnswerIsLostIsResentWithTheSameBytesAndSettlesOnce)
{
    const qint64 id = postReturn();
    // Counts runs of the handler, not requests. The stored answer serves the resend, so two
    // requests leave this at 1 and the server id at 900 + 1 = 901.
    int records = 0;
    server->answerWith("POST", kReturnApply, [&records](const FakeRequest &request) {
        // The server keeps the note but the connection drops before its answer.
        const FakeAnswer stored =
            FakeAnswer::json(200, returnReceiptOf(json::parse(request.body.toStdString()), 900 + ++records));
        return FakeAnswer::closeMidBody(200).storing(stored);
    });
    connect();
    EXPECT_EQ(outbox(id), QStringLiteral("pending/-"));
    ASSERT_EQ(server->requestsTo(kReturnApply).size(), 1);

    runCycle();
    const QList<FakeRequest> sent = server->requestsTo(kReturnApply);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(1).body, sent.at(0).body);
    EXPECT_EQ(sent.at(1).header("Idempotency-Key"), sent.at(0).header("Idempotency-Key"));
    // The bytes on the wire are those frozen in the outbox, not a fresh rendering of the note.
    EXPECT_EQ(sent.at(0).body,
              db->scalar(QStringLiteral("SELECT request_json FROM return_sync_outbox WHERE local_return_id = ?"), {id})
                  .toString()
                  .toUtf8());
    EXPECT_EQ(records, 1);
    EXPECT_EQ(outbox(id), QStringLiteral("synced/901"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT sync_status FROM document_returns WHERE id = ?"), {id}).toString(),
              QStringLiteral("synced"));

    // Synced for good: the next cycle sends nothing.
    runCycle();
    EXPECT_EQ(server->requestsTo(kReturnApply).size(), 2);
}

TEST_F(ReturnRoundTripTest, AnotherDevicesNoteImportsAndTheBillsBalanceIncludesIt)
{
    const json item = otherDeviceNote(6001);
    notePages << json{
        {"protocol", 1}, {"kind", "sale"}, {"items", json::array({item})}, {"complete", true}, {"next_id", 6001}};
    const Rows before = ReturnStore(*db).projectBills(
        ReturnKind::sale, db->rawQuery(QStringLiteral("SELECT * FROM bills WHERE id = ?"), {bill}));
    connect();

    const QVariant local =
        db->scalar(QStringLiteral("SELECT local_return_id FROM return_download_map WHERE server_return_id = 6001"));
    ASSERT_TRUE(local.isValid());
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT state || '/' || sync_status FROM document_returns WHERE id = ?"), {local})
            .toString(),
        QStringLiteral("posted/synced"));
    const Rows after = ReturnStore(*db).projectBills(
        ReturnKind::sale, db->rawQuery(QStringLiteral("SELECT * FROM bills WHERE id = ?"), {bill}));
    ASSERT_EQ(after.size(), 1);
    // One unit at 250.00 lowers the due by 25000 paise. Comparing whole paise avoids differences
    // in the last digits of the doubles.
    EXPECT_EQ(Money::toPaise(after.first().value(QStringLiteral("balance_amount")).toDouble()),
              Money::toPaise(before.first().value(QStringLiteral("balance_amount")).toDouble()) - 25000);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM return_download_issues")).toLongLong(), 0);
}

TEST_F(ReturnRoundTripTest, AProgramKilledInsideAReturnPageLeavesEachNoteWholeAndTheCursorUnmoved)
{
    constexpr int kNotes = 600;
    setLineQuantity(lines.at(1), 1000);
    json items = json::array();
    for (int i = 1; i <= kNotes; ++i)
        items.push_back(otherDeviceNote(6000 + i));
    // Marked incomplete with next_id 6600, so a page applied to its end would move the cursor to
    // 6600. A complete page would send it back to 0 and could not be told from an unmoved one.
    const json pageOfNotes{
        {"protocol", 1}, {"kind", "sale"}, {"items", items}, {"complete", false}, {"next_id", 6000 + kNotes}};
    server->answerWith("GET", kReturnDownload, [&pageOfNotes](const FakeRequest &request) {
        const QString kind = request.queryItems().queryItemValue(QStringLiteral("kind"));
        return FakeAnswer::json(200, kind == QStringLiteral("sale") ? pageOfNotes : emptyPage(kind));
    });
    DataConnectionMode(modePath).write(true);
    const QString path = DatabaseHelper::databaseFilePath();
    // Closed here so that the child works on the file alone, apart from the read-only watcher; db
    // must not be used again until it is reassigned below.
    helper().closeDatabase();
    qint64 seenImported = 0;
    {
        ChildProcess downloader(QStringLiteral("return-download-until-killed"), testHome(),
                                {{"ERP_TEST_PASSWORD", "admin-pass"},
                                 {"ERP_TEST_MODE", modePath.toUtf8()},
                                 {"ERP_TEST_SUPPORT", folder.toUtf8()},
                                 {"ERP_TEST_SERVER", server->address().toUtf8()}});
        ASSERT_TRUE(downloader.started());
        auto watcher = Database::open(path, Database::OpenMode::ReadOnly);
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            // The server the child talks to belongs to this process, so events must be handled
            // while waiting.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            try {
                seenImported = watcher->scalar(QStringLiteral("SELECT COUNT(*) FROM return_download_map")).toLongLong();
            } catch (const ErpError &) {
                continue; // the writer holds the file for a moment
            }
            // Five or more imported notes show that the page is under way, well short of its 600.
            if (seenImported >= 5)
                break;
        }
        watcher->close();
        downloader.kill();
    }
    ASSERT_GE(seenImported, 5);
    db = &helper().database();
    const qint64 mapped = db->scalar(QStringLiteral("SELECT COUNT(*) FROM return_download_map")).toLongLong();
    EXPECT_LT(mapped, kNotes) << "the page was applied to its end before the kill";
    // The child may commit more notes between the last poll and the kill, so the count can have
    // grown, for example from 5 to 8.
    EXPECT_GE(mapped, seenImported);
    // Every imported note is whole: posted, synced, its one line and its map row.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM document_returns WHERE request_key LIKE "
                                        "'server-return-%'"))
                  .toLongLong(),
              mapped);
    // This count equals the map rows only if no mapped note lacks its state, status or single
    // line; a half-written note would make it smaller.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM document_returns r JOIN return_download_map m ON "
                                        "m.local_return_id = r.id WHERE r.state = 'posted' AND r.sync_status = "
                                        "'synced' AND (SELECT COUNT(*) FROM document_return_lines l WHERE "
                                        "l.return_id = r.id) = 1"))
                  .toLongLong(),
              mapped);
    // IFNULL gives 0 when no row was written for the stream.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT IFNULL(MAX(cursor), 0) FROM return_download_state WHERE stream = "
                                        "'return-sale'"))
                  .toLongLong(),
              0);
}

} // namespace
} // namespace erp::test
