/*
 * Checks the rules that read follow-up dates, order follow-ups, filter leads by reminder and
 * decide whether a follow-up may still change its lead's reminder. Dates arrive as text in
 * day-first or ISO form: parseDate reports an unreadable one as an empty optional, while
 * requireDate throws, or returns the day-first form. The reminder filter receives its current day
 * as an argument, so the results do not depend on when the tests run. Rows are built in memory
 * with the shared row and text helpers.
 */
#include "models/crm/crm_followup_rules.h"
#include "support/rows.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace erp {
namespace {

using test::row;
using test::text;

TEST(CrmFollowupRulesTest, ParseDateReadsDayFirstAndIsoStarts)
{
    struct Case {
        QVariant value;
        QDate expected; // invalid: none
    };
    // Day-first text needs two digits for day and month, so 05-04-2025 is 5 April and 5-4-2025 is
    // refused. An ISO day may be followed by a time after T or a space, but that tail is checked
    // too: both a stray X and hour 25 reject the whole text. Days missing from the calendar, such
    // as 31 April or 29 February 2025, are refused rather than rolled over.
    const Case cases[] = {
        {text("05-04-2025"), QDate(2025, 4, 5)},
        {text("2025-04-05T10:30:00"), QDate(2025, 4, 5)},
        {text("2025-04-05"), QDate(2025, 4, 5)},
        {text("2025-04-05 10:30"), QDate(2025, 4, 5)},
        {text("  05-04-2025  "), QDate(2025, 4, 5)},
        // The written day counts, whatever the zone.
        {text("2025-04-05T23:30:00+05:30"), QDate(2025, 4, 5)},
        {text("2025-04-05T00:15:00Z"), QDate(2025, 4, 5)},
        {text("29-02-2024"), QDate(2024, 2, 29)},
        {text("5-4-2025"), QDate()},
        {text("31-04-2025"), QDate()},
        {text("29-02-2025"), QDate()},
        {text("2025-04-05X"), QDate()},
        {text("2025-04-05T25:00"), QDate()},
        {text("2025-02-30"), QDate()},
        {text("00-01-2025"), QDate()},
        {text("01-13-2025"), QDate()},
        {text("01-01-0000"), QDate()},
        {text("2025/04/05"), QDate()},
        {text("20250405"), QDate()},
        {text(""), QDate()},
        {QVariant(), QDate()},
    };
    for (const Case &c : cases) {
        const std::optional<QDate> parsed = CrmFollowupRules::parseDate(c.value);
        if (c.expected.isValid()) {
            // This has to be an ASSERT, because the next line dereferences the optional. A failure
            // here ends the test and skips the remaining cases.
            ASSERT_TRUE(parsed.has_value()) << c.value.toString().toStdString();
            EXPECT_EQ(*parsed, c.expected) << c.value.toString().toStdString();
        } else {
            EXPECT_FALSE(parsed.has_value()) << c.value.toString().toStdString();
        }
    }
}

TEST(CrmFollowupRulesTest, DateTextIsZeroPaddedDayFirst)
{
    // An ISO value comes back day first with its zeros kept, and a time part is dropped, so stored
    // dates share one form whichever way they were entered.
    EXPECT_EQ(CrmFollowupRules::requireDate(QStringLiteral("2025-04-05"), false), QStringLiteral("05-04-2025"));
    EXPECT_EQ(CrmFollowupRules::requireDate(QStringLiteral("2025-12-31T10:00:00"), false),
              QStringLiteral("31-12-2025"));
}

TEST(CrmFollowupRulesTest, RequireDateNormalisesOrFails)
{
    EXPECT_EQ(CrmFollowupRules::requireDate(QStringLiteral("2025-04-05")), QStringLiteral("05-04-2025"));
    EXPECT_EQ(CrmFollowupRules::requireDate(QStringLiteral(" 05-04-2025 ")), QStringLiteral("05-04-2025"));
    // The second argument lets a blank through, and text made only of spaces counts as blank. It
    // does not excuse unreadable text, as the last check of this test shows.
    const QString optionalBlank = CrmFollowupRules::requireDate(QStringLiteral("   "), true);
    EXPECT_TRUE(optionalBlank.isEmpty());
    // Written as an empty text, not as NULL, into NOT NULL DEFAULT '' columns.
    EXPECT_FALSE(optionalBlank.isNull());

    const char *refused[] = {"", "   ", "garbage", "31-04-2025"};
    for (const char *value : refused) {
        // The try block is used instead of EXPECT_THROW because the message matters as well as the
        // type. ADD_FAILURE records an accepted value without leaving the loop, so the other
        // values are still tried.
        try {
            CrmFollowupRules::requireDate(QString::fromUtf8(value));
            ADD_FAILURE() << "accepted " << value;
        } catch (const FormatError &error) {
            EXPECT_EQ(error.toString(), QStringLiteral("FormatException: Please select a valid follow-up date."));
        }
    }
    EXPECT_THROW(CrmFollowupRules::requireDate(QStringLiteral("garbage"), true), FormatError);
}

TEST(CrmFollowupRulesTest, IsOpenLeadIgnoresCaseAndBlanks)
{
    // A lead without a status counts as open. Just the whole words Won and Lost close it, after
    // trimming and ignoring case, so "Won?" remains open.
    EXPECT_TRUE(CrmFollowupRules::isOpenLead(QVariantMap()));
    EXPECT_TRUE(CrmFollowupRules::isOpenLead(row({{"status", text("New")}})));
    EXPECT_TRUE(CrmFollowupRules::isOpenLead(row({{"status", text("Won?")}})));
    EXPECT_FALSE(CrmFollowupRules::isOpenLead(row({{"status", text(" Won ")}})));
    EXPECT_FALSE(CrmFollowupRules::isOpenLead(row({{"status", text("LOST")}})));
}

TEST(CrmFollowupRulesTest, CompareFollowupsPutsUndatedLastAndTiesInIdOrder)
{
    // Ids come both as numbers and as text, and both date forms are mixed, so neither can be
    // compared as raw text. Follow-ups 3 and 10 share 5 April: by number 3 comes first, whereas as
    // text "10" would. The missing, unreadable and non-date values all count as undated and go to
    // the end, where the unreadable id x comes ahead of 4 and 9.
    QList<QVariantMap> rows{
        row({{"id", 9}, {"follow_up_date", text("not a date")}}),
        row({{"id", text("10")}, {"follow_up_date", text("05-04-2025")}}),
        row({{"id", 4}, {"follow_up_date", QVariant()}}),
        row({{"id", 3}, {"follow_up_date", text("2025-04-05")}}),
        row({{"id", 7}, {"follow_up_date", text("01-04-2025")}}),
        row({{"id", text("x")}, {"follow_up_date", text("bad")}}),
    };
    // The rule returns a three-way result, and sorting needs a strict "less than", hence the test
    // against zero. Using <= would report equal rows as smaller than each other and break what
    // std::stable_sort requires.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return CrmFollowupRules::compareFollowups(a, b) < 0;
    });
    QStringList order;
    for (const QVariantMap &r : rows)
        order << r.value(QStringLiteral("id")).toString();
    EXPECT_EQ(order, (QStringList{QStringLiteral("7"), QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("x"),
                                  QStringLiteral("4"), QStringLiteral("9")}));

    // A row compared with itself must give exactly 0; anything else would make the order
    // contradict itself.
    const QVariantMap same = row({{"id", 5}, {"follow_up_date", text("01-04-2025")}});
    EXPECT_EQ(CrmFollowupRules::compareFollowups(same, same), 0);
}

