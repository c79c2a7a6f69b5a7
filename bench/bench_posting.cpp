// Measures sales bill posting on a copy of the five-year data set: five runs
// of 2,000 GST bills of each of two kinds, posted through
// CustomerDocumentStore::saveSale, next to a hand-written poster that writes
// the same rows with prepared statements on the raw SQLite API: five lines
// with two chosen serials and half paid (a receipt), and the counter's usual
// bill, four lines with two chosen serials paid in full. Run once with about
// 10 and once with about 1,000 unused serials per serial product, and with
// the program's own durability (WAL, synchronous FULL) and with syncing off
// (the CPU cost alone).
//
// With "--ledger off" the copy's account money triggers are dropped, so that
// saveSale settles nothing: the money write as it cost before the ledger;
// with "--report-figures off" the same for the reports' kept bill figures.
// "--statements list" prints the statements of the counted bills by text,
// with how often each ran a bill (the full-text index's own included).
//
// Reports the median and the largest of the five runs, with the machine's
// load. Exits with 2 when a bill takes more than 60 statements through
// saveSale (the median of the runs' first 50 bills), when its median time is over 1.5 times the raw poster's with the
// disk synced or over 2 times without, or when MoneyLedgerCheck finds the
// kept figures differ from the records after the posting, so a run in CI
// catches a drift of any.
//
// Usage: bench_posting [folder] [--bills N a run] [--ledger off] [--report-figures off] [--statements list]
//        (run generate_dataset first)
#include "bench_common.h"

#include "database/accounts/money_ledger.h"
#include "database/accounts/money_ledger_check.h"
#include "database/database_helper.h"
#include "database/sales/customer_document_store.h"
#include "database/sqlite/full_scan_counter.h"
#include "models/customers/customer.h"
#include "utils/money.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <vector>

using namespace erp;

namespace {

constexpr int kChosenPerBill = 2;
constexpr int kProductsPerSet = 2000;

// A kind of bill both posters post: its lines (the first kChosenPerBill
// with a chosen serial each) and the share of its total paid with it.
struct BillShape {
    const char *name;
    int lines;
    bool paidInFull;
    // BEGIN, counter read and write, customer, bill, lines x (line, stock,
    // history), the serials, receipt, COMMIT.
    int rawStatements() const { return 1 + 2 + 1 + 1 + lines * 3 + kChosenPerBill + 1 + 1; }
    double paid(double total) const { return paidInFull ? total : Money::roundPaise(total / 2); }
};

const BillShape kShapes[] = {
    {"5 lines, half paid", 5, false},
    {"4 lines, paid", 4, true},
};
// Lines a product set's bills are laid out by, whatever their kind: the
// serials a pass takes are the same products'.
constexpr int kLineStride = 5;
// What a bill may take through saveSale: statements, and its time as a
// multiple of the raw poster's, with the disk synced and without.
constexpr int kStatementBudget = 60;
constexpr double kRatioBudgetFull = 1.5;
constexpr double kRatioBudgetOff = 2.0;
constexpr int kRuns = 5;
// Bills whose statements are counted at the start of a run, enough that the
// full-text index's merges now and then weigh as they do over a day.
constexpr int kCountedBills = 50;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double maximum(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

// The machine's load as /proc/loadavg gives it, and the cores this process may run on.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    QByteArray load = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("unknown");
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        load += " on " + QByteArray::number(CPU_COUNT(&cores)) + " cores";
    return load;
}

int optionValue(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == name)
            return std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    return fallback;
}

// One set of serial products: each keeps `unused` free serials that no bill
// takes, and stock far above its serials so lines without a chosen serial are
// accepted too. Before each pass, topUp() adds the serials that pass takes.
struct SerialSet {
    int unused = 0;
    std::vector<qint64> products;
    std::map<qint64, std::deque<qint64>> toTake;
};

qint64 addSerial(Transaction &txn, qint64 product, const QString &number)
{
    return txn.rawInsert(
        QStringLiteral("INSERT INTO product_serials (product_id, serial_number, status) VALUES (?, ?, 'AVAILABLE')"),
        {product, number});
}

