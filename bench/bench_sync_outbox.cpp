// Measures the sync outbox on a private copy of the five-year data set (the
// shared file is never changed): the first open-time pass that installs the
// triggers and queues every existing row, the pass on an unchanged file, the
// extra cost of the triggers on customer, bill and payment writes, and the
// queue reads of the sync cycle and status strip with every baseline row
// pending and with the queue synced.
//
// Usage: bench_sync_outbox [folder] [--runs N] [--work DIR]
#include "bench_common.h"

#include "database/database_helper.h"
#include "database/schema/offline_sync_schema.h"
#include "database/schema/schema_open_pass.h"
#include "database/sqlite/database.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace erp;

namespace {

// The loop stops one short of the last argument so that argv[i + 1] exists whenever the option
// matches. A trailing --work without a value is therefore ignored and the temporary folder is
// used; if the option is given twice, the first one wins.
QString workFolder(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--work")
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return QDir::tempPath() + QStringLiteral("/bench_sync_outbox");
}

// Leaves a fresh copy at the target, whatever an earlier run left there. The -wal and -shm files
// go together with the database because SQLite pairs them with it by name alone, and a stale log
// must not sit beside a new file.
void copyDataSet(const QString &source, const QString &target)
{
    QFile::remove(target);
    QFile::remove(target + QStringLiteral("-wal"));
    QFile::remove(target + QStringLiteral("-shm"));
    auto db = Database::open(source, Database::OpenMode::ReadOnly);
    db->backupTo(target);
}

// A copy of an existing row with the given columns replaced; the id is new.
qint64 cloneRow(Transaction &txn, const QString &table, qint64 fromId, const QVariantMap &changes)
{
    // The source id has to exist: with no match, value(0) gives an empty row and only the changed
    // columns would be inserted.
    Row row =
        txn.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(SqlReader::quoteIdentifier(table)), {fromId})
            .value(0);
    // With the id left in, the insert would collide with the row it was copied from; without it
    // SQLite assigns the next one.
    row.remove(QStringLiteral("id"));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        row.insert(it.key(), it.value());
    return txn.insert(table, row);
}

// Average milliseconds of one round of measureWrites(). The customer and payment figures are per
// document, which there is a single row in a transaction of its own.
struct WriteCosts {
    double customerInsert = 0;
    double customerUpdate = 0;
    double billWithLines = 0; // per written row (bill + its lines)
    double payment = 0;
    double billPaymentUpdate = 0;
};

// Each document in a transaction of its own, as the screens write them.
WriteCosts measureWrites(Database &db, int count, const QString &tag, int offset)
{
    WriteCosts costs;
    // The ids of the clones made here, kept for the two update steps. Each insert step must
    // therefore run before its update step, and the original rows are not updated.
    QList<qint64> customers, bills;
    costs.customerInsert =
        benchMillis([&] {
            // Source ids run from 1 + offset, so with a count of 300 an offset of 600 clones
            // customers 601 to 900. The mobile number is built from the same sum: the first clone
            // of that round gets 7710000600, and rounds do not repeat each other's numbers.
            for (int i = 0; i < count; ++i) {
                customers << db.transaction([&](Transaction &txn) {
                    return cloneRow(txn, QStringLiteral("customers"), 1 + offset + i,
                                    {{QStringLiteral("mobile"), QStringLiteral("77%1").arg(10000000 + offset + i)}});
                });
            }
        }) /
        count;
    costs.customerUpdate =
        benchMillis([&] {
            for (qint64 id : customers) {
                db.transaction([&](Transaction &txn) {
                    txn.rawUpdate(QStringLiteral("UPDATE customers SET name = name || ' K' WHERE id = ?"), {id});
                });
            }
        }) /
        count;
    QList<Rows> sourceLines;
    // The line ids are looked up before the clock starts. The timed step still includes
    // cloneRow()'s own SELECT for each row, a cost that both databases bear alike.
    for (int i = 0; i < count; ++i) {
        sourceLines << db.rawQuery(QStringLiteral("SELECT id FROM bill_items WHERE bill_id = ?"), {1 + offset + i});
    }
    // Counts bills and lines together as the divisor: a bill with four lines adds 5, so bills of
    // different lengths still give a comparable time per row.
    int rows = 0;
    const double billTime = benchMillis([&] {
        for (int i = 0; i < count; ++i) {
            db.transaction([&](Transaction &txn) {
                const qint64 bill =
                    cloneRow(txn, QStringLiteral("bills"), 1 + offset + i,
                             {{QStringLiteral("bill_number"), QStringLiteral("B-%1-%2").arg(tag).arg(i)}});
                bills << bill;
                ++rows;
                for (const Row &line : sourceLines.at(i)) {
                    // The cloned line is pointed at the bill inserted just above, in the same
                    // transaction, so the source bill keeps its lines unchanged.
                    cloneRow(txn, QStringLiteral("bill_items"), line.value(QStringLiteral("id")).toLongLong(),
                             {{QStringLiteral("bill_id"), bill}});
                    ++rows;
                }
            });
        }
    });
    costs.billWithLines = billTime / rows;
    costs.payment =
        benchMillis([&] {
            for (int i = 0; i < count; ++i) {
                db.transaction([&](Transaction &txn) {
                    cloneRow(txn, QStringLiteral("customer_payments"), 1 + offset + i,
                             {{QStringLiteral("receipt_number"), QStringLiteral("R-%1-%2").arg(tag).arg(i)}});
                });
            }
        }) /
        count;
    costs.billPaymentUpdate =
        benchMillis([&] {
            // Moves 1 from balance to received on each cloned bill, so the two columns change
            // while their sum stays the same.
            for (qint64 id : bills) {
                db.transaction([&](Transaction &txn) {
                    txn.rawUpdate(QStringLiteral("UPDATE bills SET received_amount = received_amount + 1, "
                                                 "balance_amount = balance_amount - 1 WHERE id = ?"),
                                  {id});
                });
            }
        }) /
        count;
    return costs;
}

