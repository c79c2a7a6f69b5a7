#pragma once

#include "database/sqlite/database.h"
#include "database/sqlite/partial_index.h"

#include <QList>
#include <QString>

#include <optional>

namespace erp {

// The settlement audit of customer and supplier money: every settlement of a
// cancelled document's money (advance or refund), every advance voucher and
// every use of an advance writes one payment_settlement_audit row. Also the
// numbers and financial year of the payment rows those settlements write.
class PaymentSettlementStore {
public:
    // One audit row. partyType "CUSTOMER" or "SUPPLIER"; settlementType and
    // sourceType as the settling operation names them.
    struct Settlement {
        QString branch;
        // Empty: the financial year of the settlement date.
        QString financialYear;
        QString notes;
        qint64 partyId = 0;
        double amount = 0.0;
        QString partyType;
        QString settlementDate;
        QString settlementType;
        qint64 sourceId = 0;
        QString sourceNumber;
        QString sourceType;
        QString partyName;
        QString paymentMode;
        QString referenceNumber;
        std::optional<qint64> relatedDocumentId;
    };

    explicit PaymentSettlementStore(Database &database) : m_database(database) {}

    // Writes the row, creating the table first when an old file lacks it.
    // Writes nothing for an amount of 0.01 or less or a party id below 1.
    static void recordPaymentSettlement(Transaction &txn, const Settlement &settlement);

    // prefix-NNNNN for a settlement row of customer_payments ("REC", "CREF",
    // "ADV", "ADJ") or supplier_payments ("SPAY", "SREF", "SADJ"): one above
    // the larger of the table's highest id and the highest sequence in use
    // under the prefix. Writes nothing, so insert the row before asking for
    // another. Any other table or prefix is refused with ArgumentError.
    static QString nextSettlementReceipt(Transaction &txn, const QString &table, const QString &prefix);
    // The indexes those numbers are read through, one per prefix but "REC"
    // (whose numbers CustomerDocumentStore issues); the schema builds them.
    static QList<PartialIndex> numberIndexes();

    // "YYYY-YY" of the ISO date or date-time text (1 April to 31 March); a
    // text that does not parse takes today.
    static QString financialYearForSettlement(const QString &date);

    // Audit rows, newest settlement first; partyType (trimmed, upper-cased)
    // and partyId (above 0) filter when given. Empty when the table is missing.
    Rows getPaymentSettlementAudit(qint64 partyId, const QString &partyType);

private:
    Database &m_database;
};

} // namespace erp
