#include "models/gst/gstin_check.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

struct CheckCase {
    const char *gstin;
    char check; // the check character the first 14 give
    bool matches;
};

// Five GSTINs as registered (their last character is their check), then five
// of them with one character changed, as a slip of the finger makes them.
const CheckCase kCases[] = {
    {"27AAPFU0939F1ZV", 'V', true},  {"07AAGFF2194N1Z1", '1', true},  {"29AAGCB7383J1Z4", '4', true},
    {"24AAACC1206D1ZM", 'M', true},  {"29AABCK5678D1ZB", 'B', true},  {"27AAPFU0939F1ZW", 'V', false},
    {"07AAGFF2195N1Z1", '0', false}, {"29AAGCD7383J1Z4", '2', false}, {"34AAACC1206D1ZM", 'L', false},
    {"29AABCK5679D1ZB", 'A', false},
};

TEST(GstinCheckTest, CheckCharacterOfRealShapedGstins)
{
    for (const CheckCase &c : kCases) {
        const QString gstin = QString::fromLatin1(c.gstin);
        EXPECT_EQ(GstinCheck::checkCharacter(gstin), QLatin1Char(c.check)) << c.gstin;
        EXPECT_EQ(GstinCheck::checkCharacterMatches(gstin), c.matches) << c.gstin;
        EXPECT_EQ(GstinCheck::warning(gstin).isEmpty(), c.matches) << c.gstin;
        // Typed in lower case with spaces around, it is the same GSTIN.
        EXPECT_EQ(GstinCheck::checkCharacterMatches(QStringLiteral("  ") + gstin.toLower() + QStringLiteral(" ")),
                  c.matches)
            << c.gstin;
    }
}

TEST(GstinCheckTest, WarningNamesTheExpectedAndTheTypedCharacter)
{
    EXPECT_EQ(GstinCheck::warning(QStringLiteral("27AAPFU0939F1ZW")),
              QStringLiteral("The check character of this GSTIN should be V, not W."));
}

TEST(GstinCheckTest, NoWarningWithoutFifteenCharactersToCheck)
{
    for (const char *text : {"", "27AAPFU0939F1Z", "27AAPFU0939F1ZVV", "27AAPFU-939F1ZV"}) {
        EXPECT_TRUE(GstinCheck::warning(QString::fromLatin1(text)).isEmpty()) << text;
        EXPECT_FALSE(GstinCheck::checkCharacterMatches(QString::fromLatin1(text))) << text;
    }
    EXPECT_TRUE(GstinCheck::checkCharacter(QStringLiteral("27AAPFU-939F1ZV")).isNull());
}

} // namespace
} // namespace erp