// Takes the three reads in turn within each run, so a slow spell of the machine falls on all of
// them and not on one series. The results are dropped; only the times are kept.
void reportQueueReads(Database &db, int runs, const char *state)
{
    OfflineSyncStore store(db);
    std::vector<double> pending, counts, attempt;
    for (int run = 0; run < runs; ++run) {
        pending.push_back(benchMillis([&] { store.pending(); }));
        counts.push_back(benchMillis([&] { store.counts(); }));
        attempt.push_back(benchMillis([&] { store.largestAttemptSequence(); }));
    }
    std::printf("-- queue reads, %s\n", state);
    benchReport("pending()", pending);
    benchReport("counts()", counts);
    benchReport("largest attempt order", attempt);
}

} // namespace

// Works on two copies of one source: tracked.db goes through the schema pass, plain.db does not
// and serves as the baseline for the writes. The order of the steps matters, as each queue
// measurement depends on the state the steps before it left.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 20);
    useBenchFolder(argc, argv);
    const QString source = DatabaseHelper::databaseFilePath();
    if (!QFileInfo::exists(source)) {
        std::fprintf(stderr, "No data set at %s; run generate_dataset first.\n", qPrintable(source));
        return 1;
    }
    const QString work = workFolder(argc, argv);
    QDir().mkpath(work);
    const QString plainPath = work + QStringLiteral("/plain.db");
    const QString trackedPath = work + QStringLiteral("/tracked.db");
    copyDataSet(source, plainPath);
    copyDataSet(source, trackedPath);

    // Journal and flush as the program runs its live file.
    const auto liveModes = [](Database &db) {
        db.writeOutsideTransaction([](AutoCommitWrites &writes) {
            writes.scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
            writes.execute(QStringLiteral("PRAGMA synchronous = FULL"));
        });
    };
    auto tracked = Database::open(trackedPath);
    liveModes(*tracked);
    // Timed once, since only the first call meets the copy as it came; the repeated calls below
    // measure the pass with nothing left to add.
    const double firstPass = benchMillis([&] { SchemaOpenPass::ensureSchemaOnOpen(*tracked); });
    const qint64 queued = tracked->scalar(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue")).toLongLong();
    std::printf("first open-time pass with the outbox: %.0f ms, %lld rows queued\n", firstPass, queued);

    std::vector<double> wholePass, outboxPass;
    for (int run = 0; run < runs; ++run) {
        wholePass.push_back(benchMillis([&] { SchemaOpenPass::ensureSchemaOnOpen(*tracked); }));
        // This figure includes the begin and commit of its own transaction, as well as the schema
        // check.
        outboxPass.push_back(
            benchMillis([&] { tracked->transaction([](Transaction &txn) { OfflineSyncSchema::ensure(txn); }); }));
    }
    benchReport("open-time pass, unchanged file", wholePass);
    benchReport("  of which the outbox schema", outboxPass);

    reportQueueReads(*tracked, runs, "every baseline row pending");

    // The envelope of a bill with its lines, as the sync cycle prepares it.
    std::vector<double> prepareSale;
    // Steps through widely spaced bills, 1000, 8919, 16838 and so on up to 151461 with the default
    // 20 runs, so that the runs do not keep reading neighbouring rows. The queue row is fetched
    // outside the clock.
    for (int run = 0; run < runs; ++run) {
        const Row row = tracked
                            ->rawQuery(QStringLiteral("SELECT * FROM offline_sync_queue WHERE entity = 'sale' AND "
                                                      "local_id = ?"),
                                       {1000 + run * 7919})
                            .value(0);
        prepareSale.push_back(benchMillis([&] { OfflineSyncStore(*tracked).prepare(row, {}); }));
    }
    benchReport("prepare() of a bill with its lines", prepareSale);
    std::vector<double> commit;
    for (int run = 0; run < runs; ++run) {
        commit.push_back(benchMillis([&] {
            tracked->transaction([](Transaction &txn) {
                // Assigns the column to itself, so the endpoint keeps its value for the steps that
                // follow.
                txn.execute(QStringLiteral("UPDATE offline_sync_meta SET endpoint = endpoint WHERE id = 1"));
            });
        }));
    }
    benchReport("  compare: one small write transaction", commit);

    // Without the disk flush of each commit, which is the same with or
    // without triggers and would hide their cost in its noise; the rounds
    // alternate and the fastest of each is kept.
    const int count = 300;
    auto plain = Database::open(plainPath);
    liveModes(*plain);
    // Has to come after liveModes(), which would set the level back to FULL. Both files stay in
    // WAL mode.
    for (Database *db : {plain.get(), tracked.get()})
        db->writeOutsideTransaction(
            [](AutoCommitWrites &writes) { writes.execute(QStringLiteral("PRAGMA synchronous = OFF")); });
    WriteCosts without, with;
    // The first round is taken as it is, because the fields start at 0 and std::min would keep
    // that 0 for good. Each field is chosen separately: times of 0.40, 0.35 and 0.38 keep 0.35,
    // and the five figures may come from different rounds.
    const auto keepFastest = [](WriteCosts &best, const WriteCosts &round, bool first) {
        const auto pick = [&](double &kept, double value) { kept = first ? value : std::min(kept, value); };
        pick(best.customerInsert, round.customerInsert);
        pick(best.customerUpdate, round.customerUpdate);
        pick(best.billWithLines, round.billWithLines);
        pick(best.payment, round.payment);
        pick(best.billPaymentUpdate, round.billPaymentUpdate);
    };
    // Offsets 0, 300 and 600 give both databases the same source rows in the same round. The tags
    // p0, t0, p1 and so on keep the bill and receipt numbers of one round apart from those of the
    // next.
    for (int round = 0; round < 3; ++round) {
        keepFastest(without, measureWrites(*plain, count, QStringLiteral("p%1").arg(round), round * count), round == 0);
        keepFastest(with, measureWrites(*tracked, count, QStringLiteral("t%1").arg(round), round * count), round == 0);
    }
    std::printf("-- writes, ms per written row: without triggers / with / difference\n");
    // The last column is the second figure minus the first: 0.100 and 0.130 print +0.030, the cost
    // added by the triggers.
    const auto line = [](const char *name, double a, double b) {
        std::printf("%-44s %8.3f   %8.3f   %+8.3f\n", name, a, b, b - a);
    };
    line("customer insert", without.customerInsert, with.customerInsert);
    line("customer update", without.customerUpdate, with.customerUpdate);
    line("bill with its lines (per row)", without.billWithLines, with.billWithLines);
    line("customer payment insert", without.payment, with.payment);
    line("bill payment columns update", without.billPaymentUpdate, with.billPaymentUpdate);

    tracked->transaction([](Transaction &txn) {
        // Covers the whole queue, including what the write rounds added. Using the rowid gives
        // each row a different attempt number, so the largest one has to be found among many.
        txn.execute(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', baseline = 0, "
                                   "attempt_sequence = rowid"));
    });
    reportQueueReads(*tracked, runs, "queue synced");
    tracked->transaction([](Transaction &txn) {
        // Only the status goes back. The attempt numbers and the cleared baseline flag stay, which
        // is what sets this state apart from the pending queue measured first.
        txn.execute(QStringLiteral("UPDATE offline_sync_queue SET status = 'pending' WHERE entity IN "
                                   "('customer', 'product', 'purchase', 'job', 'sale', 'payment')"));
    });
    reportQueueReads(*tracked, runs, "every row pending after earlier attempts");
    return 0;
}
