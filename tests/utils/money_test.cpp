#include "utils/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace erp {
namespace {

TEST(MoneyTest, RupeesToPaiseAndBack)
{
    struct Case {
        double rupees;
        qint64 paise;
    };
    const Case cases[] = {
        {0.0, 0},
        {0.1, 10},
        {0.7, 70},
        {1234.56, 123456},
        // Half a paisa rounds away from zero.
        {0.125, 13},
        {-0.125, -13},
        {-2.5, -250},
        // What cannot be an amount counts as nothing.
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1.0e300, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rupees);
        EXPECT_EQ(Money::toPaise(c.rupees), c.paise);
    }
    EXPECT_EQ(Money::fromPaise(123456), 1234.56);
    // Paise rounding reads the decimal that was meant: 1234.565 is held a hair
    // below the half, and a sum that comes out as -0 is plain 0.
    const struct {
        double rupees;
        double rounded;
    } rounding[] = {{1234.565, 1234.57}, {-1234.565, -1234.57}, {1.005, 1.01}, {2.675, 2.68},
                    {0.124999, 0.12},    {-0.001, 0.0},         {-0.0, 0.0},   {99999999.994, 99999999.99}};
    for (const auto &c : rounding) {
        SCOPED_TRACE(c.rupees);
        EXPECT_DOUBLE_EQ(Money::roundPaise(c.rupees), c.rounded);
        EXPECT_FALSE(std::signbit(Money::roundPaise(c.rupees)) && c.rounded == 0.0);
    }
    EXPECT_EQ(Money::fromPaise(-13), -0.13);
}

} // namespace
} // namespace erp