TEST(CrmFollowupRulesTest, MatchesReminderFromTheGivenDay)
{
    // Sunday 15 March 2026: the week runs from Monday 9 March to Sunday 15 March.
    const QDate sunday(2026, 3, 15);
    struct Case {
        const char *status;
        const char *reminder;
        const char *filter;
        bool expected;
    };
    // The 16th is tomorrow but belongs to the next week, so it matches Tomorrow and not This Week.
    // This Month also covers later days such as the 31st, but needs the same year, so March 2025
    // fails. All accepts closed leads and leads without a reminder, whereas the dated filters
    // refuse both. An unknown filter matches nothing here, and 31-02-2026 is treated as no date
    // rather than as overdue.
    const Case cases[] = {
        {"New", "14-03-2026", "Overdue", true},
        {"New", "14-03-2026", "Today", false},
        {"New", "15-03-2026", "Today", true},
        {"New", "15-03-2026", "Overdue", false},
        {"New", "16-03-2026", "Tomorrow", true},
        {"New", "16-03-2026", "This Week", false},
        {"New", "09-03-2026", "This Week", true},
        {"New", "15-03-2026", "This Week", true},
        {"New", "08-03-2026", "This Week", false},
        {"New", "2026-03-31", "This Month", true},
        {"New", "01-04-2026", "This Month", false},
        {"New", "15-03-2025", "This Month", false},
        {"New", "15-03-2026", "Someday", false},
        {" won ", "15-03-2026", "All", true},
        {" won ", "15-03-2026", "Today", false},
        {"Lost", "14-03-2026", "Overdue", false},
        {"New", "", "All", true},
        {"New", "", "Overdue", false},
        {"New", "", "Today", false},
        {"New", "31-02-2026", "Overdue", false},
    };
    for (const Case &c : cases) {
        const QVariantMap lead = row({{"status", text(c.status)}, {"next_follow_up", text(c.reminder)}});
        EXPECT_EQ(CrmFollowupRules::matchesReminder(lead, QString::fromUtf8(c.filter), sunday), c.expected)
            << c.status << " / " << c.reminder << " / " << c.filter;
    }
}

