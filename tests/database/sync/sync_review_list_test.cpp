/*
 * Checks the list that merges the rows needing attention from the outbox, the download issues and
 * the two return tables. Each test fills those tables directly and compares the result, flattened
 * to one string per row, with the exact expected order. The cases cover the sort by entity and id,
 * the row limit, and listing while tables or the index are absent.
 */
#include "database/schema/return_schema.h"
#include "database/sync/return_download_store.h"
#include "database/sync/return_sync_store.h"
#include "database/sync/sync_review_list.h"
#include "sync_fixture.h"

#include <QStringList>

namespace erp::test {
namespace {

class SyncReviewListTest : public SyncFixture {
protected:
    // Adds the return tables in one transaction after the base SetUp has opened db; the tests
    // insert into them and drop them.
    void SetUp() override
    {
        SyncFixture::SetUp();
        db->transaction([](Transaction &txn) {
            ReturnSchema::createSyncMessages(txn);
            ReturnSchema::ensureSync(txn);
        });
    }

    // Writes the outbox row directly, with no business record behind it, so a test can choose any
    // status and id.
    void queue(const QString &entity, qint64 localId, const QString &status, const QString &message)
    {
        exec(QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, status, message) VALUES (?, ?, ?, ?)"),
             {entity, localId, status, message});
    }

    // "<source>|<entity>|<id>|<message>" per listed row, in list order.
    QStringList listed(int limit = SyncReviewList::kLimit) const
    {
        QStringList out;
        // The source prints as its enum number: 0 for the outbox, 1 for both kinds of download
        // issue, 2 for return messages. Each arg call fills the lowest marker left, so the message
        // goes in last and a percent sign in it cannot be taken for a marker.
        for (const SyncReviewRow &row : SyncReviewList(*db).reviews(limit)) {
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(static_cast<int>(row.source))
                       .arg(row.entity)
                       .arg(row.id)
                       .arg(row.message);
        }
        return out;
    }
};

TEST_F(SyncReviewListTest, OneListOverTheFourSourcesByEntityThenId)
{
    // Id 9 is queued before id 3, so insertion order cannot pass for the sorted order. The pending
    // and synced rows below must not be listed.
    queue(QStringLiteral("customer"), 9, QStringLiteral("review"), QStringLiteral("Copied database"));
    queue(QStringLiteral("customer"), 3, QStringLiteral("conflict"), QStringLiteral("Changed on the server"));
    queue(QStringLiteral("customer"), 4, QStringLiteral("pending"), QStringLiteral("Waiting"));
    queue(QStringLiteral("product"), 2, QStringLiteral("synced"), QString());
    exec(QStringLiteral("INSERT INTO offline_download_issues (entity, server_id, message) VALUES "
                        "('customer', 5, 'Bad state: Waiting for proven branch mapping')"));
    exec(QStringLiteral("INSERT INTO return_sync_messages (entity, local_id, message) VALUES "
                        "('document-return', 12, 'The server refused the return')"));
    exec(QStringLiteral("INSERT INTO return_download_issues (kind, server_id, message) VALUES "
                        "('credit-sale', 40, 'Bad state: The bill is not on this device')"));

    // Rows are sorted across the sources, not grouped by them: the customer ids 3, 5 and 9 come
    // from sources 0, 1 and 0. Local and server ids are compared as plain numbers.
    EXPECT_EQ(listed(), (QStringList{
                            QStringLiteral("1|credit-sale|40|Bad state: The bill is not on this device"),
                            QStringLiteral("0|customer|3|Changed on the server"),
                            QStringLiteral("1|customer|5|Bad state: Waiting for proven branch mapping"),
                            QStringLiteral("0|customer|9|Copied database"),
                            QStringLiteral("2|document-return|12|The server refused the return"),
                        }));
}

// Drops the other sources step by step; the outbox row must be listed the same way each time.
TEST_F(SyncReviewListTest, MissingReturnTablesNeverHideTheOutboxRows)
{
    queue(QStringLiteral("bill"), 7, QStringLiteral("review"), QStringLiteral("Needs review"));
    exec(QStringLiteral("DROP TABLE return_sync_messages"));
    exec(QStringLiteral("DROP TABLE return_download_issues"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("0|bill|7|Needs review")});

    exec(QStringLiteral("DROP TABLE offline_download_issues"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("0|bill|7|Needs review")});
}

TEST_F(SyncReviewListTest, ListsTheFirstRowsByEntityAndIdUpToTheLimit)
{
    // More review rows than the list shows, spread over three sources and
    // inserted out of order.
    QStringList expected;
    // Counting down from 260 stores 520 rows in the reverse of the list order.
    for (int id = 260; id >= 1; --id) {
        queue(QStringLiteral("product"), id, QStringLiteral("review"), QStringLiteral("p%1").arg(id));
        exec(QStringLiteral("INSERT INTO offline_download_issues (entity, server_id, message) VALUES "
                            "('customer', ?, ?)"),
             {id, QStringLiteral("c%1").arg(id)});
    }
    // Customer sorts before product and has 260 rows, so it fills all 200 places and no product is
    // shown. The ids must sort as numbers; as text, 10 would come before 2.
    for (int id = 1; id <= 200; ++id)
        expected << QStringLiteral("1|customer|%1|c%1").arg(id);
    EXPECT_EQ(listed(), expected);

    QStringList firstTen = expected.mid(0, 10);
    // A smaller limit must give the start of the same list, not another choice of rows.
    EXPECT_EQ(listed(10), firstTen);

    // Leaves 150 customer rows, so the 50 places up to 200 go to products 1 to 50. The limit
    // therefore counts the merged list, not each source.
    exec(QStringLiteral("DELETE FROM offline_download_issues WHERE server_id > 150"));
    expected = expected.mid(0, 150);
    for (int id = 1; id <= 50; ++id)
        expected << QStringLiteral("0|product|%1|p%1").arg(id);
    EXPECT_EQ(listed(), expected);
}

TEST_F(SyncReviewListTest, TheReviewIndexServesTheListOrderAndIsNotRequired)
{
    // INDEXED BY makes SQLite reject the statement if it cannot use that index, so getting a plan
    // at all shows that the index exists and fits the filter.
    const Rows plan = db->rawQuery(
        QStringLiteral("EXPLAIN QUERY PLAN SELECT entity, local_id FROM offline_sync_queue INDEXED BY "
                       "idx_offline_sync_review WHERE status IN ('review', 'conflict') ORDER BY entity, local_id "
                       "LIMIT 200"));
    QStringList details;
    for (const Row &row : plan)
        details << row.value(QStringLiteral("detail")).toString();
    const QString text = details.join(QLatin1Char('\n'));
    // SQLite reports a temporary B-tree when it has to sort. Without one, the rows come out of the
    // index already in entity and id order, and the limit can stop the scan early.
    EXPECT_FALSE(text.contains(QStringLiteral("TEMP B-TREE"))) << text.toStdString();

    // A file whose open-time pass has not added the index yet still lists.
    queue(QStringLiteral("bill"), 3, QStringLiteral("conflict"), QStringLiteral("Refused"));
    // With the index gone, a statement that names it would fail, so the list must still work
    // without it.
    exec(QStringLiteral("DROP INDEX idx_offline_sync_review"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("0|bill|3|Refused")});
}

} // namespace
} // namespace erp::test
