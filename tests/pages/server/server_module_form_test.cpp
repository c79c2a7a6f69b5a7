/*
 * Drives the server module form through its widgets as a user would, against the fake company
 * server, and checks what goes out and what the user sees. A test signs in, opens a form on the
 * page stack, types into fields found by object name and arms an answer for the confirmation
 * before it clicks save. The checks then read the requests the server recorded, the form's error
 * label, the confirmations noted along the way and the results handed back when a page closes.
 * Those three lists grow over a whole test, so a test with several cases compares against an
 * earlier count or expects them to stay empty.
 */
#include "pages/server/server_customer_picker.h"
#include "pages/server/server_module_form.h"
#include "pages/server/server_page_factory.h"
#include "pages/server/server_record_list_model.h"
#include "support/event_wait.h"

#include "server_module_fixture.h"
#include "support/modal_dialog_driver.h"
#include "widgets/confirm_dialog.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// An uncertain save shows this text, then a newline, then the client's own message, so the tests
// compare it as a prefix. A save the server refused must not start with it.
const QString kUncertain = QStringLiteral("Save result is uncertain. Keep this form open and use Retry same save "
                                          "after reconnecting. The same request is protected against duplicates.");

// Adds form handling to the module fixture. Forms opened here report into the fixture's results
// list, while confirmations is filled by answerNextConfirmation and stays empty as long as no
// dialog was answered.
class ServerModuleFormTest : public ServerModuleFixture {
protected:
    // Opens the form as the list or the detail page does.
    ServerModuleForm *openForm(const char *path, std::optional<qint64> id = std::nullopt, json initial = json::object())
    {
        // Without an id the form is a create, with one it is an edit of that record. The initial
        // values are the record to compare against in an edit and prefilled values in a create.
        auto *form = new ServerModuleForm(*config, session, OstrelApiClient(), module(path), id, std::move(initial));
        stack->push(form, [this](const std::optional<QVariant> &result) { results.append(result); });
        stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        return form;
    }

    // Finds a field by the object name "v9-field-" plus its key, so "loan_name" is looked up as
    // "v9-field-loan_name". Drop-downs share the same naming but are no line edits, which is why
    // choose() does its own lookup.
    static QLineEdit *field(QWidget *form, const char *key)
    {
        return child<QLineEdit>(form, QStringLiteral("v9-field-") + QLatin1String(key));
    }

    // Replaces a field's text by typing, as a user does.
    static void type(QWidget *form, const char *key, const QString &text)
    {
        // Backspace on the selected text empties the field before anything is typed. With an empty
        // text no further key is sent, so type(form, "notes", QString()) is how a test clears a
        // field.
        QLineEdit *edit = field(form, key);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Picks an entry of a drop-down with the keyboard.
    static void choose(QWidget *form, const char *key, const QString &entry)
    {
        auto *box = child<QComboBox>(form, QStringLiteral("v9-field-") + QLatin1String(key));
        const int target = box->findText(entry);
        // findText gives -1 for an entry the box does not have. The assertion then leaves this
        // helper, not the test that called it, and the entry's name in the message tells which
        // choice was missing.
        ASSERT_GE(target, 0) << entry.toStdString();
        box->setFocus();
        // A box with nothing chosen has the index -1. Home puts it on its first entry, so the
        // steps below start from a real position.
        if (box->currentIndex() < 0)
            QTest::keyClick(box, Qt::Key_Home);
        // One key press moves one entry. From index 0 to a target of 2 this loop presses Down
        // twice, and the loop after it finds nothing left to do.
        while (box->currentIndex() < target)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > target)
            QTest::keyClick(box, Qt::Key_Up);
    }

