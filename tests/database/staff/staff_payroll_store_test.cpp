/*
 * Checks how a staff member's monthly salary is worked out, paid, cancelled and paid again against
 * the rows in the test database. Helpers create members and advances through the stores, and the
 * tests read results back from the preview map or straight from the tables. Attendance marks lower
 * the salary after absence, open advances are then deducted from it, and link rows record how much
 * of an advance a payroll took. Cancelling a payroll reverses those deductions, so the tests
 * follow one order: member, marks and advances, payment, cancellation. Text dates, rounding to the
 * paisa and refused actions are covered as well.
 */
#include "database/staff/staff_payroll_store.h"
#include "database/staff/staff_store.h"
#include "support/sales_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

// The helpers build a fresh store for each call, so what carries over between calls is held in the
// database, not in a store object.
class StaffPayrollStoreTest : public SalesDatabaseTest {
protected:
    // Name, role and branch are fixed, because the tests here depend on the join date and the
    // monthly salary alone. Returns the new member's id.
    qint64 addMember(const QString &joinDate, double salary)
    {
        return StaffStore(*db).saveStaffMember(map({{"staff_name", QStringLiteral("Arun")},
                                                    {"role", QStringLiteral("Technician")},
                                                    {"branch", QStringLiteral("Head Office")},
                                                    {"join_date", joinDate},
                                                    {"monthly_salary", salary}}));
    }
    // Passes the store's own failures on to the caller, so tests can also use it for advances that
    // must be refused.
    qint64 advance(qint64 member, const QString &date, double amount)
    {
        return StaffPayrollStore(*db).createStaffAdvance(member, date, amount, QStringLiteral("Cash"), {}, {});
    }
    // The id must belong to a stored advance, because first() needs a non-empty result.
    QVariantMap advanceRow(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM staff_advances WHERE id = ?"), {id}).first();
    }
    // Ordering by id gives the link rows in the order they were created, so a test can see which
    // advance was deducted first as well as how much.
    QList<double> linkAmounts(qint64 payrollId)
    {
        QList<double> amounts;
        for (const QVariantMap &row : db->rawQuery(
                 QStringLiteral("SELECT amount FROM staff_payroll_advance_links WHERE payroll_id = ? ORDER BY id"),
                 {payrollId}))
            amounts << row.value(QStringLiteral("amount")).toDouble();
        return amounts;
    }
};

// Joining on 11 April leaves 20 of 30 days, so the base is 30000 * 20 / 30 = 20000. Two absences
// and a half day make 2.5 units at 1000 a day, which takes off 2500 and leaves 17500. The April
// advance of 5000 then brings the net to 12500.
TEST_F(StaffPayrollStoreTest, PreviewOfAPartMonthWithAbsencesAndAdvances)
{
    const qint64 member = addMember(QStringLiteral("2026-04-11"), 30000);
    StaffStore staff(*db);
    staff.saveStaffAttendance(member, QStringLiteral("2026-04-13"), QStringLiteral("ABSENT"), {});
    staff.saveStaffAttendance(member, QStringLiteral("2026-04-14"), QStringLiteral("ABSENT"), {});
    staff.saveStaffAttendance(member, QStringLiteral("2026-04-15"), QStringLiteral("HALF DAY"), {});
    // Paid leave and presence add nothing to the absent units, which stay at 2.5.
    staff.saveStaffAttendance(member, QStringLiteral("2026-04-16"), QStringLiteral("PAID LEAVE"), {});
    staff.saveStaffAttendance(member, QStringLiteral("2026-04-17"), QStringLiteral("PRESENT"), {});
    advance(member, QStringLiteral("2026-04-12"), 5000);
    advance(member, QStringLiteral("2026-05-01"), 700); // next month: not counted

    const QVariantMap p = StaffPayrollStore(*db).getStaffPayrollPreview(member, 2026, 4);
    EXPECT_EQ(p.value(QStringLiteral("salary_month")).toString(), QStringLiteral("2026-04"));
    EXPECT_EQ(p.value(QStringLiteral("calendar_days")).toInt(), 30);
    EXPECT_EQ(p.value(QStringLiteral("eligible_days")).toInt(), 20);
    EXPECT_DOUBLE_EQ(p.value(QStringLiteral("absent_units")).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(p.value(QStringLiteral("base_salary")).toDouble(), 20000);
    EXPECT_DOUBLE_EQ(p.value(QStringLiteral("absence_deduction")).toDouble(), 2500);
    EXPECT_DOUBLE_EQ(p.value(QStringLiteral("salary_after_absence")).toDouble(), 17500);
    EXPECT_DOUBLE_EQ(p.value(QStringLiteral("advance_outstanding")).toDouble(), 5000);
    EXPECT_DOUBLE_EQ(p.value(QStringLiteral("advance_deduction")).toDouble(), 5000);
    EXPECT_DOUBLE_EQ(p.value(QStringLiteral("net_salary")).toDouble(), 12500);

    // Paying without a confirmed net must store the same figures the preview gave. The padded note
    // shows that surrounding spaces are trimmed before it is stored.
    const qint64 payroll = StaffPayrollStore(*db).payStaffSalary(member, 2026, 4, QStringLiteral("2026-04-30"),
                                                                 QStringLiteral("Cash"), QStringLiteral(" april "));
    const QVariantMap stored =
        db->rawQuery(QStringLiteral("SELECT * FROM staff_payrolls WHERE id = ?"), {payroll}).first();
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("net_salary")).toDouble(), 12500);
    EXPECT_EQ(stored.value(QStringLiteral("notes")).toString(), QStringLiteral("april"));
    EXPECT_EQ(linkAmounts(payroll), QList<double>({5000.0}));
    // The advance of May stays untouched.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM staff_advances WHERE balance_amount = amount")).toInt(),
              1);
}

