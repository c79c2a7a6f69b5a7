// The mouse wheel and Enter in the program's forms, as a user meets them:
// the wheel scrolls the page past spin, time and combo boxes it does not
// change, and Enter in a dialog's field does not press some other button.
#include "support/event_wait.h"
#include "support/wheel_turn.h"
#include "widgets/page_stack.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

using test::turnWheel;

// Puts a scrolling form into a PageStack inside a real window. The tests install no input policy
// themselves, so what they see comes from using the PageStack.
class FormInputPolicyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        stack = new PageStack(window.get());
        layout->addWidget(stack);

        // A long form with a pick-up time and a payment mode in the middle.
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        scroll = new QScrollArea(page);
        scroll->setWidgetResizable(true);
        auto *form = new QWidget;
        auto *formLayout = new QVBoxLayout(form);
        // With 300 pixels above the fields and 2000 below, the form is far taller than the
        // 500-pixel window. The page can therefore start at 200 and still have room to scroll
        // down.
        formLayout->addSpacing(300);
        name = new QLineEdit(form);
        time = new QTimeEdit(QTime(17, 0), form);
        time->setDisplayFormat(QStringLiteral("hh:mm AP"));
        mode = new QComboBox(form);
        mode->addItems({QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank")});
        count = new QSpinBox(form);
        // 5 lies inside the default range of 0 to 99, so an unwanted wheel step would show in
        // either direction.
        count->setValue(5);
        formLayout->addWidget(name);
        formLayout->addWidget(time);
        formLayout->addWidget(mode);
        formLayout->addWidget(count);
        formLayout->addSpacing(2000);
        scroll->setWidget(form);
        pageLayout->addWidget(scroll);
        stack->push(page);

        window->resize(600, 500);
        window->show();
        window->activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(window.get()));
        // The scroll bar clamps its value to its range, and the range is known only after layout.
        // Setting 200 earlier could leave the page at 0.
        ASSERT_TRUE(test::layoutSettled(scroll));
        scroll->verticalScrollBar()->setValue(200);
        // The focus rests on a plain text field, so the time, mode and count boxes all start
        // unfocused.
        name->setFocus();
        QCoreApplication::processEvents();
    }
    // Destroys the window and then delivers outstanding deferred deletions, so that nothing from
    // this test is deleted during the next one.
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Owns the whole widget tree. The raw pointers below point into it and are invalid after
    // reset.
    std::unique_ptr<QWidget> window;
    PageStack *stack = nullptr;
    QScrollArea *scroll = nullptr;
    QLineEdit *name = nullptr;
    QTimeEdit *time = nullptr;
    QComboBox *mode = nullptr;
    QSpinBox *count = nullptr;
};

// The time box is tried twice, once through its inner line edit, because that child is what lies
// under the pointer over the text. Each box is compared with its own earlier value, and the page
// has to move down.
TEST_F(FormInputPolicyTest, TheWheelOverAnUnfocusedBoxScrollsThePageAndChangesNothing)
{
    struct Box {
        const char *name;
        QWidget *widget;
        std::function<QString()> value;
    };
    const QList<Box> boxes{
        {"time", time, [this] { return time->time().toString(QStringLiteral("hh:mm")); }},
        {"time's editor", time->findChild<QLineEdit *>(),
         [this] { return time->time().toString(QStringLiteral("hh:mm")); }},
        {"drop-down", mode, [this] { return mode->currentText(); }},
        {"spin box", count, [this] { return QString::number(count->value()); }},
    };
    for (const Box &box : boxes) {
        SCOPED_TRACE(box.name);
        ASSERT_NE(box.widget, nullptr);
        const QString before = box.value();
        // Read again for each box, since every turn leaves the page further down.
        const int scrolled = scroll->verticalScrollBar()->value();
        turnWheel(box.widget, -2);
        EXPECT_EQ(box.value(), before);
        EXPECT_GT(scroll->verticalScrollBar()->value(), scrolled);
        // Qt's spin boxes accept focus from the wheel by default, so it is checked that the focus
        // stayed put.
        EXPECT_EQ(QApplication::focusWidget(), name);
    }
}

TEST_F(FormInputPolicyTest, AFieldTheFormGivesTheFocusToIsScrolledIntoView)
{
    // A field far below the fold, as the next line's item is after Enter.
    auto *far = new QLineEdit(scroll->widget());
    scroll->widget()->layout()->addWidget(far);
    ASSERT_TRUE(test::layoutSettled(scroll));
    scroll->verticalScrollBar()->setValue(0);
    // Translates the field's rectangle into viewport coordinates and asks for all of it to be
    // inside, so a partly visible field does not count.
    const auto wholeInView = [&] {
        const QRect at(far->mapTo(scroll->viewport(), QPoint(0, 0)), far->size());
        return scroll->viewport()->rect().contains(at);
    };
    ASSERT_FALSE(wholeInView());
    far->setFocus();
    // Scrolling may follow the focus change a little later, so the condition is polled.
    EXPECT_TRUE(test::eventually(wholeInView));
    // A field already in view keeps the page where it is.
    const int scrolled = scroll->verticalScrollBar()->value();
    // Setting focus on a widget that already has it does nothing. It is cleared first so that the
    // second setFocus is a real focus change.
    far->clearFocus();
    ASSERT_TRUE(test::drainEvents());
    far->setFocus();
    // A late scroll has to happen before the comparison, or it would go unnoticed.
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
}