    // Answers the next confirmation with its confirm or its back button and
    // notes its title and text.
    void answerNextConfirmation(bool confirm)
    {
        // Has to be called before the click that raises the dialog, because that click returns
        // only once the dialog has been answered. Tests that expect no dialog arm nothing and
        // check that confirmations did not grow.
        onNextModalDialog<ConfirmDialog>(stack.get(), [this, confirm](ConfirmDialog *dialog) {
            // Noted before the button is clicked, while the dialog is still open. Title and text
            // are joined with " | ", the form in which the tests compare them.
            confirmations.append(dialog->text() + QStringLiteral(" | ") + dialog->informativeText());
            (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        });
    }

    // Clicks "Save to server" (or "Retry same save") and waits for the answer.
    void clickSave(ServerModuleForm *form)
    {
        // A save that goes through closes the form, which may delete it while this function waits.
        // The guarded pointer turns null then, and a vanished form counts as finished. For the
        // same reason a test must not use its form pointer after a successful save.
        QPointer<ServerModuleForm> alive(form);
        QTest::mouseClick(child<QPushButton>(form, "v9-form-save"), Qt::LeftButton);
        EXPECT_TRUE(erp::test::eventually([alive] { return !alive || !alive->isBusy(); })) << "the save never ended";
        QCoreApplication::processEvents();
    }

    // The required loan fields a create leaves blank.
    static void fillLoan(QWidget *form)
    {
        type(form, "loan_name", QStringLiteral("Shop loan"));
        type(form, "lender_name", QStringLiteral("Canara Bank"));
        type(form, "total_principal", QStringLiteral("500000"));
    }

    // What the server was asked to change, in the order it arrived and counted over the whole
    // test. Previews, list loads and lookups are GET requests and so do not appear.
    QList<FakeRequest> writes() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : server->requests()) {
            // Signing in is no GET either, so its path is left out by name. Paths recorded in a
            // request start with a slash, unlike those given to requestsTo or answerOnce.
            if (request.method != "GET" && request.path != QLatin1String("/api/v1/login"))
                found.append(request);
        }
        return found;
    }

    // The message for the form as a whole. A field that fails its own check reports in a separate
    // label named after its key, which this does not read.
    static QString error(QWidget *form) { return child<QLabel>(form, "v9-form-error")->text(); }

    // One entry per answered confirmation, oldest first, as "title | text". Its size shows how
    // often the user was asked.
    QStringList confirmations;
};

// The form compares its fields with the record it was opened on and sends just the differences. An
// emptied date goes out as null, whereas an emptied text goes out as an empty string.
TEST_F(ServerModuleFormTest, AnEditSendsOnlyWhatChangedAndClearsWithNullOrEmptyText)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    const json record = {{"staff_name", "Anbu"},       {"mobile", "9876543210"},       {"branch", "Main"},
                         {"join_date", "2024-01-01"},  {"monthly_salary", "15000.00"}, {"employment_status", "ACTIVE"},
                         {"leave_date", "2024-05-01"}, {"notes", "night shift"}};
    const qint64 id = modules.add(QStringLiteral("staff"), record);
    // The record is read back from the fake server, so the form starts from what is stored there,
    // not from the literal above.
    ServerModuleForm *form = openForm("staff", id, modules.rows(QStringLiteral("staff")).last());
    EXPECT_EQ(child<QLabel>(form, "page-title")->text(), QStringLiteral("Edit Staff Management"));
    EXPECT_EQ(field(form, "leave_date")->text(), QStringLiteral("2024-05-01"));

    // Nothing was touched yet, so the save must end in a message before any question or request.
    // No answer is armed because no dialog may appear.
    clickSave(form);
    EXPECT_EQ(error(form), QStringLiteral("No changes to save."));
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(confirmations.isEmpty()) << "nothing to confirm";

    type(form, "leave_date", QString());
    type(form, "notes", QString());
    type(form, "monthly_salary", QStringLiteral("16000.50"));
    answerNextConfirmation(true);
    clickSave(form);
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes().first().method, "PATCH");
    EXPECT_EQ(writes().first().path, QStringLiteral("/api/v1/staff/%1").arg(id));
    // This json type keeps the order of its keys and compares it too. The salary was typed last
    // but comes first here, so the body follows the order of the form's fields and not that of the
    // typing.
    EXPECT_EQ(writes().first().json(),
              json({{"values", {{"monthly_salary", "16000.50"}, {"leave_date", nullptr}, {"notes", ""}}}}));
    EXPECT_EQ(confirmations,
              QStringList{QStringLiteral("Confirm server save | Save Staff Management to the company server?")});
    ASSERT_EQ(results.size(), 1);
    // The result is an optional, empty when a page closes without one, so its presence is tested
    // before its value is read.
    EXPECT_TRUE(results.first() && results.first()->toBool()) << "a confirmed save closes with true";
    EXPECT_EQ(modules.rows(QStringLiteral("staff")).last()["leave_date"], nullptr);
}

