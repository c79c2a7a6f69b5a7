// Times the service invoice page's UI-thread work on the five-year data set:
// opening it on a completed job card (the page built, shown and its parts and
// labour read into lines) and a save (customer and ledger-advance reads, then
// the one transaction with bill, lines, advance, receipt and card status).
//
// It writes, so it works on a temporary copy of the data set:
//   bench_service_invoice /tmp/bench_data [--runs N]
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_job_card_data.h"
#include "bench_preamble.h"

#include "database/database_helper.h"
#include "database/sales/customer_document_store.h"
#include "database/service/service_invoice_posting.h"
#include "database/service/service_job_card_workflow_store.h"
#include "models/customers/customer.h"
#include "pages/services/service_invoice_page.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <vector>

using namespace erp;

namespace {

QVariantMap cardValues(int run)
{
    return {{QStringLiteral("service_category"), QStringLiteral("CCTV")},
            {QStringLiteral("job_type"), QStringLiteral("Service / Repair")},
            {QStringLiteral("product_or_project"), QStringLiteral("Bench kit %1").arg(run)},
            {QStringLiteral("estimate_date"), QStringLiteral("2026-09-01")},
            {QStringLiteral("delivery_date"), QStringLiteral("2026-09-04")},
            {QStringLiteral("delivery_time"), QStringLiteral("17:00")},
            {QStringLiteral("advance_amount"), 300.0},
            {QStringLiteral("advance_payment_mode"), QStringLiteral("UPI")},
            {QStringLiteral("created_at"), QStringLiteral("2026-09-01T10:00:00.000")},
            {QStringLiteral("job_status"), QStringLiteral("Work in Process")}};
}

// A completed card with three spare parts and two labour lines.
QVariantMap completedCard(Database &db, const Customer &customer, int run)
{
    const CustomerDocumentResult saved = CustomerDocumentStore(db).saveJobCard(
        std::nullopt, customer, std::nullopt, QStringLiteral("Head Office"), std::nullopt, {}, cardValues(run));
    const qint64 cardId = saved.document.value(QStringLiteral("id")).toLongLong();
    db.transaction([&](Transaction &txn) {
        for (int part = 0; part < 3; ++part)
            txn.insert(QStringLiteral("service_job_card_parts"),
                       {{QStringLiteral("job_card_id"), cardId},
                        {QStringLiteral("product_id"), 101 + run * 3 + part},
                        {QStringLiteral("product_name"), QStringLiteral("Product %1").arg(101 + run * 3 + part)},
                        {QStringLiteral("quantity"), 1},
                        {QStringLiteral("reserved_quantity"), 1},
                        {QStringLiteral("rate"), 900.0},
                        {QStringLiteral("amount"), 900.0}});
        for (int labour = 0; labour < 2; ++labour)
            txn.insert(QStringLiteral("service_job_card_labour"),
                       {{QStringLiteral("job_card_id"), cardId},
                        {QStringLiteral("description"), QStringLiteral("Service charge %1").arg(labour)},
                        {QStringLiteral("quantity"), 1},
                        {QStringLiteral("amount"), 350.0},
                        {QStringLiteral("total"), 350.0},
                        {QStringLiteral("hsn_code"), QStringLiteral("998719")},
                        {QStringLiteral("gst_percentage"), 18.0}});
    });
    ServiceJobCardWorkflowStore(db).updateServiceJobCardStatus(cardId, QStringLiteral("Completed"));
    return db.rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE id = ?"), {cardId}).value(0);
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QApplication> bench(argc, argv, 20, QStringLiteral("bench-service-invoice"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    bench::addJobCardWorkData(db);
    SessionContext session(std::make_shared<MemorySecureStore>());
    Customer customer;
    customer.id = db.scalar(QStringLiteral("SELECT MAX(id) FROM customers")).toLongLong();

    std::vector<double> opens, saves;
    for (int run = 0; run < runs; ++run) {
        const QVariantMap card = completedCard(db, customer, run);
        std::unique_ptr<ServiceInvoicePage> page;
        opens.push_back(benchMillis([&] {
            page = std::make_unique<ServiceInvoicePage>(session, db, nullptr, card);
            page->resize(1366, 768);
            page->show();
            page->loadJobCardItems();
        }));
        saves.push_back(benchMillis([&] {
            const ServiceInvoiceFigures figures = page->figures();
            ServiceInvoicePosting posting(db, &session.customerLedgerSync());
            const qint64 customerId =
                *posting.resolveCustomer(card.value(QStringLiteral("customer_id")).toLongLong(), QString());
            posting.ledgerAdvance(customerId, card.value(QStringLiteral("job_card_number")).toString());
            posting.save(figures, page->header(), customerId);
        }));
    }
    benchReport("open the service invoice page", opens);
    benchReport("save a service invoice", saves);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
