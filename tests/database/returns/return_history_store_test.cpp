#include "return_fixture.h"

#include "database/returns/return_history_store.h"

namespace erp::test {
namespace {

// Purchase bills and their returns as the return list reads them.
class ReturnHistoryStoreTest : public ReturnsDatabaseTest {
protected:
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
    rawUpdate(*db, QStringLiteral("UPDATE purchase_bills SET bill_status = 'CANCELLED' WHERE id = ?"), {cancelled.id});
    const Bill other = addPurchaseBill(salem, 590.0, 0.0, {{dvr, 1, 590.0, 500.0, 45.0, 45.0}});

    ReturnHistoryStore::BillChoice all;
    all.branchScope = AllBranches::kName;
    EXPECT_EQ(numbers(all).size(), 2);
    EXPECT_FALSE(numbers(all).contains(
        rowOf("purchase_bills", cancelled.id).value(QStringLiteral("purchase_number")).toString()));
    ReturnHistoryStore::BillChoice kovaiOnly = all;
    kovaiOnly.partyId = kovai;
    kovaiOnly.branch = QStringLiteral("Head Office");
    EXPECT_EQ(numbers(kovaiOnly),
              QStringList({rowOf("purchase_bills", first.id).value(QStringLiteral("purchase_number")).toString()}));
    kovaiOnly.branch = QStringLiteral("Tiruppur");
    EXPECT_TRUE(numbers(kovaiOnly).isEmpty());
    ReturnHistoryStore::BillChoice searched = all;
    searched.search = rowOf("purchase_bills", other.id).value(QStringLiteral("purchase_number")).toString().toLower();
    EXPECT_EQ(numbers(searched).size(), 1);
}

TEST_F(ReturnHistoryStoreTest, NotesCarryTheirUnusedCreditAndSyncMessage)
{
    const qint64 kovai = addSupplier(QStringLiteral("Kovai Traders"));
    const qint64 dvr = addProduct(QStringLiteral("DVR"), 4);
    const Bill purchase = addPurchaseBill(kovai, 2360.0, 2360.0, {{dvr, 2, 2360.0, 2000.0, 180.0, 180.0}});
    const qint64 note =
        post(request(purchase.id, {{purchase.lineIds[0], 1, {}}}, ReturnSettlement::credit, ReturnKind::purchase));
    execute(*db, QStringLiteral("INSERT INTO return_sync_messages (entity, local_id, message) VALUES (?, ?, ?)"),
            {QStringLiteral("document-return"), note, QStringLiteral("Waiting for the server")});
    const Rows notes = ReturnHistoryStore(*db).notes(ReturnKind::purchase);
    ASSERT_EQ(notes.size(), 1);
    const Row &row = notes.first();
    EXPECT_EQ(row.value(QStringLiteral("available_credit_paise")).toLongLong(),
              row.value(QStringLiteral("credit_paise")).toLongLong());
    EXPECT_GT(row.value(QStringLiteral("credit_paise")).toLongLong(), 0);
    EXPECT_EQ(row.value(QStringLiteral("sync_message")).toString(), QStringLiteral("Waiting for the server"));
    EXPECT_TRUE(ReturnHistoryStore(*db).notes(ReturnKind::sale).isEmpty());
    EXPECT_EQ(ReturnHistoryStore(*db).noteLines(note).size(), 1);
    EXPECT_EQ(ReturnHistoryStore(*db).party(ReturnKind::purchase, kovai).value(QStringLiteral("name")).toString(),
              QStringLiteral("Kovai Traders"));
    EXPECT_TRUE(ReturnHistoryStore(*db).party(ReturnKind::purchase, 999).isEmpty());
}

} // namespace
} // namespace erp::test
