// New Bill from the keyboard: where it opens and what Escape does with a
// suggestion list open and with a bill half typed.
#include "billing_fixture.h"
#include "support/event_wait.h"

#include "widgets/confirm_dialog.h"
#include "widgets/entry/suggestion_popup.h"

#include <QLineEdit>

namespace erp::test {
namespace {

using BillingPageKeysTest = BillingFixture;

// Hidden popups stay among the form's children, so the visible one is looked for; null means that
// no list is open.
SuggestionPopup *shownSuggestions(QWidget *form)
{
    for (SuggestionPopup *popup : form->findChildren<SuggestionPopup *>()) {
        if (popup->isVisible())
            return popup;
    }
    return nullptr;
}

TEST_F(BillingPageKeysTest, EscapeClosesTheSuggestionsFirstThenAsksBeforeLeavingWhatWasTyped)
{
    addCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876501234"));
    BillingPage *bill = open();
    ASSERT_TRUE(eventually([bill] { return !bill->isLoading(); }));
    auto *name = child<QLineEdit>(bill, "customer-name");
    // The page opens on the customer's name.
    ASSERT_TRUE(eventually([this, name] { return window->focusWidget() == name; }))
        << "the focus is on " << (window->focusWidget() ? window->focusWidget()->objectName().toStdString() : "");
    QTest::keyClicks(name, QStringLiteral("Asha"));
    ASSERT_TRUE(eventually([bill] { return shownSuggestions(bill) != nullptr; }));

    // With the list open, this Escape reaches no further than the list: it closes and the page
    // stays on top.
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(shownSuggestions(bill), nullptr);
    EXPECT_EQ(stack->top(), bill) << "Escape left the bill while its suggestions were open";

    int asked = 0;
    // The handler serves one dialog only, so the second question below gets its own; both raise
    // the same counter.
    onDialog<ConfirmDialog>([&asked](ConfirmDialog *question) {
        ++asked;
        question->cancelButton()->click();
    });
    // Sent to the widget that has the focus now, which need not be the name field once the list
    // has closed.
    QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(asked, 1) << "Escape left a typed bill without asking";
    ASSERT_EQ(stack->top(), bill);
    EXPECT_EQ(name->text(), QStringLiteral("Asha"));

    onDialog<ConfirmDialog>([&asked](ConfirmDialog *question) {
        ++asked;
        question->confirmButton()->click();
    });
    // Confirmed this time, so the page goes and home comes up; the wait allows for a page that
    // leaves after the key returns.
    QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(eventually([this] { return stack->top()->objectName() == QStringLiteral("home"); }));

    // A bill nobody typed into leaves at once.
    BillingPage *untouched = open();
    ASSERT_TRUE(eventually([untouched] { return !untouched->isLoading(); }));
    ASSERT_TRUE(eventually([this] { return window->focusWidget() != nullptr; }));
    QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(eventually([this] { return stack->top()->objectName() == QStringLiteral("home"); }));
    // Still two from the first bill: the untouched one raised no question.
    EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace erp::test