// A month's absences are the marks whose date text starts with the month,
// however the date was written, and only the member's own.
TEST_F(StaffPayrollStoreTest, MonthAbsencesCountTheMarksDatedInTheMonth)
{
    const qint64 member = addMember(QStringLiteral("2026-01-01"), 31000);
    const qint64 other = addMember(QStringLiteral("2026-01-01"), 31000);
    // May collects a full day, a padded half day with a time part, and a lower-case mark that has
    // no day: 1 + 0.5 + 1 = 2.5. The odd dates sit next to real months in text order: a colon
    // sorts just after 9, so "2026-0:-01" must stay out of September, and "2026-13-01" must stay
    // out of December.
    const struct {
        const char *date;
        const char *status;
    } marks[] = {
        {"2026-04-30", "ABSENT"},  {"2026-05-01", "ABSENT"},   {"2026-05-31T18:00:00.000", " half day "},
        {"2026-05", "absent"},     {"2026-06-01", "HALF DAY"}, {"2026-09-30", "ABSENT"},
        {"2026-1-05", "ABSENT"},   {"2026-0:-01", "ABSENT"},   {"2026-10-01", "ABSENT"},
        {"2026-12-31", "ABSENT"},  {"2026-13-01", "ABSENT"},   {"2027-01-01", "HALF DAY"},
        {"2027-01-02", "PRESENT"},
    };
    for (const auto &mark : marks) {
        // Written straight to the table, so the date and status keep exactly the text given above,
        // malformed values included.
        insert(*db, QStringLiteral("staff_attendance"),
               map({{"staff_id", member},
                    {"attendance_date", QString::fromLatin1(mark.date)},
                    {"status", QString::fromLatin1(mark.status)}}));
    }
    // Marks of a second member in months that are checked below. If they were counted too, May
    // would give 4.5 and December 2.
    for (const char *day : {"2026-05-02", "2026-05-03", "2026-12-01"})
        insert(*db, QStringLiteral("staff_attendance"),
               map({{"staff_id", other},
                    {"attendance_date", QString::fromLatin1(day)},
                    {"status", QStringLiteral("ABSENT")}}));
    // January 2026 expects 0 although "2026-1-05" is marked, since that text does not start with
    // "2026-01". February has no mark at all and covers the empty month.
    const struct {
        int year;
        int month;
        double absent;
    } months[] = {{2026, 1, 0},  {2026, 4, 1},  {2026, 5, 2.5}, {2026, 6, 0.5}, {2026, 9, 1},
                  {2026, 10, 1}, {2026, 12, 1}, {2027, 1, 0.5}, {2026, 2, 0}};
    StaffPayrollStore store(*db);
    for (const auto &m : months) {
        SCOPED_TRACE(QStringLiteral("%1-%2").arg(m.year).arg(m.month).toStdString());
        EXPECT_DOUBLE_EQ(
            store.getStaffPayrollPreview(member, m.year, m.month).value(QStringLiteral("absent_units")).toDouble(),
            m.absent);
    }
}

