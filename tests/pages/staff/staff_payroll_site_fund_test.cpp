/*
 * Drives the payroll and site fund tabs of the staff page through its widgets and checks both the
 * text shown and the rows left in the database. Tests mostly store members, advances or funds
 * first and then open the page, so the first draw already holds them. Dialogs are handled by
 * queuing a callback and then pressing the button that opens the dialog; results come back through
 * captured locals. Expected texts rest on the fixture's day, 20 December 2026, so the payroll tab
 * opens on December. The site fund tests reuse the payroll fixture and add one member.
 */
#include "staff_page_fixture.h"

#include "support/widget_pixels.h"
#include "widgets/theme_palette.h"

using namespace erp;
using namespace erp::test;

namespace {

// Looks cards up by object name on every call and keeps no pointer to them, because stepping the
// month draws new ones. A card pointer taken before such a step must not be used after it.
class StaffPayrollSiteFundTest : public StaffPageFixture {
protected:
    // Gives the card's four texts from top to bottom. Tests pick them by index: value(3) is the
    // advance and net line, mid(2) the last two.
    static QStringList cardLines(StaffManagementPage *page, qint64 staffId)
    {
        auto *card = page->findChild<QFrame *>(QStringLiteral("payroll-card-%1").arg(staffId));
        if (!card) {
            // A fatal assertion cannot be used in a function that returns a value, so a missing
            // card is recorded as a failure and gives an empty list instead of a null pointer
            // being followed.
            ADD_FAILURE() << "no payroll card for " << staffId;
            return {};
        }
        QStringList shown;
        for (int i = 1; i <= 4; ++i)
            shown.append(test::child<QLabel>(card, QStringLiteral("payroll-line-%1").arg(i))->text());
        return shown;
    }
    static QFrame *card(StaffManagementPage *page, qint64 staffId)
    {
        return test::child<QFrame>(page, QStringLiteral("payroll-card-%1").arg(staffId));
    }
    // Pays from the card as shown; answers the pay button's text.
    QString pay(StaffManagementPage *page, qint64 staffId, const std::function<void()> &beforePay = {})
    {
        // Filled by the callback below, which must have run by the time pressIn returns, as it
        // holds references to this method's locals.
        QString button;
        onEntryDialog([&](StaffEntryDialog *dialog) {
            // The button is found by its prefix because its text carries the net amount, for
            // example PAY ₹3967.74. If none matches, the answer is an empty text.
            for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                if (b->text().startsWith(QStringLiteral("PAY ")))
                    button = b->text();
            }
            choose(dialog, "pay-mode", QStringLiteral("UPI"));
            if (beforePay)
                beforePay();
            pressButton(dialog, button);
        });
        pressIn(card(page, staffId), "payroll-pay");
        return button;
    }
    // Rows come oldest first, so first() stays on the same payroll when a month is paid and then
    // cancelled.
    Rows payrollsOf(qint64 staffId)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM staff_payrolls WHERE staff_id = ? ORDER BY id"), {staffId});
    }
};

// The joining day itself is eligible, so 10 to 30 November gives 21 days. A day without an
// attendance entry is not an absence: with no entries at all, nothing is deducted.
TEST_F(StaffPayrollSiteFundTest, BreakdownOfAPartMonthWithAbsences)
{
    // November 2026 has 30 days; joined on the 10th: 21 days of 1000.
    const qint64 id = addMember(QStringLiteral("Arun"), QStringLiteral("2026-11-10"), 30000);
    StaffManagementPage *page = openPage();
    openTab(page, StaffManagementPage::PayrollTab);
    pressIn(page, "payroll-previous");
    EXPECT_EQ(page->payrollMonth(), QDate(2026, 11, 1));
    EXPECT_EQ(cardLines(page, id), QStringList({QStringLiteral("Arun • Sales"),
                                                QStringLiteral("Monthly Salary ₹30000.00 • Eligible 21/30 days"),
                                                QStringLiteral("Base ₹21000.00  \u2212  Absence ₹0.00 (0.0 day)"),
                                                QStringLiteral("Advance Deduction ₹0.00  \u2192  NET ₹21000.00")}));

    // The two absences count 1 day each, the half day 0.5 and the paid leave nothing, which makes
    // 2.5 days. At 1000 a day that takes 2500 from 21000 and leaves 18500.
    StaffStore staff(*db);
    staff.saveStaffAttendance(id, QStringLiteral("2026-11-12"), QStringLiteral("ABSENT"), {});
    staff.saveStaffAttendance(id, QStringLiteral("2026-11-13"), QStringLiteral("ABSENT"), {});
    staff.saveStaffAttendance(id, QStringLiteral("2026-11-14"), QStringLiteral("HALF DAY"), {});
    staff.saveStaffAttendance(id, QStringLiteral("2026-11-16"), QStringLiteral("PAID LEAVE"), {});
    // The attendance went straight into the database, past the page, so the cards need a refresh
    // to show it.
    pressAction(page, QStringLiteral("REFRESH PAYROLL"));
    EXPECT_EQ(cardLines(page, id).mid(2),
              QStringList({QStringLiteral("Base ₹21000.00  \u2212  Absence ₹2500.00 (2.5 day)"),
                           QStringLiteral("Advance Deduction ₹0.00  \u2192  NET ₹18500.00")}));
}

