// Times the job card operations a screen waits for on the five-year data set:
// a new card from a five-line quotation, adding and deleting a serial spare
// part, a service invoice save, delivery with its after-service ladder, the
// invoice's cancellation, and the after-service summary and first list page.
//
// It writes, so it works on a private copy of the data set.
// Usage: bench_job_cards [folder] [--runs N]
#include "bench_data_copy.h"
#include "bench_job_card_data.h"
#include "bench_preamble.h"

#include "database/crm/after_service_store.h"
#include "database/database_helper.h"
#include "database/sales/customer_document_store.h"
#include "database/sales/sales_store.h"
#include "database/service/service_invoice_store.h"
#include "database/service/service_job_card_part_store.h"
#include "database/service/service_job_card_workflow_store.h"

#include <cstdio>
#include <vector>

using namespace erp;

namespace {

// The same map serves twice: saveJobCard takes it as a quotation line, and the invoice callback
// later writes it as a bill item once item_type is removed. The total is derived from the fixed
// rate, so a quantity of 3 gives 1350.
QVariantMap line(qint64 productId, int quantity)
{
    return {{QStringLiteral("product_name"), QStringLiteral("Product %1").arg(productId)},
            {QStringLiteral("quantity"), quantity},
            {QStringLiteral("rate"), 450.0},
            {QStringLiteral("total"), 450.0 * quantity},
            {QStringLiteral("item_type"), QStringLiteral("Product")},
            {QStringLiteral("product_id"), productId}};
}

// Only the kit name changes with the run; the fixed dates give each run the same kind of card. The
// advance of 300 is repeated as a literal where the invoice applies it, so change both together.
QVariantMap cardValues(int run)
{
    return {{QStringLiteral("service_category"), QStringLiteral("CCTV")},
            {QStringLiteral("product_or_project"), QStringLiteral("Bench kit %1").arg(run)},
            {QStringLiteral("estimate_date"), QStringLiteral("2026-09-01")},
            {QStringLiteral("delivery_date"), QStringLiteral("2026-09-04")},
            {QStringLiteral("delivery_time"), QStringLiteral("17:00")},
            {QStringLiteral("advance_amount"), 300.0},
            {QStringLiteral("created_at"), QStringLiteral("2026-09-01T10:00:00.000")},
            {QStringLiteral("job_status"), QStringLiteral("Work in Process")}};
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 30, QStringLiteral("bench_job_cards"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    bench::addJobCardWorkData(db);
    // Every card and bill goes to the customer with the highest id. With no customers MAX yields
    // NULL, which becomes id 0 here.
    const qint64 customerId = db.scalar(QStringLiteral("SELECT MAX(id) FROM customers")).toLongLong();
    Customer customer;
    customer.id = customerId;

    // Each list gains one time per run, so all of them hold the same number of samples at the end.
    std::vector<double> saves, partAdds, partDeletes, invoices, deliveries, cancels, summaries, pages;
    // One run takes one card through its whole life, and the order matters: the part needs the
    // card's id, the invoice follows completion, and the cancellation needs the bill.
    for (int run = 0; run < runs; ++run) {
        // The offsets keep the five products of a card distinct and move on with the run: run 0
        // uses 101, 202, 303, 404 and 505, run 1 uses 102, 203 and so on. A product first comes
        // round again at run 101, where 101 + 101 is 202.
        const QList<QVariantMap> lines{line(101 + run, 1), line(202 + run, 2), line(303 + run, 1), line(404 + run, 3),
                                       line(505 + run, 1)};
        // Declared outside the timed lambda so that the saved card outlives the measurement.
        CustomerDocumentResult card;
        saves.push_back(benchMillis([&] {
            card = CustomerDocumentStore(db).saveJobCard(std::nullopt, customer, std::nullopt,
                                                         QStringLiteral("Head Office"), std::nullopt, lines,
                                                         cardValues(run));
        }));
        // The id ties the part, the status changes and the invoice to this card; the number goes
        // along with the part and the advance.
        const qint64 cardId = card.document.value(QStringLiteral("id")).toLongLong();
        const QString number = card.document.value(QStringLiteral("job_card_number")).toString();

        // A serial unit to use as a spare part.
        const qint64 product = 9000 + run;
        // Raising the stock and inserting the unit in one transaction keeps the product's count in
        // step with its serials. The card id in the serial number makes it differ from run to run.
        // This preparation is not timed.
        const qint64 serialId = db.transaction([&](Transaction &txn) {
            txn.rawUpdate(QStringLiteral("UPDATE products SET stock = stock + 1 WHERE id = ?"), {product});
            return txn.insert(QStringLiteral("product_serials"),
                              {{QStringLiteral("product_id"), product},
                               {QStringLiteral("serial_number"), QStringLiteral("BENCH-SN-%1").arg(cardId)},
                               {QStringLiteral("barcode"), QString()},
                               {QStringLiteral("status"), QStringLiteral("AVAILABLE")}});
        });
        ServiceJobCardPartStore parts(db);
        // One serial entry matches the quantity of 1, and the amount is 1 x 900. The entry carries
        // the serial's row id as text.
        const QVariantMap part{
            {QStringLiteral("job_card_id"), cardId},
            {QStringLiteral("job_card_number"), number},
            {QStringLiteral("product_id"), product},
            {QStringLiteral("quantity"), 1},
            {QStringLiteral("rate"), 900.0},
            {QStringLiteral("amount"), 900.0},
            {QStringLiteral("serial_entries"),
             QVariantList{QVariantMap{{QStringLiteral("id"), QString::number(serialId)},
                                      {QStringLiteral("serial_number"), QStringLiteral("BENCH-SN-%1").arg(cardId)}}}}};
        qint64 partId = 0;
        // The id returned by the add is what the delete below works on, so the two must stay in
        // this order.
        partAdds.push_back(benchMillis([&] { partId = parts.saveServiceJobCardPartWithStock(part); }));
        partDeletes.push_back(benchMillis([&] { parts.deleteServiceJobCardPartWithStock(partId); }));

        // Completion needs every part fully reserved; the bench only wants
        // the card invoiceable.
        db.transaction([&](Transaction &txn) {
            // Written straight to the part rows, and before the status change below, which depends
            // on it. This statement does not touch the products' stock.
            txn.rawUpdate(
                QStringLiteral("UPDATE service_job_card_parts SET reserved_quantity = quantity WHERE job_card_id = ?"),
                {cardId});
        });
        ServiceJobCardWorkflowStore workflow(db);
        workflow.updateServiceJobCardStatus(cardId, QStringLiteral("Completed"));

        ServiceInvoiceStore invoiceStore(db);
        QString billNumber;
        invoices.push_back(benchMillis([&] {
            // The callback writes the bill through the transaction it is handed and returns the
            // bill's id and number. Its work therefore counts in the measured time.
            billNumber = invoiceStore.saveServiceInvoice(
                [&](Transaction &txn) {
                    // Checked before a number is generated or a row is written, inside the same
                    // transaction as the bill.
                    ServiceInvoiceStore::assertServiceJobCardInvoiceReady(txn, cardId);
                    SalesStore sales(db);
                    const QString billNo = sales.generateBillNumber(QStringLiteral("GST"), txn);
                    // The total agrees with the lines: quantities 1 + 2 + 1 + 3 + 1 make 8, and 8
                    // x 450 is 3600.
                    const qint64 billId = sales.insertBill({{QStringLiteral("bill_number"), billNo},
                                                            {QStringLiteral("bill_type"), QStringLiteral("GST")},
                                                            {QStringLiteral("customer_id"), customerId},
                                                            {QStringLiteral("customer_name"), QStringLiteral("Bench")},
                                                            {QStringLiteral("bill_date"), QStringLiteral("2026-09-05")},
                                                            {QStringLiteral("grand_total"), 3600.0},
                                                            {QStringLiteral("service_job_card_id"), cardId}},
                                                           txn);
                    for (const QVariantMap &item : lines) {
                        // A copy, because the lines are const and the bill item differs from the
                        // quotation line: no item_type, and a bill_id.
                        QVariantMap row = item;
                        row.remove(QStringLiteral("item_type"));
                        row.insert(QStringLiteral("bill_id"), billId);
                        sales.insertBillItem(row, txn);
                    }
                    // Needs the inserted bill's id, so it follows the insert; 300 is the advance
                    // set in cardValues.
                    ServiceInvoiceStore::applyServiceJobCardAdvanceToBill(txn, billId, customerId, number, 300.0);
                    ServiceInvoiceStore::convertServiceJobCardToInvoice(txn, cardId, billNo);
                    return std::pair<qint64, QString>{billId, billNo};
                },
                true, customerId);
        }));
        deliveries.push_back(
            benchMillis([&] { workflow.updateServiceJobCardStatus(cardId, QStringLiteral("Delivered")); }));
        // Only the bill number comes back from the save, so the id is looked up here, outside the
        // timing.
        const qint64 billId =
            db.scalar(QStringLiteral("SELECT id FROM bills WHERE bill_number = ?"), {billNumber}).toLongLong();
        // Cancelled after delivery, so the time is for undoing the invoice of a card already
        // delivered.
        cancels.push_back(
            benchMillis([&] { invoiceStore.cancelServiceInvoice(billId, CancelledPaymentSettlement{}); }));

        AfterServiceStore afterService(db);
        // Both reads run after this run's writes, so later runs read a database that earlier runs
        // have added to.
        summaries.push_back(benchMillis([&] { afterService.getAfterServiceSummary(QDate(2026, 9, 1)); }));
        pages.push_back(benchMillis([&] { afterService.getAfterServiceLeads(50, 0); }));
    }

    // Reported after the loop, so no printing falls between the timed steps.
    benchReport("saveJobCard (five-line quotation)", saves);
    benchReport("add serial spare part", partAdds);
    benchReport("delete serial spare part", partDeletes);
    benchReport("service invoice save", invoices);
    benchReport("delivery with after-service ladder", deliveries);
    benchReport("service invoice cancellation", cancels);
    benchReport("getAfterServiceSummary", summaries);
    benchReport("getAfterServiceLeads (first 50)", pages);
    return 0;
}
