/*
 * Gives return sync tests a ready database and short calls for both directions of sync. For
 * upload, a return is posted, prepareReturn freezes its request, receiptFor builds the server's
 * answer and acknowledgeReturn stores it; credits go the same way from allocate to
 * acknowledgeCredit. For download, serverNote or serverCredit builds an item as if from another
 * device, and applyNote or applyCredit stores it. The helpers share the current bill, which
 * postReturn and rawNote use as their source and syncedNote replaces, so line ids must be read
 * from it after such a change.
 */
#pragma once

#include "database/returns/return_fixture.h"
#include "database/sync/offline_document_item_store.h"
#include "database/sync/return_credit_sync_store.h"
#include "database/sync/return_download_store.h"
#include "database/sync/return_sync_store.h"
#include "support/return_sync_payloads.h"
#include "utils/json_writer.h"

#include <QByteArray>
#include <QHash>

#include <nlohmann/json.hpp>

namespace erp::test {

// A live database bound to one server and account, with Ravi's sale bill of
// two camera lines (2 units, 500.00 each) known to the server as bill 501
// with lines 9001 and 9002, and Ravi known as customer 301.
class ReturnSyncTest : public ReturnsDatabaseTest {
protected:
    using Json = nlohmann::ordered_json;

    // The two user ids differ, so a call that swaps them does not pass by luck. bind takes the
    // server user first while the stores take the local user first, and both are qint64, so the
    // compiler cannot catch a swap.
    static constexpr qint64 kServerUser = 7;
    static constexpr qint64 kLocalUser = 1;
    static constexpr qint64 kServerBill = 501;
    static constexpr qint64 kServerCustomer = 301;
    static inline const QString kAddress = QStringLiteral("https://erp.example.test/");
    static inline const QString kDevice = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef");
    // Proof and version use different letters, so a value copied into the wrong field shows in the
    // request: the a's must come out as download_proof and the c's as source_version.
    static inline const QString kProof = QString(64, QLatin1Char('a'));
    static inline const QString kBillVersion = QString(64, QLatin1Char('c'));

    void SetUp() override
    {
        // The base class must run first: nothing here opens db, which the next statement already
        // uses.
        ReturnsDatabaseTest::SetUp();
        execute(*db, QStringLiteral("UPDATE offline_sync_meta SET device_id = ?"), {kDevice});
        bind(kAddress, kServerUser, kLocalUser);
        customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
        product = addProduct(QStringLiteral("Camera"), 10);
        // Each line is 423.73 + 38.14 + 38.13 = 500.00 for two units, so returning one unit is
        // worth 250.00. With 600.00 of the 1000.00 received, 400.00 is still due.
        bill = addSaleBill(customer, 1000.0, 600.0,
                           {{product, 2, 500.0, 423.73, 38.14, 38.13}, {product, 2, 500.0, 423.73, 38.14, 38.13}});
        markSynced(QStringLiteral("customer"), customer, kServerCustomer);
        proveBill(bill, kServerBill, {9001, 9002});
        serverIdsOf.insert(bill.id, {kServerBill, 9001, 9002});
    }

    // Another bill of Ravi's like the first, known to the server under new ids.
    Bill freshBill(double grandTotal = 1000.0, double received = 600.0)
    {
        static qint64 serverIds = 1000;
        // The new bill is returned but not stored in the fixture's bill; a caller that wants
        // postReturn to use it must assign it.
        const Bill made = addSaleBill(
            customer, grandTotal, received,
            {{product, 2, grandTotal / 2, 423.73, 38.14, 38.13}, {product, 2, grandTotal / 2, 423.73, 38.14, 38.13}});
        serverIds += 10;
        proveBill(made, serverIds, {serverIds * 100 + 1, serverIds * 100 + 2});
        serverIdsOf.insert(made.id, {serverIds, serverIds * 100 + 1, serverIds * 100 + 2});
        return made;
    }

