// Sales downloaded in batches and the bill search: each batch writes the
// search index once, a bill is found as soon as its batch has committed, and
// a refused sale leaves nothing in the index.
#include "database/sales/bill_search_index.h"
#include "database/sync/download_fixture.h"
#include "services/sync/offline_entity_downloads.h"
#include "support/future_wait.h"

namespace erp::test {
namespace {

class DownloadBillSearchTest : public DownloadFixture {
protected:
    static Json page(const char *entity, const Json &items)
    {
        return Json{{"entity", entity},  {"protocol", 2},  {"items", items},
                    {"complete", false}, {"next_id", 700}, {"upper_id", 900}};
    }
    static Json sale(qint64 serverId, const std::string &number, bool refused = false)
    {
        // A line without its product name is refused by the file after the
        // bill's own row is written.
        Json line{{"id", serverId * 10}, {"quantity", 1}, {"rate", 100}, {"total", 100}};
        if (!refused)
            line["product_name"] = "Fan";
        return item(serverId, Json{{"bill_number", number},
                                   {"bill_type", "GST"},
                                   {"bill_date", "2026-04-02"},
                                   {"customer_id", 12},
                                   {"customer_name", "Kavya Traders"},
                                   {"grand_total", 100},
                                   {"bill_items", Json::array({line})}});
    }
    void applyPage(const char *entity, const Json &items, DownloadPageRunner::Options options = {})
    {
        ASSERT_TRUE(waitFor(OfflineEntityDownloads(std::move(options))
                                .applyPage(*db, QString::fromLatin1(entity), page(entity, items), DownloadContext())));
    }
    // The bills the search index offers for the needle, as the bill search
    // narrows by it.
    QList<qint64> indexed(const QString &needle) const
    {
        QList<qint64> ids;
        for (const Row &row : db->rawQuery(QStringLiteral("SELECT rowid FROM bill_search WHERE bill_search MATCH ? "
                                                          "ORDER BY rowid"),
                                           {*TrigramSearchIndex::matchFor(needle)}))
            ids << row.value(QStringLiteral("rowid")).toLongLong();
        return ids;
    }
    // The index's segments: each holds at least one entry in its b-tree.
    qint64 segments() const { return number(QStringLiteral("SELECT COUNT(DISTINCT segid) FROM bill_search_idx")); }
};

TEST_F(DownloadBillSearchTest, EachBatchWritesTheIndexOnceAndItsBillsAreFoundWhenItCommits)
{
    applyPage("customer", Json::array({item(12, Json{{"name", "Kavya"}, {"mobile", "9000000012"}})}));
    constexpr int kSales = 24;
    constexpr int kBatch = 8;
    const int refused = 13;
    Json sales = Json::array();
    for (int i = 0; i < kSales; ++i)
        sales.push_back(sale(300 + i, "DL-" + std::to_string(500 + i), i == refused));

    DownloadPageRunner::Options options;
    options.maxBatchItems = kBatch;
    // Split by count alone: on a busy machine a batch that runs over its
    // time would shorten the next.
    options.batchMilliseconds = 600000;
    QList<qint64> segmentsAfter{segments()};
    int committed = 0;
    options.batchFinished = [&](qint64) {
        committed += kBatch;
        segmentsAfter << segments();
        // Every bill of the batches so far is found by its number, its
        // customer's name finds them all; the refused one is nowhere.
        QList<qint64> bills;
        for (int i = 0; i < committed; ++i) {
            const QString number = QStringLiteral("dl-%1").arg(500 + i);
            const qint64 bill = mappedLocal(QStringLiteral("sale"), 300 + i);
            SCOPED_TRACE(number.toStdString());
            if (i == refused) {
                EXPECT_EQ(bill, 0);
                EXPECT_EQ(indexed(number), QList<qint64>());
                continue;
            }
            ASSERT_NE(bill, 0);
            EXPECT_EQ(indexed(number), QList<qint64>{bill});
            bills << bill;
        }
        std::sort(bills.begin(), bills.end());
        EXPECT_EQ(indexed(QStringLiteral("kavya")), bills);
    };
    applyPage("sale", sales, options);
    ASSERT_EQ(committed, kSales);
    EXPECT_FALSE(issue(QStringLiteral("sale"), 300 + refused).isEmpty());

    // One new segment (at most) for each batch of eight, where a segment at
    // every item's savepoint makes eight.
    for (qsizetype batch = 1; batch < segmentsAfter.size(); ++batch)
        EXPECT_LE(segmentsAfter.at(batch) - segmentsAfter.at(batch - 1), 1) << "batch " << batch;
    // Nothing stays queued or held once the page is done.
    EXPECT_EQ(count(QStringLiteral("bill_search_queued")), 0);
    EXPECT_EQ(count(QStringLiteral("search_index_holds")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM bill_search")), count(QStringLiteral("bills")));
}

} // namespace
} // namespace erp::test
