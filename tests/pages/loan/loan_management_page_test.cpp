/*
 * Exercises the loan page from its cards through the editor, payment and history dialogs down to
 * the stored rows. Loans and payments go in through LoanStore and LoanPaymentStore, usually before
 * openPage, which waits for the page to stop loading. The dialogs are modal, so what shall happen
 * inside one is queued with whenOpen or authorizeNext before the click that opens it. That click
 * returns after the dialog has closed, which lets a test check the snack bar, the card and the
 * table on the very next lines. Expected dates rest on a present moment of 20 December 2026,
 * 14:05.
 */
#include "database/loans/loan_payment_store.h"
#include "database/loans/loan_store.h"
#include "pages/loan/loan_editor_dialog.h"
#include "pages/loan/loan_history_dialog.h"
#include "pages/loan/loan_management_page.h"
#include "pages/loan/loan_payment_dialog.h"
#include "widgets/cancellation_authorization_dialog.h"

#include "pages/accounts/accounts_pages_fixture.h"
#include "support/event_wait.h"
#include "support/find_child.h"

#include <QAction>
#include <QFrame>
#include <QPointer>
#include <QTableWidget>
#include <QToolButton>

using namespace erp;
using namespace erp::test;

namespace {

// Typed into the password step by authorizeNext, so it has to match the password that step accepts
// for the signed-in user. If the two part, edits, deletions and payment cancellations stop at the
// password dialog.
const QString kPassword = QStringLiteral("owner-pass");

// Adds to the accounts fixture what the loan tests share: loans made through the store, the page
// on the window's navigator, readers that return cards and dialogs as plain text, and clicks that
// wait for their button. The database, session and navigator come from the base class.
class LoanManagementPageTest : public AccountsPagesFixture {
protected:
    // A loan saved as the editor saves one, then changed directly where the
    // editor cannot reach (a status, a branch nobody offers).
    qint64 addLoan(const QString &name, double total, const QVariantMap &extra = {})
    {
        // Defaults for a plain loan with no rate, tenure or EMI. No id is among them, and the id
        // that saveLoan returns is what the tests use to find the card and the row.
        QVariantMap values{{QStringLiteral("loan_name"), name},
                           {QStringLiteral("lender_name"), QStringLiteral("City Bank")},
                           {QStringLiteral("branch"), kHead},
                           {QStringLiteral("loan_date"), QStringLiteral("2026-01-15T10:00:00.000")},
                           {QStringLiteral("total_principal"), total}};
        // Runs after the defaults because insert replaces a key that is already there: an extra of
        // branch = kOther takes the place of kHead, while keys such as emi_amount are simply
        // added.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            values.insert(it.key(), it.value());
        return LoanStore(*db).saveLoan(values);
    }
    // Reads the row afresh from the table, past anything the page holds. A missing loan gives an
    // empty map whose values are blank or zero, so a check for a blank column needs another check
    // beside it that the row exists.
    QVariantMap loanRow(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM loans WHERE id = ?"), {id}).value(0);
    }

    // Loans added before this call are on the page when it returns. The checks inside are EXPECT
    // and not ASSERT because the function returns a value, and ASSERT can stand only in a void
    // function; after a timeout the page is therefore still handed back and the test goes on.
    LoanManagementPage *openPage()
    {
        auto *page = new LoanManagementPage(*session, *db, nullptr);
        stack->push(page);
        stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        // The wait is needed because the loans are read after the page is shown. Without it a card
        // could be looked for before it has been built.
        EXPECT_TRUE(erp::test::eventually([page] { return !page->isLoading(); })) << "loans never loaded";
        return page;
    }

