// The side businesses' shared controls: the field dialog, the counter bill's
// actions and the expense list, driven as a user drives them.
#include "database/accounts/expense_store.h"
#include "database/esavai/esavai_bill_store.h"
#include "database/esavai/esavai_expense_store.h"
#include "database/esavai/internal_customer_store.h"
#include "database/schema/esavai_schema.h"
#include "support/find_child.h"
#include "support/recording_print_dialog_service.h"
#include "support/scripted_file_dialogs.h"
#include "support/session_fixture.h"
#include "widgets/internal_bill_actions.h"
#include "widgets/internal_bill_lines_dialog.h"
#include "widgets/internal_expense_panel.h"
#include "widgets/internal_fields_dialog.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

namespace erp::test {
namespace {

// Answers modal dialogs as they show, as the user does: each step waits for
// the next dialog with its title, so a dialog shown again (the line editor
// after its "Edit Item") is not taken for the next one.
class DialogScript : public QObject {
public:
    // Steps are answered strictly in the order they are added. A step whose dialog never appears
    // holds back every step behind it, because the timer looks at the head of the list and nowhere
    // else.
    void then(const QString &title, std::function<void(QDialog *)> step) { m_steps.append({title, std::move(step)}); }
    // Call this before the action that opens the dialog. The dialog runs its own event loop inside
    // that action, so the timer must already be ticking when the test body stops at the call.
    void start()
    {
        // As a child of the script, the timer stops when the script goes out of scope.
        auto *timer = new QTimer(this);
        timer->setInterval(5);
        connect(timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // Titles are compared whole, which matters because "Edit Bill" is also the beginning
            // of "Edit Bill Items". With the list empty the script ignores every dialog, so a
            // finished script can stay alive beside a newer one.
            if (!dialog || !dialog->isVisible() || m_steps.isEmpty() || dialog == m_last ||
                dialog->windowTitle() != m_steps.first().first)
                return;
            // The dialog is remembered and the step taken off the list before the step runs, so
            // the script's state is already settled if the step closes the dialog or opens
            // another.
            m_last = dialog;
            const auto step = m_steps.takeFirst().second;
            ++answered;
            step(dialog);
        });
        timer->start();
    }
    // Counts steps begun, not steps that succeeded. Tests compare it with the number of steps
    // added to prove that each expected dialog really opened.
    int answered = 0;

private:
    QList<std::pair<QString, std::function<void(QDialog *)>>> m_steps;
    // A QPointer clears itself when the dialog is destroyed. With a plain pointer, a new dialog
    // allocated at the same address would pass for the one already answered and be skipped.
    QPointer<QDialog> m_last;
};

// Looks through all descendants and skips hidden buttons, so a button on a page that is not
// showing does not match. A miss is recorded as a test failure and returned as null, so callers
// must check the result.
QPushButton *buttonOf(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text && button->isVisible())
            return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// A missing button has already been reported by buttonOf; the dialog is then simply left as it is.
void press(QWidget *dialog, const QString &text)
{
    if (QPushButton *button = buttonOf(dialog, text))
        QTest::mouseClick(button, Qt::LeftButton);
}

// Types into the line edit whose object name is "internal-field-" plus the key. The assertion
// returns from this helper alone, so the calling step carries on after a failure.
void fill(QDialog *dialog, const QString &key, const QString &text)
{
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("internal-field-") + key);
    ASSERT_NE(field, nullptr) << key.toStdString();
    // Selecting first makes the typing replace the old value: "30" over "250.0" gives "30", not a
    // mixture of both. With an empty text no key is pressed and the old value stays, so this
    // helper cannot clear a field.
    field->selectAll();
    QTest::keyClicks(field, text);
}

// An empty result means that no snack bar is up for the anchor, which lets tests check that an
// action stayed silent.
QString snackText(QWidget *anchor)
{
    SnackBar *bar = SnackBar::current(anchor);
    return bar ? bar->text() : QString();
}