// Three shapes are covered: attendance is a PUT with the fields at the top level, a new supplier
// is a POST with them under "values", and a changed supplier is a PATCH to the record's own path
// with just the changes under "values".
TEST_F(ServerModuleFormTest, CreatesSendTheModuleShapeAndMethod)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    ServerModuleForm *form = openForm("staff/attendance");
    type(form, "staff_id", QStringLiteral("5"));
    type(form, "attendance_date", QStringLiteral("2024-05-03"));
    choose(form, "status", QStringLiteral("HALF DAY"));
    answerNextConfirmation(true);
    clickSave(form);
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes().last().method, "PUT");
    EXPECT_EQ(writes().last().path, QStringLiteral("/api/v1/staff/attendance"));
    // The id was typed as the text "5" but must travel as the number 5, while the date and the
    // status stay text.
    EXPECT_EQ(writes().last().json(),
              json({{"staff_id", 5}, {"attendance_date", "2024-05-03"}, {"status", "HALF DAY"}}));

    ServerModuleForm *supplier = openForm("suppliers");
    type(supplier, "name", QStringLiteral("Sri Traders"));
    answerNextConfirmation(true);
    clickSave(supplier);
    ASSERT_EQ(writes().size(), 2);
    EXPECT_EQ(writes().last().method, "POST");
    // Only the name was typed. The opening balance of "0" and the active flag of 1 are what the
    // form itself starts with, and a create sends them along, the balance as text and the flag as
    // a number.
    EXPECT_EQ(writes().last().json(),
              json({{"values", {{"name", "Sri Traders"}, {"opening_balance", "0"}, {"is_active", 1}}}}));
    const json stored = modules.rows(QStringLiteral("suppliers")).last();

    // The stored supplier serves both as the id and as the record to compare with, so the
    // unchanged name and balance stay out of the PATCH.
    ServerModuleForm *edit = openForm("suppliers", stored["id"].get<qint64>(), stored);
    type(edit, "mobile", QStringLiteral("9000000001"));
    choose(edit, "is_active", QStringLiteral("0"));
    answerNextConfirmation(true);
    clickSave(edit);
    ASSERT_EQ(writes().size(), 3);
    EXPECT_EQ(writes().last().method, "PATCH");
    EXPECT_EQ(writes().last().path, QStringLiteral("/api/v1/suppliers/%1").arg(stored["id"].get<qint64>()));
    EXPECT_EQ(writes().last().json(), json({{"values", {{"mobile", "9000000001"}, {"is_active", 0}}}}));
    for (const FakeRequest &write : writes())
        EXPECT_TRUE(write.header("Idempotency-Key").startsWith("brivane-v9-")) << write.path.toStdString();
}

// Each case names the user's branch scope, the module, the given values and the texts the fields
// must then show. A branch in the given values wins over the scope, "All Branches" leaves the
// branch blank, and not every date is prefilled: the next EMI date stays empty.
TEST_F(ServerModuleFormTest, ACreateStartsWithTodayTheMonthAndTheUserBranch)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString month = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
    const struct {
        const char *scope;
        const char *path;
        json initial;
        QList<QPair<QString, QString>> texts;
    } cases[] = {
        {"Chennai",
         "loans",
         json::object(),
         {{QStringLiteral("branch"), QStringLiteral("Chennai")},
          {QStringLiteral("loan_date"), today},
          {QStringLiteral("next_emi_date"), QString()},
          {QStringLiteral("interest_rate"), QStringLiteral("0")}}},
        {"All Branches",
         "loans",
         json::object(),
         {{QStringLiteral("branch"), QString()}, {QStringLiteral("loan_date"), today}}},
        {"Chennai", "loans", json{{"branch", "Madurai"}}, {{QStringLiteral("branch"), QStringLiteral("Madurai")}}},
        {"Chennai",
         "staff/payrolls",
         json::object(),
         {{QStringLiteral("salary_month"), month}, {QStringLiteral("paid_date"), today}}},
        {"Chennai",
         "monthly-requirements",
         json::object(),
         {{QStringLiteral("month_key"), month}, {QStringLiteral("branch"), QStringLiteral("Chennai")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.scope) + " " + c.path);
        signInAs(QStringLiteral("MD"), QString::fromLatin1(c.scope));
        // The monthly requirements module comes from its own catalogue function and not through
        // the path lookup that serves the other cases.
        const V9Module &target = QLatin1String(c.path) == QLatin1String("monthly-requirements")
                                     ? V9Catalogue::v9MonthlyRequirementModule()
                                     : module(c.path);
        auto *form = new ServerModuleForm(*config, session, OstrelApiClient(), target, std::nullopt, c.initial);
        stack->push(form);
        for (const auto &[key, text] : c.texts)
            EXPECT_EQ(form->fieldText(key), text) << key.toStdString();
        // Takes the form off again so that the next case opens on the same stack. These forms are
        // pushed without a callback, so closing them adds nothing to results.
        stack->back();
    }
    // An edit keeps what the record holds, even when it is empty.
    signInAs(QStringLiteral("MD"), QStringLiteral("Chennai"));
    // The id 3 merely makes this an edit, as no such loan is stored on the fake server. The
    // missing branch and the null date must both show as empty, although a create under this scope
    // would fill in Chennai and today.
    auto *edit = new ServerModuleForm(*config, session, OstrelApiClient(), module("loans"), 3,
                                      json{{"loan_name", "Shop loan"}, {"loan_date", nullptr}});
    stack->push(edit);
    EXPECT_EQ(edit->fieldText(QStringLiteral("branch")), QString());
    EXPECT_EQ(edit->fieldText(QStringLiteral("loan_date")), QString());
}

