// Writes the five-year data set of a busy shop into a new database file:
// 50,000 customers and 10,000 products, then five years of trading through
// the program's own posts (bench_shop_trading.h): about 250,000 sales bills
// with 1,000,000 lines, their receipts, 50,000 purchases and their payments,
// 100,000 job cards with parts, labour and service invoices; then 5,000 purchase
// orders, 5,000 sales and 500 purchase returns with return credit, and the
// staff, accounts and loan rows of bench_staff_data.h, the supplier advances
// of bench_purchase_data.h, the quotations of bench_quotation_data.h, the long
// customer account of bench_ledger_data.h, the second branch and developer
// sales of bench_report_data.h and the GSTINs of bench_gst_data.h; last, the
// weekly cash banking and drawings that keep the till and bank as a shop's.
// The generator is deterministic (fixed seed), so every run writes the same
// rows.
//
// Usage: generate_dataset [folder] [--scale F]   (default ./bench-data, F = 1)
#include "bench_common.h"
#include "bench_crm_data.h"
#include "bench_developer_data.h"
#include "bench_esavai_data.h"
#include "bench_gst_data.h"
#include "bench_job_card_data.h"
#include "bench_ledger_data.h"
#include "bench_purchase_data.h"
#include "bench_purchase_order_data.h"
#include "bench_quotation_data.h"
#include "bench_report_data.h"
#include "bench_return_data.h"
#include "bench_shop_trading.h"
#include "bench_staff_data.h"
#include "bench_user_data.h"

#include "database/database_helper.h"
#include "database/schema/schema_open_pass.h"
#include "utils/money.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>

using namespace erp;

namespace {

const char *const kFirstNames[] = {"Arun",  "Priya",  "Karthik", "Lakshmi", "Suresh", "Divya", "Ravi",  "Meena",
                                   "Vijay", "Anitha", "Senthil", "Kavitha", "Rajesh", "Deepa", "Mohan", "Revathi"};
const char *const kLastNames[] = {"Kumar",  "Raman",   "Selvam",  "Krishnan", "Traders",     "Enterprises",
                                  "Stores", "Murugan", "Pandian", "Systems",  "Electricals", "Agencies"};
const char *const kCities[] = {"Chennai", "Madurai", "Coimbatore", "Salem", "Tiruchirappalli", "Tirunelveli", "Erode"};
// Job cards older than two months are mostly closed; recent ones are spread
// over the workflow. Older texts and stray spaces stand as later devices and
// older versions left them.
const char *const kClosedJobStatuses[] = {"Delivered",       "Delivered", "Delivered", "Delivered", "Delivered",
                                          "Delivered",       "Invoiced",  "Invoiced",  "Cancelled", "Completed",
                                          "Delivery / Done", "Complete",  "Delivered", "Invoiced"};
const char *const kOpenJobStatuses[] = {"New / Received",
                                        "Site Visit",
                                        "Work in Process",
                                        "Work in Process",
                                        "Checking",
                                        "WORK ON PROCESS",
                                        "Waiting for Parts",
                                        " Waiting for Parts",
                                        "Waiting for Customer Approval",
                                        "Waiting for Warranty",
                                        "Out Source",
                                        "Completed",
                                        "Invoiced",
                                        "Delivered",
                                        "Cancelled"};
struct JobCategory {
    const char *name;
    const char *prefix;
};
const JobCategory kJobCategories[] = {{"CCTV", "JC-CCTV"},  {"Computer & Laptop", "JC-COM"},
                                      {"Mobile", "JC-MOB"}, {"App & Web Development", "JC-APP"},
                                      {"CCTV", "JC-CCTV"},  {"Networking", "JC"}};
const char *const kJobProducts[] = {"Hikvision 4ch DVR",   "Dell Inspiron 15", "Redmi Note 12",
                                    "Billing web app",     "HP LaserJet 1020", "Lenovo ThinkPad E14",
                                    "CP Plus 8 camera kit"};
const char *const kJobComplaints[] = {"No video on camera 2", "Not powering on",       "Display broken",
                                      "Slow, needs service",  "New site installation", "Charging port loose"};

QString text(const char *value)
{
    return QString::fromLatin1(value);
}

// Fills NOT NULL columns without a default that the row does not name, and
// drops keys the table lacks, so the generator follows the table layout.
class RowWriter {
public:
    RowWriter(SqlExecutor &db, const QString &table) : m_db(db), m_table(table)
    {
        for (const Row &column :
             db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(SqlReader::quoteIdentifier(table)))) {
            if (column.value(QStringLiteral("notnull")).toInt() == 1 &&
                !column.value(QStringLiteral("dflt_value")).isValid() &&
                column.value(QStringLiteral("pk")).toInt() == 0) {
                const QString type = column.value(QStringLiteral("type")).toString().toUpper();
                const QVariant zero = type.contains(QLatin1String("INT"))    ? QVariant(qint64(0))
                                      : type.contains(QLatin1String("REAL")) ? QVariant(0.0)
                                                                             : QVariant(QString());
                m_required.insert(column.value(QStringLiteral("name")).toString(), zero);
            }
        }
    }
    qint64 write(QVariantMap row)
    {
        for (auto it = m_required.cbegin(); it != m_required.cend(); ++it) {
            if (!row.contains(it.key()))
                row.insert(it.key(), it.value());
        }
        return m_db.insert(m_table, m_db.knownColumnsOnly(m_table, row));
    }

private:
    SqlExecutor &m_db;
    QString m_table;
    QVariantMap m_required;
};

