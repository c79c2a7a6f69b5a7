#pragma once

#include "models/reports/profit_loss_figures.h"
#include "models/reports/report_stored_cells.h"
#include "models/returns/return_report_summary.h"
#include "utils/row.h"

#include <QDate>
#include <QMap>
#include <QVariant>

#include <memory>
#include <utility>

namespace erp {

// One bill of the SALES or SERVICE table: its stored columns as read, the
// figures of the shared bill read, what it received and still owes, its
// returns and return credit, and a service invoice's job card. The stored
// columns are cells of the buffer the lines of one read share.
struct ReportBillLine {
    using Cell = ReportStoredCells::Cell;

    qint64 id = 0;
    // The job card it invoices; 0 for a sales bill.
    qint64 jid = 0;
    // Where its cells' texts lie; null while it has none.
    std::shared_ptr<ReportStoredCells> cells;
    Cell billDate;
    Cell billNumber;
    Cell customerId;
    Cell customerName;
    Cell customerMobile;
    Cell grandTotal;
    Cell advancePaid;
    Cell receivedAmount;
    // Its receipts' amounts added up.
    double receipted = 0.0;
    double revenue = 0.0;
    double gst = 0.0;
    double cost = 0.0;
    double paid = 0.0;
    double due = 0.0;
    // Where its returned amount, net total and return credit applied lie
    // among the cells kept apart (ReportStoredCells::keep), when it has a
    // posted return or received return credit; -1 without. Few bills have
    // them, so a year of lines holds no room for them.
    qint32 returnCells = -1;
    // The same of its job card's number, service category and status, when
    // the card exists.
    qint32 cardCells = -1;

    bool returnsApplied() const { return returnCells >= 0; }
    bool hasCard() const { return cardCells >= 0; }
    // The return figures above (0 without).
    double returnedAmount() const { return keptNumber(returnCells, 0); }
    double netTotal() const { return keptNumber(returnCells, 1); }
    double returnCreditApplied() const { return keptNumber(returnCells, 2); }

    // A stored column's value as the row maps carry it.
    QVariant value(const Cell &cell) const;
    // A stored column as Lenient::toDouble and ReportRowRules::n read its
    // value; a stored number answers without a QVariant made of it.
    double lenientNumber(const Cell &cell) const;
    double reportNumber(const Cell &cell) const;
    // Keyed as the bill tables read rows: the stored column names, `revenue`,
    // `gst`, `cost`, `jid`, `receipted`, `paid`, `due`; `returned_amount`,
    // `net_total` and `return_credit_applied` with returns; `card_id`,
    // `job_card_number`, `service_category` and `job_status` with a card.
    Row toRow() const;

private:
    double keptNumber(qint32 at, qint32 offset) const;
};

} // namespace erp

// Moved, not copied, when a year's bills are gathered.
Q_DECLARE_TYPEINFO(erp::ReportBillLine, Q_RELOCATABLE_TYPE);

namespace erp {

// The period's bills split into sales bills and service invoices, newest id
// first, with the totals of both lists and the period's posted return lines.
struct BillReport {
    QList<ReportBillLine> salesBills;
    QList<ReportBillLine> serviceBills;
    ReportBillSums sums;
    ReturnReportSummary returns;
    Rows saleReturnLines;
    double salesInvoiceTotal = 0.0;
    double salesInvoiceReceived = 0.0;
    double salesInvoiceDue = 0.0;
    double serviceInvoiceTotal = 0.0;
    double serviceInvoiceDue = 0.0;

    // Derived from the total and the pending amount, never below 0; it
    // differs from the sum of the bills' own received amounts when a bill has
    // a return, credit applied or more received than its net total.
    double serviceInvoiceReceived() const;
    // Revenue and cost net of the period's sale returns, as the P&L has them.
    ProfitLossFigures figures() const;
    // At most `limit` bills of `bills` from `offset` on, as rows; a table
    // shows a page at a time.
    static Rows rows(const QList<ReportBillLine> &bills, qsizetype offset = 0, qsizetype limit = -1);
};

// One purchase bill of the PURCHASE table: its stored columns as read (the
// linked payment figures replaced by the return projection's when it has
// returns or return credit), that projection's figures, and what it paid
// and still owes. The stored columns are cells of the buffer the lines of
// one read share.
struct ReportPurchaseLine {
    using Cell = ReportStoredCells::Cell;

