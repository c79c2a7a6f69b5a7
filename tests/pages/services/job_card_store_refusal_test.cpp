#include "pages/services/job_card_form_fixture.h"

#include "database/users/user_store.h"

namespace erp::test {
namespace {

class JobCardStoreRefusalTest : public JobCardFormTest {};

// A machine clock past the last date the stores take: the form's dates come
// from it, the store refuses them, and the form shows the store's sentence.
TEST_F(JobCardStoreRefusalTest, AClockPastTheLastDateShowsTheStoresSentence)
{
    session = makeSession(nullptr, [] { return QDateTime(QDate(2200, 1, 5), QTime(10, 0)); });
    ASSERT_TRUE(session->login(DatabaseHelper::instance(), QStringLiteral("admin"), QStringLiteral("admin-pass")));
    ServiceJobCardPage *form = openForm();
    fillMinimal(form);
    save(form);
    EXPECT_EQ(
        notice(form),
        QStringLiteral("Could not save Job Card: Invalid argument(s): Job Card estimate date is not a valid date."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM service_job_cards")), 0);
    EXPECT_EQ(test::child<QPushButton>(form, "save-job-card")->text(), QStringLiteral("SAVE JOB CARD"));
}

} // namespace
} // namespace erp::test
