/*
 * Imports returns and credit allocations sent by the server and checks what is written for each.
 * An item from another device becomes a synced local copy with its bill, lines and party
 * translated to local ids; an item that began here is bound to the existing row. Map tables tie
 * server ids to local ones, so repeats write nothing and changed versions are refused. Originals
 * must be synced before a note can be imported, and a note must be present before its credits.
 * Change counts taken around the calls show that refusals leave the database untouched.
 */
#include "return_sync_fixture.h"

namespace erp {
namespace {

class ReturnDownloadTest : public test::ReturnSyncTest {
protected:
    // Returns the mapped local id, or 0 when the server note has no map row; the tests use 0 as
    // the sign that nothing was imported.
    qint64 localNoteOf(qint64 serverId) const
    {
        return count(QStringLiteral("SELECT local_return_id FROM return_download_map WHERE server_return_id = ?"),
                     {serverId});
    }
    qint64 stock() const { return count(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {product}); }
};

TEST_F(ReturnDownloadTest, AnotherDevicesNoteImportsOnceAsASyncedCopy)
{
    const qint64 stockBefore = stock();
    const qint64 paymentsBefore = count(QStringLiteral("SELECT COUNT(*) FROM customer_payments"));
    // Pairs of server line id and quantity. One and two units at 25000 paise give the total of
    // 75000.
    const Json item = serverNote(6001, kServerBill, {{9001, 1}, {9002, 2}});
    applyNote(item);

    const qint64 local = localNoteOf(6001);
    ASSERT_GT(local, 0);
    // The request key is made from the server id, and actor 0 shows that no local user posted the
    // note. Bill and customer must be local ids, not the server's.
    EXPECT_EQ(text(QStringLiteral("SELECT request_key || '/' || state || '/' || sync_status || '/' || actor_id || '/' "
                                  "|| source_id || '/' || party_id || '/' || total_paise FROM document_returns "
                                  "WHERE id = ?"),
                   {local}),
              QStringLiteral("server-return-6001/posted/synced/0/%1/%2/75000").arg(bill.id).arg(customer));
    EXPECT_EQ(text(QStringLiteral("SELECT request_body FROM document_returns WHERE id = ?"), {local}),
              JsonWriter::text(item));
    // The inner query sorts the lines before they are joined into one text. A cost that the server
    // did not give stays NULL with the basis "unknown", and is not turned into 0.
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(source_item_id || ':' || quantity || ':' || total_paise || ':' "
                                  "|| IFNULL(cost_paise, 'empty') || ':' || cost_basis || ':' || serial_ids, ' ') "
                                  "FROM (SELECT * FROM document_return_lines WHERE return_id = ? ORDER BY id)"),
                   {local}),
              QStringLiteral("%1:1:25000:empty:unknown:[] %2:2:50000:empty:unknown:[]")
                  .arg(bill.lineIds.at(0))
                  .arg(bill.lineIds.at(1)));
    // The copy counts towards what has been returned on the bill, so its units and money cannot be
    // returned a second time.
    EXPECT_EQ(ReturnStore(*db).returnedPaise(ReturnKind::sale, bill.id), 75000);
    // A copy only: no stock moves and no payment is recorded.
    EXPECT_EQ(stock(), stockBefore);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments")), paymentsBefore);

    const qint64 before = changesSoFar();
    applyNote(item);
    EXPECT_EQ(changesSoFar(), before);
    Json changed = item;
    // The same note id with another version is a conflict, not an update; the stored copy must
    // stay as it is.
    changed["receipt_version"] = std::string(64, '9');
    EXPECT_EQ(failureOf([&] { applyNote(changed); }), QStringLiteral("An immutable server return changed"));
    EXPECT_EQ(changesSoFar(), before);
}