    std::shared_ptr<ReportStoredCells> cells;
    Cell id;
    Cell purchaseDate;
    Cell purchaseNumber;
    Cell supplierName;
    Cell grandTotal;
    Cell paidAmount;
    Cell paymentMode;
    Cell billStatus;
    Cell branch;
    Cell linkedPaidAmount;
    Cell linkedBalanceAmount;
    // Set when it has a posted return or return credit.
    bool returnsApplied = false;
    double returnedAmount = 0.0;
    double netTotal = 0.0;
    double returnCreditApplied = 0.0;
    double balanceAmount = 0.0;
    QVariant returnNotes;
    double paid = 0.0;
    double balance = 0.0;

    QVariant value(const Cell &cell) const;
    // Keyed as the purchase bill figures read rows, with `paid` and
    // `balance`; `returned_amount`, `net_total`, `return_credit_applied`,
    // `_returns` and `balance_amount` with returns.
    Row toRow() const;
};

} // namespace erp

// Moved, not copied, when the period's purchases are gathered.
Q_DECLARE_TYPEINFO(erp::ReportPurchaseLine, Q_RELOCATABLE_TYPE);

namespace erp {

// The period's active purchase bills (newest purchase date first) with
// `paid`, `balance` and `items` (the quantity of their lines) on each row.
struct PurchaseReport {
    QList<ReportPurchaseLine> purchases;
    ReturnReportSummary returns;
    Rows returnLines;
    double total = 0.0;
    double paid = 0.0;
    double balance = 0.0;
    double itemsPurchased = 0.0;

    // At most `limit` purchases of `lines` from `offset` on, as rows; a
    // table shows a page at a time.
    static Rows rows(const QList<ReportPurchaseLine> &lines, qsizetype offset = 0, qsizetype limit = -1);
    // Linked supplier payments when the row has them, else its own paid amount.
    static double purchasePaid(const QVariantMap &purchase);
    static double purchasePaid(const QVariant &linkedPaid, const QVariant &paidAmount);
    // The linked balance when the row has one, else total - paid, never below 0.
    static double purchaseBalance(const QVariantMap &purchase);
    static double purchaseBalance(const QVariant &linkedBalance, const QVariant &grandTotal, double paid);
};

// Every product, company-wide, whatever the branch and period.
struct InventoryReport {
    Rows products;
    double stockCostValue = 0.0;
    double potentialSaleValue = 0.0;
    qint64 lowStockItems = 0;

    // Stock at or below its minimum (0 and 0 too) is low.
    static bool lowStock(const QVariantMap &product);
    // The product's stock at its cost of goods (`cost_of_goods`, the unit
    // cost without claimed GST, when the row carries it; else its purchase
    // price).
    static double stockCost(const QVariantMap &product);
    void add(const QVariantMap &product);
};

// One day's or month's figures of one display branch, in rupees.
struct TrendRow {
    QString period;
    QString branch;
    double gst = 0.0;
    double esavai = 0.0;
    double revenue = 0.0;
    double cost = 0.0;
    double expense = 0.0;

    // Counter expenses sit among the expenses, so the counter's profit is its income.
    double esavaiProfit() const { return esavai; }
    double profit() const { return revenue - cost - expense; }
};

// The trend rows, newest period first (descending "period|branch" text),
// with the period's count of sale return lines without a known cost.
struct TrendReport {
    QList<TrendRow> rows;
    qint64 returnLinesWithoutCost = 0;

    // Builds the rows from contributions added one at a time.
    class Builder {
    public:
        // The head office's rows group under `headOfficeTown` (the profile's
        // town; blank: "Kelvanur").
        Builder(bool monthly, QString headOfficeTown) : m_monthly(monthly), m_headOfficeTown(std::move(headOfficeTown))
        {}
        // The row of the day's period and the branch's display name; none
        // (the contribution is dropped) for a day that is not valid.
        TrendRow *at(const QDate &day, const QVariant &branch);
        TrendReport finish();

    private:
        bool m_monthly;
        QString m_headOfficeTown;
        QMap<QString, TrendRow> m_groups;
    };
};

// The display rules of one return line of the reports.
class ReturnLineCells {
public:
    // The snapshot's product name; empty when the snapshot is no JSON object
    // or has none.
    static QString productName(const QVariant &snapshot);
    // The line's note number (ReturnRules::noteNumber).
    static QString noteNumber(const QVariantMap &line);
    // The tax of the line in rupees.
    static double taxReversed(const QVariantMap &line);
};

} // namespace erp
