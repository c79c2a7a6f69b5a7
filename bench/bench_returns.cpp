// Measures the return store on the five-year data set: posting a sales
// return, loading a bill for a return, applying return credit, one
// customer's bills with their returns projected, and the report lines with
// their summary. Works on its own copy of the data set, to which it adds the
// returns of the generator when the copy predates them.
//
// Usage: bench_returns [folder] [--source data-folder] [--runs N]
#include "bench_common.h"
#include "bench_return_data.h"

#include "database/database_helper.h"
#include "models/returns/return_report_summary.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

using namespace erp;

namespace {

// Takes the argument after the first match. The loop stops one short of the end, so a name given
// last, with no value behind it, yields the fallback.
QString option(int argc, char **argv, const char *name, const QString &fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == name)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return fallback;
}

} // namespace

// The notes posted in the first loop are what the second loop draws credit from, and the report
// runs last so that it reads the new returns too. Keep that order.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString source = option(argc, argv, "--source", QStringLiteral("/tmp/bench_data"));
    const int runs = benchRuns(argc, argv, 20);
    // Has to come before the database path is read and the helper first used, so that both see the
    // bench's folder.
    useBenchFolder(argc, argv);
    const QString target = DatabaseHelper::databaseFilePath();
    // A copy from an earlier run is kept, together with the returns that run posted.
    if (!QFileInfo::exists(target)) {
        // The data folder's layout under its own HOME.
        const QString from = source + target.mid(target.indexOf(QStringLiteral("/share/")));
        // QFile::copy does not create missing folders.
        QFileInfo(target).absoluteDir().mkpath(QStringLiteral("."));
        if (!QFile::copy(from, target)) {
            std::printf("Could not copy %s\n", qPrintable(from));
            return 1;
        }
    }
    Database &db = DatabaseHelper::instance().database();
    bench::ensureBillLookupIndexes(db);
    bench::addReturnData(db);

    std::vector<double> post, load, apply, projected, report;
    // Posting changes the data, so each sample needs a bill of its own. Bills returned in earlier
    // runs drop out and the next ones, such as 63 and 113 after 13, take their place.
    const Rows fresh = db.rawQuery(QStringLiteral("SELECT id, customer_id FROM bills WHERE id % 50 = 13 AND "
                                                  "bill_status = 'ACTIVE' AND id NOT IN (SELECT source_id FROM "
                                                  "document_returns WHERE kind = 'sale') ORDER BY id LIMIT ?"),
                                   {runs});
    QList<qint64> notes;
    for (const Row &bill : fresh) {
        const qint64 id = RowValue::integer(bill, QStringLiteral("id"));
        // The request key ends in the bill's id padded to ten digits,
        // "bench-run-return-0000000013", so it differs for each bill.
        post.push_back(
            benchMillis([&] { notes << bench::postSaleReturn(db, id, QStringLiteral("bench-run-return")); }));
        // Loaded after the post, so the bill is read with a return already on it.
        load.push_back(benchMillis([&] { ReturnStore::source(db, ReturnKind::sale, id); }));
        const QVariant customer = bill.value(QStringLiteral("customer_id"));
        // The time includes reading the customer's bills, not just projecting the returns onto
        // them.
        projected.push_back(benchMillis([&] {
            const Rows bills =
                db.rawQuery(QStringLiteral("SELECT * FROM bills WHERE customer_id = ? ORDER BY id"), {customer});
            ReturnStore(db).projectBills(ReturnKind::sale, bills);
        }));
    }
    // Credit from each new note to a later bill of the same customer.
    for (qint64 note : notes) {
        const Row row = db.rawQuery(QStringLiteral("SELECT * FROM document_returns WHERE id = ?"), {note}).first();
        // Takes the newest active bill with nothing received, leaving out the one the note came
        // from.
        const Rows targets = db.rawQuery(
            QStringLiteral(
                "SELECT id, bill_date FROM bills WHERE customer_id = ? AND id <> ? AND bill_status = 'ACTIVE' "
                "AND received_amount = 0 ORDER BY id DESC LIMIT 1"),
            {row.value(QStringLiteral("party_id")), row.value(QStringLiteral("source_id"))});
        const qint64 available = ReturnCreditStore(db).availablePaise(note);
        if (targets.isEmpty() || available <= 0)
            continue;
        ReturnCreditRequest credit;
        credit.actor = bench::benchActor();
        // A note with 60 paise left gives 60, one with 11800 gives 100.
        credit.amountPaise = std::min<qint64>(available, 100);
        credit.date = QDateTime(QDate(2027, 1, 1), QTime(10, 0));
        credit.requestKey = QStringLiteral("bench-run-credit-%1").arg(note, 10, 10, QLatin1Char('0'));
        credit.returnId = note;
        credit.targetId = RowValue::integer(targets.first(), QStringLiteral("id"));
        // The catch sits inside the timed call, so a refused credit leaves a sample too.
        apply.push_back(benchMillis([&] {
            try {
                ReturnCreditStore::apply(db, credit);
            } catch (const ErpError &error) {
                std::printf("apply refused: %s\n", error.what());
            }
        }));
    }
    ReturnReportSummary summary;
    // Five passes whatever --runs says. Each starts from the stored lines again, and the last
    // summary is the one printed.
    for (int run = 0; run < 5; ++run) {
        report.push_back(benchMillis([&] {
            summary = ReturnReportSummary::calculate(
                ReturnStore(db).reportLines(), AllBranches::kName,
                [](const QVariant &date) { return date.toString() >= QLatin1String("2025-04-01"); });
        }));
    }
    benchReport("ReturnStore::post (sales return)", post);
    benchReport("ReturnStore::source", load);
    if (!apply.empty())
        benchReport("ReturnCreditStore::apply", apply);
    benchReport("projectBills of one customer", projected);
    benchReport("reportLines + ReturnReportSummary", report);
    std::printf("Summary: sales %lld paise over %lld lines without cost\n",
                static_cast<long long>(summary.saleTotalPaise), static_cast<long long>(summary.saleLinesWithoutCost));
    // Closed by hand while the application object still exists.
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
