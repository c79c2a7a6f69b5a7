/*
 * Feeds LoanIdentityStore a server notice that loan 11 was merged into loan 12 and checks what
 * happens to the local copy. SetUp leaves one loan already synced as server id 11, and the merge
 * items are built from that same row, so an untouched item matches and a single change to it
 * isolates one reason for refusal. Outcomes are read back from the loan, its queue row, the
 * download map, the history and the issues. A merge that can't be applied is expected to leave an
 * issue under the retired id, while a malformed retired id or a foreign binding throws.
 */
#include "database/sync/loan_identity_store.h"

#include "sync_fixture.h"
#include "utils/json_writer.h"

namespace erp::test {
namespace {

using Json = nlohmann::ordered_json;

// The queue row starts with kOld and the merge target brings kNew, so reading the version back
// tells whether the merge reached the queue.
const std::string kOld(64, '1');
const std::string kNew(64, '2');
const QString kAddress = QStringLiteral("https://erp.example.in/");

class LoanIdentityTest : public SyncFixture {
protected:
    // The endpoint, server user 70 and local user 1 written here are the same values apply()
    // passes. If one side changes alone, the calls no longer describe the same binding.
    void SetUp() override
    {
        SyncFixture::SetUp();
        exec(QStringLiteral("UPDATE offline_sync_meta SET endpoint = ?, download_user = 70, download_local_user = 1 "
                            "WHERE id = 1"),
             {kAddress});
        // Read back instead of made up, because the notice must name the device id that this
        // database holds.
        device = text(QStringLiteral("SELECT device_id FROM offline_sync_meta WHERE id = 1")).toStdString();
        loan = insert(QStringLiteral("loans"), {{QStringLiteral("loan_name"), QStringLiteral("Car loan")},
                                                {QStringLiteral("lender_name"), QStringLiteral("Bank")},
                                                {QStringLiteral("loan_date"), QStringLiteral("2024-04-01 10:00")},
                                                {QStringLiteral("total_principal"), 50000.0}});
        // This is an UPDATE, so it relies on the insert above having already produced a queue row.
        // The version kOld has to equal retired_version in mergeOf(), or even a plain merge would
        // be refused as a local change.
        exec(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', server_id = 11, server_version = ?, "
                            "baseline = 0 WHERE entity = 'loan' AND local_id = ?"),
             {QString::fromStdString(kOld), loan});
        exec(QStringLiteral("INSERT INTO offline_download_map (entity, server_id, local_id, content_hash) "
                            "VALUES ('loan', 11, ?, 'h')"),
             {loan});
    }

    // Starts from the stored row, so each column of the loan is present, and then rewrites three
    // values into forms that must still count as equal to the local ones.
    Json retiredData() const
    {
        const Row row = db->rawQuery(QStringLiteral("SELECT * FROM loans WHERE id = ?"), {loan}).first();
        Json data{{"id", 11}};
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            // The local id is left out because the server's data carries its own id, 11, which the
            // copy would otherwise overwrite.
            if (it.key() != QLatin1String("id"))
                data[it.key().toStdString()] = JsonWriter::value(it.value());
        }
        data["total_principal"] = 50000; // an integer of the same value
        // The local value is "2024-04-01 10:00"; only the day is expected to count.
        data["loan_date"] = "2024-04-01";
        // The loan was inserted without notes, so this sets an empty text against a missing one.
        data["notes"] = "";
        return data;
    }

    // Builds one complete merge item. The target repeats the retired data under the new id and
    // with a new name, so the name is the visible sign in the loan row that the merge was applied.
    Json mergeOf(qint64 retired = 11, qint64 canonical = 12) const
    {
        Json targetData = retiredData();
        // The id inside the data follows the target's server_id; a test that changes one must
        // change the other too, as the "same id" case does.
        targetData["id"] = canonical;
        targetData["loan_name"] = "Car loan (merged)";
        // retiredData() copies the columns of the loan row and has no such key, so this one
        // matches no column. The merge is still expected to succeed.
        targetData["server_only"] = "dropped";
        return Json{{"retired_id", retired},
                    {"retired_version", kOld},
                    {"evidence_hash", std::string(64, 'e')},
                    {"retired_data", retiredData()},
                    {"target", Json{{"server_id", canonical},
                                    {"version", kNew},
                                    {"content_hash", std::string(64, 'c')},
                                    {"proof", std::string(64, 'a')},
                                    {"historical", true},
                                    {"data", targetData}}}};
    }

