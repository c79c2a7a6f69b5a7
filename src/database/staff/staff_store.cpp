/*
 * Keeps the staff records and their daily attendance. A member is added as ACTIVE, can be edited
 * until marked LEFT, and is never deleted here. The join and leave dates stored on the member
 * bound the days for which attendance is accepted. Writes check the stored row inside their own
 * transaction and throw StateError on a refusal. The attendance lists build their SQL and its
 * arguments in two helpers that must agree on whether a month was given.
 */
#include "database/staff/staff_store.h"

#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/iso_date.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <cmath>

namespace erp {

namespace {

const QString kMembers = QStringLiteral("staff_members");

// An empty month leaves out the filter and its placeholder, so the arguments must come from
// monthArgs with the same month. The filter compares the first seven characters: "2026-04-15"
// gives "2026-04". The text ends inside the ORDER BY list, which lets getStaffAttendancePage
// append to it.
QString attendanceSql(const QString &month)
{
    QString sql = QStringLiteral("SELECT a.*, s.staff_name, s.branch FROM staff_attendance a "
                                 "JOIN staff_members s ON s.id = a.staff_id ");
    if (!month.isEmpty())
        sql += QStringLiteral("WHERE substr(a.attendance_date, 1, 7) = ? ");
    sql += QStringLiteral("ORDER BY a.attendance_date DESC, s.staff_name COLLATE NOCASE");
    return sql;
}

QVariantList monthArgs(const QString &month)
{
    return month.isEmpty() ? QVariantList{} : QVariantList{month};
}

} // namespace

// The words are upper case because saveStaffAttendance upper-cases its input before looking it up
// here. The list is built once, so the returned reference stays valid.
const QStringList &StaffStore::attendanceStatuses()
{
    static const QStringList statuses = {QStringLiteral("PRESENT"), QStringLiteral("ABSENT"),
                                         QStringLiteral("HALF DAY"), QStringLiteral("PAID LEAVE")};
    return statuses;
}

Rows StaffStore::getStaffMembers() const
{
    // Active members come first; any other status, including NULL, falls into the second group.
    // Names sort without regard to ASCII case within each group.
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM staff_members ORDER BY CASE WHEN UPPER(employment_status) = 'ACTIVE' "
                       "THEN 0 ELSE 1 END, staff_name COLLATE NOCASE"));
}

qint64 StaffStore::saveStaffMember(const QVariantMap &values, std::optional<qint64> staffId)
{
    const QString name = RowValue::trimmedText(values, QStringLiteral("staff_name"));
    const QString role = RowValue::trimmedText(values, QStringLiteral("role"));
    const QString branch = RowValue::trimmedText(values, QStringLiteral("branch"));
    const QString joinDate = RowValue::trimmedText(values, QStringLiteral("join_date"));
    const double salary = InputBounds::realOf(values, QStringLiteral("monthly_salary"));
    if (name.isEmpty() || role.isEmpty() || branch.isEmpty() || joinDate.isEmpty())
        throw StateError(QStringLiteral("Staff Name, Role, Branch and Join Date are required."));
    // Zero is a valid salary. The finiteness test is needed because NaN would pass the comparison
    // with 0.
    if (!std::isfinite(salary) || salary < 0)
        throw StateError(QStringLiteral("Enter a valid monthly salary."));
    if (!InputBounds::isWithinAmountLimit(salary))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Monthly salary")));
    InputBounds::requireDate(joinDate, QStringLiteral("Join Date"));

    const QString now = Timestamp::now();
    // Holds only what both adding and editing write. The status and created_at are left out, so an
    // edit cannot change them.
    QVariantMap row{{QStringLiteral("staff_name"), name},
                    {QStringLiteral("mobile"), RowValue::trimmedText(values, QStringLiteral("mobile"))},
                    {QStringLiteral("role"), role},
                    {QStringLiteral("branch"), branch},
                    {QStringLiteral("join_date"), joinDate},
                    {QStringLiteral("monthly_salary"), salary},
                    {QStringLiteral("notes"), RowValue::trimmedText(values, QStringLiteral("notes"))},
                    {QStringLiteral("updated_at"), now}};

    return m_database.transaction([&](Transaction &txn) -> qint64 {
        // No id, or one below 1, means a new member; only here are the status and creation time
        // set.
        if (!staffId || *staffId < 1) {
            row.insert(QStringLiteral("employment_status"), QStringLiteral("ACTIVE"));
            row.insert(QStringLiteral("created_at"), now);
            return txn.insert(kMembers, row);
        }
        const Rows found =
            txn.rawQuery(QStringLiteral("SELECT employment_status FROM staff_members WHERE id = ?"), {*staffId});
        if (found.isEmpty())
            throw StateError(QStringLiteral("Staff record was not found."));
        // Checked on the stored row, not on the passed values, so a stale form cannot change a
        // member who has left in the meantime.
        if (RowValue::text(found.first(), QStringLiteral("employment_status")).toUpper() == QStringLiteral("LEFT"))
            throw StateError(QStringLiteral("Staff who left cannot be edited."));
        return txn.update(kMembers, row, QStringLiteral("id = ?"), {*staffId});
    });
}

