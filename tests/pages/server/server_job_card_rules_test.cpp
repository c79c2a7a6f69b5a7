/*
 * Checks the rules that turn typed job card, part and labour texts into refusals or request
 * bodies, without a server or widgets. The refusal functions judge the raw texts, and the body
 * functions trim, convert and round them for sending. Most bodies are compared as written JSON
 * text, which also fixes key order and number format. Time is passed in as a constant, so dates
 * and timestamps are exact.
 */
#include "pages/server/server_job_card_rules.h"

#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using CardRules = ServerJobCardRules;

// Late in the evening near a month end, so the delivery date derived from it falls in the next
// month.
const QDateTime kNow(QDate(2026, 3, 30), QTime(22, 15, 30, 123));

// A valid entry that the tests alter before use. Branch and product carry blanks around them, so
// bodies built from it also show the trimming.
ServerJobCardEntry filledEntry()
{
    ServerJobCardEntry entry;
    entry.customer = json{{"id", 7}, {"name", "Ravi Stores"}};
    entry.serviceCategory = QStringLiteral("CCTV");
    entry.jobType = QStringLiteral("Service / Repair");
    entry.paymentBranch = QStringLiteral(" Main ");
    entry.productOrProject = QStringLiteral(" DVR 8ch ");
    entry.estimate = QStringLiteral("100");
    entry.advance = QStringLiteral("0");
    entry.advanceMode = QStringLiteral("Cash");
    entry.deliveryDate = QStringLiteral("02-04-2026");
    entry.deliveryTime = QStringLiteral("18:00");
    return entry;
}

