/*
 * Types and clicks through the customer block of an entry page and checks that the fields and
 * their controller stay in step. Both sit on one page over a look-up of a small fixed customer
 * list: keys in the name field fill the suggestions, keys in the mobile field fill the match list,
 * and picking from either makes the controller hold a stored customer. The tests then follow that
 * state onwards, into read-only details, validation, the draft, locking and clearing. Several
 * expectations rest on the ids, numbers and order of the fixed list.
 */
#include "models/customers/customer_list_lookup.h"
#include "widgets/entry/customer_choice_dialog.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/lookup_list_model.h"
#include "widgets/entry/suggestion_popup.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace erp {
namespace {

Customer stored(qint64 id, const QString &name, const QString &mobile, const QString &city = {},
                const QString &gst = {})
{
    Customer customer(name, mobile, QStringLiteral("%1 Main Road").arg(id), QStringLiteral("c%1@mail.in").arg(id), gst);
    customer.id = id;
    customer.city = city;
    customer.whatsapp = mobile;
    return customer;
}

// Ravi Kumar and Kavitha share one number once +91 and the blanks are set aside, which is what the
// exact match test needs. Tests also pick customers by position, so new ones belong at the end.
QList<Customer> master()
{
    QList<Customer> customers{
        stored(1, QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"), QStringLiteral("Kelvanur"),
               QStringLiteral("33ABCDE1234F1Z5")),
        stored(2, QStringLiteral("Arun Raj"), QStringLiteral("9876500000")),
        stored(3, QStringLiteral("Kavitha"), QStringLiteral("+91 98765 43210")),
    };
    // Numbers 9876511110 to 9876511117. With the three above, eleven customers match "98765", and
    // the match list test counts on that to fill the list up to its limit.
    for (int i = 0; i < 8; ++i)
        customers.append(stored(10 + i, QStringLiteral("Shop %1").arg(i), QStringLiteral("98765%1").arg(11110 + i)));
    return customers;
}

// A page with the customer block over a look-up of the master list.
class CustomerEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Made before the fields, which are handed a plain pointer to it. The page is the Qt
        // parent of the controller and the fields and deletes them.
        lookup = std::make_unique<CustomerListLookup>(master());
        controller = new CustomerEntryController(&page);
        fields = new CustomerEntryFields(controller, lookup.get(), QStringLiteral("sale"), &page);
        // The testers watch both models through the whole test and abort as soon as a row change
        // breaks the item model contract, even where no expectation looks at it.
        suggestionTester = std::make_unique<QAbstractItemModelTester>(
            fields->suggestionModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        matchTester = std::make_unique<QAbstractItemModelTester>(fields->matchModel(),
                                                                 QAbstractItemModelTester::FailureReportingMode::Fatal);
        page.resize(900, 700);
        // The width test calculates with these 880 pixels.
        fields->resize(880, 600);
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    }

    // Adds to whatever the name field holds; a test that wants a fresh name clears the field
    // first.
    void typeName(const QString &text)
    {
        fields->nameField()->setFocus();
        QTest::keyClicks(fields->nameField(), text);
    }

    // Replaces the number, unlike typeName: with all the text selected, the first key overwrites
    // it. An empty text has no first key, so Backspace has to delete the selection.
    void typeMobile(const QString &text)
    {
        fields->mobileField()->setFocus();
        fields->mobileField()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(fields->mobileField(), Qt::Key_Backspace);
        QTest::keyClicks(fields->mobileField(), text);
    }

    // The names in the order the match list shows them.
    QStringList matchNames() const
    {
        QStringList names;
        for (int i = 0; i < fields->matchModel()->rowCount(); ++i)
            names.append(fields->matchModel()->rowAt(i).value(QStringLiteral("name")).toString());
        return names;
    }

    QWidget page;
    std::unique_ptr<CustomerListLookup> lookup;
    CustomerEntryController *controller = nullptr;
    CustomerEntryFields *fields = nullptr;
    std::unique_ptr<QAbstractItemModelTester> suggestionTester;
    std::unique_ptr<QAbstractItemModelTester> matchTester;
};