// Gives each test a signed-in session, the side business tables and a visible host widget. Dialogs
// are answered by a DialogScript, while printing and file choice go to the recording doubles held
// here.
class InternalControlsTest : public SessionFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since signing in and creating the tables both rely on what
        // it sets up.
        SessionFixture::SetUp();
        signInAdmin();
        EsavaiSchema::ensureTables(*db);
        host.resize(600, 400);
        // A child widget counts as visible only when its ancestors are shown, and buttonOf skips
        // anything invisible.
        host.show();
    }

    // Stores a bill of two lines worth 10 x 2.0 + 1 x 30.0 = 50.0 and returns its id. Receiving 50
    // therefore settles it, while receiving 20 leaves 30 due.
    qint64 counterBill(bool withCustomer, double received)
    {
        EsavaiBillStore::NewBill bill;
        bill.billDate = QStringLiteral("2026-12-10T10:00:00.000");
        bill.billNumber = QStringLiteral("XRX-00001");
        bill.billType = QStringLiteral("XEROX");
        // Without a customer the three customer fields keep their defaults, which is the case in
        // which no later payment is offered.
        if (withCustomer) {
            const auto customer =
                InternalCustomerStore(*db).ensureCustomer(QStringLiteral("9876543210"), QStringLiteral("Kavitha"));
            bill.customerId = customer.id;
            bill.customerName = QStringLiteral("Kavitha");
            bill.customerMobile = QStringLiteral("9876543210");
        }
        bill.receivedAmount = received;
        bill.items = {{{QStringLiteral("item_name"), QStringLiteral("A4 copy")},
                       {QStringLiteral("quantity"), 10.0},
                       {QStringLiteral("unit_price"), 2.0}},
                      {{QStringLiteral("item_name"), QStringLiteral("Lamination")},
                       {QStringLiteral("quantity"), 1.0},
                       {QStringLiteral("unit_price"), 30.0}}};
        return EsavaiBillStore(*db).saveEsavaiBill(bill).id;
    }
    // Prefers the row as the store's list gives it, and falls back to the bare table for a bill
    // the list does not return. For an id found in neither place the result is an empty row, whose
    // values read as empty or zero.
    Row billRow(qint64 id)
    {
        for (const Row &row : EsavaiBillStore(*db).esavaiBills())
            if (row.value(QStringLiteral("id")).toLongLong() == id)
                return row;
        return db->rawQuery(QStringLiteral("SELECT * FROM esavai_bills WHERE id = ?"), {id}).value(0);
    }
    // Builds the actions from the row as it is stored now; tests read the bill again through
    // billRow after acting. The returned pointer ends with the test body, before the fixture
    // members that the widget refers to.
    std::unique_ptr<InternalBillActions> actionsFor(qint64 id)
    {
        auto actions = std::make_unique<InternalBillActions>(
            *session, *db, billRow(id), false, [this] { ++reloads; }, &host);
        // Both doubles must be in place before act is called, so that printing and saving reach
        // them.
        actions->setPrintDialog(&printer);
        actions->setFileDialogs(&files);
        actions->show();
        return actions;
    }
    // The two steps of the cancellation: the explanation, then the password.
    static std::function<void(QDialog *)> authorize(QString *explanation, const QString &password)
    {
        // The password is copied into the step, but the explanation is written through a pointer,
        // so the caller's string must outlive the script.
        return [explanation, password](QDialog *dialog) {
            if (auto *text = dialog->findChild<QLabel *>(QStringLiteral("confirmation-text")))
                *explanation = text->text();
            // The explanation has to be read before this press, which moves on to the password.
            press(dialog, QStringLiteral("CONTINUE"));
            // Lets pending events run, so that the password page is ready before keys are sent to
            // it.
            QCoreApplication::processEvents();
            QTest::keyClicks(test::child<QLineEdit>(dialog, "password-field"), password);
            press(dialog, QStringLiteral("CONFIRM CANCELLATION"));
            // An accepted password closes the dialog, so one that is still visible means a
            // refusal. Backing out is necessary: otherwise the modal dialog would stay open and
            // the action under test would not return.
            if (dialog->isVisible()) {
                // A refused password: back to the explanation, and keep the record.
                press(dialog, QStringLiteral("BACK"));
                press(dialog, QStringLiteral("KEEP"));
            }
        };
    }

    QWidget host;
    RecordingPrintDialogService printer;
    // With no answer set, it behaves like a user who cancels the save dialog.
    ScriptedFileDialogs files;
    // Raised by the callback given to InternalBillActions. Tests use it to tell a stored change
    // from an action that was refused or abandoned.
    int reloads = 0;
};

