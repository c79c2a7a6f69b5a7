/*
 * Checks what EsavaiDownloadStore::apply does with a page of server bills: which pages it refuses
 * whole, which bills it stores, and which it holds back with a message in offline_download_issues.
 * The fixture binds the database to one address, device, server user and local user, and its
 * helpers build pages that fit this binding, so a test changes only the detail it is about.
 * Results are read back by SQL from the bill, map, issue and queue tables. State builds up within
 * a test, so the order of the apply calls and local changes matters.
 */
#include "database/esavai/esavai_download_store.h"

#include "../sync/sync_fixture.h"

namespace erp::test {
namespace {

using Json = nlohmann::ordered_json;

const std::string kVersion(64, 'b');
const std::string kProof(64, 'a');
const std::string kHash(64, 'c');
const QString kAddress = QStringLiteral("https://erp.example.in/");

class EsavaiDownloadTest : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // These values must match the page and the last arguments of apply: the address, local
        // user 1 and server user 70. The refusal test shows that changing one of them is enough to
        // have a page turned away.
        exec(QStringLiteral("UPDATE offline_sync_meta SET endpoint = ?, download_user = 70, download_local_user = 1 "
                            "WHERE id = 1"),
             {kAddress});
        device = text(QStringLiteral("SELECT device_id FROM offline_sync_meta WHERE id = 1")).toStdString();
    }

    // next_id may not exceed upper_id: 0 against 10 passes here, while the refusal test sends 11
    // and fails.
    Json page(const Json &items) const
    {
        return Json{{"protocol", 1},  {"entity", "esavai"}, {"server_user_id", 70}, {"device_id", device},
                    {"items", items}, {"next_id", 0},       {"upper_id", 10},       {"complete", false}};
    }

    // Entries of more replace or extend the bill's data, so _live_source given there ends up
    // inside data, whereas historical belongs on the item itself and is set by the caller. Leaving
    // lines out gives one Patta line of 100.0, which agrees with the default grand_total; an empty
    // array would count as given and leave the bill without lines.
    static Json item(qint64 serverId, const QString &number, const Json &more = Json::object(),
                     const Json &lines = Json())
    {
        Json data{{"id", serverId},           {"bill_number", number.toStdString()},
                  {"bill_type", "ESAVAI"},    {"branch", "Kelvanur"},
                  {"customer_id", nullptr},   {"customer_name", ""},
                  {"customer_mobile", ""},    {"bill_date", "2026-05-02"},
                  {"subtotal", 40.0},         {"cash_use", 60.0},
                  {"cash_in", 100.0},         {"service_income", 40.0},
                  {"grand_total", 100.0},     {"received_amount", 100.0},
                  {"balance_amount", 0.0},    {"payment_mode", "Cash"},
                  {"payment_status", "PAID"}, {"remarks", ""},
                  {"bill_status", "ACTIVE"}};
        for (const auto &[key, value] : more.items())
            data[key] = value;
        data["items"] = lines.is_null() ? Json::array({Json{{"bill_id", serverId},
                                                            {"item_name", "Patta"},
                                                            {"quantity", 1},
                                                            {"unit_price", 100.0},
                                                            {"total", 100.0}}})
                                        : lines;
        return Json{
            {"server_id", serverId}, {"version", kVersion}, {"content_hash", kHash}, {"proof", kProof}, {"data", data}};
    }

    void apply(const Json &items, std::function<bool()> stillCurrent = {})
    {
        EsavaiDownloadStore::apply(*db, page(items), stillCurrent, kAddress, 1, 70);
    }

    // Empty for a bill that was stored without trouble, but also for one that apply never reached.
    QString issue(qint64 serverId) const
    {
        return text(QStringLiteral("SELECT message FROM offline_download_issues WHERE entity = 'esavai' AND "
                                   "server_id = ?"),
                    {serverId});
    }
    qint64 bills() const { return number(QStringLiteral("SELECT COUNT(*) FROM esavai_bills")); }
    // Has to read 0 after every way out of apply, including an exception and an early stop.
    qint64 flag() const { return number(QStringLiteral("SELECT applying_download FROM offline_sync_meta")); }