TEST_F(CustomerEntryTest, NameSuggestionsStartAtTwoCharactersAndEnterPicksTheFirst)
{
    typeName(QStringLiteral("r"));
    EXPECT_EQ(fields->suggestionModel()->rowCount(), 0);
    EXPECT_FALSE(fields->suggestionPopup()->isVisible());
    QTest::keyClicks(fields->nameField(), QStringLiteral("a"));
    // "ra": names starting with it first, then by name.
    ASSERT_GE(fields->suggestionModel()->rowCount(), 2);
    EXPECT_EQ(fields->suggestionModel()->rowAt(0).value(QStringLiteral("name")).toString(),
              QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(fields->suggestionModel()->rowAt(1).value(QStringLiteral("name")).toString(), QStringLiteral("Arun Raj"));
    EXPECT_TRUE(fields->suggestionPopup()->isVisible());
    // The first row is highlighted without any arrow key, so Enter alone picks it.
    EXPECT_EQ(fields->suggestionPopup()->highlightedRow(), 0);
    EXPECT_EQ(fields->suggestionModel()->index(0, 0).data().toString(),
              QStringLiteral("Ravi Kumar\n9876543210 • Kelvanur • GSTIN: 33ABCDE1234F1Z5 • ID: 1"));

    QTest::keyClick(fields->nameField(), Qt::Key_Return);
    ASSERT_TRUE(controller->isChosen());
    EXPECT_EQ(controller->selected()->id, 1);
    EXPECT_EQ(fields->nameField()->text(), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(fields->mobileField()->text(), QStringLiteral("9876543210"));
    EXPECT_EQ(fields->addressField()->toPlainText(), QStringLiteral("1 Main Road"));
    EXPECT_EQ(fields->cityField()->text(), QStringLiteral("Kelvanur"));
    EXPECT_EQ(fields->gstField()->text(), QStringLiteral("33ABCDE1234F1Z5"));
    // The details of a stored customer cannot be edited here once that customer is chosen.
    EXPECT_TRUE(fields->mobileField()->isReadOnly());
    EXPECT_TRUE(fields->addressField()->isReadOnly());
    // Focus has to leave the name: a further key there would drop the choice, as the test on
    // typing after choosing shows.
    EXPECT_FALSE(fields->nameField()->hasFocus());
    EXPECT_EQ(fields->noteLine()->text(), CustomerEntryFields::kChosenNote);
    EXPECT_FALSE(fields->matchPanel()->isVisible());
    EXPECT_FALSE(controller->validationError().has_value());
    EXPECT_EQ(controller->draft().id, 1);
}

TEST_F(CustomerEntryTest, GstinAndMobileDigitsFindCustomersToo)
{
    struct Case {
        QString typed;
        QString first;
    };
    // The GSTIN is typed in small letters and still found. "98765 00" without its blank is
    // 9876500, which begins Arun Raj's 9876500000 but not Ravi Kumar's 9876543210.
    for (const Case &c : {Case{QStringLiteral("33abcde"), QStringLiteral("Ravi Kumar")},
                          Case{QStringLiteral("98765 00"), QStringLiteral("Arun Raj")},
                          Case{QStringLiteral("shop 7"), QStringLiteral("Shop 7")}}) {
        // typeName adds to the text, so the case before must be wiped from both the field and the
        // controller.
        fields->nameField()->clear();
        controller->clear();
        typeName(c.typed);
        ASSERT_GT(fields->suggestionModel()->rowCount(), 0) << c.typed.toStdString();
        EXPECT_EQ(fields->suggestionModel()->rowAt(0).value(QStringLiteral("name")).toString(), c.first);
    }
}

TEST_F(CustomerEntryTest, MatchListUnderTheMobileFollowsTheTyping)
{
    // A single digit does not open the list yet.
    typeMobile(QStringLiteral("9"));
    EXPECT_FALSE(fields->matchPanel()->isVisible());

    typeMobile(QStringLiteral("98765"));
    EXPECT_TRUE(fields->matchPanel()->isVisible());
    EXPECT_EQ(fields->matchHeading()->text(), CustomerEntryFields::kNearHeading);
    EXPECT_EQ(fields->matchModel()->rowCount(), CustomerEntryFields::kMatchListLimit);
    // Part of a number is only a near match, whichever customer it belongs to.
    for (int row = 0; row < fields->matchModel()->rowCount(); ++row)
        EXPECT_FALSE(fields->isExactMatch(row));

    // The number of two stored customers (one typed with +91 and blanks).
    typeMobile(QStringLiteral("09876543210"));
    // The leading 0 does not count: 09876543210 is taken as 9876543210, which both Ravi Kumar and
    // Kavitha have.
    EXPECT_EQ(fields->matchHeading()->text(), CustomerEntryFields::kExactHeading);
    // Ordered by name here, although Ravi Kumar comes first in the master list.
    EXPECT_EQ(matchNames(), (QStringList{QStringLiteral("Kavitha"), QStringLiteral("Ravi Kumar")}));
    EXPECT_TRUE(fields->isExactMatch(0));
    EXPECT_TRUE(fields->isExactMatch(1));
    EXPECT_EQ(fields->matchModel()->index(1, 0).data().toString(), QStringLiteral("Ravi Kumar\n9876543210 • ID: 1"));

    // A click selects, only while enabled.
    QListView *list = fields->matchList();
    // Measured once and clicked twice, so that the enabled state is the only difference between
    // the two clicks.
    const QPoint second = list->visualRect(list->model()->index(1, 0)).center();
    fields->setEntryEnabled(false);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    EXPECT_FALSE(controller->isChosen());
    fields->setEntryEnabled(true);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    ASSERT_TRUE(controller->isChosen());
    EXPECT_EQ(controller->selected()->id, 1);
    EXPECT_FALSE(fields->matchPanel()->isVisible());
}

TEST_F(CustomerEntryTest, TypingInTheNameAfterChoosingStartsANewCustomer)
{
    controller->select(master().at(0));
    ASSERT_TRUE(fields->mobileField()->isReadOnly());
    fields->nameField()->setFocus();
    // Moves the cursor to the end without selecting, so the "s" extends the name to "Ravi Kumars"
    // and does not replace it.
    fields->nameField()->end(false);
    QTest::keyClicks(fields->nameField(), QStringLiteral("s"));
    EXPECT_FALSE(controller->isChosen());
    EXPECT_EQ(controller->name(), QStringLiteral("Ravi Kumars"));
    // One key in the name drops the choice, empties every detail of the old customer and makes the
    // fields editable again, so that nothing of Ravi Kumar is left on the new customer.
    for (QLineEdit *detail : {fields->mobileField(), fields->cityField(), fields->emailField(), fields->gstField(),
                              fields->whatsappField()}) {
        EXPECT_EQ(detail->text(), QString()) << detail->objectName().toStdString();
        EXPECT_FALSE(detail->isReadOnly());
    }
    EXPECT_EQ(fields->addressField()->toPlainText(), QString());
    EXPECT_FALSE(fields->addressField()->isReadOnly());
    // The word "sale" is also the one handed to CustomerEntryFields in SetUp.
    EXPECT_EQ(fields->noteLine()->text(), QStringLiteral("New customer? Enter a name and mobile number. Customer "
                                                         "Master is updated when the sale is saved."));
    // The name survived the edit and the mobile number did not, so the mobile rule is the one that
    // speaks.
    EXPECT_EQ(controller->validationError(), QStringLiteral("Enter the customer mobile number."));
}

TEST_F(CustomerEntryTest, DraftKeepsTheTextsAsTypedAndValidationSpeaksTheRules)
{
    struct Case {
        QString name;
        QString mobile;
        std::optional<QString> error;
    };
    // Each refused case breaks one rule: no name, a phone number in place of a name, no mobile,
    // too few digits. The last case passes in spite of its outer blanks and its +91.
    for (const Case &c : {Case{QString(), QStringLiteral("9876543210"), QStringLiteral("Enter the customer name.")},
                          Case{QStringLiteral("98765 43210"), QStringLiteral("9876543210"),
                               QStringLiteral("Enter a name here; use the mobile field for the number.")},
                          Case{QStringLiteral("Mani"), QString(), QStringLiteral("Enter the customer mobile number.")},
                          Case{QStringLiteral("Mani"), QStringLiteral("12345"),
                               QStringLiteral("Enter a 10-digit Indian mobile number (optional +91).")},
                          Case{QStringLiteral("  Mani  "), QStringLiteral(" +91 90000 11111 "), std::nullopt}}) {
        // Without this the names of the cases would run together, since typeName adds to the text.
        controller->clear();
        typeName(c.name);
        typeMobile(c.mobile);
        EXPECT_EQ(controller->validationError(), c.error) << c.name.toStdString();
        EXPECT_EQ(fields->validate(), !c.error.has_value());
    }
    // The texts of the last, valid case are still in the fields and become part of the draft
    // below.
    fields->moreDetailsToggle()->click();
    QTest::keyClicks(fields->cityField(), QStringLiteral(" Salem "));
    QTest::keyClicks(fields->gstField(), QStringLiteral("33abc"));
    fields->addressField()->setFocus();
    QTest::keyClicks(fields->addressField(), QStringLiteral("Door 4, "));
    const Customer draft = controller->draft();
    EXPECT_FALSE(draft.id.has_value());
    // The blanks that validation overlooked are still there: the draft carries the texts exactly
    // as typed.
    EXPECT_EQ(draft.name, QStringLiteral("  Mani  "));
    EXPECT_EQ(draft.mobile, QStringLiteral(" +91 90000 11111 "));
    EXPECT_EQ(draft.city, QStringLiteral(" Salem "));
    EXPECT_EQ(draft.gst, QStringLiteral("33abc"));
    EXPECT_EQ(draft.address, QStringLiteral("Door 4, "));
    // Nobody typed these two; they are the values a new customer's draft starts from.
    EXPECT_EQ(draft.customerType, QStringLiteral("Regular"));
    EXPECT_EQ(draft.openingBalanceType, QStringLiteral("RECEIVABLE"));
}

TEST_F(CustomerEntryTest, LockedBlockSuggestsNothingAndShowsTheLock)
{
    // Prefilled with a stored customer, Arun Raj, so the lock has a name to protect.
    controller->prefill(master().at(1));
    fields->setLocked(true);
    EXPECT_TRUE(fields->lockAction()->isVisible());
    EXPECT_FALSE(fields->clearAction()->isVisible());
    EXPECT_TRUE(fields->nameField()->isReadOnly());
    EXPECT_TRUE(fields->mobileField()->isReadOnly());
    // A read-only field ignores the keys, so the name stays and no look-up starts.
    typeName(QStringLiteral("ra"));
    EXPECT_EQ(fields->nameField()->text(), QStringLiteral("Arun Raj"));
    EXPECT_FALSE(fields->suggestionPopup()->isVisible());
    EXPECT_EQ(fields->suggestionModel()->rowCount(), 0);
}

TEST_F(CustomerEntryTest, PrefillWithoutIdStaysANewCustomerAndClearEmptiesAll)
{
    // Carries no id, so the prefill fills in the texts but chooses nobody, and the fields stay
    // open for editing.
    Customer fromLead(QStringLiteral("Lead Person"), QStringLiteral("9000011111"), QString(), QString(), QString());
    controller->prefill(fromLead);
    EXPECT_FALSE(controller->isChosen());
    EXPECT_EQ(fields->nameField()->text(), QStringLiteral("Lead Person"));
    EXPECT_FALSE(fields->mobileField()->isReadOnly());
    EXPECT_FALSE(controller->validationError().has_value());

    controller->prefill(master().at(0));
    // Set up after the prefill, so it counts only what the two clear attempts cause.
    QSignalSpy changed(controller, &CustomerEntryController::changed);
    fields->setEntryEnabled(false);
    // While entry is disabled the clear action does nothing: the choice stays and changed is not
    // emitted.
    fields->clearAction()->trigger();
    EXPECT_TRUE(controller->isChosen());
    fields->setEntryEnabled(true);
    fields->clearAction()->trigger();
    // The successful clear empties several fields and still reports a single change.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(controller->isChosen());
    EXPECT_EQ(fields->nameField()->text(), QString());
    EXPECT_EQ(fields->mobileField()->text(), QString());
    EXPECT_TRUE(fields->nameField()->hasFocus());
}

TEST_F(CustomerEntryTest, MoreDetailsOpenOnDemandAndTheWidthRulePairsFields)
{
    EXPECT_FALSE(fields->moreDetails()->isVisible());
    fields->moreDetailsToggle()->click();
    EXPECT_TRUE(fields->moreDetails()->isVisible());
    QApplication::processEvents();
    // Two columns share the width with 16 pixels between them: (880 - 16) / 2 = 432 each.
    EXPECT_EQ(fields->nameField()->parentWidget()->width(), (880 - 16) / 2);
    EXPECT_EQ(fields->mobileField()->parentWidget()->y(), fields->addressField()->parentWidget()->y());
    fields->resize(500, 600);
    // The new size reaches the field positions through the event loop, so events run before they
    // are read.
    QApplication::processEvents();
    // At 500 pixels there is one column: the name takes the full width, and the address moves
    // below the mobile number it stood beside.
    EXPECT_EQ(fields->nameField()->parentWidget()->width(), 500);
    EXPECT_LT(fields->mobileField()->parentWidget()->y(), fields->addressField()->parentWidget()->y());
}

TEST_F(CustomerEntryTest, ChooseExistingSelectsThePickedCustomerOrNothingOnGoBack)
{
    // The dialog lists the customers in this order, so row 1, clicked below, is Ravi Kumar with id
    // 1.
    const QList<Customer> holders{master().at(2), master().at(0)};
    CustomerChoiceDialog *dialog = controller->chooseExisting(&page, holders);
    QAbstractItemModelTester tester(dialog->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Mobile already registered"));
    EXPECT_EQ(dialog->model()->index(0, 0).data().toString(), QStringLiteral("Kavitha\n+91 98765 43210\n3 Main Road"));
    QListView *list = dialog->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    ASSERT_TRUE(controller->isChosen());
    EXPECT_EQ(controller->selected()->id, 1);

    // Drops the first choice; otherwise isChosen() would still be true after going back and the
    // last checks would prove nothing.
    controller->clear();
    dialog = controller->chooseExisting(&page, holders);
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Go back"))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_FALSE(controller->isChosen());
    EXPECT_EQ(controller->name(), QString());
}

} // namespace
} // namespace erp
