// The plain-text reading of stored dates against the lenient date rule it
// stands in for: where it answers a day, the rule reads that same day.
#include "models/reports/report_day_text.h"
#include "models/reports/report_row_rules.h"
#include "utils/app_date.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

TEST(ReportDayTextTest, PlainDatesReadAsTheLenientRuleReadsThem)
{
    struct Case {
        const char *text;
        // The plain form, read by its first ten characters.
        bool plain;
    };
    const Case cases[] = {
        {"2025-03-12", true},
        {"2025-03-12 09:30", true},
        {"2025-03-12T23:59", true},
        {"2025-03-12T23:59:59", true},
        {"2025-03-12 00:00:00.123", true},
        {"2025-03-12T10:11:12.123456", true},
        {"2024-02-29", true},
        {"2000-02-29", true},
        {"1900-02-29", false},
        {"2025-02-29", false},
        {"2025-04-31", false},
        {"2025-13-01", false},
        {"2025-00-10", false},
        {"2025-03-00", false},
        {"0999-03-12", false},
        {"2025-03-12 24:00", false},
        {"2025-03-12 23:60", false},
        {"2025-03-12 12:00:60", false},
        {"2025-03-12T10:11:12Z", false},
        {"2025-03-12T10:11:12+05:30", false},
        {"2025-03-12T10:11:12.12", false},
        {" 2025-03-12", false},
        {"2025-03-12 ", false},
        {"2025/03/12", false},
        {"12/03/2025", false},
        {"20250312", false},
        {"2025-3-12", false},
        {"not a date", false},
        {"", false},
    };
    for (const Case &c : cases) {
        const QByteArray bytes(c.text);
        const std::optional<QDate> plain = ReportDayText::plain(bytes);
        EXPECT_EQ(plain.has_value(), c.plain) << c.text;
        EXPECT_EQ(ReportDayText::isPlain(bytes), c.plain) << c.text;
        if (plain) {
            EXPECT_EQ(ReportRowRules::day(QString::fromUtf8(bytes)), plain) << c.text;
            // The rule reads the plain form this way itself: the lenient
            // reader it stands in for reads the same day.
            const std::optional<QDateTime> lenient = AppDate::parse(QString::fromUtf8(bytes));
            ASSERT_TRUE(lenient.has_value()) << c.text;
            EXPECT_EQ(lenient->date(), *plain) << c.text;
        }
        // Any other text the rule leaves to the lenient reader.
        if (!plain) {
            const std::optional<QDateTime> lenient = AppDate::parse(QString::fromUtf8(bytes));
            EXPECT_EQ(ReportRowRules::day(QString::fromUtf8(bytes)),
                      lenient ? std::optional<QDate>(lenient->date()) : std::nullopt)
                << c.text;
        }
    }
}

} // namespace
} // namespace erp