TEST_F(ServerModuleFormTest, EsevaiBillsPassOnlyWhenTheItemsMakeUpTheBill)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("Chennai"));
    const QString totals = QStringLiteral(
        "Check bill totals: E-Sevai items must equal Cash in minus Cash use; Xerox uses item totals and zero Cash "
        "in/use. A balance requires a linked customer.");
    using Items = QList<QPair<QString, QString>>;
    // Worked out, the Xerox items make 2 x 10.00 + 1 x 5.50 = 25.50, the amount received. For the
    // others, cash in 100 minus cash use 30 asks for items of 70, so 69 falls short. Receiving 40
    // of 100 leaves a balance of 60, which passes only with a customer, and 100.01 is more than
    // the bill.
    const Items xerox = {{QStringLiteral("2"), QStringLiteral("10.00")}, {QStringLiteral("1"), QStringLiteral("5.50")}};
    const Items seventy = {{QStringLiteral("1"), QStringLiteral("70.00")}};
    const Items sixtyNine = {{QStringLiteral("1"), QStringLiteral("69.00")}};
    const struct {
        const char *name;
        const char *billType;
        Items items;
        const char *cashUse;
        const char *cashIn;
        const char *received;
        const char *customer;
        bool sent;
    } cases[] = {
        {"xerox by its items", "XEROX", xerox, "0", "0", "25.50", "", true},
        {"xerox with cash in", "XEROX", xerox, "0", "1", "25.50", "", false},
        {"esevai paid in full", "ESAVAI", seventy, "30", "100", "100", "", true},
        {"esevai balance without customer", "ESAVAI", seventy, "30", "100", "40", "", false},
        {"esevai balance with customer", "ESAVAI", seventy, "30", "100", "40", "7", true},
        {"esevai received above the bill", "ESAVAI", seventy, "30", "100", "100.01", "", false},
        {"esevai items short", "ESAVAI", sixtyNine, "30", "100", "100", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded writes pile up over the cases, so each case counts from where the previous
        // one ended.
        const qsizetype before = writes().size();
        ServerModuleForm *form = openForm("e-sevai/bills");
        choose(form, "bill_type", QString::fromLatin1(c.billType));
        type(form, "cash_use", QString::fromLatin1(c.cashUse));
        type(form, "cash_in", QString::fromLatin1(c.cashIn));
        type(form, "received_amount", QString::fromLatin1(c.received));
        type(form, "customer_id", QString::fromLatin1(c.customer));
        // A new bill already has one item row, so one click fewer than the number of items is
        // needed.
        for (qsizetype at = 1; at < c.items.size(); ++at)
            QTest::mouseClick(child<QPushButton>(form, "v9-item-add"), Qt::LeftButton);
        // The three lists are matched by position: entry n of each belongs to the same item row.
        // They are fetched after the rows were added, as a list taken earlier would lack the new
        // ones.
        const QList<QLineEdit *> names = form->findChildren<QLineEdit *>(QStringLiteral("v9-item-name"));
        const QList<QLineEdit *> quantities = form->findChildren<QLineEdit *>(QStringLiteral("v9-item-quantity"));
        const QList<QLineEdit *> prices = form->findChildren<QLineEdit *>(QStringLiteral("v9-item-price"));
        ASSERT_EQ(names.size(), c.items.size());
        for (qsizetype at = 0; at < c.items.size(); ++at) {
            QTest::keyClicks(names.at(at), QStringLiteral("Service %1").arg(at + 1));
            quantities.at(at)->selectAll();
            QTest::keyClicks(quantities.at(at), c.items.at(at).first);
            prices.at(at)->selectAll();
            QTest::keyClicks(prices.at(at), c.items.at(at).second);
        }
        // An answer is armed just for bills that pass. A refused bill never gets as far as the
        // question, and an unused answer would linger into the next case.
        if (c.sent)
            answerNextConfirmation(true);
        clickSave(form);
        EXPECT_EQ(writes().size() - before, c.sent ? 1 : 0);
        if (c.sent) {
            const json body = writes().last().json();
            EXPECT_EQ(body["items"].size(), static_cast<std::size_t>(c.items.size()));
            EXPECT_EQ(body["items"][0]["unit_price"], c.items.first().second.toStdString());
            EXPECT_EQ(body["received_amount"], c.received) << "money travels as text";
        } else {
            EXPECT_EQ(error(form), totals);
            // A refused bill stays open and has to be closed here, whereas a saved one has already
            // left the stack by itself.
            stack->back();
        }
    }
}

