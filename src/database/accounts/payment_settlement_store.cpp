/*
 * Writes settlement audit rows and reads them back with optional filters. Writing takes the
 * caller's transaction, so an audit row is committed or rolled back together with the money change
 * it records. Reading uses the store's own database and copes with files that have no audit table.
 */
#include "database/accounts/payment_settlement_store.h"

#include "models/sales/document_number_rules.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QDate>

namespace erp {

void PaymentSettlementStore::recordPaymentSettlement(Transaction &txn, const Settlement &settlement)
{
    // Written as a negated "greater than" so that NaN is turned away too. The return is silent: a
    // caller cannot tell that no row was written.
    if (!(settlement.amount > Money::kTolerance) || settlement.partyId <= 0)
        return;
    // A year given by the caller wins over the one worked out from the date.
    const QString financialYear = settlement.financialYear.isEmpty()
                                      ? financialYearForSettlement(settlement.settlementDate)
                                      : settlement.financialYear;
    // With Abort, a row that breaks a constraint fails the insert instead of replacing another
    // row. A missing related document is stored as NULL, not 0.
    txn.insert(QStringLiteral("payment_settlement_audit"),
               {{QStringLiteral("party_type"), settlement.partyType},
                {QStringLiteral("party_id"), settlement.partyId},
                {QStringLiteral("party_name"), settlement.partyName},
                {QStringLiteral("source_type"), settlement.sourceType},
                {QStringLiteral("source_id"), settlement.sourceId},
                {QStringLiteral("source_number"), settlement.sourceNumber},
                {QStringLiteral("settlement_type"), settlement.settlementType},
                {QStringLiteral("amount"), settlement.amount},
                {QStringLiteral("settlement_date"), settlement.settlementDate},
                {QStringLiteral("branch"), settlement.branch},
                {QStringLiteral("financial_year"), financialYear},
                {QStringLiteral("payment_mode"), settlement.paymentMode},
                {QStringLiteral("reference_number"), settlement.referenceNumber},
                {QStringLiteral("notes"), settlement.notes},
                {QStringLiteral("related_document_id"),
                 settlement.relatedDocumentId ? QVariant(*settlement.relatedDocumentId) : QVariant()}},
               ConflictAlgorithm::Abort);
}

QString PaymentSettlementStore::financialYearForSettlement(const QString &date)
{
    // For example, 2024-03-31 falls in 2023-24 and 2024-04-01 in 2024-25.
    return DocumentNumberRules::financialYearFor(IsoDate::parseDate(date).value_or(QDate::currentDate()));
}

Rows PaymentSettlementStore::getPaymentSettlementAudit(qint64 partyId, const QString &partyType)
{
    if (m_database
            .rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1"),
                      {QStringLiteral("payment_settlement_audit")})
            .isEmpty())
        return {};
    // The always-true start lets each filter be added with AND, whether or not another came
    // before. " supplier " with id 7 gives "1 = 1 AND party_type = ? AND party_id = ?", bound to
    // SUPPLIER and 7 in that order.
    QString where = QStringLiteral("1 = 1");
    QVariantList args;
    const QString type = partyType.trimmed().toUpper();
    if (!type.isEmpty()) {
        where += QStringLiteral(" AND party_type = ?");
        args << type;
    }
    if (partyId > 0) {
        where += QStringLiteral(" AND party_id = ?");
        args << partyId;
    }
    // The id settles the order among rows of one date, the higher id first.
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM payment_settlement_audit WHERE %1 ORDER BY settlement_date DESC, id DESC")
            .arg(where),
        args);
}

} // namespace erp
