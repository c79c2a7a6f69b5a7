// Times customer money on a copy of the five-year data set: a receipt on a
// bill, its deletion, an advance voucher, applying advance to an invoice and
// cancelling a five-line bill with two receipts and a serial. Each run works
// on a bill of its own, posted (untimed) through the sales posting first.
// Also shows what the bill lookup indexes of the open-time pass change.
//
// Usage: bench_customer_money [folder] [--runs N]   (run generate_dataset first;
// the data set in the folder is copied, never changed)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"

#include "database/customers/customer_advance_store.h"
#include "database/customers/customer_payment_store.h"
#include "database/customers/customer_store.h"
#include "database/customers/party_balance_ledger.h"
#include "database/database_helper.h"
#include "database/sales/customer_document_store.h"
#include "database/sales/sales_bill_cancellation_store.h"
#include "database/schema/sales_lookup_indexes.h"
#include "models/customers/customer.h"
#include "models/customers/customer_account_summary.h"
#include "services/session/customer_ledger_sync.h"

#include <cstdio>
#include <vector>

using namespace erp;

namespace {

// A receipt sum and a bill's lines, the reads the lookup indexes serve.
void timeLookups(Database &db, const char *label, int runs)
{
    std::vector<double> sums, lines;
    for (int run = 0; run < runs; ++run) {
        const qint64 bill = 1 + (qint64(run) * 12347) % 250000;
        sums.push_back(benchMillis([&] {
            db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM customer_payments WHERE bill_id = ?"),
                      {bill});
        }));
        lines.push_back(benchMillis([&] {
            db.rawQuery(QStringLiteral("SELECT product_id, quantity FROM bill_items WHERE bill_id = ? ORDER BY id"),
                        {bill});
        }));
    }
    benchReport(qPrintable(QStringLiteral("receipt sum of a bill (%1)").arg(QLatin1String(label))), sums);
    benchReport(qPrintable(QStringLiteral("lines of a bill (%1)").arg(QLatin1String(label))), lines);
}

