// The search indexes held for a download batch: the changed rows only queue
// their ids until the batch writes them, and what it writes is what the same
// writes leave in the index without a hold, savepoints rolled back included.
#include "database/sales/bill_search_index.h"
#include "database/schema/trigram_index_schema.h"
#include "database/service/service_job_card_search_index.h"
#include "database/sqlite/transaction.h"
#include "database/sync/download_search_hold.h"
#include "sync_fixture.h"
#include "sync_rows.h"

namespace erp::test {
namespace {

class DownloadSearchHoldTest : public SyncFixture {
protected:
    struct Step {
        const char *label;
        QString sql;
        bool rolledBack = false;
    };

    // Each step under a savepoint of one transaction, as a batch runs its
    // items; held or not.
    static void runBatch(Database &database, const QList<Step> &steps, bool held)
    {
        database.transaction([&](Transaction &txn) {
            if (held)
                DownloadSearchHold::hold(txn);
            for (const Step &step : steps) {
                txn.execute(QStringLiteral("SAVEPOINT item"));
                txn.execute(step.sql);
                if (step.rolledBack)
                    txn.execute(QStringLiteral("ROLLBACK TO item"));
                txn.execute(QStringLiteral("RELEASE item"));
            }
            if (held)
                DownloadSearchHold::writeHeld(txn);
        });
    }
    static QString contents(Database &database, const char *table)
    {
        QStringList out;
        for (const Row &row : database.rawQuery(
                 QStringLiteral("SELECT rowid AS id, * FROM %1 ORDER BY rowid").arg(QLatin1String(table)))) {
            QStringList fields;
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                fields << it.key() + QLatin1Char('=') + it.value().toString();
            out << fields.join(QLatin1Char(';'));
        }
        return out.join(QLatin1Char('\n'));
    }
    qint64 indexed(const char *table, qint64 rowid) const
    {
        return number(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE rowid = ?").arg(QLatin1String(table)), {rowid});
    }
    static QString bill(int id, const char *number, const char *name)
    {
        return QStringLiteral("INSERT INTO bills (id, bill_number, bill_type, bill_date, customer_name, "
                              "customer_mobile) VALUES (%1, '%2', 'GST', '2026-04-02', '%3', '98400%1')")
            .arg(id)
            .arg(QLatin1String(number), QString::fromUtf8(name));
    }
};

TEST_F(DownloadSearchHoldTest, HeldWritesLeaveTheIndexesAsPlainWritesDo)
{
    for (const auto &[id, number, name] :
         {std::tuple{1, "B-1", "Anu"}, std::tuple{2, "B-2", "Bala"}, std::tuple{3, "B-3", "Chitra"}})
        exec(bill(id, number, name));
    const qint64 card =
        insertFilled(*db, QStringLiteral("service_job_cards"),
                     values({{"job_card_number", QStringLiteral("JC-1")}, {"customer_name", QStringLiteral("Devi")}}));
    const qint64 gone =
        insertFilled(*db, QStringLiteral("service_job_cards"), values({{"job_card_number", QStringLiteral("JC-2")}}));
    const QString heldPath = testHome() + QStringLiteral("/held.db");
    db->backupTo(heldPath);
    auto held = Database::open(heldPath);

    const QList<Step> steps = {
        {"new bill", bill(10, "N-10", "Meena")},
        {"new bill rolled back", bill(11, "N-11", "Rolled"), true},
        {"new bill deleted again", bill(12, "N-12", "Brief")},
        {"", QStringLiteral("DELETE FROM bills WHERE id = 12")},
        {"number changed", QStringLiteral("UPDATE bills SET bill_number = 'B-1X' WHERE id = 1")},
        {"name outside ASCII", QStringLiteral("UPDATE bills SET customer_name = 'Öz Ürün' WHERE id = 2")},
        {"unindexed column", QStringLiteral("UPDATE bills SET payment_mode = 'UPI' WHERE id = 2")},
        {"id changed", QStringLiteral("UPDATE bills SET id = 30 WHERE id = 3")},
        {"delete rolled back", QStringLiteral("DELETE FROM bills WHERE id = 1"), true},
        {"number change rolled back", QStringLiteral("UPDATE bills SET bill_number = 'LOST' WHERE id = 10"), true},
        {"job card changed",
         QStringLiteral("UPDATE service_job_cards SET customer_name = 'Ravi', complaint = 'No power' WHERE id = %1")
             .arg(card)},
        {"job card deleted", QStringLiteral("DELETE FROM service_job_cards WHERE id = %1").arg(gone)},
    };
    runBatch(*db, steps, false);
    runBatch(*held, steps, true);

    for (const char *table : {"bill_search", "service_job_card_search"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(contents(*held, table).toStdString(), contents(*db, table).toStdString());
    }
    // The plain writes are the rule: the index holds each row as it stands.
    EXPECT_EQ(contents(*db, "bill_search").toStdString(),
              "bill_number=B-1X;customer_mobile=984001;customer_name=Anu;id=1;wide=\n"
              "bill_number=B-2;customer_mobile=984002;customer_name=Öz Ürün;id=2;wide=wide\n"
              "bill_number=N-10;customer_mobile=9840010;customer_name=Meena;id=10;wide=\n"
              "bill_number=B-3;customer_mobile=984003;customer_name=Chitra;id=30;wide=");
    for (Database *file : {db.get(), held.get()}) {
        EXPECT_EQ(file->scalar(QStringLiteral("SELECT COUNT(*) FROM bill_search_queued")).toLongLong(), 0);
        EXPECT_EQ(file->scalar(QStringLiteral("SELECT COUNT(*) FROM search_index_holds")).toLongLong(), 0);
    }
}

// Held batches merge the index in small steps of their own: its segments
// stay few however many batches write it, and the index's own merging is set
// back for other writers.
TEST_F(DownloadSearchHoldTest, HeldBatchesKeepTheIndexMergedAndLeaveItsSettingAsItWas)
{
    const auto automerge = [&] {
        return number(QStringLiteral("SELECT COALESCE((SELECT v FROM bill_search_config WHERE k = 'automerge'), 4)"));
    };
    for (int i = 0; i < 40; ++i)
        runBatch(*db, {{"", bill(100 + i, QByteArray("M-" + QByteArray::number(i)).constData(), "Merged")}}, true);
    EXPECT_LE(number(QStringLiteral("SELECT COUNT(DISTINCT segid) FROM bill_search_idx")), 6);
    EXPECT_EQ(automerge(), 4);
    exec(QStringLiteral("INSERT INTO bill_search(bill_search, rank) VALUES ('automerge', 2)"));
    runBatch(*db, {{"", bill(200, "M-40", "Merged")}}, true);
    EXPECT_EQ(automerge(), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM bill_search WHERE bill_search MATCH '\"merged\"'")), 41);
}

// A file whose index triggers an earlier program made: the open pass gives
// it the held ones too, and writes ids a stopped program left queued.
TEST_F(DownloadSearchHoldTest, OpenPassBringsTheHoldToAnEarlierFileAndWritesWhatWasLeftQueued)
{
    const TrigramSearchIndex &index = BillSearchIndex::index();
    for (const char *trigger :
         {"after_insert", "after_update", "after_delete", "held_insert", "held_update", "held_delete"})
        exec(QStringLiteral("DROP TRIGGER bill_search_%1").arg(QLatin1String(trigger)));
    exec(QStringLiteral("CREATE TRIGGER bill_search_after_insert AFTER INSERT ON bills BEGIN DELETE FROM "
                        "bill_search WHERE rowid = new.id; INSERT INTO bill_search(rowid, %1) VALUES (new.id, %2); "
                        "END")
             .arg(index.indexColumns(), index.valuesOf(QStringLiteral("new"))));
    exec(QStringLiteral("DROP TABLE bill_search_queued"));
    // A bill whose index row a stopped batch never wrote.
    exec(bill(5, "Q-5", "Queued"));
    exec(QStringLiteral("DELETE FROM bill_search WHERE rowid = 5"));

    db->transaction([&](Transaction &txn) { TrigramIndexSchema::ensure(txn, index); });
    ASSERT_EQ(indexed("bill_search", 5), 0);
    exec(QStringLiteral("INSERT INTO bill_search_queued (id) VALUES (5)"));
    db->transaction([&](Transaction &txn) { TrigramIndexSchema::ensure(txn, index); });
    EXPECT_EQ(indexed("bill_search", 5), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM bill_search_queued")), 0);

    // Held, a new bill waits for the batch's write; not held, it is written
    // at once.
    db->transaction([&](Transaction &txn) {
        DownloadSearchHold::hold(txn);
        txn.execute(bill(6, "H-6", "Held"));
        EXPECT_EQ(txn.scalar(QStringLiteral("SELECT COUNT(*) FROM bill_search WHERE rowid = 6")).toLongLong(), 0);
        DownloadSearchHold::writeHeld(txn);
        EXPECT_EQ(txn.scalar(QStringLiteral("SELECT COUNT(*) FROM bill_search WHERE rowid = 6")).toLongLong(), 1);
        txn.execute(bill(7, "P-7", "Plain"));
        EXPECT_EQ(txn.scalar(QStringLiteral("SELECT COUNT(*) FROM bill_search WHERE rowid = 7")).toLongLong(), 1);
    });
}

} // namespace
} // namespace erp::test