SerialSet makeSet(Database &db, qint64 firstProduct, int unused)
{
    SerialSet set;
    set.unused = unused;
    db.transaction([&](Transaction &txn) {
        for (int p = 0; p < kProductsPerSet; ++p) {
            const qint64 product = firstProduct + p;
            set.products.push_back(product);
            txn.rawUpdate(QStringLiteral("UPDATE products SET stock = ? WHERE id = ?"), {qint64(10000000), product});
            for (int s = 0; s < unused; ++s)
                addSerial(txn, product, QStringLiteral("KEEP-%1-%2").arg(product).arg(s));
        }
    });
    return set;
}

qint64 lineProduct(const SerialSet &set, int bill, int line)
{
    return set.products[static_cast<std::size_t>((bill * kLineStride + line) % kProductsPerSet)];
}

// Adds, per product, exactly the serials one pass of `bills` bills chooses.
void topUp(Database &db, SerialSet &set, int bills, int pass)
{
    std::map<qint64, int> needed;
    for (int b = 0; b < bills; ++b) {
        for (int l = 0; l < kChosenPerBill; ++l)
            ++needed[lineProduct(set, b, l)];
    }
    db.transaction([&](Transaction &txn) {
        for (const auto &[product, count] : needed) {
            for (int s = 0; s < count; ++s)
                set.toTake[product].push_back(
                    addSerial(txn, product, QStringLiteral("SELL-%1-%2-%3").arg(pass).arg(product).arg(s)));
        }
    });
}

struct Line {
    qint64 product;
    double rate;
    qint64 serial; // 0: none chosen
};

// The same bill content for both posters.
std::vector<Line> billLines(SerialSet &set, const BillShape &shape, int bill)
{
    std::vector<Line> lines;
    for (int l = 0; l < shape.lines; ++l) {
        const qint64 product = lineProduct(set, bill, l);
        qint64 serial = 0;
        if (l < kChosenPerBill) {
            serial = set.toTake[product].front();
            set.toTake[product].pop_front();
        }
        lines.push_back({product, double(100 + (bill * 7 + l * 13) % 900), serial});
    }
    return lines;
}

struct Totals {
    double subtotal = 0;
    double half = 0;
    double total = 0;
};

Totals totalsOf(const std::vector<Line> &lines)
{
    Totals t;
    for (const Line &line : lines) {
        t.subtotal += line.rate;
        t.half += Money::roundPaise(line.rate * 0.09);
    }
    t.subtotal = Money::roundPaise(t.subtotal);
    t.half = Money::roundPaise(t.half);
    t.total = Money::roundPaise(t.subtotal + 2 * t.half);
    return t;
}

const QString kDate = QStringLiteral("2026-12-16");

// Posts bills [from, to) through the store.
void postBills(Database &db, SerialSet &set, const BillShape &shape, int from, int to)
{
    CustomerDocumentStore store(db);
    for (int b = from; b < to; ++b) {
        {
            const std::vector<Line> lines = billLines(set, shape, b);
            QList<QVariantMap> items;
            CustomerDocumentStore::SerialChoices choices;
            for (const Line &line : lines) {
                const double half = Money::roundPaise(line.rate * 0.09);
                items.append({{QStringLiteral("product_id"), line.product},
                              {QStringLiteral("product_name"), QStringLiteral("Product %1").arg(line.product)},
                              {QStringLiteral("item_type"), QStringLiteral("Product")},
                              {QStringLiteral("unit"), QStringLiteral("NOS")},
                              {QStringLiteral("hsn_code"), QStringLiteral("8525")},
                              {QStringLiteral("quantity"), 1},
                              {QStringLiteral("rate"), line.rate},
                              {QStringLiteral("taxable_amount"), line.rate},
                              {QStringLiteral("gst_percentage"), 18.0},
                              {QStringLiteral("cgst"), half},
                              {QStringLiteral("sgst"), half},
                              {QStringLiteral("total"), Money::roundPaise(line.rate + 2 * half)}});
                if (line.serial)
                    choices[line.product].append(line.serial);
            }
            const Totals t = totalsOf(lines);
            Customer customer;
            customer.id = 1 + (b * 37) % 50000;
            store.saveSale(std::nullopt, customer, items, std::nullopt, choices,
                           {{QStringLiteral("bill_type"), QStringLiteral("GST")},
                            {QStringLiteral("bill_date"), kDate},
                            {QStringLiteral("branch"), QStringLiteral("Head Office")},
                            {QStringLiteral("subtotal"), t.subtotal},
                            {QStringLiteral("cgst"), t.half},
                            {QStringLiteral("sgst"), t.half},
                            {QStringLiteral("gst_total"), 2 * t.half},
                            {QStringLiteral("grand_total"), t.total},
                            {QStringLiteral("advance_paid"), shape.paid(t.total)},
                            {QStringLiteral("payment_mode"), QStringLiteral("UPI")}});
        }
    }
}