    static QFrame *card(LoanManagementPage *page, qint64 id)
    {
        return test::child<QFrame>(page, QStringLiteral("loan-card-%1").arg(id));
    }
    // Asks findChild directly because a missing card is a proper answer here: the tests use it to
    // show that a filter, a branch limit or a deletion took a card away.
    static bool hasCard(LoanManagementPage *page, qint64 id)
    {
        return page->findChild<QFrame *>(QStringLiteral("loan-card-%1").arg(id)) != nullptr;
    }
    // The card's lines as the user reads them, top to bottom.
    static QStringList lines(QFrame *card)
    {
        QStringList texts;
        // Labels come in the order of the object tree, so the tests can pick a line by its place:
        // 2 is the status, 3 the loan with the principal paid, 4 the outstanding principal. A line
        // added higher up in the card shifts these places.
        for (QLabel *label : card->findChildren<QLabel *>()) {
            // Labels in the card without this name prefix are left out, so a new line has to carry
            // it to be seen by the tests.
            if (label->objectName().startsWith(QStringLiteral("loan-card-")))
                texts.append(label->text());
        }
        return texts;
    }
    static QStringList buttons(QWidget *card)
    {
        QStringList texts;
        // Counts push buttons whether or not they are visible. A button the card should not offer
        // must therefore be absent, as hiding it would still list it here.
        for (QPushButton *button : card->findChildren<QPushButton *>())
            texts.append(button->text());
        return texts;
    }
    // A click on the button once it is laid out on screen, as the user sees
    // it. Looked up afresh while waiting: a live refresh may rebuild the
    // cards meanwhile.
    static void pressWhenShown(const std::function<QAbstractButton *()> &find, const char *name)
    {
        // A QPointer turns null when its button is destroyed, so a card rebuilt during the wait
        // leaves no dangling pointer; the next try looks the button up again.
        QPointer<QAbstractButton> button;
        const bool shown = erp::test::eventually([&] {
            button = find();
            // Visible is not enough: before the layout has run a button can still have an empty
            // rectangle, and the click, aimed at its centre, would miss.
            return button && button->isVisible() && !button->rect().isEmpty();
        });
        // ASSERT leaves this helper and not the test that called it. The failure is recorded with
        // the button's name, no click is made on a null button, and the test runs on.
        ASSERT_TRUE(shown) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void press(QWidget *parent, const char *name)
    {
        // The result is dropped on purpose: the button that gets clicked is the one found by name
        // in the next line, which searches again on every try.
        test::child<QAbstractButton>(parent, name);
        pressWhenShown([parent, name] { return parent->findChild<QAbstractButton *>(QLatin1String(name)); }, name);
    }
    static void pressOnCard(LoanManagementPage *page, qint64 id, const char *name)
    {
        // The same button names repeat on every card, so the search goes through the card of this
        // loan first. Card and button are both looked up on each try, and a card that is gone for
        // a moment counts as not shown yet.
        pressWhenShown(
            [page, id, name]() -> QAbstractButton * {
                auto *card = page->findChild<QFrame *>(QStringLiteral("loan-card-%1").arg(id));
                return card ? card->findChild<QAbstractButton *>(QLatin1String(name)) : nullptr;
            },
            name);
    }
    // For buttons known by their caption. It clicks the first visible match at once, without
    // waiting, so the button must already be on screen; if none matches, the failure is recorded
    // and the caller continues.
    static void pressText(QWidget *parent, const QString &text)
    {
        for (QPushButton *button : parent->findChildren<QPushButton *>()) {
            if (button->text() == text && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    // Selects by the words the user reads. Setting the index sends currentIndexChanged but not
    // activated, so the page has to react to the former for these tests to work, and choosing the
    // entry that is already current sends nothing.
    static void choose(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
    }
    // The message shown over a dialog that refused to save, or an empty string when there is none.
    // The fixture's snackText serves for messages that follow once the dialog has closed.
    static QString dialogSnack(QWidget *dialog)
    {
        SnackBar *bar = SnackBar::current(dialog);
        return bar ? bar->text() : QString();
    }
    static QString fieldText(QWidget *dialog, const char *name) { return test::child<QLineEdit>(dialog, name)->text(); }
    static QString labelText(QWidget *dialog, const char *name) { return test::child<QLabel>(dialog, name)->text(); }

    // The login password step that guards editing, cancelling and deleting.
    void authorizeNext()
    {
        // One dialog with two steps: CONTINUE comes first, then the password is typed and
        // confirmed. The same confirm caption appears whether the action is an edit, a deletion or
        // a cancelled payment. Each call covers one dialog, so a test that needs the password
        // twice calls it twice.
        onNextModalDialog<CancellationAuthorizationDialog>(stack.get(), [](CancellationAuthorizationDialog *dialog) {
            pressText(dialog, QStringLiteral("CONTINUE"));
            QTest::keyClicks(test::child<QLineEdit>(dialog, "password-field"), kPassword);
            pressText(dialog, QStringLiteral("CONFIRM CANCELLATION"));
        });
    }
    // Runs `steps` on the next dialog of type T; one the steps leave open is
    // cancelled so that a failing test never hangs.
    template <typename T> void whenOpen(std::function<void(T *)> steps)
    {
        // The steps are copied into the handler because it runs later, when the dialog opens.
        // Whatever they capture by reference, such as a seen flag, must still be alive then; this
        // holds while the opening click is made in the same test.
        onNextModalDialog<T>(stack.get(), [steps](T *dialog) {
            steps(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
    }
};

// Each loan lacks something different, so the exact lists show which facts bring which line: no
// interest line without a rate, no EMI line without an EMI amount, and no PAY button on a closed
// loan.
TEST_F(LoanManagementPageTest, CardsShowOnlyTheLinesALoanHas)
{
    const qint64 bare = addLoan(QStringLiteral("Gold loan"), 500);
    // The one loan with a full plan. The payment below is 47.31 principal and 6 interest, together
    // the EMI of 53.31, so the card shows 600 - 47.31 = 552.69 outstanding and 12 - 1 = 11
    // instalments remaining.
    const qint64 full = addLoan(QStringLiteral("Shop loan"), 600,
                                {{QStringLiteral("interest_rate"), 12},
                                 {QStringLiteral("interest_type"), QStringLiteral("Reducing")},
                                 {QStringLiteral("tenure_months"), 12},
                                 {QStringLiteral("emi_amount"), 53.31},
                                 {QStringLiteral("next_emi_date"), QStringLiteral("2027-01-31")}});
    // Paying an EMI moves the due date on by a month: 31 January becomes 28 February 2027, as
    // February has no 31st. The card below is expected to show the moved date.
    LoanPaymentStore(*db).addLoanPayment(full, QStringLiteral("2026-12-02T10:00:00.000"), QStringLiteral("EMI PAYMENT"),
                                         47.31, 6, QStringLiteral("Cash"), {}, {});
    // Has an EMI but no due date, so its card line must end after the amount, with no separator or
    // empty date behind it.
    const qint64 noDate = addLoan(QStringLiteral("Van loan"), 900,
                                  {{QStringLiteral("emi_amount"), 100}, {QStringLiteral("branch"), kOther}});
    // Closed through its status alone, with nothing paid. That the card drops PAY although 300 is
    // still outstanding shows that the status decides, not the balance.
    const qint64 closed = addLoan(QStringLiteral("Old loan"), 300);
    update(*db, QStringLiteral("loans"), {{QStringLiteral("loan_status"), QStringLiteral("CLOSED")}},
           QStringLiteral("id = ?"), {closed});

    LoanManagementPage *page = openPage();
    EXPECT_EQ(page->branchNames(), (QStringList{kHead, kOther}));
    EXPECT_EQ(lines(card(page, bare)),
              (QStringList{QStringLiteral("Gold loan"), QStringLiteral("City Bank"), QStringLiteral("ACTIVE"),
                           QStringLiteral("Loan: ₹500.00 • Principal Paid: ₹0.00"),
                           QStringLiteral("Outstanding Principal: ₹500.00")}));
    EXPECT_EQ(buttons(card(page, bare)), (QStringList{QStringLiteral("PAY"), QStringLiteral("EDIT"),
                                                      QStringLiteral("PAYMENT HISTORY"), QStringLiteral("DELETE")}));
    EXPECT_EQ(lines(card(page, full)),
              (QStringList{QStringLiteral("Shop loan"), QStringLiteral("City Bank"), QStringLiteral("ACTIVE"),
                           QStringLiteral("Loan: ₹600.00 • Principal Paid: ₹47.31"),
                           QStringLiteral("Outstanding Principal: ₹552.69"),
                           QStringLiteral("Interest Rate: 12.00% • Reducing"), QStringLiteral("Interest Paid: ₹6.00"),
                           QStringLiteral("EMI Amount: ₹53.31 • Next EMI: 28-02-2027"),
                           QStringLiteral("EMI Tenure: 12 • Paid EMI: 1 • Remaining EMI: 11")}));
    EXPECT_TRUE(lines(card(page, noDate)).contains(QStringLiteral("EMI Amount: ₹100.00")));
    EXPECT_EQ(lines(card(page, closed)).at(2), QStringLiteral("CLOSED"));
    EXPECT_EQ(buttons(card(page, closed)),
              (QStringList{QStringLiteral("EDIT"), QStringLiteral("PAYMENT HISTORY"), QStringLiteral("DELETE")}));
    // Active loans first, then the newest.
    QList<qint64> order;
    // The closed loan was added last and has the same loan date as the others, so sorting by
    // newest alone would put it first; finding it at the end shows that the status is compared
    // before the age.
    for (const QVariantMap &loan : page->reportLoans())
        order.append(loan.value(QStringLiteral("id")).toLongLong());
    EXPECT_EQ(order.last(), closed);
}

// The list has a fallback: with no active branch left it holds the single name Head Office, so a
// loan can still be given a branch. As soon as one usable active branch exists, the fallback is
// gone.
TEST_F(LoanManagementPageTest, BranchNamesComeFromActiveBranchesTrimmedAndOnce)
{
    update(*db, QStringLiteral("company_branches"), {{QStringLiteral("is_active"), 0}});
    LoanManagementPage *page = openPage();
    EXPECT_EQ(page->branchNames(), QStringList{QStringLiteral("Head Office")});

    // A blank name is no branch (repeats cannot be stored twice).
    for (const QString &name : {QStringLiteral("  "), QStringLiteral(" Town ")})
        insert(*db, QStringLiteral("company_branches"),
               {{QStringLiteral("branch_name"), name}, {QStringLiteral("is_active"), 1}});
    // There is no wait after this click, so the page has to renew its branch names before the
    // click returns, even where the loans themselves arrive later.
    press(page, "loan-refresh");
    EXPECT_EQ(page->branchNames(), QStringList{QStringLiteral("Town")});
    QStringList offered;
    // The filter must follow the same refresh: its entries are All Branches and then the names
    // from branchNames, with none left over from before.
    auto *branch = test::child<QComboBox>(page, "loan-report-branch");
    for (int i = 0; i < branch->count(); ++i)
        offered.append(branch->itemText(i));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("All Branches"), QStringLiteral("Town")}));
}

// Walks through one editor from empty fields to a saved row. The steps build on each other: the
// fields keep what earlier steps typed, and the row checked at the end is the sum of them, so
// moving a step changes the figures expected later.
TEST_F(LoanManagementPageTest, TheEditorSuggestsTheEmiAndSavesANewLoanReceivedNow)
{
    LoanManagementPage *page = openPage();
    bool seen = false;
    whenOpen<LoanEditorDialog>([&seen](LoanEditorDialog *dialog) {
        seen = true;
        EXPECT_EQ(labelText(dialog, "dialog-title"), QStringLiteral("Add Loan"));
        EXPECT_EQ(test::child<QPushButton>(dialog, "loan-date")->text(), QStringLiteral("20-12-2026"));
        EXPECT_EQ(fieldText(dialog, "loan-opening-paid"), QStringLiteral("0"));
        EXPECT_EQ(labelText(dialog, "loan-next-emi-date"), QStringLiteral("Not set"));
        QTest::keyClicks(test::child<QLineEdit>(dialog, "loan-name"), QStringLiteral("Shop loan"));
        QTest::keyClicks(test::child<QLineEdit>(dialog, "loan-total"), QStringLiteral("600"));
        QTest::keyClicks(test::child<QLineEdit>(dialog, "loan-interest-rate"), QStringLiteral("12"));
        QTest::keyClicks(test::child<QLineEdit>(dialog, "loan-tenure"), QStringLiteral("12"));
        // Nobody typed this value: 600 at 12% a year is 1% a month, and over 12 months on a
        // reducing balance gives 53.309 a month, shown as 53.31.
        EXPECT_EQ(fieldText(dialog, "loan-emi"), QStringLiteral("53.31"));
        auto *estimate = test::child<QFrame>(dialog, "loan-estimate");
        EXPECT_TRUE(estimate->isVisible());
        EXPECT_EQ(labelText(dialog, "loan-estimate-emi"), QStringLiteral("Estimated EMI: ₹53.31"));
        EXPECT_EQ(labelText(dialog, "loan-estimate-interest"), QStringLiteral("Estimated Total Interest: ₹39.71"));
        // The totals come from the unrounded instalment: 53.3093 x 12 = 639.71, where the rounded
        // 53.31 x 12 would give 639.72. The interest is the difference to the 600 borrowed, 39.71.
        EXPECT_EQ(labelText(dialog, "loan-estimate-payable"), QStringLiteral("Estimated Total Payable: ₹639.71"));
        // Flat interest is charged on the whole sum for the whole term: 600 x 12% x 1 year = 72,
        // and (600 + 72) / 12 = 56.00. The switch alone must recalculate the EMI, with no field
        // typed again.
        choose(test::child<QComboBox>(dialog, "loan-interest-type"), QStringLiteral("Flat Interest"));
        EXPECT_EQ(fieldText(dialog, "loan-emi"), QStringLiteral("56.00"));
        EXPECT_EQ(labelText(dialog, "loan-estimate-interest"), QStringLiteral("Estimated Total Interest: ₹72.00"));

        // A tenure that is no whole number: the typed EMI stays, no estimate.
        for (const QString &tenure : {QStringLiteral("12.5"), QStringLiteral("0"), QString()}) {
            typeInto(test::child<QLineEdit>(dialog, "loan-tenure"), tenure);
            typeInto(test::child<QLineEdit>(dialog, "loan-emi"), QStringLiteral("58.50"));
            // The rate is typed last so that a change which normally recalculates the EMI comes
            // after the EMI was typed by hand. With the order reversed, the check would pass even
            // if the editor overwrote the typed value.
            typeInto(test::child<QLineEdit>(dialog, "loan-interest-rate"), QStringLiteral("12"));
            EXPECT_EQ(fieldText(dialog, "loan-emi"), QStringLiteral("58.50")) << tenure.toStdString();
            EXPECT_FALSE(estimate->isVisible()) << tenure.toStdString();
        }
        // No rate: an even split.
        typeInto(test::child<QLineEdit>(dialog, "loan-tenure"), QStringLiteral("12"));
        // A blank rate counts as zero, so 600 / 12 = 50.00. It also replaces the 58.50 typed in
        // the loop: once the total and tenure make a plan again, the suggestion takes over.
        test::child<QLineEdit>(dialog, "loan-interest-rate")->clear();
        EXPECT_EQ(fieldText(dialog, "loan-emi"), QStringLiteral("50.00"));
        EXPECT_EQ(labelText(dialog, "loan-estimate-interest"), QStringLiteral("Estimated Total Interest: ₹0.00"));

        // Received now: a blank received amount takes the total, a typed
        // one is never overwritten.
        EXPECT_TRUE(test::child<QLabel>(dialog, "loan-existing-note")->isVisible());
        auto *entry = test::child<QComboBox>(dialog, "loan-entry-type");
        choose(entry, QStringLiteral("New Loan Received Now"));
        EXPECT_FALSE(test::child<QLabel>(dialog, "loan-existing-note")->isVisible());
        // Taken over from the total as it was typed, 600 and not 600.00.
        EXPECT_EQ(fieldText(dialog, "loan-received-amount"), QStringLiteral("600"));
        typeInto(test::child<QLineEdit>(dialog, "loan-received-amount"), QStringLiteral("450"));
        // Switching away and back repeats the moment at which a blank amount would be filled. The
        // 450 has to survive it.
        choose(entry, QStringLiteral("Existing / Already Taken Loan"));
        choose(entry, QStringLiteral("New Loan Received Now"));
        EXPECT_EQ(fieldText(dialog, "loan-received-amount"), QStringLiteral("450"));
        // Left blank until saving, this time with no switch to fill it again. The row below must
        // still hold 600, so saving falls back to the total as well.
        test::child<QLineEdit>(dialog, "loan-received-amount")->clear();
        EXPECT_EQ(test::child<QComboBox>(dialog, "loan-received-to")->currentText(), QStringLiteral("Bank"));

        // A blank name keeps the dialog open as typed.
        QTest::keyClicks(test::child<QLineEdit>(dialog, "loan-lender"), QStringLiteral("City Bank"));
        test::child<QLineEdit>(dialog, "loan-name")->clear();
        // The first of two attempts to save. The message names the three required fields together,
        // and the lender checked afterwards shows that a refusal does not reset the form.
        press(dialog, "loan-editor-save");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialogSnack(dialog), QStringLiteral("Enter Loan Name, Lender and Total Loan Amount."));
        EXPECT_EQ(fieldText(dialog, "loan-lender"), QStringLiteral("City Bank"));
        QTest::keyClicks(test::child<QLineEdit>(dialog, "loan-name"), QStringLiteral("Shop loan"));
        press(dialog, "loan-editor-save");
        EXPECT_FALSE(dialog->isVisible());
    });
    press(page, "loan-add");
    ASSERT_TRUE(seen);
    EXPECT_EQ(snackText(), QStringLiteral("Loan saved successfully."));

    const Rows rows = db->rawQuery(QStringLiteral("SELECT * FROM loans"));
    // Exactly one row: the refused attempt stored nothing, and the second did not save twice.
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &saved = rows.first();
    // The row holds codes and not the captions chosen in the dialog: New Loan Received Now becomes
    // NEW_RECEIVED, and Flat Interest below becomes Flat. Changing a caption must leave these
    // stored values alone.
    EXPECT_EQ(saved.value(QStringLiteral("disbursement_type")).toString(), QStringLiteral("NEW_RECEIVED"));
    EXPECT_DOUBLE_EQ(saved.value(QStringLiteral("disbursement_amount")).toDouble(), 600.0);
    EXPECT_EQ(saved.value(QStringLiteral("disbursement_mode")).toString(), QStringLiteral("Bank"));
    EXPECT_EQ(saved.value(QStringLiteral("interest_type")).toString(), QStringLiteral("Flat"));
    EXPECT_EQ(saved.value(QStringLiteral("tenure_months")).toLongLong(), 12);
    EXPECT_DOUBLE_EQ(saved.value(QStringLiteral("emi_amount")).toDouble(), 50.0);
    // The moment the dialog opened, time of day kept.
    EXPECT_EQ(saved.value(QStringLiteral("loan_date")).toString(), QStringLiteral("2026-12-20T14:05:00.000"));
    EXPECT_EQ(saved.value(QStringLiteral("branch")).toString(), kHead);
    EXPECT_TRUE(hasCard(page, saved.value(QStringLiteral("id")).toLongLong()));
}

// Covers both ways an edit can be turned down: by the store, when the new total does not fit the
// payments, and by the password step, before an editor exists.
TEST_F(LoanManagementPageTest, EditingAsksThePasswordAndARefusedSaveKeepsTheDialogOpen)
{
    const qint64 id = addLoan(QStringLiteral("Shop loan"), 1000,
                              {{QStringLiteral("interest_rate"), 12},
                               {QStringLiteral("tenure_months"), 10},
                               {QStringLiteral("emi_amount"), 105.5},
                               {QStringLiteral("next_emi_date"), QStringLiteral("2027-01-05")}});
    // Leaves 700 of principal paid, the limit the new total is measured against. Being a part
    // payment it does not move the due date, so the editor still opens with 05-01-2027.
    LoanPaymentStore(*db).addLoanPayment(id, QStringLiteral("2026-12-01T10:00:00.000"), QStringLiteral("PART PAYMENT"),
                                         700, 0, QStringLiteral("Cash"), {}, {});
    LoanManagementPage *page = openPage();

    // Queued ahead of the editor's steps because pressing edit first opens the password dialog,
    // and the editor follows once that is confirmed.
    authorizeNext();
    bool seen = false;
    whenOpen<LoanEditorDialog>([&seen](LoanEditorDialog *dialog) {
        seen = true;
        EXPECT_EQ(labelText(dialog, "dialog-title"), QStringLiteral("Edit Loan"));
        EXPECT_EQ(fieldText(dialog, "loan-total"), QStringLiteral("1000.00"));
        EXPECT_EQ(fieldText(dialog, "loan-interest-rate"), QStringLiteral("12.0"));
        EXPECT_EQ(fieldText(dialog, "loan-emi"), QStringLiteral("105.50"));
        EXPECT_EQ(labelText(dialog, "loan-next-emi-date"), QStringLiteral("05-01-2027"));
        EXPECT_EQ(test::child<QPushButton>(dialog, "loan-editor-save")->text(), QStringLiteral("UPDATE LOAN"));

        // 650 is less than the 700 already paid, so the store refuses it. The 800 typed further
        // down is accepted and leaves 100 outstanding.
        typeInto(test::child<QLineEdit>(dialog, "loan-total"), QStringLiteral("650"));
        press(dialog, "loan-editor-save");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialogSnack(dialog),
                  QStringLiteral("Bad state: Total Loan Amount cannot be less than principal already paid."));
        EXPECT_EQ(fieldText(dialog, "loan-total"), QStringLiteral("650"));
        // After a refusal the button must work again, or the user could not correct the total and
        // save in the same dialog.
        EXPECT_TRUE(test::child<QPushButton>(dialog, "loan-editor-save")->isEnabled());

        // Cleared next EMI date and a total the payments fit in.
        press(dialog, "loan-next-emi-clear");
        EXPECT_EQ(labelText(dialog, "loan-next-emi-date"), QStringLiteral("Not set"));
        typeInto(test::child<QLineEdit>(dialog, "loan-total"), QStringLiteral("800"));
        press(dialog, "loan-editor-save");
        EXPECT_FALSE(dialog->isVisible());
    });
    pressOnCard(page, id, "loan-edit");
    ASSERT_TRUE(seen);
    EXPECT_EQ(snackText(), QStringLiteral("Loan updated successfully."));
    const QVariantMap saved = loanRow(id);
    EXPECT_DOUBLE_EQ(saved.value(QStringLiteral("total_principal")).toDouble(), 800.0);
    // Clearing the date has to reach the table. A save that skipped blank fields would leave the
    // old 2027-01-05 in the row.
    EXPECT_TRUE(saved.value(QStringLiteral("next_emi_date")).toString().isEmpty());
    EXPECT_EQ(lines(card(page, id)).at(3), QStringLiteral("Loan: ₹800.00 • Principal Paid: ₹700.00"));

    // A refused password opens no editor and changes nothing.
    onNextModalDialog<CancellationAuthorizationDialog>(
        stack.get(), [](CancellationAuthorizationDialog *dialog) { pressText(dialog, QStringLiteral("KEEP")); });
    // Stays false when the password dialog is answered with KEEP. The steps below do nothing but
    // raise it, and whenOpen would close an editor that opened by mistake.
    bool editorOpened = false;
    whenOpen<LoanEditorDialog>([&editorOpened](LoanEditorDialog *) { editorOpened = true; });
    pressOnCard(page, id, "loan-edit");
    // Lets pending events run before the flag is read, so an editor opened with a delay would be
    // noticed too.
    ASSERT_TRUE(drainEvents());
    EXPECT_FALSE(editorOpened);
}

// Follows one instalment from the suggested split to the stored payment and the loan's new due
// date. The opening principal of 100 counts as paid, so interest is worked out on 500 and not on
// the 600 borrowed.
TEST_F(LoanManagementPageTest, AnEmiOpensWithItsSplitAndMovesTheNextDueDate)
{
    const qint64 id = addLoan(QStringLiteral("Shop loan"), 600,
                              {{QStringLiteral("opening_principal_paid"), 100},
                               {QStringLiteral("interest_rate"), 12},
                               {QStringLiteral("interest_type"), QStringLiteral("Reducing")},
                               {QStringLiteral("tenure_months"), 12},
                               {QStringLiteral("emi_amount"), 100},
                               {QStringLiteral("next_emi_date"), QStringLiteral("2027-01-31")}});
    LoanManagementPage *page = openPage();
    bool seen = false;
    whenOpen<LoanPaymentDialog>([&seen](LoanPaymentDialog *dialog) {
        seen = true;
        EXPECT_EQ(labelText(dialog, "dialog-title"), QStringLiteral("Loan Payment • Shop loan"));
        EXPECT_EQ(labelText(dialog, "loan-payment-outstanding"), QStringLiteral("Outstanding Principal: ₹500.00"));
        EXPECT_EQ(labelText(dialog, "loan-payment-planned"), QStringLiteral("Planned EMI: ₹100.00"));
        EXPECT_EQ(test::child<QComboBox>(dialog, "loan-payment-type")->currentText(), QStringLiteral("EMI PAYMENT"));
        // One month's interest is 500 x 12% / 12 = 5.00, and the rest of the 100 EMI, 95.00, goes
        // to principal.
        EXPECT_EQ(fieldText(dialog, "loan-payment-principal"), QStringLiteral("95.00"));
        EXPECT_EQ(fieldText(dialog, "loan-payment-interest"), QStringLiteral("5.00"));
        EXPECT_EQ(labelText(dialog, "loan-payment-total"), QStringLiteral("Total Payment: ₹100.00"));
        // The split is a suggestion and can be changed. Raising the interest leaves the principal
        // at 95.00, so the total rises to 100.50 above the planned EMI, and the payment is still
        // accepted as an instalment.
        typeInto(test::child<QLineEdit>(dialog, "loan-payment-interest"), QStringLiteral("5.5"));
        EXPECT_EQ(labelText(dialog, "loan-payment-total"), QStringLiteral("Total Payment: ₹100.50"));
        choose(test::child<QComboBox>(dialog, "loan-payment-mode"), QStringLiteral("UPI"));
        QTest::keyClicks(test::child<QLineEdit>(dialog, "loan-payment-reference"), QStringLiteral("UTR77"));
        press(dialog, "loan-payment-save");
        EXPECT_FALSE(dialog->isVisible());
    });
    pressOnCard(page, id, "loan-pay");
    ASSERT_TRUE(seen);
    EXPECT_EQ(snackText(), QStringLiteral("Loan payment saved successfully."));
    const QVariantMap paid =
        db->rawQuery(QStringLiteral("SELECT * FROM loan_payments WHERE loan_id = ?"), {id}).value(0);
    EXPECT_EQ(paid.value(QStringLiteral("payment_type")).toString(), QStringLiteral("EMI PAYMENT"));
    EXPECT_DOUBLE_EQ(paid.value(QStringLiteral("principal_amount")).toDouble(), 95.0);
    EXPECT_DOUBLE_EQ(paid.value(QStringLiteral("interest_amount")).toDouble(), 5.5);
    EXPECT_EQ(paid.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("UPI"));
    EXPECT_EQ(paid.value(QStringLiteral("reference_number")).toString(), QStringLiteral("UTR77"));
    // The payment carries the present moment with its time, while the next due date below is
    // counted from the old due date: a month after the payment would have been 20 January.
    EXPECT_EQ(paid.value(QStringLiteral("payment_date")).toString(), QStringLiteral("2026-12-20T14:05:00.000"));
    // Due on 31 January: next on the last day of February.
    EXPECT_EQ(loanRow(id).value(QStringLiteral("next_emi_date")).toString(), QStringLiteral("2027-02-28"));
    EXPECT_TRUE(lines(card(page, id)).contains(QStringLiteral("EMI Amount: ₹100.00 • Next EMI: 28-02-2027")));
}

// Without an EMI there is no instalment to offer: the type list starts at PART PAYMENT, the
// planned line does not exist, and the principal opens blank so that the user has to decide on it.
TEST_F(LoanManagementPageTest, ALoanWithoutPlanIsPaidInPartsAndSettledInFull)
{
    const qint64 id = addLoan(QStringLiteral("Hand loan"), 500);
    LoanManagementPage *page = openPage();

    whenOpen<LoanPaymentDialog>([](LoanPaymentDialog *dialog) {
        auto *type = test::child<QComboBox>(dialog, "loan-payment-type");
        QStringList offered;
        for (int i = 0; i < type->count(); ++i)
            offered.append(type->itemText(i));
        EXPECT_EQ(offered, (QStringList{QStringLiteral("PART PAYMENT"), QStringLiteral("FULL SETTLEMENT")}));
        EXPECT_EQ(fieldText(dialog, "loan-payment-principal"), QString());
        EXPECT_EQ(fieldText(dialog, "loan-payment-interest"), QStringLiteral("0"));
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("loan-payment-planned")), nullptr);

        // Blank principal and zero interest make a payment of nothing, which is refused with the
        // dialog kept open.
        press(dialog, "loan-payment-save");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialogSnack(dialog), QStringLiteral("Enter a valid Principal / Interest amount."));
        // Interest alone is a payment.
        typeInto(test::child<QLineEdit>(dialog, "loan-payment-principal"), QStringLiteral("0"));
        typeInto(test::child<QLineEdit>(dialog, "loan-payment-interest"), QStringLiteral("12"));
        press(dialog, "loan-payment-save");
        EXPECT_FALSE(dialog->isVisible());
    });
    pressOnCard(page, id, "loan-pay");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM loan_payments WHERE interest_amount = 12")), 1);