// Checks the dialog directly, without a script, because show() does not block as a modal run
// would.
TEST_F(InternalControlsTest, TheFieldDialogRefusesAnythingButNonNegativeAmountsAndKeepsItsPlace)
{
    const QVariantMap values = {{QStringLiteral("amount"), 250.0},
                                {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                                {QStringLiteral("received_amount"), 20.5}};
    InternalFieldsDialog dialog(
        &host, QStringLiteral("Later Payment"), values,
        {QStringLiteral("amount"), QStringLiteral("payment_mode"), QStringLiteral("received_amount")});
    dialog.show();
    auto *amount = test::child<QLineEdit>(&dialog, "internal-field-amount");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->text(), QStringLiteral("250.0"));
    EXPECT_EQ(test::child<QLineEdit>(&dialog, "internal-field-received_amount")->text(), QStringLiteral("20.5"));
    // The received amount has a label of its own, while the payment mode shows the general rule of
    // turning underscores into spaces.
    EXPECT_EQ(InternalFieldsDialog::labelOf(QStringLiteral("received_amount")),
              QStringLiteral("Total Received (including later payments)"));
    EXPECT_EQ(InternalFieldsDialog::labelOf(QStringLiteral("payment_mode")), QStringLiteral("payment mode"));

    // Covers a negative number, plain text, an empty field and "inf". The last one matters because
    // Qt's number parsing accepts it as infinity, so a check for "is a number and not below zero"
    // would let it through.
    for (const QString &bad : {QStringLiteral("-5"), QStringLiteral("abc"), QString(), QStringLiteral("inf")}) {
        amount->clear();
        QTest::keyClicks(amount, bad);
        press(&dialog, QStringLiteral("Save"));
        EXPECT_TRUE(dialog.isVisible()) << bad.toStdString();
        EXPECT_EQ(snackText(&dialog), InternalFieldsDialog::kInvalidAmounts) << bad.toStdString();
    }
    // Zero is the lowest accepted amount, so it has to close the dialog.
    amount->clear();
    QTest::keyClicks(amount, QStringLiteral("0"));
    fill(&dialog, QStringLiteral("payment_mode"), QStringLiteral("  UPI  "));
    press(&dialog, QStringLiteral("Save"));
    EXPECT_FALSE(dialog.isVisible());
    // Amounts come back as doubles, text comes back trimmed ("  UPI  " becomes "UPI"), and the
    // untouched received amount is still part of the result.
    EXPECT_EQ(dialog.result().value(QStringLiteral("amount")), QVariant(0.0));
    EXPECT_EQ(dialog.result().value(QStringLiteral("payment_mode")), QVariant(QStringLiteral("UPI")));
    EXPECT_EQ(dialog.result().value(QStringLiteral("received_amount")), QVariant(20.5));
}

