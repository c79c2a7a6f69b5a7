// Writes the five-year data set of a busy branch into a new database file:
// 50,000 customers, 10,000 products, 250,000 sales bills with 1,000,000 lines,
// 300,000 receipts, 100,000 job cards and 50,000 purchases with 5,000 purchase orders, then 5,000 sales and
// 500 purchase returns with return credit, and the staff, accounts and loan
// rows of bench_staff_data.h, the supplier money of bench_purchase_data.h and
// the quotations of bench_quotation_data.h, the long customer account of
// bench_ledger_data.h, the second branch, developer sales and journal
// entries of bench_report_data.h and the GSTINs and purchase tax of
// bench_gst_data.h.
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
#include "bench_staff_data.h"
#include "bench_user_data.h"

#include "database/database_helper.h"
#include "utils/money.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>

using namespace erp;

namespace {

// splitmix64: small, fast and identical on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    qint64 between(qint64 low, qint64 high)
    {
        return low + static_cast<qint64>(next() % std::uint64_t(high - low + 1));
    }
    template <typename T, std::size_t N> const T &pick(const T (&items)[N]) { return items[next() % N]; }

private:
    std::uint64_t m_state;
};

const char *const kFirstNames[] = {"Arun",  "Priya",  "Karthik", "Lakshmi", "Suresh", "Divya", "Ravi",  "Meena",
                                   "Vijay", "Anitha", "Senthil", "Kavitha", "Rajesh", "Deepa", "Mohan", "Revathi"};
const char *const kLastNames[] = {"Kumar",  "Raman",   "Selvam",  "Krishnan", "Traders",     "Enterprises",
                                  "Stores", "Murugan", "Pandian", "Systems",  "Electricals", "Agencies"};
const char *const kCities[] = {"Chennai", "Madurai", "Coimbatore", "Salem", "Tiruchirappalli", "Tirunelveli", "Erode"};
const char *const kCategories[] = {"CCTV", "Computer", "Mobile", "Networking", "Accessories", "Appliance", "Printer"};
const char *const kItems[] = {"Camera",  "DVR",     "Hard Disk", "Router", "Cable", "Adapter", "Keyboard", "Mouse",
                              "Monitor", "Charger", "Battery",   "Switch", "Toner", "SSD",     "RAM"};
const char *const kModes[] = {"Cash", "UPI", "Card", "Bank Transfer", "Cash", "UPI"};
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

