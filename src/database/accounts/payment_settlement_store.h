#pragma once

#include "database/sqlite/database.h"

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
