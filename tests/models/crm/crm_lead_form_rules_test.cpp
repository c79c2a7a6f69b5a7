/*
 * Checks how a stored CRM lead is turned into form values and back into a row to save, and which
 * conversions lock a lead. valuesFor prepares a row for editing, leadRow produces the saved
 * columns, and createdHistory or editHistory describes the status change that goes with the save.
 * The lock rules work separately on conversion rows, looking at type, reference and status. A
 * small helper builds the input maps for both groups.
 */
#include "models/crm/crm_lead_form_rules.h"
#include "models/crm/crm_lead_lock_rules.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// Pairs are inserted in order, so a repeated key keeps its last value. Keys that are not listed
// stay absent, which is how the cases express a missing column.
QVariantMap lead(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    QVariantMap row;
    for (const auto &[key, value] : entries)
        row.insert(QString::fromUtf8(key), value);
    return row;
}

TEST(CrmLeadFormRulesTest, StoredValuesOutsideTheListsOpenAsTheDefaults)
{
    // Each field falls back on its own, and matching is exact, so lowercase "high" opens as
    // Normal. The second lead below shows that listed values are kept, which rules out a function
    // that just returns the defaults.
    const CrmLeadFormValues v = CrmLeadFormRules::valuesFor(lead({{"status", QStringLiteral("Negotiation")},
                                                                  {"lead_source", QStringLiteral("After Service Call")},
                                                                  {"priority", QStringLiteral("high")},
                                                                  {"temperature", QStringLiteral("Hot")},
                                                                  {"department", QStringLiteral("Printer")}}));
    EXPECT_EQ(v.status, QStringLiteral("New"));
    EXPECT_EQ(v.leadSource, QStringLiteral("Walk-in"));
    EXPECT_EQ(v.priority, QStringLiteral("Normal"));
    EXPECT_EQ(v.temperature, QStringLiteral("WARM"));
    EXPECT_EQ(v.department, QStringLiteral("CCTV"));
    const CrmLeadFormValues kept = CrmLeadFormRules::valuesFor(lead({{"status", QStringLiteral("Site Visit")},
                                                                     {"lead_source", QStringLiteral("Referral")},
                                                                     {"priority", QStringLiteral("Urgent")}}));
    EXPECT_EQ(kept.status, QStringLiteral("Site Visit"));
    EXPECT_EQ(kept.leadSource, QStringLiteral("Referral"));
    EXPECT_EQ(kept.priority, QStringLiteral("Urgent"));
}

TEST(CrmLeadFormRulesTest, LostReasonOpensUnderOtherWhenTyped)
{
    struct Case {
        QVariant stored;
        const char *choice;
        const char *other;
    };
    // Missing and empty reasons both open as Price with no extra text. Anything else that is not
    // an exact choice opens as Other and keeps its wording, which includes "competitor" because of
    // its lowercase letter.
    const Case cases[] = {{QVariant(), "Price", ""},
                          {QStringLiteral(""), "Price", ""},
                          {QStringLiteral("Competitor"), "Competitor", ""},
                          {QStringLiteral("Went with a cheaper shop"), "Other", "Went with a cheaper shop"},
                          {QStringLiteral("competitor"), "Other", "competitor"}};
    for (const Case &c : cases) {
        const CrmLeadFormValues v = CrmLeadFormRules::valuesFor(lead({{"lost_reason", c.stored}}));
        EXPECT_EQ(v.lostReason, QString::fromUtf8(c.choice)) << c.stored.toString().toStdString();
        EXPECT_EQ(v.otherLostReason, QString::fromUtf8(c.other));
    }
    // The stored reason is not a listed choice, so valuesFor selects Other, and saving then takes
    // the free text and trims it. Once the status is no longer Lost the saved reason is empty,
    // although the form still holds the old text.
    CrmLeadFormValues lost = CrmLeadFormRules::valuesFor(lead({{"lost_reason", QStringLiteral("Too far")}}));
    lost.status = QStringLiteral("Lost");
    lost.otherLostReason = QStringLiteral("  Too far  ");
    EXPECT_EQ(CrmLeadFormRules::savedLostReason(lost), QStringLiteral("Too far"));
    lost.status = QStringLiteral("Follow-up");
    EXPECT_EQ(CrmLeadFormRules::savedLostReason(lost), QStringLiteral(""));
}

