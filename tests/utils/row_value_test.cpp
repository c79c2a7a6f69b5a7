/*
 * Checks how RowValue reads named columns of a QVariantMap as text, trimmed text, integer and
 * real, and how a caller's fallback replaces a column that holds nothing. The first two tests read
 * the same constant row, so editing one of its entries can change what both expect. The last test
 * covers taking the first row of a result list.
 */
#include "utils/row_value.h"

#include "support/rows.h"

#include <gtest/gtest.h>

#include <limits>

namespace erp {
namespace {

using test::row;
using test::text;

// One row holding every storage class a column can come back with.
const QVariantMap kRow = row({
    {"whole", 42},
    {"real", 2.75},
    {"numeric_text", text(" 12.5 ")},
    {"whole_text", text("7")},
    {"word", text("  Head Office ")},
    {"empty", text("")},
    {"null", QVariant()},
    {"null_text", QVariant(QMetaType::fromType<QString>())},
});

TEST(RowValueTest, ReadsEachStorageClassLeniently)
{
    struct Case {
        const char *key;
        bool present;
        const char *text;
        const char *trimmed;
        qint64 integer;
        double real;
    };
    // Numeric text is read through its spaces and cut to a whole number for integer, so " 12.5 "
    // gives 12 and 12.5, while a word gives 0. Empty text counts as present; a null, a null string
    // and an absent key do not.
    const Case cases[] = {
        {"whole", true, "42", "42", 42, 42.0},
        {"real", true, "2.75", "2.75", 2, 2.75},
        {"numeric_text", true, " 12.5 ", "12.5", 12, 12.5},
        {"whole_text", true, "7", "7", 7, 7.0},
        {"word", true, "  Head Office ", "Head Office", 0, 0.0},
        {"empty", true, "", "", 0, 0.0},
        {"null", false, "", "", 0, 0.0},
        {"null_text", false, "", "", 0, 0.0},
        {"missing", false, "", "", 0, 0.0},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(RowValue::isPresent(kRow, key), c.present);
        EXPECT_EQ(RowValue::text(kRow, key), QString::fromUtf8(c.text));
        EXPECT_EQ(RowValue::trimmedText(kRow, key), QString::fromUtf8(c.trimmed));
        EXPECT_EQ(RowValue::integer(kRow, key), c.integer);
        EXPECT_DOUBLE_EQ(RowValue::real(kRow, key), c.real);
    }
}

TEST(RowValueTest, FallbackStandsInOnlyForMissingOrNull)
{
    const QString fallback = QStringLiteral("Cash");
    EXPECT_EQ(RowValue::text(kRow, QStringLiteral("missing"), fallback), fallback);
    EXPECT_EQ(RowValue::text(kRow, QStringLiteral("null"), fallback), fallback);
    // Empty text is a stored value, so "Cash" must not replace it.
    EXPECT_EQ(RowValue::text(kRow, QStringLiteral("empty"), fallback), QString());
    EXPECT_EQ(RowValue::text(kRow, QStringLiteral("word"), fallback), QStringLiteral("  Head Office "));
}

TEST(RowValueTest, FirstRowOfAResult)
{
    EXPECT_FALSE(RowValue::first({}).has_value());
    const QList<QVariantMap> rows{row({{"id", 3}}), row({{"id", 4}})};
    const std::optional<QVariantMap> first = RowValue::first(rows);
    // Stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(RowValue::integer(*first, QStringLiteral("id")), 3);
}

} // namespace
} // namespace erp