    // The earlier payment was interest alone and left the principal at 500, which is why settling
    // now asks for the full 500.00.
    whenOpen<LoanPaymentDialog>([](LoanPaymentDialog *dialog) {
        auto *principal = test::child<QLineEdit>(dialog, "loan-payment-principal");
        typeInto(principal, QStringLiteral("20"));
        // Choosing settlement replaces the 20 typed before with the whole outstanding principal
        // and locks the field, so a settlement cannot leave a remainder. Interest stays open
        // because it comes on top.
        choose(test::child<QComboBox>(dialog, "loan-payment-type"), QStringLiteral("FULL SETTLEMENT"));
        EXPECT_EQ(principal->text(), QStringLiteral("500.00"));
        EXPECT_FALSE(principal->isEnabled());
        EXPECT_TRUE(test::child<QLineEdit>(dialog, "loan-payment-interest")->isEnabled());
        press(dialog, "loan-payment-save");
        EXPECT_FALSE(dialog->isVisible());
    });
    pressOnCard(page, id, "loan-pay");
    // Paying the last principal closes the loan without a further step, and the card loses its PAY
    // button with it.
    EXPECT_EQ(loanRow(id).value(QStringLiteral("loan_status")).toString(), QStringLiteral("CLOSED"));
    EXPECT_FALSE(buttons(card(page, id)).contains(QStringLiteral("PAY")));
    EXPECT_EQ(lines(card(page, id)).at(2), QStringLiteral("CLOSED"));
}

