#pragma once

#include "data/api/import/local_server_record_run.h"
#include "data/api/import/local_server_sale_record.h"
#include "data/api/import/local_server_sync_service.h"
#include "data/api/import/local_server_transaction_sync_result.h"

#include <QHash>
#include <QList>

namespace erp {

class Database;
class Product;

// One run of Stage 2: every job card (newest first), then every sales bill
// (newest first), each posted on its own under a key fixed by its local id.
// Job cards and bills are read in pages by id, never as whole tables.
class LocalServerDocumentStage : public LocalServerRecordRun<LocalServerTransactionSyncResult> {
public:
    LocalServerDocumentStage(Database &database, const LocalServerSyncService &service,
                             const OstrelServerConfig &config, const OstrelServerSession &session,
                             OstrelApiClient client, Progress progress);

    // The idempotency message of a record sent earlier with another body.
    static bool changedSinceEarlierSync(const QString &failure, std::optional<int> status);

    // The local masters with only the fields the server maps match on.
    static QList<Customer> matchingCustomers(Database &db);
    static QList<Product> matchingProducts(Database &db);

    // Local job card id -> the branch of its lowest-id bill.
    static QHash<qint64, QString> jobCardBillBranches(const SqlReader &db);

protected:
    void begin() override;
    void step() override;
    bool hasNext() override;
    void finishRun() override;

private:
    enum class Phase { JobCards, Sales, Done };
    struct Counts {
        qint64 *created;
        qint64 *existing;
        qint64 *review;
    };

    // How one kind of document names its number, mobile and progress line.
    struct Document {
        QString entity;
        QString numberColumn;
        QString mobileColumn;
        QString label;
    };

    void mapsLoaded();
    // The server customer of a document that may be sent; none (with its
    // review line) for one owned by the automatic sync or not mapped.
    std::optional<qint64> admit(const Row &row, const Document &document, Counts counts);
    bool fillPage();
    void jobCardStep(const Row &jobCard);
    void saleStep(const Row &bill);
    void send(const QString &number, const QString &path, const QString &key, const json &record, Counts counts);
    void review(const QString &line, Counts counts);
    Counts counts();

    Database &m_database;
    LocalServerSyncService m_service;

    QList<Customer> m_customers;
    QList<Product> m_products;
    LocalServerSaleRecord::CustomerIndex m_customerIndex;
    QHash<qint64, qint64> m_productMap;
    QHash<QString, QSet<qint64>> m_productsByName;
    QHash<qint64, QString> m_billBranches;
    QString m_importBranch;

    Phase m_phase = Phase::JobCards;
    Rows m_page;
    qint64 m_before = 0;
    bool m_pageEnd = false;
    qint64 m_total = 0;
    qint64 m_position = 0;
};

} // namespace erp
