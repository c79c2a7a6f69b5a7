/*
 * Checks the notice shown after a job card is saved by clicking its real buttons and looking at
 * the SnackBar children of a window. Each test gets a fresh window from SetUp, posts notices on it
 * with a callback that records whether the card was opened, and then reads the bar back.
 * Visibility is what counts as "shown", so the window has to be on screen before a notice is
 * posted.
 */
#include "support/find_child.h"
#include "widgets/job_card_save_notice.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

class JobCardSaveNoticeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<QWidget>();
        screen->resize(900, 600);
        screen->show();
        QApplication::processEvents();
    }

    // The notices the user can see on the screen's window.
    QList<SnackBar *> visibleNotices() const
    {
        QList<SnackBar *> shown;
        // A bar that has been hidden but still exists as a child is left out, so the count does
        // not depend on when old bars are deleted.
        for (SnackBar *bar : screen->findChildren<SnackBar *>()) {
            if (bar->isVisible())
                shown.append(bar);
        }
        return shown;
    }

    std::unique_ptr<QWidget> screen;
};

TEST_F(JobCardSaveNoticeTest, ASecondNoticeReplacesTheFirstAtOnce)
{
    int opened = 0;
    showJobCardSaveNotice(screen.get(), QStringLiteral("Job Card JC-CCTV-001 saved successfully."), [&] { ++opened; });
    showJobCardSaveNotice(screen.get(), QStringLiteral("Job Card JC-CCTV-001 updated successfully."),
                          [&] { ++opened; });
    // No events are processed between the two calls and this count, so the first notice has to be
    // gone by the time the second call returns.
    const QList<SnackBar *> shown = visibleNotices();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first()->text(), QStringLiteral("Job Card JC-CCTV-001 updated successfully."));
    EXPECT_TRUE(shown.first()->styleSheet().contains(ThemePalette::css(ThemeColor::Success)));
    EXPECT_EQ(shown.first()->durationMs(), SnackBar::kDefaultDurationMs);
    EXPECT_EQ(test::child<QPushButton>(shown.first(), "snack-bar-action")->text(), QStringLiteral("Open Job Card"));
    EXPECT_EQ(opened, 0);
}

TEST_F(JobCardSaveNoticeTest, OpenJobCardHidesTheNoticeBeforeOpening)
{
    // Each run of the callback appends the number of notices visible at that moment. A result of
    // {0} therefore proves two things: the callback ran once, and the notice was already hidden.
    QList<int> visibleWhileOpening;
    showJobCardSaveNotice(screen.get(), QStringLiteral("Job Card JC-MOB-004 saved successfully."),
                          [&] { visibleWhileOpening.append(int(visibleNotices().size())); });
    SnackBar *notice = SnackBar::current(screen.get());
    ASSERT_NE(notice, nullptr);
    QTest::mouseClick(test::child<QPushButton>(notice, "snack-bar-action"), Qt::LeftButton);
    EXPECT_EQ(visibleWhileOpening, QList<int>{0});
    QApplication::processEvents();
    EXPECT_TRUE(visibleNotices().isEmpty());

    // A failing open action is shown, not thrown out of the click.
    showJobCardSaveNotice(screen.get(), QStringLiteral("Job Card JC-MOB-005 saved successfully."),
                          [] { throw std::runtime_error("Job card not found."); });
    QTest::mouseClick(test::child<QPushButton>(SnackBar::current(screen.get()), "snack-bar-action"), Qt::LeftButton);
    // The exception's message becomes the text of a new error notice, which is already current
    // when the click returns.
    ASSERT_NE(SnackBar::current(screen.get()), nullptr);
    EXPECT_TRUE(SnackBar::current(screen.get())->isError());
    EXPECT_EQ(SnackBar::current(screen.get())->text(), QStringLiteral("Job card not found."));
}

TEST_F(JobCardSaveNoticeTest, TheCloseIconClosesItWithoutOpening)
{
    bool opened = false;
    showJobCardSaveNotice(screen.get(), QStringLiteral("Job Card JC-001 saved successfully."), [&] { opened = true; });
    QTest::mouseClick(test::child<QToolButton>(SnackBar::current(screen.get()), "snack-bar-close"), Qt::LeftButton);
    EXPECT_TRUE(visibleNotices().isEmpty());
    EXPECT_FALSE(opened);
}

} // namespace
} // namespace erp
