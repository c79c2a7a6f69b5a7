#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/import/local_server_record.h"
#include "data/api/import/local_server_sync_overrides.h"
#include "data/api/import/local_server_sync_result.h"
#include "data/api/ostrel_server_master.h"
#include "data/api/ostrel_server_session.h"
#include "models/customers/customer.h"
#include "models/products/product.h"

#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

namespace erp {

// One run of the missing-masters stage: customers, then products, each
// record in list order, one server request at a time. A run drives itself
// from the answers of its requests (never a nested event loop, and never a
// chain of futures that grows with the number of records).
class LocalServerMasterStage : public std::enable_shared_from_this<LocalServerMasterStage> {
public:
    using Progress = std::function<void(const QString &)>;

    static QFuture<LocalServerSyncResult> run(const OstrelServerConfig &config, const OstrelServerSession &session,
                                              QList<Customer> customers, QList<Product> products,
                                              LocalServerSyncOverrides links, Progress progress);

    // The create bodies, keys in the tables' order.
    static nlohmann::ordered_json _customerValues(const Customer &customer);
    static nlohmann::ordered_json _productValues(const Product &product);

    // How many rows of one search page carry exactly the key.
    static QFuture<int> exactMatches(const OstrelServerConfig &config, const OstrelServerSession &session,
                                     OstrelServerMaster::Kind master, const QString &query, const QString &key);

    // One record of the phase running, as the stage sees it.
    struct Entry {
        QString name;
        QString key;
        bool ready = false;
        std::optional<qint64> link;
        nlohmann::ordered_json body;
        QString search;
    };

    LocalServerMasterStage(const OstrelServerConfig &config, const OstrelServerSession &session,
                           QList<Customer> customers, QList<Product> products, LocalServerSyncOverrides links,
                           Progress progress);

private:
    struct Counts {
        qint64 *created;
        qint64 *existing;
        qint64 *review;
    };

    void startPhase(OstrelServerMaster::Kind master);
    void listLoaded(QList<LocalServerRecord> rows);
    void loop();
    // True when the record was settled at once; false while a request runs.
    bool step(int index);
    void createSettled(const Entry &entry, const QFuture<nlohmann::ordered_json> &created);
    void searchSettled(const Entry &entry, const QString &createError, const QFuture<int> &found);
    void recordDone();
    void phaseDone();
    void fail(std::exception_ptr error);
    void guarded(const std::function<void()> &work);
    void report(const QString &line) const;
    Entry entryAt(int index) const;
    Counts counts();
    int phaseSize() const;

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    QList<Customer> m_customers;
    QList<Product> m_products;
    LocalServerSyncOverrides m_links;
    Progress m_progress;
    QPromise<LocalServerSyncResult> m_promise;
    LocalServerSyncResult m_result;

    OstrelServerMaster::Kind m_master = OstrelServerMaster::customers;
    QHash<QString, int> m_keyCounts;
    QSet<qint64> m_serverIds;
    QHash<qint64, qint64> m_linkMap;
    int m_index = 0;
    bool m_inLoop = false;
    bool m_waiting = false;
    bool m_finished = false;
};

} // namespace erp
