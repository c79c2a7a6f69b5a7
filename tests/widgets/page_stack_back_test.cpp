// The way back from every page over another: the app bar's arrow, Escape
// that no control used and Alt+Left from anywhere in the page, all through
// the page stack, refused while the page says it cannot be left.
#include "widgets/app_bar.h"
#include "widgets/page_stack.h"
#include "widgets/stacked_page.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

// A page as the program builds one: its app bar over a scrolling form with a
// field and a list.
class FormPage : public QWidget, public StackedPage {
public:
    explicit FormPage(const QString &name)
    {
        setObjectName(name);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new AppBar(name, this));
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        // Built without a parent, since setWidget() below hands it to the scroll area, which then
        // owns it.
        auto *form = new QWidget;
        auto *formLayout = new QVBoxLayout(form);
        field = new QLineEdit(form);
        field->setObjectName(QStringLiteral("field"));
        list = new QListWidget(form);
        list->addItems({QStringLiteral("one"), QStringLiteral("two")});
        formLayout->addWidget(field);
        formLayout->addWidget(list);
        // Makes the form much taller than the 600 pixel window, so the scroll area has a real
        // range and could want the arrow keys for itself.
        formLayout->addSpacing(2000);
        scroll->setWidget(form);
        layout->addWidget(scroll, 1);
    }
    // The stack asks this before it leaves the page; a test clears `leavable` to make the page
    // refuse.
    bool canGoBack() const override { return leavable; }

    // Finds the arrow by object name among the page's descendants, so it depends on AppBar keeping
    // that name.
    QToolButton *arrow() const { return findChild<QToolButton *>(QStringLiteral("app-bar-back")); }

    QLineEdit *field = nullptr;
    QListWidget *list = nullptr;
    bool leavable = true;
};

// Holds an active window with a PageStack whose first page is `home`. `closed` counts the handler
// calls for pages opened through pushForm(), whatever result they bring. The window owns the
// widget tree, so `stack` and `home` are plain pointers that are not deleted here.
class PageStackBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        window->resize(800, 600);
        home = new FormPage(QStringLiteral("home"));
        stack->push(home);
        window->show();
        window->activateWindow();
        // Focus and key checks need an active window. The result is dropped on purpose: if
        // activation fails, the focus assertions in the tests report it.
        static_cast<void>(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        // Objects handed to deleteLater() wait for an event loop, and none runs between tests, so
        // their deletion is flushed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens a page whose handler adds one to `closed` when it goes away. The events are processed
    // so that the page is shown and laid out before a test clicks in it or focuses a control.
    FormPage *pushForm(const QString &name)
    {
        auto *page = new FormPage(name);
        stack->push(page, [this](const std::optional<QVariant> &) { ++closed; });
        QCoreApplication::processEvents();
        return page;
    }

    std::unique_ptr<QWidget> window;
    PageStack *stack = nullptr;
    FormPage *home = nullptr;
    int closed = 0;
};

TEST_F(PageStackBackTest, OnlyAPageOverAnotherShowsTheArrowAndTheArrowGoesBack)
{
    EXPECT_FALSE(home->arrow()->isVisible());
    FormPage *details = pushForm(QStringLiteral("details"));
    EXPECT_TRUE(details->arrow()->isVisible());
    EXPECT_EQ(details->arrow()->toolTip(), QStringLiteral("Back"));

    QTest::mouseClick(details->arrow(), Qt::LeftButton);
    EXPECT_EQ(stack->top(), home);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(home->arrow()->isVisible());
}

