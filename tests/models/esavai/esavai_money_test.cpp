#include "models/esavai/esavai_money.h"

#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace erp;

namespace {

TEST(EsavaiMoneyTest, ScalesByTheDecimalTextRoundingHalfUp)
{
    struct Case {
        double value;
        int decimals;
        qint64 expected;
    };
    const Case cases[] = {
        {0.285, 2, 29},  // the text reads 0.285; value * 100 would round to 28
        {2.675, 2, 268}, // value * 100 would give 267
        {12.345, 2, 1235},
        {12.5, 2, 1250},
        {12.0, 3, 12000},
        {0.0, 2, 0},
        {1e-7, 2, 0},
        {0.005, 2, 1},
        {0.004, 2, 0},
        {100.005, 2, 10001},
        {1.5, 3, 1500},
        {0.35, 2, 35},
        {1e21, 0, -1},
        {92233720368547758.0, 2, -1},
        {9.2e16, 2, 9200000000000000000},
        {123456.789, 0, 123457},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        if (c.expected < 0) {
            try {
                EsavaiMoney::scaled(c.value, c.decimals);
                ADD_FAILURE() << "a count beyond 64 bits was answered";
            } catch (const StateError &error) {
                EXPECT_EQ(error.message(), QStringLiteral("Amount is too large"));
            }
            continue;
        }
        EXPECT_EQ(EsavaiMoney::scaled(c.value, c.decimals), c.expected);
    }
}

TEST(EsavaiMoneyTest, RefusesWhatIsNotAFiniteNonNegativeDecimal)
{
    struct Case {
        double value;
        QString message;
    };
    const Case cases[] = {
        {-0.01, QStringLiteral("Enter a finite non-negative amount")},
        {std::nan(""), QStringLiteral("Enter a finite non-negative amount")},
        {std::numeric_limits<double>::infinity(), QStringLiteral("Enter a finite non-negative amount")},
        {-std::numeric_limits<double>::infinity(), QStringLiteral("Enter a finite non-negative amount")},
        // Its text begins with a minus sign.
        {-0.0, QStringLiteral("Invalid decimal amount")},
    };
    for (const Case &c : cases) {
        try {
            EsavaiMoney::scaled(c.value, 2);
            ADD_FAILURE() << "accepted " << c.value;
        } catch (const StateError &error) {
            EXPECT_EQ(error.toString(), QStringLiteral("Bad state: ") + c.message);
        }
    }
}

} // namespace
