#pragma once

#include "database/sqlite/database.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// The staff register and its daily attendance book. Each write is one
// statement; members who left are never edited again.
class StaffStore {
public:
    explicit StaffStore(Database &database) : m_database(database) {}

    // Active members first, then by name ignoring case.
    Rows getStaffMembers() const;
    // No id (or one below 1) inserts and answers the new id; otherwise
    // updates that member and answers the rows changed.
    qint64 saveStaffMember(const QVariantMap &values, std::optional<qint64> staffId = std::nullopt);
    // 0 when the member had already left.
    int markStaffLeft(qint64 staffId, const QString &leaveDate);

    // Attendance with the member's name and branch, newest day first; `month`
    // is "yyyy-MM" or empty for every month.
    Rows getStaffAttendance(const QString &month = {}) const;
    // One page of the same list, for a lazily filled table.
    Rows getStaffAttendancePage(const QString &month, qint64 limit, qint64 offset) const;
    // A second mark for the same member and day replaces the first.
    qint64 saveStaffAttendance(qint64 staffId, const QString &attendanceDate, const QString &status,
                               const QString &notes);

    // The four attendance words, as stored.
    static const QStringList &attendanceStatuses();

private:
    Database &m_database;
};

} // namespace erp