TEST_F(ReturnDownloadTest, RefusedNotesWriteNothing)
{
    struct Case {
        const char *name;
        std::function<Json()> make;
        const char *message;
    };
    const Case cases[] = {
        {"two notes over a line's quantity",
         [this] {
             // serverIdsOf holds the server id of the bill first and then those of its lines, so
             // index 1 here matches index 0 of lineIds. Two units are accepted, and a third on the
             // same line is over its quantity.
             applyNote(serverNote(6101, serverIdsOf[bill.id].at(0), {{serverIdsOf[bill.id].at(1), 2}}));
             return serverNote(6102, serverIdsOf[bill.id].at(0), {{serverIdsOf[bill.id].at(1), 1}});
         },
         "Return quantity conflicts with local history"},
        {"a pending local return on the bill",
         [this] {
             postReturn({line(bill.lineIds.at(0), 1)});
             // The server note names a different line from the local return, so quantities cannot
             // clash. The waiting upload on the same bill is reason enough to refuse.
             return serverNote(6201, serverIdsOf[bill.id].at(0), {{serverIdsOf[bill.id].at(2), 1}});
         },
         "Resolve local return upload before importing another device return"},
        {"lines not adding up to the total",
         [this] {
             Json item = serverNote(6301, serverIdsOf[bill.id].at(0), {{serverIdsOf[bill.id].at(1), 1}});
             // One paisa below the 25000 that the note gives as its total.
             item["note"]["items"][0]["total_paise"] = 24999;
             return item;
         },
         "Server return line total differs"},
        {"one server line twice",
         [this] {
             const qint64 serverLine = serverIdsOf[bill.id].at(1);
             // Two single units would fit the line's quantity of two, so it is the repeated id
             // that is refused.
             return serverNote(6401, serverIdsOf[bill.id].at(0), {{serverLine, 1}, {serverLine, 1}});
         },
         "Duplicate server return item"},
        {"a serial number returned",
         [this] {
             Json item = serverNote(6501, serverIdsOf[bill.id].at(0), {{serverIdsOf[bill.id].at(1), 1}});
             item["note"]["items"][0]["serial_ids"] = Json::array({44});
             return item;
         },
         "Serial return needs explicit identity reconciliation"},
        {"a quantity as a real",
         [this] {
             Json item = serverNote(6601, serverIdsOf[bill.id].at(0), {{serverIdsOf[bill.id].at(1), 1}});
             // Equal in value to 1, but a floating number in Json; quantities must be whole-number
             // types.
             item["note"]["items"][0]["quantity"] = 1.0;
             return item;
         },
         "Invalid server return amount or identity"},
        {"a line the server has not proven here",
         [this] {
             return serverNote(6701, serverIdsOf[bill.id].at(0), {{123456, 1}});
         },
         "Waiting for original item identity"},
        {"an unbalanced note",
         [this] {
             Json item = serverNote(6801, serverIdsOf[bill.id].at(0), {{serverIdsOf[bill.id].at(1), 1}});
             // Credit already covers the full total, so one more paisa of refund makes the parts
             // exceed it.
             item["amounts"]["refund_paise"] = 1;
             return item;
         },
         "Server return does not balance"},
        {"a malformed version",
         [this] {
             // The right length but in upper case, which is not an accepted form of a version.
             return serverNote(6901, serverIdsOf[bill.id].at(0), {{serverIdsOf[bill.id].at(1), 1}},
                               QString(64, QLatin1Char('A')));
         },
         "Invalid server return receipt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before make runs, because the cases read this member. A new bill also keeps
        // one case's returns out of the next case's quantities.
        bill = freshBill();
        const Json item = c.make();
        // Counted after make, since some cases import or post a return as preparation.
        const qint64 before = changesSoFar();
        EXPECT_EQ(failureOf([&] { applyNote(item); }).toStdString(), c.message);
        EXPECT_EQ(changesSoFar(), before);
    }
}

TEST_F(ReturnDownloadTest, AnItemOfTheWrongShapeIsNoRefusalOfOneItem)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> alter;
    };
    const Case cases[] = {
        {"note as a list", [](Json &item) { item["note"] = Json::array(); }},
        {"amounts missing", [](Json &item) { item.erase("amounts"); }},
        {"items as an object", [](Json &item) { item["note"]["items"] = Json::object(); }},
        {"serials as text", [](Json &item) { item["note"]["items"][0]["serial_ids"] = "[]"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A valid note before the alteration, so the wrong shape is the sole cause of the failure.
        // The id can be used again because no round stores anything.
        Json item = serverNote(6001, kServerBill, {{9001, 1}});
        c.alter(item);
        const qint64 before = changesSoFar();
        // The worker records refusals (StateError) as issues; anything else
        // ends the return download of the cycle.
        EXPECT_THROW(applyNote(item), FormatError);
        EXPECT_EQ(changesSoFar(), before);
    }
}

TEST_F(ReturnDownloadTest, ANoteOfAnUnsyncedBillWaitsAndImportsOnALaterPass)
{
    test::execute(*db,
                  QStringLiteral("UPDATE offline_sync_queue SET status = 'pending' WHERE entity = 'sale' AND "
                                 "local_id = ?"),
                  {bill.id});
    const Json item = serverNote(6001, kServerBill, {{9001, 1}});
    // The number in the message is the server's id for the bill, as there is no synced local bill
    // to name yet.
    EXPECT_EQ(failureOf([&] { applyNote(item); }), QStringLiteral("Waiting for synchronized original sale #501"));
    EXPECT_EQ(localNoteOf(6001), 0);

    markSynced(QStringLiteral("sale"), bill.id, kServerBill, kProof);
    // The very same item is accepted now, so the earlier refusal left nothing behind that blocks
    // it.
    applyNote(item);
    EXPECT_GT(localNoteOf(6001), 0);
}

TEST_F(ReturnDownloadTest, OwnNoteComingBackIsAcknowledgedAndMapped)
{
    struct Case {
        const char *name;
        bool refusedFirst;
    };
    for (const Case &c : {Case{"answer lost", false}, Case{"refused into review", true}}) {
        SCOPED_TRACE(c.name);
        bill = freshBill();
        const qint64 id = postReturn({line(bill.lineIds.at(0), 1)});
        const Json request = prepareReturn(id);
        // A note set aside for review must still be settled when the server turns out to have it.
        if (c.refusedFirst) {
            ReturnSyncStore(*db).requireReview(id, QStringLiteral("Refused"), kAddress, kLocalUser, kServerUser);
        }
        const qint64 notes = count(QStringLiteral("SELECT COUNT(*) FROM document_returns"));
        const qint64 serverId = 7000 + id;
        // Builds the download of a note that began here: serverNote gives the outer form, and the
        // device, request key, amounts and items come from the receipt for the frozen request.
        // These let the import recognise the local note.
        Json item = serverNote(serverId, serverIdsOf[bill.id].at(0), {{serverIdsOf[bill.id].at(1), 1}});
        const Json receipt = receiptFor(request, serverId, QString(64, QLatin1Char('1')));
        for (const char *key : {"device_id", "request_key", "amounts"})
            item[key] = receipt.at(key);
        item["note"]["items"] = receipt.at("note").at("items");
        applyNote(item);

        // The map must lead to the original note, and the count below must not grow, or the return
        // would exist twice.
        EXPECT_EQ(localNoteOf(serverId), id);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM document_returns")), notes);
        EXPECT_EQ(text(QStringLiteral("SELECT o.status || '/' || r.sync_status FROM return_sync_outbox o JOIN "
                                      "document_returns r ON r.id = o.local_return_id WHERE r.id = ?"),
                       {id}),
                  QStringLiteral("synced/synced"));
        // Nothing of it is left for the upload to take.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM document_returns WHERE id = ? AND sync_status = "
                                       "'pending'"),
                        {id}),
                  0);
    }
}