QString financialYear(const QDate &date)
{
    const int start = date.month() >= 4 ? date.year() : date.year() - 1;
    return QStringLiteral("%1-%2").arg(start).arg((start + 1) % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = useBenchFolder(argc, argv);
    QFile::remove(DatabaseHelper::databaseFilePath());
    Database &db = DatabaseHelper::instance().database();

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
    const int kReceipts = scaled(300000);
    const int kJobCards = scaled(100000);
    const int kPurchases = scaled(50000);
    const QDate first(2021, 12, 17);
    const int days = static_cast<int>(first.daysTo(QDate(2026, 12, 16)));

    Random random(20261217);
    QElapsedTimer timer;
    timer.start();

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

        RowWriter products(txn, QStringLiteral("products"));
        for (int i = 1; i <= kProducts; ++i) {
            const double cost = double(random.between(50, 40000));
            products.write({{QStringLiteral("unit"), QStringLiteral("NOS")},
                            {QStringLiteral("name"), text(random.pick(kItems)) + QStringLiteral(" Model %1").arg(i)},
                            {QStringLiteral("category"), text(random.pick(kCategories))},
                            {QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0'))},
                            {QStringLiteral("barcode"), QStringLiteral("890%1").arg(i, 9, 10, QLatin1Char('0'))},
                            {QStringLiteral("hsn_code"), QStringLiteral("8525")},
                            {QStringLiteral("purchase_price"), cost},
                            {QStringLiteral("sale_price"), Money::roundPaise(cost * 1.18)},
                            {QStringLiteral("gst_percentage"), 18.0},
                            {QStringLiteral("stock"), random.between(0, 200)},
                            {QStringLiteral("minimum_stock"), random.between(0, 5)}});
        }

        RowWriter bills(txn, QStringLiteral("bills"));
        RowWriter lines(txn, QStringLiteral("bill_items"));
        qint64 gstNumber = 0;
        qint64 plainNumber = 0;
        for (int i = 1; i <= kBills; ++i) {
            const QDate date = first.addDays(qint64(i) * days / kBills);
            const bool gst = random.between(0, 2) != 0;
            const qint64 customer = random.between(1, kCustomers);
            double subtotal = 0;
            double tax = 0;
            QList<QVariantMap> items;
            for (int l = 0; l < kLinesPerBill; ++l) {
                const qint64 product = random.between(1, kProducts);
                const qint64 quantity = random.between(1, 3);
                const double rate = double(random.between(100, 20000));
                const double taxable = Money::roundPaise(rate * double(quantity));
                const double half = gst ? Money::roundPaise(taxable * 0.09) : 0.0;
                subtotal += taxable;
                tax += half * 2;
                items.append({{QStringLiteral("unit"), QStringLiteral("NOS")},
                              {QStringLiteral("product_id"), product},
                              {QStringLiteral("product_name"), QStringLiteral("Product %1").arg(product)},
                              {QStringLiteral("hsn_code"), QStringLiteral("8525")},
                              {QStringLiteral("quantity"), quantity},
                              {QStringLiteral("rate"), rate},
                              {QStringLiteral("taxable_amount"), taxable},
                              {QStringLiteral("gst_percentage"), gst ? 18.0 : 0.0},
                              {QStringLiteral("cgst"), half},
                              {QStringLiteral("sgst"), half},
                              {QStringLiteral("total"), Money::roundPaise(taxable + half * 2)},
                              {QStringLiteral("item_type"), QStringLiteral("Product")}});
            }
            const double total = Money::roundPaise(subtotal + tax);
            const bool paid = random.between(0, 9) < 8;
            const QString number = gst ? QStringLiteral("GST-%1").arg(++gstNumber, 5, 10, QLatin1Char('0'))
                                       : QStringLiteral("BILL-%1").arg(++plainNumber, 5, 10, QLatin1Char('0'));
            const qint64 billId = bills.write(
                {{QStringLiteral("bill_number"), number},
                 {QStringLiteral("bill_type"), gst ? QStringLiteral("GST") : QStringLiteral("NON-GST")},
                 {QStringLiteral("branch"), QStringLiteral("Head Office")},
                 {QStringLiteral("customer_id"), customer},
                 {QStringLiteral("customer_name"), QStringLiteral("Customer %1").arg(customer)},
                 {QStringLiteral("customer_mobile"), QString::number(6000000000LL + customer * 79LL)},
                 {QStringLiteral("bill_date"), date.toString(Qt::ISODate)},
                 {QStringLiteral("subtotal"), Money::roundPaise(subtotal)},
                 {QStringLiteral("cgst"), Money::roundPaise(tax / 2)},
                 {QStringLiteral("sgst"), Money::roundPaise(tax / 2)},
                 {QStringLiteral("gst_total"), Money::roundPaise(tax)},
                 {QStringLiteral("grand_total"), total},
                 {QStringLiteral("taxable_amount"), Money::roundPaise(subtotal)},
                 {QStringLiteral("advance_paid"), paid ? total : 0.0},
                 {QStringLiteral("received_amount"), paid ? total : 0.0},
                 {QStringLiteral("balance_amount"), paid ? 0.0 : total},
                 {QStringLiteral("payment_status"), paid ? QStringLiteral("PAID") : QStringLiteral("DUE")},
                 {QStringLiteral("payment_mode"), text(random.pick(kModes))},
                 {QStringLiteral("bill_status"), i % 97 == 0 ? QStringLiteral("CANCELLED") : QStringLiteral("ACTIVE")},
                 {QStringLiteral("financial_year"), financialYear(date)}});
            for (QVariantMap &item : items) {
                item.insert(QStringLiteral("bill_id"), billId);
                lines.write(item);
            }
        }
        txn.update(QStringLiteral("bill_counters"),
                   {{QStringLiteral("gst_number"), gstNumber}, {QStringLiteral("non_gst_number"), plainNumber}},
                   QStringLiteral("id = 1"));

        RowWriter receipts(txn, QStringLiteral("customer_payments"));
        for (int i = 1; i <= kReceipts; ++i) {
            const QDate date = first.addDays(qint64(i) * days / kReceipts);
            const bool onAccount = i % 6 == 0;
            receipts.write(
                {{QStringLiteral("receipt_number"), QStringLiteral("REC-%1").arg(i, 5, 10, QLatin1Char('0'))},
                 {QStringLiteral("customer_id"), random.between(1, kCustomers)},
                 {QStringLiteral("bill_id"), onAccount ? QVariant() : QVariant(random.between(1, kBills))},
                 {QStringLiteral("payment_date"), date.toString(Qt::ISODate)},
                 {QStringLiteral("branch"), QStringLiteral("Head Office")},
                 {QStringLiteral("financial_year"), financialYear(date)},
                 {QStringLiteral("amount"), double(random.between(100, 50000))},
                 {QStringLiteral("payment_mode"), text(random.pick(kModes))},
                 {QStringLiteral("created_at"), date.toString(Qt::ISODate) + QStringLiteral("T10:00:00.000")}});
        }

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
            const bool invoiced = status == QLatin1String("Invoiced") || status == QLatin1String("Delivered") ||
                                  status == QLatin1String("Delivery / Done");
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
            jobs.write(
                {{QStringLiteral("job_card_number"),
                  QStringLiteral("%1-%2").arg(prefix).arg(sequence, 3, 10, QLatin1Char('0'))},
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
                 {QStringLiteral("invoice_status"),
                  invoiced ? QStringLiteral("Invoiced") : QStringLiteral("Not Invoiced")},
                 {QStringLiteral("invoice_number"),
                  invoiced ? QStringLiteral("GST-J%1").arg(i, 6, 10, QLatin1Char('0')) : QString()},
                 {QStringLiteral("branch"), QStringLiteral("Head Office")},
                 {QStringLiteral("estimate_date"), date.toString(Qt::ISODate)},
                 {QStringLiteral("delivery_date"), date.addDays(3).toString(Qt::ISODate)},
                 {QStringLiteral("delivery_time"), QStringLiteral("17:00")},
                 {QStringLiteral("estimate_amount"), double(random.between(300, 8000))},
                 {QStringLiteral("created_at"), createdAt},
                 {QStringLiteral("updated_at"), createdAt}});
        }

        RowWriter suppliers(txn, QStringLiteral("suppliers"));
        for (int i = 1; i <= 500; ++i) {
            suppliers.write({{QStringLiteral("name"), QStringLiteral("Supplier %1").arg(i)},
                             {QStringLiteral("mobile"), QString::number(9000000000LL + i)}});
        }
        RowWriter purchases(txn, QStringLiteral("purchase_bills"));
        RowWriter purchaseItems(txn, QStringLiteral("purchase_items"));
        for (int i = 1; i <= kPurchases; ++i) {
            const QDate date = first.addDays(qint64(i) * days / kPurchases);
            const qint64 supplier = random.between(1, 500);
            const qint64 purchaseId = purchases.write(
                {{QStringLiteral("purchase_number"), QStringLiteral("PUR-%1").arg(i, 5, 10, QLatin1Char('0'))},
                 {QStringLiteral("supplier_id"), supplier},
                 {QStringLiteral("supplier_name"), QStringLiteral("Supplier %1").arg(supplier)},
                 {QStringLiteral("purchase_date"), date.toString(Qt::ISODate)},
                 {QStringLiteral("branch"), QStringLiteral("Head Office")},
                 {QStringLiteral("grand_total"), double(random.between(1000, 200000))},
                 {QStringLiteral("bill_status"), QStringLiteral("ACTIVE")}});
            for (int l = 0; l < 3; ++l) {
                const qint64 product = random.between(1, kProducts);
                const qint64 quantity = random.between(1, 20);
                const double rate = double(random.between(50, 30000));
                purchaseItems.write({{QStringLiteral("purchase_bill_id"), purchaseId},
                                     {QStringLiteral("product_id"), product},
                                     {QStringLiteral("product_name"), QStringLiteral("Product %1").arg(product)},
                                     {QStringLiteral("quantity"), quantity},
                                     {QStringLiteral("unit"), QStringLiteral("NOS")},
                                     {QStringLiteral("purchase_rate"), rate},
                                     {QStringLiteral("gst_percentage"), 18.0},
                                     {QStringLiteral("total"), rate * double(quantity)},
                                     {QStringLiteral("sale_price"), rate * 1.25}});
            }
        }
    });
    bench::addReturnData(db);
    bench::addStaffData(db);
    bench::addJobCardWorkData(db);
    bench::addPurchasePaymentData(db);
    bench::addPurchaseOrderData(db);
    bench::addCrmData(db);
    bench::addEsavaiData(db);
    bench::addDeveloperData(db);
    bench::addQuotationData(db);
    bench::addLedgerCustomerData(db);
    bench::addReportData(db);
    bench::addGstData(db);
    bench::addUserHistory(db);
    DatabaseHelper::instance().closeDatabase();
    std::printf("Wrote %s in %.1f s\n", qPrintable(DatabaseHelper::databaseFilePath()),
                double(timer.elapsed()) / 1000.0);
    std::printf("Data folder: %s\n", qPrintable(folder));
    return 0;
}