    // Uses the same amounts, date and line as item, so a server bill with the same number counts
    // as equal to it. The total argument changes grand_total alone; the received amount and the
    // line stay at 100.0.
    qint64 localBill(const QString &numberText, const QVariant &customer = QVariant(), double total = 100.0)
    {
        const qint64 id =
            insert(QStringLiteral("esavai_bills"), {{QStringLiteral("bill_number"), numberText},
                                                    {QStringLiteral("bill_type"), QStringLiteral("ESAVAI")},
                                                    {QStringLiteral("bill_date"), QStringLiteral("2026-05-02")},
                                                    {QStringLiteral("customer_id"), customer},
                                                    {QStringLiteral("subtotal"), 40.0},
                                                    {QStringLiteral("cash_use"), 60.0},
                                                    {QStringLiteral("cash_in"), 100.0},
                                                    {QStringLiteral("service_income"), 40.0},
                                                    {QStringLiteral("grand_total"), total},
                                                    {QStringLiteral("received_amount"), 100.0},
                                                    {QStringLiteral("payment_status"), QStringLiteral("PAID")}});
        insert(QStringLiteral("esavai_bill_items"), {{QStringLiteral("bill_id"), id},
                                                     {QStringLiteral("item_name"), QStringLiteral("Patta")},
                                                     {QStringLiteral("quantity"), 1},
                                                     {QStringLiteral("unit_price"), 100.0},
                                                     {QStringLiteral("total"), 100.0}});
        return id;
    }

    std::string device;
};

// Each case takes a page that would pass and alters one field, so the refusal can come only from
// that field.
TEST_F(EsavaiDownloadTest, PagesOfAnotherBindingAreRefusedWhole)
{
    const QString refusal = QStringLiteral("E-Sevai download belongs to another company/device/user");
    struct Case {
        const char *name;
        std::function<void(Json &)> change;
    };
    Json many = Json::array();
    // One more than the 100 bills that the kill test applies in a single page.
    for (int i = 1; i <= 101; ++i)
        many.push_back(item(i, QStringLiteral("ESV-%1").arg(i)));
    const QList<Case> cases = {
        {"101 items", [&many](Json &p) { p["items"] = many; }},
        {"null next_id", [](Json &p) { p["next_id"] = nullptr; }},
        {"next_id above upper_id", [](Json &p) { p["next_id"] = 11; }},
        {"complete not boolean", [](Json &p) { p["complete"] = 1; }},
        {"another device", [](Json &p) { p["device_id"] = std::string(48, 'f'); }},
        {"another server user", [](Json &p) { p["server_user_id"] = 71; }},
        {"protocol 2", [](Json &p) { p["protocol"] = 2; }},
    };
    for (const Case &c : cases) {
        Json refused = page(Json::array({item(5, QStringLiteral("ESV-5"))}));
        c.change(refused);
        EXPECT_EQ(failureOf([&] { EsavaiDownloadStore::apply(*db, refused, {}, kAddress, 1, 70); }), refusal) << c.name;
    }
    // Here the page itself is valid and the arguments are wrong: first an empty address, then
    // local user 2 in place of 1.
    EXPECT_EQ(failureOf([&] { EsavaiDownloadStore::apply(*db, page(Json::array()), {}, QString(), 1, 70); }), refusal);
    EXPECT_EQ(failureOf([&] { EsavaiDownloadStore::apply(*db, page(Json::array()), {}, kAddress, 2, 70); }), refusal);
    EXPECT_EQ(bills(), 0);
    apply(Json::array()); // an empty page passes
}