TEST(CrmLeadFormRulesTest, ExpectedValueShowsShortestAndSavesLeniently)
{
    // A number is shown with at least one decimal, so 15000 reads 15000.0. Stored text is passed
    // through untouched, grouping commas included, and a missing value gives an empty field.
    EXPECT_EQ(CrmLeadFormRules::expectedValueText(15000.0), QStringLiteral("15000.0"));
    EXPECT_EQ(CrmLeadFormRules::expectedValueText(0.0), QStringLiteral("0.0"));
    EXPECT_EQ(CrmLeadFormRules::expectedValueText(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(CrmLeadFormRules::expectedValueText(QStringLiteral("1,50,000")), QStringLiteral("1,50,000"));
    EXPECT_EQ(CrmLeadFormRules::expectedValueText(QVariant()), QString());
    struct Case {
        const char *typed;
        double saved;
    };
    // Surrounding spaces are ignored, but text that does not read as a plain number is saved as 0
    // instead of being refused. That includes 1,50,000, because of its commas.
    const Case cases[] = {{"1,50,000", 0}, {"", 0}, {" 2500.75 ", 2500.75}, {"15000", 15000}, {"abc", 0}};
    for (const Case &c : cases) {
        CrmLeadFormValues v;
        v.expectedValue = QString::fromUtf8(c.typed);
        const QVariant saved = CrmLeadFormRules::leadRow(v).value(QStringLiteral("expected_value"));
        EXPECT_EQ(saved.typeId(), QMetaType::Double) << c.typed;
        EXPECT_DOUBLE_EQ(saved.toDouble(), c.saved) << c.typed;
    }
}

TEST(CrmLeadFormRulesTest, RowAndHistoryOfASave)
{
    // Just the fields under test are set, some with padding, so the row must trim them itself; the
    // customer id is left unset on purpose.
    CrmLeadFormValues v;
    v.name = QStringLiteral("  Priya  ");
    v.assignedTo = QStringLiteral(" Ravi ");
    v.status = QStringLiteral("Lost");
    v.lostReason = QStringLiteral("Price");
    v.sourceDetail = QStringLiteral(" Kumar ");
    v.leadSource = QStringLiteral("Walk-in");
    const QVariantMap row = CrmLeadFormRules::leadRow(v);
    // Fixes the number of saved columns, so adding or dropping one in leadRow has to be matched
    // here.
    EXPECT_EQ(row.size(), 18);
    EXPECT_EQ(row.value(QStringLiteral("name")).toString(), QStringLiteral("Priya"));
    EXPECT_EQ(row.value(QStringLiteral("lead_source_detail")).toString(), QStringLiteral("Kumar"));
    EXPECT_EQ(row.value(QStringLiteral("lost_reason")).toString(), QStringLiteral("Price"));
    EXPECT_TRUE(row.value(QStringLiteral("customer_id")).isNull());
    // The same form values are reused with an id, showing that the column goes from null to 12 and
    // depends on this field alone.
    v.customerId = 12;
    EXPECT_EQ(CrmLeadFormRules::leadRow(v).value(QStringLiteral("customer_id")).toLongLong(), 12);

    const QVariantMap created = CrmLeadFormRules::createdHistory(v, QStringLiteral("T"));
    EXPECT_EQ(created.value(QStringLiteral("old_status")).toString(), QStringLiteral(""));
    // Null and empty text compare equal as QString, so the check above cannot tell them apart.
    // This one requires a real empty text for a lead that had no earlier status.
    EXPECT_FALSE(created.value(QStringLiteral("old_status")).isNull());
    EXPECT_EQ(created.value(QStringLiteral("notes")).toString(), QStringLiteral("Lead created"));
    // The name comes from the assigned person on the form, trimmed from " Ravi ".
    EXPECT_EQ(created.value(QStringLiteral("changed_by")).toString(), QStringLiteral("Ravi"));

    // From a NULL status the edit moves from "New"; an unchanged status writes none.
    const std::optional<QVariantMap> moved = CrmLeadFormRules::editHistory(lead({{"status", QVariant()}}), v, {});
    // The optional must hold a value before it is dereferenced below, so a failure has to stop the
    // test here.
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->value(QStringLiteral("old_status")).toString(), QStringLiteral("New"));
    EXPECT_EQ(moved->value(QStringLiteral("notes")).toString(), QStringLiteral("Lost reason: Price"));
    // The form is still set to Lost, which equals the stored status, so no history entry may be
    // returned.
    EXPECT_FALSE(CrmLeadFormRules::editHistory(lead({{"status", QStringLiteral("Lost")}}), v, {}));
}

TEST(CrmLeadFormRulesTest, CustomerIdReadsFromNumberOrText)
{
    // The result is an optional: comparing it with 12 fails when it is empty, and EXPECT_FALSE
    // asks whether a value is present, not whether it is zero.
    EXPECT_EQ(CrmLeadFormRules::customerIdOf(12), 12);
    EXPECT_EQ(CrmLeadFormRules::customerIdOf(QStringLiteral("12")), 12);
    EXPECT_FALSE(CrmLeadFormRules::customerIdOf(QStringLiteral("")));
    EXPECT_FALSE(CrmLeadFormRules::customerIdOf(QStringLiteral("x1")));
    EXPECT_FALSE(CrmLeadFormRules::customerIdOf(QVariant()));
}

TEST(CrmLeadLockRulesTest, OnlyActiveBillsAndJobCardsWithAReferenceLock)
{
    struct Case {
        const char *type;
        QVariant reference;
        QVariant status;
        bool locks;
    };
    // A lock needs a bill or job card type, a reference that is not blank and a status that is not
    // cancelled. A missing status counts as active, and status is compared after trimming and
    // without regard to case. The type is compared exactly, so "sales bill" or a trailing space is
    // enough to miss.
    const Case cases[] = {
        {"Sales Bill", QStringLiteral("INV-1"), QStringLiteral("ACTIVE"), true},
        {"Sales Bill", QStringLiteral("INV-1"), QVariant(), true},
        {"Service Job Card", QStringLiteral("JC-1"), QStringLiteral(" active "), true},
        {"Sales Bill", QStringLiteral("INV-1"), QStringLiteral(" cancelled "), false},
        {"Sales Bill", QStringLiteral("   "), QStringLiteral("ACTIVE"), false},
        {"Sales Bill", QVariant(), QStringLiteral("ACTIVE"), false},
        {"Quotation", QStringLiteral("QT-1"), QStringLiteral("ACTIVE"), false},
        {"sales bill", QStringLiteral("INV-1"), QStringLiteral("ACTIVE"), false},
        {"Sales Bill ", QStringLiteral("INV-1"), QStringLiteral("ACTIVE"), false},
    };
    for (const Case &c : cases) {
        const QVariantMap row = lead({{"conversion_type", QString::fromUtf8(c.type)},
                                      {"reference_number", c.reference},
                                      {"conversion_status", c.status}});
        EXPECT_EQ(CrmLeadLockRules::isLockedConversionRow(row), c.locks) << c.type;
    }
    // The cancelled quotation comes first so that taking the first row would give QT-9. The other
    // two have no status and count as active, and QT-8 wins over QT-7 by its place in the list.
    // Quotations alone leave the lead unlocked.
    const QVariantList rows{
        lead({{"conversion_type", QStringLiteral("Quotation")},
              {"reference_number", QStringLiteral("QT-9")},
              {"conversion_status", QStringLiteral("CANCELLED")}}),
        lead({{"conversion_type", QStringLiteral("Quotation")}, {"reference_number", QStringLiteral("QT-8")}}),
        lead({{"conversion_type", QStringLiteral("Quotation")}, {"reference_number", QStringLiteral("QT-7")}})};
    EXPECT_FALSE(CrmLeadLockRules::isLocked(rows));
    // Guards the arrow access in the next check, which would be undefined on an empty optional.
    ASSERT_TRUE(CrmLeadLockRules::activeQuotationRow(rows));
    EXPECT_EQ(CrmLeadLockRules::activeQuotationRow(rows)->value(QStringLiteral("reference_number")).toString(),
              QStringLiteral("QT-8"));
}

} // namespace
} // namespace erp
