#pragma once

#include "database/reports/report_id_table.h"
#include "database/sqlite/database.h"
#include "models/reports/report_filter.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>
#include <vector>

namespace erp {

// What one branch's bills, receipts and sale return refunds add to a
// customer's figures: period sales, period receipts (by their own dates,
// and what bills show as received beyond the receipts naming them) and the
// all-dates balance's own bills and money received. The return lines are
// the caller's.
struct ReportCustomerSums {
    double periodSales = 0.0;
    double periodReturned = 0.0;
    double periodReceipts = 0.0;
    double periodBeyondReceipts = 0.0;
    double ownGrand = 0.0;
    double returned = 0.0;
    double received = 0.0;
};

// Where a customer's all-branches balance parts stood before its last
// counted bill (by id) added its own: that bill, and the parts before it
// (with no counted bill, 0 and the parts its money alone makes).
struct ReportCustomerTail {
    qint64 lastBill = 0;
    double grandBefore = 0.0;
    double receivedBefore = 0.0;
};

// Reads those sums by customer id at one point in time: the bills and the
// receipts in spans of neighbouring rows at once, on connections of their
// own, where the file allows it; else (or when the file changed meanwhile)
// on the given connection alone. Both give the same sums, added up in the
// same order.
class ReportCustomerSumsRead {
public:
    enum class Mode { InParts, OneConnection };

    explicit ReportCustomerSumsRead(Database &database);

    // `meanwhile` (if any) runs once on this thread while the parts read;
    // its failure is thrown. `alongside` are further reads of the same point
    // in time, each a part of its own (in the one connection's transaction
    // when read there).
    IdTable<ReportCustomerSums> read(const ReportFilter &filter, const std::function<void()> &meanwhile = {},
                                     Mode mode = Mode::InParts,
                                     const std::vector<std::function<void(const SqlReader &)>> &alongside = {}) const;

    // The all-branches balance parts (own bills and money received; the
    // return lines are the caller's) of every customer id of 1 or more with
    // any, by the whole read on `reader`: from the kept bill figures, or from
    // the bills themselves with `keptBills` false.
    // With `tails`, also each such customer's tail.
    static QHash<qint64, ReportCustomerSums> balances(const SqlReader &reader, bool keptBills,
                                                      QHash<qint64, ReportCustomerTail> *tails = nullptr);
    // The same parts of the `customers` alone, from their own rows and the
    // kept bill figures: equal to the whole read's, bit for bit.
    static QHash<qint64, ReportCustomerSums> balancesOf(const SqlReader &reader, const QList<qint64> &customers,
                                                        QHash<qint64, ReportCustomerTail> *tails = nullptr);
    // The parts of the `customer` whose `tail` was right before the writes
    // since, where those named only its tail's bill or later ones and added
    // no money of no bill: its tail's sums, then its bills from the tail's
    // on in bill order with their own receipts, as the whole read adds them,
    // so bit for bit the same; `tail` moves to its last counted bill. None
    // when no counted bill is left from the tail's on.
    static std::optional<ReportCustomerSums> appended(const SqlReader &reader, qint64 customer,
                                                      ReportCustomerTail &tail);
    // Adds the period parts (sales, receipts and money beyond them) of a
    // dated period under "All Branches" where the file keeps the bill
    // figures, reading the period's own rows: its bills by the kept figures'
    // day index, its receipts by their date index (dates of another form by
    // their partial index), and only the bills that may show money beyond
    // their receipts. Equal to the whole read's, bit for bit; the caller
    // holds the point in time. False (nothing added) for any other filter.
    static bool addKeptPeriod(const SqlReader &reader, const ReportFilter &filter, IdTable<ReportCustomerSums> &sums);
    // The same parts under "All Branches" for a filter of every date, added
    // to the kept balance parts in `sums`: the period's sales are the kept
    // own bills, its receipts every receipt and refund that counts, in their
    // stored order, and the money beyond receipts as for a period. Equal to
    // the whole read's, bit for bit; the caller holds the point in time.
    // False (nothing added) for any other filter.
    static bool addKeptEveryDay(const SqlReader &reader, const ReportFilter &filter, IdTable<ReportCustomerSums> &sums);
    // An SQL test for a stored party id that is not a plain integer (a few
    // odd rows, found by an index of their own).
    static QString oddId(const QString &column);

private:
    Database &m_database;
};

} // namespace erp