// Looks at painted pixels, not at properties, so a style that is set but lost on a redraw fails
// here. Both members joined in January and so have a card in December and in November.
TEST_F(StaffPayrollSiteFundTest, PayrollCardsAreBorderedWithAFilledPayButtonAfterEveryRedraw)
{
    const qint64 arun = addMember(QStringLiteral("Arun"), QStringLiteral("2026-01-01"), 3100);
    const qint64 bala = addMember(QStringLiteral("Bala"), QStringLiteral("2026-01-01"), 4000);
    StaffManagementPage *page = openPage();
    openTab(page, StaffManagementPage::PayrollTab);
    // The month step draws every card again.
    for (int step : {0, -1}) {
        SCOPED_TRACE(step);
        if (step != 0)
            pressIn(page, "payroll-previous");
        for (const qint64 id : {arun, bala}) {
            QFrame *shown = card(page, id);
            // Border pixels must also outnumber the card's width: a line along the top alone would
            // give about that many, a full frame gives both widths and both heights.
            EXPECT_EQ(WidgetPixels::dominant(shown), ThemePalette::color(ThemeColor::Surface));
            // The one-pixel border runs round the card.
            EXPECT_GT(WidgetPixels::countNear(shown, ThemePalette::color(ThemeColor::Border), 4), shown->width());
            auto *pay = test::child<QPushButton>(shown, QStringLiteral("payroll-pay"));
            const QColor fill = WidgetPixels::dominant(pay);
            EXPECT_EQ(fill, ThemePalette::color(ThemeColor::Primary)) << fill.name().toStdString();
            EXPECT_FALSE(pay->icon().isNull());
            EXPECT_GT(WidgetPixels::countNear(pay, ThemePalette::color(ThemeColor::OnPrimary)), 40);
        }
    }
}