TEST_F(StaffPayrollStoreTest, FebruaryAbsenceIsADayOfTwentyEight)
{
    // A join date an older file holds unchecked: the payroll reads it as no
    // date and counts the whole month.
    const qint64 member = addMember(QStringLiteral("2026-01-01"), 10000);
    // The member is saved with a valid date first and the column is overwritten afterwards, which
    // puts the unreadable text in place without going through StaffStore.
    update(*db, QStringLiteral("staff_members"), map({{"join_date", QStringLiteral("not a date")}}),
           QStringLiteral("id = ?"), {member});
    StaffStore(*db).saveStaffAttendance(member, QStringLiteral("2026-02-10"), QStringLiteral("ABSENT"), {});
    const QVariantMap p = StaffPayrollStore(*db).getStaffPayrollPreview(member, 2026, 2);
    EXPECT_EQ(p.value(QStringLiteral("calendar_days")).toInt(), 28);
    EXPECT_EQ(p.value(QStringLiteral("eligible_days")).toInt(), 28);
    EXPECT_DOUBLE_EQ(p.value(QStringLiteral("base_salary")).toDouble(), 10000);
    // The day rate is 10000 / 28 = 357.142..., rounded to 357.14. The next figure is 10000 less
    // the rounded deduction, so the two still add up to the base salary.
    EXPECT_DOUBLE_EQ(p.value(QStringLiteral("absence_deduction")).toDouble(), 357.14);
    EXPECT_DOUBLE_EQ(p.value(QStringLiteral("salary_after_absence")).toDouble(), 9642.86);
}

// The advances total 1500 but the salary covers 1200. The older one is taken whole (1000), the
// newer one gives the remaining 200 and keeps a balance of 300, and the net salary is 0.
TEST_F(StaffPayrollStoreTest, AdvancesAreDeductedOldestFirstAndGivenBackOnCancel)
{
    // Salary after absence 1200: 1200 a month, joined before the month.
    const qint64 member = addMember(QStringLiteral("2026-01-01"), 1200);
    const qint64 first = advance(member, QStringLiteral("2026-04-05"), 1000);
    const qint64 second = advance(member, QStringLiteral("2026-04-10"), 500);
    StaffPayrollStore store(*db);

    const qint64 payroll =
        store.payStaffSalary(member, 2026, 4, QStringLiteral("2026-04-30"), QStringLiteral("Cash"), {});
    const QVariantMap paid =
        db->rawQuery(QStringLiteral("SELECT * FROM staff_payrolls WHERE id = ?"), {payroll}).first();
    EXPECT_DOUBLE_EQ(paid.value(QStringLiteral("advance_deduction")).toDouble(), 1200);
    // A net of zero is still a valid payment: the payroll row exists and the advances are reduced.
    EXPECT_DOUBLE_EQ(paid.value(QStringLiteral("net_salary")).toDouble(), 0);
    EXPECT_EQ(linkAmounts(payroll), QList<double>({1000.0, 200.0}));
    EXPECT_DOUBLE_EQ(advanceRow(first).value(QStringLiteral("balance_amount")).toDouble(), 0);
    EXPECT_EQ(advanceRow(first).value(QStringLiteral("advance_status")).toString(), QStringLiteral("SETTLED"));
    EXPECT_DOUBLE_EQ(advanceRow(second).value(QStringLiteral("balance_amount")).toDouble(), 300);
    // An advance that is partly deducted stays ACTIVE, so its remaining 300 is still open for a
    // later payroll.
    EXPECT_EQ(advanceRow(second).value(QStringLiteral("advance_status")).toString(), QStringLiteral("ACTIVE"));

    EXPECT_EQ(failureOf([&] {
                  store.payStaffSalary(member, 2026, 4, QStringLiteral("2026-04-30"), QStringLiteral("Cash"), {});
              }),
              QStringLiteral("Salary for 2026-04 is already paid."));
    // The balance of 300 no longer matches the 500 given, which is what bars the cancellation even
    // though the advance is still ACTIVE.
    EXPECT_EQ(failureOf([&] { store.cancelStaffAdvance(second); }),
              QStringLiteral("This advance is already deducted in Payroll and cannot be cancelled."));

    // The result is the number of payrolls cancelled, so repeating the call gives 0 instead of
    // failing, and the balances checked next are restored once, not twice.
    EXPECT_EQ(store.cancelStaffPayroll(payroll), 1);
    EXPECT_EQ(store.cancelStaffPayroll(payroll), 0);
    EXPECT_DOUBLE_EQ(advanceRow(first).value(QStringLiteral("balance_amount")).toDouble(), 1000);
    EXPECT_DOUBLE_EQ(advanceRow(second).value(QStringLiteral("balance_amount")).toDouble(), 500);
    EXPECT_EQ(advanceRow(first).value(QStringLiteral("advance_status")).toString(), QStringLiteral("ACTIVE"));
    // Cancelling keeps the payroll row and changes its status, so the month still shows in the
    // list.
    EXPECT_EQ(store.getStaffPayrolls(QStringLiteral("2026-04")).first().value(QStringLiteral("payroll_status")),
              QStringLiteral("CANCELLED"));

    // Paying a cancelled month takes the same row back into use, hence the same id. The deductions
    // are made afresh.
    EXPECT_EQ(store.payStaffSalary(member, 2026, 4, QStringLiteral("2026-05-01"), QStringLiteral("UPI"), {}), payroll);
    EXPECT_EQ(linkAmounts(payroll), QList<double>({1000.0, 200.0}));
    // The links of the cancelled payment must be gone: two rows in total, not four.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM staff_payroll_advance_links")).toInt(), 2);
    EXPECT_EQ(store.getStaffPayrollsPage(QString(), 10, 0).size(), 1);
}