TEST(CrmFollowupRulesTest, OnlyTheNewestPendingFollowupThatSetTheReminderMayChangeIt)
{
    const QVariantMap lead = row({{"status", text("Interested")}, {"next_follow_up", text("20-03-2026")}});
    const QVariantMap older =
        row({{"id", 1}, {"status", text("Pending")}, {"next_follow_up_date", text("20-03-2026")}});
    // Both follow-ups carry the same next date as the lead, so the date alone cannot tell them
    // apart and the higher id has to decide.
    const QVariantMap newest =
        row({{"id", 2}, {"status", text("Pending")}, {"next_follow_up_date", text("20-03-2026")}});
    // Shares id 2 with the pending one, so that status is the single difference between the
    // accepted and the refused case.
    const QVariantMap newestDone =
        row({{"id", 2}, {"status", text("Completed")}, {"next_follow_up_date", text("20-03-2026")}});

    EXPECT_TRUE(CrmFollowupRules::canChangeReminder(lead, newest, {older, newest}));
    // A newer follow-up blocks an older one even once that newer one is completed.
    EXPECT_FALSE(CrmFollowupRules::canChangeReminder(lead, older, {older, newestDone}));
    EXPECT_FALSE(CrmFollowupRules::canChangeReminder(lead, newestDone, {older, newestDone}));
    // A closed lead refuses the change even though the follow-up is the newest, is pending and
    // matches the reminder text.
    EXPECT_FALSE(CrmFollowupRules::canChangeReminder(
        row({{"status", text("WON")}, {"next_follow_up", text("20-03-2026")}}), newest, {older, newest}));
    // The lead's reminder has since been moved by someone else.
    EXPECT_FALSE(CrmFollowupRules::canChangeReminder(
        row({{"status", text("New")}, {"next_follow_up", text("21-03-2026")}}), newest, {older, newest}));
    // The texts must match exactly; the same day written another way does not.
    EXPECT_FALSE(CrmFollowupRules::canChangeReminder(
        row({{"status", text("New")}, {"next_follow_up", text("2026-03-20")}}), newest, {older, newest}));
    // Neither row has a reminder date and the follow-up is alone in its list, so the id abc is
    // what causes the refusal. The last check repeats this setup with the readable id "3" and is
    // accepted.
    const QVariantMap unreadableId = row({{"id", text("abc")}, {"status", text("Pending")}});
    EXPECT_FALSE(CrmFollowupRules::canChangeReminder(row({{"status", text("New")}}), unreadableId, {unreadableId}));
    // Missing texts compare as empty.
    const QVariantMap bare = row({{"id", text("3")}, {"status", text("Pending")}});
    EXPECT_TRUE(CrmFollowupRules::canChangeReminder(row({{"status", text("New")}}), bare, {older, bare}));
}

} // namespace
} // namespace erp
