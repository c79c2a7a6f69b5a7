/*
 * Exercises the staff store's refusals, attendance rows and member order on the database supplied
 * by the inherited fixture. Each test adds members through addMember, drives the store, then reads
 * the result back through the store or by direct SQL. The refusal test runs a table of bad calls
 * against one stored member and then checks that the tables did not change. The other two tests
 * take members through leaving, so the order of their steps matters.
 */
#include "database/staff/staff_store.h"
#include "support/sales_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

class StaffStoreTest : public SalesDatabaseTest {
protected:
    // Returns the id from the store's own save, so the row has passed its validation. The default
    // join date of 1 April is the lower bound for the leave and attendance dates used with that
    // member.
    qint64 addMember(const QString &name, const QString &joinDate = QStringLiteral("2026-04-01"), double salary = 20000)
    {
        return StaffStore(*db).saveStaffMember(map({{"staff_name", name},
                                                    {"role", QStringLiteral("Technician")},
                                                    {"branch", QStringLiteral("Head Office")},
                                                    {"join_date", joinDate},
                                                    {"monthly_salary", salary}}));
    }
    // A table name cannot be bound as an SQL parameter, so it is pasted into the text. Pass
    // literals only.
    qint64 count(const QString &table)
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }
};

TEST_F(StaffStoreTest, RefusalsNameTheFaultAndStoreNothing)
{
    StaffStore store(*db);
    // Joining on 10 April makes the 9 April cases one day too early, the closest date that must be
    // refused. 12 April passes the date check, which leaves the status as the only fault in the
    // "LATE" case.
    const qint64 member = addMember(QStringLiteral("Arun"), QStringLiteral("2026-04-10"));
    // A complete record that would be accepted. A case that changes one key of it can therefore
    // blame its refusal on that key.
    const QVariantMap valid = map({{"staff_name", QStringLiteral("Bala")},
                                   {"role", QStringLiteral("Sales")},
                                   {"branch", QStringLiteral("Head Office")},
                                   {"join_date", QStringLiteral("2026-04-01")},
                                   {"monthly_salary", 1000.0}});
    // Works on a copy, so one case cannot spoil the next. Passing QVariant() keeps the key with a
    // null value; it does not remove the key.
    const auto with = [&](const char *key, const QVariant &value) {
        QVariantMap values = valid;
        values.insert(QLatin1String(key), value);
        return values;
    };
    struct Case {
        const char *name;
        // The call is stored and runs later inside failureOf. The lambdas capture by reference, so
        // store, with and member have to outlive the list.
        std::function<void()> action;
        QString sentence;
    };
    // Id 999 has no row, since a single member is stored. 30 February and 31 April have the right
    // shape but are not calendar days, so checking the digits alone would let them through.
    const QList<Case> cases = {
        {"blank name", [&] { store.saveStaffMember(with("staff_name", QStringLiteral("  "))); },
         QStringLiteral("Staff Name, Role, Branch and Join Date are required.")},
        {"missing join date", [&] { store.saveStaffMember(with("join_date", QVariant())); },
         QStringLiteral("Staff Name, Role, Branch and Join Date are required.")},
        {"negative salary", [&] { store.saveStaffMember(with("monthly_salary", -1.0)); },
         QStringLiteral("Enter a valid monthly salary.")},
        {"infinite salary", [&] { store.saveStaffMember(with("monthly_salary", qInf())); },
         QStringLiteral("Enter a valid monthly salary.")},
        {"edit of a missing member", [&] { store.saveStaffMember(valid, 999); },
         QStringLiteral("Staff record was not found.")},
        {"leave of a missing member", [&] { store.markStaffLeft(999, QStringLiteral("2026-05-01")); },
         QStringLiteral("Staff record was not found.")},
        {"impossible leave date", [&] { store.markStaffLeft(member, QStringLiteral("2026-02-30")); },
         QStringLiteral("Enter a valid leave date.")},
        {"leave before joining", [&] { store.markStaffLeft(member, QStringLiteral("2026-04-09")); },
         QStringLiteral("Leave date cannot be before Join Date.")},
        {"attendance of a missing member",
         [&] { store.saveStaffAttendance(999, QStringLiteral("2026-04-12"), QStringLiteral("PRESENT"), {}); },
         QStringLiteral("Staff record was not found.")},
        {"impossible attendance date",
         [&] { store.saveStaffAttendance(member, QStringLiteral("2026-04-31"), QStringLiteral("PRESENT"), {}); },
         QStringLiteral("Enter a valid attendance date.")},
        {"attendance before joining",
         [&] { store.saveStaffAttendance(member, QStringLiteral("2026-04-09"), QStringLiteral("PRESENT"), {}); },
         QStringLiteral("Attendance cannot be before Join Date.")},
        {"unknown status",
         [&] { store.saveStaffAttendance(member, QStringLiteral("2026-04-12"), QStringLiteral("LATE"), {}); },
         QStringLiteral("Invalid attendance status.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failureOf(c.action), c.sentence) << c.name;
    // The one row is Arun; a saved Bala would make it 2. The status query below needs no WHERE
    // clause for the same reason.
    EXPECT_EQ(count(QStringLiteral("staff_members")), 1);
    EXPECT_EQ(count(QStringLiteral("staff_attendance")), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT employment_status FROM staff_members")).toString(),
              QStringLiteral("ACTIVE"));
}

TEST_F(StaffStoreTest, AttendanceIsOneTrimmedUpperCaseRowPerDayUpToTheLeaveDay)
{
    StaffStore store(*db);
    const qint64 member = addMember(QStringLiteral("Arun"));
    store.saveStaffAttendance(member, QStringLiteral("2026-04-12"), QStringLiteral("PRESENT"), QStringLiteral("x"));
    // Same member and day as the save above, so this must replace that row. The status is trimmed
    // and upper-cased, while the notes are trimmed and keep their case.
    store.saveStaffAttendance(member, QStringLiteral("2026-04-12"), QStringLiteral(" half day "),
                              QStringLiteral(" left early "));
    const Rows rows = store.getStaffAttendance(QStringLiteral("2026-04"));
    // ASSERT stops the test here, because first() on an empty list is undefined.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("status")).toString(), QStringLiteral("HALF DAY"));
    EXPECT_EQ(rows.first().value(QStringLiteral("notes")).toString(), QStringLiteral("left early"));
    EXPECT_EQ(rows.first().value(QStringLiteral("staff_name")).toString(), QStringLiteral("Arun"));
    EXPECT_TRUE(store.getStaffAttendance(QStringLiteral("2026-05")).isEmpty());

    EXPECT_EQ(store.markStaffLeft(member, QStringLiteral("2026-04-20")), 1);
    // A second leave returns 0 and must not move the date. The refusal of 21 April below depends
    // on that: with a leave date of the 25th it would be accepted.
    EXPECT_EQ(store.markStaffLeft(member, QStringLiteral("2026-04-25")), 0);
    // The leave day itself still takes attendance; the bound is inclusive.
    store.saveStaffAttendance(member, QStringLiteral("2026-04-20"), QStringLiteral("paid leave"), {});
    EXPECT_EQ(failureOf([&] {
                  store.saveStaffAttendance(member, QStringLiteral("2026-04-21"), QStringLiteral("PRESENT"), {});
              }),
              QStringLiteral("Attendance cannot be after Staff Leave Date."));
    EXPECT_EQ(failureOf([&] {
                  store.saveStaffMember(map({{"staff_name", QStringLiteral("Arun")},
                                             {"role", QStringLiteral("Sales")},
                                             {"branch", QStringLiteral("Head Office")},
                                             {"join_date", QStringLiteral("2026-04-01")}}),
                                        member);
              }),
              QStringLiteral("Staff who left cannot be edited."));
    // Rows for 12 and 20 April exist by now. One row from offset 0 is the 20th, so the newest
    // comes first, and skipping one leaves a single row even with room for five.
    EXPECT_EQ(store.getStaffAttendancePage(QString(), 1, 0).first().value(QStringLiteral("attendance_date")),
              QStringLiteral("2026-04-20"));
    EXPECT_EQ(store.getStaffAttendancePage(QString(), 5, 1).size(), 1);
}

TEST_F(StaffStoreTest, ActiveMembersComeFirstAndLowerCaseLeftCounts)
{
    StaffStore store(*db);
    const qint64 aaron = addMember(QStringLiteral("aaron"));
    addMember(QStringLiteral("Zara"));
    addMember(QStringLiteral("bala"));
    // A salary of 0 is accepted; the refusal starts below zero.
    const qint64 chitra = addMember(QStringLiteral("Chitra"), QStringLiteral("2026-04-01"), 0.0);
    // Leaving on the day of joining is allowed.
    EXPECT_EQ(store.markStaffLeft(aaron, QStringLiteral("2026-04-01")), 1);
    // Written past the store to get a lower-case status. The 0 returned below and Chitra's place
    // among those who left show that both comparisons ignore case.
    update(*db, QStringLiteral("staff_members"), map({{"employment_status", QStringLiteral("left")}}),
           QStringLiteral("id = ?"), {chitra});
    EXPECT_EQ(store.markStaffLeft(chitra, QStringLiteral("2026-05-01")), 0);

    QStringList names;
    for (const QVariantMap &row : store.getStaffMembers())
        names << row.value(QStringLiteral("staff_name")).toString();
    // Names sort without regard to case inside each group. By byte value "Zara" would come before
    // "bala", and "Chitra" before "aaron".
    EXPECT_EQ(names, QStringList({QStringLiteral("bala"), QStringLiteral("Zara"), QStringLiteral("aaron"),
                                  QStringLiteral("Chitra")}));
}

} // namespace
