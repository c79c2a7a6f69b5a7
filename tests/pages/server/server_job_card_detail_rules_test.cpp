/*
 * Checks the pure rules behind the job card detail page by calling static functions, with no
 * server or widgets. The amount cases are tables whose rows name themselves through SCOPED_TRACE.
 * The rest feed JSON as a server might store it, with numbers as text, nulls and missing keys, and
 * expect a usable default instead of an error.
 */
#include "pages/server/server_job_card_detail_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using Rules = ServerJobCardDetailRules;

TEST(ServerJobCardDetailRulesTest, AdvanceAgainstTheEstimate)
{
    // An advance may exceed the estimate by one paisa: 1000.01 passes against 1000, 1000.02 does
    // not. The sign counts before rounding, since -0.001 would otherwise pass as zero.
    const struct {
        const char *advance;
        double estimate;
        bool accepted;
    } cases[] = {
        {"1000.01", 1000, true},
        {"1000.02", 1000, false},
        {"0.31", 0.1 + 0.2, true},
        {"0.32", 0.1 + 0.2, false},
        {"1234.575", 1234.57, true},
        {"1234.585", 1234.57, false},
        {"0", 0, true},
        {"0.01", 0, true},
        {"-0.001", 10, false},
        {"-0.01", 10, false},
        {"", 10, false},
        {"1e2", 100, true},
        {"inf", 1e9, false},
        {"nan", 1e9, false},
        {"12,5", 100, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.advance) + " against " + std::to_string(c.estimate));
        const std::optional<QString> refusal = Rules::advanceRefusal(QString::fromUtf8(c.advance), c.estimate);
        EXPECT_EQ(!refusal.has_value(), c.accepted);
        // An accepted row compares the fallback with itself and passes, so only a refused row has
        // its wording checked.
        EXPECT_EQ(refusal.value_or(QStringLiteral("Advance amount is invalid.")),
                  QStringLiteral("Advance amount is invalid."));
    }
}

TEST(ServerJobCardDetailRulesTest, AdvanceTextOfALoadedCard)
{
    const struct {
        json card;
        const char *text;
    } cases[] = {
        {{{"advance_amount", 500}}, "500.0"},   {{{"advance_amount", 500.25}}, "500.25"},
        {{{"advance_amount", "75.5"}}, "75.5"}, {json::object(), "0.0"},
        {{{"advance_amount", nullptr}}, "0.0"}, {{{"advance_amount", "abc"}}, "0.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.card.dump());
        EXPECT_EQ(Rules::advanceTextOf(c.card), QString::fromUtf8(c.text));
    }
}

TEST(ServerJobCardDetailRulesTest, StatusOptionsOfferEachTextOnce)
{
    // A status already in the fixed list adds nothing; an unlisted one is appended last, so the
    // card's own status can still be shown.
    EXPECT_EQ(Rules::statusOptions(QStringLiteral("Waiting")), Rules::fixedStatuses());
    EXPECT_EQ(Rules::statusOptions(QStringLiteral("New / Received")).size(), 5);
    EXPECT_EQ(Rules::statusOptions(QStringLiteral("New / Received")).last(), QStringLiteral("New / Received"));
    // Another letter case is another status to the server.
    EXPECT_EQ(Rules::statusOptions(QStringLiteral("waiting")).size(), 5);
    EXPECT_EQ(Rules::statusLabel(QStringLiteral("Delivered")), QStringLiteral("Delivery / Done"));
    EXPECT_EQ(Rules::statusLabel(QStringLiteral("Completed")), QStringLiteral("Completed"));
}

TEST(ServerJobCardDetailRulesTest, MapListKeepsOnlyObjects)
{
    const json mixed = json::array({json{{"a", 1}}, 2, "x", json::array(), json{{"b", 2}}, nullptr});
    EXPECT_EQ(Rules::mapList(mixed), (QList<json>{json{{"a", 1}}, json{{"b", 2}}}));
    // A lone object is not wrapped into a list: anything but an array gives an empty result.
    for (const json &other : {json(), json("list"), json{{"a", 1}}, json(3)})
        EXPECT_TRUE(Rules::mapList(other).isEmpty()) << other.dump();
}

TEST(ServerJobCardDetailRulesTest, LoginTextsAndPatternOfStoredDetails)
{
    const json stored = {{"dvr_nvr_user_id", "admin"},
                         {"dvr_nvr_password", 1234},
                         {"device_password", nullptr},
                         {"mobile_pattern", "1-5-9-6"},
                         {"device_pattern", "7 8 9 6 3"}};
    const ServerJobCardLoginTexts texts = Rules::loginTextsOf(stored);
    EXPECT_EQ(texts[0], QStringLiteral("admin"));
    EXPECT_EQ(texts[1], QStringLiteral("1234"));
    EXPECT_EQ(texts[7], QString());
    EXPECT_EQ(Rules::loginTextsOf(std::nullopt), ServerJobCardLoginTexts());
    // The category picks the key: CCTV reads mobile_pattern, Mobile reads device_pattern. Dashes
    // and blanks both separate the digits.
    EXPECT_EQ(Rules::loginPatternOf(QStringLiteral("CCTV"), stored), (QList<int>{1, 5, 9, 6}));
    EXPECT_EQ(Rules::loginPatternOf(QStringLiteral("Mobile"), stored), (QList<int>{7, 8, 9, 6, 3}));
    EXPECT_TRUE(Rules::loginPatternOf(QStringLiteral("CCTV"), std::nullopt).isEmpty());
}

} // namespace
} // namespace erp::test