// The statements of `counted` bills by text, a bill's share of each.
void printTallies(const QList<FullScanCounter::Tally> &tallies, int counted)
{
    for (const FullScanCounter::Tally &tally : tallies)
        std::printf("    %5.1f a bill  %.160s\n", double(tally.runs) / counted, tally.sql.constData());
}

// The time of posting the bills; the statements of the first ten are
// counted outside the timing.
double postWithStore(Database &db, SerialSet &set, const BillShape &shape, int bills, double &statementsPerBill,
                     bool list)
{
    constexpr int kCounted = kCountedBills;
    {
        FullScanCounter counter(db, list ? FullScanCounter::Texts::tallied : FullScanCounter::Texts::off);
        postBills(db, set, shape, 0, kCounted);
        statementsPerBill = double(counter.statements()) / kCounted;
        if (list)
            printTallies(counter.tallies(), kCounted);
    }
    return benchMillis([&] { postBills(db, set, shape, kCounted, bills); }) * bills / (bills - kCounted);
}

// The hand-written poster: one transaction a bill, prepared statements,
// the same rows (bill, lines, stock, history, serials, receipt, counter).
class RawPoster {
public:
    RawPoster(const QString &path, bool durable)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        exec("PRAGMA journal_mode = WAL");
        exec(durable ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
        exec("PRAGMA cache_size = -32768");
        m_readCounter = prepare("SELECT gst_number FROM bill_counters WHERE id = 1");
        m_writeCounter = prepare("UPDATE bill_counters SET gst_number = ? WHERE id = 1");
        m_bill = prepare("INSERT INTO bills (bill_number, bill_type, bill_date, branch, customer_id, customer_name, "
                         "customer_mobile, customer_address, customer_gst, financial_year, subtotal, cgst, sgst, "
                         "gst_total, grand_total, advance_paid, received_amount, balance_amount, payment_status, "
                         "payment_mode, payment_date) VALUES (?, 'GST', ?, 'Head Office', ?, ?, ?, '', '', "
                         "'2026-27', ?, ?, ?, ?, ?, ?, ?, ?, ?, 'UPI', ?)");
        m_customer = prepare("SELECT name, mobile FROM customers WHERE id = ?");
        m_item = prepare("INSERT INTO bill_items (bill_id, product_id, product_name, item_type, unit, hsn_code, "
                         "quantity, rate, taxable_amount, gst_percentage, cgst, sgst, total) "
                         "VALUES (?, ?, ?, 'Product', 'NOS', '8525', 1, ?, ?, 18.0, ?, ?, ?)");
        m_stock = prepare("UPDATE products SET stock = stock - 1 WHERE id = ? AND stock >= 1 "
                          "RETURNING stock + 1, purchase_price");
        m_history = prepare("INSERT INTO stock_history (product_id, entry_type, quantity_change, stock_before, "
                            "stock_after, unit_cost, reference_type, reference_id, reference_number, entry_date, "
                            "notes) VALUES (?, 'SALE', -1, ?, ?, ?, 'SALES_BILL', ?, ?, ?, "
                            "'Sales Bill stock issued')");
        m_serial = prepare("UPDATE product_serials SET status = 'SOLD', sale_bill_id = ?, sale_bill_number = ?, "
                           "customer_id = ?, customer_name = ? WHERE id = ? AND status = 'AVAILABLE'");
        m_receipt = prepare("INSERT INTO customer_payments (receipt_number, customer_id, bill_id, payment_date, "
                            "branch, financial_year, amount, payment_mode, reference_number, notes) VALUES "
                            "(?, ?, ?, ?, 'Head Office', '2026-27', ?, 'UPI', ?, "
                            "'Initial payment received with Sales Bill')");
    }
    ~RawPoster()
    {
        for (sqlite3_stmt *s : m_all)
            sqlite3_finalize(s);
        sqlite3_close_v2(m_db);
    }
    RawPoster(const RawPoster &) = delete;
    RawPoster &operator=(const RawPoster &) = delete;