TEST_F(ServerModuleFormTest, ItemRowsStopAtFiveHundredAndALoneRowCannotBeRemoved)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("Chennai"));
    ServerModuleForm *form = openForm("e-sevai/bills");
    auto *add = child<QPushButton>(form, "v9-item-add");
    // Counts the remove buttons that would show if the form did, not all that exist, since a lone
    // row may keep a hidden one.
    auto removeButtons = [form] {
        int shown = 0;
        for (const QPushButton *button : form->findChildren<QPushButton *>(QStringLiteral("v9-item-remove")))
            shown += button->isVisibleTo(form) ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(form->findChildren<QLineEdit *>(QStringLiteral("v9-item-name")).size(), 1);
    EXPECT_EQ(removeButtons(), 0) << "a lone row has no Remove item";
    QTest::mouseClick(add, Qt::LeftButton);
    QCoreApplication::processEvents(); // the new card shows
    EXPECT_EQ(removeButtons(), 2);
    QTest::mouseClick(form->findChildren<QPushButton *>(QStringLiteral("v9-item-remove")).first(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(removeButtons(), 0);
    // The first of two rows was removed, so the survivor was item 2. Its placeholder must now say
    // item 1, which shows that the rows are numbered anew after a removal.
    const QList<QLineEdit *> left = form->findChildren<QLineEdit *>(QStringLiteral("v9-item-name"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first()->placeholderText(), QStringLiteral("Item 1 name"));

    // One row is left from above, so 499 clicks bring the form to 500. The click after that lands
    // on a disabled button and must change nothing.
    for (int row = 1; row < 500; ++row)
        QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(form->findChildren<QLineEdit *>(QStringLiteral("v9-item-name")).size(), 500);
    EXPECT_FALSE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(form->findChildren<QLineEdit *>(QStringLiteral("v9-item-name")).size(), 500)
        << "the 501st row is refused";
    // Rows left blank are part of the values as well. It is the check on saving that turns them
    // down, not the collecting.
    EXPECT_EQ(form->values()["items"].size(), 500u);
}

// Posting is allowed only while a preview matches the form. The test goes through no preview, a
// preview made stale by typing, a declined confirmation and finally a confirmed post.
TEST_F(ServerModuleFormTest, PayrollNeedsAFreshPreviewBeforePosting)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("Chennai"));
    // This answer stays in place for the whole test, as the preview is asked for twice.
    server->answer("GET", QStringLiteral("api/v1/staff/payroll-preview"),
                   FakeAnswer::json(200, json{{"staff_id", 5}, {"net_salary", "18500.00"}, {"present_days", 26}}));
    ServerModuleForm *form = openForm("staff/payrolls");
    type(form, "staff_id", QStringLiteral("5"));
    clickSave(form);
    EXPECT_EQ(error(form), QStringLiteral("Preview payroll before posting."));
    EXPECT_TRUE(writes().isEmpty());

    auto preview = [&] {
        QTest::mouseClick(child<QPushButton>(form, "v9-form-preview"), Qt::LeftButton);
        EXPECT_TRUE(erp::test::eventually([form] { return !form->isBusy(); }));
    };
    preview();
    const QList<FakeRequest> asked = server->requestsTo(QStringLiteral("api/v1/staff/payroll-preview"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().queryItems().queryItemValue(QStringLiteral("staff_id")), QStringLiteral("5"));
    // The month was never typed. It is the current month the create form started with, and the
    // preview request takes it from the field.
    EXPECT_EQ(asked.first().queryItems().queryItemValue(QStringLiteral("salary_month")),
              QDate::currentDate().toString(QStringLiteral("yyyy-MM")));
    QStringList lines;
    for (const QLabel *line : form->findChildren<QLabel *>(QStringLiteral("v9-record-line")))
        lines.append(line->text());
    EXPECT_TRUE(lines.contains(QStringLiteral("Net Salary: 18500.00"))) << lines.join(QLatin1Char('|')).toStdString();

    // Typing after the preview drops it.
    type(form, "notes", QStringLiteral("May"));
    // Even the notes, which the preview request is not checked to depend on, make the preview
    // stale. The shown lines go away with it, so no outdated salary stays in view.
    EXPECT_TRUE(form->findChildren<QLabel *>(QStringLiteral("v9-record-line")).isEmpty());
    clickSave(form);
    EXPECT_EQ(error(form), QStringLiteral("Preview payroll before posting."));

    preview();
    // Declining the question leaves the preview valid. The save that follows is not preceded by
    // another preview and still reaches the confirmation, which quotes the previewed 18500.00.
    answerNextConfirmation(false);
    clickSave(form);
    EXPECT_TRUE(writes().isEmpty()) << "Back sends nothing";
    answerNextConfirmation(true);
    clickSave(form);
    EXPECT_EQ(confirmations.last(), QStringLiteral("Confirm server save | Post payroll with preview net salary "
                                                   "18500.00? The server recalculates from current records."));
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes().first().path, QStringLiteral("/api/v1/staff/payrolls"));
}

TEST_F(ServerModuleFormTest, AnUncertainSaveRetriesTheSameBytesUnderTheSameKey)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("Chennai"));
    // The server stores this write but its answer gets lost, so the form cannot know whether the
    // loan was saved. That is the case the retry exists for.
    modules.loseNextWriteAnswer(QStringLiteral("loans"), FakeAnswer::noAnswer());
    ServerModuleForm *form = openForm("loans");
    fillLoan(form);
    answerNextConfirmation(true);
    auto *save = child<QPushButton>(form, "v9-form-save");
    // Clicked directly and not through clickSave, which would wait for the end. The checks below
    // need the form while its request is still running.
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(form->isBusy());
    EXPECT_TRUE(child<QProgressBar>(form, "v9-form-progress")->isVisible());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(field(form, "loan_name")->isEnabled());
    EXPECT_FALSE(stack->back()) << "back is refused while the save runs";
    // Called past the disabled button, so it is the form's own busy check that keeps the number of
    // writes at one.
    form->save(); // a second save while one runs does nothing
    ASSERT_TRUE(erp::test::eventually([form] { return !form->isBusy(); }));
    EXPECT_EQ(writes().size(), 1);

    ASSERT_TRUE(form->isUncertain());
    EXPECT_TRUE(error(form).startsWith(kUncertain + QLatin1Char('\n'))) << error(form).toStdString();
    EXPECT_GT(error(form).size(), kUncertain.size() + 1) << "the client's own text follows";
    EXPECT_TRUE(child<QLabel>(form, "v9-form-uncertain-note")->isVisible());
    EXPECT_EQ(child<QPushButton>(form, "v9-form-save")->text(), QStringLiteral("Retry same save"));
    EXPECT_FALSE(field(form, "loan_name")->isEnabled());
    EXPECT_FALSE(stack->back()) << "back is refused while the save is uncertain";
    EXPECT_EQ(stack->top(), form);
    EXPECT_EQ(modules.rows(QStringLiteral("loans")).size(), 1) << "the write arrived";

    clickSave(form); // no confirmation this time
    ASSERT_EQ(writes().size(), 2);
    // The server recognises a repeat by its key, so the retry has to reuse both key and body. The
    // fields stay locked until then because an edit would change the body.
    EXPECT_EQ(writes().at(1).header("Idempotency-Key"), writes().at(0).header("Idempotency-Key"));
    EXPECT_EQ(writes().at(1).body, writes().at(0).body);
    EXPECT_EQ(confirmations.size(), 1);
    EXPECT_EQ(modules.rows(QStringLiteral("loans")).size(), 1) << "the replay stored nothing new";
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results.first() && results.first()->toBool());
}