// The dialog shows the outstanding principal as it was on opening, so the limit has to be checked
// against the database when saving. The payment made inside the steps plays a second user.
TEST_F(LoanManagementPageTest, APaymentAboveTheStoredOutstandingIsRefusedAndNothingIsSaved)
{
    const qint64 id = addLoan(QStringLiteral("Hand loan"), 500);
    LoanManagementPage *page = openPage();
    whenOpen<LoanPaymentDialog>([this, id](LoanPaymentDialog *dialog) {
        EXPECT_EQ(labelText(dialog, "loan-payment-outstanding"), QStringLiteral("Outstanding Principal: ₹500.00"));
        // Paid elsewhere meanwhile: 300 left, the dialog still shows 500.
        LoanPaymentStore(*db).addLoanPayment(id, QStringLiteral("2026-12-19"), QStringLiteral("PART PAYMENT"), 200, 0,
                                             QStringLiteral("Cash"), {}, {});
        // Chosen to lie between the two limits: 300.02 is below the 500 on display but above the
        // 300 really left, so a check against the displayed figure would let it through.
        typeInto(test::child<QLineEdit>(dialog, "loan-payment-principal"), QStringLiteral("300.02"));
        press(dialog, "loan-payment-save");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialogSnack(dialog),
                  QStringLiteral("Bad state: Principal payment cannot exceed outstanding principal."));
        EXPECT_EQ(fieldText(dialog, "loan-payment-principal"), QStringLiteral("300.02"));
        press(dialog, "loan-payment-cancel");
    });
    pressOnCard(page, id, "loan-pay");
    // The one row is the 200 paid elsewhere. Neither the refused save nor the cancel added
    // another.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM loan_payments")), 1);
}