    void apply(const Json &items)
    {
        LoanIdentityStore::apply(*db,
                                 Json{{"protocol", 1}, {"server_user_id", 70}, {"device_id", device}, {"items", items}},
                                 {}, kAddress, 1, 70);
    }

    // A missing row is expected to read as an empty string, which the tests take to mean that no
    // issue is open.
    QString issue(qint64 serverId) const
    {
        return text(
            QStringLiteral("SELECT message FROM offline_download_issues WHERE entity = 'loan' AND server_id = ?"),
            {serverId});
    }

    std::string device;
    qint64 loan = 0;
};

TEST_F(LoanIdentityTest, FieldsCompareByValueDateAndTrimmedText)
{
    const Row local{{QStringLiteral("loan_name"), QStringLiteral(" Car ")},
                    {QStringLiteral("total_principal"), 50000.0},
                    {QStringLiteral("loan_date"), QStringLiteral("2024-04-01 10:00")},
                    {QStringLiteral("notes"), QVariant()}};
    Row full = local;
    Json server{{"loan_name", "Car"}, {"total_principal", 50000}, {"loan_date", "2024-04-01"}, {"notes", ""}};
    // The remaining fields are null on both sides, so the record is complete and the later
    // differences come from one field at a time.
    for (const char *field :
         {"lender_name", "account_number", "branch", "opening_principal_paid", "opening_paid_emi_count",
          "interest_rate", "interest_type", "tenure_months", "emi_amount", "next_emi_date", "disbursement_type",
          "disbursement_amount", "disbursement_mode", "loan_status"}) {
        full.insert(QLatin1String(field), QVariant());
        server[field] = nullptr;
    }
    EXPECT_TRUE(LoanIdentityStore::same(full, server));
    Json changed = server;
    // An amount sent as text is still compared as a number: 50000.5 is not 50000.
    changed["total_principal"] = "50000.5";
    EXPECT_FALSE(LoanIdentityStore::same(full, changed));
    changed = server;
    changed["loan_date"] = "2024-04-02";
    EXPECT_FALSE(LoanIdentityStore::same(full, changed));
    changed = server;
    // A key that is absent is not the same as a key holding null, which was accepted above.
    changed.erase("branch");
    EXPECT_FALSE(LoanIdentityStore::same(full, changed));
}

TEST_F(LoanIdentityTest, AMergeRepointsTheLocalLoanOnceAndKeepsItsHistory)
{
    apply(Json::array({mergeOf()}));
    EXPECT_EQ(issue(11), QString());
    EXPECT_EQ(text(QStringLiteral("SELECT loan_name FROM loans WHERE id = ?"), {loan}),
              QStringLiteral("Car loan (merged)"));
    // The same queue row is kept under its local id and stays synced, so taking over id 12 does
    // not by itself cause an upload.
    const Row outbox = queueRow(QStringLiteral("loan"), loan);
    EXPECT_EQ(outbox.value(QStringLiteral("server_id")).toLongLong(), 12);
    EXPECT_EQ(outbox.value(QStringLiteral("status")).toString(), QStringLiteral("synced"));
    EXPECT_EQ(outbox.value(QStringLiteral("server_version")).toString(), QString::fromStdString(kNew));
    EXPECT_EQ(
        number(QStringLiteral("SELECT local_id FROM offline_download_map WHERE entity = 'loan' AND server_id = 12")),
        loan);
    EXPECT_EQ(
        number(QStringLiteral("SELECT COUNT(*) FROM offline_download_map WHERE entity = 'loan' AND server_id = 11")),
        0);
    // The history holds the row as it was before the merge, hence the old name and not "Car loan
    // (merged)".
    EXPECT_TRUE(text(QStringLiteral("SELECT original_row FROM loan_identity_history WHERE retired_server_id = 11"))
                    .contains(QStringLiteral("\"loan_name\":\"Car loan\"")));
    // While this flag is set, edits are not recorded for upload. Left at 1, it would make the edit
    // at the end of this test go unnoticed.
    EXPECT_EQ(number(QStringLiteral("SELECT applying_download FROM offline_sync_meta")), 0);
    // History rows can be neither changed nor removed; the database itself rejects both.
    EXPECT_ANY_THROW(exec(QStringLiteral("UPDATE loan_identity_history SET local_id = 9")));
    EXPECT_ANY_THROW(exec(QStringLiteral("DELETE FROM loan_identity_history")));

    // Again: nothing held under the retired id any more; a stale issue goes.
    exec(QStringLiteral("INSERT INTO offline_download_issues VALUES ('loan', 11, 'old')"));
    apply(Json::array({mergeOf()}));
    EXPECT_EQ(issue(11), QString());
    // The repeated merge adds no second history row.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM loan_identity_history")), 1);
    // A local edit afterwards is uploaded again.
    exec(QStringLiteral("UPDATE loans SET notes = 'mine' WHERE id = ?"), {loan});
    EXPECT_EQ(queueRow(QStringLiteral("loan"), loan).value(QStringLiteral("status")).toString(),
              QStringLiteral("pending"));
}