TEST_F(ServerModuleFormTest, LeavingAnUncertainSaveAsksAndTheListReloads)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("Chennai"));
    ServerModuleListPage *list = openList("loans");
    // Opening the list has already loaded it, so the later check counts from here and expects
    // exactly one load more.
    const qsizetype loads = listQueries("loans").size();
    QTest::mouseClick(child<QPushButton>(list, "v9-list-create"), Qt::LeftButton);
    auto *form = qobject_cast<ServerModuleForm *>(stack->top());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("v9-form"));
    EXPECT_EQ(form->fieldText(QStringLiteral("branch")), QStringLiteral("Chennai")) << "the list's branch filter";
    fillLoan(form);
    // The request gets no answer at all, which puts the form into the uncertain state from which
    // the leave button becomes available.
    server->answerOnce("POST", QStringLiteral("api/v1/loans"), FakeAnswer::noAnswer());
    answerNextConfirmation(true);
    clickSave(form);
    ASSERT_TRUE(form->isUncertain());

    auto *leave = child<QPushButton>(form, "v9-form-leave");
    ASSERT_TRUE(leave->isVisible());
    answerNextConfirmation(false); // "Stay"
    QTest::mouseClick(leave, Qt::LeftButton);
    EXPECT_EQ(confirmations.last(),
              QStringLiteral("Leave without confirming | Leave this form? The save may already be on the server. Check "
                             "the list before saving again; a new save is a new request."));
    // Staying must keep the uncertain state too, as dropping it would turn the next save into a
    // new request with a new key.
    EXPECT_EQ(stack->top(), form);
    EXPECT_TRUE(form->isUncertain());

    answerNextConfirmation(true); // "Leave"
    QTest::mouseClick(leave, Qt::LeftButton);
    EXPECT_EQ(stack->top(), list);
    waitLoaded(list);
    EXPECT_EQ(listQueries("loans").size(), loads + 1) << "the list reloads so the user can look for the record";
}

