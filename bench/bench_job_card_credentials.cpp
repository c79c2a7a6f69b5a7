// Times saving and loading one CCTV job card's device login details on the
// five-year data set: six values sealed with AES-256-GCM and written in one
// transaction, then read and opened again. The key comes from an in-memory
// secure store (read once, as the program does); the rows written are removed
// again at the end, so the data set stays as generated.
//
// Usage: bench_job_card_credentials [folder] [--runs N]   (run generate_dataset first)
#include "bench_common.h"

#include "database/database_helper.h"
#include "database/service/service_job_card_credential_store.h"
#include "services/service/job_card_credential_cipher.h"
#include "services/session/memory_secure_store.h"

#include <QFileInfo>

#include <cstdio>
#include <vector>

using namespace erp;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 50);
    useBenchFolder(argc, argv);
    if (!QFileInfo::exists(DatabaseHelper::databaseFilePath())) {
        std::fprintf(stderr, "No data set; run generate_dataset first.\n");
        return 1;
    }
    Database &db = DatabaseHelper::instance().database();
    JobCardCredentialCipher cipher(std::make_shared<MemorySecureStore>());
    ServiceJobCardCredentialStore store(db, cipher);

    ServiceJobCardCredential details;
    details.username = QStringLiteral("admin");
    details.password = QStringLiteral("Dvr@2026 pass");
    details.videoEncryptionPassword = QStringLiteral("VIDEO-ENC-7788");
    details.cctvMobileLoginId = QStringLiteral("owner@example.in");
    details.cctvMobileLoginPassword = QStringLiteral("app-secret-55");
    details.pattern = {1, 5, 9, 6, 3};

    std::vector<double> firstSave, saves, loads;
    std::vector<qint64> written;
    for (int run = 0; run < runs; ++run) {
        const qint64 jobCardId = 1 + (run * 1979) % 100000;
        const QString number = QStringLiteral("JC-CCTV-%1").arg(jobCardId, 3, 10, QLatin1Char('0'));
        const double millis = benchMillis([&] { store.save(jobCardId, number, QStringLiteral("CCTV"), details); });
        (run == 0 ? firstSave : saves).push_back(millis);
        written.push_back(jobCardId);
        loads.push_back(benchMillis([&] {
            if (!store.load(jobCardId))
                std::fprintf(stderr, "row missing\n");
        }));
    }
    for (const qint64 id : written)
        store.remove(id);

    benchReport("save (first, creates the key)", firstSave);
    benchReport("save (one CCTV job card, 6 values)", saves);
    benchReport("load (one CCTV job card, 6 values)", loads);
    return 0;
}
