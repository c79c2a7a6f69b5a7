#include "support/button_look.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "widgets/load_state.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace erp {
namespace {

// A page's read as its user meets it: one state in view at a time, the
// failure worded once, and TRY AGAIN reading again.
TEST(LoadStateTest, ShowsOneStateAtATimeAndRetriesFromTheFailure)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *state = new LoadState(&page);
    auto *content = new QLabel(QStringLiteral("Rows"));
    content->setObjectName(QStringLiteral("rows"));
    state->setContent(content);
    state->setEmptyText(QStringLiteral("No loans yet."));
    layout->addWidget(state);
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    const struct {
        const char *step;
        std::function<void()> act;
        const char *shown;
        QString text;
    } steps[] = {
        {"loading", [&] { state->showLoading(); }, "load-state-loading", QString()},
        {"content", [&] { state->showContent(); }, "rows", QStringLiteral("Rows")},
        {"empty", [&] { state->showEmpty(); }, "load-state-empty", QStringLiteral("No loans yet.")},
        {"failure", [&] { state->showFailure(QStringLiteral("loans"), QStringLiteral("Bad state: disk full")); },
         "load-state-error", QStringLiteral("Could not load loans: Bad state: disk full")},
        {"own words", [&] { state->showErrorText(QStringLiteral("Server unreachable.")); }, "load-state-error",
         QStringLiteral("Server unreachable.")},
    };
    const char *all[] = {"load-state-loading", "rows", "load-state-empty", "load-state-error", "load-state-retry"};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.act();
        for (const char *name : all) {
            auto *widget = test::child<QWidget>(&page, name);
            const bool expected = QLatin1String(name) == QLatin1String(step.shown) ||
                                  (QLatin1String(name) == QLatin1String("load-state-retry") &&
                                   QLatin1String(step.shown) == QLatin1String("load-state-error"));
            EXPECT_EQ(widget->isVisible(), expected) << name;
        }
        if (auto *label = qobject_cast<QLabel *>(test::child<QWidget>(&page, step.shown))) {
            EXPECT_EQ(label->text(), step.text);
        }
    }

    int retries = 0;
    QObject::connect(state, &LoadState::retryRequested, [&retries] { ++retries; });
    auto *retry = test::child<QPushButton>(&page, "load-state-retry");
    EXPECT_EQ(retry->text(), QStringLiteral("TRY AGAIN"));
    retry->setFocus();
    QTest::keyClick(retry, Qt::Key_Space);
    EXPECT_EQ(retries, 1);
}

// An empty list that shows a picture over its line, and offers a way out
// beneath it, keeps the three in that order and only in the empty state.
TEST(LoadStateTest, TheEmptyStateStacksItsPictureLineAndButton)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *state = new LoadState(&page);
    state->setContent(new QLabel(QStringLiteral("Rows")));
    state->setEmptyText(QStringLiteral("No CRM leads found"));
    QPixmap picture(48, 48);
    picture.fill(Qt::darkGreen);
    state->setEmptyIcon(picture);
    state->setEmptyAction(QStringLiteral("Show All Leads"));
    layout->addWidget(state);
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    auto *icon = test::child<QLabel>(&page, "load-state-empty-icon");
    auto *line = test::child<QLabel>(&page, "load-state-empty");
    auto *action = test::child<QPushButton>(&page, "load-state-empty-action");
    state->showContent();
    EXPECT_FALSE(icon->isVisible());
    state->showEmpty();
    ASSERT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->pixmap().size(), QSize(48, 48));
    EXPECT_EQ(icon->pixmap().toImage().pixelColor(24, 24), QColor(Qt::darkGreen));
    ASSERT_TRUE(test::layoutSettled(action));
    EXPECT_LT(icon->geometry().bottom(), line->geometry().top());
    EXPECT_LT(line->geometry().bottom(), action->geometry().top());
    // Drawn as the program's secondary buttons, not in the platform's grey.
    const test::ButtonLook look = test::ButtonLook::of(action);
    EXPECT_TRUE(look.outlined()) << look.describe();
    state->showFailure(QStringLiteral("leads"), QStringLiteral("disk I/O error"));
    const test::ButtonLook retry = test::ButtonLook::of(test::child<QPushButton>(&page, "load-state-retry"));
    EXPECT_TRUE(retry.outlined()) << retry.describe();

    // A second picture replaces the first rather than standing beside it.
    QPixmap other(32, 32);
    other.fill(Qt::gray);
    state->setEmptyIcon(other);
    EXPECT_EQ(test::child<QLabel>(&page, "load-state-empty-icon")->pixmap().size(), QSize(32, 32));
}

// The slim form's error line: hidden until a failure is shown, in the error
// colour, wrapped, and a failure's text shows as typed, never as markup.
TEST(LoadStateTest, TheErrorLineShowsAFailureAsPlainWrappedErrorText)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    QLabel *line = LoadState::errorLine(QStringLiteral("page-error"), &page);
    layout->addWidget(line);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(test::child<QLabel>(&page, "page-error"), line);
    EXPECT_FALSE(line->isVisible());
    EXPECT_TRUE(line->styleSheet().contains(ThemePalette::css(ThemeColor::Error)));
    EXPECT_TRUE(line->wordWrap());
    line->setText(QStringLiteral("<b>Select Payment mode.</b>"));
    line->show();
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_TRUE(line->isVisible());
}

} // namespace
} // namespace erp