// Cancelling marks a payment and keeps its row. This test follows what comes of that: the balance
// returns, the history still lists the payment, and the loan can no longer be deleted, unlike a
// loan that never had one.
TEST_F(LoanManagementPageTest, HistoryCancelsAPaymentOnceAndAPaidLoanCannotBeDeleted)
{
    const qint64 id = addLoan(QStringLiteral("Shop loan"), 600);
    const qint64 paymentId =
        LoanPaymentStore(*db).addLoanPayment(id, QStringLiteral("2026-12-05T09:30:00.000"),
                                             QStringLiteral("PART PAYMENT"), 100, 4, QStringLiteral("Bank"), {}, {});
    const qint64 unpaid = addLoan(QStringLiteral("Spare loan"), 50);
    LoanManagementPage *page = openPage();

    whenOpen<LoanHistoryDialog>([paymentId](LoanHistoryDialog *dialog) {
        EXPECT_EQ(labelText(dialog, "dialog-title"), QStringLiteral("Payment History • Shop loan"));
        // The row is found by the payment's id, and its labels and cancel button are looked up
        // inside it, as those names are shared by the rows.
        QWidget *row = test::child<QWidget>(dialog, QStringLiteral("loan-history-row-%1").arg(paymentId));
        EXPECT_EQ(labelText(row, "loan-history-title"), QStringLiteral("PART PAYMENT • ₹104.00"));
        EXPECT_EQ(labelText(row, "loan-history-subtitle"),
                  QStringLiteral("05-12-2026 • Bank\nPrincipal: ₹100.00 • Interest: ₹4.00"));
        press(row, "loan-history-cancel");
    });
    // Queued after the history's steps but before the click, because the password dialog opens
    // from within them, when the cancel button is pressed.
    authorizeNext();
    pressOnCard(page, id, "loan-history");
    EXPECT_EQ(snackText(), QStringLiteral("Loan payment cancelled."));
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT payment_status FROM loan_payments WHERE id = ?"), {paymentId}).toString(),
        QStringLiteral("CANCELLED"));
    // The 100 of principal is outstanding again, so the cancelled payment no longer counts: back
    // from 500 to 600.
    EXPECT_EQ(lines(card(page, id)).at(4), QStringLiteral("Outstanding Principal: ₹600.00"));

    // Shown cancelled, with its chip instead of a button.
    whenOpen<LoanHistoryDialog>([paymentId](LoanHistoryDialog *dialog) {
        QWidget *row = test::child<QWidget>(dialog, QStringLiteral("loan-history-row-%1").arg(paymentId));
        EXPECT_EQ(labelText(row, "loan-history-chip"), QStringLiteral("CANCELLED"));
        EXPECT_TRUE(labelText(row, "loan-history-subtitle").endsWith(QStringLiteral("\nCANCELLED")));
        EXPECT_EQ(row->findChild<QToolButton *>(QStringLiteral("loan-history-cancel")), nullptr);
        press(dialog, "loan-history-close");
    });
    pressOnCard(page, id, "loan-history");

    // The row exists, so the loan stays.
    clearSnack();
    authorizeNext();
    pressOnCard(page, id, "loan-delete");
    // Refused after the password was accepted, so this comes from the payment rule and not from
    // the password. The earlier message was cleared first so that it could not be taken for this
    // one.
    EXPECT_EQ(snackText(), QStringLiteral("Bad state: This loan has payment history and cannot be deleted. Keep the "
                                          "loan for Accounts and audit history."));
    EXPECT_TRUE(hasCard(page, id));

    // Leaves the dialog open on purpose; whenOpen closes it when the steps are done.
    whenOpen<LoanHistoryDialog>([](LoanHistoryDialog *dialog) {
        EXPECT_EQ(labelText(dialog, "loan-history-empty"), QStringLiteral("No loan payments yet."));
    });
    pressOnCard(page, unpaid, "loan-history");
    authorizeNext();
    pressOnCard(page, unpaid, "loan-delete");
    EXPECT_EQ(snackText(), QStringLiteral("Loan deleted successfully."));
    EXPECT_FALSE(hasCard(page, unpaid));
    // The row itself is gone, not just its card: a loan without payments is removed and not merely
    // marked.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM loans WHERE id = ?"), {unpaid}), 0);
}

