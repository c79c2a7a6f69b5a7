#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace erp {

// Which job cards the workspace's workflow and date filters select.
class ServiceJobCardFilterRules {
public:
    // Filters "Pending", "Work in Process", "Waiting", "Ready", "Delivery" and
    // "Cancelled" test the canonical status; any other filter (the workspace's
    // "All") selects everything.
    static bool matchesWorkflow(const QString &filter, const QString &status);
    // Filters "All", "Today", "Week" (from Monday), "Month", "Year" over the job
    // card's created_at; an unreadable date matches only "All".
    static bool matchesDate(const QString &filter, const QVariant &createdAt, const QDateTime &now);
};

} // namespace erp
