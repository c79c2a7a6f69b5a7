// Changed sales applied in one batch (one transaction, the kept figures
// settled once before its commit), as the page runner applies them: a sale
// writes only the columns that differ from its stored bill, and proves its
// lines on the rows as the file keeps them.
#include "database/accounts/money_ledger.h"
#include "database/customers/customer_balance_count.h"
#include "database/customers/party_balance_check.h"
#include "download_fixture.h"
#include "support/kept_money_check.h"

namespace erp::test {
namespace {

class DownloadSaleBatchTest : public DownloadFixture {
protected:
    void TearDown() override
    {
        expectKeptMoneyMatchesRecords(*db);
        EXPECT_EQ(PartyBalanceCheck::differences(*db), QStringList());
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM party_balance_changes")), 0);
    }

    static Json customer(const char *name, const char *mobile)
    {
        return Json{{"name", name}, {"mobile", mobile}, {"opening_balance", 0}};
    }
    // Paid 200 at the counter, the rest owing.
    static Json sale(const char *number, qint64 customerServerId, const Json &total, const Json &lines)
    {
        return Json{{"bill_number", number},           {"bill_type", "GST"},   {"bill_date", "2026-04-02"},
                    {"customer_id", customerServerId}, {"grand_total", total}, {"received_amount", 200},
                    {"payment_mode", "Cash"},          {"bill_items", lines}};
    }
    static Json lines(std::initializer_list<qint64> serverIds)
    {
        Json out = Json::array();
        for (qint64 id : serverIds)
            out.push_back(Json{{"id", id}, {"product_name", "Fan " + std::to_string(id)}, {"quantity", 1}});
        return out;
    }
    void batch(const QList<std::pair<QString, Json>> &items)
    {
        db->transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
            for (const auto &[entity, downloadItem] : items) {
                const DownloadItemResult result = applier.apply(txn, entity, downloadItem);
                EXPECT_NE(result.kind, DownloadItemResult::Kind::Issue) << result.issue.toStdString();
            }
        }));
    }
    qint64 kept(qint64 customerServerId) const
    {
        return number(QStringLiteral("SELECT COALESCE(SUM(balance_paise), 0) FROM customer_balances WHERE "
                                     "customer_id = ?"),
                      {mappedLocal(QStringLiteral("customer"), customerServerId)});
    }
    qint64 counted(qint64 customerServerId) const
    {
        const qint64 local = mappedLocal(QStringLiteral("customer"), customerServerId);
        return CustomerBalanceCount::of(*db, {local}).value(local).balancePaise;
    }
    // The money movements kept for the bill, as text to compare.
    QString movements(qint64 billId) const
    {
        QStringList out;
        for (const Row &row :
             db->rawQuery(QStringLiteral("SELECT * FROM money_movements WHERE src = ? ORDER BY 1"), {billId})) {
            QStringList fields;
            // Its own row id aside: a movement derived again is a new row.
            for (auto it = row.cbegin(); it != row.cend(); ++it) {
                if (it.key() != QLatin1String("id"))
                    fields << it.key() + QLatin1Char('=') + it.value().toString();
            }
            out << fields.join(QLatin1Char(';'));
        }
        return out.join(QLatin1Char('\n'));
    }
    void setUpCustomers()
    {
        batch({{QStringLiteral("customer"), item(12, customer("Anu", "9000000001"))},
               {QStringLiteral("customer"), item(13, customer("Bala", "9000000002"))}});
    }
};

// Two revisions of one bill in one batch: the second moves it back to the
// first customer at another total. What is kept is the last revision's.
TEST_F(DownloadSaleBatchTest, TwoRevisionsOfOneBillInOneBatchKeepTheLast)
{
    setUpCustomers();
    batch({{QStringLiteral("sale"), item(300, sale("S-300", 12, 1000, lines({901})))}});
    ASSERT_EQ(kept(12), 80000);

    batch({{QStringLiteral("sale"), item(300, sale("S-300", 13, 700, lines({902, 903})), 'd', 'e', 'f')},
           {QStringLiteral("sale"), item(300, sale("S-300", 12, 450.5, lines({904})), '1', '2', '3')}});
    EXPECT_EQ(issue(QStringLiteral("sale"), 300).toStdString(), "");
    EXPECT_EQ(kept(12), 25050);
    EXPECT_EQ(kept(13), 0);
    for (qint64 serverId : {12, 13})
        EXPECT_EQ(kept(serverId), counted(serverId)) << serverId;
    const qint64 bill = mappedLocal(QStringLiteral("sale"), 300);
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(product_name) FROM bill_items WHERE bill_id = ?"), {bill}),
              QStringLiteral("Fan 904"));
    EXPECT_EQ(text(QStringLiteral("SELECT server_version FROM offline_sync_queue WHERE entity = 'sale' AND "
                                  "local_id = ?"),
                   {bill}),
              qhex('1'));
}

