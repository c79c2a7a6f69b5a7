#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/import/local_server_loan_sync_result.h"
#include "data/api/import/local_server_record.h"
#include "data/api/import/local_server_review_kind.h"
#include "data/api/import/local_server_review_summary.h"
#include "data/api/import/local_server_sync_preview.h"
#include "data/api/import/local_server_sync_result.h"
#include "data/api/import/local_server_transaction_sync_result.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_master.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>

namespace erp {

class Customer;
class Database;
class Product;
class SqlReader;

// The staged import of older local customers and products to the company
// server: the preview counts, the missing-masters stage, the maps from local
// to server ids the later stages use, and Review Cleanup. It keeps nothing
// between calls: every operation re-reads the local rows, the server lists and
// the manual links. Server work is one asynchronous chain of requests, each
// awaited before the next; nothing blocks the event loop.
class LocalServerSyncService {
public:
    using Progress = std::function<void(const QString &)>;

    explicit LocalServerSyncService(Database &database, OstrelApiClient client = OstrelApiClient());

    LocalServerSyncPreview preview() const;

    QFuture<LocalServerSyncResult> syncMissingMasters(const OstrelServerConfig &config,
                                                      const OstrelServerSession &session,
                                                      const Progress &progress) const;

    // Stage 2: every job card, then every sales bill, each under a key fixed
    // by its local id.
    QFuture<LocalServerTransactionSyncResult> syncSalesAndService(const OstrelServerConfig &config,
                                                                  const OstrelServerSession &session,
                                                                  const Progress &progress) const;
    // Re-sends one locally edited invoice under a key derived from the exact
    // record; answers the server's reply.
    QFuture<nlohmann::ordered_json> updateServerSaleFromLocal(const QString &invoiceNumber,
                                                              const OstrelServerConfig &config,
                                                              const OstrelServerSession &session) const;
    // Stage 3: every loan with its whole payment history.
    QFuture<LocalServerLoanSyncResult> syncLoans(const OstrelServerConfig &config, const OstrelServerSession &session,
                                                 const Progress &progress) const;

    QFuture<LocalServerReviewSummary> loadReviewItems(const OstrelServerConfig &config,
                                                      const OstrelServerSession &session) const;
    QFuture<void> linkReviewItem(const OstrelServerConfig &config, const OstrelServerSession &session,
                                 LocalServerReviewKind kind, qint64 localId, qint64 serverId) const;
    QFuture<QString> assignSafeSyncSku(const OstrelServerConfig &config, const OstrelServerSession &session,
                                       qint64 localProductId) const;
    QFuture<int> assignSafeSyncSkusForUnmatchedProducts(const OstrelServerConfig &config,
                                                        const OstrelServerSession &session,
                                                        const Progress &progress) const;
    void updateReviewCustomerMobile(qint64 localCustomerId, const QString &mobile) const;
    void clearReviewLinks() const;

    static QFuture<QList<LocalServerRecord>>
    _serverAll(const OstrelServerConfig &config, const OstrelServerSession &session, OstrelServerMaster::Kind master);
    static QFuture<QList<LocalServerRecord>> _serverMatches(const OstrelServerConfig &config,
                                                            const OstrelServerSession &session,
                                                            OstrelServerMaster::Kind master, const QString &query);
    QFuture<int> _customerExactMatches(const OstrelServerConfig &config, const OstrelServerSession &session,
                                       const Customer &customer) const;
    QFuture<int> _productExactMatches(const OstrelServerConfig &config, const OstrelServerSession &session,
                                      const Product &product) const;

    // Local id -> the one server id that carries its key, or its valid
    // manual link; ambiguous and unknown keys map to nothing.
    QFuture<QHash<qint64, qint64>> _customerServerIds(const OstrelServerConfig &config,
                                                      const OstrelServerSession &session,
                                                      const QList<Customer> &customers) const;
    QFuture<QHash<qint64, qint64>> _productServerIds(const OstrelServerConfig &config,
                                                     const OstrelServerSession &session,
                                                     const QList<Product> &products) const;

    // True when the automatic outbox holds a change of the record that is
    // not part of the first-install baseline; false without the outbox.
    bool _automaticSource(const QString &entity, qint64 localId) const;

    // Mapped visible products by name key, each key to its server ids.
    static QHash<QString, QSet<qint64>> productNameIndex(const QList<Product> &products,
                                                         const QHash<qint64, qint64> &productMap);
    // The server product of a job card part: its own mapping, else the one
    // server id that mapped products of the same name key carry.
    static std::optional<qint64> _servicePartServerProductId(const QHash<QString, QSet<qint64>> &mappedByName,
                                                             const QVariantMap &part,
                                                             const QHash<qint64, qint64> &productMap);
    // The branch of the job card's newest advance receipt, else of its
    // lowest-id bill, else the import branch.
    static QString _jobPaymentBranch(const SqlReader &db, const QString &importBranch, const QVariantMap &jobCard,
                                     const QHash<qint64, QString> &billBranches);

private:
    Database &m_database;
    OstrelApiClient m_client;
};

} // namespace erp
