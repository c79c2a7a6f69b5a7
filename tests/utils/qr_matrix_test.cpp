/*
 * Checks QrMatrix::encode() from the outside: the version it picks for a given length, the matrix
 * size that follows, and the finder patterns by reading single modules with dark(). Equal input
 * must give an equal matrix.
 */
#include "utils/erp_error.h"
#include "utils/qr_matrix.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// Byte-mode capacities at level M: version 1 holds 14 bytes, 2 holds 26,
// 3 holds 42, 6 holds 106, 7 holds 122 and 40 holds 2331.
TEST(QrMatrixTest, TheSmallestVersionAtLevelMHoldsTheText)
{
    struct Case {
        int bytes;
        int version;
    };
    // Lengths come in pairs around a capacity: 14 bytes still fit version 1 and 15 need version 2.
    const Case cases[] = {{1, 1},  {14, 1},  {15, 2},  {26, 2},  {27, 3},
                          {42, 3}, {106, 6}, {107, 7}, {122, 7}, {2331, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        const QrMatrix matrix = QrMatrix::encode(QByteArray(c.bytes, 'x'));
        EXPECT_EQ(matrix.version(), c.version);
        // Each version adds four modules a side, from 21 at version 1 to 177 at version 40.
        EXPECT_EQ(matrix.size(), 17 + 4 * c.version);
    }
    EXPECT_THROW(QrMatrix::encode(QByteArray(2332, 'x')), ArgumentError);
}

TEST(QrMatrixTest, TheFinderPatternsSitInThreeCorners)
{
    const QrMatrix matrix = QrMatrix::encode(QByteArrayLiteral("https://erp.example.in/mobile-pair"));
    const int last = matrix.size() - 1;
    // Each finder is a dark 7 x 7 ring around a light ring and a dark 3 x 3 centre.
    const auto finderAt = [&](int top, int left) {
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 7; ++c) {
                // Distance to the nearest edge of the 7 x 7 square: 0 is the outer ring, 1 the
                // light ring, 2 and 3 the centre, so only 1 must be light.
                const int ring = std::min(std::min(r, c), std::min(6 - r, 6 - c));
                if (matrix.dark(top + r, left + c) != (ring != 1))
                    return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(finderAt(0, 0));
    EXPECT_TRUE(finderAt(0, last - 6));
    EXPECT_TRUE(finderAt(last - 6, 0));
    EXPECT_FALSE(finderAt(last - 6, last - 6));
    EXPECT_EQ(matrix, QrMatrix::encode(QByteArrayLiteral("https://erp.example.in/mobile-pair")));
    EXPECT_FALSE(matrix == QrMatrix::encode(QByteArrayLiteral("https://erp.example.in/mobile-paiR")));
}

} // namespace
} // namespace erp