// There are two messages with a fixed order: missing fields are reported before bad amounts. The
// advance may exceed the estimate by one paisa, so 100.01 passes against 100 and 100.02 is
// refused.
TEST(ServerJobCardRulesTest, EntryRefusals)
{
    const QString missing = QStringLiteral("Select customer and enter branch, product/project and delivery date/time.");
    const QString amounts = QStringLiteral("Estimate/advance amounts are invalid.");
    const struct {
        const char *name;
        std::function<void(ServerJobCardEntry &)> change;
        std::optional<QString> refusal;
    } cases[] = {
        {"everything filled", [](ServerJobCardEntry &) {}, std::nullopt},
        {"no customer", [](ServerJobCardEntry &e) { e.customer.reset(); }, missing},
        {"customer id 0",
         [](ServerJobCardEntry &e) {
             // A customer without a usable id counts as not selected, whatever name it has.
             e.customer = json{{"id", 0}, {"name", "x"}};
         },
         missing},
        {"customer id unreadable",
         [](ServerJobCardEntry &e) {
             e.customer = json{{"id", "abc"}};
         },
         missing},
        {"blank branch", [](ServerJobCardEntry &e) { e.paymentBranch = QStringLiteral("  "); }, missing},
        {"blank product", [](ServerJobCardEntry &e) { e.productOrProject = QString(); }, missing},
        {"blank delivery date", [](ServerJobCardEntry &e) { e.deliveryDate = QStringLiteral(" "); }, missing},
        {"delivery time of blanks", [](ServerJobCardEntry &e) { e.deliveryTime = QStringLiteral("   "); }, missing},
        {"missing texts win over bad amounts",
         [](ServerJobCardEntry &e) {
             // Breaks both groups at once to pin which message is given.
             e.deliveryTime.clear();
             e.estimate = QStringLiteral("x");
         },
         missing},
        {"advance one paisa above", [](ServerJobCardEntry &e) { e.advance = QStringLiteral("100.01"); }, std::nullopt},
        {"advance two paise above", [](ServerJobCardEntry &e) { e.advance = QStringLiteral("100.02"); }, amounts},
        {"empty estimate", [](ServerJobCardEntry &e) { e.estimate = QString(); }, amounts},
        {"empty advance", [](ServerJobCardEntry &e) { e.advance = QStringLiteral(" "); }, amounts},
        {"negative advance", [](ServerJobCardEntry &e) { e.advance = QStringLiteral("-1"); }, amounts},
        {"negative estimate", [](ServerJobCardEntry &e) { e.estimate = QStringLiteral("-1"); }, amounts},
        {"estimate not a number", [](ServerJobCardEntry &e) { e.estimate = QStringLiteral("1,000"); }, amounts},
        {"estimate infinite", [](ServerJobCardEntry &e) { e.estimate = QStringLiteral("inf"); }, amounts},
        {"zero and zero",
         [](ServerJobCardEntry &e) {
             e.estimate = QStringLiteral("0");
             e.advance = QStringLiteral("0");
         },
         std::nullopt},
        {"amounts with blanks around", [](ServerJobCardEntry &e) { e.estimate = QStringLiteral(" 250.5 "); },
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so one change cannot leak into the next.
        ServerJobCardEntry entry = filledEntry();
        c.change(entry);
        // Compares optionals, so an accepted entry must give no value at all, not an empty text.
        EXPECT_EQ(CardRules::entryRefusal(entry), c.refusal);
    }
}

TEST(ServerJobCardRulesTest, CreateBodyKeepsTheKeyOrderAndSendsPaise)
{
    ServerJobCardEntry entry = filledEntry();
    entry.serialNumber = QStringLiteral(" SN1 ");
    entry.complaint = QStringLiteral(" No video \n");
    // Exactly half a paisa, which goes up to 1234.63. The advance of 0.004 falls to 0.0, so the
    // balance equals the rounded estimate.
    entry.estimate = QStringLiteral("1234.625");
    entry.advance = QStringLiteral("0.004");
    entry.advanceMode = QStringLiteral("UPI");
    // No such day exists, yet it is sent as typed apart from the trimming: the delivery date is a
    // free text that only has to be non-blank.
    entry.deliveryDate = QStringLiteral(" 31-02-2026 ");
    entry.deliveryTime = QStringLiteral(" evening ");
    entry.technician = QStringLiteral(" Arun ");
    entry.accessories = QStringLiteral(" adapter ");
    entry.notes = QStringLiteral(" call first ");
    const json body = CardRules::createBody(entry, kNow);
    // Estimate date and both timestamps come from the passed time. Fields the entry has no text
    // for, such as the actual delivery date and the quotation items, go out empty instead of being
    // left out.
    EXPECT_EQ(
        JsonWriter::text(body),
        QStringLiteral(
            R"({"customer_id":7,"service_category":"CCTV","job_type":"Service / Repair","product_or_project":"DVR 8ch",)"
            R"("serial_number":"SN1","complaint":"No video","estimate_amount":1234.63,"estimate_date":"30-03-2026",)"
            R"("advance_amount":0.0,"balance_amount":1234.63,"advance_payment_mode":"UPI",)"
            R"("advance_payment_reference":"","delivery_date":"31-02-2026","delivery_time":"evening",)"
            R"("actual_delivery_date":"","job_status":"New / Received","warranty_status":"Not Checked",)"
            R"("service_location":"Workshop Service","technician":"Arun","accessories":"adapter",)"
            R"("notes":"call first","created_at":"2026-03-30T22:15:30.123","updated_at":"2026-03-30T22:15:30.123",)"
            R"("payment_branch":"Main","quotation_items":[]})"));
}

TEST(ServerJobCardRulesTest, AmountsAndBalanceAreRoundedHalfAwayFromZero)
{
    // Both amounts are rounded to paise first and the balance is their difference, so the three
    // sent numbers agree: 99.99 less 33.33 is 66.66. The balance stops at zero, as an advance of
    // 100.01 on 100 would otherwise give -0.01.
    const struct {
        const char *estimate;
        const char *advance;
        double sentEstimate;
        double sentAdvance;
        double balance;
    } cases[] = {
        {"100", "100.01", 100.0, 100.01, 0.0},           // a paisa over the estimate never goes negative
        {"0", "0", 0.0, 0.0, 0.0},                       // nothing owed
        {"0.005", "0", 0.01, 0.0, 0.01},                 // half a paisa rounds up
        {"10.125", "0.115", 10.13, 0.12, 10.01},         // both rounded before the difference
        {"99.99", "33.333", 99.99, 33.33, 66.66},        // balance of the rounded values
        {"-0", "0", 0.0, 0.0, 0.0},                      // no negative zero goes out
        {"1234.565", "33.335", 1234.57, 33.34, 1201.23}, // halves typed, though their binary value lies below
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.estimate) + " / " + c.advance);
        ServerJobCardEntry entry = filledEntry();
        entry.estimate = QString::fromLatin1(c.estimate);
        entry.advance = QString::fromLatin1(c.advance);
        const json body = CardRules::createBody(entry, kNow);
        EXPECT_EQ(body["estimate_amount"], json(c.sentEstimate));
        EXPECT_EQ(body["advance_amount"], json(c.sentAdvance));
        EXPECT_EQ(body["balance_amount"], json(c.balance));
        // Needed besides the comparisons above, because -0.0 equals 0.0 as a number and only the
        // written text shows the sign.
        EXPECT_FALSE(JsonWriter::text(body).contains(QStringLiteral("-0.0")));
    }
}

TEST(ServerJobCardRulesTest, OpeningValues)
{
    // The all-branches scope, in any letter case and with blanks around it, names no single
    // branch, so the field starts empty. Another scope is trimmed and used as the branch.
    const struct {
        const char *scope;
        const char *branch;
    } scopes[] = {{"All Branches", ""}, {" all branches ", ""}, {"", ""}, {" Head Office ", "Head Office"}};
    for (const auto &c : scopes)
        EXPECT_EQ(CardRules::paymentBranchFor(QString::fromUtf8(c.scope)), QString::fromUtf8(c.branch)) << c.scope;
    // Three days on from 30 March pass 31 March and 1 April. The next check crosses a year end the
    // same way.
    EXPECT_EQ(CardRules::deliveryDateFor(kNow), QStringLiteral("02-04-2026")) << "72 hours, across a month end";
    EXPECT_EQ(CardRules::deliveryDateFor(QDateTime(QDate(2026, 12, 29), QTime(0, 0))), QStringLiteral("01-01-2027"));
}