// Once focused, the box takes the wheel and the page stays where it is. One step down moves the
// payment mode from Cash to the next row, UPI.
TEST_F(FormInputPolicyTest, AFocusedBoxTakesTheWheel)
{
    time->setFocus();
    const int scrolled = scroll->verticalScrollBar()->value();
    turnWheel(time, -1);
    EXPECT_NE(time->time(), QTime(17, 0));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);

    mode->setFocus();
    turnWheel(mode, -1);
    EXPECT_EQ(mode->currentText(), QStringLiteral("UPI"));
}

// A dialog with a field, a bulk button first in the tab order, and Cancel.
class EntryDialog : public QDialog {
public:
    // The counters tell which control answered a key press. Buttons in a QDialog are auto-default,
    // so in plain Qt, Enter in the line edit could press the bulk button.
    explicit EntryDialog(QWidget *parent) : QDialog(parent)
    {
        auto *layout = new QVBoxLayout(this);
        bulk = new QPushButton(QStringLiteral("Add Service Parts in Bulk"), this);
        field = new QLineEdit(this);
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        layout->addWidget(bulk);
        layout->addWidget(field);
        layout->addWidget(cancel);
        connect(bulk, &QPushButton::clicked, this, [this] { ++bulkPressed; });
        connect(cancel, &QPushButton::clicked, this, [this] { ++cancelPressed; });
        connect(field, &QLineEdit::returnPressed, this, [this] { ++fieldEntered; });
    }
    QPushButton *bulk = nullptr;
    QLineEdit *field = nullptr;
    QPushButton *cancel = nullptr;
    int bulkPressed = 0;
    int cancelPressed = 0;
    int fieldEntered = 0;
};

TEST_F(FormInputPolicyTest, EnterInADialogFieldActsOnlyOnTheFieldAndOnAFocusedButtonPressesIt)
{
    EntryDialog dialog(window.get());
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Showing the dialog must not have turned its first button into the default one.
    EXPECT_FALSE(dialog.bulk->isDefault());

    dialog.field->setFocus();
    QTest::keyClick(dialog.field, Qt::Key_Return);
    EXPECT_EQ(dialog.fieldEntered, 1);
    EXPECT_EQ(dialog.bulkPressed, 0);
    EXPECT_TRUE(dialog.isVisible());

    dialog.cancel->setFocus();
    QTest::keyClick(dialog.cancel, Qt::Key_Return);
    EXPECT_EQ(dialog.cancelPressed, 1);
    EXPECT_EQ(dialog.bulkPressed, 0);

    // A default the dialog names itself still answers Enter.
    dialog.bulk->setDefault(true);
    dialog.field->setFocus();
    QTest::keyClick(dialog.field, Qt::Key_Return);
    // The count goes from 0 to 1 only now, after setDefault(true), so an explicitly chosen default
    // keeps working from the field.
    EXPECT_EQ(dialog.bulkPressed, 1);
}

// Outside a dialog, a plain QPushButton answers Space but not Enter. Return and the keypad's Enter
// are separate key codes, so both are sent and two presses are expected, for a flat button as well
// as a filled one.
TEST_F(FormInputPolicyTest, EnterOnAFocusedButtonOfAPagePressesIt)
{
    struct Case {
        const char *name;
        bool flat;
    };
    for (const Case &c : {Case{"sidebar-entry", true}, Case{"filled-button", false}}) {
        QWidget page(window.get());
        auto *layout = new QVBoxLayout(&page);
        auto *field = new QLineEdit(&page);
        auto *button = new QPushButton(QStringLiteral("ADD BRANCH"), &page);
        button->setObjectName(QLatin1String(c.name));
        button->setFlat(c.flat);
        layout->addWidget(field);
        layout->addWidget(button);
        int pressed = 0;
        QObject::connect(button, &QPushButton::clicked, &page, [&pressed] { ++pressed; });
        page.show();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
        // Confirms that Tab reached the button, since the key presses below are meant for a
        // focused one.
        ASSERT_EQ(QApplication::focusWidget(), button) << c.name;
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(pressed, 2) << c.name;
    }
}

} // namespace
} // namespace erp
