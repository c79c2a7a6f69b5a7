#include "utils/money.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(Money::fromPaise(-13), -0.13);
}

} // namespace
} // namespace erp
