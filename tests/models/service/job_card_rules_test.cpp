/*
 * Pins down how job card statuses are named, filtered and used to permit invoicing. The status
 * rules fold older names into current ones, and the workflow filter applies that folding before it
 * compares. The date filter receives the current time as an argument, so its calendar windows can
 * be tested with fixed days. The action rules compare raw texts without folding, so a status that
 * the filter accepts can still be refused for invoicing.
 */
#include "models/service/service_job_card_action_rules.h"
#include "models/service/service_job_card_filter_rules.h"
#include "models/service/service_job_card_status_rules.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::text;

// Both texts are read as UTF-8, and the input is printed when a row fails.
struct TextCase {
    const char *input;
    const char *expected;
};

TEST(ServiceJobCardStatusRulesTest, CanonicalFoldsOlderNamesExactly)
{
    // Text is trimmed and then looked up as a whole. A name that is not in the lookup comes back
    // trimmed but otherwise unchanged, so new statuses pass through and blank stays blank.
    const TextCase cases[] = {
        {"  Testing  ", "Work in Process"},
        {"Checking", "Work in Process"},
        {"Estimate Prepared", "Work in Process"},
        {"Approved", "Work in Process"},
        {"Parts Received", "Work in Process"},
        {"Repair / Service", "Work in Process"},
        {"Onsite Service", "Work in Process"},
        {"Installation Started", "Work in Process"},
        {"Installation In Progress", "Work in Process"},
        {"Ready", "Work in Process"},
        {"Complete", "Completed"},
        {"Delivery / Done", "Delivered"},
        {"Waiting for Parts", "Waiting for Parts"},
        {" Site Visit ", "Site Visit"},
        // Case matters: a lower-case older name is not folded.
        {"testing", "testing"},
        {"complete", "complete"},
        {"", ""},
        {"Something Else ", "Something Else"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(ServiceJobCardStatusRules::canonical(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << c.input;
}

TEST(ServiceJobCardStatusRulesTest, LabelShowsCompletedAndDeliveredInTheirShortForms)
{
    // For these two statuses the label runs opposite to canonical: Completed is shown as Complete,
    // and Delivered as Delivery / Done. Other older names still show their current form, so
    // Approved reads Work in Process.
    const TextCase cases[] = {
        {"Complete", "Complete"},         {"Completed", "Complete"},        {"Delivery / Done", "Delivery / Done"},
        {"Delivered", "Delivery / Done"}, {"  Site Visit  ", "Site Visit"}, {"Approved", "Work in Process"},
        {"Invoiced", "Invoiced"},         {"Cancelled", "Cancelled"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(ServiceJobCardStatusRules::label(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << c.input;
}

TEST(ServiceJobCardFilterRulesTest, MatchesWorkflowFoldsTheStatusFirst)
{
    struct Case {
        const char *filter;
        const char *status;
        bool expected;
    };
    // Folding explains the surprising rows. A status of Ready becomes Work in Process, so the
    // Ready filter rejects it while accepting Complete and Invoiced. Pending works by exclusion:
    // Invoiced, Delivered and Cancelled are out, and unknown or blank statuses stay in, so such a
    // card is not lost from view. A filter name that is not recognised, such as lower-case
    // "pending", hides nothing.
    const Case cases[] = {
        {"Pending", "Completed", true},
        {"Pending", "Some Unknown Status", true},
        {"Pending", "", true},
        {"Pending", "Invoiced", false},
        {"Pending", "Delivery / Done", false},
        {"Pending", "Cancelled", false},
        {"Ready", "Complete", true},
        {"Ready", "Invoiced", true},
        {"Ready", "Ready", false},
        {"Work in Process", "Ready", true},
        {"Work in Process", "New / Received", true},
        {"Work in Process", "Out Source", true},
        {"Work in Process", "Waiting for Parts", false},
        {"Waiting", "Waiting for Warranty", true},
        {"Waiting", " Waiting for Customer Approval ", true},
        {"Waiting", "waiting for parts", false},
        {"Delivery", "Delivery / Done", true},
        {"Delivery", "Completed", false},
        {"Cancelled", "Cancelled", true},
        {"Cancelled", "cancelled", false},
        {"All", "Cancelled", true},
        {"All", "", true},
        {"pending", "Invoiced", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ServiceJobCardFilterRules::matchesWorkflow(QString::fromUtf8(c.filter), QString::fromUtf8(c.status)),
                  c.expected)
            << c.filter << " / " << c.status;
}

TEST(ServiceJobCardFilterRulesTest, MatchesDateUsesLocalCalendarWindows)
{
    // Sunday 15 March 2026, mid-morning; the week began on Monday 9 March.
    const QDateTime sunday(QDate(2026, 3, 15), QTime(10, 0), Qt::LocalTime);
    // A December date makes the month window end in the next year: 31 December 2025 is inside and
    // 1 January 2026 is outside.
    const QDateTime december(QDate(2025, 12, 20), QTime(9, 0), Qt::LocalTime);
    struct Case {
        const char *filter;
        QVariant date;
        QDateTime now;
        bool expected;
    };
    // Windows include their first moment and exclude the start of the next period: the week runs
    // from 9 March 00:00 up to, but not including, 16 March 00:00. They cover the whole period and
    // do not stop at the current time, so 31 December 2026 already matches Year in March. A
    // missing, unreadable or impossible date such as 30 February fails every filter here except
    // All, which does not need a date.
    const Case cases[] = {
        {"Today", text("2026-03-14T23:59:00"), sunday, false},
        {"Today", text("2026-03-15T00:00:00"), sunday, true},
        {"Today", text("2026-03-15 23:59:59.999999"), sunday, true},
        {"Today", text("2026-03-15"), sunday, true},
        {"Today", text("2026-03-16"), sunday, false},
        {"Week", text("2026-03-09T00:00:00.000"), sunday, true},
        {"Week", text("2026-03-08T23:59:59"), sunday, false},
        {"Week", text("2026-03-15T23:00"), sunday, true},
        {"Week", text("2026-03-16"), sunday, false},
        {"Month", text("2025-12-01"), december, true},
        {"Month", text("2025-12-31T23:59:59"), december, true},
        {"Month", text("2026-01-01"), december, false},
        {"Month", text("2025-11-30"), december, false},
        {"Year", text("2026-01-01"), sunday, true},
        {"Year", text("2026-12-31 23:59"), sunday, true},
        {"Year", text("2025-12-31"), sunday, false},
        {"Year", text("2027-01-01"), sunday, false},
        {"Week", text("yesterday"), sunday, false},
        {"Week", text(""), sunday, false},
        {"Week", QVariant(), sunday, false},
        {"Month", text("2026-02-30"), sunday, false},
        {"All", QVariant(), sunday, true},
        {"All", text("not a date"), sunday, true},
        // Any other filter only needs a readable date.
        {"Decade", text("1999-01-01"), sunday, true},
        {"Decade", text("garbage"), sunday, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ServiceJobCardFilterRules::matchesDate(QString::fromUtf8(c.filter), c.date, c.now), c.expected)
            << c.filter << " / " << c.date.toString().toStdString();
}

TEST(ServiceJobCardFilterRulesTest, MatchesDateMovesZonedStampsToLocalTime)
{
    const QDateTime utcStamp(QDate(2026, 3, 15), QTime(23, 30), Qt::UTC);
    // The expected day is worked out in the zone of the machine, so the test holds anywhere. At
    // five and a half hours ahead of UTC, 23:30 on 15 March is 05:00 on 16 March, and Today must
    // then mean the 16th.
    const QDate localDay = utcStamp.toLocalTime().date();
    const QDateTime now(localDay, QTime(12, 0), Qt::LocalTime);
    EXPECT_TRUE(ServiceJobCardFilterRules::matchesDate(QStringLiteral("Today"), text("2026-03-15T23:30:00Z"), now));
    // The same stamp seen a day later must fail. This shows that the first result came from the
    // date and not from accepting every zoned stamp.
    const QDateTime otherDay(localDay.addDays(1), QTime(12, 0), Qt::LocalTime);
    EXPECT_FALSE(
        ServiceJobCardFilterRules::matchesDate(QStringLiteral("Today"), text("2026-03-15T23:30:00Z"), otherDay));
}

TEST(ServiceJobCardActionRulesTest, InvoiceActionsCompareTheTextsUnchanged)
{
    // The edit permission depends on the invoice text alone, while the other two answers need both
    // texts.
    struct Case {
        const char *job;
        const char *invoice;
        bool canInvoice;
        bool canEdit;
        bool locked;
    };
    // Completed and Work in Process jobs can be invoiced unless the invoice text is exactly
    // Invoiced, so a cancelled invoice may be replaced. Since nothing is trimmed or folded,
    // Complete and " Completed" are refused, and lower-case "invoiced" does not count as invoiced.
    // Work is locked when the job is Cancelled or the invoice is Invoiced, and either is enough.
    const Case cases[] = {
        {"Completed", "Not Invoiced", true, false, false},    {"Complete", "Not Invoiced", false, false, false},
        {"Work in Process", "Cancelled", true, false, false}, {"Cancelled", "Cancelled", false, false, true},
        {"Completed", "Invoiced", false, true, true},         {"Work in Process", "Invoiced", false, true, true},
        {"Cancelled", "Not Invoiced", false, false, true},    {"", "Not Invoiced", false, false, false},
        {"Completed", "invoiced", true, false, false},        {" Completed", "Not Invoiced", false, false, false},
    };
    for (const Case &c : cases) {
        const QString job = QString::fromUtf8(c.job);
        const QString invoice = QString::fromUtf8(c.invoice);
        EXPECT_EQ(ServiceJobCardActionRules::canInvoice(job, invoice), c.canInvoice) << c.job << " / " << c.invoice;
        EXPECT_EQ(ServiceJobCardActionRules::canEditInvoice(invoice), c.canEdit) << c.invoice;
        EXPECT_EQ(ServiceJobCardActionRules::isWorkLocked(job, invoice), c.locked) << c.job << " / " << c.invoice;
    }
}

} // namespace
} // namespace erp