    void post(const BillShape &shape, const std::vector<Line> &lines, int b)
    {
        exec("BEGIN IMMEDIATE");
        sqlite3_step(m_readCounter);
        const qint64 sequence = sqlite3_column_int64(m_readCounter, 0) + 1;
        sqlite3_reset(m_readCounter);
        sqlite3_bind_int64(m_writeCounter, 1, sequence);
        done(m_writeCounter);
        const QByteArray number = QStringLiteral("RAW-GST-%1").arg(sequence, 6, 10, QLatin1Char('0')).toUtf8();
        const qint64 customer = 1 + (b * 37) % 50000;
        sqlite3_bind_int64(m_customer, 1, customer);
        sqlite3_step(m_customer);
        const QByteArray name(reinterpret_cast<const char *>(sqlite3_column_text(m_customer, 0)));
        const QByteArray mobile(reinterpret_cast<const char *>(sqlite3_column_text(m_customer, 1)));
        sqlite3_reset(m_customer);

        const Totals t = totalsOf(lines);
        const double paid = shape.paid(t.total);
        const QByteArray date = kDate.toUtf8();
        int i = 1;
        text(m_bill, i++, number);
        text(m_bill, i++, date);
        sqlite3_bind_int64(m_bill, i++, customer);
        text(m_bill, i++, name);
        text(m_bill, i++, mobile);
        for (const double value : {t.subtotal, t.half, t.half, 2 * t.half, t.total, paid, paid, t.total - paid})
            sqlite3_bind_double(m_bill, i++, value);
        text(m_bill, i++, shape.paidInFull ? QByteArray("PAID") : QByteArray("PARTIAL"));
        text(m_bill, i++, date);
        done(m_bill);
        const qint64 billId = sqlite3_last_insert_rowid(m_db);

        for (const Line &line : lines) {
            const double half = Money::roundPaise(line.rate * 0.09);
            const QByteArray product = QStringLiteral("Product %1").arg(line.product).toUtf8();
            sqlite3_bind_int64(m_item, 1, billId);
            sqlite3_bind_int64(m_item, 2, line.product);
            text(m_item, 3, product);
            sqlite3_bind_double(m_item, 4, line.rate);
            sqlite3_bind_double(m_item, 5, line.rate);
            sqlite3_bind_double(m_item, 6, half);
            sqlite3_bind_double(m_item, 7, half);
            sqlite3_bind_double(m_item, 8, Money::roundPaise(line.rate + 2 * half));
            done(m_item);

            sqlite3_bind_int64(m_stock, 1, line.product);
            sqlite3_step(m_stock);
            const qint64 before = sqlite3_column_int64(m_stock, 0);
            const double cost = sqlite3_column_double(m_stock, 1);
            sqlite3_reset(m_stock);
            sqlite3_bind_int64(m_history, 1, line.product);
            sqlite3_bind_int64(m_history, 2, before);
            sqlite3_bind_int64(m_history, 3, before - 1);
            sqlite3_bind_double(m_history, 4, cost);
            sqlite3_bind_int64(m_history, 5, billId);
            text(m_history, 6, number);
            text(m_history, 7, date);
            done(m_history);

            if (line.serial) {
                sqlite3_bind_int64(m_serial, 1, billId);
                text(m_serial, 2, number);
                sqlite3_bind_int64(m_serial, 3, customer);
                text(m_serial, 4, name);
                sqlite3_bind_int64(m_serial, 5, line.serial);
                done(m_serial);
            }
        }

        const QByteArray receipt = QStringLiteral("RAW-REC-%1").arg(sequence, 6, 10, QLatin1Char('0')).toUtf8();
        const QByteArray reference = QByteArray("Invoice ") + number;
        text(m_receipt, 1, receipt);
        sqlite3_bind_int64(m_receipt, 2, customer);
        sqlite3_bind_int64(m_receipt, 3, billId);
        text(m_receipt, 4, date);
        sqlite3_bind_double(m_receipt, 5, paid);
        text(m_receipt, 6, reference);
        done(m_receipt);
        exec("COMMIT");
    }

private:
    void exec(const char *sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "raw poster: %s: %s\n", sql, error ? error : "?");
            sqlite3_free(error);
            std::exit(1);
        }
    }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw poster: %s: %s\n", sql, sqlite3_errmsg(m_db));
            std::exit(1);
        }
        m_all.push_back(statement);
        return statement;
    }
    static void text(sqlite3_stmt *statement, int index, const QByteArray &value)
    {
        sqlite3_bind_text(statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    void done(sqlite3_stmt *statement)
    {
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            std::fprintf(stderr, "raw poster: %s\n", sqlite3_errmsg(m_db));
            std::exit(1);
        }
        sqlite3_reset(statement);
    }

    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_all;
    sqlite3_stmt *m_readCounter, *m_writeCounter, *m_bill, *m_customer, *m_item, *m_stock, *m_history, *m_serial,
        *m_receipt;
};

