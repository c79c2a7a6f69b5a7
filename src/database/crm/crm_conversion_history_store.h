#pragma once

#include "database/sqlite/database.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace erp {

// The conversion history of CRM leads as the lead page reads and edits it:
// the rows, the quotation a lead works on, its conversion to a bill or job
// card and the move of the lead to "Won".
class CrmConversionHistoryStore {
public:
    using Clock = std::function<QDateTime()>;

    // No clock: the local wall clock.
    explicit CrmConversionHistoryStore(Database &database, Clock clock = {});

    qint64 insertCrmLeadConversionHistory(const QVariantMap &values);
    // "converted_at DESC, id DESC".
    Rows getCrmLeadConversionHistory(qint64 leadId);
    // Every row in the same order; `limit` below 0 reads all.
    Rows getAllCrmLeadConversionHistory(qint64 limit = -1, qint64 offset = 0);
    // The rows of the given leads (a page of the lead table), in the same order.
    Rows getCrmLeadConversionHistoryForLeads(const QList<qint64> &leadIds);
    // Marks the row CANCELLED with the notes; the row stays.
    int updateCrmLeadConversionStatus(qint64 conversionId, const QString &notes);
    // The quotation of the lead's newest active "Quotation" conversion.
    std::optional<Row> getActiveCrmLinkedQuotation(qint64 leadId);
    // 0 when the lead has no active linked quotation.
    int updateCrmLinkedQuotationStatus(qint64 leadId, const QString &status, const QString &documentNumber = {});
    // false when the lead is missing or already "Won".
    bool markCrmLeadWonAfterConversion(qint64 leadId, const QString &documentLabel, const QString &documentNumber);

    // The workspace's record of a saved bill or job card, which the save has
    // normally written already: nothing when the reference is not blank and
    // the lead has an active row of the type with a reference; otherwise one
    // ACTIVE row. False when nothing was written.
    bool recordConversion(qint64 leadId, const QString &type, const QString &notes, const QString &reference);
    // A quotation saved from the CRM workspace, in one transaction: the
    // "Quotation" conversion row unless the lead already has an active one
    // whose quotation still exists, then "Quotation Sent" with its history
    // row unless the lead already is. True when the status moved. StateError
    // "Lead not found. Please refresh CRM." for a lead that is gone.
    bool recordQuotationConversion(qint64 leadId, const QString &quotationNumber);
    // The same inside the quotation save's own transaction, so a quotation
    // and its link to the lead are written together or not at all.
    static bool recordQuotationConversion(Transaction &txn, qint64 leadId, const QString &quotationNumber,
                                          const QString &stamp);

private:
    Database &m_database;
    Clock m_clock;
};

} // namespace erp
