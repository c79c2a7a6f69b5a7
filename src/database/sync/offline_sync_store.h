#pragma once

#include "database/sync/upload_envelope.h"
#include "database/sync/upload_page.h"
#include "utils/row.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace erp {

class Database;
class SqlExecutor;
class Transaction;

// The sync outbox: offline_sync_queue, which the change triggers fill, and
// the single offline_sync_meta row. Hands the sync cycle its next rows,
// freezes each into an upload envelope and records how its upload ended.
class OfflineSyncStore {
public:
    explicit OfflineSyncStore(Database &db) : m_database(db) {}

    // The order pending() walks entities in; the pending index is built on
    // the same expression (OfflineSyncSchema).
    static const QString &priorityExpression();

    // 48 lower-case hex characters from 24 secure random bytes.
    static QString newDeviceId();

    // At most 100 pending rows: never-prepared rows first, then by entity
    // priority and local id. With `entities`, only rows of those entities
    // (the ones the server accepts), so rows it refuses never fill the batch.
    Rows pending(const std::optional<QStringList> &entities = std::nullopt) const;

    // The frozen upload envelope of the row: built and stored on first call,
    // the stored text on every later one. The row first moves behind the
    // others in attempt order, in a commit of its own, so rows that keep
    // waiting cannot hide forever the row they wait for. Throws
    // SyncDependencyPending when the row must wait, StateError for review.
    UploadEnvelope prepare(const Row &row, const UploadFlags &flags);

    // The envelopes of the next rows, frozen in one transaction: the leading
    // rows of `rows` that share the first row's entity (a row may depend on
    // the acknowledgement of a row of another entity, never of its own), at
    // most `limit`, and no more once `budget` has passed (at least one). A
    // row that must wait or go to review has no envelope and keeps its state
    // until the page is settled. The rows keep their place in attempt order
    // until then.
    std::vector<PreparedUpload> preparePage(const Rows &rows, const UploadFlags &flags,
                                            std::chrono::milliseconds budget, qsizetype limit = 100,
                                            PageCommit commit = PageCommit::Now);
    // Records in one transaction how each row of a page ended (outcomes[i]
    // for page[i]): every row the upload reached moves behind the others in
    // attempt order, in page order, then gets its acknowledgement or
    // failure; a row the upload never reached is left as it was before the
    // page, its envelope unfrozen when this page froze it.
    void settlePage(const std::vector<PreparedUpload> &page, const std::vector<UploadOutcome> &outcomes,
                    PageCommit commit = PageCommit::Now);

    // Records the server's acceptance of a sent envelope.
    void acknowledge(const nlohmann::ordered_json &envelope, const nlohmann::ordered_json &answer);
    void fail(const Row &row, const QString &message, bool conflict = false, bool review = false);

    // Rows per status, return notes and credit allocations included.
    QMap<QString, qint64> counts() const;
    // The largest attempt order of the queue (0 when none was prepared).
    qint64 largestAttemptSequence() const;

    // Binds the outbox to this installation; a database copied from another
    // installation sends every row to review.
    void bindInstallation(const QString &deviceId);
    // A person sends a row in review or conflict back for reconciliation.
    void checkReconciled(const QString &entity, qint64 localId);

    static int retireDeletedHistoricalLoans(Transaction &txn);
    // Writes the loan's derived summary without recording an outbox change.
    static void updateLoanAfterPayment(Transaction &txn, qint64 loanId, const QVariantMap &values);

    // The outbox messages the cycle and review list show.
    static QString copiedDatabaseMessage();

private:
    Database &m_database;
};

} // namespace erp
