#pragma once

#include "support/rows.h"
#include "support/table_snapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace erp::test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Dates every store refuses: impossible days and months, a year past the
// range, SQL text in place of a date.
struct BadDate {
    const char *name;
    const char *text;
};
constexpr BadDate kBadDates[] = {
    {"30 February", "2026-02-30"},
    {"month 13", "2026-13-01"},
    {"year 9999", "9999-12-31"},
    {"year 1899", "1899-12-31"},
    {"SQL text", "2026-01-01'); DROP TABLE bills; --"},
};
// The ends of the range, accepted everywhere.
constexpr const char *kEdgeDates[] = {"1900-01-01", "2199-12-31"};

// The action fails with exactly this text (kind and sentence), and every
// table of the file is as it was before.
inline void expectRefusedUnchanged(const SqlReader &db, const std::function<void()> &action, const QString &text)
{
    const QString before = tableSnapshot(db);
    EXPECT_EQ(failureTextOf(action).toStdString(), text.toStdString());
    EXPECT_TRUE(tableSnapshot(db) == before) << "the file changed";
}

inline QString argumentText(const QString &sentence)
{
    return QStringLiteral("Invalid argument(s): ") + sentence;
}

} // namespace erp::test
