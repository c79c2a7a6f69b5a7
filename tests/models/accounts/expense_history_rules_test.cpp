/*
 * Feeds literal values to the expense history helpers and compares exact results, covering stored
 * dates, the two ends of a custom range, the filter label and the texts of a row. No state passes
 * between the tests, so they can run in any order. Each date goes through two readers, storedDay
 * and dayOf, and a form that one accepts and the other refuses fails here.
 */
#include "models/accounts/expense_history_rules.h"

#include <gtest/gtest.h>

using namespace erp;

namespace {

using Rules = ExpenseHistoryRules;

TEST(ExpenseHistoryRulesTest, StoredDayReadsEveryDateFormTheLenientRuleReads)
{
    const struct {
        const char *stored;
        const char *day; // empty: no date
    } cases[] = {
        {"2026-03-05", "2026-03-05"},
        {"2026-02-30", ""},
        {"05-03-2026", "2026-03-05"},
        {"5/3/2026", "2026-03-05"},
        {"2026-03-05T23:10:00", "2026-03-05"},
        {"not a date", ""},
        {"", ""},
        {"-", ""},
        {"2026-13-01", ""},
        {" 2026-03-05 ", "2026-03-05"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const std::optional<QByteArray> day = Rules::storedDay(QByteArrayView(c.stored));
        const std::optional<QDate> parsed = Rules::dayOf(QString::fromLatin1(c.stored));
        // Both checks turn a missing value into an empty array, so no date matches the empty text
        // in the table. An impossible day such as 2026-02-30 must give no date, not roll over to 2
        // March.
        EXPECT_EQ(day.value_or(QByteArray()), QByteArray(c.day));
        // The quick path gives what the full reading gives.
        EXPECT_EQ(parsed ? parsed->toString(Qt::ISODate).toLatin1() : QByteArray(), QByteArray(c.day));
    }
}

TEST(ExpenseHistoryRulesTest, PickingOneCustomEndMovesTheOtherOnlyWhenReversed)
{
    const QDate from(2026, 3, 5);
    const QDate to(2026, 3, 10);
    // The end just picked wins. A start of 15 March lies past the old end of 10 March, so both
    // ends become 15 March. The last argument is true for the start and false for the end.
    EXPECT_EQ(Rules::pickCustomDate(from, to, QDate(2026, 3, 15), true),
              std::pair(QDate(2026, 3, 15), QDate(2026, 3, 15)));
    EXPECT_EQ(Rules::pickCustomDate(from, to, QDate(2026, 3, 7), true), std::pair(QDate(2026, 3, 7), to));
    EXPECT_EQ(Rules::pickCustomDate(from, to, QDate(2026, 3, 1), false),
              std::pair(QDate(2026, 3, 1), QDate(2026, 3, 1)));
    EXPECT_EQ(Rules::pickCustomDate(from, to, QDate(2026, 3, 8), false), std::pair(from, QDate(2026, 3, 8)));
}

TEST(ExpenseHistoryRulesTest, FilterLabelNamesEachChosenFilter)
{
    ExpenseHistoryFilter filter;
    filter.branch = QStringLiteral("All Branches");
    // Only the branch is set so far, so the period and category shown here come from the filter's
    // defaults.
    EXPECT_EQ(Rules::filterLabel(filter),
              QStringLiteral("Branch: All Branches  \u2022  Period: Month  \u2022  Category: All Categories"));
    filter.period = QStringLiteral("Custom");
    filter.from = QDate(2026, 3, 5);
    filter.to = QDate(2026, 3, 10);
    filter.showCancelled = true;
    filter.category = QStringLiteral("Food");
    EXPECT_EQ(Rules::filterLabel(filter),
              QStringLiteral("Branch: All Branches  \u2022  Period: Custom  \u2022  Category: Food  \u2022  From "
                             "05-03-2026 to 10-03-2026  \u2022  Cancelled shown"));
}

TEST(ExpenseHistoryRulesTest, RowTextsLeaveOutBlankParts)
{
    const QVariantMap row = {{QStringLiteral("expense_date"), QStringLiteral("bad")},
                             {QStringLiteral("branch"), QStringLiteral(" ")},
                             {QStringLiteral("payment_mode"), QStringLiteral("UPI")},
                             {QStringLiteral("description"), QStringLiteral("Cab")}};
    // The row has no category, and the title says Other in its place.
    EXPECT_EQ(Rules::rowTitle(row), QStringLiteral("Other \u2022 Cab"));
    EXPECT_EQ(Rules::rowDetails(row), QStringLiteral("- \u2022 UPI"));
    // A row without an expense_status counts as not cancelled.
    EXPECT_FALSE(Rules::isCancelled(row));
    EXPECT_TRUE(Rules::isCancelled({{QStringLiteral("expense_status"), QStringLiteral("Cancelled")}}));
}

} // namespace
