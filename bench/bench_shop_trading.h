/*
 * Simulates years of shop trading against a database while keeping an in-memory copy of each
 * product's stock, so picking goods and deciding reorders needs no stock queries. writeProducts()
 * must come first, since it fills the product list and the sampling table that buying, selling and
 * part reservation draw on. run() then walks the days: purchases, job cards, service invoices,
 * sales, and last the payments due that day. Work for a later day is filed in vectors indexed by
 * day number and picked up when the loop reaches that slot. Each stock change posted to the
 * database is matched by a noteStock() call, which also feeds the reorder queue that purchase()
 * empties.
 */
#pragma once

// The trading of the five-year data set, day by day, through the program's own
// posts: purchases raise stock (PurchaseBillSave, serials on every 25th
// product), sales bills issue it (CustomerDocumentStore::saveSale, sold
// serials chosen), receipts settle bills later (CustomerPaymentStore), credit
// purchases are paid later (SupplierPaymentStore) and one bill in 97 is
// cancelled (SalesBillCancellationStore). Job card parts are reserved from
// stock as the job card store does (a SERVICE movement) and every delivered
// card gets a service invoice for its parts and labour, paid on delivery.
// Products are reordered when they fall to their minimum, so stock follows
// demand and prices stay above costs.

#include "bench_random.h"

#include "database/customers/customer_payment_store.h"
#include "database/numbers/document_numbers.h"
#include "database/purchases/purchase_bill_save.h"
#include "database/purchases/supplier_payment_store.h"
#include "database/sales/customer_document_store.h"
#include "database/sales/sales_bill_cancellation_store.h"
#include "database/service/service_job_card_part_store.h"
#include "database/sqlite/auto_commit_writes.h"
#include "models/sales/bill_figures.h"
#include "models/sales/bill_item.h"
#include "models/sales/document_number_rules.h"
#include "utils/money.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <vector>

namespace erp::bench {

// Purchases are booked to this branch, as are service invoices and payments of old balances.
// Serial products are sold from it and not from the other branch.
inline const QString kHeadOffice = QStringLiteral("Head Office");
inline const QString kAnnaNagar = QStringLiteral("Anna Nagar");

// A job card as the trading sees it: parts on three cards in five (none on a
// cancelled card), labour on seven in ten and on every delivered card, an
// invoice when delivered.
struct TradingJobCard {
    qint64 id = 0;
    QString number;
    QDate date;
    qint64 customerId = 0;
    bool delivered = false;
    bool cancelled = false;
};

// The size of the simulation. Bills and purchases are totals for the whole period, which run()
// spreads evenly over the days from first to first plus days, both ends included.
struct TradingPlan {
    QDate first;
    int days = 0;
    int bills = 0;
    // The number of attempts to add a line, so an upper limit: a sales bill gets fewer lines when
    // no product is found or a product comes up twice.
    int linesPerBill = 4;
    int purchases = 0;
    // Supplier ids are drawn from 1 to this number, and customer ids likewise from 1 to customers,
    // so rows with those ids are expected and both numbers must be at least 1.
    int suppliers = 500;
    qint64 customers = 0;
    // Must be in date order with no card before the first day. run() stops at the first card dated
    // after the current day, so a card out of order would hold back the ones behind it.
    std::vector<TradingJobCard> jobCards;
};

class ShopTrading {
public:
    // The database and the plan are kept as references, so both must outlive this object. The
    // fixed number goes to the one generator that all choices here draw from; adding, removing or
    // moving a draw shifts the choices after it.
    ShopTrading(Database &db, const TradingPlan &plan) : m_db(db), m_plan(plan), m_random(20261217) {}

    // Writes the products the trading sells, each priced above its cost and
    // stocked to its reorder level plus one order (serial products empty).
    void writeProducts(int count);
    // Trades day by day from the plan's first day. The trading reads the
    // plan it was made with, so its job cards may be added after.
    void run();
    // Customers who came with an opening balance pay it on account within
    // their first year with the shop.
    void settleOpenings();

    // What the trading wrote, for the generator's summary.
    int salesBills = 0;
    int serviceInvoices = 0;
    int cancelledBills = 0;
    int purchaseBills = 0;
    // Counts payments taken at the counter with a sale, later settlements, service invoices and
    // old balances together.
    int customerReceipts = 0;
    // Counts purchase bills paid at once as well as credit bills settled later.
    int supplierPayments = 0;
    // Counts rejected draws in pickProduct(), not lost sales: one search can add up to 40, and a
    // serial product refused because serials were not allowed counts too.
    int stockOuts = 0;

private:
    // A product with its simulation state. product.stock is the running copy of the stock in the
    // database and is changed through noteStock() once trading starts.
    struct Item {
        Product product;
        // Relative chance of being drawn; only its share of the sum over the products matters.
        double weight = 0.0;
        // The stock level a reorder fills up to: the minimum plus one order.
        qint64 target = 0;
        bool serial = false;
        // True while the product waits in m_reorders, which keeps it from being queued twice.
        bool queued = false;
        // The last serial number given out for this product. It runs on across purchases, so no
        // serial repeats within a product.
        qint64 serialCounter = 0;
    };
    // A customer's unpaid remainder on one bill. The day of payment is not stored, because the
    // slot of m_dues that holds the entry is the day.
    struct Due {
        qint64 billId = 0;
        qint64 customerId = 0;
        double amount = 0.0;
        QString branch;
    };
    struct SupplierDue {
        qint64 billId = 0;
        qint64 supplierId = 0;
        double amount = 0.0;
        QString branch;
    };