// Revisions that change one part of a bill each: every changed column lands
// and moves what is kept from it, and a revision of the lines alone leaves
// the bill's row and its movements as they were.
TEST_F(DownloadSaleBatchTest, OnlyTheChangedColumnsOfABillAreWrittenAndEachMovesItsFigures)
{
    setUpCustomers();
    batch({{QStringLiteral("sale"), item(300, sale("S-300", 12, 1000, lines({901})))}});
    const qint64 bill = mappedLocal(QStringLiteral("sale"), 300);
    const Row before = rowOf(QStringLiteral("bills"), bill);
    const QString movementsBefore = movements(bill);

    // Lines alone.
    batch({{QStringLiteral("sale"), item(300, sale("S-300", 12, 1000, lines({905, 906})), 'd', 'e', 'f')}});
    EXPECT_EQ(rowOf(QStringLiteral("bills"), bill), before);
    EXPECT_EQ(movements(bill).toStdString(), movementsBefore.toStdString());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM bill_items WHERE bill_id = ?"), {bill}), 2);

    struct Case {
        const char *label;
        Json data;
        const char *column;
        QVariant stored;
        qint64 anu;
        qint64 bala;
    };
    Json dated = sale("S-300B", 13, 1250.75, lines({910}));
    dated["bill_date"] = "2026-05-09";
    const QList<Case> cases = {
        {"total", sale("S-300", 12, 1250.75, lines({907})), "grand_total", 1250.75, 105075, 0},
        {"customer", sale("S-300", 13, 1250.75, lines({908})), "customer_id", QVariant(), 0, 105075},
        {"number", sale("S-300B", 13, 1250.75, lines({909})), "bill_number", QStringLiteral("S-300B"), 0, 105075},
        {"date", dated, "bill_date", QStringLiteral("2026-05-09"), 0, 105075},
    };
    char version = '4';
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ++version;
        batch({{QStringLiteral("sale"), item(300, c.data, version, 'e', version)}});
        const Row row = rowOf(QStringLiteral("bills"), bill);
        if (c.stored.isValid()) {
            EXPECT_EQ(row.value(QString::fromLatin1(c.column)), c.stored);
        }
        EXPECT_EQ(kept(12), c.anu);
        EXPECT_EQ(kept(13), c.bala);
    }
    EXPECT_EQ(rowOf(QStringLiteral("bills"), bill).value(QStringLiteral("customer_id")),
              QVariant(mappedLocal(QStringLiteral("customer"), 13)));
    // The search finds the bill under its new number only.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM bill_search WHERE bill_search MATCH '\"S-300B\"'")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM bill_search WHERE bill_number = 'S-300'")), 0);
    EXPECT_NE(movements(bill).toStdString(), movementsBefore.toStdString());
}

// A line's proven identity holds the hash of the line as stored, defaults and
// all, so a later return of it is matched to the server's line.
TEST_F(DownloadSaleBatchTest, ProvenLinesHashTheStoredLines)
{
    setUpCustomers();
    batch({{QStringLiteral("sale"), item(300, sale("S-300", 12, 1000, lines({901, 902})))}});
    batch({{QStringLiteral("sale"), item(300, sale("S-300", 12, 1000, lines({903, 904, 905})), 'd', 'e', 'f')}});
    const qint64 bill = mappedLocal(QStringLiteral("sale"), 300);
    const Rows pairs = db->rawQuery(QStringLiteral("SELECT item_local_id, item_server_id, local_hash FROM "
                                                   "offline_document_items WHERE entity = 'sale' AND "
                                                   "parent_local_id = ? ORDER BY item_server_id"),
                                    {bill});
    ASSERT_EQ(pairs.size(), 3);
    qint64 serverLine = 903;
    for (const Row &pair : pairs) {
        EXPECT_EQ(pair.value(QStringLiteral("item_server_id")).toLongLong(), serverLine++);
        const Row line = rowOf(QStringLiteral("bill_items"), pair.value(QStringLiteral("item_local_id")).toLongLong());
        ASSERT_FALSE(line.isEmpty());
        EXPECT_EQ(pair.value(QStringLiteral("local_hash")).toString(), OfflineDocumentItemStore::hash(line));
    }
}

} // namespace
} // namespace erp::test