// An advance is deducted only as far as the salary reaches: 5000 is owed but 3100 earned, so 3100
// is taken, the net is 0 and 1900 stays open. Cancelling gives the 3100 back and the balance is
// 5000 again.
TEST_F(StaffPayrollSiteFundTest, PayingDeductsAdvancesAndCancellingRestoresThem)
{
    // December has 31 days: 3100 a month, all of it after no absence.
    const qint64 id = addMember(QStringLiteral("Arun"), QStringLiteral("2026-01-01"), 3100);
    StaffPayrollStore payroll(*db);
    const qint64 advance =
        payroll.createStaffAdvance(id, QStringLiteral("2026-12-01"), 5000, QStringLiteral("Cash"), {}, {});
    // Dated after the month: not deducted in it.
    payroll.createStaffAdvance(id, QStringLiteral("2027-01-05"), 400, QStringLiteral("Cash"), {}, {});
    StaffManagementPage *page = openPage();
    openTab(page, StaffManagementPage::PayrollTab);
    EXPECT_EQ(cardLines(page, id).value(3), QStringLiteral("Advance Deduction ₹3100.00  \u2192  NET ₹0.00"));
    // A net of zero can still be paid, and has to be, since paying is what stores the deduction
    // and lowers the advance.
    EXPECT_EQ(pay(page, id), QStringLiteral("PAY ₹0.00"));

    const Rows paid = payrollsOf(id);
    ASSERT_EQ(paid.size(), 1);
    EXPECT_EQ(paid.first().value(QStringLiteral("payroll_status")).toString(), QStringLiteral("PAID"));
    EXPECT_EQ(paid.first().value(QStringLiteral("payment_mode")).toString(), QStringLiteral("UPI"));
    EXPECT_DOUBLE_EQ(paid.first().value(QStringLiteral("advance_deduction")).toDouble(), 3100);
    QVariantMap left = rowOf(QStringLiteral("staff_advances"), advance);
    EXPECT_DOUBLE_EQ(left.value(QStringLiteral("balance_amount")).toDouble(), 1900);
    EXPECT_EQ(left.value(QStringLiteral("advance_status")).toString(), QStringLiteral("ACTIVE"));
    EXPECT_EQ(test::child<QLabel>(card(page, id), "payroll-paid")->text(), QStringLiteral("PAID 20-12-2026"));
    EXPECT_FALSE(has(card(page, id), "payroll-pay"));

    // The answer to the password prompt has to be queued before the press that opens it; the
    // prompt's text is captured on the way.
    QString message;
    passwordNext(kPassword, &message);
    pressIn(card(page, id), "payroll-cancel");
    EXPECT_EQ(message,
              QStringLiteral("Cancel 2026-12 Payroll for Arun? Any Salary Advance deduction will be restored."));
    // Cancelling keeps the payroll row and changes its status, yet the card offers to pay the
    // month again.
    EXPECT_EQ(payrollsOf(id).first().value(QStringLiteral("payroll_status")).toString(), QStringLiteral("CANCELLED"));
    left = rowOf(QStringLiteral("staff_advances"), advance);
    EXPECT_DOUBLE_EQ(left.value(QStringLiteral("balance_amount")).toDouble(), 5000);
    EXPECT_EQ(left.value(QStringLiteral("advance_status")).toString(), QStringLiteral("ACTIVE"));
    EXPECT_TRUE(has(card(page, id), "payroll-pay"));
}

// A paid card keeps to the stored payroll, while an unpaid one is worked out from salary,
// attendance and open advances. The test changes the advance and the attendance behind a paid
// month to show that its card does not move.
TEST_F(StaffPayrollSiteFundTest, APaidMonthShowsWhatWasPaid)
{
    const qint64 id = addMember(QStringLiteral("Arun"), QStringLiteral("2026-01-01"), 6967.74);
    StaffPayrollStore(*db).createStaffAdvance(id, QStringLiteral("2026-12-05"), 3000, QStringLiteral("Cash"), {}, {});
    StaffManagementPage *page = openPage();
    openTab(page, StaffManagementPage::PayrollTab);
    const QStringList promised = cardLines(page, id);
    EXPECT_EQ(promised.value(3), QStringLiteral("Advance Deduction ₹3000.00  \u2192  NET ₹3967.74"));
    EXPECT_EQ(pay(page, id), QStringLiteral("PAY ₹3967.74"));
    EXPECT_DOUBLE_EQ(payrollsOf(id).value(0).value(QStringLiteral("net_salary")).toDouble(), 3967.74);
    // The advance is used up, yet the card keeps the figures that were paid.
    EXPECT_EQ(cardLines(page, id), promised);

    // An absence entered afterwards changes the preview, not the paid month.
    StaffStore(*db).saveStaffAttendance(id, QStringLiteral("2026-12-03"), QStringLiteral("ABSENT"), {});
    pressAction(page, QStringLiteral("REFRESH PAYROLL"));
    EXPECT_EQ(cardLines(page, id), promised);

    // Cancelled, the month is unpaid again and shows a fresh preview.
    passwordNext(kPassword);
    pressIn(card(page, id), "payroll-cancel");
    EXPECT_TRUE(has(card(page, id), "payroll-pay"));
    // The fresh preview picks up both changes: the absence costs 6967.74 / 31 = 224.77 after
    // rounding, the restored advance is deducted again, and 6967.74 − 224.77 − 3000 leaves
    // 3742.97.
    EXPECT_EQ(cardLines(page, id).mid(2),
              QStringList({QStringLiteral("Base ₹6967.74  \u2212  Absence ₹224.77 (1.0 day)"),
                           QStringLiteral("Advance Deduction ₹3000.00  \u2192  NET ₹3742.97")}));
}

