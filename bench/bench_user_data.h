/*
 * Fills the sign-in and audit tables with rows whose values follow from the row number, so that
 * each fresh data set gets the same history. addUserHistory() leaves at once when hasUserHistory()
 * finds both parts; otherwise it tests each table by itself and writes just the part that is
 * lacking. Both loops share one transaction, which spares a commit per row.
 */
#pragma once

// The accounts' history of the five-year data set: 20,000 sign-ins (one in
// twenty failed) and 5,000 security audit entries, written directly in one
// transaction when the set has none.

#include "database/sqlite/database.h"

#include <QDateTime>

namespace erp::bench {

inline constexpr int kLoginRows = 20000;
inline constexpr int kAuditRows = 5000;

// The program's own open writes a few audit rows; the set's are thousands.
inline bool hasUserHistory(const SqlReader &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM app_login_history")).toLongLong() > 0 &&
           db.scalar(QStringLiteral("SELECT COUNT(*) FROM app_security_audit")).toLongLong() >= kAuditRows;
}

inline void addUserHistory(Database &db)
{
    if (hasUserHistory(db))
        return;
    const QDateTime first(QDate(2021, 12, 17), QTime(9, 0));
    const auto stamp = [](const QDateTime &time) { return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); };
    const bool logins = db.scalar(QStringLiteral("SELECT COUNT(*) FROM app_login_history")).toLongLong() == 0;
    // Existing audit rows are kept and the full number is added: 12 rows become 5012.
    const bool audits = db.scalar(QStringLiteral("SELECT COUNT(*) FROM app_security_audit")).toLongLong() < kAuditRows;
    db.transaction([&](Transaction &txn) {
        for (int i = 0; logins && i < kLoginRows; ++i) {
            // One sign-in every 2 hours 10 minutes, which spreads 20,000 of them over nearly five
            // years; the audit step of 31,000 seconds covers about the same span.
            const QDateTime at = first.addSecs(qint64(i) * 7800);
            // Rows 0, 20, 40 and so on fail, 1,000 in all, and have no logout time.
            const bool success = i % 20 != 0;
            txn.insert(QStringLiteral("app_login_history"),
                       {{QStringLiteral("user_id"), 1},
                        {QStringLiteral("username"), QStringLiteral("admin")},
                        {QStringLiteral("login_at"), stamp(at)},
                        {QStringLiteral("success"), success ? 1 : 0},
                        {QStringLiteral("role"), QStringLiteral("MD")},
                        {QStringLiteral("branch_scope"), QStringLiteral("All Branches")},
                        {QStringLiteral("notes"),
                         success ? QStringLiteral("Login successful") : QStringLiteral("Invalid password")},
                        {QStringLiteral("logout_at"), success ? QVariant(stamp(at.addSecs(3600))) : QVariant()}});
        }
        for (int i = 0; audits && i < kAuditRows; ++i) {
            txn.insert(
                QStringLiteral("app_security_audit"),
                {{QStringLiteral("actor_user_id"), 1},
                 {QStringLiteral("actor_username"), QStringLiteral("admin")},
                 {QStringLiteral("action"), i % 2 ? QStringLiteral("UPDATE_USER") : QStringLiteral("BACKUP_DATABASE")},
                 {QStringLiteral("details"), QStringLiteral("Entry %1").arg(i)},
                 {QStringLiteral("created_at"), stamp(first.addSecs(qint64(i) * 31000))}});
        }
    });
}

} // namespace erp::bench
