/*
 * Pins down the plain-text format in which a job card's notes store technician notes and
 * checklists, and how that text is read back. One group of tests writes blocks below typed notes,
 * for the form and for completion; another parses stored notes into checklist items, a completion
 * record or a customer message. Writer and reader share the headings and the "- STATE: text" line
 * shape, so a change to either has to be matched in the other. The display tests cover date,
 * money, lock and job type texts shown for a card.
 */
#include "models/service/service_job_card_display.h"
#include "models/service/service_job_card_notes.h"

#include <gtest/gtest.h>

#include <vector>

namespace erp {
namespace {

using Item = ServiceJobCardChecklistItem;
using TextCaseList = std::vector<std::pair<const char *, const char *>>;

// Joins with a newline between the parts and none after the last, so an expected text built here
// also checks that the result has no trailing newline.
QString lines(std::initializer_list<const char *> parts)
{
    QStringList joined;
    for (const char *part : parts)
        joined.append(QString::fromUtf8(part));
    return joined.join(QLatin1Char('\n'));
}

TEST(ServiceJobCardNotesTest, TheFormWritesItsTechnicianBlockBelowTheTypedNotes)
{
    // The items cover the three states: true is done, false is not done, and nullopt is not yet
    // marked. The last item has only blanks as its text and must leave no line, even though it is
    // marked done.
    const QList<Item> checklist{{QStringLiteral("Check camera 1"), true, {}},
                                {QStringLiteral(" Replace SMPS "), false, QStringLiteral(" no stock ")},
                                {QStringLiteral("Clean DVR"), false, {}},
                                {QStringLiteral("Test backup"), std::nullopt, {}},
                                {QStringLiteral("   "), true, {}}};
    // Notes, item texts and reasons are trimmed, and one empty line separates the blocks. A reason
    // gets its own line, indented by two spaces, under its NOT DONE item; "Clean DVR" has no
    // reason, so no REASON line follows it.
    EXPECT_EQ(ServiceJobCardNotes::formNotes(QStringLiteral("  Customer wants it by Friday \n"),
                                             QStringLiteral("\n Power section weak \n"), checklist),
              lines({"Customer wants it by Friday", "", "TECHNICIAN NOTE:", "Power section weak", "",
                     "SERVICE CHECKLIST:", "- DONE: Check camera 1", "- NOT DONE: Replace SMPS", "  REASON: no stock",
                     "- NOT DONE: Clean DVR", "- PENDING: Test backup"}));
    // Either part may be missing; no heading stands without its content.
    EXPECT_EQ(ServiceJobCardNotes::formNotes(QString(), QString(), {{QStringLiteral("A"), std::nullopt, {}}}),
              lines({"SERVICE CHECKLIST:", "- PENDING: A"}));
    EXPECT_EQ(ServiceJobCardNotes::formNotes(QStringLiteral("Typed"), QStringLiteral("Note"), {}),
              lines({"Typed", "", "TECHNICIAN NOTE:", "Note"}));
    // Typed notes alone come back trimmed, with no separator left behind.
    EXPECT_EQ(ServiceJobCardNotes::formNotes(QStringLiteral(" Typed "), QString(), {}), QStringLiteral("Typed"));
}

TEST(ServiceJobCardNotesTest, CompletionAppendsTheNoteAndTheConfirmedChecklist)
{
    const QList<Item> checklist{{QStringLiteral("A"), true, {}}, {QStringLiteral("B"), false, QStringLiteral(" R ")}};
    // The two newlines that end the earlier notes do not add up with the separator: exactly one
    // empty line stands before the new block. The completion headings differ from the form's,
    // which lets a reader tell a confirmed checklist from a planned one.
    EXPECT_EQ(
        ServiceJobCardNotes::appendCompletion(QStringLiteral("Earlier notes\n\n"), QStringLiteral(" N "), checklist),
        lines({"Earlier notes", "", "TECHNICIAN COMPLETION NOTE:", "N", "",
               "SERVICE COMPLETION CHECKLIST:", "- DONE: A", "- NOT DONE: B", "  REASON: R"}));
    // With no earlier notes and no technician note, the text starts directly with the checklist
    // heading and has no empty line above it.
    EXPECT_EQ(ServiceJobCardNotes::appendCompletion(QString(), QString(), checklist),
              lines({"SERVICE COMPLETION CHECKLIST:", "- DONE: A", "- NOT DONE: B", "  REASON: R"}));
}

TEST(ServiceJobCardNotesTest, CompletionProblemsComeInListOrder)
{
    struct Case {
        const char *name;
        QList<Item> checklist;
        std::optional<QString> problem;
    };
    // The first problem in list order is reported, one at a time: X is unmarked and Y lacks a
    // reason, yet only X is named. Blank items do not count, so a list of nothing else is treated
    // as empty. A reason of spaces is a missing reason, and nullopt means the card can be
    // completed.
    const Case cases[] = {
        {"empty", {}, QStringLiteral("Add at least one Service Complaint Checklist item before completion.")},
        {"blank items only",
         {{QStringLiteral("  "), true, {}}},
         QStringLiteral("Add at least one Service Complaint Checklist item before completion.")},
        {"unset first",
         {{QStringLiteral("X"), std::nullopt, {}}, {QStringLiteral("Y"), false, {}}},
         QStringLiteral("Please mark \"X\" as Done or Not Done.")},
        {"reason missing",
         {{QStringLiteral("X"), true, {}}, {QStringLiteral("Y"), false, QStringLiteral("  ")}},
         QStringLiteral("Reason is required for Not Done: Y")},
        {"all confirmed",
         {{QStringLiteral("X"), true, {}}, {QStringLiteral("Y"), false, QStringLiteral("r")}},
         std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ServiceJobCardNotes::firstCompletionProblem(c.checklist), c.problem) << c.name;
}

TEST(ServiceJobCardNotesTest, TheSavedChecklistIsTheLastFormChecklistReadUntilTheNextHeading)
{
    // Two form checklists are stored, and the earlier one with "stale" must be ignored. In the
    // later one the state word is dropped whatever its case or spacing, so "-  pending :  Lower
    // case state " yields "Lower case state". An item without a state keeps its whole text, even a
    // leading colon. REASON lines, text without a dash and items with nothing left after the state
    // give no item.
    const QString notes = lines({"Old text",
                                 "SERVICE CHECKLIST:",
                                 "- DONE: stale",
                                 "",
                                 "Typed",
                                 "",
                                 "TECHNICIAN NOTE:",
                                 "note",
                                 "",
                                 "SERVICE CHECKLIST:",
                                 "- DONE: Check camera 1",
                                 "- NOT DONE: Replace SMPS",
                                 "  REASON: no stock",
                                 "- PENDING: Test backup",
                                 "-  pending :  Lower case state ",
                                 "- Plain item",
                                 "- :colon first",
                                 "- DONE:   ",
                                 "not an item",
                                 "-",
                                 "",
                                 "TECHNICIAN COMPLETION NOTE:",
                                 "done",
                                 "",
                                 "SERVICE COMPLETION CHECKLIST:",
                                 "- DONE: Check camera 1"});
    QStringList texts;
    for (const Item &item : ServiceJobCardNotes::savedChecklist(notes)) {
        // Only the texts are restored. State and reason come back unset, so a reopened checklist
        // has to be marked again.
        EXPECT_FALSE(item.done.has_value()) << item.text.toStdString();
        EXPECT_TRUE(item.reason.isEmpty());
        texts.append(item.text);
    }
    // "Check camera 1" appears once although the completion block below repeats it, because
    // reading ends at the next heading.
    EXPECT_EQ(texts, QStringList({QStringLiteral("Check camera 1"), QStringLiteral("Replace SMPS"),
                                  QStringLiteral("Test backup"), QStringLiteral("Lower case state"),
                                  QStringLiteral("Plain item"), QStringLiteral(":colon first")}));
    // A completion checklist alone is not a form checklist, so its items must not be picked up
    // here.
    EXPECT_TRUE(
        ServiceJobCardNotes::savedChecklist(QStringLiteral("SERVICE COMPLETION CHECKLIST:\n- DONE: A")).isEmpty());
    EXPECT_TRUE(ServiceJobCardNotes::savedChecklist(QString()).isEmpty());
}

TEST(ServiceJobCardNotesTest, TheFormsChecklistReadsBackAsTheItemsItWrote)
{
    const QList<Item> written{{QStringLiteral("A"), true, {}},
                              {QStringLiteral("B"), false, QStringLiteral("why")},
                              {QStringLiteral("C"), std::nullopt, {}}};
    // Typed notes stand above the block, so the round trip also proves that the heading is found
    // further down the text.
    const QList<Item> read =
        ServiceJobCardNotes::savedChecklist(ServiceJobCardNotes::formNotes(QStringLiteral("x"), QString(), written));
    // The loop indexes both lists by the same i, so a shorter written list would be read out of
    // range without this stop.
    ASSERT_EQ(read.size(), written.size());
    for (qsizetype i = 0; i < read.size(); ++i)
        EXPECT_EQ(read.at(i), (Item{written.at(i).text, std::nullopt, {}}));
}

TEST(ServiceJobCardNotesTest, TheCompletionMessageReadsTheLastCompletion)
{
    struct Case {
        const char *name;
        QString notes;
        QString message;
    };
    // Stored notes hold the technician's note above the checklist, and the message turns that
    // order round. The completion checklist heading is the marker: without it the message says
    // that no checklist was recorded. Indentation before REASON is removed, stray text and PENDING
    // lines are dropped, and after two completions only the second note and list are used.
    const Case cases[] = {
        {"no notes", QString(), lines({"SERVICE COMPLETION CHECKLIST:", "- No checklist recorded."})},
        {"no marker", QStringLiteral("Typed only"),
         lines({"SERVICE COMPLETION CHECKLIST:", "- No checklist recorded."})},
        {"one completion",
         ServiceJobCardNotes::appendCompletion(
             QStringLiteral("Earlier"), QStringLiteral("Line one\nLine two"),
             {{QStringLiteral("A"), true, {}}, {QStringLiteral("B"), false, QStringLiteral("R")}}),
         lines({"SERVICE COMPLETION CHECKLIST:", "- DONE: A", "- NOT DONE: B", "REASON: R", "",
                "TECHNICIAN COMPLETION NOTE:", "Line one", "Line two"})},
        {"marker without lines",
         lines({"TECHNICIAN COMPLETION NOTE:", "N", "", "SERVICE COMPLETION CHECKLIST:", "stray text"}),
         lines({"SERVICE COMPLETION CHECKLIST:", "- No checklist recorded.", "", "TECHNICIAN COMPLETION NOTE:", "N"})},
        {"completed twice",
         lines({"TECHNICIAN COMPLETION NOTE:", "first", "", "SERVICE COMPLETION CHECKLIST:", "- DONE: old", "",
                "TECHNICIAN COMPLETION NOTE:", "second", "", "SERVICE COMPLETION CHECKLIST:", "- DONE: new",
                "- REASON: kept", "- PENDING: dropped"}),
         lines({"SERVICE COMPLETION CHECKLIST:", "- DONE: new", "- REASON: kept", "",
                "TECHNICIAN COMPLETION NOTE:", "second"})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ServiceJobCardNotes::completionMessage(c.notes), c.message) << c.name;
}

TEST(ServiceJobCardNotesTest, ThePrintedCompletionKeepsOnlyChecklistLines)
{
    const QString notes =
        lines({"TECHNICIAN COMPLETION NOTE:", "Final", "", "SERVICE COMPLETION CHECKLIST:", "- DONE: A", "other line",
               "- NOT DONE: B", "  REASON: R"});
    // The optional is empty when no completion heading exists, so it has to be tested before it is
    // read.
    const std::optional<ServiceJobCardNotes::Completion> completion = ServiceJobCardNotes::lastCompletion(notes);
    ASSERT_TRUE(completion.has_value());
    EXPECT_EQ(completion->checklistText(), lines({"- DONE: A", "- NOT DONE: B", "REASON: R"}));
    EXPECT_EQ(completion->technicianNote, QStringLiteral("Final"));
    // A heading with nothing below it still counts as a completion; its text falls back to the "no
    // checklist" line instead of being empty.
    EXPECT_EQ(ServiceJobCardNotes::lastCompletion(QStringLiteral("SERVICE COMPLETION CHECKLIST:"))->checklistText(),
              QStringLiteral("- No checklist recorded."));
    // The form's own heading does not count as a completion, even with a DONE line under it.
    EXPECT_FALSE(ServiceJobCardNotes::lastCompletion(QStringLiteral("SERVICE CHECKLIST:\n- DONE: A")).has_value());
}

TEST(ServiceJobCardNotesTest, TechnicianWorkNotesReadWithoutTheirHeading)
{
    // Here heading and note share one line, unlike the block form() notes use, where the note
    // starts on the line below.
    const QString stored = ServiceJobCardNotes::technicianWorkNote(QStringLiteral("\n\n SMPS checked \n"));
    EXPECT_EQ(stored, QStringLiteral("TECHNICIAN NOTE: SMPS checked"));
    // Leading spaces before the heading do not hide it.
    EXPECT_TRUE(ServiceJobCardNotes::isTechnicianWorkNote(QStringLiteral("  ") + stored));
    EXPECT_FALSE(ServiceJobCardNotes::isTechnicianWorkNote(QStringLiteral("Job Card completed")));
    EXPECT_EQ(ServiceJobCardNotes::technicianNoteBody(stored), QStringLiteral("SMPS checked"));
    // Text without the heading is still returned, only trimmed.
    EXPECT_EQ(ServiceJobCardNotes::technicianNoteBody(QStringLiteral(" other ")), QStringLiteral("other"));

    // Both the ISO "T" and a space are accepted between date and time; seconds are cut off, not
    // rounded. Text that is no date is shown as it is.
    const TextCaseList times{{"2026-04-05T14:07:09.123", "05-04-2026 14:07"},
                             {" 2026-01-31 00:05 ", "31-01-2026 00:05"},
                             {"yesterday", "yesterday"},
                             {"", ""}};
    for (const auto &[input, shown] : times)
        EXPECT_EQ(ServiceJobCardNotes::technicianNoteTime(QString::fromUtf8(input)), QString::fromUtf8(shown)) << input;
}

TEST(ServiceJobCardDisplayTest, HistoryTimesUseATwelveHourClock)
{
    // Two spaces stand between date and time, and the hour has no leading zero. Midnight and noon
    // are the edges: 00:05 becomes 12:05 AM and 12:00 becomes 12:00 PM. A date without a time
    // reads as midnight.
    const TextCaseList cases{{"2026-04-05T14:07:00", "05-04-2026  2:07 PM"},
                             {"2026-01-31 00:05:00", "31-01-2026  12:05 AM"},
                             {"2026-01-31T12:00:00.000", "31-01-2026  12:00 PM"},
                             {"2026-01-31T11:59:00", "31-01-2026  11:59 AM"},
                             {"2026-01-31", "31-01-2026  12:00 AM"},
                             {" not a date ", "not a date"}};
    for (const auto &[input, shown] : cases)
        EXPECT_EQ(ServiceJobCardDisplay::historyTime(QString::fromUtf8(input)), QString::fromUtf8(shown)) << input;
}

TEST(ServiceJobCardDisplayTest, EstimatesShowAsScreenMoney)
{
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    const QString rupee = QStringLiteral("\u20B9");
    // Missing values and text that is no number show as 0.00, while numeric text is converted.
    // 2.675 is held as a double slightly below that value, so rounding its exact binary value
    // would give 2.67; the expected 2.68 needs rounding half up on the decimal value.
    const QList<std::pair<QVariant, QString>> cases{
        {1500.0, s("1500.00")},  {1234.5, s("1234.50")},     {0.1, s("0.10")},          {1500000.0, s("1500000.00")},
        {QVariant(), s("0.00")}, {qint64(700), s("700.00")}, {s("1500"), s("1500.00")}, {s("abc"), s("0.00")},
        {0.005, s("0.01")},      {2.675, s("2.68")}};
    for (const auto &[stored, shown] : cases)
        EXPECT_EQ(ServiceJobCardDisplay::estimateText(stored), rupee + shown) << stored.toString().toStdString();
    EXPECT_EQ(ServiceJobCardDisplay::amountText(1250.5), rupee + QStringLiteral("1250.50"));
}

TEST(ServiceJobCardDisplayTest, LockAndWorkStateFollowTheStoredTexts)
{
    // An invalid QVariant leaves the invoice_status key out altogether, which stands for a card
    // that has no invoice status.
    auto row = [](const char *status, QVariant invoice) {
        QVariantMap card{{QStringLiteral("job_status"), QString::fromUtf8(status)}};
        if (invoice.isValid())
            card.insert(QStringLiteral("invoice_status"), invoice);
        return card;
    };
    // A card is locked once it is invoiced or cancelled. Completion alone does not lock it, and a
    // cancelled invoice leaves the card open again.
    EXPECT_TRUE(ServiceJobCardDisplay::isLocked(row("Completed", QStringLiteral(" Invoiced "))));
    EXPECT_TRUE(ServiceJobCardDisplay::isLocked(row("Cancelled", QVariant())));
    EXPECT_FALSE(ServiceJobCardDisplay::isLocked(row("Completed", QStringLiteral("Cancelled"))));
    EXPECT_FALSE(ServiceJobCardDisplay::isLocked(row("Work in Process", QVariant())));
    EXPECT_EQ(ServiceJobCardDisplay::invoiceStatus(row("x", QVariant())), QStringLiteral("Not Invoiced"));
    // Stored cards may say "work on process" as well as "work in process"; case and outer spaces
    // do not matter.
    EXPECT_TRUE(ServiceJobCardDisplay::isWorkInProcessStatus(QStringLiteral(" work on process ")));
    EXPECT_TRUE(ServiceJobCardDisplay::isWorkInProcessStatus(QStringLiteral("WORK IN PROCESS")));
    EXPECT_FALSE(ServiceJobCardDisplay::isWorkInProcessStatus(QStringLiteral("Checking")));
    EXPECT_EQ(ServiceJobCardDisplay::jobType({{QStringLiteral("job_type"), QStringLiteral(" New Installation ")}}),
              QStringLiteral("New Installation"));
    // The job type ignores outer spaces but not case, so the lower-case text falls back to the
    // repair type.
    EXPECT_EQ(ServiceJobCardDisplay::jobType({{QStringLiteral("job_type"), QStringLiteral("new installation")}}),
              QStringLiteral("Service / Repair"));
}

} // namespace
} // namespace erp