// The leaving day still counts, so 15 of 31 days at 1000 make 15000. The second member has a
// salary of 0 and shows that a month still to come can be paid, even with nothing due.
TEST_F(StaffPayrollSiteFundTest, StaffWhoLeftMidMonthAndFutureMonthsCanBePaid)
{
    const qint64 left = addMember(QStringLiteral("Arun"), QStringLiteral("2026-01-01"), 31000);
    StaffStore(*db).markStaffLeft(left, QStringLiteral("2026-12-15"));
    const qint64 unpaid = addMember(QStringLiteral("Bala"), QStringLiteral("2026-01-01"), 0);
    StaffManagementPage *page = openPage();
    openTab(page, StaffManagementPage::PayrollTab);
    EXPECT_EQ(cardLines(page, left).value(1), QStringLiteral("Monthly Salary ₹31000.00 • Eligible 15/31 days"));
    EXPECT_EQ(pay(page, left), QStringLiteral("PAY ₹15000.00"));
    EXPECT_DOUBLE_EQ(payrollsOf(left).value(0).value(QStringLiteral("net_salary")).toDouble(), 15000);

    pressIn(page, "payroll-next");
    EXPECT_EQ(page->payrollMonth(), QDate(2027, 1, 1));
    // Someone who left in December has no card in January. findChild is used directly because it
    // answers null for a missing widget, which is the expected result here.
    EXPECT_EQ(page->findChild<QFrame *>(QStringLiteral("payroll-card-%1").arg(left)), nullptr);
    EXPECT_EQ(pay(page, unpaid), QStringLiteral("PAY ₹0.00"));
    EXPECT_EQ(payrollsOf(unpaid).value(0).value(QStringLiteral("salary_month")).toString(), QStringLiteral("2027-01"));
}

// The amount is checked against current data on paying. If it differs from what the dialog showed,
// no payroll row is written, an error appears and the card is redrawn with the new net, from which
// a second attempt goes through.
TEST_F(StaffPayrollSiteFundTest, FiguresThatChangedSinceLoadingAreNotPaid)
{
    const qint64 id = addMember(QStringLiteral("Arun"), QStringLiteral("2026-01-01"), 31000);
    StaffManagementPage *page = openPage();
    openTab(page, StaffManagementPage::PayrollTab);
    // The button's text is read before the callback stores the absence, so it still says 31000
    // when pressed, while the database by then gives 31000 − 1000.
    const QString shown = pay(page, id, [&] {
        // Entered on another device while the dialog was open.
        StaffStore(*db).saveStaffAttendance(id, QStringLiteral("2026-12-02"), QStringLiteral("ABSENT"), {});
    });
    EXPECT_EQ(shown, QStringLiteral("PAY ₹31000.00"));
    EXPECT_TRUE(payrollsOf(id).isEmpty());
    EXPECT_EQ(errorSnack(),
              QStringLiteral("Salary figures changed since this page loaded. Check the new figures and pay again."));
    EXPECT_EQ(cardLines(page, id).value(3), QStringLiteral("Advance Deduction ₹0.00  \u2192  NET ₹30000.00"));
    EXPECT_EQ(pay(page, id), QStringLiteral("PAY ₹30000.00"));
    EXPECT_DOUBLE_EQ(payrollsOf(id).value(0).value(QStringLiteral("net_salary")).toDouble(), 30000);
}

// --- site funds --------------------------------------------------------------

