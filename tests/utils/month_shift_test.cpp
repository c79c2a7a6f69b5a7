/*
 * Checks month arithmetic that keeps the day where the target month has it and otherwise falls
 * back to that month's last day, along with the zero-padded date text.
 */
#include "utils/month_shift.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

TEST(MonthShiftTest, StepsCalendarMonthsClampingTheDay)
{
    struct Case {
        QDate from;
        int months;
        QDate expected;
    };
    // Steps may cross several years: 17 months back from May 2026 is 12 to May 2025, then 5 more
    // to December 2024.
    const Case cases[] = {
        {QDate(2026, 1, 31), 1, QDate(2026, 2, 28)},   {QDate(2028, 1, 31), 1, QDate(2028, 2, 29)},
        {QDate(2026, 2, 28), 1, QDate(2026, 3, 28)}, // the clamp's drift is kept
        {QDate(2026, 3, 31), -1, QDate(2026, 2, 28)},  {QDate(2026, 12, 15), 1, QDate(2027, 1, 15)},
        {QDate(2026, 1, 15), -1, QDate(2025, 12, 15)}, {QDate(2026, 5, 10), -17, QDate(2024, 12, 10)},
        {QDate(2026, 5, 10), 0, QDate(2026, 5, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " " + std::to_string(c.months));
        EXPECT_EQ(MonthShift::shift(c.from, c.months), c.expected);
    }
    // An invalid date stays invalid instead of turning into some real day.
    EXPECT_FALSE(MonthShift::shift(QDate(), 1).isValid());
}

TEST(MonthShiftTest, DateOnlyPadsYearMonthAndDay)
{
    EXPECT_EQ(MonthShift::dateOnly(QDate(2026, 3, 5)), QStringLiteral("2026-03-05"));
    EXPECT_EQ(MonthShift::dateOnly(QDate(987, 11, 25)), QStringLiteral("0987-11-25"));
}

} // namespace
} // namespace erp
