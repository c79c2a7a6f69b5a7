#pragma once

#include "database/reports/report_row_reader.h"
#include "database/sqlite/sql_reader.h"
#include "models/reports/report_stored_cells.h"

#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace erp {

// The customer receipts the ACCOUNTS tab lists and sums per bill, read by
// column: every receipt in stored order (a span of rowids at a time), or only
// the period's where the kept bill figures answer the rest, with the
// receipts of the few bills whose sums are still wanted.
class AccountCustomerReceipts {
public:
    // A payment row of the period, to list once the statuses are known; its
    // date and reference (mostly distinct per row) as cells of its list's
    // buffer, so hundreds of thousands of receipts make no string each.
    struct Payment {
        qint64 bill = 0;
        QVariant branch;
        ReportStoredCells::Cell date;
        double amount = 0.0;
        ReportStoredCells::Cell reference;
        QVariant mode;
    };

    // One receipt's bill, by the view's id rule and by the report's.
    struct Amount {
        qint64 rowid = 0;
        qint64 viewBill = 0;
        qint64 reportBill = 0;
        double amount = 0.0;
    };

    // The receipts read, in stored order, and the period's ones.
    struct Read {
        std::vector<Amount> amounts;
        std::vector<Payment> payments;
        // The payments' dates and references.
        ReportStoredCells texts;
        // The bills (by either id rule) a receipt names by other than a whole
        // number, or with money not stored as a number: the kept receipt
        // totals do not sum these as this tab does.
        std::vector<qint64> oddBills;
        // Of a period read: each listed receipt's bill that has kept figures,
        // and whether it counts.
        std::vector<std::pair<qint64, bool>> statuses;
    };

    // The kept bill figures' ids and which of them are inactive, when they
    // hold every id from the least to the largest (no bill deleted between):
    // then a bill's status needs no lookup in the wide kept table.
    struct KeptBills {
        bool whole = false;
        qint64 first = 1;
        qint64 last = 0;
        // Those whose stored status reads as inactive (an integer 0), in order.
        std::vector<qint64> inactive;

        static KeptBills of(const SqlReader &reader);
        // With `whole`: whether the bill has kept figures, and its status.
        bool holds(qint64 id) const { return id >= first && id <= last; }
        bool active(qint64 id) const;
    };

    // Rowids after `after` and up to `upTo`, when given.
    struct Span {
        std::optional<qint64> after;
        std::optional<qint64> upTo;
        // `parts` spans of the rowids up to `largest`, shared evenly; together
        // they hold every row, in rowid order.
        static std::vector<Span> of(qint64 largest, int parts);
    };

    // Every receipt of the span: its amount (with `everyAmount`, else only
    // an odd receipt's) and, when in the period, its row.
    static Read span(const SqlReader &reader, ReportRowReader &period, const Span &span, qint64 largestRowid,
                     bool everyAmount);

    // Only the period's receipts, found by their date (a plain date through
    // its index, any other through the index of such dates), in stored
    // order with their bill's kept status, and the receipts of odd bills or
    // money (through an index of their own) as amounts. Needs the kept bill
    // figures and a period of days.
    static Read period(const SqlReader &reader, ReportRowReader &period, const ReportFilter &filter);

    // The receipts naming one of `bills` by a whole number, as amounts (by
    // the bill index); with `odd` (a period read's odd receipts) merged in,
    // in stored order.
    static std::vector<Amount> ofBills(const SqlReader &reader, std::vector<qint64> bills,
                                       const std::vector<Amount> &odd);
};

} // namespace erp