    // Rewrites the binding that the stores compare with the address and users they are given.
    // Calling it after a return was posted or frozen moves the installation to another server
    // without altering those rows.
    void bind(const QString &address, qint64 serverUser, qint64 localUser)
    {
        execute(*db,
                QStringLiteral("UPDATE offline_sync_meta SET endpoint = ?, download_user = ?, "
                               "download_local_user = ? WHERE id = 1"),
                {address, serverUser, localUser});
    }

    // Calling it again for the same entity and local id resets the row to synced and clears
    // inflight. The proof is overwritten too: leaving the argument out replaces a stored proof
    // with null, so a bill that must stay proven needs kProof passed again.
    void markSynced(const QString &entity, qint64 localId, qint64 serverId, const QVariant &proof = QVariant())
    {
        execute(*db,
                QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, status, server_id, server_version, "
                               "download_proof) VALUES (?, ?, 'synced', ?, ?, ?) ON CONFLICT(entity, local_id) DO "
                               "UPDATE SET status = 'synced', server_id = excluded.server_id, server_version = "
                               "excluded.server_version, download_proof = excluded.download_proof, inflight = NULL"),
                {entity, localId, serverId, kBillVersion, proof});
    }

    // The bill synced with a download proof and each line paired with its server line.
    void proveBill(const Bill &proven, qint64 serverBill, const QList<qint64> &serverLines,
                   const QString &entity = QStringLiteral("sale"))
    {
        // The queue row and the line pairs carry the same proof and version; change them together.
        markSynced(entity, proven.id, serverBill, kProof);
        db->transaction([&](Transaction &txn) {
            // Old pairs go first, in the same transaction as the new ones, so proving a bill twice
            // leaves just the last set.
            OfflineDocumentItemStore::clear(txn, entity, proven.id);
            // Pairs by position: 9001 goes with lineIds.at(0), 9002 with lineIds.at(1).
            // serverLines must not be longer than lineIds, or at() goes out of range.
            for (int i = 0; i < serverLines.size(); ++i) {
                OfflineDocumentItemStore::remember(txn, entity, proven.lineIds.at(i), serverLines.at(i), proven.id,
                                                   serverBill, kProof, kBillVersion);
            }
        });
    }

    static ReturnLineRequest line(qint64 sourceItemId, qint64 quantity) { return {sourceItemId, quantity, {}}; }

    // The line ids must belong to the current bill. An actor other than kLocalUser makes another
    // user's note, which prepare refuses.
    qint64 postReturn(const QList<ReturnLineRequest> &lines, qint64 actor = kLocalUser)
    {
        ReturnPostRequest posted = request(bill.id, lines);
        posted.actor.userId = actor;
        return post(posted);
    }

    // A note of one unit of each line, 250.00 a unit, written straight into
    // the tables, for states posting cannot make.
    qint64 rawNote(const QString &state, const QList<qint64> &sourceLines,
                   const QString &serialIds = QStringLiteral("[]"), qint64 actor = kLocalUser)
    {
        // Two source lines make 50000 paise. All of it is written as credit with no due reduction,
        // whatever the bill still owes.
        const qint64 total = 25000 * sourceLines.size();
        const qint64 id = test::insert(*db, QStringLiteral("document_returns"),
                                       map({{"request_key", QStringLiteral("raw-%1").arg(++m_rawKeys)},
                                            {"request_body", QStringLiteral("{}")},
                                            {"kind", QStringLiteral("sale")},
                                            {"source_id", bill.id},
                                            {"source_number", QStringLiteral("GST-1")},
                                            {"party_id", customer},
                                            {"branch", QStringLiteral("Head Office")},
                                            {"return_date", QStringLiteral("2026-05-03")},
                                            {"financial_year", QStringLiteral("2026-27")},
                                            {"reason", QStringLiteral("Damaged")},
                                            {"actor_id", actor},
                                            {"settlement", QStringLiteral("credit")},
                                            {"payment_mode", QStringLiteral("Cash")},
                                            {"reference", QString(QStringLiteral(""))},
                                            {"total_paise", total},
                                            {"due_reduction_paise", 0},
                                            {"credit_paise", total},
                                            {"refund_paise", 0},
                                            {"state", QStringLiteral("posting")}}));
        // The parts add up to the line total: 21187 + 1907 + 1906 = 25000. The same serialIds
        // text, a JSON array, goes on each line.
        for (const qint64 sourceLine : sourceLines) {
            test::insert(*db, QStringLiteral("document_return_lines"),
                         map({{"return_id", id},
                              {"source_item_id", sourceLine},
                              {"product_id", product},
                              {"quantity", 1},
                              {"snapshot", QStringLiteral("{}")},
                              {"taxable_paise", 21187},
                              {"cgst_paise", 1907},
                              {"sgst_paise", 1906},
                              {"igst_paise", 0},
                              {"total_paise", 25000},
                              {"serial_ids", serialIds}}));
        }
        // The note is inserted as posting and turned to posted only after its lines are in. Any
        // other state text leaves it posting.
        if (state == QStringLiteral("posted"))
            test::execute(*db, QStringLiteral("UPDATE document_returns SET state = 'posted' WHERE id = ?"), {id});
        return id;
    }

