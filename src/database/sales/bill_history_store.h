#pragma once

#include "database/sqlite/database.h"

#include <QString>

#include <optional>

namespace erp {

// What the invoice list shows: one of the six filters, the search text as
// typed and the user's branch scope.
struct BillHistoryQuery {
    // "ALL", "GST", "NON_GST", "PAID", "PARTIAL" or "DUE"; anything else
    // passes every bill.
    QString filter = QStringLiteral("ALL");
    // Trimmed and lower-cased before it is matched.
    QString search;
    // AllBranches::kName shows every branch.
    QString branchScope;
    // Stands in for a bill without a branch.
    QString defaultBranch;
};

// The dashboard figures and the count line over one slice of bills. Slices
// add up, so a long list is summed a few thousand bills at a time.
struct BillHistorySummary {
    qint64 activeCount = 0;
    qint64 cancelledCount = 0;
    qint64 valuePaise = 0;
    qint64 receivedPaise = 0;
    qint64 duePaise = 0;
    // Bills that pass the query's filter and search.
    qint64 matchingCount = 0;

    BillHistorySummary &operator+=(const BillHistorySummary &other);
};

// The reads of the invoice workspace and the bill details page. Each bill's
// received amount, balance and payment status are worked out from its
// receipts in the same statement that lists it, net of posted returns and
// applied return credit, so filters, pages and figures agree.
class BillHistoryStore {
public:
    // Row keys added to every listed bill.
    static inline const QString kStatus = QStringLiteral("display_status");
    static inline const QString kRecomputed = QStringLiteral("figures_recomputed");

    explicit BillHistoryStore(Database &database) : m_database(database) {}

    // At most `limit` bills with ids below `beforeId` (all when none),
    // newest first, carrying the recomputed advance_paid, received_amount,
    // balance_amount and payment_status, display_status and the return
    // projection's keys.
    // `fromId` keeps the read to ids from it up: a search reads the list in
    // slices.
    Rows getBillHistory(const BillHistoryQuery &query, std::optional<qint64> beforeId, int limit,
                        std::optional<qint64> fromId = std::nullopt) const;

    // Whether the search index narrows the query's search to few bills: the
    // search then reads and counts them in one short step.
    bool searchNarrows(const BillHistoryQuery &query) const;
    // The bills with ids in [fromId, toId] that pass the filter and the
    // search (the count line alone, without the tiles' figures).
    qint64 countMatching(const BillHistoryQuery &query, qint64 fromId, qint64 toId) const;

    // The largest bill id (0 for none): where a summary starts.
    qint64 maxBillId() const;
    // Figures over the bills with ids in [fromId, toId] within the scope.
    BillHistorySummary summarize(const BillHistoryQuery &query, qint64 fromId, qint64 toId) const;

    // The stored bill row; none when it is gone.
    std::optional<Row> getBill(qint64 billId) const;
    // The newest job card whose invoice_number is the number; 0 for none.
    qint64 serviceJobCardIdForBillNumber(const QString &billNumber) const;

    // The bill's receipts: its customer_payments rows and the older
    // payment_history receipts not already counted by them, each with
    // payment_amount, oldest first by payment_date.
    Rows getBillPaymentHistory(qint64 billId) const;

    // reference_number of the bill's lowest-id receipt; empty for none.
    QString firstReceiptReference(qint64 billId) const;

private:
    // The branch scope, the type filter and the search over the bills
    // table, narrowed by the search index where it can.
    QStringList listedConditions(const SqlReader &reader, const BillHistoryQuery &query, QVariantList &args) const;
    // `where` limits the bills; `ranged` sums a whole slice of ids.
    QString figuresSql(const SqlReader &reader, const QString &where, bool ranged) const;

    Database &m_database;
};

} // namespace erp
