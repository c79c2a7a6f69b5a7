/*
 * Checks the staff workspace from the outside: rows are seeded through the stores, the page is
 * opened and clicked, and the result is read back from its lists, its messages and the database.
 * Answers to dialogs are queued with onEntryDialog() or passwordNext() before the press that opens
 * the dialog, because the checks after the press read what those answers captured. The dates
 * depend on the page opening on 20 December 2026, which sets the default month and the date an
 * untouched form saves. Rows written by a store after openPage() reach the lists once a tab is
 * tapped, and some tests use that gap on purpose.
 */
#include "staff_page_fixture.h"
#include "support/event_wait.h"

using namespace erp;
using namespace erp::test;

namespace {

using Tab = StaffManagementPage::Tab;

class StaffManagementPageTest : public StaffPageFixture {};

// Runs the three entry actions against an empty staff table, where each has to end in the same
// error message with no dialog left open, and then shows that ADD STAFF still opens its form.
TEST_F(StaffManagementPageTest, WithNoStaffOnlyAddStaffOpensAForm)
{
    StaffManagementPage *page = openPage();
    EXPECT_TRUE(lines(page, "staff-list").isEmpty());
    const std::pair<Tab, const char *> entries[] = {
        {StaffManagementPage::AttendanceTab, "ATTENDANCE ENTRY"},
        {StaffManagementPage::AdvanceTab, "NEW ADVANCE"},
        {StaffManagementPage::SiteFundTab, "ISSUE SITE FUND"},
    };
    for (const auto &[tab, action] : entries) {
        SCOPED_TRACE(action);
        // The same message is expected on each pass, so one left over from the previous tab would
        // satisfy the check even if this press did nothing.
        clearSnack();
        openTab(page, tab);
        pressAction(page, QString::fromLatin1(action));
        EXPECT_EQ(errorSnack(), QStringLiteral("Add an active staff member first."));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // pressAction() finds visible buttons only, so the staff tab has to be back on screen before
    // ADD STAFF can be pressed.
    openTab(page, StaffManagementPage::StaffTab);
    // Stays false both when no dialog appears and when one appears under another title.
    bool opened = false;
    onEntryDialog([&opened](StaffEntryDialog *dialog) {
        opened = dialog->windowTitle() == QStringLiteral("Add Staff");
        pressButton(dialog, QStringLiteral("CANCEL"));
    });
    pressAction(page, QStringLiteral("ADD STAFF"));
    EXPECT_TRUE(opened);
}

TEST_F(StaffManagementPageTest, SalaryThatIsNoNumberKeepsTheFormOpenAndZeroIsAccepted)
{
    StaffManagementPage *page = openPage();
    QString refused;
    // One handler makes both attempts, since the refused save leaves the dialog open. The error is
    // copied between them, before the second SAVE closes the form that shows it.
    onEntryDialog([&refused](StaffEntryDialog *dialog) {
        type(dialog, "staff-name", QStringLiteral("Meena"));
        type(dialog, "staff-mobile", QStringLiteral("9876500000"));
        type(dialog, "staff-salary", QStringLiteral("abc"));
        pressButton(dialog, QStringLiteral("SAVE"));
        refused = dialogError(dialog);
        // What was typed is still there; 0 is a salary the store takes.
        EXPECT_EQ(test::child<QLineEdit>(dialog, "staff-name")->text(), QStringLiteral("Meena"));
        type(dialog, "staff-salary", QStringLiteral("0"));
        pressButton(dialog, QStringLiteral("SAVE"));
    });
    pressAction(page, QStringLiteral("ADD STAFF"));
    EXPECT_EQ(refused, QStringLiteral("Could not save Staff: Bad state: Enter a valid monthly salary."));
    const Rows stored = db->rawQuery(QStringLiteral("SELECT * FROM staff_members"));
    // One row means the refused attempt stored nothing and the second stored once. ASSERT is
    // needed because first() on an empty list is undefined.
    ASSERT_EQ(stored.size(), 1);
    // Role and join date were not touched in the form, so these two checks pin its defaults: the
    // role it starts on and the day the fixture opens on.
    EXPECT_EQ(stored.first().value(QStringLiteral("role")).toString(), QStringLiteral("Service Technician"));
    EXPECT_EQ(stored.first().value(QStringLiteral("join_date")).toString(), QStringLiteral("2026-12-20"));
    EXPECT_DOUBLE_EQ(stored.first().value(QStringLiteral("monthly_salary")).toDouble(), 0.0);
    EXPECT_EQ(lines(page, "staff-list"),
              QStringList({QStringLiteral("Meena\nService Technician • Head Office • Joined 20-12-2026 | ₹0.00")}));
}

TEST_F(StaffManagementPageTest, EditingKeepsARoleOutsideTheOfferedSix)
{
    // The role goes in through the store because the form's own list does not offer it.
    const qint64 id =
        addMember(QStringLiteral("Ravi"), QStringLiteral("2026-03-01"), 18000, kHead, QStringLiteral("Driver"));
    StaffManagementPage *page = openPage();
    QString shownRole;
    // Only the notes are changed, yet SAVE must hand back the role as well. If the box fell back
    // to an offered role, the save would overwrite Driver without a word.
    onEntryDialog([&shownRole](StaffEntryDialog *dialog) {
        shownRole = test::child<QComboBox>(dialog, "staff-role")->currentText();
        EXPECT_EQ(test::child<QLineEdit>(dialog, "staff-salary")->text(), QStringLiteral("18000.00"));
        type(dialog, "staff-notes", QStringLiteral("night shift"));
        pressButton(dialog, QStringLiteral("SAVE"));
    });
    pressIn(trailing(page, "staff-list", QStringLiteral("Ravi")), "staff-edit");
    EXPECT_EQ(shownRole, QStringLiteral("Driver"));
    EXPECT_EQ(rowOf(QStringLiteral("staff_members"), id).value(QStringLiteral("role")).toString(),
              QStringLiteral("Driver"));
    EXPECT_EQ(rowOf(QStringLiteral("staff_members"), id).value(QStringLiteral("notes")).toString(),
              QStringLiteral("night shift"));
}

// Gives a member of each branch matching records, so a list that forgot the branch filter would
// show two lines or the wrong name instead of one.
TEST_F(StaffManagementPageTest, AUserOfOneBranchSeesOnlyThatBranch)
{
    const qint64 own = addMember(QStringLiteral("Kavin"), QStringLiteral("2026-01-01"), 20000, kOther);
    const qint64 foreign = addMember(QStringLiteral("Hari"), QStringLiteral("2026-01-01"), 20000, kHead);
    StaffPayrollStore payroll(*db);
    payroll.createStaffAdvance(own, QStringLiteral("2026-12-01"), 700, QStringLiteral("Cash"), {}, {});
    payroll.createStaffAdvance(foreign, QStringLiteral("2026-12-01"), 900, QStringLiteral("Cash"), {}, {});
    StaffStore(*db).saveStaffAttendance(own, QStringLiteral("2026-12-02"), QStringLiteral("ABSENT"), {});
    StaffStore(*db).saveStaffAttendance(foreign, QStringLiteral("2026-12-02"), QStringLiteral("ABSENT"), {});
    // Only the member of the other branch gets a site fund, so the empty site fund list further
    // down shows filtering and not a lack of data.
    StaffSiteFundStore(*db).issueStaffSiteFund(foreign, QStringLiteral("2026-12-03"), QStringLiteral("Mill"), {}, 500,
                                               QStringLiteral("Cash"), {}, {});
    createUser(QStringLiteral("kelvanur"), QStringLiteral("Manager"), QStringLiteral("pass1"), kOther);
    // The login has to come before openPage(), because the page is built on the session and reads
    // its lists for the user signed in then.
    ASSERT_TRUE(session->login(helper(), QStringLiteral("kelvanur"), QStringLiteral("pass1")));

    StaffManagementPage *page = openPage();
    EXPECT_EQ(lines(page, "staff-list").size(), 1);
    // value(0) gives an empty string when the list is empty, so the check fails instead of reading
    // past the end.
    EXPECT_TRUE(lines(page, "staff-list").value(0).startsWith(QStringLiteral("Kavin")));
    EXPECT_EQ(lines(page, "advance-list").size(), 1);
    EXPECT_TRUE(lines(page, "advance-list").value(0).startsWith(QStringLiteral("Kavin • ₹700.00")));
    openTab(page, StaffManagementPage::AttendanceTab);
    EXPECT_EQ(lines(page, "attendance-list"), QStringList({QStringLiteral("Kavin • ABSENT\n02-12-2026 • Kelvanur")}));
    EXPECT_TRUE(lines(page, "site-fund-list").isEmpty());
    // Stops here unless there is exactly one preview, as first() needs an element and a second one
    // would belong to the other branch.
    ASSERT_EQ(page->payrollPreviews().size(), 1);
    EXPECT_EQ(page->payrollPreviews().first().value(QStringLiteral("staff_id")).toLongLong(), own);

    openTab(page, StaffManagementPage::StaffTab);
    // The form must not offer a branch the user cannot see, so the box is read entry by entry and
    // compared with the whole expected list.
    QStringList branches;
    onEntryDialog([&branches](StaffEntryDialog *dialog) {
        auto *box = test::child<QComboBox>(dialog, "staff-branch");
        for (int i = 0; i < box->count(); ++i)
            branches.append(box->itemText(i));
        pressButton(dialog, QStringLiteral("CANCEL"));
    });
    pressAction(page, QStringLiteral("ADD STAFF"));
    EXPECT_EQ(branches, QStringList({kOther}));
}

// A member gets a payroll card when the employment touches the month by at least one day, both
// ends included. For December 2026, joining on the 31st or leaving on the 1st still counts, while
// joining on 1 January or leaving on 30 November does not.
TEST_F(StaffManagementPageTest, PreviewsFollowTheMonthsOfEmployment)
{
    struct Case {
        const char *name;
        const char *joined;
        // Null stands for a member who is still employed, and markStaffLeft() is then skipped.
        const char *left;
        bool hasCard;
    };
    // The payroll month opens on December 2026.
    const Case cases[] = {
        {"joined on the month's last day", "2026-12-31", nullptr, true},
        {"joined next month", "2027-01-01", nullptr, false},
        {"left on the previous month's last day", "2026-01-01", "2026-11-30", false},
        {"left on the month's first day", "2026-01-01", "2026-12-01", true},
    };
    // Holds pointers into `cases`, which is declared first in the same scope and so outlives the
    // hash.
    QHash<qint64, const Case *> members;
    for (const Case &c : cases) {
        const qint64 id = addMember(QString::fromLatin1(c.name), QString::fromLatin1(c.joined), 31000);
        if (c.left)
            StaffStore(*db).markStaffLeft(id, QString::fromLatin1(c.left));
        members.insert(id, &c);
    }
    StaffManagementPage *page = openPage();
    openTab(page, StaffManagementPage::PayrollTab);
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        SCOPED_TRACE(it.value()->name);
        // Cards are looked up by an object name that ends in the staff id, so each member is
        // judged alone, whatever the order of the cards.
        EXPECT_EQ(page->findChild<QFrame *>(QStringLiteral("payroll-card-%1").arg(it.key())) != nullptr,
                  it.value()->hasCard);
    }
}

TEST_F(StaffManagementPageTest, TappingTheShownTabReadsAgain)
{
    StaffManagementPage *page = openPage();
    // Added after the page has loaded, so the list is still empty at the next check and the line
    // that appears later must come from a new read.
    addMember(QStringLiteral("Late Joiner"), QStringLiteral("2026-12-01"), 15000);
    EXPECT_TRUE(lines(page, "staff-list").isEmpty());
    // The staff tab is already the current one, so this tap changes no tab index. A page that
    // listened for index changes alone would not read again.
    openTab(page, StaffManagementPage::StaffTab);
    EXPECT_TRUE(erp::test::eventually([&] { return lines(page, "staff-list").size() == 1; }));
}

TEST_F(StaffManagementPageTest, MarkingLeftAsksForThePasswordFirst)
{
    const qint64 id = addMember(QStringLiteral("Arun"), QStringLiteral("2026-02-01"), 20000);
    StaffManagementPage *page = openPage();
    // Two dialogs follow one press: the leaving date with CONTINUE, then the password. Both
    // answers are queued before the button is pressed. `message` receives the question shown and
    // may be null.
    const auto markLeft = [&](const QString &password, QString *message) {
        onEntryDialog([](StaffEntryDialog *dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Staff Leaving Date"));
            pickDate(dialog, "staff-leave-date", QDate(2026, 12, 15));
            pressButton(dialog, QStringLiteral("CONTINUE"));
        });
        passwordNext(password, message);
        pressIn(trailing(page, "staff-list", QStringLiteral("Arun")), "staff-left");
    };
    QString message;
    // With a wrong password the prompt is given up with CANCEL, so the row must still be ACTIVE
    // although a leaving date was already picked.
    markLeft(QStringLiteral("wrong-pass"), &message);
    EXPECT_EQ(message, QStringLiteral("Mark Arun as LEFT from 15-12-2026? Staff history, attendance, salary, advances "
                                      "and Site Fund records will be preserved."));
    EXPECT_EQ(rowOf(QStringLiteral("staff_members"), id).value(QStringLiteral("employment_status")).toString(),
              QStringLiteral("ACTIVE"));

    markLeft(kPassword, nullptr);
    const QVariantMap stored = rowOf(QStringLiteral("staff_members"), id);
    EXPECT_EQ(stored.value(QStringLiteral("employment_status")).toString(), QStringLiteral("LEFT"));
    EXPECT_EQ(stored.value(QStringLiteral("leave_date")).toString(), QStringLiteral("2026-12-15"));
    EXPECT_EQ(snackText(), QStringLiteral("Staff marked as LEFT."));
    // The list shows dates as day-month-year while the table stores them year first. This check
    // also proves the line exists, so the null widget expected below means a line without buttons
    // and not a missing line.
    EXPECT_EQ(
        lines(page, "staff-list"),
        QStringList({QStringLiteral("Arun\nSales • Head Office • Joined 01-02-2026 • Left 15-12-2026 | ₹20000.00")}));
    // Staff who left have no buttons.
    EXPECT_EQ(trailing(page, "staff-list", QStringLiteral("Arun")), nullptr);
}

// --- attendance ------------------------------------------------------------

TEST_F(StaffManagementPageTest, MonthStepsCrossTheYearEnd)
{
    // Seeded in the month after the opening one, so the entry must be absent at first, appear
    // after one step forward and vanish after the step back.
    StaffStore(*db).saveStaffAttendance(addMember(QStringLiteral("Arun"), QStringLiteral("2026-01-01"), 1000),
                                        QStringLiteral("2027-01-04"), QStringLiteral("ABSENT"), {});
    StaffManagementPage *page = openPage();
    openTab(page, StaffManagementPage::AttendanceTab);
    // Several tabs have a title label under the same object name, so the visible one is picked.
    // The pointer is kept and its text read again after each step, which relies on the page
    // changing the label in place.
    auto *title = [page] {
        for (QLabel *label : page->findChildren<QLabel *>(QStringLiteral("staff-tab-title")))
            if (label->isVisible())
                return label;
        return static_cast<QLabel *>(nullptr);
    }();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Attendance • December 2026"));
    EXPECT_EQ(test::child<QLabel>(page, "attendance-list-empty")->text(),
              QStringLiteral("No attendance entries this month."));
    pressIn(page, "attendance-next");
    EXPECT_EQ(title->text(), QStringLiteral("Attendance • January 2027"));
    EXPECT_EQ(lines(page, "attendance-list").size(), 1);
    pressIn(page, "attendance-previous");
    EXPECT_EQ(title->text(), QStringLiteral("Attendance • December 2026"));
    EXPECT_TRUE(lines(page, "attendance-list").isEmpty());

    openTab(page, StaffManagementPage::PayrollTab);
    // The label found earlier belongs to the attendance tab, so the title is looked up again among
    // the labels now visible.
    QLabel *payroll = nullptr;
    for (QLabel *label : page->findChildren<QLabel *>(QStringLiteral("staff-tab-title")))
        if (label->isVisible())
            payroll = label;
    ASSERT_NE(payroll, nullptr);
    EXPECT_EQ(payroll->text(), QStringLiteral("Payroll • December 2026"));
    pressIn(page, "payroll-next");
    EXPECT_EQ(payroll->text(), QStringLiteral("Payroll • January 2027"));
}

// Saves for one member in turn: an entry, a second one for the same day, one before the join date
// and one in another month. It follows both the rows and the month the page shows.
TEST_F(StaffManagementPageTest, AttendanceEntriesReplaceRefuseAndMoveTheMonth)
{
    addMember(QStringLiteral("Arun"), QStringLiteral("2026-06-10"), 30000);
    StaffManagementPage *page = openPage();
    openTab(page, StaffManagementPage::AttendanceTab);
    // Fills in one entry and returns the error shown, or an empty string when the save went
    // through. A saved dialog is no longer visible, so CANCEL is pressed only after a refusal.
    const auto entry = [&](const QDate &day, const QString &status, const QString &notes) {
        QString refused;
        onEntryDialog([&](StaffEntryDialog *dialog) {
            pickDate(dialog, "attendance-date", day);
            choose(dialog, "attendance-status", status);
            type(dialog, "attendance-notes", notes);
            pressButton(dialog, QStringLiteral("SAVE"));
            refused = dialogError(dialog);
            if (dialog->isVisible())
                pressButton(dialog, QStringLiteral("CANCEL"));
        });
        pressAction(page, QStringLiteral("ATTENDANCE ENTRY"));
        return refused;
    };
    EXPECT_EQ(entry(QDate(2026, 12, 7), QStringLiteral("ABSENT"), QString()), QString());
    // A second entry for 7 December replaces the first: one line is left, with the later status
    // and its notes.
    EXPECT_EQ(entry(QDate(2026, 12, 7), QStringLiteral("HALF DAY"), QStringLiteral("left at noon")), QString());
    EXPECT_EQ(lines(page, "attendance-list"),
              QStringList({QStringLiteral("Arun • HALF DAY\n07-12-2026 • Head Office • left at noon")}));

    // One day before the join date of 10 June, the nearest day that has to be refused.
    EXPECT_EQ(entry(QDate(2026, 6, 9), QStringLiteral("ABSENT"), QString()),
              QStringLiteral("Could not save attendance: Bad state: Attendance cannot be before Join Date."));
    // The month is kept as the full date of the last saved entry, 7 December here. The refused
    // June entry must not move it.
    EXPECT_EQ(page->attendanceMonth(), QDate(2026, 12, 7));

    // Saving into another month takes the page there, so the list now shows November and no longer
    // the December line.
    EXPECT_EQ(entry(QDate(2026, 11, 5), QStringLiteral("PAID LEAVE"), QString()), QString());
    EXPECT_EQ(page->attendanceMonth(), QDate(2026, 11, 5));
    EXPECT_EQ(lines(page, "attendance-list"),
              QStringList({QStringLiteral("Arun • PAID LEAVE\n05-11-2026 • Head Office")}));
    // Four attempts leave two rows, 7 December and 5 November: one replaced the other and one was
    // refused.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM staff_attendance")).toInt(), 2);
}

// The page still holds Arun as active when the entry is made, so the refusal has to come from what
// the database says at the time of saving. The 11th is the first day after the leaving date.
TEST_F(StaffManagementPageTest, AttendanceAfterLeavingIsRefused)
{
    const qint64 id = addMember(QStringLiteral("Arun"), QStringLiteral("2026-01-01"), 30000);
    StaffManagementPage *page = openPage();
    // Marked as left on another device after this page loaded.
    StaffStore(*db).markStaffLeft(id, QStringLiteral("2026-12-10"));
    QString refused;
    onEntryDialog([&](StaffEntryDialog *dialog) {
        pickDate(dialog, "attendance-date", QDate(2026, 12, 11));
        pressButton(dialog, QStringLiteral("SAVE"));
        refused = dialogError(dialog);
        pressButton(dialog, QStringLiteral("CANCEL"));
    });
    // Called directly because tapping the attendance tab would reload the staff, and the page
    // would then know that Arun has left.
    page->attendanceEntry();
    EXPECT_EQ(refused,
              QStringLiteral("Could not save attendance: Bad state: Attendance cannot be after Staff Leave Date."));
    // Still the day the page opened on, since a refused entry does not change the month.
    EXPECT_EQ(page->attendanceMonth(), QDate(2026, 12, 20));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM staff_attendance")).toInt(), 0);
}

// --- advances --------------------------------------------------------------

TEST_F(StaffManagementPageTest, AnAdvanceNeedsAnAmountAboveZero)
{
    addMember(QStringLiteral("Arun"), QStringLiteral("2026-01-01"), 30000);
    StaffManagementPage *page = openPage();
    openTab(page, StaffManagementPage::AdvanceTab);
    // Zero, text that is no number and an empty field all end in the same message, so unreadable
    // input is refused just as zero is.
    for (const QString &amount : {QStringLiteral("0"), QStringLiteral("abc"), QString()}) {
        SCOPED_TRACE(amount.toStdString());
        QString refused;
        onEntryDialog([&](StaffEntryDialog *dialog) {
            type(dialog, "advance-amount", amount);
            pressButton(dialog, QStringLiteral("SAVE ADVANCE"));
            refused = dialogError(dialog);
            pressButton(dialog, QStringLiteral("CANCEL"));
        });
        pressAction(page, QStringLiteral("NEW ADVANCE"));
        EXPECT_EQ(refused,
                  QStringLiteral("Could not save advance: Bad state: Advance amount must be greater than zero."));
    }
    // None of the three refused attempts may leave a row behind, which the empty list's own text
    // confirms on the page.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM staff_advances")).toInt(), 0);
    EXPECT_EQ(test::child<QLabel>(page, "advance-list-empty")->text(), QStringLiteral("No Salary Advances."));

    // The form accepts an amount above zero. Its untouched date saves as the opening day, and the
    // balance equals the full amount because no payroll has deducted anything yet.
    onEntryDialog([](StaffEntryDialog *dialog) {
        type(dialog, "advance-amount", QStringLiteral("1250.50"));
        choose(dialog, "advance-mode", QStringLiteral("UPI"));
        pressButton(dialog, QStringLiteral("SAVE ADVANCE"));
    });
    pressAction(page, QStringLiteral("NEW ADVANCE"));
    EXPECT_EQ(lines(page, "advance-list"),
              QStringList({QStringLiteral("Arun • ₹1250.50\n20-12-2026 • Head Office • UPI • Balance ₹1250.50")}));
}

// Sets up an advance that is partly deducted, one fully deducted and one cancelled, then tries to
// cancel the first both before and after its payroll is withdrawn.
TEST_F(StaffManagementPageTest, ADeductedAdvanceCanBeCancelledOnlyAfterItsPayroll)
{
    // November has 30 days: 3000 a month is the whole salary to deduct from.
    const qint64 arun = addMember(QStringLiteral("Arun"), QStringLiteral("2026-01-01"), 3000);
    const qint64 bala = addMember(QStringLiteral("Bala"), QStringLiteral("2026-01-01"), 3000);
    StaffPayrollStore payroll(*db);
    const qint64 big =
        payroll.createStaffAdvance(arun, QStringLiteral("2026-11-02"), 5000, QStringLiteral("Cash"), {}, {});
    // The whole salary of 3000 goes against the 5000 advance, which leaves the balance of 2000
    // shown below. The payroll id is kept so that this payroll can be cancelled later.
    const qint64 arunPayroll =
        payroll.payStaffSalary(arun, 2026, 11, QStringLiteral("2026-11-30"), QStringLiteral("Cash"), {});
    payroll.createStaffAdvance(bala, QStringLiteral("2026-11-03"), 100, QStringLiteral("Cash"), {}, {});
    // Bala's 100 fits within the salary of 3000, so the balance falls to 0 and the advance shows
    // as SETTLED.
    payroll.payStaffSalary(bala, 2026, 11, QStringLiteral("2026-11-30"), QStringLiteral("Cash"), {});
    // Created after Bala's payroll was paid, so nothing has been deducted from it and it can be
    // cancelled at once. Its balance stays at 50.
    payroll.cancelStaffAdvance(
        payroll.createStaffAdvance(bala, QStringLiteral("2026-04-01"), 50, QStringLiteral("Cash"), {}, {}));

    StaffManagementPage *page = openPage();
    openTab(page, StaffManagementPage::AdvanceTab);
    // Every date, newest first, with the state of the closed ones.
    EXPECT_EQ(lines(page, "advance-list"),
              QStringList({QStringLiteral("Bala • ₹100.00\n03-11-2026 • Head Office • Cash • Balance ₹0.00"),
                           QStringLiteral("Arun • ₹5000.00\n02-11-2026 • Head Office • Cash • Balance ₹2000.00"),
                           QStringLiteral("Bala • ₹50.00\n01-04-2026 • Head Office • Cash • Balance ₹50.00")}));
    // Bala has two lines and trailing() takes the first match, so the amount is part of the text
    // searched for.
    EXPECT_EQ(labelIn(trailing(page, "advance-list", QStringLiteral("Bala • ₹100.00")), "advance-status"),
              QStringLiteral("SETTLED"));
    EXPECT_EQ(labelIn(trailing(page, "advance-list", QStringLiteral("Bala • ₹50.00")), "advance-status"),
              QStringLiteral("CANCELLED"));

    QString message;
    // The password is right this time, so the refusal comes from the deduction and not from the
    // prompt.
    passwordNext(kPassword, &message);
    pressIn(trailing(page, "advance-list", QStringLiteral("Arun")), "advance-cancel");
    EXPECT_EQ(message,
              QStringLiteral("Cancel ₹5000.00 advance for Arun? This is allowed only if Payroll has not deducted it."));
    EXPECT_EQ(errorSnack(), QStringLiteral("Could not cancel advance: Bad state: This advance is already deducted in "
                                           "Payroll and cannot be cancelled."));
    // The advance keeps its status after the refused cancel.
    EXPECT_EQ(rowOf(QStringLiteral("staff_advances"), big).value(QStringLiteral("advance_status")).toString(),
              QStringLiteral("ACTIVE"));

    // Withdrawing the payroll gives the deduction back, and after that the same press on the same
    // line succeeds.
    payroll.cancelStaffPayroll(arunPayroll);
    // The payroll was cancelled behind the page's back, so the tab is tapped to read the list
    // again before the next press.
    openTab(page, StaffManagementPage::AdvanceTab);
    passwordNext(kPassword);
    pressIn(trailing(page, "advance-list", QStringLiteral("Arun")), "advance-cancel");
    EXPECT_EQ(rowOf(QStringLiteral("staff_advances"), big).value(QStringLiteral("advance_status")).toString(),
              QStringLiteral("CANCELLED"));
    EXPECT_EQ(labelIn(trailing(page, "advance-list", QStringLiteral("Arun")), "advance-status"),
              QStringLiteral("CANCELLED"));
}

} // namespace
