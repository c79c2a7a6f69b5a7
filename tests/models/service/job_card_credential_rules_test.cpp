/*
 * Covers the rules for the login details stored with a job card. The service category selects
 * which fields are shown and their caption. A lock pattern is held as a list of points from 1 to 9
 * and written as text joined by hyphens, and reading, writing and checking it all drop invalid and
 * repeated points first. The last test covers the record itself, which counts as empty or not
 * without applying those rules.
 */
#include "models/service/job_card_credential_rules.h"
#include "models/service/service_job_card_credential.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using Rules = JobCardCredentialRules;

// Reads UTF-8 because one pattern below is separated by arrows, which Latin-1 would garble.
QString txt(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(JobCardCredentialRulesTest, CategoriesDecideTheFieldsAndCaption)
{
    struct Case {
        const char *category;
        bool supports, username, pattern, cctv;
        const char *label;
    };
    // Outer spaces are ignored but case is not: " CCTV " is supported and "cctv" is treated like
    // an unknown category, with no fields and the general caption.
    const Case cases[] = {
        {"CCTV", true, true, true, true, "CCTV Login Details"},
        {" CCTV ", true, true, true, true, "CCTV Login Details"},
        {"cctv", false, false, false, false, "Device Login"},
        {"Computer & Laptop", true, true, false, false, "Computer / Laptop Login"},
        {"Mobile", true, false, true, false, "Mobile Lock"},
        {"App & Web Development", false, false, false, false, "Device Login"},
        {"", false, false, false, false, "Device Login"},
    };
    for (const Case &c : cases) {
        const QString category = txt(c.category);
        SCOPED_TRACE(c.category);
        EXPECT_EQ(Rules::supports(category), c.supports);
        EXPECT_EQ(Rules::showsUsername(category), c.username);
        EXPECT_EQ(Rules::showsPattern(category), c.pattern);
        EXPECT_EQ(Rules::showsCctvExtendedFields(category), c.cctv);
        EXPECT_EQ(Rules::defaultLabel(category), txt(c.label));
    }
}

TEST(JobCardCredentialRulesTest, PatternTextReadsAnySeparatorAndKeepsFirstOccurrences)
{
    struct Case {
        const char *text;
        QList<int> points;
    };
    // Each run of digits is read as one number, so 10 is dropped as out of range and not split
    // into 1 and 0. The twenty-digit number does not fit an int and is dropped too, which leaves 3
    // and 4. In 1-2-1-3-2 the later 1 and 2 are skipped.
    const Case cases[] = {
        {"", {}},
        {"1-5-9", {1, 5, 9}},
        {" 1 5 9 ", {1, 5, 9}},
        {"1,5,9", {1, 5, 9}},
        {"1 → 5 → 9", {1, 5, 9}},
        {"1->5->9", {1, 5, 9}},
        {"1-2-1-3-2", {1, 2, 3}},
        {"0-10-3-99999999999999999999-4", {3, 4}},
        {"abc", {}},
        {"--7--", {7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Rules::decodePattern(txt(c.text)), c.points);
    }
    EXPECT_EQ(Rules::encodePattern({1, 5, 9}), txt("1-5-9"));
    // Writing cleans the list as reading does: 0 and 10 go, the second 3 goes, and the order of
    // the rest is kept.
    EXPECT_EQ(Rules::encodePattern({0, 3, 3, 10, 2}), txt("3-2"));
    EXPECT_EQ(Rules::encodePattern({}), QString());
    EXPECT_EQ(Rules::decodePattern(Rules::encodePattern({7, 4, 1, 2})), (QList<int>{7, 4, 1, 2}));
}

TEST(JobCardCredentialRulesTest, APatternNeedsFourPointsOrNone)
{
    const QString tooShort = txt("Pattern must contain at least 4 points.");
    struct Case {
        QList<int> points;
        bool refused;
    };
    // The count is taken after cleaning. {1, 2, 3, 2} has three points left and is refused,
    // whereas {0, 10} has none left and is accepted as no pattern at all.
    const Case cases[] = {
        {{}, false},
        {{5}, true},
        {{1, 2, 3}, true},
        {{1, 2, 3, 2}, true},     // a repeat is not a new point
        {{0, 1, 2, 10, 3}, true}, // 0 and 10 are dropped first
        {{1, 2, 3, 6}, false},
        {{0, 10}, false},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1}, false},
    };
    for (const Case &c : cases) {
        const std::optional<QString> error = Rules::patternError(c.points);
        EXPECT_EQ(error.has_value(), c.refused) << c.points.size();
        // A failed expectation does not stop the test, so the guard prevents reading an optional
        // without a value.
        if (error) {
            EXPECT_EQ(*error, tooShort);
        }
    }
    EXPECT_EQ(Rules::normalizePattern({3, 0, 3, 10, 1, -1, 9}), (QList<int>{3, 1, 9}));
}

TEST(JobCardCredentialRulesTest, ARecordIsEmptyOnlyWithoutAnyValue)
{
    ServiceJobCardCredential details;
    EXPECT_TRUE(details.isEmpty());
    // One point makes the record non-empty even though a pattern that short would be refused.
    // Being empty and being valid are separate questions.
    details.pattern = {1};
    EXPECT_FALSE(details.isEmpty());
    // Clears the pattern so that the password alone decides the next check.
    details = {};
    // A single space counts as a value, so passwords are not trimmed here.
    details.password = txt(" ");
    EXPECT_FALSE(details.isEmpty());
}

} // namespace
} // namespace erp