// The first call sends bills 1, 2, 3, 4 and 6 in that order. Bills 1 and 3 are stored, 2 is
// recorded as an issue because of its zero quantity, and the capital letters in the version of 4
// make apply throw. Bill 6 is never looked at, so two bills remain.
TEST_F(EsavaiDownloadTest, BillsApplyOneByOneWithTheirRules)
{
    Json upper = item(4, QStringLiteral("ESV-4"));
    upper["version"] = std::string(64, 'B');
    Json zeroQuantity =
        item(2, QStringLiteral("ESV-2"), Json::object(),
             Json::array({Json{{"bill_id", 2}, {"item_name", "x"}, {"quantity", 0}, {"unit_price", 1}, {"total", 1}}}));
    Json freeLine =
        item(3, QStringLiteral("ESV-3"), Json{{"customer_id", 0}, {"bill_date", "2026-05-03"}},
             Json::array(
                 {Json{{"bill_id", 3}, {"item_name", "Form"}, {"quantity", 2}, {"unit_price", "free"}, {"total", 0}}}));
    // Without this key a bill is mapped as historical: bill 1 ends with download_historical 1 and
    // this one with 0.
    freeLine["historical"] = false;
    Json unmappedCustomer = item(6, QStringLiteral("ESV-6"), Json{{"customer_id", 55}});
    EXPECT_EQ(
        failureOf([&] {
            apply(Json::array({item(1, QStringLiteral("ESV-1")), zeroQuantity, freeLine, upper, unmappedCustomer}));
        }),
        QStringLiteral("Invalid E-Sevai source proof"));
    // Before the bad proof: applied or recorded; after it: untouched.
    EXPECT_EQ(bills(), 2);
    EXPECT_EQ(issue(2), QStringLiteral("Bad state: Invalid E-Sevai line snapshot"));
    EXPECT_EQ(number(QStringLiteral("SELECT customer_id FROM esavai_bills WHERE bill_number = 'ESV-3'")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT download_historical FROM esavai_download_map WHERE server_id = 3")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT download_historical FROM esavai_download_map WHERE server_id = 1")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT unit_price FROM esavai_bill_items i JOIN esavai_bills b ON b.id = i.bill_id "
                                  "WHERE b.bill_number = 'ESV-3'")),
              QStringLiteral("free"));
    EXPECT_EQ(issue(6), QString());
    EXPECT_EQ(flag(), 0);
    // Downloaded bills are not uploaded again.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE entity = 'esavai'")), 0);

    // Now bill 6 is reached, and it waits because no local customer is tied to server customer 55.
    // Once markSynced makes that tie, the same item is stored under the local customer id and its
    // issue disappears.
    apply(Json::array({unmappedCustomer}));
    EXPECT_EQ(issue(6), QStringLiteral("Bad state: Waiting for proven E-Sevai customer mapping"));
    const qint64 customer =
        insert(QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Ravi")},
                                             {QStringLiteral("mobile"), QStringLiteral("9876543210")}});
    markSynced(QStringLiteral("customer"), customer, 55);
    apply(Json::array({unmappedCustomer}));
    EXPECT_EQ(issue(6), QString());
    EXPECT_EQ(number(QStringLiteral("SELECT customer_id FROM esavai_bills WHERE bill_number = 'ESV-6'")), customer);

    // The same bill again: nothing written but its map row.
    const QString before = text(QStringLiteral("SELECT updated_at FROM esavai_bills WHERE bill_number = 'ESV-1'"));
    // With the hash cleared, the next apply has something to fill in on the map row, while an
    // unchanged updated_at shows that the bill row was left alone.
    exec(QStringLiteral("UPDATE esavai_download_map SET local_hash = NULL WHERE server_id = 1"));
    apply(Json::array({item(1, QStringLiteral("ESV-1"))}));
    EXPECT_FALSE(text(QStringLiteral("SELECT local_hash FROM esavai_download_map WHERE server_id = 1")).isEmpty());
    EXPECT_EQ(text(QStringLiteral("SELECT updated_at FROM esavai_bills WHERE bill_number = 'ESV-1'")), before);
    EXPECT_EQ(bills(), 3);
    // The map's identity is frozen.
    EXPECT_ANY_THROW(exec(QStringLiteral("UPDATE esavai_download_map SET local_id = local_id + 100")));
}

