#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/import/local_server_record.h"
#include "data/api/import/local_server_review_kind.h"
#include "data/api/import/local_server_review_summary.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>
#include <QSet>

#include <functional>

namespace erp {

class Database;

// The review list of the staged import and its four repairs: a manual link,
// a Sync SKU for one product or for all unmatched ones, and a corrected
// customer mobile. Nothing here changes a server record; the local changes go
// through the customer and product stores like any edit.
class LocalServerReviewCleanup {
public:
    using Progress = std::function<void(const QString &)>;

    explicit LocalServerReviewCleanup(Database &database) : m_database(database) {}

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

    static LocalServerReviewCandidate _customerCandidate(const LocalServerRecord &row);
    static LocalServerReviewCandidate _productCandidate(const LocalServerRecord &row);
    // "BRIVANE-SYNC-" + the id padded to 6 digits, then "-1", "-2", ... until
    // its key "S:<lower case>" is not in use.
    static QString _nextSafeSyncSku(qint64 localId, const QSet<QString> &keysInUse);

private:
    Database &m_database;
};

} // namespace erp