TEST_F(PageStackBackTest, EscapeAndAltLeftGoBackFromInsideTheFormUnlessThePageRefuses)
{
    struct Key {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Chooses the control that holds the focus: the list, which has its own use for the Left
        // key, or the line edit.
        bool fromList;
    };
    const Key keys[] = {
        {"Escape in a field", Qt::Key_Escape, Qt::NoModifier, false},
        {"Alt+Left in a field inside a scroll area", Qt::Key_Left, Qt::AltModifier, false},
        {"Alt+Left in a list that takes Left", Qt::Key_Left, Qt::AltModifier, true},
        {"Escape in a list", Qt::Key_Escape, Qt::NoModifier, true},
    };
    for (const Key &key : keys) {
        SCOPED_TRACE(key.name);
        FormPage *page = pushForm(QStringLiteral("entry"));
        // The two branches have unrelated pointer types, so one is cast to QWidget and the other
        // converts to match.
        QWidget *target = key.fromList ? static_cast<QWidget *>(page->list) : page->field;
        target->setFocus();
        // Without the focus in this control the key would start somewhere else, and the case would
        // not test what its name says.
        ASSERT_TRUE(target->hasFocus());

        // The same key is sent twice, first refused and then allowed. This shows that the refusal
        // comes from the page and that a refused key leaves the page usable.
        page->leavable = false;
        QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
        EXPECT_EQ(stack->top(), page);

        page->leavable = true;
        // `closed` keeps growing through the rounds of the loop, so each round compares with its
        // own starting value.
        const int before = closed;
        QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
        EXPECT_EQ(stack->top(), home);
        EXPECT_EQ(closed, before + 1);
        // Deletes the closed page now, so the next round does not start with the old one still
        // waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The first page has nowhere to go: the keys change nothing.
    home->field->setFocus();
    QTest::keyClick(home->field, Qt::Key_Escape);
    QTest::keyClick(home->field, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(stack->top(), home);
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(PageStackBackTest, InnerStackGoesBackFirstAndAPageTakenFromBelowLosesItsArrow)
{
    // A workspace with its own stack inside the first page, as the dashboard
    // holds one.
    auto *workspace = new PageStack(home);
    home->layout()->addWidget(workspace);
    auto *list = new FormPage(QStringLiteral("list"));
    workspace->push(list);
    auto *entry = new FormPage(QStringLiteral("entry"));
    workspace->push(entry);
    QCoreApplication::processEvents();
    // The arrow depends on the page's place in its own stack. `list` is first in the workspace, so
    // it shows none, although the workspace itself sits inside another stack.
    EXPECT_FALSE(list->arrow()->isVisible());
    EXPECT_TRUE(entry->arrow()->isVisible());
    EXPECT_FALSE(home->arrow()->isVisible());

    entry->field->setFocus();
    // The inner stack uses up this key: `entry` closes there, and the outer stack must not act on
    // the same press.
    QTest::keyClick(entry->field, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(workspace->top(), list);
    EXPECT_EQ(stack->top(), home);
    list->field->setFocus();
    // Now both stacks hold a single page, so Escape finds nothing to leave in either.
    QTest::keyClick(list->field, Qt::Key_Escape);
    EXPECT_EQ(workspace->top(), list);
    EXPECT_EQ(stack->top(), home);

    // Replacing the page below (as signing in replaces itself) leaves the new
    // page first, without an arrow.
    auto *fresh = new FormPage(QStringLiteral("fresh"));
    stack->push(fresh);
    EXPECT_TRUE(fresh->arrow()->isVisible());
    // `fresh` stays on top throughout, but it becomes the first page once `home` is gone from
    // below, so its arrow has to be updated on removal as well as on a push.
    stack->removeWidget(home);
    // The test disposes of the removed page itself; the workspace goes with it as its child.
    home->deleteLater();
    EXPECT_FALSE(fresh->arrow()->isVisible());
    fresh->field->setFocus();
    QTest::keyClick(fresh->field, Qt::Key_Escape);
    EXPECT_EQ(stack->top(), fresh);
}

// A page that puts the focus in its own first field when it is shown.
class FirstFieldPage : public QWidget {
public:
    FirstFieldPage()
    {
        auto *layout = new QVBoxLayout(this);
        // `other` is created and laid out before `first`, so a default choice of the first control
        // would land here. That lets the test tell the page's own choice from a default.
        other = new QLineEdit(this);
        first = new QLineEdit(this);
        layout->addWidget(other);
        layout->addWidget(first);
    }
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        first->setFocus(Qt::OtherFocusReason);
    }
    QLineEdit *other = nullptr;
    QLineEdit *first = nullptr;
};

TEST_F(PageStackBackTest, APageThatChoosesItsFirstFieldKeepsTheFocus)
{
    // Puts the focus in the page about to be replaced, so it has to move when that page goes.
    home->field->setFocus();
    auto *page = new FirstFieldPage;
    stack->replaceAll(page);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), page->first);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ravi"));
    EXPECT_EQ(page->first->text(), QStringLiteral("Ravi"));
}

TEST_F(PageStackBackTest, KeysGoOnInThePageBelowOnceTheTopOneCloses)
{
    struct Case {
        const char *name;
        bool finished; // by its own result, else by Escape
    };
    // Covers both ways a page closes: with a result through finish(), and without one through
    // Escape. Either must hand the keys back to the page below.
    for (const Case &c : {Case{"a saved form", true}, Case{"a form left by Escape", false}}) {
        SCOPED_TRACE(c.name);
        FormPage *middle = pushForm(QStringLiteral("middle"));
        middle->field->setFocus();
        FormPage *top = pushForm(QStringLiteral("top"));
        top->field->setFocus();
        ASSERT_TRUE(top->field->hasFocus());
        if (c.finished)
            stack->finish(top, true);
        else
            QTest::keyClick(top->field, Qt::Key_Escape);
        ASSERT_EQ(stack->top(), middle);
        // The closed page held the focus, so it is really deleted before the focus is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The page below has the keys again: its last field, so Escape leaves it too.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), middle->field);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Ending on `home` also gives the second round the same starting point as the first.
        EXPECT_EQ(stack->top(), home);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace erp
