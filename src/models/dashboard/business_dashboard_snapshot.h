#pragma once

#include "utils/row_table.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace erp {

// The home dashboard's summary of one month and one branch. Sales and
// collections follow the branch filter; job card figures and stock alerts
// always cover every branch.
// Sums add each document's amount in whole paise.
class BusinessDashboardSnapshot {
public:
    double monthSales = 0.0;
    double monthCollections = 0.0;
    int activeJobCards = 0;
    int workInProcessJobs = 0;
    int waitingJobs = 0;
    int readyJobs = 0;
    int deliveryJobs = 0;
    int awaitingApprovalJobs = 0;
    int awaitingPartsJobs = 0;
    int awaitingWarrantyJobs = 0;
    // Up to 5 waiting or ready job cards, soonest delivery date first.
    QList<QVariantMap> priorityJobCards;
    // Up to 5 products at or below their minimum stock, lowest stock first.
    QList<QVariantMap> stockAlerts;
    // Up to 4 latest counted bills and payments.
    QList<QVariantMap> recentBills;
    QList<QVariantMap> recentPayments;
    // Sales of the twelve months ending with the given month, oldest first.
    QList<double> salesTrend;

    // `month` is any day of the month to show; "All Branches" selects every branch.
    static BusinessDashboardSnapshot fromRows(const QList<QVariantMap> &bills, const QString &branch,
                                              const QList<QVariantMap> &jobCards, const QList<QVariantMap> &payments,
                                              const QList<QVariantMap> &products, const QDate &month);
    // The same over tables read by column (DashboardRowsStore), for the
    // whole file; its lists hold maps of the rows' read columns.
    static BusinessDashboardSnapshot fromTables(const RowTable &bills, const QString &branch, const RowTable &jobCards,
                                                const RowTable &payments, const RowTable &products, const QDate &month);
};

} // namespace erp