int StaffStore::markStaffLeft(qint64 staffId, const QString &leaveDate)
{
    return m_database.transaction([&](Transaction &txn) -> int {
        const Rows found = txn.rawQuery(
            QStringLiteral("SELECT employment_status, join_date FROM staff_members WHERE id = ?"), {staffId});
        if (found.isEmpty())
            throw StateError(QStringLiteral("Staff record was not found."));
        const QVariantMap &member = found.first();
        // Comes before the date check, so repeating the call answers 0 even with an invalid date,
        // and the first leave date stays.
        if (RowValue::text(member, QStringLiteral("employment_status")).toUpper() == QStringLiteral("LEFT"))
            return 0;
        const std::optional<QDate> leave = InputBounds::dateOf(leaveDate);
        if (!leave)
            throw StateError(QStringLiteral("Enter a valid leave date."));
        // If the stored join date cannot be parsed, the comparison is skipped instead of blocking
        // the departure. Leaving on the join day itself is allowed.
        const std::optional<QDate> join = IsoDate::parseDate(member.value(QStringLiteral("join_date")));
        if (join && *leave < *join)
            throw StateError(QStringLiteral("Leave date cannot be before Join Date."));
        return txn.update(kMembers,
                          {{QStringLiteral("employment_status"), QStringLiteral("LEFT")},
                           {QStringLiteral("leave_date"), leaveDate},
                           {QStringLiteral("updated_at"), Timestamp::now()}},
                          QStringLiteral("id = ?"), {staffId});
    });
}

Rows StaffStore::getStaffAttendance(const QString &month) const
{
    return m_database.rawQuery(attendanceSql(month), monthArgs(month));
}

Rows StaffStore::getStaffAttendancePage(const QString &month, qint64 limit, qint64 offset) const
{
    // The order follows the placeholders: the month if given, then limit, then offset. The id is
    // added to the sort because rows can share both date and name, and without a fixed order they
    // could repeat or go missing between pages.
    QVariantList args = monthArgs(month);
    args << limit << offset;
    return m_database.rawQuery(attendanceSql(month) + QStringLiteral(", a.id DESC LIMIT ? OFFSET ?"), args);
}

qint64 StaffStore::saveStaffAttendance(qint64 staffId, const QString &attendanceDate, const QString &status,
                                       const QString &notes)
{
    return m_database.transaction([&](Transaction &txn) -> qint64 {
        const Rows found =
            txn.rawQuery(QStringLiteral("SELECT join_date, leave_date FROM staff_members WHERE id = ?"), {staffId});
        if (found.isEmpty())
            throw StateError(QStringLiteral("Staff record was not found."));
        const std::optional<QDate> day = InputBounds::dateOf(attendanceDate);
        if (!day)
            throw StateError(QStringLiteral("Enter a valid attendance date."));
        // Both ends are inclusive: for a member who joined on 2026-04-10 and left on 2026-04-20,
        // the 10th and 20th are accepted, the 9th and 21st refused. A missing or unreadable date
        // leaves that end open, as with a member who has not left.
        const std::optional<QDate> join = IsoDate::parseDate(found.first().value(QStringLiteral("join_date")));
        if (join && *day < *join)
            throw StateError(QStringLiteral("Attendance cannot be before Join Date."));
        const std::optional<QDate> leave = IsoDate::parseDate(found.first().value(QStringLiteral("leave_date")));
        if (leave && *day > *leave)
            throw StateError(QStringLiteral("Attendance cannot be after Staff Leave Date."));
        // The normalised word is what gets stored, so " half day " is saved as "HALF DAY".
        const QString word = status.trimmed().toUpper();
        if (!attendanceStatuses().contains(word))
            throw StateError(QStringLiteral("Invalid attendance status."));
        const QString now = Timestamp::now();
        // Replace makes SQLite delete a row that collides on a unique key and insert this one in
        // its place. Nothing of the old row is merged in: its notes are lost and created_at starts
        // anew.
        return txn.insert(QStringLiteral("staff_attendance"),
                          {{QStringLiteral("staff_id"), staffId},
                           {QStringLiteral("attendance_date"), attendanceDate},
                           {QStringLiteral("status"), word},
                           {QStringLiteral("notes"), notes.trimmed()},
                           {QStringLiteral("created_at"), now},
                           {QStringLiteral("updated_at"), now}},
                          ConflictAlgorithm::Replace);
    });
}

} // namespace erp