TEST_F(ServerModuleFormTest, ClientRefusalsShowUnderTheControlsAndSendNothing)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("Chennai"));
    // Each case spoils one field of an otherwise complete loan: a blank name, a principal of zero,
    // a rate with three decimals, a day that February does not have and a count that is not whole.
    const struct {
        const char *key;
        const char *typed;
        QString message;
    } cases[] = {
        {"loan_name", "", QStringLiteral("Loan name is required.")},
        {"total_principal", "0.00", QStringLiteral("Enter an amount above 0 with at most 2 decimals.")},
        {"interest_rate", "1.234", QStringLiteral("Enter an amount of 0 with at most 2 decimals.")},
        {"loan_date", "2024-02-30", QStringLiteral("Use a valid YYYY-MM-DD date.")},
        {"opening_paid_emi_count", "1.5", QStringLiteral("Enter a whole number of 0 or more.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        ServerModuleForm *form = openForm("loans");
        fillLoan(form);
        // Typed after fillLoan so that it replaces the good value the helper put in.
        type(form, c.key, QString::fromLatin1(c.typed));
        clickSave(form);
        auto *message =
            child<QLabel>(form, QStringLiteral("v9-field-") + QLatin1String(c.key) + QStringLiteral("-message"));
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->text(), c.message);
        EXPECT_FALSE(child<QLabel>(form, "v9-field-lender_name-message")->isVisible()) << "a good field shows none";
        EXPECT_TRUE(writes().isEmpty());
        EXPECT_TRUE(confirmations.isEmpty()) << "nothing is asked";
        stack->back();
    }
    // An item row is checked with the bill.
    ServerModuleForm *bill = openForm("e-sevai/bills");
    // The name is left blank as well, so this row fails twice. Both messages appear in one label,
    // one per line, with the name first.
    child<QLineEdit>(bill, "v9-item-quantity")->setText(QStringLiteral("0"));
    clickSave(bill);
    auto *itemMessage = child<QLabel>(bill, "v9-item-message");
    EXPECT_TRUE(itemMessage->isVisible());
    EXPECT_EQ(itemMessage->text(), QStringLiteral("Item name is required.\nEnter a quantity above 0 with at most 3 "
                                                  "decimals."));
    EXPECT_TRUE(writes().isEmpty());
}

// A 422 is a definite no, unlike a lost answer. The form therefore unlocks, offers a normal save
// again and asks once more, and the next request carries a fresh key since its content may have
// changed.
TEST_F(ServerModuleFormTest, ARefusedSaveStaysEditableAndTheNextSaveIsANewRequest)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("Chennai"));
    // This covers the first POST alone. The second one reaches the fake module, which is why
    // exactly one loan is stored at the end.
    server->answerOnce("POST", QStringLiteral("api/v1/loans"),
                       FakeAnswer::detail(422, "Total principal exceeds the branch limit."));
    ServerModuleForm *form = openForm("loans");
    fillLoan(form);
    answerNextConfirmation(true);
    clickSave(form);
    EXPECT_FALSE(form->isUncertain());
    EXPECT_FALSE(error(form).isEmpty());
    EXPECT_FALSE(error(form).startsWith(kUncertain));
    EXPECT_TRUE(field(form, "loan_name")->isEnabled());
    EXPECT_EQ(child<QPushButton>(form, "v9-form-save")->text(), QStringLiteral("Save to server"));

    answerNextConfirmation(true);
    clickSave(form);
    EXPECT_EQ(confirmations.size(), 2) << "the next save asks again";
    ASSERT_EQ(writes().size(), 2);
    EXPECT_NE(writes().at(1).header("Idempotency-Key"), writes().at(0).header("Idempotency-Key"));
    EXPECT_EQ(modules.rows(QStringLiteral("loans")).size(), 1);
}

