/*
 * Sends Page Up and Page Down to widgets inside a WindowsPageScroll and checks which scroll area
 * moves and how far. The wrapper holds a page stack and sits in a window that counts the page keys
 * nobody below it used, so a test can tell a handled key from one passed on. Each press waits for
 * the scroll animation to end before a position is read. Scroll ranges exist only after layout, so
 * pages are shown and settled before keys are sent.
 */
#include "support/event_wait.h"
#include "widgets/page_stack.h"
#include "widgets/windows_page_scroll.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace erp {
namespace {

// Counts the keys that reach the window above the wrapper.
class KeyCounter : public QWidget {
public:
    int pageKeys = 0;

protected:
    // A key event climbs from the focused widget to its parents until one accepts it, so only keys
    // left unused below are counted here.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp)
            ++pageKeys;
        QWidget::keyPressEvent(event);
    }
};

// A page with a long main area and a short side panel that also scrolls,
// each with a text field to type in.
struct Page {
    // These are plain pointers: the layout and the page stack take over the widgets, and this
    // struct deletes nothing.
    QWidget *widget = new QWidget;
    QScrollArea *main = new QScrollArea;
    QScrollArea *side = new QScrollArea;
    QLineEdit *mainField = nullptr;
    QLineEdit *sideField = nullptr;

    // The side panel stays 150 wide and the main area takes the rest of the 800, which makes main
    // the larger of the two. In a window 500 high, contents of 3000 and 900 both overflow, while
    // 100 fits.
    explicit Page(int mainHeight, int sideHeight = 900)
    {
        auto *layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        main->setWidget(content(mainHeight, mainField));
        side->setWidget(content(sideHeight, sideField));
        side->setFixedWidth(150);
        layout->addWidget(side);
        layout->addWidget(main, 1);
    }

    // Hands the new field back through the reference, so the constructor fills mainField and
    // sideField with it.
    static QWidget *content(int height, QLineEdit *&field)
    {
        auto *inner = new QWidget;
        inner->setFixedSize(400, height);
        field = new QLineEdit(inner);
        field->move(10, 10);
        return inner;
    }
};

class WindowsPageScrollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stack = new PageStack;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        scroll = new WindowsPageScroll(stack);
        layout->addWidget(scroll);
        window.resize(800, 500);
    }

    // The page is pushed before the window is first shown, so the first layout already includes
    // it. A failed ASSERT leaves only this helper, not the test that called it.
    void showWith(Page &page)
    {
        stack->push(page.widget);
        window.show();
        ASSERT_TRUE(test::layoutSettled(page.main));
    }

    // Lets the scroll animation, if the key started one, run to its end.
    void finishAnimation()
    {
        // Finds animations anywhere below the window by their QObject parents, so the test need
        // not know which object owns them. If the key started none, the wait ends at once.
        const auto running = [this] {
            const QList<QAbstractAnimation *> animations = window.findChildren<QAbstractAnimation *>();
            return std::any_of(animations.cbegin(), animations.cend(), [](const QAbstractAnimation *animation) {
                return animation->state() == QAbstractAnimation::Running;
            });
        };
        ASSERT_TRUE(test::eventually([&running] { return !running(); }));
        ASSERT_TRUE(test::drainEvents());
    }

    void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        target->setFocus();
        QTest::keyClick(target, key, modifiers);
        finishAnimation();
    }

    // The expected distance of one key press. It depends on the page step, which follows the
    // viewport's height, so it is right only after layout has settled.
    static int step(const QScrollArea *area)
    {
        return int(std::lround(WindowsPageScroll::kPageFraction * area->verticalScrollBar()->pageStep()));
    }

    KeyCounter window;
    PageStack *stack = nullptr;
    WindowsPageScroll *scroll = nullptr;
};

