// Times, on a copy of the five-year data set, what the job card sheet does on
// the UI thread for a card's linked documents: looking up the card's service
// quotation when the sheet opens, the customer's service history (the read
// and the sheet built with its rows), and building the job card PDF (the
// company reloaded, the document laid out and written). The busiest mobile
// number of the set is among the cards timed. The copy is removed at the end.
//
// Usage: bench_job_card_links [folder] [--runs N]   (run generate_dataset first)
#include "bench_common.h"
#include "bench_data_copy.h"

#include "database/database_helper.h"
#include "database/service/service_job_card_link_store.h"
#include "pages/services/service_job_card_service_history.h"
#include "services/printing/service_job_card_print_service.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "utils/row_value.h"

#include <QApplication>

#include <cstdio>
#include <tuple>
#include <vector>

using namespace erp;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = benchRuns(argc, argv, 30);
    std::unique_ptr<QTemporaryDir> copy = copyBenchDataSet(argc, argv, QStringLiteral("bench-job-card-links"));
    if (!copy)
        return 1;
    QApplication app(argc, argv);
    Database &db = DatabaseHelper::instance().database();
    SessionContext session(std::make_shared<MemorySecureStore>());

    // The generated cards carry no mobile number and the set has no
    // quotations: give each card its customer's mobile, and write one service
    // quotation for every fifth card and a sales quotation with the number
    // for another fifth, so the lookups have years of rows to search.
    db.transaction([](Transaction &txn) {
        txn.rawUpdate(QStringLiteral("UPDATE service_job_cards SET mobile_number = COALESCE((SELECT c.mobile FROM "
                                     "customers c WHERE c.id = service_job_cards.customer_id), '')"));
        for (const auto &[prefix, remainder, type, status] :
             {std::tuple{"QS-", 0, "Service", "Service"}, std::tuple{"QI-", 1, "Invoice", "Sales"}})
            txn.rawUpdate(
                QStringLiteral("INSERT INTO quotations (quotation_number, quotation_date, customer_id, "
                               "customer_name, conversion_reference, conversion_type, status) SELECT ? || "
                               "id, '2026-01-01', customer_id, customer_name, job_card_number, ?, ? FROM "
                               "service_job_cards WHERE id % 5 = ?"),
                {QString::fromLatin1(prefix), QString::fromLatin1(type), QString::fromLatin1(status), remainder});
    });

    Rows cards = db.rawQuery(QStringLiteral("SELECT * FROM service_job_cards ORDER BY id DESC LIMIT ?"), {runs - 1});
    const Rows busiest = db.rawQuery(
        QStringLiteral("SELECT * FROM service_job_cards WHERE mobile_number = (SELECT mobile_number FROM "
                       "service_job_cards WHERE mobile_number <> '' GROUP BY mobile_number ORDER BY COUNT(*) DESC "
                       "LIMIT 1) ORDER BY id DESC LIMIT 1"));
    cards += busiest;
    if (cards.size() < 2) {
        std::fprintf(stderr, "The data set has no job cards.\n");
        return 1;
    }
    const qint64 busiestCount =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM service_job_cards WHERE mobile_number = ?"),
                  {busiest.value(0).value(QStringLiteral("mobile_number"))})
            .toLongLong();

    QWidget window;
    window.resize(1366, 768);
    window.show();
    ServiceJobCardLinkStore store(db);
    std::vector<double> quotations, histories, pdfs;
    qint64 linked = 0;
    for (const Row &card : cards) {
        quotations.push_back(benchMillis([&] {
            if (store.getLinkedServiceQuotation(RowValue::text(card, QStringLiteral("job_card_number"))))
                ++linked;
        }));
        histories.push_back(benchMillis([&] {
            const QString mobile = RowValue::text(card, QStringLiteral("mobile_number"));
            ServiceJobCardServiceHistory sheet(session, db, RowValue::text(card, QStringLiteral("customer_name")),
                                               mobile, store.getServiceJobCardsByMobileNumber(mobile), &window);
        }));
        pdfs.push_back(benchMillis(
            [&] { ServiceJobCardPrintService::buildJobCardPdf(card, session, DatabaseHelper::instance()); }));
    }

    std::printf("%lld cards timed, %lld with a linked quotation; busiest mobile has %lld cards\n",
                static_cast<long long>(cards.size()), static_cast<long long>(linked),
                static_cast<long long>(busiestCount));
    benchReport("linked quotation when the sheet opens", quotations);
    benchReport("service history (read and sheet built)", histories);
    benchReport("job card PDF (company reloaded, built)", pdfs);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
