// Times the five invoice edits on five-line bills of a copy of the five-year
// data set: the initial advance, the date, adding a product line, changing a
// line's quantity and removing the added line. Each run takes another bill
// that accepts edits; a refusal is timed apart from the successful edits.
//
// Usage: bench_invoice_edits [folder] [--runs N]   (run generate_dataset first;
// the data set in the folder is copied, never changed)
#include "bench_data_copy.h"
#include "bench_preamble.h"

#include "database/database_helper.h"
#include "database/sales/invoice_edit_store.h"
#include "services/session/customer_ledger_sync.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"

#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <vector>

using namespace erp;

namespace {

// Times one edit: a success joins the edit's figures, a refusal the
// refusals' own, so neither hides in the other.
void timed(std::vector<double> &into, std::vector<double> &refusals, const std::function<void()> &edit)
{
    QElapsedTimer timer;
    timer.start();
    try {
        edit();
        into.push_back(double(timer.nsecsElapsed()) / 1e6);
    } catch (const ErpError &error) {
        refusals.push_back(double(timer.nsecsElapsed()) / 1e6);
        std::fprintf(stderr, "refused: %s\n", error.what());
    }
}

// Active bills across the whole id range that an edit may change (no posted
// return, no return credit received), each brought to five lines (the
// generated bills have four: a copy of the last line is added, untimed).
QList<qint64> fiveLineBills(Database &db, int wanted)
{
    QList<qint64> bills;
    const qint64 last = db.scalar(QStringLiteral("SELECT MAX(id) FROM bills")).toLongLong();
    for (qint64 probe = 1; bills.size() < wanted && probe <= last; probe += 997) {
        const QString status = db.scalar(QStringLiteral("SELECT bill_status FROM bills WHERE id = ?"), {probe})
                                   .toString()
                                   .trimmed()
                                   .toUpper();
        const Rows lines =
            db.rawQuery(QStringLiteral("SELECT * FROM bill_items WHERE bill_id = ? ORDER BY id"), {probe});
        const qint64 receipts =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE bill_id = ?"), {probe}).toLongLong();
        // A bill with a return or return credit refuses every edit.
        const bool returned =
            db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM document_returns WHERE kind = 'sale' AND "
                                     "source_id = ?1) OR EXISTS (SELECT 1 FROM return_credit_allocations WHERE "
                                     "kind = 'sale' AND target_id = ?1)"),
                      {probe})
                .toBool();
        // The advance edit takes bills with at most one receipt.
        if (status == QLatin1String("CANCELLED") || lines.isEmpty() || lines.size() > 5 || receipts > 1 || returned)
            continue;
        const double grandTotal =
            db.scalar(QStringLiteral("SELECT grand_total FROM bills WHERE id = ?"), {probe}).toDouble();
        db.transaction([&](Transaction &txn) {
            for (qsizetype added = lines.size(); added < 5; ++added) {
                Row copy = lines.last();
                copy.remove(QStringLiteral("id"));
                // Generated rates leave GST on top; an inclusive recalculation
                // must not fall below the money the bill already received.
                copy.insert(QStringLiteral("quantity"), 1);
                copy.insert(QStringLiteral("rate"), grandTotal);
                txn.insert(QStringLiteral("bill_items"), copy);
            }
        });
        bills.append(probe);
    }
    return bills;
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 20, QStringLiteral("bench-invoice-edits"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();

    Actor actor;
    actor.userId = 1;
    actor.username = QStringLiteral("admin");
    actor.branchScope = AllBranches::kName;
    actor.permissions = {QStringLiteral("invoice")};
    CustomerLedgerSync ledger;
    int announced = 0;
    ledger.listen([&](const CustomerLedgerChange &) { ++announced; });

    const QList<qint64> bills = fiveLineBills(db, runs);
    std::printf("five-line bills found: %lld\n", static_cast<long long>(bills.size()));
    std::vector<double> advance, date, add, edit, remove, refused;
    for (const qint64 billId : bills) {
        const Rows lines = db.rawQuery(
            QStringLiteral("SELECT * FROM bill_items WHERE bill_id = ? AND product_id > 0 ORDER BY id LIMIT 1"),
            {billId});
        const qint64 product = 1 + (billId * 37) % 10000;
        // Untimed: enough stock for the added and the raised quantities.
        db.transaction([&](Transaction &txn) {
            txn.rawUpdate(QStringLiteral("UPDATE products SET stock = stock + 10 WHERE id = ?"), {product});
            if (!lines.isEmpty())
                txn.rawUpdate(QStringLiteral("UPDATE products SET stock = stock + 10 WHERE id = ?"),
                              {lines.first().value(QStringLiteral("product_id"))});
        });
        const double total =
            db.scalar(QStringLiteral("SELECT grand_total FROM bills WHERE id = ?"), {billId}).toDouble();
        timed(advance, refused, [&] {
            InvoiceEditStore(db, actor, &ledger).editAdvance(billId, total / 2, QStringLiteral("Cash"), QString());
        });
        timed(date, refused, [&] { InvoiceEditStore(db, actor, &ledger).editDate(billId, QDate(2026, 11, 15)); });
        timed(add, refused, [&] {
            InvoiceEditStore(db, actor, &ledger)
                .addItem(billId, QStringLiteral("Bench item"), QStringLiteral("8525"), 1, 500.0, 18.0, product);
        });
        if (!lines.isEmpty()) {
            const Row &line = lines.first();
            timed(edit, refused, [&] {
                InvoiceEditStore(db, actor, &ledger)
                    .editItem(billId, line.value(QStringLiteral("id")).toLongLong(),
                              line.value(QStringLiteral("product_name")).toString(), QStringLiteral("8525"),
                              line.value(QStringLiteral("quantity")).toLongLong() + 1,
                              line.value(QStringLiteral("rate")).toDouble(), 18.0);
            });
        }
        const qint64 added =
            db.scalar(QStringLiteral("SELECT MAX(id) FROM bill_items WHERE bill_id = ?"), {billId}).toLongLong();
        timed(remove, refused, [&] { InvoiceEditStore(db, actor, &ledger).removeItem(billId, added); });
    }
    for (const auto &[name, values] : {std::pair<const char *, std::vector<double> &>{"editAdvance", advance},
                                       {"editDate", date},
                                       {"addItem (product)", add},
                                       {"editItem (quantity)", edit},
                                       {"removeItem (product)", remove}}) {
        if (!values.empty())
            benchReport(name, values);
    }
    if (!refused.empty())
        benchReport("refused edits (not in the figures above)", refused);
    std::printf("refused: %lld   customer changes announced: %d\n", static_cast<long long>(refused.size()), announced);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