class SiteFundTabTest : public StaffPayrollSiteFundTest {
protected:
    // The base set-up comes first because addMember needs the database it prepares.
    void SetUp() override
    {
        StaffPayrollSiteFundTest::SetUp();
        member = addMember(QStringLiteral("Arun"), QStringLiteral("2026-01-01"), 20000);
    }
    qint64 issue(double amount, const QString &site = QStringLiteral("Mill Road"))
    {
        return StaffSiteFundStore(*db).issueStaffSiteFund(
            member, QStringLiteral("2026-12-10"), site, QStringLiteral("CCTV"), amount, QStringLiteral("Cash"), {}, {});
    }
    qint64 spend(qint64 fund, double amount)
    {
        return StaffSiteFundStore(*db).addStaffSiteFundExpense(
            fund, QStringLiteral("2026-12-11"), QStringLiteral("Petrol"), QStringLiteral("bike"), amount, {});
    }
    StaffManagementPage *openFunds()
    {
        StaffManagementPage *page = openPage();
        openTab(page, StaffManagementPage::SiteFundTab);
        return page;
    }
    // Finds a row's buttons by the row's title, again on each call, because saving, settling or
    // cancelling changes which buttons the row has. Funds with the same member and site share a
    // title, so tests relying on the default title keep to one fund.
    QWidget *fundButtons(StaffManagementPage *page, const QString &title = QStringLiteral("Arun • Mill Road"))
    {
        return trailing(page, "site-fund-list", title);
    }
    qint64 member = 0;
};

// Tries a bad amount and then a good one in the same dialog, which works because a refusal leaves
// it open with its error shown. Text that is not a number is refused as an amount not above zero.
TEST_F(SiteFundTabTest, IssuingListsTheFundUnderItsTitle)
{
    StaffManagementPage *page = openFunds();
    EXPECT_EQ(test::child<QLabel>(page, "site-fund-list-empty")->text(), QStringLiteral("No Site Funds issued."));
    QString refused;
    onEntryDialog([&](StaffEntryDialog *dialog) {
        type(dialog, "fund-amount", QStringLiteral("abc"));
        pressButton(dialog, QStringLiteral("ISSUE FUND"));
        refused = dialogError(dialog);
        type(dialog, "fund-amount", QStringLiteral("1500"));
        type(dialog, "fund-purpose", QStringLiteral("Cabling"));
        pressButton(dialog, QStringLiteral("ISSUE FUND"));
    });
    pressAction(page, QStringLiteral("ISSUE SITE FUND"));
    EXPECT_EQ(refused,
              QStringLiteral("Could not issue Site Fund: Bad state: Site fund amount must be greater than zero."));
    // No site name: the fund goes by "Site Fund".
    EXPECT_EQ(
        lines(page, "site-fund-list"),
        QStringList({QStringLiteral("Arun • Site Fund\n20-12-2026 • Head Office • Issued ₹1500.00 • Spent ₹0.00 • "
                                    "Balance ₹1500.00\nCabling")}));
    EXPECT_EQ(labelIn(fundButtons(page, QStringLiteral("Arun • Site Fund")), "site-fund-status"),
              QStringLiteral("OPEN"));
}