TEST_F(ReturnDownloadTest, CreditsImportWithinTheNotesCredit)
{
    // 400 paise of credit on another device's note of one line.
    Json noteItem = serverNote(6001, kServerBill, {{9001, 1}});
    // The line, the amounts and the note's own totals have to be lowered together, or the import
    // refuses the note because its sums differ.
    noteItem["note"]["items"][0]["total_paise"] = 400;
    for (const char *key : {"total_paise", "credit_paise"}) {
        noteItem["amounts"][key] = 400;
        noteItem["note"][key] = 400;
    }
    applyNote(noteItem);
    const Bill target = freshBill(1700.0, 0.0);
    const qint64 serverTarget = serverIdsOf[target.id].at(0);

    // The target still has 1700.00 due, so the limit that 500 paise exceeds is the note's credit
    // of 400.
    EXPECT_EQ(failureOf([&] { applyCredit(serverCredit(5001, 6001, serverTarget, 500)); }),
              QStringLiteral("Server credit conflicts with local allocations"));
    EXPECT_EQ(failureOf([&] { applyCredit(serverCredit(5002, 6999, serverTarget, 100)); }),
              QStringLiteral("Waiting for original return note"));
    // Exactly the full credit is allowed, which also shows that the two refusals above used up
    // none of it.
    applyCredit(serverCredit(5003, 6001, serverTarget, 400));
    // The target is stored as a local bill id, and actor 0 marks the allocation as one that no
    // local user made.
    EXPECT_EQ(text(QStringLiteral("SELECT a.request_key || '/' || a.sync_status || '/' || a.target_id || '/' || "
                                  "a.amount_paise || '/' || a.actor_id FROM return_credit_download_map m JOIN "
                                  "return_credit_allocations a ON a.id = m.local_allocation_id WHERE "
                                  "m.server_allocation_id = 5003")),
              QStringLiteral("server-credit-5003/synced/%1/400/0").arg(target.id));
    EXPECT_EQ(failureOf([&] {
                  Json changed = serverCredit(5003, 6001, serverTarget, 400);
                  changed["receipt_version"] = std::string(64, '3');
                  applyCredit(changed);
              }),
              QStringLiteral("An immutable credit allocation changed"));
}