TEST_F(WindowsPageScrollTest, PageKeysMoveTheLargestAreaByMostOfAScreenAndStopAtTheEnds)
{
    Page page(3000);
    showWith(page);
    QScrollBar *bar = page.main->verticalScrollBar();
    // Guards the checks below: with a step of zero they would pass without anything moving.
    ASSERT_GT(step(page.main), 100);
    EXPECT_EQ(scroll->findPageScrollArea(), page.main);

    // Typed in the side panel: still the larger main area moves.
    press(page.sideField, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), step(page.main));
    EXPECT_EQ(page.side->verticalScrollBar()->value(), 0);
    press(page.sideField, Qt::Key_PageDown);
    // The first animation has ended, so the second step starts from an exact position. About 2500
    // of the 3000 can be scrolled, which leaves room for both steps.
    EXPECT_EQ(bar->value(), 2 * step(page.main));

    // Near the ends it stops exactly there.
    bar->setValue(bar->maximum() - 10);
    press(page.mainField, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(10);
    press(page.mainField, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0);
    // Each press above moved the page, so the wrapper must have used up every key.
    EXPECT_EQ(window.pageKeys, 0);
}

TEST_F(WindowsPageScrollTest, KeysWithModifiersOrWithNothingToScrollPassOn)
{
    Page page(3000);
    showWith(page);
    QScrollBar *bar = page.main->verticalScrollBar();
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
          Qt::KeyboardModifiers(Qt::AltModifier)}) {
        press(page.mainField, Qt::Key_PageDown, modifiers);
        EXPECT_EQ(bar->value(), 0);
    }

    // Scroll areas whose content fits offer nothing to scroll.
    Page fits(100, 100);
    stack->push(fits.widget);
    ASSERT_TRUE(test::layoutSettled(fits.main));
    // The 3000 high page still lies below in the stack, so this also shows that a covered page is
    // not offered instead.
    EXPECT_EQ(scroll->findPageScrollArea(), nullptr);
    press(fits.mainField, Qt::Key_PageDown);
    EXPECT_EQ(fits.main->verticalScrollBar()->value(), 0);

    // With nothing to scroll, the key goes on to the controls above.
    auto *form = new QWidget;
    auto *field = new QLineEdit(form);
    stack->push(form);
    ASSERT_TRUE(test::layoutSettled(field));
    // Earlier presses in this test may have reached the window already, so only the difference
    // counts.
    const int before = window.pageKeys;
    press(field, Qt::Key_PageDown);
    EXPECT_EQ(window.pageKeys, before + 1);
}

TEST_F(WindowsPageScrollTest, OnlyTheTopPageScrollsAndControlsThatPageThemselvesKeepTheKey)
{
    // The covered page has the longer content, so picking by length alone would move the wrong
    // one.
    Page below(5000);
    showWith(below);
    Page top(2000, 100);
    stack->push(top.widget);
    ASSERT_TRUE(test::layoutSettled(top.main));

    press(top.mainField, Qt::Key_PageDown);
    EXPECT_EQ(top.main->verticalScrollBar()->value(), step(top.main));
    EXPECT_EQ(below.main->verticalScrollBar()->value(), 0);

    // A text editor pages through its own text.
    auto *editor = new QPlainTextEdit(top.widget);
    // 300 lines in an editor 100 high give it plenty of its own text to page through.
    editor->setPlainText(QString(QStringLiteral("line\n")).repeated(300));
    editor->setGeometry(200, 0, 200, 100);
    // Added to a page that is already on screen and outside its layout, so it needs its own
    // geometry and an explicit show.
    editor->show();
    ASSERT_TRUE(test::layoutSettled(editor));
    const int mainBefore = top.main->verticalScrollBar()->value();
    press(editor, Qt::Key_PageDown);
    EXPECT_EQ(top.main->verticalScrollBar()->value(), mainBefore);
    EXPECT_GT(editor->verticalScrollBar()->value(), 0);
}

TEST_F(WindowsPageScrollTest, KeysInADialogNeverMoveThePageBehindIt)
{
    Page page(3000);
    showWith(page);
    // The dialog is a child of the window as an object but a window of its own, so its keys do not
    // climb to the page's window. It is opened with show, not exec, so the test can go on.
    QDialog dialog(&window);
    auto *field = new QLineEdit(&dialog);
    dialog.show();
    ASSERT_TRUE(test::layoutSettled(field));

    press(field, Qt::Key_PageDown);
    EXPECT_EQ(page.main->verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace erp