// Only the folder and --scale are known: anything else ("--help", a typo)
// answers with the usage before the file at the folder is removed.
bool knowsArguments(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--scale" && i + 1 < argc)
            ++i;
        else if (arg.startsWith('-'))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!knowsArguments(argc, argv)) {
        std::fprintf(stderr, "Usage: generate_dataset [folder] [--scale F]   (default ./bench-data, F = 1)\n"
                             "Writes a new data set: the database file in the folder is removed first.\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    // Progress shows as it happens when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString folder = useBenchFolder(argc, argv);
    QFile::remove(DatabaseHelper::databaseFilePath());
    // The program makes the file (its tables, indexes and triggers); the
    // generator then writes it on a connection of its own whose undo journal
    // stays in memory: one writer and a throwaway file need neither the
    // write-ahead log nor its copying, which at twice the documents cost
    // more than the writes themselves. The program's own mode is set again
    // at the end.
    const QString path = DatabaseHelper::databaseFilePath();
    DatabaseHelper::instance().database();
    DatabaseHelper::instance().closeDatabase();
    std::unique_ptr<Database> own = Database::open(path);
    Database &db = *own;
    SchemaOpenPass::ensureSchemaOnOpen(db);
    // A page cache that holds the indexes the posts look up keeps them from
    // being read again from the file for every document.
    db.writeOutsideTransaction([](AutoCommitWrites &writes) {
        writes.scalar(QStringLiteral("PRAGMA journal_mode = MEMORY"));
        writes.execute(QStringLiteral("PRAGMA cache_size = -524288"));
    });

    // --scale 0.25 writes a quarter of the documents, --scale 2 twice them,
    // over the same five years and masters: the growth of a screen's reads
    // is measured on them.
    double scale = 1.0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--scale")
            scale = std::clamp(QByteArray(argv[i + 1]).toDouble(), 0.01, 10.0);
    }
    const auto scaled = [scale](int count) { return std::max(1, int(double(count) * scale)); };
    constexpr int kCustomers = 50000;
    constexpr int kProducts = 10000;
    const int kBills = scaled(250000);
    constexpr int kLinesPerBill = 4;
    const int kJobCards = scaled(100000);
    const int kPurchases = scaled(50000);
    const QDate first(2021, 12, 17);
    const int days = static_cast<int>(first.daysTo(QDate(2026, 12, 16)));

    bench::Random random(20261217);
    QElapsedTimer timer;
    timer.start();

    // Written as history: the outbox does not queue five years of rows. Some
    // of the additions below switch it back on when they end.
    const auto asHistory = [&db] {
        db.transaction([](Transaction &txn) {
            txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1 WHERE id = 1"));
        });
    };
    asHistory();
    // One writer and a throwaway file: no need to wait for the disk.
    db.writeOutsideTransaction(
        [](AutoCommitWrites &writes) { writes.execute(QStringLiteral("PRAGMA synchronous = OFF")); });
    bench::addOpeningBalances(db);

    bench::TradingPlan plan;
    plan.first = first;
    plan.days = days;
    plan.bills = kBills;
    plan.linesPerBill = kLinesPerBill;
    plan.purchases = kPurchases;
    plan.customers = kCustomers;
    db.transaction([&](Transaction &txn) {
        RowWriter customers(txn, QStringLiteral("customers"));
        for (int i = 1; i <= kCustomers; ++i) {
            customers.write(
                {{QStringLiteral("name"), text(random.pick(kFirstNames)) + QLatin1Char(' ') +
                                              text(random.pick(kLastNames)) + QStringLiteral(" %1").arg(i)},
                 {QStringLiteral("mobile"), QString::number(6000000000LL + i * 79LL)},
                 {QStringLiteral("address"), QStringLiteral("%1, Main Road").arg(random.between(1, 400))},
                 {QStringLiteral("city"), text(random.pick(kCities))},
                 {QStringLiteral("customer_type"), QStringLiteral("Regular")},
                 {QStringLiteral("opening_balance"), i % 20 == 0 ? double(random.between(100, 5000)) : 0.0}});
        }
        RowWriter suppliers(txn, QStringLiteral("suppliers"));
        for (int i = 1; i <= plan.suppliers; ++i) {
            suppliers.write({{QStringLiteral("name"), QStringLiteral("Supplier %1").arg(i)},
                             {QStringLiteral("mobile"), QString::number(9000000000LL + i)}});
        }
    });
    bench::ShopTrading trading(db, plan);
    trading.writeProducts(kProducts);

    db.transaction([&](Transaction &txn) {
        RowWriter jobs(txn, QStringLiteral("service_job_cards"));
        const QDate lastDay = first.addDays(days);
        QHash<QString, int> jobSequence;
        for (int i = 1; i <= kJobCards; ++i) {
            const QDate date = first.addDays(qint64(i) * days / kJobCards);
            const qint64 customer = random.between(1, kCustomers);
            // One in ten cards comes from a family member's phone.
            const qint64 phoneOwner = i % 10 == 0 ? (customer / 10) * 10 + 1 : customer;
            const JobCategory &category = random.pick(kJobCategories);
            const QString prefix = QString::fromLatin1(category.prefix);
            const int sequence = ++jobSequence[prefix];
            const QString status =
                text(date.daysTo(lastDay) > 60 ? random.pick(kClosedJobStatuses) : random.pick(kOpenJobStatuses));
            const QTime time(9 + int(random.between(0, 9)), int(random.between(0, 59)), int(random.between(0, 59)),
                             int(random.between(0, 999)));
            // Mostly the stamp the screens write; a few of every older shape.
            QString createdAt =
                date.toString(Qt::ISODate) + QLatin1Char('T') + time.toString(QStringLiteral("HH:mm:ss.zzz"));
            switch (i % 1000) {
            case 1:
                createdAt = QString();
                break;
            case 2:
                createdAt = QStringLiteral("not recorded");
                break;
            case 3:
                createdAt = date.toString(Qt::ISODate);
                break;
            case 4:
                createdAt = date.toString(Qt::ISODate) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
                break;
            case 5:
                createdAt = date.toString(Qt::ISODate) + QLatin1Char('T') + time.toString(QStringLiteral("HH:mm:ss")) +
                            QStringLiteral("+05:30");
                break;
            default:
                break;
            }
            const QString number = QStringLiteral("%1-%2").arg(prefix).arg(sequence, 3, 10, QLatin1Char('0'));
            const qint64 card = jobs.write(
                {{QStringLiteral("job_card_number"), number},
                 {QStringLiteral("service_category"), text(category.name)},
                 {QStringLiteral("job_type"),
                  i % 5 == 0 ? QStringLiteral("New Installation") : QStringLiteral("Service / Repair")},
                 {QStringLiteral("customer_id"), customer},
                 {QStringLiteral("customer_name"), QStringLiteral("Customer %1").arg(customer)},
                 {QStringLiteral("mobile_number"), QString::number(6000000000LL + phoneOwner * 79LL)},
                 {QStringLiteral("product_or_project"), text(random.pick(kJobProducts))},
                 {QStringLiteral("serial_number"), i % 3 == 0 ? QString() : QStringLiteral("SN%1").arg(i * 7919)},
                 {QStringLiteral("complaint"), text(random.pick(kJobComplaints))},
                 {QStringLiteral("job_status"), status},
                 // Delivered cards are invoiced by the trading, on delivery.
                 {QStringLiteral("invoice_status"), QStringLiteral("Not Invoiced")},
                 {QStringLiteral("invoice_number"), QString()},
                 {QStringLiteral("branch"), QStringLiteral("Head Office")},
                 {QStringLiteral("estimate_date"), date.toString(Qt::ISODate)},
                 {QStringLiteral("delivery_date"), date.addDays(3).toString(Qt::ISODate)},
                 {QStringLiteral("delivery_time"), QStringLiteral("17:00")},
                 {QStringLiteral("estimate_amount"), double(random.between(300, 8000))},
                 {QStringLiteral("created_at"), createdAt},
                 {QStringLiteral("updated_at"), createdAt}});
            plan.jobCards.push_back({card, number, date, customer, status == QLatin1String("Delivered"),
                                     status == QLatin1String("Cancelled")});
        }
    });
    trading.run();
    trading.settleOpenings();
    std::printf("Trading: %d sales bills (%d cancelled), %d service invoices, %d purchases, %d receipts, %d supplier "
                "payments, %d stock-outs, %.0f s\n",
                trading.salesBills, trading.cancelledBills, trading.serviceInvoices, trading.purchaseBills,
                trading.customerReceipts, trading.supplierPayments, trading.stockOuts,
                double(timer.elapsed()) / 1000.0);
    bench::addReturnData(db);
    bench::addStaffData(db);
    bench::addJobCardWorkData(db);
    bench::addPurchasePaymentData(db);
    bench::addPurchaseOrderData(db);
    bench::addCrmData(db);
    bench::addEsavaiData(db);
    bench::addDeveloperData(db);
    asHistory();
    bench::addQuotationData(db);
    bench::addLedgerCustomerData(db);
    bench::addReportData(db);
    bench::addGstData(db);
    bench::addUserHistory(db);
    asHistory();
    const int sweeps = bench::addCashSweeps(db, first, first.addDays(days));
    db.transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 0 WHERE id = 1"));
    });
    std::printf("Cash and bank journal: %d weekly entries\n", sweeps);
    db.writeOutsideTransaction(
        [](AutoCommitWrites &writes) { writes.scalar(QStringLiteral("PRAGMA journal_mode = WAL")); });
    own.reset();
    // Opened and closed once more as the program does, so the file carries
    // its clean-close stamp.
    DatabaseHelper::instance().database();
    DatabaseHelper::instance().closeDatabase();
    std::printf("Wrote %s in %.1f s\n", qPrintable(DatabaseHelper::databaseFilePath()),
                double(timer.elapsed()) / 1000.0);
    std::printf("Data folder: %s\n", qPrintable(folder));
    return 0;
}
