#pragma once

#include <QString>

namespace erp {

class Transaction;

// Records, inside the transaction of a document save, that a CRM lead became
// that document. Running in the save's own transaction means a document and
// its CRM record are written together or not at all, and that two saves for
// one lead cannot both pass the availability test.
class CrmConversionStore {
public:
    static inline const QString kSalesBill = QStringLiteral("Sales Bill");
    static inline const QString kServiceJobCard = QStringLiteral("Service Job Card");

    // Passes when the lead exists, is neither won nor lost (status compared
    // trimmed and without case) and has no active sales bill or job card
    // conversion; otherwise throws StateError with the sentence for the case.
    static void requireAvailable(Transaction &txn, qint64 leadId);

    // Adds the active conversion row unless it exists and makes the lead
    // "Won" with a status history row unless it already is.
    static void completeLead(Transaction &txn, qint64 leadId, const QString &documentNumber,
                             const QString &conversionType);

    // The same for every lead whose active "Quotation" conversion names the
    // quotation's number; nothing when there is none.
    static void completeQuotation(Transaction &txn, qint64 quotationId, const QString &documentNumber,
                                  const QString &conversionType);

    // Marks every "Sales Bill" conversion naming the bill number cancelled,
    // as a sales bill or service invoice cancellation leaves it.
    static void cancelSalesBillConversions(Transaction &txn, const QString &billNumber);
};

} // namespace erp
