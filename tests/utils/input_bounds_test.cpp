/*
 * Pins which raw values InputBounds accepts as numbers, amounts, quantities, dates and times of
 * day. numberOf() turns a variant into an optional double and lets NaN and infinity through; the
 * amount and quantity predicates are what refuse them. The require functions take a map, a key and
 * a label, and throw an ArgumentError whose text starts from that label. Dates and times are
 * checked as text, against both their shape and the calendar or clock.
 */
#include "utils/erp_error.h"
#include "utils/input_bounds.h"

#include <gtest/gtest.h>

#include <limits>

namespace erp {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(InputBoundsTest, NumbersAreReadAsTheStoresReadThem)
{
    // An invalid variant, a typed null, blank text and words all read as no number, which differs
    // from reading as 0. Text is trimmed first, so " 12.5 " gives 12.5.
    const struct {
        const char *name;
        QVariant value;
        std::optional<double> number;
    } cases[] = {
        {"missing", QVariant(), std::nullopt},
        {"null", QVariant(QMetaType(QMetaType::Double)), std::nullopt},
        {"blank text", QStringLiteral("  "), std::nullopt},
        {"words", QStringLiteral("twelve"), std::nullopt},
        {"text", QStringLiteral(" 12.5 "), 12.5},
        {"integer", qint64(7), 7.0},
        {"text inf", QStringLiteral("-inf"), -kInfinity},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InputBounds::numberOf(c.value), c.number);
    }
    // NaN compares unequal even to itself, so these two cases cannot sit in the table above, which
    // uses EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*InputBounds::numberOf(kNaN)));
    EXPECT_TRUE(std::isnan(*InputBounds::numberOf(QStringLiteral("nan"))));
}

TEST(InputBoundsTest, AmountsAndQuantities)
{
    EXPECT_TRUE(InputBounds::isAmount(-50.0));
    EXPECT_FALSE(InputBounds::isAmount(kNaN));
    EXPECT_FALSE(InputBounds::isAmount(-kInfinity));
    EXPECT_TRUE(InputBounds::isNonNegativeAmount(0.0));
    EXPECT_FALSE(InputBounds::isNonNegativeAmount(-0.01));
    EXPECT_FALSE(InputBounds::isNonNegativeAmount(kInfinity));
    // The upper limit is inclusive: 1,000,000,000 passes and half a unit more does not.
    EXPECT_TRUE(InputBounds::isQuantity(1000000000.0));
    EXPECT_FALSE(InputBounds::isQuantity(1000000000.5));
    EXPECT_FALSE(InputBounds::isQuantity(1e15));
    EXPECT_FALSE(InputBounds::isQuantity(kNaN));

    // The message is part of what is checked, so the exception is caught by hand; without the
    // ADD_FAILURE a call that does not throw would pass unnoticed.
    try {
        InputBounds::requireQuantity(QVariantMap{{QStringLiteral("quantity"), 1e15}}, QStringLiteral("quantity"),
                                     QStringLiteral("Line quantity"));
        ADD_FAILURE() << "1e15 passed";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.toString(),
                  QStringLiteral("Invalid argument(s): Line quantity cannot be more than 1,000,000,000."));
    }
    // A value that means nothing to the store passes.
    EXPECT_NO_THROW(InputBounds::requireAmount(QVariantMap{{QStringLiteral("total"), QStringLiteral("")}},
                                               QStringLiteral("total"), QStringLiteral("Total")));
}

TEST(InputBoundsTest, DatesAreRealCalendarDaysInTheRange)
{
    // The range includes both of its end days, 1900-01-01 and 2199-12-31. 29 February passes in
    // 2028, a leap year, and fails in 2027.
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"1900-01-01", true},  {"2199-12-31", true},  {"2026-04-01T10:15:30.250", true},
        {"2028-02-29", true},  {"1899-12-31", false}, {"2200-01-01", false},
        {"9999-12-31", false}, {"0001-01-01", false}, {"2026-02-30", false},
        {"2027-02-29", false}, {"2026-13-01", false}, {"2026-00-10", false},
        {"", false},           {"yesterday", false},  {"2026-01-01' OR '1'='1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(InputBounds::dateOf(QString::fromLatin1(c.text)).has_value(), c.valid);
    }
}

TEST(InputBoundsTest, TimesAreRealTimesOfDay)
{
    // With AM or PM the hour must fit a 12-hour clock, so "13:00 PM" and "0:30 AM" fail although
    // 13:00 and 0:30 exist on a 24-hour one.
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"00:00", true},     {"23:59", true},    {"9:05", true},   {"23:59:59", true}, {"5:30 PM", true},
        {"12:00 am", true},  {"25:99", false},   {"24:00", false}, {"12:60", false},   {"23:59:60", false},
        {"13:00 PM", false}, {"0:30 AM", false}, {"1730", false},  {"", false},        {"17:00' --", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(InputBounds::isTimeOfDay(QString::fromLatin1(c.text)), c.valid);
    }
}

} // namespace
} // namespace erp
