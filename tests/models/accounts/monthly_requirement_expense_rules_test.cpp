/*
 * Checks how free-text expense categories are sorted into the rent, electricity, mobile and
 * internet buckets. The table sends each spelling through the bucket lookup, the tracked check and
 * the label lookup, so the three answers must agree. Further tests cover a null category and the
 * normal form itself.
 */
#include "models/accounts/monthly_requirement_expense_rules.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using Bucket = MonthlyRequirementExpenseBucket;

TEST(MonthlyRequirementExpenseRulesTest, CategoriesMapToTheirBucketTolerantOfSpellingNoise)
{
    struct Case {
        const char *category;
        std::optional<Bucket> bucket;
        const char *label;
    };
    // The whole normal form has to match, not a part of it. Shop Rent becomes SHOPRENT and is
    // rent, but Rent Shop and Rent Advance contain the same word and get no bucket. An expense
    // without a bucket is not tracked.
    const Case cases[] = {
        {"Shop Rent", Bucket::rent, "Rent"},
        {"shop-rent", Bucket::rent, "Rent"},
        {" SHOP RENT ", Bucket::rent, "Rent"},
        {"House Rent", Bucket::rent, "Rent"},
        {"Rent Advance", std::nullopt, nullptr},
        {"Rent Shop", std::nullopt, nullptr},
        {"EB Bill", Bucket::ebBill, "EB Bill"},
        {"E.B.", Bucket::ebBill, "EB Bill"},
        {"eb", Bucket::ebBill, "EB Bill"},
        {"e.b. bill", Bucket::ebBill, "EB Bill"},
        {"Electricity", Bucket::ebBill, "EB Bill"},
        {"Current Bill", Bucket::ebBill, "EB Bill"},
        {"TNEB", Bucket::ebBill, "EB Bill"},
        {"Wi-Fi", Bucket::internetBill, "Internet Bill"},
        {"WiFi Bill", Bucket::internetBill, "Internet Bill"},
        {"Broadband", Bucket::internetBill, "Internet Bill"},
        {"Mobile Phone Bill", Bucket::mobileBill, "Mobile Bill"},
        {"phone", Bucket::mobileBill, "Mobile Bill"},
        {"Mobile Recharge", std::nullopt, nullptr},
        // Letters of other scripts drop out of the normal form.
        {"Rent வாடகை", Bucket::rent, "Rent"},
        {"வாடகை", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
        {"  -  ", std::nullopt, nullptr},
    };
    for (const Case &c : cases) {
        // The table holds Tamil text, so the bytes must be decoded as UTF-8.
        const QString category = QString::fromUtf8(c.category);
        EXPECT_EQ(MonthlyRequirementExpenseRules::bucketForCategory(category), c.bucket) << c.category;
        EXPECT_EQ(MonthlyRequirementExpenseRules::isTrackedCategory(category), c.bucket.has_value()) << c.category;
        const std::optional<QString> label = MonthlyRequirementExpenseRules::requirementLabelForCategory(category);
        // A null label means no label is expected, and it must not reach fromUtf8 as if it were a
        // text to compare.
        if (c.label)
            EXPECT_EQ(label, std::optional<QString>(QString::fromUtf8(c.label))) << c.category;
        else
            EXPECT_FALSE(label.has_value()) << c.category;
    }
}

TEST(MonthlyRequirementExpenseRulesTest, MissingCategoryHasNoBucket)
{
    // A null string behaves like the empty and dash-only texts in the table: no bucket and no
    // error.
    EXPECT_FALSE(MonthlyRequirementExpenseRules::bucketForCategory(QString()).has_value());
    EXPECT_FALSE(MonthlyRequirementExpenseRules::isTrackedCategory(QString()));
    EXPECT_FALSE(MonthlyRequirementExpenseRules::requirementLabelForCategory(QString()).has_value());
}

TEST(MonthlyRequirementExpenseRulesTest, NormalizeKeepsOnlyAsciiLettersAndDigits)
{
    EXPECT_EQ(MonthlyRequirementExpenseRules::normalize(QStringLiteral(" e.b. bill ")), QStringLiteral("EBBILL"));
    EXPECT_EQ(MonthlyRequirementExpenseRules::normalize(QStringLiteral("Wi-Fi 2")), QStringLiteral("WIFI2"));
    // An accented letter is dropped, not replaced by its plain form, so the result is CAF and not
    // CAFE.
    EXPECT_EQ(MonthlyRequirementExpenseRules::normalize(QString::fromUtf8("Café")), QStringLiteral("CAF"));
    EXPECT_EQ(MonthlyRequirementExpenseRules::normalize(QString()), QString());
}

} // namespace
} // namespace erp
