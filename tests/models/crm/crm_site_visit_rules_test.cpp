/*
 * Checks how site visits are put in order, which one is opened for editing, and how form entries
 * are filled from a lead and a stored visit and then turned into a row. The first test gives the
 * same lists to ordered and visitToEdit, so the two must agree on which visit comes last. The
 * second follows one visit from stored row to entries, edits them as a user would, and passes them
 * to visitRow.
 */
#include "models/crm/crm_site_visit_rules.h"

#include "utils/money.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

QVariantMap visit(qint64 id, const QVariant &date)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("visit_date"), date}};
}

QList<qint64> ids(const QList<QVariantMap> &rows)
{
    QList<qint64> out;
    for (const QVariantMap &row : rows)
        out << Lenient::toInt(row.value(QStringLiteral("id")));
    return out;
}

TEST(CrmSiteVisitRulesTest, VisitsFollowTheirCalendarDateNotTheirText)
{
    struct Case {
        const char *what;
        QList<QVariantMap> visits;
        QList<qint64> order;
    };
    // Compared as text, 05-01-2027 would come before 12-12-2026; by calendar date it comes after,
    // so 2 precedes 1. Null and unreadable dates share one rank ahead of the readable ones, with
    // ids settling their order.
    const Case cases[] = {
        {"across a year end", {visit(1, QStringLiteral("05-01-2027")), visit(2, QStringLiteral("12-12-2026"))}, {2, 1}},
        {"unreadable dates first, by id",
         {visit(3, QStringLiteral("01-01-2026")), visit(5, QStringLiteral("soon")), visit(4, QVariant())},
         {4, 5, 3}},
        {"the same day by id, either form of date",
         {visit(9, QStringLiteral("2026-03-04")), visit(7, QStringLiteral("04-03-2026"))},
         {7, 9}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ids(CrmSiteVisitRules::ordered(c.visits)), c.order) << c.what;
        // The optional is read without a check, so each case needs at least one visit.
        EXPECT_EQ(Lenient::toInt(CrmSiteVisitRules::visitToEdit(c.visits)->value(QStringLiteral("id"))), c.order.last())
            << c.what;
    }
    EXPECT_FALSE(CrmSiteVisitRules::visitToEdit({}).has_value());
}

TEST(CrmSiteVisitRulesTest, AVisitsNullFallsBackToTheLeadButAnEmptyTextStays)
{
    const QVariantMap lead{{QStringLiteral("assigned_to"), QStringLiteral("Ravi")},
                           {QStringLiteral("address"), QStringLiteral("Main Road")},
                           {QStringLiteral("requirement"), QStringLiteral("CCTV")},
                           {QStringLiteral("expected_value"), QStringLiteral("2500.5")},
                           {QStringLiteral("next_follow_up"), QStringLiteral("09-05-2026")}};
    const QVariantMap stored{{QStringLiteral("assigned_to"), QString()},
                             {QStringLiteral("site_address"), QVariant()},
                             {QStringLiteral("requirement"), QStringLiteral("Cameras")},
                             {QStringLiteral("estimated_value"), QVariant()},
                             {QStringLiteral("status"), QStringLiteral("Postponed")}};
    const CrmSiteVisitRules::Entries fromVisit = CrmSiteVisitRules::initialEntries(lead, stored);
    EXPECT_EQ(fromVisit.assignedTo, QString());
    EXPECT_EQ(fromVisit.siteAddress, QStringLiteral("Main Road"));
    EXPECT_EQ(fromVisit.requirement, QStringLiteral("Cameras"));
    EXPECT_EQ(fromVisit.nextFollowUpDate, QStringLiteral("09-05-2026"));
    // A visit's own missing estimate is 0, not the lead's.
    EXPECT_EQ(fromVisit.estimatedValue, QStringLiteral("0.00"));
    // The stored status Postponed does not carry over into the entries.
    EXPECT_EQ(fromVisit.status, QStringLiteral("Scheduled"));
    EXPECT_EQ(CrmSiteVisitRules::initialEntries(lead, std::nullopt).estimatedValue, QStringLiteral("2500.50"));

    CrmSiteVisitRules::Entries typed = fromVisit;
    typed.visitDate = QStringLiteral(" 08-05-2026 ");
    typed.estimatedValue = QStringLiteral("1,50,000");
    const QVariantMap row = CrmSiteVisitRules::visitRow(lead, typed);
    EXPECT_EQ(row.value(QStringLiteral("visit_date")).toString(), QStringLiteral("08-05-2026"));
    // The grouped text 1,50,000 does not read as a number, so the value comes out as 0, not
    // 150000.
    EXPECT_EQ(row.value(QStringLiteral("estimated_value")).toDouble(), 0.0);
}

} // namespace
} // namespace erp