double postRaw(const QString &path, SerialSet &set, const BillShape &shape, int bills, bool durable)
{
    RawPoster raw(path, durable);
    return benchMillis([&] {
        for (int b = 0; b < bills; ++b)
            raw.post(shape, billLines(set, shape, b), b);
    });
}

void setSync(DatabaseHelper &helper, bool durable)
{
    helper.database().writeOutsideTransaction([durable](AutoCommitWrites &writes) {
        writes.execute(durable ? QStringLiteral("PRAGMA synchronous = FULL")
                               : QStringLiteral("PRAGMA synchronous = OFF"));
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first bills of a run are counted, not timed.
    const int bills = std::max(2 * kCountedBills, optionValue(argc, argv, "--bills", 2000));
    useBenchFolder(argc, argv);
    const QString source = benchDataSet();
    if (source.isEmpty())
        return 1;

    // A working copy in the temporary folder, so the shared set stays as generated.
    const QString copyFolder =
        QDir::tempPath() + QStringLiteral("/bench-posting-%1").arg(QCoreApplication::applicationPid());
    {
        auto original = Database::open(source, Database::OpenMode::ReadOnly);
        qputenv("HOME", copyFolder.toUtf8());
        qputenv("XDG_DATA_HOME", (copyFolder + QStringLiteral("/share")).toUtf8());
        original->backupTo(DatabaseHelper::databaseFilePath());
    }
    const QString path = DatabaseHelper::databaseFilePath();
    std::printf("Working copy: %s (%.1f MiB)\n", qPrintable(path), double(QFileInfo(path).size()) / (1024.0 * 1024.0));

    DatabaseHelper &helper = DatabaseHelper::instance();
    const auto off = [&](const char *option) {
        for (int i = 1; i + 1 < argc; ++i) {
            if (QByteArray(argv[i]) == option && QByteArray(argv[i + 1]) == "off")
                return true;
        }
        return false;
    };
    const bool ledger = !off("--ledger");
    const bool reportFigures = !off("--report-figures");
    bool list = false;
    for (int i = 1; i + 1 < argc; ++i)
        list = list || (QByteArray(argv[i]) == "--statements" && QByteArray(argv[i + 1]) == "list");
    // Kept under their names, so that the ledger takes them as its own, but
    // never firing.
    const auto mute = [&](const char *pattern) {
        helper.database().transaction([pattern](Transaction &txn) {
            for (const Row &trigger :
                 txn.rawQuery(QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger' AND "
                                             "name GLOB ?"),
                              {QString::fromLatin1(pattern)})) {
                const QString name = trigger.value(QStringLiteral("name")).toString();
                const QString sql = trigger.value(QStringLiteral("sql")).toString();
                const QString event = sql.contains(QLatin1String("AFTER INSERT"))   ? QStringLiteral("INSERT")
                                      : sql.contains(QLatin1String("AFTER DELETE")) ? QStringLiteral("DELETE")
                                                                                    : QStringLiteral("UPDATE");
                txn.execute(QStringLiteral("DROP TRIGGER ") + SqlReader::quoteIdentifier(name));
                txn.execute(QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 WHEN 0 BEGIN SELECT 1; END")
                                .arg(SqlReader::quoteIdentifier(name), event,
                                     SqlReader::quoteIdentifier(trigger.value(QStringLiteral("tbl_name")).toString())));
            }
        });
    };
    if (!ledger)
        mute("money_ledger_*");
    if (!reportFigures)
        mute("report_bill_figures_*");
    std::printf("report bill figures %s\n", reportFigures ? "on" : "off (their triggers never fire)");
    std::printf("account money ledger %s\n", ledger ? "on" : "off (its triggers never fire)");
    // Two sets of 2,000 serial products: about 10 and about 1,000 unused
    // serials each, plus the serials a pass takes, added before it.
    std::vector<SerialSet> sets;
    const double setup = benchMillis([&] {
        sets.push_back(makeSet(helper.database(), 1, 10));
        sets.push_back(makeSet(helper.database(), 1 + kProductsPerSet, 1000));
    });
    std::printf("Serial products set up in %.0f ms\n", setup);

    std::printf("%d runs of %d GST bills of each kind, 2 chosen serials and a receipt each; load %s\n", kRuns, bills,
                loadAverage().constData());
    int pass = 0;
    double mostStatements = 0;
    QStringList overBudget;
    for (const bool durable : {true, false}) {
        for (SerialSet &set : sets) {
            for (const BillShape &shape : kShapes) {
                std::vector<double> store;
                std::vector<double> raw;
                std::vector<double> ratio;
                std::vector<double> statements;
                for (int run = 0; run < kRuns; ++run) {
                    topUp(helper.database(), set, bills, ++pass);
                    // Closing the last connection checkpoints the WAL, so
                    // neither poster pays for writing back the set-up's pages.
                    helper.closeDatabase();
                    setSync(helper, durable);
                    double counted = 0;
                    store.push_back(postWithStore(helper.database(), set, shape, bills, counted, list) * 1000.0 /
                                    bills);
                    statements.push_back(counted);
                    topUp(helper.database(), set, bills, ++pass);
                    helper.closeDatabase();
                    raw.push_back(postRaw(path, set, shape, bills, durable) * 1000.0 / bills);
                    ratio.push_back(store.back() / raw.back());
                    // The raw poster's rows are taken into the kept money
                    // before the next run, untimed: the program's own writes
                    // settle as they go.
                    helper.database().transaction([](Transaction &txn) { MoneyLedger(txn).settle(); });
                }
                const char *sync = durable ? "sync FULL" : "sync OFF";
                std::printf("  %-10s %4d unused serials/product, %-18s saveSale %7.1f us/bill (max %7.1f)   raw "
                            "%7.1f us/bill (max %7.1f)   ratio %.2fx (max %.2fx)   %.1f statements a bill (max "
                            "%.1f), %d raw\n",
                            sync, set.unused, shape.name, median(store), maximum(store), median(raw), maximum(raw),
                            median(ratio), maximum(ratio), median(statements), maximum(statements),
                            shape.rawStatements());
                std::fflush(stdout);
                mostStatements = std::max(mostStatements, median(statements));
                const double budget = durable ? kRatioBudgetFull : kRatioBudgetOff;
                if (median(ratio) > budget)
                    overBudget << QStringLiteral("%1 with %2 unused serials, %3: saveSale takes %4x the raw poster, "
                                                 "more than %5x")
                                      .arg(QLatin1String(sync))
                                      .arg(set.unused)
                                      .arg(QLatin1String(shape.name))
                                      .arg(median(ratio), 0, 'f', 2)
                                      .arg(budget, 0, 'f', 1);
            }
        }
    }
    std::printf("load after: %s\n", loadAverage().constData());
    // The kept money, GST and report figures against the records, once all
    // bills are in (muted triggers leave them behind on purpose).
    QStringList differences;
    if (ledger && reportFigures)
        differences =
            helper.database().transaction([](Transaction &txn) { return MoneyLedgerCheck::differences(txn); });
    helper.closeDatabase();
    QDir(copyFolder).removeRecursively();
    int status = 0;
    if (mostStatements > kStatementBudget) {
        std::printf("FAILED: %.1f statements a bill, more than %d\n", mostStatements, kStatementBudget);
        status = 2;
    }
    for (const QString &over : overBudget) {
        std::printf("FAILED: %s\n", qPrintable(over));
        status = 2;
    }
    if (!ledger || !reportFigures) {
        std::printf("MoneyLedgerCheck not run: kept figures muted\n");
    } else if (!differences.isEmpty()) {
        std::printf("FAILED: MoneyLedgerCheck disagrees after posting:\n");
        for (const QString &difference : differences)
            std::printf("  %s\n", qPrintable(difference.left(400)));
        status = 2;
    } else {
        std::printf("MoneyLedgerCheck agrees after posting\n");
    }
    return status;
}