    qint64 pickProduct(qint64 quantity, bool allowSerial);
    void purchase(const QDate &day, int index);
    void sell(const QDate &day, int index);
    void reserveParts(const TradingJobCard &card);
    void invoiceCard(const TradingJobCard &card, const QDate &day);
    void settleDues(const QDate &day, int dayIndex);
    void noteStock(qint64 productId, qint64 change);
    QString mode();
    QString dayTime(const QDate &day, int index) const;

    Database &m_db;
    // A reference and not a copy, which is why job cards added to the plan after construction are
    // still seen by run().
    const TradingPlan &m_plan;
    Random m_random;
    std::vector<Item> m_items; // index = product id - 1
    // Running sums of the item weights, in the order of m_items. They must stay ascending and in
    // step with it for the binary search in pickProduct().
    std::vector<double> m_cumulative;
    // Products that fell to their minimum, oldest first. An entry can go stale when a cancelled
    // bill returns stock, so purchase() checks the level again.
    std::deque<qint64> m_reorders;
    std::vector<std::vector<Due>> m_dues;                 // by day index
    std::vector<std::vector<SupplierDue>> m_supplierDues; // by day index
    std::vector<std::vector<TradingJobCard>> m_invoices;  // by day index
    // Parts reserved for each job card id, kept so that invoiceCard() bills the same products,
    // quantities and rates that reserveParts() took from stock.
    QHash<qint64, QList<QVariantMap>> m_cardParts;
};

// Derives a time of day from the bill number without a random draw. Bill 100 gives hour 10 + 100 %
// 9 = 11 and minute 100 % 60 = 40, so T11:40:00.000. Hours stay between 10 and 18, and times
// within a day do not follow the bill order.
inline QString ShopTrading::dayTime(const QDate &day, int index) const
{
    return day.toString(Qt::ISODate) + QStringLiteral("T%1:%2:00.000")
                                           .arg(10 + index % 9, 2, 10, QLatin1Char('0'))
                                           .arg(index % 60, 2, 10, QLatin1Char('0'));
}

// One draw from 0 to 99 is compared with running limits, giving 35% cash, 40% UPI, 15% card and
// 10% bank transfer. A draw of 80, for example, passes 35 and 75 and stops at Card.
inline QString ShopTrading::mode()
{
    const qint64 r = m_random.between(0, 99);
    return r < 35   ? QStringLiteral("Cash")
           : r < 75 ? QStringLiteral("UPI")
           : r < 90 ? QStringLiteral("Card")
                    : QStringLiteral("Bank Transfer");
}

// Works in two passes, because order sizes depend on a product's share of the total weight, which
// is known only after the first pass. Call it once, before run(), with a count of at least 1.
inline void ShopTrading::writeProducts(int count)
{
    static const char *const kItems[] = {"Camera",  "DVR",      "Hard Disk", "Router",  "Cable",
                                         "Adapter", "Keyboard", "Mouse",     "Monitor", "Charger",
                                         "Battery", "Switch",   "Toner",     "SSD",     "RAM"};
    static const char *const kCategories[] = {"CCTV",        "Computer",  "Mobile", "Networking",
                                              "Accessories", "Appliance", "Printer"};
    m_items.assign(std::size_t(count), Item());
    double total = 0.0;
    for (int i = 1; i <= count; ++i) {
        Item &item = m_items[std::size_t(i - 1)];
        // A cost of 1000 leads to a selling price between 1322 (1180 x 1.12, rounded) and 1652
        // (1180 x 1.40).
        const double cost = std::round(m_random.logBetween(60.0, 30000.0));
        // A GST-inclusive price 12% to 40% above cost before tax.
        const double price = std::round(cost * 1.18 * (1.12 + 0.28 * m_random.unit()));
        item.product.id = i;
        item.product.name = QString::fromLatin1(m_random.pick(kItems)) + QStringLiteral(" Model %1").arg(i);
        item.product.category = QString::fromLatin1(m_random.pick(kCategories));
        item.product.sku = QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0'));
        item.product.barcode = QStringLiteral("890%1").arg(i, 9, 10, QLatin1Char('0'));
        item.product.hsnCode = QStringLiteral("8525");
        item.product.purchasePrice = cost;
        item.product.salePrice = price;
        item.product.gstPercentage = 18.0;
        item.serial = i % 25 == 0;
        // Cheap items sell more often than dear ones.
        item.weight = 1.0 / std::sqrt(cost);
        total += item.weight;
        // Weights of 0.10, 0.05 and 0.02 are stored as 0.10, 0.15 and 0.17, so each product owns a
        // stretch as wide as its weight.
        m_cumulative.push_back(total);
    }
    // Units sold a day over all products, about one and a half a line, and
    // the units each purchase line must bring in on average for stock to
    // follow sales: a product's order is that times its share of the sales.
    // Job card parts take about a tenth more.
    const double unitsPerDay = double(m_plan.bills) * m_plan.linesPerBill * 1.65 / std::max(1, m_plan.days);
    // The 3 is the number of lines purchase() tries to fill and must change with it. With 1000
    // bills of 4 lines, 6600 units are needed; 100 purchases have 300 lines, so a line brings in
    // 22 on average. A product of average weight then orders 22 and one of twice that weight 44.
    const double unitsPerLine = unitsPerDay * m_plan.days / std::max(1, m_plan.purchases * 3);
    const double average = total / double(count);
    m_db.transaction([&](Transaction &txn) {
        // If 400 units a day are sold overall and a product has a thousandth of the weight, it
        // sells 0.4 a day and its minimum is 0.4 x 45 = 18. Minimum and order are both at least 1,
        // so the target is above the minimum.
        for (Item &item : m_items) {
            // Enough on the shelf for six weeks of sales while the order waits.
            item.product.minimumStock = std::max<qint64>(1, qint64(std::round(unitsPerDay * item.weight / total * 45)));
            qint64 order = std::max<qint64>(1, qint64(std::round(unitsPerLine * item.weight / average)));
            // Each serial unit becomes a row of its own on the purchase, so the order is held to
            // 20 units.
            if (item.serial)
                order = std::min<qint64>(order, 20);
            item.target = item.product.minimumStock + order;
            // Serial products start empty: every unit arrives with its serial.
            item.product.stock = item.serial ? 0 : item.target;
            QVariantMap row = item.product.toMap();
            // The database assigns the id. The rows go in by index, and the products table must
            // start empty, so that the ids come out as 1 to count and match the index plus one
            // used throughout.
            row.remove(QStringLiteral("id"));
            txn.insert(QStringLiteral("products"), txn.knownColumnsOnly(QStringLiteral("products"), row));
            // A product with no stock cannot be picked for sale, so no sale would ever put it in
            // the reorder queue. Queueing it here lets the first purchases bring in its units.
            if (item.serial) {
                item.queued = true;
                m_reorders.push_back(*item.product.id);
            }
        }
    });
}

// Call this after every posting that moves stock, with a positive change for goods coming in and a
// negative one for goods going out. It updates memory only; the store that made the posting has
// already dealt with the database.
inline void ShopTrading::noteStock(qint64 productId, qint64 change)
{
    Item &item = m_items[std::size_t(productId - 1)];
    item.product.stock += change;
    // Checked after increases too, so a product whose delivery still leaves it at or below its
    // minimum is queued again.
    if (item.product.stock <= item.product.minimumStock && !item.queued) {
        item.queued = true;
        m_reorders.push_back(productId);
    }
}

// Draws a product by weight and tries again when it has too little stock or is a serial product
// that is not allowed. Returns the product id, or 0 after 40 failed draws, so callers must test
// for 0. A quantity of 0 accepts a product with an empty shelf.
inline qint64 ShopTrading::pickProduct(qint64 quantity, bool allowSerial)
{
    for (int attempt = 0; attempt < 40; ++attempt) {
        // With running sums 0.10, 0.15 and 0.17, a draw of 0.12 finds 0.15 as the first larger
        // sum, which is index 1 and product id 2.
        const double at = m_random.unit() * m_cumulative.back();
        const auto found = std::upper_bound(m_cumulative.cbegin(), m_cumulative.cend(), at);
        // A draw equal to the last sum would find the end of the vector; the limit turns that into
        // the last product.
        const std::size_t index = std::min<std::size_t>(std::size_t(found - m_cumulative.cbegin()), m_items.size() - 1);
        const Item &item = m_items[index];
        if (item.product.stock >= quantity && (allowSerial || !item.serial))
            return qint64(index) + 1;
        ++stockOuts;
    }
    return 0;
}

// Fills up to three lines, first from the reorder queue and then with random restocking, and saves
// them as one bill. The index sets the bill number and the fixed variations, so the same index
// gives the same kind of bill.
inline void ShopTrading::purchase(const QDate &day, int index)
{
    const qint64 supplier = m_random.between(1, m_plan.suppliers);
    // Every seventh bill carries the whole 18% as IGST; the others split it into 9% CGST and 9%
    // SGST. On 1000 taxable that is 180, or 90 and 90, with a total of 1180 either way.
    const bool igst = index % 7 == 0;
    Rows lines;
    double subtotal = 0.0;
    double cgst = 0.0;
    double igstTotal = 0.0;
    QList<qint64> bought;
    QList<qint64> quantities;
    for (int l = 0; l < 3; ++l) {
        qint64 productId = 0;
        qint64 quantity = 0;
        // Takes entries until one still needs stock. Entries that have recovered since they were
        // queued are dropped without using up a line.
        while (!m_reorders.empty() && productId == 0) {
            const qint64 candidate = m_reorders.front();
            m_reorders.pop_front();
            Item &item = m_items[std::size_t(candidate - 1)];
            // Cleared as soon as the entry leaves the queue, whether or not it is bought, so that
            // noteStock() can queue the product again later.
            item.queued = false;
            if (item.product.stock <= item.product.minimumStock && !bought.contains(candidate)) {
                productId = candidate;
                // With a minimum of 10, a target of 30 and 7 in stock, 23 units are bought. Stock
                // is at or below the minimum here, so the quantity is at least one full order.
                quantity = item.target - item.product.stock;
            }
        }
        // Nothing is waiting, so a product drawn by weight gets half an order: (30 - 10) / 2 = 10
        // units in the same example. A product already on this bill is skipped, which leaves the
        // bill a line short.
        if (productId == 0) {
            productId = pickProduct(0, true);
            if (productId == 0 || bought.contains(productId))
                continue;
            const Item &item = m_items[std::size_t(productId - 1)];
            quantity = std::max<qint64>(1, (item.target - item.product.minimumStock) / 2);
        }
        const Item &item = m_items[std::size_t(productId - 1)];
        const double rate = item.product.purchasePrice;
        const double taxable = Money::roundPaise(rate * double(quantity));
        const double half = igst ? 0.0 : Money::roundPaise(taxable * 0.09);
        const double full = igst ? Money::roundPaise(taxable * 0.18) : 0.0;
        QVariantMap line{{QStringLiteral("product_id"), productId},
                         {QStringLiteral("product_name"), item.product.name},
                         {QStringLiteral("hsn_code"), item.product.hsnCode},
                         {QStringLiteral("unit"), item.product.unit},
                         {QStringLiteral("quantity"), quantity},
                         {QStringLiteral("purchase_rate"), rate},
                         {QStringLiteral("sale_price"), item.product.salePrice},
                         {QStringLiteral("taxable_amount"), taxable},
                         {QStringLiteral("gst_percentage"), 18.0},
                         {QStringLiteral("cgst"), half},
                         {QStringLiteral("sgst"), half},
                         {QStringLiteral("igst"), full},
                         {QStringLiteral("total"), Money::roundPaise(taxable + 2 * half + full)}};
        if (item.serial) {
            QVariantList serials;
            // A second, writable reference to the same item, needed because the counter moves on
            // for each unit. The first unit of product 25 becomes SN25-00001, and its next
            // purchase continues from the last number used.
            Item &counted = m_items[std::size_t(productId - 1)];
            for (qint64 unit = 0; unit < quantity; ++unit)
                serials.append(QVariantMap{
                    {QStringLiteral("serial_number"),
                     QStringLiteral("SN%1-%2").arg(productId).arg(++counted.serialCounter, 5, 10, QLatin1Char('0'))}});
            line.insert(QStringLiteral("serial_entries"), serials);
        }
        lines.append(line);
        bought << productId;
        quantities << quantity;
        subtotal += taxable;
        cgst += half;
        igstTotal += full;
    }
    // The index is used up even when no bill is written, so purchase numbers can have gaps.
    if (lines.isEmpty())
        return;
    // cgst holds one half of the split tax and SGST is the same amount, so it counts twice here
    // and is written to both columns below.
    const double gst = Money::roundPaise(2 * cgst + igstTotal);
    const double total = Money::roundPaise(subtotal + gst);
    // Most bills are paid at once by bank, small ones often in cash; the
    // rest on the supplier's credit, paid two to six weeks later.
    const qint64 r = m_random.between(0, 99);
    // The same draw decides credit and mode: 0 to 54 is paid by bank, 55 to 69 in cash unless the
    // total reaches 50000, and 70 to 99 is bought on credit.
    const bool credit = r >= 70;
    const QString payMode = r < 55 || total >= 50000 ? QStringLiteral("Bank") : QStringLiteral("Cash");
    const QString date = day.toString(Qt::ISODate);
    // Some bills differ by index: every 50th has no GSTIN, other multiples of 97 have a malformed
    // one, and every 500th repeats the invoice number before it, so bill 500 carries INV-499.
    const QVariantMap bill{
        {QStringLiteral("purchase_number"), QStringLiteral("PUR-%1").arg(index)},
        {QStringLiteral("supplier_id"), supplier},
        {QStringLiteral("supplier_name"), QStringLiteral("Supplier %1").arg(supplier)},
        {QStringLiteral("supplier_gstin"),
         index % 50 == 0   ? QVariant()
         : index % 97 == 0 ? QVariant(QStringLiteral("BAD-GSTIN"))
                           : QVariant(QStringLiteral("27AAAAA%1A1Z5").arg(supplier, 4, 10, QLatin1Char('0')))},
        {QStringLiteral("supplier_invoice_number"), QStringLiteral("INV-%1").arg(index % 500 == 0 ? index - 1 : index)},
        {QStringLiteral("purchase_date"), date},
        {QStringLiteral("branch"), kHeadOffice},
        {QStringLiteral("subtotal"), Money::roundPaise(subtotal)},
        {QStringLiteral("cgst"), Money::roundPaise(cgst)},
        {QStringLiteral("sgst"), Money::roundPaise(cgst)},
        {QStringLiteral("igst"), Money::roundPaise(igstTotal)},
        {QStringLiteral("gst_total"), gst},
        {QStringLiteral("grand_total"), total},
        {QStringLiteral("paid_amount"), credit ? 0.0 : total},
        {QStringLiteral("payment_mode"), credit ? QStringLiteral("Bank") : payMode},
        {QStringLiteral("notes"), QString()}};
    const qint64 billId = PurchaseBillSave(m_db).savePurchaseBill(bill, lines);
    ++purchaseBills;
    if (!credit)
        ++supplierPayments;
    // Memory follows only after the bill is saved, line by line, because bought and quantities are
    // filled in step.
    for (qsizetype i = 0; i < bought.size(); ++i)
        noteStock(bought.at(i), quantities.at(i));
    if (credit) {
        // A bill from day 100 with a draw of 30 is paid on day 130. When the day lies past the end
        // of the plan nothing is filed, and the bill stays unpaid.
        const int at = int(m_plan.first.daysTo(day)) + int(m_random.between(14, 45));
        if (at < int(m_supplierDues.size()))
            m_supplierDues[std::size_t(at)].push_back({billId, supplier, total, kHeadOffice});
    }
}

// Builds the lines, decides what is paid at the counter, saves the bill, and then either cancels
// it or files the remainder for a later day. The index decides the branch, the time of day and
// whether the bill is cancelled.
inline void ShopTrading::sell(const QDate &day, int index)
{
    const QString branch = index % 5 == 0 ? kAnnaNagar : kHeadOffice;
    const bool gst = m_random.between(0, 2) != 0;
    QList<BillItem> items;
    CustomerDocumentStore::SerialChoices serials;
    for (int l = 0; l < m_plan.linesPerBill; ++l) {
        const bool cheap = m_random.between(0, 1) == 0;
        qint64 quantity = cheap ? m_random.between(1, 3) : 1;
        // Serials are bought into the head office and sold there.
        const qint64 productId = pickProduct(quantity, branch == kHeadOffice);
        if (productId == 0)
            continue;
        const Item &item = m_items[std::size_t(productId - 1)];
        // Lowered after the stock check, which is fine because a smaller quantity still fits.
        // Three units at 40000 come to 120000, so one is sold. It must come before the serials are
        // chosen, as their number follows the quantity.
        if (item.product.salePrice * double(quantity) > 100000.0)
            quantity = 1;
        bool repeated = false;
        for (const BillItem &present : std::as_const(items))
            repeated = repeated || present.product.id == item.product.id;
        // Stock in memory is lowered only after the bill is saved, so two lines of one product
        // would each be checked against the full stock: with 4 left, lines of 3 and 2 would both
        // pass. Serial choices are also kept one list per product.
        if (repeated)
            continue;
        items.append(BillItem(item.product, quantity, item.product.salePrice));
        if (item.serial) {
            // Takes the available units with the lowest ids, as many as the line sells. They exist
            // because purchase() wrote one serial entry for each unit it added to stock.
            QList<qint64> chosen;
            for (const Row &row : m_db.rawQuery(
                     QStringLiteral("SELECT id FROM product_serials WHERE product_id = ? AND status = 'AVAILABLE' "
                                    "ORDER BY id LIMIT ?"),
                     {productId, quantity}))
                chosen << row.value(QStringLiteral("id")).toLongLong();
            serials.insert(productId, chosen);
        }
    }
    if (items.isEmpty())
        return;
    // A bill to be cancelled receives no payment, so the cancellation has no receipt to deal with.
    const bool cancel = index % 97 == 0;
    double total = 0.0;
    for (const BillItem &item : std::as_const(items))
        total += item.total();
    // Four in five bills are paid in full at the counter, one in ten in part.
    const qint64 r = m_random.between(0, 99);
    double received = 0.0;
    if (!cancel && r < 80)
        received = Money::roundPaise(total);
    else if (!cancel && r < 90)
        received = std::max(100.0, std::floor(total * (0.3 + 0.4 * m_random.unit()) / 100.0) * 100.0);
    // The part payment is 30% to 70% of the total, cut to whole hundreds and at least 100: half of
    // 2500 is 1250 and becomes 1200. On a bill of 60 the minimum of 100 would be too much, and
    // this line brings it back to 60.
    received = std::min(received, Money::roundPaise(total));
    const BillFigures figures(items, {}, gst ? BillFigures::kGst : BillFigures::kNonGst,
                              QString::number(received, 'f', 2));
    QList<QVariantMap> records;
    for (const BillItem &item : std::as_const(items))
        records.append(item.record(gst));
    const QString stamp = dayTime(day, index);
    const QVariantMap values = figures.record(branch, QDateTime::fromString(stamp, Qt::ISODateWithMs), mode());
    Customer customer;
    // Only the id is set, so the customer must already be in the database under it.
    customer.id = m_random.between(1, m_plan.customers);
    const CustomerDocumentResult saved =
        CustomerDocumentStore(m_db).saveSale(std::nullopt, customer, records, std::nullopt, serials, values);
    const qint64 billId = saved.document.value(QStringLiteral("id")).toLongLong();
    ++salesBills;
    if (received > 0)
        ++customerReceipts;
    // Quantities are negated because the goods leave. This may queue a product for reorder even if
    // the bill is cancelled just below.
    for (const BillItem &item : std::as_const(items))
        noteStock(*item.product.id, -item.quantity);
    // The bill is first saved as a normal sale and then cancelled by its id. The goods go back
    // into the stock copy, and the return keeps the bill from being filed as a due.
    if (cancel) {
        SalesBillCancellationStore(m_db).cancelSalesBill(billId);
        ++cancelledBills;
        for (const BillItem &item : std::as_const(items))
            noteStock(*item.product.id, item.quantity);
        return;
    }
    // Taken from the bill's own grand total and not from the sum of the lines, so the later
    // payment matches what the bill asks for.
    const double due = Money::roundPaise(figures.grandTotal() - received);
    // Most dues are settled within two months; about one in seven stays owing.
    if (due > 0.0 && m_random.between(0, 6) != 0) {
        // Paid 3 to 60 days later. A day past the end of the plan is dropped and the bill stays
        // owing, in addition to those left owing by the draw above.
        const int at = int(m_plan.first.daysTo(day)) + int(m_random.between(3, 60));
        if (at < int(m_dues.size()))
            m_dues[std::size_t(at)].push_back({billId, *customer.id, due, branch});
    }
}

// Takes parts from stock, adds labour and, for a delivered card, files the invoice. Card ids
// decide most of it without a draw: id 12 gives 12 % 5 = 2, so it gets a part, with quantity 1 +
// 12 % 2 = 1.
inline void ShopTrading::reserveParts(const TradingJobCard &card)
{
    const QString stamp = card.date.toString(Qt::ISODate) + QStringLiteral("T12:00:00.000");
    if (card.id % 5 < 3 && !card.cancelled) {
        const qint64 quantity = 1 + card.id % 2;
        // Serial products are excluded because no serial numbers are chosen for job card parts. If
        // no product is found, the card simply has no parts.
        if (const qint64 productId = pickProduct(quantity, false)) {
            const Item &item = m_items[std::size_t(productId - 1)];
            const QVariantMap part{{QStringLiteral("job_card_id"), card.id},
                                   {QStringLiteral("job_card_number"), card.number},
                                   {QStringLiteral("product_id"), productId},
                                   {QStringLiteral("product_name"), item.product.name},
                                   {QStringLiteral("unit"), item.product.unit},
                                   {QStringLiteral("quantity"), quantity},
                                   {QStringLiteral("rate"), item.product.salePrice},
                                   {QStringLiteral("amount"), item.product.salePrice * double(quantity)},
                                   {QStringLiteral("cost_price"), item.product.purchasePrice},
                                   {QStringLiteral("created_at"), stamp}};
            ServiceJobCardPartStore(m_db).saveServiceJobCardPartWithStock(part);
            noteStock(productId, -quantity);
            m_cardParts[card.id].append(part);
        }
    }
    // The delivered test matters for ids ending in 7 to 9: their invoice contains a labour line,
    // so the card needs one as well.
    if (card.id % 10 < 7 || card.delivered) {
        m_db.transaction([&](Transaction &txn) {
            txn.insert(QStringLiteral("service_job_card_labour"),
                       {{QStringLiteral("job_card_id"), card.id},
                        {QStringLiteral("description"), QStringLiteral("Service charge")},
                        {QStringLiteral("quantity"), 1},
                        {QStringLiteral("amount"), 350.0},
                        {QStringLiteral("total"), 350.0},
                        {QStringLiteral("created_at"), stamp}});
        });
    }
    if (card.delivered) {
        // The invoice follows three days after the card's date. A card too close to the end of the
        // plan for that is never invoiced.
        const int at = int(m_plan.first.daysTo(card.date)) + 3;
        if (at < int(m_invoices.size()))
            m_invoices[std::size_t(at)].push_back(card);
    }
}

// Writes the invoice, its lines, the card's invoice details and the payment in one transaction, so
// they are stored together or not at all. Stock is left alone, because reserveParts() already took
// the parts out.
inline void ShopTrading::invoiceCard(const TradingJobCard &card, const QDate &day)
{
    QList<QVariantMap> lines;
    double subtotal = 0.0;
    double tax = 0.0;
    // Splits a price that includes 18% tax and adds it to the running sums. For the labour charge,
    // 350 / 1.18 is 296.61 taxable and 53.39 tax, half of it CGST and half SGST. The values are
    // not rounded here; only the grand total is.
    const auto add = [&](QVariantMap line, double total) {
        const double taxable = total / 1.18;
        line.insert(QStringLiteral("taxable_amount"), taxable);
        line.insert(QStringLiteral("gst_percentage"), 18.0);
        line.insert(QStringLiteral("cgst"), (total - taxable) / 2);
        line.insert(QStringLiteral("sgst"), (total - taxable) / 2);
        line.insert(QStringLiteral("total"), total);
        subtotal += taxable;
        tax += total - taxable;
        lines.append(line);
    };
    // A card without parts yields an empty list here, and the invoice then has the labour line
    // alone.
    for (const QVariantMap &part : m_cardParts.value(card.id)) {
        add({{QStringLiteral("product_id"), part.value(QStringLiteral("product_id"))},
             {QStringLiteral("product_name"), part.value(QStringLiteral("product_name"))},
             {QStringLiteral("item_type"), QStringLiteral("Product")},
             {QStringLiteral("unit"), part.value(QStringLiteral("unit"))},
             {QStringLiteral("hsn_code"), QStringLiteral("8525")},
             {QStringLiteral("quantity"), part.value(QStringLiteral("quantity"))},
             {QStringLiteral("rate"), part.value(QStringLiteral("rate"))}},
            part.value(QStringLiteral("amount")).toDouble());
    }
    // The amount must stay equal to the labour that reserveParts() wrote on the card.
    add({{QStringLiteral("product_name"), QStringLiteral("Service charge")},
         {QStringLiteral("item_type"), QStringLiteral("Labour")},
         {QStringLiteral("unit"), QStringLiteral("NOS")},
         {QStringLiteral("hsn_code"), QStringLiteral("998719")},
         {QStringLiteral("quantity"), 1},
         {QStringLiteral("rate"), 350.0}},
        350.0);
    const double grand = Money::roundPaise(subtotal + tax);
    const QString stamp = day.toString(Qt::ISODate) + QStringLiteral("T17:00:00.000");
    // Drawn once, so the bill and its payment show the same mode.
    const QString payMode = mode();
    m_db.transaction([&](Transaction &txn) {
        const Row customer =
            txn.rawQuery(QStringLiteral("SELECT name, mobile FROM customers WHERE id = ?"), {card.customerId}).value(0);
        // The number is taken inside the transaction that writes the bill, so number and bill
        // belong to the same unit of work.
        const QString number = DocumentNumbers::next(txn, DocumentSeries::gstBill);
        const qint64 billId = txn.insert(
            QStringLiteral("bills"),
            txn.knownColumnsOnly(QStringLiteral("bills"),
                                 {{QStringLiteral("bill_number"), number},
                                  {QStringLiteral("bill_type"), BillFigures::kGst},
                                  {QStringLiteral("branch"), kHeadOffice},
                                  {QStringLiteral("customer_id"), card.customerId},
                                  {QStringLiteral("customer_name"), customer.value(QStringLiteral("name"))},
                                  {QStringLiteral("customer_mobile"), customer.value(QStringLiteral("mobile"))},
                                  {QStringLiteral("bill_date"), stamp},
                                  {QStringLiteral("subtotal"), subtotal},
                                  {QStringLiteral("cgst"), tax / 2},
                                  {QStringLiteral("sgst"), tax / 2},
                                  {QStringLiteral("gst_total"), tax},
                                  {QStringLiteral("grand_total"), grand},
                                  {QStringLiteral("advance_paid"), 0.0},
                                  {QStringLiteral("received_amount"), 0.0},
                                  {QStringLiteral("balance_amount"), grand},
                                  {QStringLiteral("payment_status"), QStringLiteral("DUE")},
                                  {QStringLiteral("payment_mode"), payMode},
                                  {QStringLiteral("financial_year"), DocumentNumberRules::financialYearFor(day)},
                                  {QStringLiteral("bill_status"), QStringLiteral("ACTIVE")},
                                  {QStringLiteral("service_job_card_id"), card.id}}));
        // Each line is copied because the bill's id, known only after the insert above, has to be
        // added to it.
        for (QVariantMap line : lines) {
            line.insert(QStringLiteral("bill_id"), billId);
            txn.insert(QStringLiteral("bill_items"), line);
        }
        txn.rawUpdate(QStringLiteral("UPDATE service_job_cards SET invoice_number = ?, invoice_status = 'Invoiced', "
                                     "actual_delivery_date = ? WHERE id = ?"),
                      {number, day.toString(Qt::ISODate), card.id});
        // The bill was entered as due with its full balance; this payment covers the whole amount,
        // carries the bill's id and uses the same time stamp.
        CustomerPaymentStore::Payment payment;
        payment.billId = billId;
        payment.branch = kHeadOffice;
        payment.customerId = card.customerId;
        payment.financialYear = DocumentNumberRules::financialYearFor(day);
        payment.paymentDate = stamp;
        payment.amount = grand;
        payment.paymentMode = payMode;
        payment.referenceNumber = QStringLiteral("Invoice ") + number;
        payment.notes = QStringLiteral("Paid on delivery");
        CustomerPaymentStore::insertCustomerPayment(txn, payment);
    });
    ++serviceInvoices;
    ++customerReceipts;
}

// Pays what earlier days filed under this one, each entry in full with a single payment. The day
// index must lie between 0 and the plan's days, and run() must have sized the vectors first.
inline void ShopTrading::settleDues(const QDate &day, int dayIndex)
{
    const QString stamp = day.toString(Qt::ISODate) + QStringLiteral("T16:30:00.000");
    for (const Due &due : m_dues[std::size_t(dayIndex)]) {
        CustomerPaymentStore::Payment payment;
        payment.billId = due.billId;
        payment.branch = due.branch;
        payment.customerId = due.customerId;
        payment.financialYear = DocumentNumberRules::financialYearFor(day);
        payment.paymentDate = stamp;
        payment.amount = due.amount;
        payment.paymentMode = mode();
        payment.notes = QStringLiteral("Invoice payment");
        CustomerPaymentStore(m_db).insertCustomerPayment(payment);
        ++customerReceipts;
    }
    for (const SupplierDue &due : m_supplierDues[std::size_t(dayIndex)]) {
        SupplierPaymentStore::Payment payment;
        payment.amount = due.amount;
        payment.branch = due.branch;
        payment.financialYear = DocumentNumberRules::financialYearFor(day);
        payment.paymentDate = day.toString(Qt::ISODate);
        payment.paymentMode = QStringLiteral("Bank");
        payment.purchaseBillId = due.billId;
        payment.referenceNumber = QStringLiteral("NEFT");
        payment.supplierId = due.supplierId;
        SupplierPaymentStore(m_db).insertSupplierPayment(payment);
        ++supplierPayments;
    }
}

// Needs the customers in the database but not the products, so it does not depend on run(). It
// shares the random generator with it, though, so the order of the two calls affects the data
// produced.
inline void ShopTrading::settleOpenings()
{
    const Rows openings = m_db.rawQuery(
        QStringLiteral("SELECT id, opening_balance FROM customers WHERE opening_balance > 0 ORDER BY id"));
    for (const Row &row : openings) {
        // Three in ten customers are passed over and keep their old balance.
        if (m_random.between(0, 9) < 3)
            continue;
        const QDate day = m_plan.first.addDays(m_random.between(10, 360));
        // No bill id is set, which makes this a payment on account and not against a particular
        // bill.
        CustomerPaymentStore::Payment payment;
        payment.branch = kHeadOffice;
        payment.customerId = row.value(QStringLiteral("id")).toLongLong();
        payment.financialYear = DocumentNumberRules::financialYearFor(day);
        payment.paymentDate = day.toString(Qt::ISODate) + QStringLiteral("T12:30:00.000");
        payment.amount = row.value(QStringLiteral("opening_balance")).toDouble();
        payment.paymentMode = mode();
        payment.notes = QStringLiteral("Old balance");
        CustomerPaymentStore(m_db).insertCustomerPayment(payment);
        ++customerReceipts;
    }
}

// Within a day, purchases come first so that new stock can be used the same day, and payments come
// last. Products must have been written before this is called.
inline void ShopTrading::run()
{
    // One slot more than the number of days, because the loop below includes both day 0 and the
    // last day.
    const std::size_t slots = std::size_t(m_plan.days) + 1;
    m_dues.assign(slots, {});
    m_supplierDues.assign(slots, {});
    m_invoices.assign(slots, {});
    QElapsedTimer timer;
    timer.start();
    int nextBill = 1;
    int nextPurchase = 1;
    std::size_t nextCard = 0;
    for (int d = 0; d <= m_plan.days; ++d) {
        const QDate day = m_plan.first.addDays(d);
        // Spreads purchases evenly: of 10 over 100 days, the first falls on day 10 and the tenth
        // on day 100. The product is computed in 64 bits, as 2 million bills over 1826 days would
        // overflow an int in the matching loop for sales. With no purchases planned, the first
        // test fails before the division by zero.
        while (nextPurchase <= m_plan.purchases && qint64(nextPurchase) * m_plan.days / m_plan.purchases <= d)
            purchase(day, nextPurchase++);
        // Each card is taken once, on the first day that reaches its date; several cards may share
        // a day.
        while (nextCard < m_plan.jobCards.size() && m_plan.jobCards[nextCard].date <= day)
            reserveParts(m_plan.jobCards[nextCard++]);
        for (const TradingJobCard &card : m_invoices[std::size_t(d)])
            invoiceCard(card, day);
        while (nextBill <= m_plan.bills && qint64(nextBill) * m_plan.days / m_plan.bills <= d)
            sell(day, nextBill++);
        settleDues(day, d);
        // The log of years of commits would grow without end while one
        // writer never pauses (and every read would search it); it starts
        // over each day.
        m_db.writeOutsideTransaction(
            [](AutoCommitWrites &writes) { writes.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
        // Day numbers start at 0, so 364 ends the first 365 days and 729 the second. Progress is
        // printed at those points.
        if (d % 365 == 364)
            std::printf("  trading to %s: %d bills, %d purchases, %.0f s\n", qPrintable(day.toString(Qt::ISODate)),
                        salesBills, purchaseBills, double(timer.elapsed()) / 1000.0);
    }
}

} // namespace erp::bench
