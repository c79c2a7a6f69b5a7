/*
 * Checks what a PageStack tells the code that opened a page and the page that comes to the top
 * again. An Opener records the handler's calls and last value, and a RecordingPage counts its
 * becameCurrent() calls. The tests push, finish or go back and then compare these counters with
 * the page on top.
 */
#include "widgets/page_stack.h"
#include "widgets/stacked_page.h"

#include <QTest>

#include <gtest/gtest.h>

namespace erp {
namespace {

class RecordingPage : public QWidget, public StackedPage {
public:
    bool canGoBack() const override { return leavable; }
    // Being pushed does not count: `home` stands at 1 after the first page above it has finished.
    void becameCurrent() override { ++uncovered; }

    bool leavable = true;
    int uncovered = 0;
};

struct Opener {
    int calls = 0;
    std::optional<QVariant> result;
    PageStack::ResultHandler handler()
    {
        // The handler writes through `this`, so the Opener has to outlive the page it was given
        // to.
        return [this](const std::optional<QVariant> &value) {
            ++calls;
            result = value;
        };
    }
};

TEST(PageStackResultsTest, OpenerGetsTheResultOrNothingOnBack)
{
    PageStack stack;
    auto *home = new RecordingPage;
    stack.push(home);

    Opener finished;
    auto *first = new RecordingPage;
    stack.push(first, finished.handler());
    stack.finish(first, QStringLiteral("GST-00001"));
    EXPECT_EQ(finished.calls, 1);
    ASSERT_TRUE(finished.result.has_value());
    EXPECT_EQ(finished.result->toString(), QStringLiteral("GST-00001"));
    EXPECT_EQ(stack.top(), home);
    EXPECT_EQ(home->uncovered, 1);

    Opener cancelled;
    stack.push(new RecordingPage, cancelled.handler());
    EXPECT_TRUE(stack.back());
    EXPECT_EQ(cancelled.calls, 1);
    EXPECT_FALSE(cancelled.result.has_value());
    EXPECT_EQ(home->uncovered, 2);
}

TEST(PageStackResultsTest, BusyPageRefusesBackAndOnlyTheTopPageFinishes)
{
    PageStack stack;
    stack.push(new RecordingPage);
    Opener opener;
    auto *busy = new RecordingPage;
    stack.push(busy, opener.handler());
    busy->leavable = false;
    EXPECT_FALSE(stack.back());
    EXPECT_EQ(stack.top(), busy);
    EXPECT_EQ(opener.calls, 0);

    auto *cover = new RecordingPage;
    stack.push(cover);
    // A covered page cannot finish: this value 1 is dropped without a call, and the opener later
    // receives 7 from the same page once it is on top.
    stack.finish(busy, 1);
    EXPECT_EQ(stack.top(), cover);
    EXPECT_EQ(opener.calls, 0);
    stack.pop();
    busy->leavable = true;
    EXPECT_EQ(busy->uncovered, 1);
    stack.finish(busy, 7);
    EXPECT_EQ(opener.calls, 1);
    EXPECT_EQ(opener.result->toInt(), 7);
}

} // namespace
} // namespace erp
