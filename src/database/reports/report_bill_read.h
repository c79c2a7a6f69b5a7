#pragma once

#include "database/reports/report_store.h"
#include "database/sqlite/database.h"
#include "models/reports/business_report_data.h"
#include "models/reports/report_filter.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace erp {

class Statement;

// The period's bill rows with the figures of `ReportStore::billRows`: from the
// figures the file keeps per bill (ReportBillFigures) where it keeps them,
// else read as a few flat queries: the bills by their stored dates, then the movements,
// lines and job card parts of runs of neighbouring ids, summed per bill in
// memory. One query that joins every line to its product costs most of a
// second on a year of a busy branch; these stream the same rows in a fraction.
class ReportBillRead {
public:
    explicit ReportBillRead(Database &database);

    // Newest id first.
    ReportBillRows read(const ReportFilter &filter) const;
    // From the figures the file keeps per bill, when it keeps them (see
    // ReportBillFigures::kept).
    ReportBillRows readKept(const ReportFilter &filter) const;
    // The same bills from the kept figures as the bill tables list them, in
    // the same order: each line with its figures, stored columns and
    // receipts, and a service invoice whose card exists with that card's
    // cells; no row of figures beside it.
    QList<ReportBillLine> readKeptLines(const ReportFilter &filter) const;
    // Ids from `low` to `high`, both included.
    struct IdSpan {
        qint64 low = 0;
        qint64 high = -1;
    };
    // The same of the bills whose ids lie in `ids` alone (all without), with
    // room made at once for `room` of them under "All"; a period's room grows.
    QList<ReportBillLine> readKeptLines(const ReportFilter &filter, std::optional<IdSpan> ids, qsizetype room) const;
    // The lowest and highest id of the kept bills the filter's period may
    // hold, of any branch; none when it holds none.
    std::optional<IdSpan> keptSpan(const ReportFilter &filter) const;

    // One of `readKept`'s bills as a few numbers, with the place `group`
    // gave it.
    struct KeptFigures {
        qint64 id = 0;
        qint64 jid = 0;
        double revenue = 0.0;
        double cost = 0.0;
        qsizetype group = 0;
    };
    // `readKept`'s bills in its order with the same costs, read without the
    // texts of a customer's bill: `group` is called on each with its customer
    // id and its id, and for a bill of no customer (a walk-in) with its
    // stored name and mobile (null for any other bill; `keptTexts` reads
    // them).
    std::vector<KeptFigures> readKeptFigures(
        const ReportFilter &filter,
        const std::function<qsizetype(qint64 customerId, qint64 billId, const QVariant &name, const QVariant &mobile)>
            &group) const;
    // A kept bill's stored customer name and mobile.
    std::pair<QVariant, QVariant> keptTexts(qint64 id) const;

    // A stored column of the statement's row as a cell of `cells`.
    static ReportStoredCells::Cell cellOf(ReportStoredCells &cells, const Statement &read, int column);

    // Runs `sql` (two parameters: the first and last id of a run) over the
    // ascending runs of neighbouring `ids`, handing each row to `row`; the
    // rows of ids between a run's ends come too.
    static void forEachRun(Database &database, const QString &sql, QList<qint64> ids,
                           const std::function<void(const Statement &)> &row);

private:
    // The bills of one slice of the period's query with their costs.
    ReportBillRows readSlice(const ReportClause &rows) const;
    // Parts cost of each service invoice's job card.
    void addPartsCost(ReportBillRows &bills) const;
    // Product cost of each sales bill: its sale movements, else its lines at
    // today's purchase price.
    void addSalesCost(ReportBillRows &bills) const;
    // Cost of the bills of `ids` (sales bills without sale movements): their
    // lines at today's purchase price, added to the `cost` of each such bill
    // of `bills` (a list of ReportBillRow or ReportBillLine).
    template <typename Bills> void addLinesCost(Bills &bills, const QList<qint64> &ids) const;

    Database &m_database;
};

} // namespace erp