TEST(ServerJobCardRulesTest, PartChecksBodyAndRate)
{
    const QString refused = QStringLiteral("Enter valid quantity and rate.");
    // Quantity has to be a whole number of at least 1 and the rate a number of at least 0. Blanks
    // around either are accepted.
    const struct {
        const char *quantity;
        const char *rate;
        std::optional<QString> refusal;
    } checks[] = {
        {"1", "250", std::nullopt}, {"1.5", "250", refused},        {"0", "250", refused}, {"-2", "250", refused},
        {"", "250", refused},       {"2", "0", std::nullopt},       {"2", "-1", refused},  {"2", "", refused},
        {"2", "abc", refused},      {" 3 ", " 1.5 ", std::nullopt},
    };
    for (const auto &c : checks) {
        SCOPED_TRACE(std::string(c.quantity) + " x " + c.rate);
        EXPECT_EQ(CardRules::partRefusal(QString::fromLatin1(c.quantity), QString::fromLatin1(c.rate)), c.refusal);
    }

    // Id and purchase price are texts here, as stored records may hold them, but go out as
    // numbers: "41" as 41 and "180.456" as 180.46. The amount uses the rounded rate: 3 x 33.38 is
    // 100.14.
    const json camera = {{"id", "41"}, {"name", "CCTV Camera"}, {"sale_price", 250}, {"purchase_price", "180.456"}};
    EXPECT_EQ(JsonWriter::text(CardRules::partBody(camera, QStringLiteral("3"), QStringLiteral("33.375"), kNow)),
              QStringLiteral(R"({"product_id":41,"product_name":"CCTV Camera","quantity":3,"rate":33.38,)"
                             R"("amount":100.14,"cost_price":180.46,"serial_ids":[],)"
                             R"("created_at":"2026-03-30T22:15:30.123"})"));
    // With only an id, the name becomes an empty text and the cost zero, so the keys are still
    // sent.
    const json bare = {{"id", 9}};
    const json body = CardRules::partBody(bare, QStringLiteral("2"), QStringLiteral("0"), kNow);
    EXPECT_EQ(body["product_name"], json(""));
    EXPECT_EQ(body["amount"], json(0.0));
    EXPECT_EQ(body["cost_price"], json(0.0)) << "no purchase price sends 0";
    // As a binary number 2.675 lies slightly below the half, so plain rounding would give 2.67.
    // The rule has to follow the decimal text the user typed.
    const json typed = CardRules::partBody(camera, QStringLiteral("1"), QStringLiteral("2.675"), kNow);
    EXPECT_EQ(typed["rate"], json(2.68)) << "a typed half paisa rounds up";
    EXPECT_EQ(typed["amount"], json(2.68));

    // The text a new part dialog starts with. Whole numbers keep one decimal, as in 250.0, and a
    // price that is missing or unreadable, such as "12,5", starts at 0.0.
    const struct {
        json product;
        const char *rate;
    } rates[] = {{camera, "250.0"},
                 {json{{"sale_price", "12.5"}}, "12.5"},
                 {bare, "0.0"},
                 {json{{"sale_price", "12,5"}}, "0.0"},
                 {json{{"sale_price", 0.1}}, "0.1"}};
    for (const auto &c : rates)
        EXPECT_EQ(CardRules::rateTextFor(c.product), QString::fromLatin1(c.rate)) << c.product.dump();
}

TEST(ServerJobCardRulesTest, LabourChecksAndBody)
{
    const QString refused = QStringLiteral("Enter description, quantity and amount.");
    // An amount of zero is allowed for work done free of charge, but a description of blanks is
    // not.
    const struct {
        const char *description;
        const char *quantity;
        const char *amount;
        std::optional<QString> refusal;
    } checks[] = {
        {"Fitting", "1", "0", std::nullopt}, {"   ", "1", "100", refused},    {"Fitting", "1.5", "100", refused},
        {"Fitting", "0", "100", refused},    {"Fitting", "1", "-1", refused}, {"Fitting", "1", "", refused},
    };
    for (const auto &c : checks) {
        SCOPED_TRACE(std::string("'") + c.description + "' " + c.quantity + " x " + c.amount);
        EXPECT_EQ(CardRules::labourRefusal(QString::fromLatin1(c.description), QString::fromLatin1(c.quantity),
                                           QString::fromLatin1(c.amount)),
                  c.refusal);
    }
    // The sent amount is the price of one unit, 66.63 after rounding, and the total is 3 x 66.63,
    // or 199.89. The description is trimmed, while the tax code and percentage go out as an empty
    // text and 0, as the caller passes neither.
    EXPECT_EQ(JsonWriter::text(CardRules::labourBody(QStringLiteral(" Cabling "), QStringLiteral("3"),
                                                     QStringLiteral("66.625"), kNow)),
              QStringLiteral(R"({"description":"Cabling","hsn_code":"","gst_percentage":0,"quantity":3,)"
                             R"("amount":66.63,"total":199.89,"created_at":"2026-03-30T22:15:30.123"})"));
}

} // namespace
} // namespace erp::test
