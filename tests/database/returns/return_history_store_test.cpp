/*
 * Checks what ReturnHistoryStore offers to a return list: the purchase bills that may be returned,
 * the posted notes with their unused credit and sync message, and the same notes read page by
 * page. The first two tests use fixture bills and a return posted through the store. The paging
 * test inserts note rows directly, because it needs dates and states in odd shapes, and takes the
 * unpaged read as its reference.
 */
#include "return_fixture.h"

#include "database/returns/return_history_store.h"
#include "support/return_note_rows.h"

namespace erp::test {
namespace {

// Purchase bills and their returns as the return list reads them.
class ReturnHistoryStoreTest : public ReturnsDatabaseTest {
protected:
    // Reduces the offered bills to their purchase numbers, which are unique within a test and so
    // identify the bills.
    QStringList numbers(const ReturnHistoryStore::BillChoice &choice)
    {
        QStringList result;
        for (const Row &row : ReturnHistoryStore(*db).eligibleBills(ReturnKind::purchase, choice, std::nullopt, 50))
            result << row.value(QStringLiteral("purchase_number")).toString();
        return result;
    }
};

TEST_F(ReturnHistoryStoreTest, PurchaseBillsOfferedAreActiveAndOfTheNotesParty)
{
    const qint64 kovai = addSupplier(QStringLiteral("Kovai Traders"));
    const qint64 salem = addSupplier(QStringLiteral("Salem Agencies"));
    const qint64 dvr = addProduct(QStringLiteral("DVR"), 4);
    const Bill first = addPurchaseBill(kovai, 1180.0, 0.0, {{dvr, 1, 1180.0, 1000.0, 90.0, 90.0}});
    const Bill cancelled = addPurchaseBill(kovai, 1180.0, 0.0, {{dvr, 1, 1180.0, 1000.0, 90.0, 90.0}});
    // Written in capitals here, so the status has to be recognised in that form as well.
    rawUpdate(*db, QStringLiteral("UPDATE purchase_bills SET bill_status = 'CANCELLED' WHERE id = ?"), {cancelled.id});
    const Bill other = addPurchaseBill(salem, 590.0, 0.0, {{dvr, 1, 590.0, 500.0, 45.0, 45.0}});

    ReturnHistoryStore::BillChoice all;
    all.branchScope = AllBranches::kName;
    // Three bills were added and one is cancelled, which leaves 2.
    EXPECT_EQ(numbers(all).size(), 2);
    EXPECT_FALSE(numbers(all).contains(
        rowOf("purchase_bills", cancelled.id).value(QStringLiteral("purchase_number")).toString()));
    // Party and branch narrow the choice together: of the two active bills, one belongs to this
    // supplier.
    ReturnHistoryStore::BillChoice kovaiOnly = all;
    kovaiOnly.partyId = kovai;
    kovaiOnly.branch = QStringLiteral("Head Office");
    EXPECT_EQ(numbers(kovaiOnly),
              QStringList({rowOf("purchase_bills", first.id).value(QStringLiteral("purchase_number")).toString()}));
    // The scope still covers all branches, so it is the chosen branch that empties the list.
    kovaiOnly.branch = QStringLiteral("Tiruppur");
    EXPECT_TRUE(numbers(kovaiOnly).isEmpty());
    ReturnHistoryStore::BillChoice searched = all;
    // The stored number starts with PUR- in capitals; searching for it in lower case must still
    // find the bill.
    searched.search = rowOf("purchase_bills", other.id).value(QStringLiteral("purchase_number")).toString().toLower();
    EXPECT_EQ(numbers(searched).size(), 1);
}

TEST_F(ReturnHistoryStoreTest, NotesCarryTheirUnusedCreditAndSyncMessage)
{
    const qint64 kovai = addSupplier(QStringLiteral("Kovai Traders"));
    const qint64 dvr = addProduct(QStringLiteral("DVR"), 4);
    // Fully paid, so returning one of the two units leaves credit on the note instead of reducing
    // a due.
    const Bill purchase = addPurchaseBill(kovai, 2360.0, 2360.0, {{dvr, 2, 2360.0, 2000.0, 180.0, 180.0}});
    const qint64 note =
        post(request(purchase.id, {{purchase.lineIds[0], 1, {}}}, ReturnSettlement::credit, ReturnKind::purchase));
    // The message is tied to the note by the entity name and the note's id together.
    execute(*db, QStringLiteral("INSERT INTO return_sync_messages (entity, local_id, message) VALUES (?, ?, ?)"),
            {QStringLiteral("document-return"), note, QStringLiteral("Waiting for the server")});
    const Rows notes = ReturnHistoryStore(*db).notes(ReturnKind::purchase);
    ASSERT_EQ(notes.size(), 1);
    const Row &row = notes.first();
    // Nothing has been allocated, so the unused credit equals the whole credit. The check that it
    // is above 0 keeps two missing values from passing as equal.
    EXPECT_EQ(row.value(QStringLiteral("available_credit_paise")).toLongLong(),
              row.value(QStringLiteral("credit_paise")).toLongLong());
    EXPECT_GT(row.value(QStringLiteral("credit_paise")).toLongLong(), 0);
    EXPECT_EQ(row.value(QStringLiteral("sync_message")).toString(), QStringLiteral("Waiting for the server"));
    EXPECT_TRUE(ReturnHistoryStore(*db).notes(ReturnKind::sale).isEmpty());
    EXPECT_EQ(ReturnHistoryStore(*db).noteLines(note).size(), 1);
    EXPECT_EQ(ReturnHistoryStore(*db).party(ReturnKind::purchase, kovai).value(QStringLiteral("name")).toString(),
              QStringLiteral("Kovai Traders"));
    // An unknown party gives an empty row, not an error.
    EXPECT_TRUE(ReturnHistoryStore(*db).party(ReturnKind::purchase, 999).isEmpty());
}

// The list's pages against the plain read of every note over odd rows:
// dates in other shapes and tied dates, other branches, the other kind, a
// note still posting, credit partly used, a sync message.
TEST_F(ReturnHistoryStoreTest, PagesNewestFirstMatchThePlainReadOfEveryNote)
{
    // Inserts a note row directly, with a running number that keeps its key, source id and source
    // number distinct. The date goes in as raw text, which lets the test store shapes that a
    // QDateTime would not produce.
    const auto note = [&](const char *kind, const char *branch, const char *date, const char *state,
                          qint64 creditPaise) {
        static int key = 0;
        ++key;
        return insertReturnNote(*db, QStringLiteral("odd-%1").arg(key), creditPaise,
                                map({{"kind", QString::fromLatin1(kind)},
                                     {"source_id", key},
                                     {"source_number", QStringLiteral("GST-%1").arg(key)},
                                     {"branch", QString::fromLatin1(branch)},
                                     {"return_date", QString::fromLatin1(date)},
                                     {"state", QString::fromLatin1(state)}}));
    };
    // Four sale notes, this one included, share this exact date. They cannot fit on one page of
    // two, so a position made of the date alone could skip or repeat some of them.
    const qint64 used = note("sale", "Head Office", "2026-04-10T10:00:00.000", "posted", 500);
    note("sale", "Head Office", "2026-04-10T10:00:00.000", "posted", 0);
    note("sale", "Tiruppur", "2026-04-10T10:00:00.000", "posted", 0);
    const qint64 told = note("sale", "Head Office", "10-04-2026", "posted", 0);
    note("sale", "Head Office", "2026-04-10 09:00", "posted", 200);
    note("sale", "Tiruppur", "2025-12-31T23:59:59.999", "posted", 0);
    note("sale", "Head Office", "2027-01-01T00:00:00.000", "posting", 0);
    note("purchase", "Head Office", "2026-05-01T10:00:00.000", "posted", 0);
    note("sale", "Head Office", "2026-04-10T10:00:00.000", "posted", 0);
    // Uses 120 of the 500 paise. The row is written directly, so target 99 need not be a bill that
    // this test adds.
    insert(*db, QStringLiteral("return_credit_allocations"),
           map({{"request_key", QStringLiteral("use-1")},
                {"request_body", QStringLiteral("{}")},
                {"return_id", used},
                {"kind", QStringLiteral("sale")},
                {"target_id", 99},
                {"party_id", 1},
                {"branch", QStringLiteral("Head Office")},
                {"amount_paise", 120},
                {"allocation_date", QStringLiteral("2026-04-11")},
                {"actor_id", 1}}));
    execute(*db, QStringLiteral("INSERT INTO return_sync_messages (entity, local_id, message) VALUES (?, ?, ?)"),
            {QStringLiteral("document-return"), told, QStringLiteral("Rejected by the server")});

    ReturnHistoryStore store(*db);
    for (const QString &scope : {AllBranches::kName, QStringLiteral("Head Office"), QStringLiteral("Tiruppur")}) {
        SCOPED_TRACE(scope.toStdString());
        Rows plain;
        for (const Row &row : store.notes(ReturnKind::sale))
            if (AllBranches::is(scope) || row.value(QStringLiteral("branch")).toString() == scope)
                plain.prepend(row);
        Rows paged;
        std::optional<ReturnHistoryStore::NotePosition> after;
        // Bounds the loop in case the position stops advancing; 20 pages of 2 are far more than
        // the notes added here.
        for (int guard = 0; guard < 20; ++guard) {
            const Rows page = store.notesPage(ReturnKind::sale, scope, after, 2);
            paged.append(page);
            // A short page is the last one. With an even number of notes one more, empty page is
            // read, and leaving here keeps last() from being called on it.
            if (page.size() < 2)
                break;
            after = ReturnHistoryStore::positionOf(page.last());
        }
        // Compares whole rows in order, so a value that differs between the two reads fails as
        // surely as a misplaced note.
        EXPECT_EQ(paged, plain);
    }
    const Rows first = store.notesPage(ReturnKind::sale, AllBranches::kName, std::nullopt, 100);
    // Gives an empty row when the id is not found; its credit would read as 0 and fail the check
    // for 380.
    const auto byId = [&](qint64 id) {
        for (const Row &row : first)
            if (row.value(QStringLiteral("id")).toLongLong() == id)
                return row;
        return Row();
    };
    // 500 - 120 = 380.
    EXPECT_EQ(byId(used).value(QStringLiteral("available_credit_paise")).toLongLong(), 380);
    EXPECT_EQ(byId(told).value(QStringLiteral("sync_message")).toString(), QStringLiteral("Rejected by the server"));
    // A note without a message lacks the key altogether; it does not carry a null.
    EXPECT_FALSE(byId(used).contains(QStringLiteral("sync_message")));
}

} // namespace
} // namespace erp::test