TEST_F(StaffPayrollStoreTest, AdvanceCancelAllowsOnlyUntouchedAdvancesAfterRoundedRestore)
{
    const qint64 member = addMember(QStringLiteral("2026-01-01"), 100.1);
    StaffPayrollStore store(*db);
    // Three deductions whose float sum is not exact: the restored balances
    // come back to the paisa and the advances can be cancelled again.
    const qint64 a = advance(member, QStringLiteral("2026-01-02"), 0.1);
    const qint64 b = advance(member, QStringLiteral("2026-01-03"), 0.2);
    const qint64 payroll =
        store.payStaffSalary(member, 2026, 1, QStringLiteral("2026-01-31"), QStringLiteral("Cash"), {});
    EXPECT_EQ(store.cancelStaffPayroll(payroll), 1);
    // EXPECT_EQ compares the doubles exactly here, so a balance left a tiny fraction away from 0.1
    // would fail where EXPECT_DOUBLE_EQ might let it pass.
    EXPECT_EQ(advanceRow(a).value(QStringLiteral("balance_amount")).toDouble(), 0.1);
    EXPECT_EQ(advanceRow(b).value(QStringLiteral("balance_amount")).toDouble(), 0.2);
    EXPECT_EQ(store.cancelStaffAdvance(a), 1);
    EXPECT_EQ(store.cancelStaffAdvance(a), 0);

    // A balance half a paisa below the amount (0.195 against 0.2) still counts as untouched, so
    // the advance can be cancelled.
    update(*db, QStringLiteral("staff_advances"), map({{"balance_amount", 0.195}}), QStringLiteral("id = ?"), {b});
    EXPECT_EQ(store.cancelStaffAdvance(b), 1);

    const qint64 c = advance(member, QStringLiteral("2026-02-01"), 10);
    // Two paise below the amount (9.98 against 10) is beyond rounding and counts as a deduction.
    update(*db, QStringLiteral("staff_advances"), map({{"balance_amount", 9.98}}), QStringLiteral("id = ?"), {c});
    EXPECT_EQ(failureOf([&] { store.cancelStaffAdvance(c); }),
              QStringLiteral("This advance is already deducted in Payroll and cannot be cancelled."));
}

// The amount and the member's existence are tested while the member is active. Marking the member
// as left comes after, so that each refusal has a single cause.
TEST_F(StaffPayrollStoreTest, AdvancesOnlyForActiveMembers)
{
    const qint64 member = addMember(QStringLiteral("2026-01-01"), 1000);
    StaffPayrollStore store(*db);
    EXPECT_EQ(failureOf([&] { advance(member, QStringLiteral("2026-01-02"), 0); }),
              QStringLiteral("Advance amount must be greater than zero."));
    EXPECT_EQ(failureOf([&] { advance(999, QStringLiteral("2026-01-02"), 10); }),
              QStringLiteral("Staff record was not found."));
    StaffStore(*db).markStaffLeft(member, QStringLiteral("2026-01-31"));
    EXPECT_EQ(failureOf([&] { advance(member, QStringLiteral("2026-01-02"), 10); }),
              QStringLiteral("Salary advance can only be given to active staff."));
    // None of the three refused advances may leave a row behind.
    EXPECT_TRUE(store.getStaffAdvances().isEmpty());
    // A member who left is still paid up to the leave day.
    const qint64 payroll =
        store.payStaffSalary(member, 2026, 1, QStringLiteral("2026-02-01"), QStringLiteral("Cash"), {});
    EXPECT_GT(payroll, 0);
    EXPECT_EQ(failureOf([&] { store.getStaffPayrollPreview(999, 2026, 1); }),
              QStringLiteral("Staff record was not found."));
}