// A payment cancelled twice must not be treated as a fresh cancellation or an error. The user is
// told that it was done already.
TEST_F(LoanManagementPageTest, APaymentCancelledElsewhereMeanwhileIsReportedAsAlreadyCancelled)
{
    const qint64 id = addLoan(QStringLiteral("Shop loan"), 600);
    const qint64 paymentId =
        LoanPaymentStore(*db).addLoanPayment(id, QStringLiteral("2026-12-05T09:30:00.000"),
                                             QStringLiteral("PART PAYMENT"), 100, 0, QStringLiteral("Bank"), {}, {});
    LoanManagementPage *page = openPage();
    whenOpen<LoanHistoryDialog>([this, paymentId](LoanHistoryDialog *dialog) {
        // Has to happen after the history has listed the payment and before the button is pressed.
        // Cancelled any earlier, the row would show its chip and have no button to press.
        LoanPaymentStore(*db).cancelLoanPayment(paymentId);
        press(test::child<QWidget>(dialog, QStringLiteral("loan-history-row-%1").arg(paymentId)),
              "loan-history-cancel");
    });
    authorizeNext();
    pressOnCard(page, id, "loan-history");
    EXPECT_EQ(snackText(), QStringLiteral("Loan payment is already cancelled."));
}

// Two loans that differ in branch, status and payments, so each filter moves a figure or a card in
// a way the other loan could not cause.
TEST_F(LoanManagementPageTest, TheReportFollowsItsFiltersAndTheCardsStackOnANarrowWindow)
{
    const qint64 active = addLoan(QStringLiteral("Shop loan"), 1000,
                                  {{QStringLiteral("loan_date"), QStringLiteral("2025-06-15T10:00:00.000")}});
    const qint64 closed = addLoan(QStringLiteral("Old loan"), 200, {{QStringLiteral("branch"), kOther}});
    // The settlement closes this loan through the store. With 200 here and 100 + 10 on the other
    // loan, the financial year 2025-26 comes to 310 paid, of which 300 is principal and 10
    // interest.
    LoanPaymentStore(*db).addLoanPayment(closed, QStringLiteral("2025-05-10"), QStringLiteral("FULL SETTLEMENT"), 200,
                                         0, QStringLiteral("Cash"), {}, {});
    LoanPaymentStore(*db).addLoanPayment(active, QStringLiteral("2025-08-01T00:00:00.000"),
                                         QStringLiteral("PART PAYMENT"), 100, 10, QStringLiteral("Cash"), {}, {});
    LoanManagementPage *page = openPage();
    // The report starts on the month, and the labels carry the chosen period: the same figures are
    // asked for below under FY 2025-26.
    EXPECT_EQ(page->summaryLabels().at(5), QStringLiteral("This Month Paid"));
    EXPECT_EQ(page->summaryValue(QStringLiteral("Closed Loan Count")), QStringLiteral("1"));

    choose(test::child<QComboBox>(page, "loan-report-period"), QStringLiteral("Financial Year"));
    EXPECT_TRUE(test::child<QComboBox>(page, "loan-report-fy")->isVisible());
    EXPECT_FALSE(test::child<QComboBox>(page, "loan-report-month")->isVisible());
    choose(test::child<QComboBox>(page, "loan-report-fy"), QStringLiteral("2025-26"));
    EXPECT_EQ(page->summaryValue(QStringLiteral("FY 2025-26 Paid")), QStringLiteral("₹310.00"));
    EXPECT_EQ(page->summaryValue(QStringLiteral("FY 2025-26 Interest Expense")), QStringLiteral("₹10.00"));
    EXPECT_EQ(page->summaryValue(QStringLiteral("FY 2025-26 Principal Paid")), QStringLiteral("₹300.00"));
    auto *table = test::child<QTableWidget>(page, "loan-detail-report");
    // One row for each month from April to March, so a row's number is the months since April: row
    // 2 is June, row 4 is August.
    ASSERT_EQ(table->rowCount(), 12);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("April 2025"));
    EXPECT_EQ(table->item(11, 0)->text(), QStringLiteral("March 2026"));
    // June: the loan of the 15th is missing from the opening and shows as
    // a new loan, so the row adds up to its closing.
    const QStringList headers{QStringLiteral("Period"),         QStringLiteral("Opening Balance"),
                              QStringLiteral("New Loans"),      QStringLiteral("Principal Paid"),
                              QStringLiteral("Interest Paid"),  QStringLiteral("Total Paid"),
                              QStringLiteral("Closing Balance")};
    ASSERT_EQ(table->columnCount(), headers.size());
    for (int c = 0; c < table->columnCount(); ++c)
        EXPECT_EQ(table->horizontalHeaderItem(c)->text(), headers.at(c));
    // Opening 0 + new loans 1000 - principal paid 0 = closing 1000. The other loan is dated
    // January 2026 and has no part in these rows.
    EXPECT_EQ(table->item(2, 1)->text(), QStringLiteral("₹0.00"));
    EXPECT_EQ(table->item(2, 2)->text(), QStringLiteral("₹1000.00"));
    EXPECT_EQ(table->item(2, 6)->text(), QStringLiteral("₹1000.00"));
    // August takes the 100 of principal off the 1000, closing at 900. The 10 of interest is paid
    // too but does not lower the balance.
    EXPECT_EQ(table->item(4, 3)->text(), QStringLiteral("₹100.00"));
    EXPECT_EQ(table->item(4, 6)->text(), QStringLiteral("₹900.00"));

    // The status filter works on the summary as well as on the cards: without the closed loan its
    // 200 drops out and 300 of principal becomes 100.
    choose(test::child<QComboBox>(page, "loan-report-status"), QStringLiteral("Active"));
    EXPECT_EQ(page->summaryValue(QStringLiteral("Closed Loan Count")), QStringLiteral("0"));
    EXPECT_EQ(page->summaryValue(QStringLiteral("FY 2025-26 Principal Paid")), QStringLiteral("₹100.00"));
    EXPECT_TRUE(hasCard(page, active));
    EXPECT_FALSE(hasCard(page, closed));

    choose(test::child<QComboBox>(page, "loan-report-status"), QStringLiteral("All Loans"));
    // Status goes back to All Loans first, since the loan of this branch is closed and would stay
    // hidden under Active.
    choose(test::child<QComboBox>(page, "loan-report-branch"), kOther);
    EXPECT_FALSE(hasCard(page, active));
    EXPECT_TRUE(hasCard(page, closed));
    // Both filters apply together: this branch has a loan and there is an active loan, but none is
    // both, so the empty line appears.
    choose(test::child<QComboBox>(page, "loan-report-status"), QStringLiteral("Active"));
    EXPECT_TRUE(test::child<QLabel>(page, "loan-empty")->isVisible());
    EXPECT_EQ(test::child<QLabel>(page, "loan-empty")->text(), QStringLiteral("No loans for selected filter."));

    EXPECT_EQ(page->summaryColumns(), 3);
    stack->resize(650, 720);
    // The columns are worked out during layout, so they are read after the resize has settled;
    // before that the old three could still be reported.
    ASSERT_TRUE(layoutSettled(page));
    EXPECT_EQ(page->summaryColumns(), 1);
    // In a single column a card has to fill the width: at least 650 - 96 = 554 pixels.
    EXPECT_GE(page->summaryCardWidth(), 650 - 2 * 48);
}

