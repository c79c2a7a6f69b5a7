/*
 * Checks the text and money rules behind the job card form, then the confirmation message built
 * from a finished card. Form values arrive as variants or maps in which a number may be an int, a
 * double or text, and blank or unreadable input has a defined result. The message tests pass such
 * a mixed map with a business name and compare the resulting lines, so wording, spacing and amount
 * format are all fixed.
 */
#include "models/service/job_card_confirmation_message.h"
#include "models/service/service_job_card_form_rules.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using FormRules = ServiceJobCardFormRules;

TEST(ServiceJobCardFormRulesTest, TheEstimateTextKeepsWholeAmountsWithoutDecimals)
{
    // Whole amounts lose their decimals whether they come as int, double or text, and others get
    // exactly two: 12.5 becomes "12.50". Text that is not a number gives an empty field, not 0, so
    // the user does not see an estimate that nobody entered.
    const QList<QPair<QVariant, QString>> cases{
        {QVariant(), QString()},
        {2500, QStringLiteral("2500")},
        {2500.0, QStringLiteral("2500")},
        {2500.5, QStringLiteral("2500.50")},
        {1499.555, QStringLiteral("1499.56")},
        {QStringLiteral(" 1500 "), QStringLiteral("1500")},
        {QStringLiteral("12.5"), QStringLiteral("12.50")},
        {QStringLiteral("about 300"), QString()},
        {QString(), QString()},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(FormRules::formatInitialAmount(value), expected) << value.toString().toStdString();
}

TEST(ServiceJobCardFormRulesTest, CarriedNotesJoinTheNonEmptyPartsInOrder)
{
    // Builds the input map under the three keys that carriedNotes reads, so each check below shows
    // just the texts.
    const auto notes = [](const char *number, const char *quotationNotes, const char *typed) {
        return FormRules::carriedNotes({{QStringLiteral("quotation_number"), QString::fromUtf8(number)},
                                        {QStringLiteral("quotation_notes"), QString::fromUtf8(quotationNotes)},
                                        {QStringLiteral("notes"), QString::fromUtf8(typed)}});
    };
    // Each part is trimmed and blank ones add no line. The "Quotation: " prefix goes with the
    // number, so it disappears when the number is blank, as the next check shows.
    EXPECT_EQ(notes(" QUO-1 ", "", " Bring ladder "), QStringLiteral("Quotation: QUO-1\nBring ladder"));
    EXPECT_EQ(notes("", "Terms apply", "Call first"), QStringLiteral("Terms apply\nCall first"));
    EXPECT_EQ(notes("  ", " ", ""), QString());
    // Missing keys behave like blank texts.
    EXPECT_EQ(FormRules::carriedNotes({}), QString());
}

TEST(ServiceJobCardFormRulesTest, ComplaintNumbersAndMoney)
{
    // Entries are trimmed and the blank one is left out, so no doubled comma appears.
    EXPECT_EQ(FormRules::complaintText({QStringLiteral(" A "), QStringLiteral(""), QStringLiteral("B")}),
              QStringLiteral("A, B"));
    // Four categories have their own letters in the number. Another category gets neither letters
    // nor a hyphen, hence JC001.
    const QList<QPair<QString, QString>> numbers{{QStringLiteral("CCTV"), QStringLiteral("JC-CCTV001")},
                                                 {QStringLiteral("Computer & Laptop"), QStringLiteral("JC-COM001")},
                                                 {QStringLiteral("Mobile"), QStringLiteral("JC-MOB001")},
                                                 {QStringLiteral("App & Web Development"), QStringLiteral("JC-APP001")},
                                                 {QStringLiteral("Other"), QStringLiteral("JC001")}};
    for (const auto &[category, number] : numbers)
        EXPECT_EQ(FormRules::provisionalNumber(category), number);
    EXPECT_DOUBLE_EQ(FormRules::balance(5000, 2000), 3000);
    // 5000 - 6000 would be -1000, but a balance stops at 0.
    EXPECT_DOUBLE_EQ(FormRules::balance(5000, 6000), 0);
    // In calculations unreadable text counts as 0, unlike the estimate field above, where it gives
    // empty text.
    EXPECT_DOUBLE_EQ(FormRules::amount(QStringLiteral(" x ")), 0);
    // An estimate of 0 is a real limit and not a sign that no limit is set, so an advance of 100
    // is refused.
    EXPECT_EQ(FormRules::advanceError(0, 100), QStringLiteral("Advance cannot exceed Estimate Amount"));
    EXPECT_EQ(FormRules::advanceError(100, -0.5), QStringLiteral("Advance cannot be negative"));
    // An advance equal to the whole estimate is allowed.
    EXPECT_FALSE(FormRules::advanceError(100, 100).has_value());
    // Always shows two decimals, whereas formatInitialAmount would give "3000" for the same sum.
    EXPECT_EQ(FormRules::rupees(3000), QStringLiteral("₹3000.00"));
}

TEST(JobCardConfirmationMessageTest, TheMessageHasItsTwentyThreeLines)
{
    // The three amounts are an int, a text and a double on purpose, and they must come out in the
    // same format. The spaces around the name must not reach the greeting.
    const QVariantMap card{{QStringLiteral("customer_name"), QStringLiteral(" Meena ")},
                           {QStringLiteral("mobile_number"), QStringLiteral("9123456780")},
                           {QStringLiteral("job_card_number"), QStringLiteral("JC-CCTV004")},
                           {QStringLiteral("service_category"), QStringLiteral("CCTV")},
                           {QStringLiteral("job_type"), QStringLiteral("Service / Repair")},
                           {QStringLiteral("product_or_project"), QStringLiteral("DVR")},
                           {QStringLiteral("complaint"), QStringLiteral("No video, Beeping")},
                           {QStringLiteral("estimate_amount"), 1500},
                           {QStringLiteral("advance_amount"), QStringLiteral("500")},
                           {QStringLiteral("balance_amount"), 1000.0},
                           {QStringLiteral("job_status"), QStringLiteral("New / Received")}};
    const QString text = JobCardConfirmationMessage::text(QStringLiteral("Zuri Systems"), card);
    // Must hold before the next step, which cuts off the last character whatever it is.
    ASSERT_TRUE(text.endsWith(QLatin1Char('\n')));
    // Without the cut, splitting at the final line break would add an empty 24th entry.
    const QStringList lines = text.chopped(1).split(QLatin1Char('\n'));
    // The empty strings are the blank lines between the blocks. Comparing the whole list catches a
    // moved or missing blank line as well as changed wording.
    const QStringList expected{QStringLiteral("*Zuri Systems*"),
                               QStringLiteral("*SERVICE JOB CARD*"),
                               QString(),
                               QStringLiteral("Job Card No: JC-CCTV004"),
                               QString(),
                               QStringLiteral("Dear Meena,"),
                               QString(),
                               QStringLiteral("Your service job card has been created successfully."),
                               QString(),
                               QStringLiteral("Category: CCTV"),
                               QStringLiteral("Job Type: Service / Repair"),
                               QStringLiteral("Product / Project: DVR"),
                               QString(),
                               QStringLiteral("Complaint / Requirement:"),
                               QStringLiteral("No video, Beeping"),
                               QString(),
                               QStringLiteral("Estimate Amount: ₹1500.00"),
                               QStringLiteral("Advance Amount: ₹500.00"),
                               QStringLiteral("Balance Amount: ₹1000.00"),
                               QString(),
                               QStringLiteral("Job Status: New / Received"),
                               QString(),
                               QStringLiteral("Thank you for choosing Zuri Systems.")};
    EXPECT_EQ(lines, expected);
}

TEST(JobCardConfirmationMessageTest, BlankBusinessAndMissingAmounts)
{
    // The spaces-only name must be replaced in both places where the business appears, the heading
    // and the closing line.
    const QString text = JobCardConfirmationMessage::text(QStringLiteral("  "),
                                                          {{QStringLiteral("estimate_amount"), QStringLiteral("n/a")}});
    EXPECT_TRUE(text.startsWith(QStringLiteral("*Your Business*\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Thank you for choosing Your Business.\n")));
    // Covers two ways to lack an amount: the estimate is unreadable text and the advance is
    // missing from the map. Both are shown as ₹0.00 and their lines are kept.
    EXPECT_TRUE(text.contains(QStringLiteral("\nEstimate Amount: ₹0.00\nAdvance Amount: ₹0.00\n")));
}

} // namespace
} // namespace erp
