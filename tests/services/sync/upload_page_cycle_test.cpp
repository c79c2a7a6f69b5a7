#include "sync_controller_fixture.h"

#include <QSet>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

struct MidPageFailure {
    const char *name;
    FakeAnswer answer;
};

class UploadPageCycleTest : public SyncControllerFixture, public ::testing::WithParamInterface<MidPageFailure> {
protected:
    QVariant column(const char *name, qint64 customerId) const
    {
        return db->scalar(QStringLiteral("SELECT %1 FROM offline_sync_queue WHERE entity = 'customer' AND local_id = ?")
                              .arg(QLatin1String(name)),
                          {customerId});
    }
    static qint64 localIdOf(const FakeRequest &request) { return request.json().at("local_id").get<qint64>(); }
};

// Five rows go up in one page; the third one's request fails. The first two
// are acknowledged, the third stays for a resend under the same key, the
// last two are left as if the page had never reached them; the next cycle
// sends each of them once and the server ends with five records.
TEST_P(UploadPageCycleTest, AFailureMidPageLosesAndDuplicatesNothing)
{
    QList<qint64> ids;
    for (const char *name : {"Asha", "Bala", "Chitra", "Devi", "Ezhil"})
        ids << addCustomer(QString::fromLatin1(name));
    server->answerOnce("POST", kApply, accepted());
    server->answerOnce("POST", kApply, accepted());
    server->answerOnce("POST", kApply, GetParam().answer);
    server->answer("POST", kApply, accepted());
    connect();

    EXPECT_EQ(controller->statusText(), QStringLiteral("Offline — pending changes retained; automatic retry"));
    QList<FakeRequest> applies = server->requestsTo(kApply);
    ASSERT_EQ(applies.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(localIdOf(applies.at(i)), ids.at(i));
    EXPECT_EQ(rowStatus(ids[0]), QStringLiteral("synced"));
    EXPECT_EQ(rowStatus(ids[1]), QStringLiteral("synced"));
    EXPECT_EQ(rowStatus(ids[2]), QStringLiteral("pending"));
    EXPECT_EQ(column("inflight", ids[2]).toString().toUtf8(), applies.at(2).body);
    for (const qint64 id : {ids[3], ids[4]}) {
        EXPECT_EQ(rowStatus(id), QStringLiteral("pending"));
        EXPECT_TRUE(column("inflight", id).isNull());
        EXPECT_EQ(column("attempt_sequence", id).toLongLong(), 0);
    }

    // Edited between the cycles: the row never sent goes up as it is now.
    test::execute(*db, QStringLiteral("UPDATE customers SET name = 'Ezhil K' WHERE id = ?"), {ids[4]});
    runCycle();
    applies = server->requestsTo(kApply);
    ASSERT_EQ(applies.size(), 6);
    EXPECT_EQ(localIdOf(applies.at(3)), ids[3]);
    EXPECT_EQ(localIdOf(applies.at(4)), ids[4]);
    EXPECT_EQ(applies.at(4).json().at("data").at("name"), "Ezhil K");
    EXPECT_EQ(applies.at(5).body, applies.at(2).body);
    EXPECT_EQ(applies.at(5).header("idempotency-key"), applies.at(2).header("idempotency-key"));
    QSet<QByteArray> keys;
    for (const FakeRequest &request : applies)
        keys.insert(request.header("idempotency-key"));
    EXPECT_EQ(keys.size(), 5);
    for (const qint64 id : ids) {
        EXPECT_EQ(rowStatus(id), QStringLiteral("synced")) << id;
        EXPECT_TRUE(column("inflight", id).isNull()) << id;
        EXPECT_GT(column("server_id", id).toLongLong(), 0) << id;
    }
    EXPECT_EQ(controller->statusText(), QStringLiteral("Automatic sync ready"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UploadPageCycleTest,
    ::testing::Values(
        MidPageFailure{"StoredThenAnswered503",
                       FakeAnswer::detail(503, "busy").storing(FakeAnswer::json(200, {{"id", 41}, {"version", "v1"}}))},
        MidPageFailure{"NoAnswer", FakeAnswer::noAnswer()},
        MidPageFailure{"ClosedMidBody", FakeAnswer::closeMidBody()}),
    [](const ::testing::TestParamInfo<MidPageFailure> &param) { return std::string(param.param.name); });

} // namespace
} // namespace erp::test