TEST_F(InternalControlsTest, LaterPaymentIsOfferedOnlyForABillWithACustomerAndPaysItsDue)
{
    EXPECT_FALSE(
        InternalBillActions::entries(billRow(counterBill(false, 50.0))).contains(QStringLiteral("Later Payment")));
    // Received 20 of 50, so 30 is due; the payment below is exactly that amount.
    const qint64 id = counterBill(true, 20.0);
    // The whole list is compared, so both the set of entries and their order are fixed by this
    // test.
    EXPECT_EQ(InternalBillActions::entries(billRow(id)),
              QStringList({QStringLiteral("Edit"), QStringLiteral("Later Payment"), QStringLiteral("Save PDF"),
                           QStringLiteral("Print"), QStringLiteral("Cancel"), QStringLiteral("Delete")}));

    auto actions = actionsFor(id);
    DialogScript script;
    script.then(QStringLiteral("Later Payment"), [](QDialog *dialog) {
        fill(dialog, QStringLiteral("amount"), QStringLiteral("30"));
        fill(dialog, QStringLiteral("payment_mode"), QStringLiteral("UPI"));
        press(dialog, QStringLiteral("Save"));
    });
    script.start();
    // Returns once the scripted dialog has closed, so the checks below see the finished result.
    actions->act(QStringLiteral("payment"));
    EXPECT_EQ(script.answered, 1);
    EXPECT_EQ(reloads, 1) << snackText(actions.get()).toStdString();
    const Row bill = billRow(id);
    // 20 already received plus 30 paid now makes 50, the full total, which turns the status to
    // PAID.
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("received_amount")).toDouble(), 50.0);
    EXPECT_EQ(bill.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PAID"));
    // A counter bill's payments are filed under a derived negative key: bill 1 becomes -(1 +
    // 1000000000) = -1000000001. A positive bill id can never equal such a key.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE bill_id = ? AND payment_mode = 'UPI' "
                                   "AND branch = 'Kelvanur'"),
                    {-(id + 1000000000)}),
              1);
}

// The line editor lets an empty list through, so the refusal comes after both dialogs have been
// answered. That is why two answered steps are expected together with an error message.
TEST_F(InternalControlsTest, AnEditWithEveryLineDeletedIsRefusedByTheStoreAndChangesNothing)
{
    const qint64 id = counterBill(true, 50.0);
    auto actions = actionsFor(id);
    DialogScript script;
    script.then(QStringLiteral("Edit Bill Items"), [](QDialog *dialog) {
        auto *lines = qobject_cast<InternalBillLinesDialog *>(dialog);
        // This assertion leaves the step, not the test. It guards the calls below against a dialog
        // of another type.
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->shownEntries(),
                  QStringList({QStringLiteral("A4 copy\n10.0 x 2.0"), QStringLiteral("Lamination\n1.0 x 30.0")}));
        // Index 0 is removed twice because the second line moves up into its place after the first
        // removal.
        lines->removeLine(0);
        lines->removeLine(0);
        press(dialog, QStringLiteral("Continue"));
    });
    script.then(QStringLiteral("Edit Bill"), [](QDialog *dialog) { press(dialog, QStringLiteral("Save")); });
    script.start();
    actions->act(QStringLiteral("edit"));
    EXPECT_EQ(script.answered, 2);
    EXPECT_EQ(snackText(actions.get()), QStringLiteral("Bad state: At least one bill item is required."));
    // No reload and two remaining item rows together show that the refused edit did not leave the
    // bill half changed.
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM esavai_bill_items WHERE bill_id = ?"), {id}), 2);
}

