/*
 * Checks the rules behind the actions offered on a CRM lead: choosing a service category,
 * preparing WhatsApp contact, showing times, prefilling a job card, starting the status and
 * lost-reason dialogs, and wording history notes. Each rule takes a lead row, or a single value,
 * and returns text or a new map, so the tests need no database or window. The job card test goes
 * furthest, combining a lead, a customer and an optional quotation, with the quotation taking over
 * the estimate when it is present.
 */
#include "models/crm/crm_lead_action_rules.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::row;

TEST(CrmLeadActionRulesTest, ServiceCategoryFromDepartmentThenWordParts)
{
    struct Case {
        QVariant department;
        QVariant requirement;
        QVariant notes;
        const char *category;
    };
    // A recognised department decides alone, so CCTV wins over a requirement of laptop. Other and
    // E-Seva fall through to the words of the requirement and notes. Matching works on parts of
    // words and in a fixed order: "mobile app" gives Mobile although it contains app, and the app
    // inside "whatsapp camera" is enough for App & Web Development. With nothing to go on the
    // result is CCTV.
    const Case cases[] = {
        {QStringLiteral(" CCTV "), QStringLiteral("laptop"), {}, "CCTV"},
        {QStringLiteral("Computer/Laptop"), {}, {}, "Computer & Laptop"},
        {QStringLiteral("software"), {}, {}, "App & Web Development"},
        {QStringLiteral("Mobile"), QStringLiteral("laptop"), {}, "Mobile"},
        {QStringLiteral("Other"), QStringLiteral("mobile app"), {}, "Mobile"},
        {QStringLiteral("Other"), QStringLiteral("whatsapp camera"), {}, "App & Web Development"},
        {QStringLiteral("Other"), QStringLiteral("Need CCTV for shop"), {}, "CCTV"},
        {QStringLiteral("E-Seva"), QStringLiteral("laptop repair"), {}, "Computer & Laptop"},
        {{}, QStringLiteral("service"), QStringLiteral("call on the Phone"), "Mobile"},
        {{}, {}, QStringLiteral("Desktop build"), "Computer & Laptop"},
        {{}, {}, {}, "CCTV"},
    };
    for (const Case &c : cases) {
        const QVariantMap lead =
            row({{"department", c.department}, {"requirement", c.requirement}, {"notes", c.notes}});
        EXPECT_EQ(CrmLeadActionRules::serviceCategoryForCrmLead(lead), QString::fromUtf8(c.category))
            << c.requirement.toString().toStdString();
    }
}