// The cases share one database without a reset, which works because a refusal changes nothing. The
// payment case must stay last, as its payment remains in the table.
TEST_F(LoanIdentityTest, RefusalsBecomeIssuesAndChangeNothing)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> merge;
        std::function<void()> local;
        QString issue;
    };
    const QString invalid = QStringLiteral("Bad state: Invalid retired loan identity");
    const QList<Case> cases = {
        {"not historical", [](Json &m) { m["target"].erase("historical"); }, [] {}, invalid},
        {"historical false", [](Json &m) { m["target"]["historical"] = false; }, [] {}, invalid},
        {"same id",
         [](Json &m) {
             // Both ids change together, so the item agrees with itself and the sole fault is a
             // target equal to the retired loan.
             m["target"]["server_id"] = 11;
             m["target"]["data"]["id"] = 11;
         },
         [] {}, invalid},
        {"another version", [](Json &m) { m["retired_version"] = kNew; }, [] {},
         QStringLiteral("Bad state: Retired loan has local changes; no overwrite performed")},
        {"details changed", [](Json &m) { m["retired_data"]["lender_name"] = "Other bank"; }, [] {},
         QStringLiteral("Bad state: Local retired loan details changed; retained for review")},
        {"a cancelled payment", [](Json &) {},
         [this] {
             // Even a cancelled payment counts as history and blocks the merge.
             insert(QStringLiteral("loan_payments"), {{QStringLiteral("loan_id"), loan},
                                                      {QStringLiteral("payment_date"), QStringLiteral("2024-05-01")},
                                                      {QStringLiteral("payment_type"), QStringLiteral("EMI PAYMENT")},
                                                      {QStringLiteral("total_amount"), 10.0},
                                                      {QStringLiteral("payment_status"), QStringLiteral("CANCELLED")}});
             // Puts the loan's queue row back to synced at kOld, so that the payment is the one
             // reason left to refuse.
             exec(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', server_version = ? WHERE entity = "
                                 "'loan' AND local_id = ?"),
                  {QString::fromStdString(kOld), loan});
         },
         QStringLiteral("Bad state: Retired loan has local payment history; no history moved")},
    };
    for (const Case &c : cases) {
        // Name and server id joined, "Car loan11" at the start. It is taken before the local step,
        // so that step must alter neither.
        const QString before =
            text(QStringLiteral("SELECT loan_name || server_id FROM loans, offline_sync_queue q "
                                "WHERE loans.id = ? AND q.entity = 'loan' AND q.local_id = loans.id"),
                 {loan});
        c.local();
        Json merge = mergeOf();
        c.merge(merge);
        apply(Json::array({merge}));
        EXPECT_EQ(issue(11), c.issue) << c.name;
        EXPECT_EQ(text(QStringLiteral("SELECT loan_name || server_id FROM loans, offline_sync_queue q WHERE "
                                      "loans.id = ? AND q.entity = 'loan' AND q.local_id = loans.id"),
                       {loan}),
                  before)
            << c.name;
    }
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM loan_identity_history")), 0);

    // A text retired id, even of digits, fails the whole call; so does another binding.
    Json text = mergeOf();
    // The message is the one the cases above expect, but without "Bad state: ", because here it is
    // thrown and not stored as an issue.
    text["retired_id"] = "11";
    EXPECT_EQ(failureOf([&] { apply(Json::array({text})); }), QStringLiteral("Invalid retired loan identity"));
    // The item list is empty, so user 71 against the bound user 70 is enough to fail the call.
    EXPECT_EQ(failureOf([&] {
                  LoanIdentityStore::apply(
                      *db,
                      Json{{"protocol", 1}, {"server_user_id", 71}, {"device_id", device}, {"items", Json::array()}},
                      {}, kAddress, 1, 70);
              }),
              QStringLiteral("Loan identities belong to another company/device/user"));
}

} // namespace
} // namespace erp::test