// Follows one fund from 1000 issued through 400 spent to 600 returned. The first expense takes
// away the cancel button; settling takes away the settle button but leaves the one for viewing.
TEST_F(SiteFundTabTest, SpendingSettlesWhatIsLeft)
{
    const qint64 fund = issue(1000);
    StaffManagementPage *page = openFunds();
    onEntryDialog([](StaffEntryDialog *dialog) {
        EXPECT_EQ(test::child<QLabel>(dialog, "expense-available")->text(), QStringLiteral("Available Fund: ₹1000.00"));
        choose(dialog, "expense-category", QStringLiteral("Travel"));
        type(dialog, "expense-description", QStringLiteral("bus"));
        type(dialog, "expense-amount", QStringLiteral("400"));
        pressButton(dialog, QStringLiteral("SAVE EXPENSE"));
    });
    pressIn(fundButtons(page), "site-fund-add");
    EXPECT_TRUE(lines(page, "site-fund-list").value(0).contains(QStringLiteral("Spent ₹400.00 • Balance ₹600.00")));
    EXPECT_FALSE(has(fundButtons(page), "site-fund-cancel"));

    QString refused;
    onEntryDialog([&](StaffEntryDialog *dialog) {
        type(dialog, "expense-amount", QStringLiteral("600.02"));
        pressButton(dialog, QStringLiteral("SAVE EXPENSE"));
        refused = dialogError(dialog);
        pressButton(dialog, QStringLiteral("CANCEL"));
    });
    pressIn(fundButtons(page), "site-fund-add");
    EXPECT_EQ(refused, QStringLiteral("Could not save Site Expense: Bad state: Site expense cannot be greater than "
                                      "remaining Site Fund balance."));

    QString settleText;
    // Starts as the opposite of the expected answer, so a callback that does not run fails the
    // test.
    bool modeShown = false;
    onEntryDialog([&](StaffEntryDialog *dialog) {
        settleText = test::child<QLabel>(dialog, "settle-text")->text();
        modeShown = dialog->findChild<QComboBox *>(QStringLiteral("settle-mode")) != nullptr;
        choose(dialog, "settle-mode", QStringLiteral("Bank"));
        pressButton(dialog, QStringLiteral("SETTLE FUND"));
    });
    pressIn(fundButtons(page), "site-fund-settle");
    EXPECT_EQ(settleText, QStringLiteral("Unused balance ₹600.00 will be recorded as money returned to %1.")
                              .arg(session->company().businessName()));
    EXPECT_TRUE(modeShown);
    const QVariantMap settled = rowOf(QStringLiteral("staff_site_funds"), fund);
    EXPECT_EQ(settled.value(QStringLiteral("fund_status")).toString(), QStringLiteral("SETTLED"));
    EXPECT_DOUBLE_EQ(settled.value(QStringLiteral("returned_amount")).toDouble(), 600);
    EXPECT_EQ(settled.value(QStringLiteral("return_payment_mode")).toString(), QStringLiteral("Bank"));
    EXPECT_FALSE(has(fundButtons(page), "site-fund-settle"));
    EXPECT_TRUE(has(fundButtons(page), "site-fund-view"));
}

// The list loads its rows in portions while it is scrolled. Sixty funds are more than the first
// portion, so gaps, repeats or missing buttons where portions meet would show up.
TEST_F(SiteFundTabTest, ScrollingToTheEndListsEveryFundOnceWithItsButtons)
{
    QStringList sites;
    for (int i = 0; i < 60; ++i) {
        issue(100 + i, QStringLiteral("Site %1").arg(i));
        // Prepended because the list puts the newest fund first: Site 59 is expected at the top
        // and Site 0 at the end.
        sites.prepend(QStringLiteral("Site %1").arg(i));
    }
    StaffManagementPage *page = openFunds();
    auto *view = test::child<QTableView>(page, "site-fund-list");
    const int first = view->model()->rowCount();
    EXPECT_LT(first, 60);
    // The user scrolls down until the list stops growing.
    for (int rows = -1; rows != view->model()->rowCount();) {
        // Counted before scrolling and compared afterwards, so the loop ends at the first scroll
        // that adds nothing. The starting value of -1 makes sure of at least one pass.
        rows = view->model()->rowCount();
        view->scrollToBottom();
        QCoreApplication::processEvents();
    }
    const QStringList shown = viewLines(view);
    ASSERT_EQ(shown.size(), 60);
    for (int i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(shown.at(i).startsWith(QStringLiteral("Arun • ") + sites.at(i))) << shown.at(i).toStdString();
        EXPECT_TRUE(has(trailing(page, "site-fund-list", QStringLiteral("Arun • ") + sites.at(i)), "site-fund-view"));
    }
}

// With 500 issued and 500 spent no balance is left, so the dialog offers no payment mode and the
// fund settles with 0 returned.
TEST_F(SiteFundTabTest, AFullySpentFundOwesNothingBack)
{
    const qint64 fund = issue(500);
    spend(fund, 500);
    StaffManagementPage *page = openFunds();
    QString settleText;
    bool modeShown = true;
    onEntryDialog([&](StaffEntryDialog *dialog) {
        settleText = test::child<QLabel>(dialog, "settle-text")->text();
        modeShown = dialog->findChild<QComboBox *>(QStringLiteral("settle-mode")) != nullptr;
        pressButton(dialog, QStringLiteral("SETTLE FUND"));
    });
    pressIn(fundButtons(page), "site-fund-settle");
    EXPECT_EQ(settleText, QStringLiteral("The full Site Fund is used. No money is due back."));
    EXPECT_FALSE(modeShown);
    EXPECT_DOUBLE_EQ(
        rowOf(QStringLiteral("staff_site_funds"), fund).value(QStringLiteral("returned_amount")).toDouble(), 0);
}