TEST_F(InternalControlsTest, AnEditedLineAndFieldsAreStoredAndBackingOutOfEitherDialogStoresNothing)
{
    const qint64 id = counterBill(true, 50.0);
    auto actions = actionsFor(id);
    // Backing out of the first dialog must end the whole edit: no field dialog is scripted here,
    // so one that opened would stay unanswered.
    DialogScript back;
    back.then(QStringLiteral("Edit Bill Items"), [](QDialog *dialog) { press(dialog, QStringLiteral("Back")); });
    back.start();
    actions->act(QStringLiteral("edit"));
    EXPECT_EQ(reloads, 0);

    DialogScript script;
    script.then(QStringLiteral("Edit Bill Items"), [](QDialog *dialog) {
        // The entry's own dialog opens over the line editor and is answered
        // by the next step; the script answers nothing while a step runs.
        auto *lines = qobject_cast<InternalBillLinesDialog *>(dialog);
        // Deferring the work lets the step return, so the script's timer can tick again while
        // editLine waits for its own dialog. Calling editLine directly would leave "Edit Item"
        // unanswered. Passing the line editor as context drops the call if that dialog is
        // destroyed first.
        QTimer::singleShot(0, lines, [lines] {
            // Comes back after "Edit Item" has closed, so the next check already sees the quantity
            // 12.0.
            lines->editLine(0);
            EXPECT_EQ(lines->shownEntries().value(0), QStringLiteral("A4 copy\n12.0 x 2.0"));
            press(lines, QStringLiteral("Continue"));
        });
    });
    script.then(QStringLiteral("Edit Item"), [](QDialog *dialog) {
        fill(dialog, QStringLiteral("quantity"), QStringLiteral("12"));
        press(dialog, QStringLiteral("Save"));
    });
    script.then(QStringLiteral("Edit Bill"), [](QDialog *dialog) {
        fill(dialog, QStringLiteral("remarks"), QStringLiteral("two more copies"));
        // The new total is 12 x 2.0 + 30.0 = 54.0, and the received amount is raised from 50 to
        // match it.
        fill(dialog, QStringLiteral("received_amount"), QStringLiteral("54"));
        press(dialog, QStringLiteral("Save"));
    });
    script.start();
    actions->act(QStringLiteral("edit"));
    EXPECT_EQ(reloads, 1) << snackText(actions.get()).toStdString();
    const Row bill = billRow(id);
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("grand_total")).toDouble(), 54.0);
    EXPECT_EQ(bill.value(QStringLiteral("remarks")).toString(), QStringLiteral("two more copies"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM esavai_bill_items WHERE bill_id = ? AND quantity = 12"), {id}),
              1);
}

// Runs a refused and then an accepted cancellation on the same widget, which also shows that a
// wrong password leaves it usable.
TEST_F(InternalControlsTest, CancelAndDeleteAskForTheLoginPasswordFirst)
{
    const qint64 id = counterBill(true, 50.0);
    auto actions = actionsFor(id);
    QString explanation;
    DialogScript refused;
    refused.then(QStringLiteral("Cancel bill"), authorize(&explanation, QStringLiteral("wrong-pass")));
    refused.start();
    actions->act(QStringLiteral("cancel"));
    EXPECT_TRUE(explanation.contains(InternalBillActions::kReversal)) << explanation.toStdString();
    EXPECT_EQ(reloads, 0);
    // The status is read from the database, so it proves that the refusal stored nothing.
    EXPECT_EQ(billRow(id).value(QStringLiteral("bill_status")).toString(), QStringLiteral("ACTIVE"));

    DialogScript cancel;
    cancel.then(QStringLiteral("Cancel bill"), authorize(&explanation, QStringLiteral("admin-pass")));
    cancel.start();
    actions->act(QStringLiteral("cancel"));
    // The counter was still 0 after the refusal, so this single reload belongs to the accepted
    // cancellation.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(billRow(id).value(QStringLiteral("bill_status")).toString(), QStringLiteral("CANCELLED"));
    // Cancelling keeps the bill row with a new status, yet no payment may remain under the bill's
    // negative key.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE bill_id = ?"), {-(id + 1000000000)}),
              0);

    // A second bill is used because deletion, unlike cancellation, must remove the row itself
    // along with its item rows.
    const qint64 other = counterBill(false, 50.0);
    auto second = actionsFor(other);
    DialogScript remove;
    remove.then(QStringLiteral("Delete bill"), authorize(&explanation, QStringLiteral("admin-pass")));
    remove.start();
    second->act(QStringLiteral("delete"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM esavai_bills WHERE id = ?"), {other}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM esavai_bill_items WHERE bill_id = ?"), {other}), 0);
}

