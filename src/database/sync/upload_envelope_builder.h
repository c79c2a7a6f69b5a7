#pragma once

#include "database/sync/upload_envelope.h"
#include "utils/row.h"

#include <QString>

namespace erp {

class Transaction;

// Builds the upload envelope of one outbox row inside the preparation's
// transaction: the local record with its child rows, the server identities
// and download proofs of what it refers to, and the checks that make the row
// wait (SyncDependencyPending) or go to review (StateError).
class UploadEnvelopeBuilder {
public:
    UploadEnvelopeBuilder(Transaction &txn, const Row &queued, const UploadFlags &flags);
    nlohmann::ordered_json build();

private:
    using Json = nlohmann::ordered_json;

    bool isNewLocal() const;
    void addPurchase();
    void addSale();
    void addPurchaseOrder();
    void addLoan();
    void mapLineProducts();
    void addStaging();
    void addReferenceProofs();
    void addLineProofs();
    void addEntityLinks();
    void addInternalReceipt();
    void dependencyProof(const QString &entity, const Json &id);
    void addEsavaiReceiptProofs();
    Json envelope();

    Transaction &m_txn;
    const Row &m_queued;
    UploadFlags m_flags;
    QString m_entity;
    qint64 m_localId = 0;
    bool m_baseline = false;
    bool m_reconcile = false;
    bool m_hasServerId = false;
    Json m_record;
    Json m_proofs = Json::object();
};

} // namespace erp
