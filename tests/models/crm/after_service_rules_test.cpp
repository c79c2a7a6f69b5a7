/*
 * Checks how after-service reminders are numbered, unlocked, labelled and summarised, using plain
 * QVariantMap rows and a fixed day instead of a database or the clock. The rows form a ladder, the
 * list against which a single line is judged. In the ladder test the verdict of isActionable goes
 * into statusChip, because the chip takes that verdict as an argument; the chip test passes the
 * flag by hand. The message and summary checks feed in incomplete rows to fix what a gap looks
 * like.
 */
#include "models/crm/after_service_rules.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// The due date stays text so that a case can carry an empty or unreadable one, which a QDate
// parameter could not pass on as written.
QVariantMap reminder(int sequence, const char *due, const char *status)
{
    return {{QStringLiteral("sequence_no"), sequence},
            {QStringLiteral("due_date"), QString::fromUtf8(due)},
            {QStringLiteral("status"), QString::fromUtf8(status)}};
}

TEST(AfterServiceRulesTest, AscNumberKeepsAStoredOneAndFillsTheId)
{
    // Ids are padded to three digits and longer ones stay whole: 7 gives ASC-007 and 4521 gives
    // ASC-4521. A stored " ASC-9 " wins over id 12 once trimmed, while blank text and OLD-3 give
    // way to the number built from the id.
    const struct {
        QVariant stored;
        qint64 id;
        const char *shown;
    } cases[] = {
        {QStringLiteral("ASC-015"), 15, "ASC-015"},
        {QStringLiteral(""), 15, "ASC-015"},
        {QVariant(), 7, "ASC-007"},
        {QStringLiteral("  "), 4521, "ASC-4521"},
        {QStringLiteral(" ASC-9 "), 12, "ASC-9"},
        {QStringLiteral("OLD-3"), 3, "ASC-003"},
    };
    for (const auto &c : cases) {
        const QVariantMap lead{{QStringLiteral("id"), c.id}, {QStringLiteral("after_service_number"), c.stored}};
        EXPECT_EQ(AfterServiceRules::ascNumber(lead), QString::fromUtf8(c.shown)) << c.shown;
    }
}

TEST(AfterServiceRulesTest, ALineIsWorkedWhenDueAndAfterEveryEarlierLine)
{
    const QDate today(2026, 5, 6);
    // The line field is a zero-based index into the ladder, while sequence_no counts from 1. A
    // line behind a pending one stays locked even when its own day has passed, and its chip still
    // prints that past day. An empty date counts as due once the earlier line is completed; an
    // unreadable one locks and is shown as stored.
    const struct {
        const char *what;
        QList<QVariantMap> ladder;
        int line;
        bool actionable;
        const char *chip;
    } cases[] = {
        {"due tomorrow", {reminder(1, "2026-05-07", "Pending")}, 0, false, "Locked until 07-05-2026"},
        {"due today", {reminder(1, "2026-05-06", "Pending")}, 0, true, "Action Due"},
        {"past due behind a pending line",
         {reminder(1, "2026-05-07", "Pending"), reminder(2, "2026-05-01", "Pending")},
         1,
         false,
         "Locked until 01-05-2026"},
        {"an empty date after a completed line",
         {reminder(1, "2026-05-01", "Completed"), reminder(2, "", "Pending")},
         1,
         true,
         "Action Due"},
        {"completed", {reminder(1, "2026-05-01", "Completed")}, 0, false, "Completed"},
        {"an unreadable date", {reminder(1, "someday", "Pending")}, 0, false, "Locked until someday"},
    };
    for (const auto &c : cases) {
        const bool actionable = AfterServiceRules::isActionable(c.ladder.at(c.line), c.ladder, today);
        EXPECT_EQ(actionable, c.actionable) << c.what;
        EXPECT_EQ(AfterServiceRules::statusChip(c.ladder.at(c.line), actionable), QString::fromUtf8(c.chip)) << c.what;
    }
}

TEST(AfterServiceRulesTest, TheChipNamesTheResultBeforeTheState)
{
    // Insert replaces an existing key, so the given pairs override the pending status and the due
    // date, and each case names just the fields it depends on.
    const auto line = [](std::initializer_list<std::pair<const char *, QVariant>> values) {
        QVariantMap row{{QStringLiteral("status"), QStringLiteral("Pending")},
                        {QStringLiteral("due_date"), QStringLiteral("2026-05-06")}};
        for (const auto &[key, value] : values)
            row.insert(QString::fromUtf8(key), value);
        return row;
    };
    EXPECT_EQ(AfterServiceRules::statusChip(line({{"result_type", QStringLiteral(" crm ")},
                                                  {"crm_lead_number", QStringLiteral("LEAD-00042")},
                                                  {"status", QStringLiteral("Completed")}}),
                                            false),
              QStringLiteral("Completed • CRM LEAD-00042"));
    EXPECT_EQ(AfterServiceRules::statusChip(
                  line({{"result_type", QStringLiteral("SATISFIED")}, {"satisfaction_rating", 4}}), false),
              QStringLiteral("Completed • Satisfied • 4 / 5"));
    // A pending row with the flag set would otherwise read Action Due, as in the ladder cases, so
    // this fixes that a correction state takes precedence.
    EXPECT_EQ(AfterServiceRules::statusChip(line({{"correction_status", QStringLiteral("pending")}}), true),
              QStringLiteral("Correction Pending"));
    EXPECT_EQ(AfterServiceRules::statusChip(line({{"correction_status", QStringLiteral("DONE")}}), true),
              QStringLiteral("Corrected • Choose Satisfied / Add CRM"));
}

TEST(AfterServiceRulesTest, MessagesAndSummariesKeepTheirGapsVisible)
{
    // The row has no customer name, which leaves the space before the comma. Comparing just the
    // start lets the rest of the message change without breaking this test.
    EXPECT_TRUE(AfterServiceRules::whatsAppMessage({{QStringLiteral("job_card_number"), QStringLiteral("JC-1")}},
                                                   QStringLiteral("Zuri"))
                    .startsWith(QStringLiteral("Hello , this is Zuri. We are following up on your recent service "
                                               "(JC-1).")));
    const QVariantMap full{{QStringLiteral("staff_name"), QStringLiteral(" Meena ")},
                           {QStringLiteral("customer_response"), QStringLiteral("happy")},
                           {QStringLiteral("notes"), QString()},
                           {QStringLiteral("satisfaction_rating"), 5},
                           {QStringLiteral("next_action"), QStringLiteral("call in June")}};
    EXPECT_EQ(
        AfterServiceRules::communicationSummary(full),
        (QStringList{QStringLiteral("Staff: Meena"), QStringLiteral("Customer: happy"), QStringLiteral("Notes: -"),
                     QStringLiteral("Satisfaction: 5 / 5"), QStringLiteral("Next: call in June")}));
    // General and Call stand in for missing fields, but the last part has no substitute, so the
    // title ends with the separator and a space.
    EXPECT_EQ(AfterServiceRules::communicationTitle({}), QStringLiteral("General • Call • "));
}

} // namespace
} // namespace erp
