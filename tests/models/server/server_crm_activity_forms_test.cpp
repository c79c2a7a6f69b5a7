/*
 * Covers the CRM activity forms for site visits, follow-ups and completions, and the reading of a
 * lead's detail answer. A form starts from server JSON or typed text, tells through its refusal
 * methods whether it may be sent, and then builds the JSON body with trimmed texts. An empty
 * refusal means it may go. ordered_json keeps keys in the order they were added, which lets whole
 * bodies be compared as text.
 */
#include "models/server/server_crm_followup_form.h"
#include "models/server/server_crm_lead_detail.h"
#include "models/server/server_crm_site_visit_form.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

#include <optional>

namespace erp {
namespace {

using json = nlohmann::ordered_json;

// Passed in as today's date so that the default visit date does not depend on the clock.
const QDate kToday(2026, 2, 7);

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

QStringList qs(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << q(text);
    return list;
}

// A visit value that is absent, null or empty gives way to the lead's, and then to a default. The
// lead's amount is formatted as money, 1250.5 becoming 1250.50, and an unreadable one becomes
// 0.00, while the visit's own amount stays as written, such as 1500 or 99.5. Status has to match a
// known choice including its case, so both done and completed turn into Scheduled.
TEST(ServerCrmSiteVisitFormTest, StartValuesComeFromTheVisitElseTheLeadElseADefault)
{
    const json lead = {{"name", "Ravi"},
                       {"assigned_to", "Mani"},
                       {"address", "12 Gandhi Road"},
                       {"requirement", "4 cameras"},
                       {"expected_value", 1250.5}};
    const struct {
        const char *name;
        json lead;
        std::optional<json> visit;
        std::initializer_list<const char *>
            expected; // customer, date, time, assigned, address, requirement, value, status, next
    } cases[] = {
        {"new visit",
         lead,
         std::nullopt,
         {"Ravi", "07-02-2026", "", "Mani", "12 Gandhi Road", "4 cameras", "1250.50", "Scheduled", ""}},
        {"new visit, lead without a value",
         {{"name", "Asha"}},
         std::nullopt,
         {"Asha", "07-02-2026", "", "", "", "", "0.00", "Scheduled", ""}},
        {"new visit, unreadable value",
         {{"expected_value", "abc"}},
         std::nullopt,
         {"", "07-02-2026", "", "", "", "", "0.00", "Scheduled", ""}},
        {"edited visit",
         lead,
         json{{"customer_name", "Ravi K"},
              {"visit_date", "01-02-2026"},
              {"visit_time", "10:30"},
              {"assigned_to", "Kumar"},
              {"site_address", "Plot 4"},
              {"requirement", "DVR"},
              {"estimated_value", 1500},
              {"status", "Cancelled"},
              {"next_follow_up_date", "09-02-2026"}},
         {"Ravi K", "01-02-2026", "10:30", "Kumar", "Plot 4", "DVR", "1500", "Cancelled", "09-02-2026"}},
        {"edited visit with empty texts and an unknown status",
         lead,
         json{{"customer_name", ""}, {"visit_date", nullptr}, {"estimated_value", ""}, {"status", "done"}},
         {"Ravi", "07-02-2026", "", "Mani", "12 Gandhi Road", "4 cameras", "1250.50", "Scheduled", ""}},
        {"edited visit with a decimal text value",
         lead,
         json{{"estimated_value", "99.5"}, {"status", "completed"}},
         {"Ravi", "07-02-2026", "", "Mani", "12 Gandhi Road", "4 cameras", "99.5", "Scheduled", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ServerCrmSiteVisitForm form = ServerCrmSiteVisitForm::startValues(c.lead, c.visit, kToday);
        // Comparing one list makes the position matter: the fields have to stand in the order
        // given beside the expected values.
        EXPECT_EQ(QStringList({form.customerName, form.visitDate, form.visitTime, form.assignedTo, form.siteAddress,
                               form.requirement, form.estimatedValue, form.status, form.nextFollowUpDate}),
                  qs(c.expected));
    }
}

// The date is refused just when blank; its format is not checked, so other text passes. The value
// has to be a finite number of 0 or more: 1e400 is too large for a double and is refused like nan.
// Outer spaces do no harm.
TEST(ServerCrmSiteVisitFormTest, TheDateAndTheEstimatedValueDecideWhetherItMayBeSent)
{
    const struct {
        const char *date, *value;
        bool dateOk, valueOk;
    } cases[] = {
        {"07-02-2026", "0", true, true},    {"07-02-2026", " 12.5 ", true, true}, {"07-02-2026", "-0.01", true, false},
        {"07-02-2026", "abc", true, false}, {"07-02-2026", "", true, false},      {"07-02-2026", "1e400", true, false},
        {"07-02-2026", "nan", true, false}, {"   ", "10", false, true},           {"not a date", "10", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.date) + " / " + c.value);
        ServerCrmSiteVisitForm form;
        form.visitDate = q(c.date);
        form.estimatedValue = q(c.value);
        EXPECT_EQ(form.dateRefusal(), c.dateOk ? QString() : QStringLiteral("Visit date is required."));
        EXPECT_EQ(form.valueRefusal(),
                  c.valueOk ? QString() : QStringLiteral("Enter an estimated value of 0 or more."));
    }
}

// Comparing the text fixes the key order as well as the values. 0.125 is exact in binary, a true
// tie, and goes up to 0.13. The unknown status is replaced while the body is built, not when the
// field is set.
TEST(ServerCrmSiteVisitFormTest, TheBodyHasElevenTrimmedKeysAndTheValueAsANumberInPaise)
{
    ServerCrmSiteVisitForm form = ServerCrmSiteVisitForm::startValues(json{{"name", " Ravi "}}, std::nullopt, kToday);
    form.visitTime = QStringLiteral(" 10:30 ");
    form.estimatedValue = QStringLiteral(" 0.125 ");
    form.status = QStringLiteral("Unknown");
    EXPECT_EQ(JsonWriter::text(form.body()),
              QStringLiteral(R"({"customer_name":"Ravi","visit_date":"07-02-2026","visit_time":"10:30",)"
                             R"("assigned_to":"","site_address":"","requirement":"","estimated_value":0.13,)"
                             R"("status":"Scheduled","notes":"","visit_result":"","next_follow_up_date":""})"));
    form.estimatedValue = QStringLiteral("1500");
    // nlohmann compares integers and floating-point numbers by value, so this proves the amount is
    // sent as a number and not as text, whichever number type holds it.
    EXPECT_EQ(form.body()["estimated_value"], json(1500.0));
}

// A follow-up gives the same sentence whether the date or the note is blank. For a completion the
// note is checked first, and the next date is demanded just for the action set. An unknown action
// such as later is sent as keep, and is not refused.
TEST(ServerCrmFollowupFormTest, AFollowUpNeedsADateAndANoteAndACompletionItsNoteAndANewDate)
{
    const struct {
        const char *date, *note, *refusal;
    } followups[] = {
        {"07-02-2026", "Call", ""},
        {"07-02-2026", "  ", "Follow-up date and note are required."},
        {"", "Call", "Follow-up date and note are required."},
    };
    for (const auto &c : followups) {
        SCOPED_TRACE(std::string(c.date) + "/" + c.note);
        EXPECT_EQ((ServerCrmFollowupForm{q(c.date), q(c.note), {}, {}}).refusal(), q(c.refusal));
    }
    EXPECT_EQ(JsonWriter::text(ServerCrmFollowupForm{QStringLiteral(" 07-02-2026 "), QStringLiteral(" Call "),
                                                     QStringLiteral(" 09-02-2026"), QStringLiteral("Mani ")}
                                   .body()),
              QStringLiteral(R"({"follow_up_date":"07-02-2026","note":"Call","next_follow_up_date":"09-02-2026",)"
                             R"("created_by":"Mani"})"));

    const struct {
        const char *note, *action, *date, *refusal, *sentAction;
    } completions[] = {
        {"Done", "keep", "", "", "keep"},
        {"Done", "clear", "01-03-2026", "", "clear"},
        {"Done", "set", " ", "Next follow-up date is required.", "set"},
        {"Done", "set", "01-03-2026", "", "set"},
        {" ", "set", "", "Completion note is required.", "set"},
        {"Done", "later", "", "", "keep"},
    };
    for (const auto &c : completions) {
        SCOPED_TRACE(std::string(c.note) + "/" + c.action + "/" + c.date);
        const ServerCrmCompletionForm form{q(c.note), q(c.action), q(c.date)};
        EXPECT_EQ(form.refusal(), q(c.refusal));
        EXPECT_EQ(form.body()["reminder_action"], c.sentAction);
        EXPECT_EQ(form.body()["next_follow_up_date"], q(c.date).trimmed().toStdString()) << "sent with every action";
    }
}

// A lead or quotation counts when it is a JSON object, even an empty one, and other types are
// treated as absent. Entries that are not objects are dropped from the lists, so the follow-up
// list with a stray 2 has size 1. The text true and the number 1 leave the lead unlocked.
TEST(ServerCrmLeadDetailTest, TheAnswerIsReadKeyByKeyAndOnlyAnExactTrueLocks)
{
    const struct {
        const char *name;
        // nlohmann turns a brace list of pairs that start with a string into an object and other
        // lists into an array, so the quotation written as 1, 2 below is an array.
        json answer;
        bool lead, locked, quotation;
        int followups, visits;
    } cases[] = {
        {"full",
         {{"lead", {{"id", 1}}},
          {"locked", true},
          {"followups", {{{"id", 1}}, 2}},
          {"site_visits", {{{"id", 3}}}},
          {"quotation", {{"id", 31}}}},
         true,
         true,
         true,
         1,
         1},
        {"lead not a map",
         {{"lead", "x"}, {"locked", "true"}, {"followups", "x"}, {"quotation", {1, 2}}},
         false,
         false,
         false,
         0,
         0},
        {"not an object", json::array(), false, false, false, 0, 0},
        {"locked 1", {{"lead", json::object()}, {"locked", 1}}, true, false, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ServerCrmLeadDetail detail = ServerCrmLeadDetail::read(c.answer);
        EXPECT_EQ(detail.lead.has_value(), c.lead);
        EXPECT_EQ(detail.locked, c.locked);
        EXPECT_EQ(detail.quotation.has_value(), c.quotation);
        EXPECT_EQ(detail.followups.size(), c.followups);
        EXPECT_EQ(detail.siteVisits.size(), c.visits);
        EXPECT_TRUE(detail.statusHistory.isEmpty());
    }
}

} // namespace
} // namespace erp