// The branch limit has to hold in every place that could reveal or enter a loan: the cards, the
// branch filter, the totals and the editor's branch list.
TEST_F(LoanManagementPageTest, AUserOfOneBranchSeesAndEntersOnlyThatBranchsLoans)
{
    const qint64 own = addLoan(QStringLiteral("Kelvanur loan"), 400, {{QStringLiteral("branch"), kOther}});
    const qint64 head = addLoan(QStringLiteral("Head loan"), 900);
    createUser(QStringLiteral("kel"), QStringLiteral("Manager"), QStringLiteral("kel-pass"), kOther,
               {QStringLiteral("loan")});
    // Signs in before the page is opened, so that the page is built and its loans are read for
    // this user.
    ASSERT_TRUE(session->login(helper(), QStringLiteral("kel"), QStringLiteral("kel-pass")));

    LoanManagementPage *page = openPage();
    EXPECT_TRUE(hasCard(page, own));
    EXPECT_FALSE(hasCard(page, head));
    EXPECT_EQ(page->branchNames(), QStringList{kOther});
    auto *branch = test::child<QComboBox>(page, "loan-report-branch");
    // A single entry means that All Branches is missing too, so there is no choice that would
    // reach beyond the user's own branch.
    ASSERT_EQ(branch->count(), 1);
    EXPECT_EQ(branch->currentText(), kOther);
    // 400 and not 1300: the head office loan of 900 is kept out of the sums, where it would
    // otherwise show through although its card is hidden.
    EXPECT_EQ(page->summaryValue(QStringLiteral("Total Loan Amount")), QStringLiteral("₹400.00"));

    whenOpen<LoanEditorDialog>([](LoanEditorDialog *dialog) {
        auto *branches = test::child<QComboBox>(dialog, "loan-branch");
        // Stops these steps alone if the count is wrong; whenOpen then still closes the editor, so
        // the click below returns.
        ASSERT_EQ(branches->count(), 1);
        EXPECT_EQ(branches->currentText(), kOther);
    });
    press(page, "loan-add");
}

} // namespace
