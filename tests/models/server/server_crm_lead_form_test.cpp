/*
 * Covers the lenient readers for CRM values and the lead form built on the same kind of server
 * JSON. startValues() fills the form with defaults or with an existing lead, the user's edits go
 * into its text fields, refusal() names a problem if there is one, and body() turns the fields
 * into the JSON to send. The form holds amounts and ids as text; they become numbers in the body.
 */
#include "models/server/server_crm_lead_form.h"
#include "models/server/server_crm_values.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using json = nlohmann::ordered_json;

// Text is kept as it came, spaces included, while the number readers ignore outer spaces. Money
// accepts numeric text, but a comma, trailing letters or an infinite value give 0.00. A whole
// number cuts a JSON decimal towards zero, -12.9 to -12, yet does not cut decimal text: 1250.5 as
// text gives 0. The boolean true has a text but counts as 0 in both number readers.
TEST(ServerCrmValuesTest, TextMoneyAndWholeNumbersReadLeniently)
{
    const struct {
        const char *name;
        json value;
        QString text;
        QString money;
        qint64 whole;
    } cases[] = {
        {"missing", json(), QString(), QStringLiteral("0.00"), 0},
        {"whole number", json(5), QStringLiteral("5"), QStringLiteral("5.00"), 5},
        {"decimal", json(2.5), QStringLiteral("2.5"), QStringLiteral("2.50"), 2},
        {"negative decimal", json(-12.9), QStringLiteral("-12.9"), QStringLiteral("-12.90"), -12},
        {"money text", json("1250.5"), QStringLiteral("1250.5"), QStringLiteral("1250.50"), 0},
        {"whole text", json(" 12 "), QStringLiteral(" 12 "), QStringLiteral("12.00"), 12},
        {"unreadable text", json("12a"), QStringLiteral("12a"), QStringLiteral("0.00"), 0},
        {"comma decimal", json("12,5"), QStringLiteral("12,5"), QStringLiteral("0.00"), 0},
        {"half paisa rounds away from zero", json(0.125), QStringLiteral("0.125"), QStringLiteral("0.13"), 0},
        {"endless text", json("inf"), QStringLiteral("inf"), QStringLiteral("0.00"), 0},
        {"true", json(true), QStringLiteral("true"), QStringLiteral("0.00"), 0},
        {"empty text", json(""), QString(), QStringLiteral("0.00"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ServerCrmValues::_crmText(c.value), c.text);
        EXPECT_EQ(ServerCrmValues::_crmMoney(c.value), c.money);
        EXPECT_EQ(ServerCrmValues::wholeNumber(c.value), c.whole);
        // Reading by key has to give the same text as reading the value directly, also when the
        // key is there but holds null.
        EXPECT_EQ(ServerCrmValues::text(json{{"v", c.value}}, "v"), c.text) << "read from a record";
    }
    EXPECT_EQ(ServerCrmValues::text(json{{"other", 1}}, "v"), QString());
    EXPECT_EQ(ServerCrmValues::wholeNumber(json::array(), "id"), 0) << "not a record";
}

// Fields left empty are still sent, so the body has the same keys for any lead. A missing customer
// goes out as null, not as empty text, and the expected value shown as 0.00 goes out as the number
// 0.0.
TEST(ServerCrmLeadFormTest, ANewLeadStartsFromTheDefaultsAndSendsEighteenKeysInOrder)
{
    ServerCrmLeadForm form = ServerCrmLeadForm::startValues();
    EXPECT_EQ(form.expectedValue, QStringLiteral("0.00"));
    EXPECT_EQ(form.leadSource, QStringLiteral("Walk-in"));
    EXPECT_TRUE(form.nameMissing());
    form.name = QStringLiteral("  Ravi  ");
    EXPECT_EQ(form.refusal(), QString());
    EXPECT_EQ(JsonWriter::text(form.body()),
              QStringLiteral(R"({"name":"Ravi","mobile":"","whatsapp":"","address":"","requirement":"",)"
                             R"("department":"CCTV","lead_source":"Walk-in","lead_source_detail":"",)"
                             R"("expected_value":0.0,"assigned_to":"","priority":"Normal","temperature":"WARM",)"
                             R"("next_follow_up":"","next_action":"","status":"New","lost_reason":"","notes":"",)"
                             R"("customer_id":null})"));
}

// Each choice falls back in its own way. Temperature is matched without regard to case, so hot
// becomes HOT and tepid becomes WARM, while the priority high is not recognised and becomes
// Normal. An empty lead source becomes Walk-in. The customer id 42 is accepted as text, but 0
// means no customer. The follow-up date is taken over without being reformatted.
TEST(ServerCrmLeadFormTest, AnEditedLeadStartsFromItsValuesWithUnlistedChoicesFallingBack)
{
    const struct {
        const char *name;
        json lead;
        ServerCrmLeadForm expected;
    } cases[] = {
        {"unlisted department, lower-case temperature, whole customer id",
         json{{"id", 7},
              {"name", "Ravi"},
              {"department", "Laptop"},
              {"temperature", "hot"},
              {"priority", "Urgent"},
              {"status", "Lost"},
              {"lost_reason", "Price"},
              {"expected_value", "1250.5"},
              {"customer_id", "42"},
              {"lead_source", ""}},
         [] {
             // Starts from a plain form, so a field not set here is expected to hold its default.
             ServerCrmLeadForm f;
             f.name = QStringLiteral("Ravi");
             f.department = QStringLiteral("CCTV");
             f.temperature = QStringLiteral("HOT");
             f.priority = QStringLiteral("Urgent");
             f.status = QStringLiteral("Lost");
             f.lostReason = QStringLiteral("Price");
             f.expectedValue = QStringLiteral("1250.50");
             f.customerId = QStringLiteral("42");
             f.leadSource = QStringLiteral("Walk-in");
             return f;
         }()},
        {"unknown choices and a zero customer id",
         json{{"name", "Asha"},
              {"department", "Computer & Laptop"},
              {"temperature", "tepid"},
              {"priority", "high"},
              {"status", "Closed"},
              {"customer_id", 0},
              {"lead_source", "Instagram"},
              {"next_follow_up", "2026/05/01"}},
         [] {
             ServerCrmLeadForm f;
             f.name = QStringLiteral("Asha");
             f.department = QStringLiteral("Computer & Laptop");
             f.temperature = QStringLiteral("WARM");
             f.priority = QStringLiteral("Normal");
             f.status = QStringLiteral("New");
             f.expectedValue = QStringLiteral("0.00");
             f.leadSource = QStringLiteral("Instagram");
             f.nextFollowUp = QStringLiteral("2026/05/01");
             return f;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ServerCrmLeadForm form = ServerCrmLeadForm::startValues(c.lead);
        // Comparing field by field lets a failure name the field. Fields outside this list, such
        // as the mobile number, are not checked.
        EXPECT_EQ(form.name, c.expected.name);
        EXPECT_EQ(form.department, c.expected.department);
        EXPECT_EQ(form.temperature, c.expected.temperature);
        EXPECT_EQ(form.priority, c.expected.priority);
        EXPECT_EQ(form.status, c.expected.status);
        EXPECT_EQ(form.lostReason, c.expected.lostReason);
        EXPECT_EQ(form.expectedValue, c.expected.expectedValue);
        EXPECT_EQ(form.customerId, c.expected.customerId);
        EXPECT_EQ(form.leadSource, c.expected.leadSource);
        EXPECT_EQ(form.nextFollowUp, c.expected.nextFollowUp);
    }
}

// The first case breaks all three rules at once and gets the lost-reason sentence, which shows
// that this check comes first. The later cases break one rule each. An empty customer id is
// allowed, but typed text has to be a whole number above zero.
TEST(ServerCrmLeadFormTest, RefusalsComeInOrderAndTheBodyFollowsWhatWasEntered)
{
    // A name is filled in so that its absence cannot influence the refusals.
    const auto withName = [] {
        ServerCrmLeadForm f = ServerCrmLeadForm::startValues();
        f.name = QStringLiteral("Ravi");
        return f;
    };
    const QString lost = QStringLiteral("Lost reason is required for a Lost lead.");
    const QString value = QStringLiteral("Enter a valid expected value.");
    const QString customer = QStringLiteral("Server Customer ID must be a positive number.");
    const struct {
        const char *name;
        QString status;
        QString lostReason;
        QString expectedValue;
        QString customerId;
        QString refusal;
    } cases[] = {
        {"lost without a reason", QStringLiteral("Lost"), QStringLiteral("   "), QStringLiteral("abc"),
         QStringLiteral("0"), lost},
        {"negative value", QStringLiteral("Won"), QString(), QStringLiteral("-1"), QString(), value},
        {"letters", QStringLiteral("New"), QString(), QStringLiteral("abc"), QString(), value},
        {"empty value", QStringLiteral("New"), QString(), QStringLiteral("  "), QString(), value},
        {"endless value", QStringLiteral("New"), QString(), QStringLiteral("inf"), QString(), value},
        {"customer 0", QStringLiteral("New"), QString(), QStringLiteral("10"), QStringLiteral("0"), customer},
        {"customer -3", QStringLiteral("New"), QString(), QStringLiteral("10"), QStringLiteral("-3"), customer},
        {"customer 12a", QStringLiteral("New"), QString(), QStringLiteral("10"), QStringLiteral("12a"), customer},
        {"customer 1.5", QStringLiteral("New"), QString(), QStringLiteral("10"), QStringLiteral("1.5"), customer},
        {"all well", QStringLiteral("Lost"), QStringLiteral("Price"), QStringLiteral(" 10.125 "),
         QStringLiteral(" 12 "), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServerCrmLeadForm form = withName();
        form.status = c.status;
        form.lostReason = c.lostReason;
        form.expectedValue = c.expectedValue;
        form.customerId = c.customerId;
        EXPECT_EQ(form.refusal(), c.refusal);
    }

    ServerCrmLeadForm form = withName();
    form.status = QStringLiteral("Lost");
    form.lostReason = QStringLiteral(" Price ");
    form.expectedValue = QStringLiteral(" 10.125 ");
    form.customerId = QStringLiteral(" 12 ");
    json body = form.body();
    EXPECT_EQ(body["lost_reason"], "Price");
    // 10.125 is exact in binary, so this is a true tie and it rounds up to 10.13.
    EXPECT_DOUBLE_EQ(body["expected_value"].get<double>(), 10.13) << "sent in paise";
    EXPECT_EQ(body["customer_id"], 12);
    // Needed beside the comparison above, because nlohmann would also treat 12.0 as equal to 12.
    EXPECT_TRUE(body["customer_id"].is_number_integer());
    form.status = QStringLiteral("Won");
    body = form.body();
    EXPECT_EQ(body["lost_reason"], "") << "the reason only travels with Lost";
    // body() leaves the form unchanged, so setting the status back to Lost brings the reason back
    // without retyping.
    EXPECT_EQ(form.lostReason, QStringLiteral(" Price ")) << "but the form keeps it";
    // The unused reason is sent as empty text and its key is not dropped, so the count stays the
    // same as for a new lead.
    EXPECT_EQ(body.size(), 18u);
}

} // namespace
} // namespace erp