TEST_F(ServerModuleFormTest, LookupsFillTheFieldsFromThePickedRecord)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    // This purchase belongs to supplier 9 and is there to be filtered out. The other two belong to
    // supplier 4, one with a branch and one without.
    modules.add(QStringLiteral("purchases"), json{{"bill_number", "P-1"}, {"supplier_id", 9}, {"branch", "East"}});
    const qint64 withBranch =
        modules.add(QStringLiteral("purchases"), json{{"bill_number", "P-2"}, {"supplier_id", 4}, {"branch", "Main"}});
    const qint64 bare = modules.add(QStringLiteral("purchases"), json{{"bill_number", "P-3"}, {"supplier_id", 4}});
    ServerModuleForm *form = openForm("supplier-payments");
    type(form, "supplier_id", QStringLiteral("4"));
    EXPECT_EQ(child<QToolButton>(form, "v9-field-purchase_bill_id-lookup")->toolTip(),
              QStringLiteral("Select Purchase bill (optional)"));
    EXPECT_EQ(child<QToolButton>(form, "v9-field-supplier_id-lookup")->toolTip(), QStringLiteral("Select Supplier"))
        << "the required mark is not part of the name";
    EXPECT_EQ(child<QLabel>(form, "v9-field-supplier_id-label")->text(), QStringLiteral("Supplier *"));

    // A picked purchase fills the branch when it has one. The one without a branch must leave the
    // typed "West" alone and not blank it.
    const struct {
        qint64 id;
        QString branchBefore;
        QString branchAfter;
    } picks[] = {{withBranch, QString(), QStringLiteral("Main")},
                 {bare, QStringLiteral("West"), QStringLiteral("West")}};
    for (const auto &pick : picks) {
        SCOPED_TRACE(pick.id);
        type(form, "branch", pick.branchBefore);
        QTest::mouseClick(child<QToolButton>(form, "v9-field-purchase_bill_id-lookup"), Qt::LeftButton);
        auto *picker = qobject_cast<ServerModuleListPage *>(stack->top());
        ASSERT_NE(picker, nullptr);
        waitLoaded(picker);
        EXPECT_EQ(child<QLabel>(picker, "page-title")->text(), QStringLiteral("Select: Purchase history"));
        // The supplier typed into the form travels to the picker as a filter on its request, so
        // the narrowing is done by the server.
        EXPECT_EQ(listQueries("purchases").last().queryItemValue(QStringLiteral("supplier_id")), QStringLiteral("4"));
        ASSERT_EQ(picker->shownCount(), 2) << "only the supplier's purchases";
        // With supplier 9 filtered out, P-2 is the first row and P-3 the second.
        tapRow(picker, pick.id == withBranch ? 0 : 1);
        EXPECT_EQ(stack->top(), form);
        EXPECT_EQ(form->fieldText(QStringLiteral("purchase_bill_id")), QString::number(pick.id));
        EXPECT_EQ(form->fieldText(QStringLiteral("supplier_id")), QStringLiteral("4"));
        EXPECT_EQ(form->fieldText(QStringLiteral("branch")), pick.branchAfter);
    }
}

// Customers come in pages of 100. Of 130, the first page shows 100, the next request starts at
// offset 100 and brings the last 30, and the button for more then hides.
TEST_F(ServerModuleFormTest, TheCustomerPickerPagesAndFillsTheName)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("Chennai"));
    for (int i = 1; i <= 130; ++i)
        masters.add(FakeServerMasters::Kind::customers,
                    json{{"name", "Customer " + std::to_string(i)}, {"mobile", std::to_string(9000000000 + i)}});
    ServerModuleForm *form = openForm("e-sevai/bills");
    QTest::mouseClick(child<QToolButton>(form, "v9-field-customer_id-lookup"), Qt::LeftButton);
    auto *picker = qobject_cast<ServerCustomerPicker *>(stack->top());
    ASSERT_NE(picker, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(erp::test::eventually([picker] { return !picker->isLoading(); }));
    EXPECT_EQ(child<QLabel>(picker, "page-title")->text(), QStringLiteral("Select customer"));
    auto *rows = child<QListView>(picker, "v9-customer-list");
    EXPECT_EQ(rows->model()->rowCount(), 100);
    auto *more = child<QPushButton>(picker, "v9-customer-more");
    ASSERT_TRUE(more->isVisible());
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(erp::test::eventually([picker] { return !picker->isLoading(); }));
    const QList<FakeRequest> asked = server->requestsTo(QStringLiteral("api/v1/customers"));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.last().queryItems().queryItemValue(QStringLiteral("offset")), QStringLiteral("100"));
    EXPECT_EQ(rows->model()->rowCount(), 130);
    EXPECT_FALSE(more->isVisible());
    // Rows count from 0, so row 119 is customer 120, which lies on the second page. Picking it
    // shows that rows added later can be chosen like the first ones.
    const QModelIndex chosen = rows->model()->index(119, 0);
    EXPECT_EQ(chosen.data(ServerRecordListModel::SubtitleRole).toString(), QStringLiteral("#120 • 9000000120"));
    // The row has to be scrolled into view first, since the click goes to its rectangle within the
    // visible area and would miss a row further down.
    rows->scrollTo(chosen);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualRect(chosen).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->top(), form);
    EXPECT_EQ(form->fieldText(QStringLiteral("customer_id")), QStringLiteral("120"));
    EXPECT_EQ(form->fieldText(QStringLiteral("customer_name")), QStringLiteral("Customer 120"));
}

} // namespace
} // namespace erp::test