    Json prepareReturn(qint64 returnId)
    {
        // Each call makes a new store object, so a repeated prepare has to find the earlier
        // request in the database and not in the object.
        return ReturnSyncStore(*db).prepare(returnId, kAddress, kLocalUser, kServerUser);
    }
    Json prepareCredit(qint64 allocationId)
    {
        return ReturnCreditSyncStore(*db).prepare(allocationId, kAddress, kLocalUser, kServerUser);
    }
    void acknowledgeReturn(qint64 returnId, const Json &receipt)
    {
        ReturnSyncStore(*db).acknowledge(returnId, receipt, kAddress, kLocalUser, kServerUser);
    }
    void acknowledgeCredit(qint64 allocationId, const Json &receipt)
    {
        ReturnCreditSyncStore(*db).acknowledge(allocationId, receipt, kAddress, kLocalUser, kServerUser);
    }

    QString frozenText(qint64 returnId) const
    {
        return db
            ->scalar(QStringLiteral("SELECT request_json FROM return_sync_outbox WHERE local_return_id = ?"),
                     {returnId})
            .toString();
    }
    // Rows changed on this connection so far: equal before and after a call
    // that wrote nothing.
    qint64 changesSoFar() const { return count(QStringLiteral("SELECT total_changes()")); }
    // Despite the name, this reads any single integer, such as a server id. A null value turns
    // into 0 here and into an empty string in text.
    qint64 count(const QString &sql, const QVariantList &args = {}) const { return db->scalar(sql, args).toLongLong(); }
    QString text(const QString &sql, const QVariantList &args = {}) const { return db->scalar(sql, args).toString(); }

    static Json receiptFor(const Json &request, qint64 serverId, const QString &version = QString(64, QLatin1Char('d')))
    {
        return returnReceiptOf(request, serverId, version);
    }

