#pragma once

#include "database/sqlite/database.h"
#include "models/customers/customer.h"

#include <optional>

namespace erp {

// Editing a saved quotation: allowed until it became an invoice or, when it
// became a job card, until that card is finished. An edit of a quotation
// whose job card is still open is carried over to the card: its reserved
// stock comes back, its parts and labour are replaced by the new lines with
// stock reserved again, and its estimate follows the new total.
class QuotationEditStore {
public:
    explicit QuotationEditStore(Database &database) : m_database(database) {}

    // None when the quotation may be edited, else the sentence why not.
    std::optional<QString> quotationEditBlockReason(qint64 quotationId);
    static std::optional<QString> quotationEditBlockReason(const SqlReader &db, qint64 quotationId);
    // Header keys that `quotations` lacks are dropped; line keys that
    // `quotation_items` lacks fail. Answers 1.
    int updateQuotationWithItems(qint64 quotationId, const QVariantMap &header, const QList<QVariantMap> &lines);
    // The same inside the caller's transaction.
    static int updateQuotationWithItems(Transaction &txn, qint64 quotationId, const QVariantMap &header,
                                        const QList<QVariantMap> &lines);

    // What saving an edit gave: the quotation's customer as stored, or that
    // the new customer's mobile belongs to another customer (nothing written).
    struct EditResult {
        bool mobileTaken = false;
        Customer customer;
        // The header as written, with the customer columns.
        QVariantMap header;
    };
    // One transaction: a customer without an id is stored first, then the
    // quotation is rewritten with that customer's columns, so a refused
    // rewrite leaves no new customer behind.
    EditResult saveEdit(qint64 quotationId, const Customer &customer, const QVariantMap &header,
                        const QList<QVariantMap> &lines);

private:
    Database &m_database;
};

} // namespace erp
