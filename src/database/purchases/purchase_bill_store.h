#pragma once

#include "database/sqlite/database.h"

#include <QDateTime>
#include <QString>

namespace erp {

// Which bills the purchase history shows: one period ("Day", "Week",
// "Month", "Year") around `now`, within a branch scope ("All Branches" or one
// branch; a bill without a branch belongs to `defaultBranch`).
struct PurchaseBillPeriodFilter {
    QString period = QStringLiteral("Year");
    QDateTime now;
    QString branchScope;
    QString defaultBranch;
};

// The period's figures over its active bills: item quantities cut to whole
// numbers, the bills' grand totals and the items' sale value in paise.
struct PurchasePeriodFigures {
    qint64 productCount = 0;
    qint64 purchasePaise = 0;
    qint64 salePaise = 0;
};

// Purchase numbers and the reads of saved purchase bills.
class PurchaseBillStore {
public:
    explicit PurchaseBillStore(Database &database) : m_database(database) {}

    // The next "PUR-" number (DocumentSeries::purchase), which brings
    // purchase_counters row 1 to the highest in use. Only a preview: the
    // save takes its number inside its own transaction.
    QString generatePurchaseNumber();

    // Newest first, with the site-fund and payment figures and the return
    // projection. A limit of -1 lists every bill.
    Rows getPurchaseBills(qint64 limit = -1, qint64 offset = 0) const;
    // One supplier's bills of every status, in the same order and with the
    // same computed fields as getPurchaseBills.
    Rows getSupplierPurchaseBills(qint64 supplierId) const;
    // The bills whose row passes `condition` (SQL the caller's code builds,
    // its values bound in order), in the same order as getPurchaseBills, each
    // with only the columns a list of bills shows and sums (id,
    // purchase_date, purchase_number, supplier_name, grand_total,
    // paid_amount, payment_mode, bill_status, branch) and the same linked
    // paid and balance figures and return projection.
    Rows getPurchaseBillFiguresWhere(const QString &condition, const QVariantList &arguments) const;
    // Its statement before the return projection, for readers by column: the
    // columns above in that order, then linked_paid_amount and
    // linked_balance_amount.
    static QString purchaseBillFiguresSql(const QString &condition);
    // The filter's bills of every status, in the same order and with the same
    // computed fields as getPurchaseBills, one page at a time.
    Rows getPurchaseBillsInPeriod(const PurchaseBillPeriodFilter &filter, qint64 limit, qint64 offset) const;
    // One aggregate over the filter's active bills and their items.
    PurchasePeriodFigures getPurchasePeriodFigures(const PurchaseBillPeriodFilter &filter) const;
    // The stored number of one bill; empty when there is no such bill.
    QString purchaseNumberOf(qint64 purchaseBillId) const;
    // The bill's lines in entry order, each with serial_entries.
    Rows getPurchaseBillItems(qint64 purchaseBillId) const;

private:
    // `pageSql` selects whole purchase_bills rows of one page, ordered; its
    // arguments come first.
    Rows billsWithFigures(const QString &pageSql, QVariantList arguments) const;
    // The period and scope condition on purchase_bills, arguments appended;
    // with the text range of the period's candidates in front when asked.
    QString periodCondition(const PurchaseBillPeriodFilter &filter, QVariantList &arguments, bool withCandidates) const;
    // A UNION ALL of narrow date-index ranges selecting `columns`, holding
    // every bill whose date text can lie in the period, each once.
    static QString periodCandidates(const PurchaseBillPeriodFilter &filter, const QString &columns,
                                    QVariantList &arguments);

    Database &m_database;
};

} // namespace erp