TEST_F(InternalControlsTest, TheBillPdfIsPrintedUnderItsNumberOrSavedWhereTheUserChooses)
{
    const qint64 id = counterBill(true, 50.0);
    // The number is taken from the stored row, so the expected file name follows whatever the
    // store holds.
    const QString number = billRow(id).value(QStringLiteral("bill_number")).toString();
    auto actions = actionsFor(id);
    actions->act(QStringLiteral("print"));
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs.at(0).name, number + QStringLiteral(".pdf"));
    // Every PDF file begins with these characters, so this tells a real document from empty or
    // wrong data.
    EXPECT_TRUE(printer.jobs.at(0).pdf.startsWith("%PDF"));
    // The dialog asks the printer for the bill's own A5 sheet.
    EXPECT_EQ(printer.jobs.at(0).sheet.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(printer.jobs.at(0).sheet.orientation(), QPageLayout::Portrait);

    // Cancelling the save dialog writes nothing and says nothing.
    actions->act(QStringLiteral("pdf"));
    EXPECT_EQ(files.calls, 1);
    EXPECT_EQ(files.lastSuggested, number + QStringLiteral(".pdf"));
    EXPECT_EQ(snackText(actions.get()), QString());
    const QString path = QDir::home().filePath(QStringLiteral("bill.pdf"));
    // From here on the save dialog "chooses" this path, so the same action now writes a file.
    files.answer = path;
    actions->act(QStringLiteral("pdf"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("%PDF"));
    // Printing and saving leave the bill as it was, so they must not ask for a reload.
    EXPECT_EQ(reloads, 0);
}

TEST_F(InternalControlsTest, TheCounterExpenseListEditsCancelsAndPrintsItsVouchers)
{
    EsavaiExpenseStore expenses(*db);
    EsavaiExpenseStore::NewExpense paper;
    paper.category = QStringLiteral("Paper Purchase");
    paper.description = QStringLiteral("A4 ream");
    paper.expenseDate = QStringLiteral("2026-12-10T09:00:00.000");
    paper.amount = 250.0;
    const qint64 first = expenses.addEsavaiExpense(paper);
    // The same struct is stored again with another description, so the two expenses differ in that
    // alone.
    paper.description = QStringLiteral("Toner");
    const qint64 second = expenses.addEsavaiExpense(paper);
    // After this update the "Toner" expense no longer belongs to the counter list, which is why
    // one entry is expected below.
    expenses.updateEsavaiExpense(second, {}, true);

    InternalExpensePanel panel(*session, *db, false, &host);
    panel.show();
    panel.setPrintDialog(&printer);
    panel.setFileDialogs(&files);
    // "Cash" was never set above; it is the default payment mode of a new expense.
    EXPECT_EQ(panel.shownEntries(),
              QStringList({QStringLiteral("A4 ream - INR 250.0\n2026-12-10T09:00:00.000 / Cash / ACTIVE")}));
    // The counter list offers no way to add an expense; the button belongs to the developer list.
    EXPECT_EQ(panel.findChild<QPushButton *>(QStringLiteral("internal-expense-add")), nullptr);

    const Row row = panel.rows().value(0);
    DialogScript edit;
    edit.then(QStringLiteral("Expense"), [](QDialog *dialog) {
        fill(dialog, QStringLiteral("amount"), QStringLiteral("275.5"));
        press(dialog, QStringLiteral("Save"));
    });
    edit.start();
    panel.action(QStringLiteral("edit"), row);
    EXPECT_DOUBLE_EQ(db->scalar(QStringLiteral("SELECT amount FROM esavai_expenses WHERE id = ?"), {first}).toDouble(),
                     275.5);
    EXPECT_TRUE(panel.shownEntries().value(0).startsWith(QStringLiteral("A4 ream - INR 275.5")));

    // The row is fetched again for each action, because the one read before the edit still holds
    // the old amount of 250.
    panel.action(QStringLiteral("print"), panel.rows().value(0));
    ASSERT_EQ(printer.jobs.size(), 1);
    // A printed voucher carries a general job name, unlike a bill; the expense id appears in the
    // name suggested for saving.
    EXPECT_EQ(printer.jobs.at(0).name, QStringLiteral("Document"));
    panel.action(QStringLiteral("pdf"), panel.rows().value(0));
    EXPECT_EQ(files.lastSuggested, QStringLiteral("Expense-%1.pdf").arg(first));

    QString explanation;
    DialogScript cancel;
    cancel.then(QStringLiteral("cancel expense"), authorize(&explanation, QStringLiteral("admin-pass")));
    cancel.start();
    panel.action(QStringLiteral("cancel"), panel.rows().value(0));
    EXPECT_TRUE(explanation.contains(InternalExpensePanel::kReversal)) << explanation.toStdString();
    // A cancelled expense leaves the counter list but stays in the table with its status changed.
    EXPECT_TRUE(panel.shownEntries().isEmpty());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT expense_status FROM esavai_expenses WHERE id = ?"), {first}).toString(),
              QStringLiteral("CANCELLED"));
}