TEST(CrmLeadActionRulesTest, WhatsAppNumberFallsBackToTheMobile)
{
    struct Case {
        QVariant whatsapp;
        QVariant mobile;
        const char *phone;
    };
    // Spaces, plus signs and dashes are dropped. The ten digits 9876543210 gain the prefix 91, but
    // 5876543210 and the eleven-digit 09876543210 stay as they are. The mobile is used when the
    // WhatsApp field is missing or blank; "N/A" is not blank, so it blocks the fallback and leaves
    // an empty number.
    const Case cases[] = {
        {QStringLiteral("+91 98765-43210"), QStringLiteral("9000000000"), "919876543210"},
        {QStringLiteral("  "), QStringLiteral("98765 43210"), "919876543210"},
        {{}, QStringLiteral("09876543210"), "09876543210"},
        {{}, QStringLiteral("5876543210"), "5876543210"},
        {QStringLiteral("N/A"), QStringLiteral("9876543210"), ""},
        {{}, {}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CrmLeadActionRules::phoneForWhatsApp(row({{"whatsapp", c.whatsapp}, {"mobile", c.mobile}})),
                  QString::fromUtf8(c.phone));
}

TEST(CrmLeadActionRulesTest, FollowUpMessageNamesTheRequirementOrTheWord)
{
    // A missing requirement is replaced by the word itself so the sentence still reads, while a
    // missing name simply leaves its gap before the comma.
    EXPECT_EQ(CrmLeadActionRules::followUpMessage(row({{"name", QStringLiteral("Ravi")}}), QStringLiteral("Zuri")),
              QStringLiteral("Hello Ravi, this is Zuri. Following up regarding your requirement."));
    EXPECT_EQ(CrmLeadActionRules::followUpMessage(row({{"requirement", QStringLiteral("4 cameras")}}),
                                                  QStringLiteral("Zuri")),
              QStringLiteral("Hello , this is Zuri. Following up regarding your 4 cameras."));
}

TEST(CrmLeadActionRulesTest, DisplayDateTime)
{
    struct Case {
        QVariant value;
        const char *shown;
    };
    // A time with an offset is shown in UTC: 23:30 at +05:30 becomes 18:00. Seconds are cut off,
    // not rounded, so 23:59:59 shows 23:59, and a bare ISO day shows midnight. Text that cannot be
    // read as an ISO time, including the impossible 30 February, is shown unchanged, and an empty
    // or missing value becomes a dash.
    const Case cases[] = {
        {QStringLiteral("2025-03-04T09:05:00.000"), "04-03-2025 09:05"},
        {QStringLiteral("2025-03-04T23:59:59"), "04-03-2025 23:59"},
        {QStringLiteral("2025-03-04T09:05:00.250417"), "04-03-2025 09:05"},
        {QStringLiteral("2025-03-04T23:30:00+05:30"), "04-03-2025 18:00"},
        {QStringLiteral("2025-03-04T01:00:00Z"), "04-03-2025 01:00"},
        {QStringLiteral("2025-03-04"), "04-03-2025 00:00"},
        {QStringLiteral("04-03-2025"), "04-03-2025"},
        {QStringLiteral("2025-02-30T10:00:00"), "2025-02-30T10:00:00"},
        {QStringLiteral(""), "-"},
        {QVariant(), "-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CrmLeadActionRules::displayDateTime(c.value), QString::fromUtf8(c.shown))
            << c.value.toString().toStdString();
}

TEST(CrmLeadActionRulesTest, JobCardPrefillFromTheLeadOrItsQuotation)
{
    // The blank source, the padded notes and the amount held as text are deliberate: each
    // exercises a clean-up step that is checked on the resulting job card.
    const QVariantMap lead = row({{"id", 7},
                                  {"lead_number", QStringLiteral("LEAD-7")},
                                  {"department", QStringLiteral("CCTV")},
                                  {"requirement", QStringLiteral("4 cameras")},
                                  {"lead_source", QStringLiteral("  ")},
                                  {"notes", QStringLiteral("  call after 5  ")},
                                  {"expected_value", QStringLiteral("15000")}});
    Customer customer(QStringLiteral("Ravi"), QStringLiteral("9876543210"), QStringLiteral("Main Rd"),
                      QStringLiteral("r@x.in"), QStringLiteral("33AAA"));
    // The constructor call does not include the id, so it is set afterwards; the job card must
    // carry it as customer_id.
    customer.id = 41;

    // Without a quotation the estimate and its source label have to come from the lead's expected
    // value.
    const QVariantMap plain = CrmLeadActionRules::jobCardPrefill(lead, customer, std::nullopt, {});
    EXPECT_EQ(plain.value(QStringLiteral("crm_lead_id")).toLongLong(), 7);
    EXPECT_EQ(plain.value(QStringLiteral("customer_id")).toLongLong(), 41);
    EXPECT_EQ(plain.value(QStringLiteral("customer_gst")).toString(), QStringLiteral("33AAA"));
    EXPECT_EQ(plain.value(QStringLiteral("service_category")).toString(), QStringLiteral("CCTV"));
    EXPECT_EQ(plain.value(QStringLiteral("job_type")).toString(), QStringLiteral("New Installation"));
    EXPECT_EQ(plain.value(QStringLiteral("job_status")).toString(), QStringLiteral("Site Visit"));
    EXPECT_EQ(plain.value(QStringLiteral("estimate_amount")).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(plain.value(QStringLiteral("estimate_amount")).toDouble(), 15000.0);
    EXPECT_EQ(plain.value(QStringLiteral("estimate_source")).toString(), QStringLiteral("CRM Expected Value"));
    // An invalid variant is what value() gives for an absent key too, so this accepts either
    // leaving the key out or storing nothing in it.
    EXPECT_FALSE(plain.value(QStringLiteral("quotation_id")).isValid());
    EXPECT_TRUE(plain.value(QStringLiteral("quotation_items")).toList().isEmpty());
    // A blank source leaves its line out; the notes come trimmed.
    EXPECT_EQ(plain.value(QStringLiteral("notes")).toString(),
              QStringLiteral("CRM Lead: LEAD-7\nCRM Category: CCTV\nCRM Requirement: 4 cameras\ncall after 5"));

    // Works on a copy, since the original lead is used again for the quotation case. An amount
    // that is not a number becomes 0.0 instead of failing. The filled source now gets its own
    // line, and with the notes removed the text must end there without a trailing line break.
    QVariantMap unreadable = lead;
    unreadable.insert(QStringLiteral("expected_value"), QStringLiteral("about 10k"));
    unreadable.insert(QStringLiteral("lead_source"), QStringLiteral("Referral"));
    unreadable.remove(QStringLiteral("notes"));
    const QVariantMap zero = CrmLeadActionRules::jobCardPrefill(unreadable, customer, std::nullopt, {});
    EXPECT_DOUBLE_EQ(zero.value(QStringLiteral("estimate_amount")).toDouble(), 0.0);
    EXPECT_EQ(
        zero.value(QStringLiteral("notes")).toString(),
        QStringLiteral("CRM Lead: LEAD-7\nCRM Category: CCTV\nCRM Requirement: 4 cameras\nLead Source: Referral"));

    // The total differs from the lead's 15000 so that the check can tell which amount was used.
    // The padded number must come out trimmed both in its own field and inside the source label.
    const QVariantMap quotation = row({{"id", 3},
                                       {"quotation_number", QStringLiteral(" QT-3 ")},
                                       {"grand_total", 23600.5},
                                       {"notes", QStringLiteral("valid 15 days")}});
    const QVariantList items{row({{"product_name", QStringLiteral("Camera")}})};
    const QVariantMap quoted = CrmLeadActionRules::jobCardPrefill(lead, customer, quotation, items);
    EXPECT_DOUBLE_EQ(quoted.value(QStringLiteral("estimate_amount")).toDouble(), 23600.5);
    EXPECT_EQ(quoted.value(QStringLiteral("estimate_source")).toString(), QStringLiteral("Quotation QT-3"));
    EXPECT_EQ(quoted.value(QStringLiteral("quotation_id")).toLongLong(), 3);
    EXPECT_EQ(quoted.value(QStringLiteral("quotation_number")).toString(), QStringLiteral("QT-3"));
    EXPECT_EQ(quoted.value(QStringLiteral("quotation_notes")).toString(), QStringLiteral("valid 15 days"));
    // Comparing whole lists requires the items to arrive complete, unchanged and in the same
    // order.
    EXPECT_EQ(quoted.value(QStringLiteral("quotation_items")).toList(), items);
}

TEST(CrmLeadActionRulesTest, StatusAndReasonDialogsStart)
{
    struct Case {
        QVariant status;
        const char *start;
    };
    // A status that the dialog does not offer starts at Follow-up, and a missing one starts at
    // New. Case matters: lowercase "lost" is treated as not offered.
    const Case cases[] = {{QStringLiteral("Negotiation"), "Follow-up"},
                          {QStringLiteral("Quotation Sent"), "Quotation Sent"},
                          {QStringLiteral("lost"), "Follow-up"},
                          {QVariant(), "New"}};
    for (const Case &c : cases)
        EXPECT_EQ(CrmLeadActionRules::statusDialogStart(row({{"status", c.status}})), QString::fromUtf8(c.start));

    // A reason outside the fixed choices selects Other and moves its text into the free field, so
    // that it is not lost when the dialog opens. Without a stored reason the dialog starts at
    // Price.
    const auto typed = CrmLeadActionRules::lostReasonStart(row({{"lost_reason", QStringLiteral("Moved away")}}));
    EXPECT_EQ(typed.selection, QStringLiteral("Other"));
    EXPECT_EQ(typed.otherText, QStringLiteral("Moved away"));
    EXPECT_EQ(CrmLeadActionRules::lostReasonStart(row({{"lost_reason", QStringLiteral("Competitor")}})).selection,
              QStringLiteral("Competitor"));
    EXPECT_EQ(CrmLeadActionRules::lostReasonStart(row({})).selection, QStringLiteral("Price"));
}

TEST(CrmLeadActionRulesTest, HistoryAndNotesTexts)
{
    // The old status is read from the lead and the new one is passed in, so the history has to be
    // built from the row as it was before the change. The lead number is left out to show that it
    // then reads as empty text.
    const QVariantMap lead = row({{"id", 5}, {"status", QStringLiteral("Negotiation")}});
    const QVariantMap lost = CrmLeadActionRules::statusHistory(lead, QStringLiteral("Lost"), QStringLiteral("Price"));
    EXPECT_EQ(lost.value(QStringLiteral("old_status")).toString(), QStringLiteral("Negotiation"));
    EXPECT_EQ(lost.value(QStringLiteral("notes")).toString(), QStringLiteral("Lost reason: Price"));
    EXPECT_EQ(lost.value(QStringLiteral("lead_number")).toString(), QString());
    // Without a reason the notes stay empty instead of showing a bare "Lost reason:" label, and a
    // lead with no status is recorded as coming from New.
    const QVariantMap open = CrmLeadActionRules::statusHistory(row({{"id", 5}}), QStringLiteral("Won"), {});
    EXPECT_EQ(open.value(QStringLiteral("old_status")).toString(), QStringLiteral("New"));
    EXPECT_EQ(open.value(QStringLiteral("notes")).toString(), QString());

    // A blank number must vanish together with its space, otherwise the sentence would contain two
    // in a row.
    EXPECT_EQ(CrmLeadActionRules::quotationSentNotes(QStringLiteral(" QT-4 ")),
              QStringLiteral("Quotation QT-4 saved from CRM."));
    EXPECT_EQ(CrmLeadActionRules::quotationSentNotes(QStringLiteral(" ")), QStringLiteral("Quotation saved from CRM."));
    // Existing notes are trimmed before the closing sentence is added on a new line, so their own
    // trailing line break does not produce an empty one. Missing notes give the sentence alone,
    // with no line break in front.
    EXPECT_EQ(CrmLeadActionRules::cancelledConversionNotes(QStringLiteral(" Sales Bill cancelled. \n")),
              QStringLiteral("Sales Bill cancelled.\nCancelled after password verification."));
    EXPECT_EQ(CrmLeadActionRules::cancelledConversionNotes(QVariant()),
              QStringLiteral("Cancelled after password verification."));
}

} // namespace
} // namespace erp
