#include "database/accounts/payment_settlement_store.h"

#include "database/sales/customer_document_store.h"
#include "models/sales/document_number_rules.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QDate>

#include <algorithm>
#include <limits>

namespace erp {

namespace {

const QString kCustomerPayments = QStringLiteral("customer_payments");
const QString kSupplierPayments = QStringLiteral("supplier_payments");

// The tables and prefixes settlement numbers are issued for; they are written
// into the statement, so nothing else may reach it.
bool knownPrefix(const QString &table, const QString &prefix)
{
    static const QStringList customer = {QStringLiteral("REC"), QStringLiteral("CREF"), QStringLiteral("ADV"),
                                         QStringLiteral("ADJ")};
    static const QStringList supplier = {QStringLiteral("SPAY"), QStringLiteral("SREF"), QStringLiteral("SADJ")};
    if (table == kCustomerPayments)
        return customer.contains(prefix);
    if (table == kSupplierPayments)
        return supplier.contains(prefix);
    return false;
}

// The index on the sequence of one prefix's numbers; the reads use its very
// expression and condition.
PartialIndex sequenceIndex(const QString &table, const QString &prefix)
{
    return {QStringLiteral("idx_%1_%2_sequence").arg(table, prefix.toLower()), table,
            QStringLiteral("CAST(SUBSTR(receipt_number, %1) AS INTEGER)").arg(prefix.size() + 2),
            QStringLiteral("receipt_number GLOB '%1-[0-9]*'").arg(prefix)};
}

} // namespace

QList<PartialIndex> PaymentSettlementStore::numberIndexes()
{
    QList<PartialIndex> out;
    for (const QString &prefix : {QStringLiteral("CREF"), QStringLiteral("ADV"), QStringLiteral("ADJ")})
        out.append(sequenceIndex(kCustomerPayments, prefix));
    for (const QString &prefix : {QStringLiteral("SPAY"), QStringLiteral("SREF"), QStringLiteral("SADJ")})
        out.append(sequenceIndex(kSupplierPayments, prefix));
    return out;
}

void PaymentSettlementStore::recordPaymentSettlement(Transaction &txn, const Settlement &settlement)
{
    if (!(settlement.amount > Money::kTolerance) || settlement.partyId <= 0)
        return;
    const QString financialYear = settlement.financialYear.isEmpty()
                                      ? financialYearForSettlement(settlement.settlementDate)
                                      : settlement.financialYear;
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

QString PaymentSettlementStore::nextSettlementReceipt(Transaction &txn, const QString &table, const QString &prefix)
{
    if (!knownPrefix(table, prefix))
        throw ArgumentError(QStringLiteral("No settlement numbers are issued as %1 in %2.").arg(prefix, table));
    // Receipts of every kind share the "REC-" numbers.
    if (table == kCustomerPayments && prefix == QLatin1String("REC"))
        return CustomerDocumentStore::nextPaymentReceiptNumber(txn);

    const qint64 maxId = Lenient::toInt(
        txn.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM %1").arg(SqlReader::quoteIdentifier(table))));
    // Read through the prefix's index on the number's sequence, so that a
    // number does not walk every receipt of the years behind it; a file not
    // yet opened by this version reads the same value without it.
    const PartialIndex index = sequenceIndex(table, prefix);
    const QString from = txn.indexExists(index.name)
                             ? QStringLiteral("%1 INDEXED BY %2").arg(SqlReader::quoteIdentifier(table), index.name)
                             : SqlReader::quoteIdentifier(table);
    const qint64 inUse = Lenient::toInt(
        txn.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2 WHERE %3").arg(index.keys, from, index.where)));
    const qint64 highest = std::max<qint64>({maxId, inUse, 0});
    if (highest >= std::numeric_limits<qint64>::max())
        throw StateError(QStringLiteral("No further %1 numbers can be issued.").arg(prefix));
    return CustomerDocumentStore::documentNumber(prefix, highest + 1);
}

QString PaymentSettlementStore::financialYearForSettlement(const QString &date)
{
    return DocumentNumberRules::financialYearFor(IsoDate::parseDate(date).value_or(QDate::currentDate()));
}

Rows PaymentSettlementStore::getPaymentSettlementAudit(qint64 partyId, const QString &partyType)
{
    if (m_database
            .rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1"),
                      {QStringLiteral("payment_settlement_audit")})
            .isEmpty())
        return {};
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
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM payment_settlement_audit WHERE %1 ORDER BY settlement_date DESC, id DESC")
            .arg(where),
        args);
}

} // namespace erp