TEST_F(StaffPayrollStoreTest, PagesOfAdvancesFollowTheWholeList)
{
    const qint64 member = addMember(QStringLiteral("2026-01-01"), 30000);
    // Two on one day: the later id comes first.
    for (const char *day : {"2026-03-05", "2026-05-01", "2026-03-05", "2026-01-20", "2026-04-11"})
        advance(member, QString::fromLatin1(day), 100);
    StaffPayrollStore store(*db);
    QList<qint64> whole, paged;
    for (const QVariantMap &row : store.getStaffAdvances())
        whole.append(row.value(QStringLiteral("id")).toLongLong());
    // A page shorter than 2 ends the loop. Five advances come as pages of 2, 2 and 1. An even
    // count would take one more, empty page.
    for (qint64 offset = 0;; offset += 2) {
        const Rows page = store.getStaffAdvancesPage(2, offset);
        for (const QVariantMap &row : page)
            paged.append(row.value(QStringLiteral("id")).toLongLong());
        if (page.size() < 2)
            break;
    }
    // Pages must join up to the full list in the same order, with no advance repeated or skipped
    // where one page ends and the next begins.
    EXPECT_EQ(paged, whole);
    ASSERT_EQ(paged.size(), 5);
    EXPECT_GT(paged.at(2), paged.at(3)); // the two of 5 March, newest id first
}

} // namespace

// A caller may pass the net salary it showed to the user, and the payment goes through only if the
// figure worked out at that moment still agrees.
TEST_F(StaffPayrollStoreTest, ConfirmedNetMustStillHoldWhenPaying)
{
    // 30000 over April's 30 days: 1000 a day; an advance of 4000 is deducted.
    struct Case {
        const char *name;
        bool absentAfterLoad;
        // The true net is 30000 - 4000 = 26000. A difference of 0.01 is accepted and one of 0.02
        // is refused. With the absence the net falls to 25000, so 26000 no longer holds.
        double confirmed;
        bool paid;
    };
    const Case cases[] = {
        {"unchanged figures", false, 26000.0, true},
        {"a paisa of rounding", false, 26000.01, true},
        {"absence entered after the page loaded", true, 26000.0, false},
        {"confirmed net off by two paise", false, 25999.98, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so each gets its own member. Otherwise the second payment
        // for April would be refused as already paid.
        const qint64 member = addMember(QStringLiteral("2026-01-01"), 30000);
        const qint64 adv = advance(member, QStringLiteral("2026-04-02"), 4000);
        if (c.absentAfterLoad)
            StaffStore(*db).saveStaffAttendance(member, QStringLiteral("2026-04-20"), QStringLiteral("ABSENT"), {});
        StaffPayrollStore store(*db);
        const auto pay = [&] {
            store.payStaffSalary(member, 2026, 4, QStringLiteral("2026-04-30"), QStringLiteral("Cash"), {},
                                 c.confirmed);
        };
        if (c.paid) {
            pay();
            // The stored net is the one worked out, 26000, even in the case that confirmed
            // 26000.01.
            EXPECT_DOUBLE_EQ(
                db->scalar(QStringLiteral("SELECT net_salary FROM staff_payrolls WHERE staff_id = ?"), {member})
                    .toDouble(),
                26000);
            EXPECT_DOUBLE_EQ(advanceRow(adv).value(QStringLiteral("balance_amount")).toDouble(), 0);
        } else {
            // A refusal must change nothing: no payroll row is stored and the advance keeps its
            // full balance of 4000.
            EXPECT_THROW(pay(), SalaryFiguresChangedError);
            EXPECT_EQ(
                db->scalar(QStringLiteral("SELECT COUNT(*) FROM staff_payrolls WHERE staff_id = ?"), {member}).toInt(),
                0);
            EXPECT_DOUBLE_EQ(advanceRow(adv).value(QStringLiteral("balance_amount")).toDouble(), 4000);
        }
    }
}
