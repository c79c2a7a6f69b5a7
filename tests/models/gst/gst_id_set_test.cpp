/*
 * Holds GstIdSet against a QSet built from the same list, comparing their size and their answer
 * for ids that are held, missing or at the ends of qint64.
 */
#include "models/gst/gst_id_set.h"

#include <gtest/gtest.h>

#include <limits>

namespace erp {
namespace {

TEST(GstIdSetTest, HoldsWhatASetOfTheSameIdsHolds)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    struct Case {
        const char *name;
        QList<qint64> ids;
        QList<qint64> asked;
    };
    // The asked ids include gaps next to held ones, such as 13 and 14 between 12 and 15.
    const QList<Case> cases = {
        {"none", {}, {0, 1, -1}},
        {"close, repeated, unordered", {12, 10, 12, 15, 11}, {9, 10, 11, 12, 13, 14, 15, 16, 0, kMax, kMin}},
        {"below one", {-3, 0, 2}, {-4, -3, -2, 0, 1, 2, 3}},
        {"spread wide", {1, qint64(1) << 40, 7}, {1, 2, 7, qint64(1) << 40, (qint64(1) << 40) + 1}},
        {"both ends", {kMin, kMax, 0}, {kMin, kMin + 1, kMax, kMax - 1, 0, 1}},
    };
    for (const Case &c : cases) {
        const GstIdSet set(c.ids);
        const QSet<qint64> plain(c.ids.cbegin(), c.ids.cend());
        // QSet drops repeats, so 12, 10, 12, 15, 11 must count as 4 ids, not 5.
        EXPECT_EQ(set.size(), plain.size()) << c.name;
        for (const qint64 id : c.asked)
            EXPECT_EQ(set.contains(id), plain.contains(id)) << c.name << " id " << id;
    }
}

} // namespace
} // namespace erp
