/*
 * Checks the conversion of UTF-16 arguments to UTF-8, first string by string through a table and
 * then for a whole argument list. Two rules run through the cases: a string that is not valid
 * UTF-16 becomes empty as a whole, and a long string is cut before it is judged.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace erp {
namespace {

struct ConversionCase {
    const char *name;
    std::u16string utf16;
    std::string utf8;
};

// GoogleTest finds this through the argument's namespace and prints the case's name instead of the
// raw object.
void PrintTo(const ConversionCase &value, std::ostream *out)
{
    *out << value.name;
}

// The case's name with "_" for spaces, as a test name allows.
std::string caseName(const ::testing::TestParamInfo<ConversionCase> &info)
{
    // Only spaces are replaced, so case names must otherwise keep to letters, digits and
    // underscores, and must stay unique.
    std::string name = info.param.name;
    for (char &c : name) {
        if (c == ' ')
            c = '_';
    }
    return name;
}

class WideToUtf8Table : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(WideToUtf8Table, ConvertsOrGivesEmptyText)
{
    // Passed as a bare pointer without a length, so a NUL inside the text ends it: "ab", NUL, "cd"
    // gives "ab".
    EXPECT_EQ(CommandLine::wideToUtf8(GetParam().utf16.c_str()), GetParam().utf8);
}

std::u16string repeated(char16_t unit, std::size_t count)
{
    return std::u16string(count, unit);
}

const std::size_t kMax = CommandLine::kMaxArgumentUnits;

// U+1F600 is the pair D83D DE00; the unpaired cases use one half alone, and the reversed case
// swaps them. At the limit, kMax - 2 units plus the pair fill exactly kMax and all survive, while
// kMax - 1 units leave room for the high half only. The "b" after the four-byte form is a separate
// literal because a hex escape would swallow it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, WideToUtf8Table,
    ::testing::Values(
        ConversionCase{"ascii", u"--profile", "--profile"}, ConversionCase{"empty", u"", ""},
        ConversionCase{"space kept", u"C:\\My Files\\a b.txt", "C:\\My Files\\a b.txt"},
        ConversionCase{"two and three byte forms", u"\u00e9\u0b95\u20b9", "\xc3\xa9\xe0\xae\x95\xe2\x82\xb9"},
        ConversionCase{"surrogate pair", u"a\U0001F600b",
                       "a\xf0\x9f\x98\x80"
                       "b"},
        ConversionCase{"highest code point", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
        ConversionCase{"unpaired high surrogate", std::u16string(u"ab") + char16_t(0xD83D) + u"c", ""},
        ConversionCase{"unpaired high surrogate at the end", std::u16string(u"ab") + char16_t(0xD83D), ""},
        ConversionCase{"unpaired low surrogate", std::u16string(u"a") + char16_t(0xDE00), ""},
        ConversionCase{"reversed pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, ""},
        ConversionCase{"stops at the first NUL", std::u16string(u"ab\0cd", 5), "ab"},
        ConversionCase{"longest argument kept whole", repeated(u'x', kMax), std::string(kMax, 'x')},
        ConversionCase{"longer argument cut", repeated(u'x', kMax + 10), std::string(kMax, 'x')},
        // The cut can split a pair; what is left is not valid UTF-16.
        ConversionCase{"cut through a surrogate pair", repeated(u'x', kMax - 1) + u"\U0001F600", ""},
        ConversionCase{"pair ending at the limit", repeated(u'x', kMax - 2) + u"\U0001F600",
                       std::string(kMax - 2, 'x') + "\xf0\x9f\x98\x80"},
        // Only the first 32767 units are looked at.
        ConversionCase{"invalid unit past the cut", repeated(u'x', kMax) + char16_t(0xDE00), std::string(kMax, 'x')}),
    caseName);

TEST(WideToUtf8, NoTextGivesEmptyText)
{
    EXPECT_EQ(CommandLine::wideToUtf8(nullptr), std::string());
}

TEST(CommandLineArgumentsUtf8, SkipsTheProgramAndKeepsEveryArgumentInItsPlace)
{
    EXPECT_TRUE(CommandLine::commandLineArgumentsUtf8({}).empty());
    EXPECT_TRUE(CommandLine::commandLineArgumentsUtf8({u"C:\\ERP\\brivane_erp_ostrel_server.exe"}).empty());

    // Five arguments follow the program name and five must come back: the broken one turns into
    // empty text instead of dropping out, so "last arg" stays at index 4.
    const std::vector<std::u16string> argv{
        u"erp.exe", u"first", std::u16string(u"bad") + char16_t(0xDC00), u"", u"\u0ba4\u0bae\u0bbf\u0bb4\u0bcd",
        u"last arg"};
    const std::vector<std::string> expected{"first", "", "",
                                            "\xe0\xae\xa4\xe0\xae\xae\xe0\xae\xbf\xe0\xae\xb4\xe0\xaf\x8d", "last arg"};
    EXPECT_EQ(CommandLine::commandLineArgumentsUtf8(argv), expected);
}

} // namespace
} // namespace erp
