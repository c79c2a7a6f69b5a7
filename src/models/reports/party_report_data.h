#pragma once

#include "models/reports/customer_profit_rows.h"
#include "utils/row.h"

#include <QString>
#include <QVariantMap>

namespace erp {

// One party's figures as the store sums them, before the near-zero rule:
// period figures follow the filter's period, the balance covers all dates;
// both follow the branch.
struct PartyFigures {
    qint64 id = 0;
    QString name;
    QString mobile;
    double periodAmount = 0.0;
    double periodMoney = 0.0;
    double balance = 0.0;
};

// The CUSTOMERS tab: rows with "name", "mobile", "period_sales",
// "period_receipts" and "balance" (positive: the customer owes), largest
// balance first. The parties are kept as figures; a table makes rows of
// the page it shows.
struct CustomerReport {
    QList<PartyFigures> parties;
    double periodSales = 0.0;
    double periodReceipts = 0.0;
    double currentReceivable = 0.0;
    double customerCredit = 0.0;

    // Adds the party unless all three figures are near zero.
    void add(const PartyFigures &figures);
    void add(PartyFigures &&figures);
    // Orders the rows; ties keep the order they were added in.
    void finish();
    // At most `limit` rows from `offset` on; all of them by default.
    Rows rows(qsizetype offset = 0, qsizetype limit = -1) const;
};

// The SUPPLIERS tab: rows with "name", "mobile", "period_purchase",
// "period_paid" and "due" (positive: the business owes), largest due first.
struct SupplierReport {
    QList<PartyFigures> parties;
    double periodPurchases = 0.0;
    double periodPaid = 0.0;
    double currentDue = 0.0;

    void add(const PartyFigures &figures);
    void finish();
    Rows rows(qsizetype offset = 0, qsizetype limit = -1) const;
};

// The CUSTOMER PROFIT tab: its rows (see CustomerProfitRows), largest
// gross profit first, with the period's sale return lines without a cost.
struct CustomerProfitReport {
    static inline const QString kWalkInName = QStringLiteral("Walk-in / Unlinked Customer");

    CustomerProfitRows rows;
    double revenue = 0.0;
    double cost = 0.0;
    double grossProfit = 0.0;
    qint64 returnLinesWithoutCost = 0;

    // Profit as a percentage of revenue; 0 unless the revenue is above 0.01
    // either way.
    static double margin(double profit, double revenue);
    double overallMargin() const { return margin(grossProfit, revenue); }

    void add(const CustomerProfitGroup &group, double balance);
    // Orders the rows; ties keep the order the groups first appeared in.
    void finish();
};

// The small rules the party tabs share.
class PartyReportRules {
public:
    // An absolute value of 0.01 or less.
    static bool nearZero(double value);
    // A customer's opening balance as it counts under the filter: only under
    // "All Branches", negated when its type (opening_balance_type, else
    // balance_type, else "RECEIVABLE", any case) is "PAYABLE".
    static double customerOpening(const QVariantMap &customer, bool allBranches);
    // The same from the three stored values, under "All Branches".
    static double customerOpening(const QVariant &opening, const QVariant &openingType, const QVariant &balanceType);
};

} // namespace erp