// A purchase entry counts as spending and so blocks cancelling, but the details list it without a
// delete button, unlike an ordinary expense.
TEST_F(SiteFundTabTest, PurchaseEntriesBlockCancellingAndCannotBeDeletedHere)
{
    const qint64 fund = issue(1000);
    // Inserted as a raw row because spend() has no argument for the entry type, which is what
    // marks a purchase.
    insert(*db, QStringLiteral("staff_site_fund_expenses"),
           {{QStringLiteral("site_fund_id"), fund},
            {QStringLiteral("expense_date"), QStringLiteral("2026-12-12")},
            {QStringLiteral("category"), QStringLiteral("Purchase")},
            {QStringLiteral("description"), QStringLiteral("PUR-7")},
            {QStringLiteral("amount"), 250.0},
            {QStringLiteral("notes"), QStringLiteral("Bill PUR-7")},
            {QStringLiteral("entry_type"), QStringLiteral("PURCHASE")},
            {QStringLiteral("entry_status"), QStringLiteral("ACTIVE")}});
    StaffManagementPage *page = openFunds();
    EXPECT_FALSE(has(fundButtons(page), "site-fund-cancel"));
    QStringList shown;
    bool deletable = true;
    onNextModalDialog<QDialog>(stack.get(), [&](QDialog *dialog) {
        auto *list = test::child<QTableView>(dialog, "site-expense-list");
        shown = viewLines(list);
        deletable = dialog->findChild<QAbstractButton *>(QStringLiteral("site-expense-delete")) != nullptr;
        pressButton(dialog, QStringLiteral("CLOSE"));
    });
    pressIn(fundButtons(page), "site-fund-view");
    EXPECT_EQ(shown, QStringList({QStringLiteral("Purchase • PUR-7\n12-12-2026 • ACTIVE • Bill PUR-7 | ₹250.00")}));
    EXPECT_FALSE(deletable);
}

// A fund can be cancelled only while it has no expense. Removing the single 300 entry brings the
// balance back to 1000 and the cancel button with it.
TEST_F(SiteFundTabTest, DeletingTheOnlyExpenseLetsTheFundBeCancelled)
{
    const qint64 fund = issue(1000);
    const qint64 entry = spend(fund, 300);
    StaffManagementPage *page = openFunds();
    EXPECT_FALSE(has(fundButtons(page), "site-fund-cancel"));
    QString message;
    bool closed = false;
    onNextModalDialog<QDialog>(stack.get(), [&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Site Fund Details • Arun"));
        // The deletion may close and destroy the details dialog while this callback is still
        // running. The QPointer turns null in that case, where the raw pointer would dangle.
        QPointer<QDialog> details(dialog);
        passwordNext(kPassword, &message);
        pressIn(trailing(test::child<QTableView>(dialog, "site-expense-list"), QStringLiteral("Petrol")),
                "site-expense-delete");
        closed = !details || !details->isVisible();
    });
    pressIn(fundButtons(page), "site-fund-view");
    EXPECT_EQ(message, QStringLiteral("Delete Petrol ₹300.00 from this open Site Fund? You can add the corrected entry "
                                      "again."));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(rowOf(QStringLiteral("staff_site_fund_expenses"), entry).isEmpty());
    EXPECT_TRUE(lines(page, "site-fund-list").value(0).contains(QStringLiteral("Spent ₹0.00 • Balance ₹1000.00")));

    passwordNext(kPassword, &message);
    pressIn(fundButtons(page), "site-fund-cancel");
    EXPECT_EQ(message, QStringLiteral("Cancel Site Fund ₹1000.00 issued to Arun? It can be cancelled only before any "
                                      "site expense is entered."));
    EXPECT_EQ(rowOf(QStringLiteral("staff_site_funds"), fund).value(QStringLiteral("fund_status")).toString(),
              QStringLiteral("CANCELLED"));
    EXPECT_EQ(labelIn(fundButtons(page), "site-fund-status"), QStringLiteral("CANCELLED"));
    EXPECT_FALSE(has(fundButtons(page), "site-fund-add"));
}

} // namespace