    // Turns a refusal into its message so that tests can compare it. Only ErpError is caught:
    // another exception, such as a JSON error, passes through and fails the test.
    static QString failureOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const ErpError &error) {
            return error.message();
        }
        return QStringLiteral("<no failure>");
    }

    // A posted note on a new bill, whose receipt the server has given.
    qint64 syncedNote(qint64 serverId, qint64 quantity = 1)
    {
        // Replaces the fixture's bill, so later postReturn calls aim at the new one. Its lines
        // hold two units, so quantity can be 1 or 2.
        bill = freshBill();
        const qint64 id = postReturn({line(bill.lineIds.at(0), quantity)});
        acknowledgeReturn(id, receiptFor(prepareReturn(id), serverId));
        return id;
    }

    // Writes the allocation row directly, in paise, so 100 means 1.00. The helper itself does not
    // compare the amount with the note's credit or the target's due.
    qint64 allocate(qint64 returnId, qint64 targetId, qint64 amountPaise, qint64 actor = kLocalUser)
    {
        return test::insert(*db, QStringLiteral("return_credit_allocations"),
                            map({{"request_key", QStringLiteral("credit-key-%1").arg(++m_creditKeys)},
                                 {"request_body", QStringLiteral("{}")},
                                 {"return_id", returnId},
                                 {"kind", QStringLiteral("sale")},
                                 {"target_id", targetId},
                                 {"party_id", customer},
                                 {"branch", QStringLiteral("Head Office")},
                                 {"amount_paise", amountPaise},
                                 {"allocation_date", QStringLiteral("2026-05-10")},
                                 {"actor_id", actor}}));
    }

    // A receipt of the bill, already uploaded.
    void receive(qint64 billId, double amount)
    {
        static qint64 serverIds = 80000;
        // The counter rises in this statement, before markSynced reads it, so the number and the
        // server id agree: the first receipt is RCPT-80001 with server id 80001.
        const qint64 id = test::insert(*db, QStringLiteral("customer_payments"),
                                       map({{"bill_id", billId},
                                            {"customer_id", customer},
                                            {"amount", amount},
                                            {"payment_date", QStringLiteral("2026-05-04")},
                                            {"payment_mode", QStringLiteral("Cash")},
                                            {"receipt_number", QStringLiteral("RCPT-%1").arg(++serverIds)}}));
        // Without this the receipt could hold up the bill's returns: prepare refuses while a
        // receipt upload is unresolved.
        markSynced(QStringLiteral("payment"), id, serverIds);
    }

    // Echoes the request without its protocol field and adds the server's part. The remaining due
    // comes from the request: an expected due of 170000 less an amount of 100 gives 169900. at()
    // throws if either is missing, so pass a prepared credit request.
    static Json creditReceiptFor(const Json &request, qint64 serverId,
                                 const QString &version = QString(64, QLatin1Char('e')))
    {
        Json receipt = request;
        receipt.erase("protocol");
        receipt["server_allocation_id"] = serverId;
        receipt["receipt_version"] = version.toStdString();
        receipt["remaining_due_paise"] =
            request.at("expected_due_paise").get<qint64>() - request.at("amount_paise").get<qint64>();
        return receipt;
    }

    static Json serverNote(qint64 serverId, qint64 serverBill, const QList<std::pair<qint64, qint64>> &lines,
                           const QString &version = QString(64, QLatin1Char('1')))
    {
        return otherDeviceReturn(serverId, serverBill, kServerCustomer, lines, version);
    }

    // The device id is 48 b's, so it cannot equal kDevice, and the key prefix differs from the one
    // in allocate, so the item cannot be taken for a local credit.
    static Json serverCredit(qint64 serverId, qint64 returnServerId, qint64 serverBill, qint64 amountPaise)
    {
        return Json{{"server_allocation_id", serverId},
                    {"kind", "sale"},
                    {"receipt_version", std::string(64, '2')},
                    {"device_id", std::string(48, 'b')},
                    {"request_key", QStringLiteral("other-credit-%1").arg(serverId).toStdString()},
                    {"return_server_id", returnServerId},
                    {"source_server_id", serverBill},
                    {"party_id", kServerCustomer},
                    {"branch", "Head Office"},
                    {"allocation_date", "2026-05-12"},
                    {"amount_paise", amountPaise}};
    }

    // Uses the binding made in SetUp; a test that binds elsewhere must call the store itself with
    // the new address.
    void applyNote(const Json &item) { ReturnDownloadStore(*db).apply(item, kAddress, kLocalUser, kServerUser); }
    void applyCredit(const Json &item)
    {
        ReturnDownloadStore(*db).applyCredit(item, kAddress, kLocalUser, kServerUser);
    }

    qint64 customer = 0;
    qint64 product = 0;
    Bill bill;
    // Server bill id, then server line ids, of each local bill made here.
    QHash<qint64, QList<qint64>> serverIdsOf;

private:
    // These restart at 0 with the new fixture object of each test, unlike the static server ids.
    int m_creditKeys = 0;
    int m_rawKeys = 0;
};

} // namespace erp::test