// The same panel with its flag set to true works on the main expenses table, offers the add button
// and keeps cancelled entries in view.
TEST_F(InternalControlsTest, TheDeveloperExpenseListAddsInTheMainTableAndShowsCancelledRowsToo)
{
    InternalExpensePanel panel(*session, *db, true, &host);
    panel.show();
    DialogScript add;
    add.then(QStringLiteral("Expense"), [](QDialog *dialog) {
        fill(dialog, QStringLiteral("description"), QStringLiteral("Play store fee"));
        fill(dialog, QStringLiteral("amount"), QStringLiteral("2100"));
        press(dialog, QStringLiteral("Save"));
    });
    add.start();
    // Adding goes through the real button, and the click returns after the scripted dialog has
    // been saved.
    QTest::mouseClick(test::child<QPushButton>(&panel, "internal-expense-add"), Qt::LeftButton);
    const Row stored =
        db->rawQuery(QStringLiteral("SELECT * FROM expenses WHERE description = 'Play store fee'")).value(0);
    ASSERT_FALSE(stored.isEmpty()) << snackText(&panel).toStdString();
    // The script fills in neither category nor branch. The fixed developer category and the first
    // active branch must still reach the stored row.
    EXPECT_EQ(stored.value(QStringLiteral("category")).toString(), InternalExpensePanel::kDeveloperCategory);
    EXPECT_EQ(stored.value(QStringLiteral("branch")).toString(), session->company().activeBranchNames().value(0));
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("amount")).toDouble(), 2100.0);

    // Another category stays out of the list; a cancelled developer expense shows.
    ExpenseStore(*db).saveExpense({{QStringLiteral("expense_date"), QStringLiteral("2026-12-11")},
                                   {QStringLiteral("branch"), QStringLiteral("Head Office")},
                                   {QStringLiteral("category"), QStringLiteral("Rent")},
                                   {QStringLiteral("description"), QStringLiteral("Shop rent")},
                                   {QStringLiteral("amount"), 9000.0},
                                   {QStringLiteral("payment_mode"), QStringLiteral("Cash")}});
    ExpenseStore(*db).cancelExpense(stored.value(QStringLiteral("id")).toLongLong());
    // The two store calls above bypass the panel, so it has to be told to read the table again.
    panel.load();
    ASSERT_EQ(panel.shownEntries().size(), 1);
    EXPECT_TRUE(panel.shownEntries().at(0).endsWith(QStringLiteral(" / CANCELLED")))
        << panel.shownEntries().at(0).toStdString();

    QString explanation;
    DialogScript remove;
    remove.then(QStringLiteral("delete expense"), authorize(&explanation, QStringLiteral("admin-pass")));
    remove.start();
    panel.action(QStringLiteral("delete"), panel.rows().value(0));
    EXPECT_TRUE(panel.shownEntries().isEmpty());
    // Deletion removes the row itself, and the rent expense proves that nothing else went with it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM expenses WHERE description = 'Play store fee'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM expenses WHERE description = 'Shop rent'")), 1);
}

} // namespace
} // namespace erp::test