TEST_F(ReturnDownloadTest, APurchaseReturnOfAnotherDeviceImportsAgainstThePurchaseBill)
{
    const qint64 supplier = addSupplier(QStringLiteral("Kovai Traders"));
    markSynced(QStringLiteral("supplier"), supplier, 401);
    // Both lines hold two units of the same product at the same price, so the line id alone tells
    // them apart.
    const Bill purchase = addPurchaseBill(
        supplier, 1000.0, 0.0, {{product, 2, 500.0, 423.73, 38.14, 38.13}, {product, 2, 500.0, 423.73, 38.14, 38.13}});
    proveBill(purchase, 801, {8801, 8802}, QStringLiteral("purchase"));
    Json item = serverNote(6001, 801, {{8802, 2}});
    // serverNote describes a sale, so the kind has to be changed in both places and the party
    // replaced by the supplier's server id.
    item["kind"] = "purchase";
    item["note"]["kind"] = "purchase";
    item["note"]["party_id"] = 401;
    const qint64 stockBefore = stock();

    // A sales customer's server id does not stand for the supplier.
    Json wrongParty = item;
    // Customer and supplier ids are looked up separately: 301 is known as a customer and still
    // counts as unknown for a supplier.
    wrongParty["note"]["party_id"] = kServerCustomer;
    EXPECT_EQ(failureOf([&] { applyNote(wrongParty); }),
              QStringLiteral("Waiting for synchronized original supplier #301"));

    applyNote(item);
    const qint64 local = localNoteOf(6001);
    EXPECT_EQ(text(QStringLiteral("SELECT kind || '/' || source_id || '/' || party_id || '/' || state FROM "
                                  "document_returns WHERE id = ?"),
                   {local}),
              QStringLiteral("purchase/%1/%2/posted").arg(purchase.id).arg(supplier));
    EXPECT_EQ(count(QStringLiteral("SELECT source_item_id FROM document_return_lines WHERE return_id = ?"), {local}),
              purchase.lineIds.at(1));
    EXPECT_EQ(stock(), stockBefore);

    // The line had two units; both are back now.
    Json more = serverNote(6002, 801, {{8802, 1}});
    // This note needs the same changes as the first, so that the quantity is what refuses it and
    // not the kind or the party.
    more["kind"] = "purchase";
    more["note"]["kind"] = "purchase";
    more["note"]["party_id"] = 401;
    EXPECT_EQ(failureOf([&] { applyNote(more); }), QStringLiteral("Return quantity conflicts with local history"));
}

TEST_F(ReturnDownloadTest, OwnCreditComingBackIsAcknowledgedAndMapped)
{
    const qint64 note = syncedNote(7001);
    const Bill target = freshBill(1700.0, 300.0);
    receive(target.id, 300.0);
    const qint64 allocation = allocate(note, target.id, 50000);
    // A downloaded credit is built from the receipt for the frozen request, with the party and
    // branch added. It keeps the request key by which the local allocation is found.
    Json item = creditReceiptFor(prepareCredit(allocation), 8001);
    item["party_id"] = kServerCustomer;
    item["branch"] = "Head Office";
    applyCredit(item);
    EXPECT_EQ(count(QStringLiteral("SELECT local_allocation_id FROM return_credit_download_map WHERE "
                                   "server_allocation_id = 8001")),
              allocation);
    EXPECT_EQ(text(QStringLiteral("SELECT sync_status FROM return_credit_allocations WHERE id = ?"), {allocation}),
              QStringLiteral("synced"));
    // The returning credit settles the existing allocation; a second row would spend the note's
    // credit twice.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM return_credit_allocations")), 1);
}

} // namespace
} // namespace erp
