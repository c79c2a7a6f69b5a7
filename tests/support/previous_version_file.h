#pragma once

#include "database/live_file_stamp.h"
#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"

#include <QDateTime>
#include <QString>

#include <gtest/gtest.h>

namespace erp::test {

// Leaves the closed live file as the version before the kept report, GST and
// customer-balance figures left it at a clean close: without them, at that
// version, its stamp matching, so the next open fills them again.
inline void leaveAsThePreviousVersionClosedIt(const QString &live)
{
    std::unique_ptr<Database> file = Database::open(live);
    file->transaction([](Transaction &txn) {
        const Rows triggers = txn.rawQuery(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'trigger' AND (sql LIKE '%report_bill_pending%' OR sql LIKE "
            "'%gst_figures_pending%' OR sql LIKE '%report_customer_pending%')"));
        for (const Row &trigger : triggers)
            txn.execute(QStringLiteral("DROP TRIGGER %1")
                            .arg(SqlReader::quoteIdentifier(trigger.value(QStringLiteral("name")).toString())));
        for (const char *table : {"report_bill_figures", "report_bill_pending", "gst_bill_rate_figures",
                                  "gst_figures_pending", "report_customer_balances", "report_customer_pending"})
            txn.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
        txn.setUserVersion(60);
    });
    file->close();
    std::optional<LiveFileStamp> stamp = LiveFileStamp::of(live);
    ASSERT_TRUE(stamp.has_value());
    stamp->fullCheckPassedAt = QDateTime::currentDateTimeUtc();
    stamp->write(live);
}

} // namespace erp::test
