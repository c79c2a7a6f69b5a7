// Times the job card sheet's own controls on a copy of the five-year data set,
// as the UI thread runs them: opening the spare-part entry of a card, adding a
// part through it (stock reserved, lines read again), one paused quantity
// write (the store write and the lines read again), and loading one card's
// device login details into the login editor (read and opened). The copy is
// removed at the end.
//
// Usage: bench_job_card_sheet_controls [folder] [--runs N]   (run generate_dataset first)
#include "bench_common.h"
#include "bench_data_copy.h"

#include "database/database_helper.h"
#include "database/service/service_job_card_credential_store.h"
#include "pages/services/service_job_card_credential_editor.h"
#include "pages/services/service_part_inline_entry.h"
#include "services/service/job_card_credential_cipher.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "utils/row_value.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <vector>

using namespace erp;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = benchRuns(argc, argv, 30);
    std::unique_ptr<QTemporaryDir> copy = copyBenchDataSet(argc, argv, QStringLiteral("bench-sheet-controls"));
    if (!copy)
        return 1;
    QApplication app(argc, argv);
    Database &db = DatabaseHelper::instance().database();
    SessionContext session(std::make_shared<MemorySecureStore>());

    const Rows cards = db.rawQuery(
        QStringLiteral("SELECT id FROM service_job_cards WHERE COALESCE(invoice_status, '') <> 'Invoiced' AND "
                       "UPPER(TRIM(COALESCE(job_status, ''))) <> 'CANCELLED' ORDER BY id DESC LIMIT ?"),
        {runs});
    const Rows products = db.rawQuery(
        QStringLiteral("SELECT p.id FROM products p WHERE p.stock > 10 AND NOT EXISTS (SELECT 1 FROM "
                       "product_serials s WHERE s.product_id = p.id AND s.status = 'AVAILABLE') ORDER BY p.id LIMIT ?"),
        {runs});
    if (cards.size() < runs || products.size() < runs) {
        std::fprintf(stderr, "Not enough open job cards or serial-free products in stock.\n");
        return 1;
    }

    QWidget window;
    window.resize(1366, 768);
    window.show();
    std::vector<double> opens, adds, writes, loads;
    for (int run = 0; run < runs; ++run) {
        const qint64 card = RowValue::integer(cards.at(run), QStringLiteral("id"));
        ServicePartInlineEntry *entry = nullptr;
        opens.push_back(benchMillis([&] {
            entry = new ServicePartInlineEntry(
                session, db, card, true, [] {}, &window);
        }));
        const std::optional<Product> product =
            ProductSearchStore(db).productById(RowValue::integer(products.at(run), QStringLiteral("id")));
        const QList<qint64> before = entry->partIds();
        adds.push_back(benchMillis([&] { entry->selectProduct(*product); }));
        qint64 added = 0;
        for (qint64 id : entry->partIds()) {
            if (!before.contains(id))
                added = id;
        }
        QLineEdit *quantity = entry->quantityField(added);
        if (!quantity) {
            std::fprintf(stderr, "The part was not added to job card %lld.\n", static_cast<long long>(card));
            return 1;
        }
        // What the line's pause timer runs: the write, then the lines again.
        Q_EMIT quantity->textEdited(QStringLiteral("3"));
        writes.push_back(benchMillis([&] {
            entry->flushPendingEdits();
            entry->reload();
        }));
        delete entry;
    }

    ServiceJobCardCredential details;
    details.username = QStringLiteral("admin");
    details.password = QStringLiteral("Dvr@2026 pass");
    details.videoEncryptionPassword = QStringLiteral("VIDEO-ENC-7788");
    details.cctvMobileLoginId = QStringLiteral("owner@example.in");
    details.cctvMobileLoginPassword = QStringLiteral("app-secret-55");
    details.pattern = {1, 5, 9, 6, 3};
    ServiceJobCardCredentialStore store(db, JobCardCredentialCipher::instance(session));
    for (const Row &card : cards)
        store.save(RowValue::integer(card, QStringLiteral("id")), QString(), QStringLiteral("CCTV"), details);
    ServiceJobCardCredentialEditor editor(session, db, &window);
    for (const Row &card : cards) {
        const qint64 id = RowValue::integer(card, QStringLiteral("id"));
        loads.push_back(benchMillis([&] { editor.setJobCard(id, QStringLiteral("CCTV")); }));
        if (!editor.loadError().isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(editor.loadError()));
    }

    benchReport("open the part entry of one card", opens);
    benchReport("add a part (stock, lines read again)", adds);
    benchReport("quantity write (write, lines read again)", writes);
    benchReport("load one card's login details", loads);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