QVariantMap line(Database &db, qint64 productId)
{
    const Row product =
        db.rawQuery(QStringLiteral("SELECT name, sale_price FROM products WHERE id = ?"), {productId}).value(0);
    const double rate = product.value(QStringLiteral("sale_price")).toDouble();
    return {{QStringLiteral("product_id"), productId},
            {QStringLiteral("product_name"), product.value(QStringLiteral("name"))},
            {QStringLiteral("item_type"), QStringLiteral("Product")},
            {QStringLiteral("unit"), QStringLiteral("NOS")},
            {QStringLiteral("hsn_code"), QStringLiteral("8525")},
            {QStringLiteral("quantity"), 1},
            {QStringLiteral("rate"), rate},
            {QStringLiteral("taxable_amount"), rate},
            {QStringLiteral("gst_percentage"), 0},
            {QStringLiteral("total"), rate}};
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 20, QStringLiteral("bench-customer-money"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    const QString target = DatabaseHelper::databaseFilePath();

    {
        const auto raw = Database::open(target);
        timeLookups(*raw, "data set as generated", 5);
        // The one-time cost of the lookup indexes on the first open.
        std::printf("creating the bill lookup indexes             %8.2f ms\n",
                    benchMillis([&] { raw->transaction([](Transaction &txn) { SalesLookupIndexes::ensure(txn); }); }));
    }
    Database *opened = nullptr;
    std::printf("first open of the copy (open-time pass)      %8.2f ms\n",
                benchMillis([&] { opened = &DatabaseHelper::instance().database(); }));
    Database &db = *opened;
    timeLookups(db, "after the open-time pass", runs);

    CustomerLedgerSync ledger;
    int announced = 0;
    ledger.listen([&](const CustomerLedgerChange &) { ++announced; });
    CustomerPaymentStore payments(db, &ledger);
    CustomerAdvanceStore advances(db, &ledger);
    SalesBillCancellationStore cancellations(db, &ledger);

    std::vector<double> receipt, deletion, voucher, apply, cancel;
    for (int run = 0; run < runs; ++run) {
        const qint64 customerId = 1 + (qint64(run) * 7919) % 50000;
        Customer customer;
        customer.id = customerId;
        QList<QVariantMap> lines;
        double total = 0;
        for (int l = 0; l < 5; ++l) {
            const qint64 productId = 1 + (qint64(run) * 37 + l * 1009) % 10000;
            lines.append(line(db, productId));
            total += lines.last().value(QStringLiteral("total")).toDouble();
        }
        // Enough stock and one serial on the first line's product.
        db.transaction([&](Transaction &txn) {
            for (const QVariantMap &l : lines)
                txn.rawUpdate(QStringLiteral("UPDATE products SET stock = stock + 5 WHERE id = ?"),
                              {l.value(QStringLiteral("product_id"))});
        });
        const qint64 serialProduct = lines.first().value(QStringLiteral("product_id")).toLongLong();
        const qint64 serial = db.transaction([&](Transaction &txn) {
            return txn.insert(QStringLiteral("product_serials"),
                              {{QStringLiteral("product_id"), serialProduct},
                               {QStringLiteral("serial_number"), QStringLiteral("BENCH-%1").arg(run)},
                               {QStringLiteral("status"), QStringLiteral("AVAILABLE")}});
        });
        const QVariantMap values{{QStringLiteral("bill_type"), QStringLiteral("NON-GST")},
                                 {QStringLiteral("bill_date"), QStringLiteral("2026-12-01")},
                                 {QStringLiteral("subtotal"), total},
                                 {QStringLiteral("grand_total"), total},
                                 {QStringLiteral("branch"), QStringLiteral("Head Office")},
                                 {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                                 {QStringLiteral("advance_paid"), 100.0}};
        const qint64 billId =
            CustomerDocumentStore(db)
                .saveSale(std::nullopt, customer, lines, std::nullopt, {{serialProduct, {serial}}}, values)
                .document.value(QStringLiteral("id"))
                .toLongLong();
        QVariantMap unpaid = values;
        unpaid.insert(QStringLiteral("advance_paid"), 0.0);
        const qint64 openBill = CustomerDocumentStore(db)
                                    .saveSale(std::nullopt, customer, {lines.last()}, std::nullopt, {}, unpaid)
                                    .document.value(QStringLiteral("id"))
                                    .toLongLong();

        CustomerPaymentStore::Payment payment;
        payment.billId = billId;
        payment.branch = QStringLiteral("Head Office");
        payment.customerId = customerId;
        payment.financialYear = QStringLiteral("2026-27");
        payment.paymentDate = QStringLiteral("2026-12-02");
        payment.amount = 50.0;
        payment.paymentMode = QStringLiteral("UPI");
        qint64 receiptId = 0;
        receipt.push_back(benchMillis([&] { receiptId = payments.insertCustomerPayment(payment); }));
        deletion.push_back(benchMillis([&] { payments.deleteCustomerPayment(receiptId); }));
        payments.insertCustomerPayment(payment);

        CustomerAdvanceStore::Voucher advance;
        advance.branch = QStringLiteral("Head Office");
        advance.customerId = customerId;
        // Money on account first pays the customer's opening due; 200 is
        // left beyond it as advance.
        const std::optional<Customer> stored = CustomerStore(db).getCustomer(customerId);
        const double openingDue = stored ? std::max(0.0, CustomerAccountSummary::signedOpeningBalance(
                                                             stored->openingBalance, stored->openingBalanceType))
                                         : 0.0;
        advance.amount = openingDue + 200.0;
        advance.paymentDate = QStringLiteral("2026-12-02");
        advance.purpose = QStringLiteral("Bench");
        voucher.push_back(benchMillis([&] { advances.createCustomerAdvanceVoucher(advance); }));
        apply.push_back(benchMillis([&] { advances.applyCustomerAdvanceToBill(openBill, customerId, 150.0); }));
        cancel.push_back(benchMillis([&] { cancellations.cancelSalesBill(billId); }));
    }
    // Receipts on account with the balances recounted before each commit, and
    // the same with the recount taken off the connection, as commits ran
    // before the balances were kept (the file's change notes still written).
    // Each customer takes an untimed receipt first, so both timed ones meet
    // its rows in memory; the recounting commit also counts the one before.
    std::vector<double> keptReceipt, unkeptReceipt, recount;
    for (int run = 0; run < runs; ++run) {
        CustomerPaymentStore::Payment payment;
        payment.branch = QStringLiteral("Head Office");
        payment.customerId = 1 + (qint64(run) * 7919 + 13) % 50000;
        payment.financialYear = QStringLiteral("2026-27");
        payment.paymentDate = QStringLiteral("2026-12-03");
        payment.amount = 10.0;
        payment.paymentMode = QStringLiteral("UPI");
        payments.insertCustomerPayment(payment);
        db.setBeforeCommit({});
        unkeptReceipt.push_back(benchMillis([&] { payments.insertCustomerPayment(payment); }));
        PartyBalanceLedger::attach(db);
        keptReceipt.push_back(benchMillis([&] { payments.insertCustomerPayment(payment); }));
        // The recount alone, inside a transaction, without the commit's sync.
        db.transaction([&](Transaction &txn) {
            recount.push_back(benchMillis([&] { PartyBalanceLedger::customersChanged(txn, {payment.customerId}); }));
        });
    }
    // The customer with the most bills (a walk-in account of thousands).
    const qint64 busiest =
        db.scalar(QStringLiteral("SELECT customer_id FROM bills GROUP BY customer_id ORDER BY COUNT(*) DESC LIMIT 1"))
            .toLongLong();
    std::vector<double> busiestRecount, busiestKept, busiestUnkept, busiestSettle;
    for (int run = 0; run < runs; ++run) {
        db.transaction([&](Transaction &txn) {
            busiestRecount.push_back(benchMillis([&] { PartyBalanceLedger::customersChanged(txn, {busiest}); }));
        });
    }
    // A receipt of that customer as a write makes it: the commit counts
    // again only the bill it names and adds up the customer's kept bills.
    const qint64 busiestBill =
        db.scalar(QStringLiteral("SELECT MAX(id) FROM bills WHERE customer_id = ?"), {busiest}).toLongLong();
    for (int run = 0; run < runs; ++run) {
        CustomerPaymentStore::Payment payment;
        payment.branch = QStringLiteral("Head Office");
        payment.customerId = busiest;
        payment.financialYear = QStringLiteral("2026-27");
        payment.paymentDate = QStringLiteral("2026-12-04");
        payment.amount = 1.0;
        payment.paymentMode = QStringLiteral("UPI");
        payments.insertCustomerPayment(payment);
        db.setBeforeCommit({});
        busiestUnkept.push_back(benchMillis([&] { payments.insertCustomerPayment(payment); }));
        PartyBalanceLedger::attach(db);
        busiestKept.push_back(benchMillis([&] { payments.insertCustomerPayment(payment); }));
        db.transaction([&](Transaction &txn) {
            txn.insert(QStringLiteral("customer_payments"),
                       {{QStringLiteral("receipt_number"), QStringLiteral("BENCH-BUSY-%1").arg(run)},
                        {QStringLiteral("customer_id"), busiest},
                        {QStringLiteral("bill_id"), busiestBill},
                        {QStringLiteral("payment_date"), QStringLiteral("2026-12-04")},
                        {QStringLiteral("amount"), 1.0}});
            busiestSettle.push_back(benchMillis([&] { PartyBalanceLedger::settle(txn); }));
        });
    }
    benchReport("receipt on a bill", receipt);
    benchReport("receipt on account, balances recounted", keptReceipt);
    benchReport("receipt on account, balances not recounted", unkeptReceipt);
    benchReport("  the recount of one customer's balance alone", recount);
    benchReport("  the whole recount of the customer with the most bills", busiestRecount);
    std::printf("  (customer %lld, %lld bills)\n", static_cast<long long>(busiest),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM bills WHERE customer_id = ?"), {busiest}).toLongLong());
    benchReport("receipt on account of that customer, balances kept", busiestKept);
    benchReport("receipt on account of that customer, balances not kept", busiestUnkept);
    benchReport("  a receipt on one of its bills: the commit's recount alone", busiestSettle);
    benchReport("deletion of that receipt", deletion);
    benchReport("advance voucher", voucher);
    benchReport("advance applied to an invoice", apply);
    benchReport("cancel 5-line bill, 2 receipts, 1 serial", cancel);
    std::printf("customer changes announced: %d\n", announced);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