TEST_F(EsavaiDownloadTest, LocalWorkIsNeverOverwritten)
{
    // Downloaded, then changed on the server: applied over an unchanged bill.
    apply(Json::array({item(1, QStringLiteral("ESV-1"))}));
    // Version and hash are the same as in the first call and only the remarks differ, so equal
    // version strings must not make apply skip the bill.
    apply(Json::array({item(1, QStringLiteral("ESV-1"), Json{{"remarks", "server edit"}})}));
    EXPECT_EQ(text(QStringLiteral("SELECT remarks FROM esavai_bills WHERE bill_number = 'ESV-1'")),
              QStringLiteral("server edit"));
    // Edited here afterwards (no outbox row for a downloaded bill): kept, and
    // the next pass says so even with the same server copy.
    exec(QStringLiteral("UPDATE esavai_bills SET remarks = 'local edit' WHERE bill_number = 'ESV-1'"));
    apply(Json::array({item(1, QStringLiteral("ESV-1"), Json{{"remarks", "server edit"}})}));
    EXPECT_EQ(issue(1), QStringLiteral("Bad state: E-Sevai local/server bill differs; local values retained"));
    EXPECT_EQ(text(QStringLiteral("SELECT remarks FROM esavai_bills WHERE bill_number = 'ESV-1'")),
              QStringLiteral("local edit"));

    // A local bill still pending is never overwritten, even by its own copy.
    const qint64 pending = localBill(QStringLiteral("ESV-9"));
    // The contents are equal, so it is the unsent outbox row alone that holds this bill back.
    apply(Json::array({item(9, QStringLiteral("ESV-9"))}));
    EXPECT_EQ(issue(9), QStringLiteral("Bad state: Local E-Sevai edit/review retained until normal acknowledgement"));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM esavai_download_map WHERE local_id = ?"), {pending}), 0);

    // Equal to an unmapped local bill of the same number: linked, and a live
    // source ties its outbox row.
    markSynced(QStringLiteral("esavai"), pending, 9);
    // The outbox row is settled now, so the equal bill can be linked to the existing local row. No
    // second ESV-9 is inserted, and the total stays at 2 with ESV-1.
    Json live = item(9, QStringLiteral("ESV-9"), Json{{"_live_source", true}});
    apply(Json::array({live}));
    EXPECT_EQ(issue(9), QString());
    EXPECT_EQ(number(QStringLiteral("SELECT local_id FROM esavai_download_map WHERE server_id = 9")), pending);
    EXPECT_EQ(text(QStringLiteral("SELECT server_version FROM offline_sync_queue WHERE entity = 'esavai' AND "
                                  "local_id = ?"),
                   {pending}),
              QString::fromStdString(kVersion));
    EXPECT_EQ(bills(), 2);
}

TEST_F(EsavaiDownloadTest, DuplicateIncomeIsPrevented)
{
    const qint64 walkIn = localBill(QStringLiteral("ESV-L1"));
    Q_UNUSED(walkIn);
    // A non-live walk-in bill of the same day and amount waits; another
    // amount, or a live one, goes in.
    apply(Json::array({item(1, QStringLiteral("ESV-S1"))}));
    // ESV-L1 and ESV-S1 have different numbers but share the day, the amount of 100.0 and the lack
    // of a customer, so they may be one sale counted twice.
    EXPECT_EQ(issue(1), QStringLiteral("Bad state: Unmapped local E-Sevai bill on this customer/date requires review; "
                                       "duplicate income prevented"));
    apply(Json::array({item(2, QStringLiteral("ESV-S2"), Json{{"grand_total", 250.0}})}));
    EXPECT_EQ(issue(2), QString());
    // Same day and amount as ESV-L1, which is still unmapped; only the live mark lets this bill
    // in.
    apply(Json::array({item(3, QStringLiteral("ESV-S3"), Json{{"_live_source", true}})}));
    EXPECT_EQ(issue(3), QString());

    // With a customer, the day alone decides.
    const qint64 customer =
        insert(QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Anu")},
                                             {QStringLiteral("mobile"), QStringLiteral("9000000001")}});
    // Without this tie bill 4 would be held back for its customer mapping, and the day rule would
    // not be tested.
    markSynced(QStringLiteral("customer"), customer, 56);
    localBill(QStringLiteral("ESV-L2"), customer, 10.0);
    // The totals are 999.0 here and 10.0 in ESV-L2, yet the bill still waits, since amounts are
    // not compared when both bills name the same customer.
    apply(Json::array({item(4, QStringLiteral("ESV-S4"), Json{{"customer_id", 56}, {"grand_total", 999.0}})}));
    EXPECT_FALSE(issue(4).isEmpty());
    // The same customer has no local bill on 2026-05-09, so nothing stands in the way.
    apply(Json::array({item(5, QStringLiteral("ESV-S5"), Json{{"customer_id", 56}, {"bill_date", "2026-05-09"}})}));
    EXPECT_EQ(issue(5), QString());
}

TEST_F(EsavaiDownloadTest, StopsQuietlyWhenTheCycleEnds)
{
    int asked = 0;
    Json items = Json::array();
    for (int i = 1; i <= 5; ++i)
        items.push_back(item(i, QStringLiteral("ESV-%1").arg(i), Json{{"bill_date", "2026-06-0" + std::to_string(i)}}));
    // Asked before each bill: false after the third.
    apply(items, [&asked] { return ++asked <= 3; });
    EXPECT_EQ(bills(), 3);
    EXPECT_EQ(flag(), 0);
}

} // namespace
} // namespace erp::test
