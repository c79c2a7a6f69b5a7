/*
 * Books money received on side-business bills as rows of customer_payments, the table that regular
 * receipts use too. A caller turns its bill or sale id into a negative reference with
 * esavaiReference() or developerReference() and passes that to write() as the bill id. write()
 * adds the receipt number and the financial year itself.
 */
#include "database/esavai/internal_receipts.h"

#include "database/company/company_store.h"
#include "database/numbers/document_numbers.h"
#include "database/sales/customer_document_store.h"
#include "models/company/company_identity.h"
#include "models/customers/customer_payment_reference.h"
#include "models/sales/document_number_rules.h"
#include "utils/iso_date.h"

#include <QDate>

namespace erp {

const QString &InternalReceipts::counterBranch()
{
    static const QString branch = QStringLiteral("Kelvanur");
    return branch;
}

// Stored receipts hold this wording and are told apart by it, so changing it would make earlier
// initial receipts count as later payments. The same goes for the developer note.
const QString &InternalReceipts::esavaiInitialNote()
{
    static const QString note = QStringLiteral("Initial E-Sevai payment");
    return note;
}

const QString &InternalReceipts::developerInitialNote()
{
    static const QString note = QStringLiteral("Initial Developer payment");
    return note;
}

qint64 InternalReceipts::esavaiReference(qint64 billId)
{
    // Bill 7 becomes -(7 + kEsavaiOffset). The minus sign keeps it apart from real, positive bill
    // ids, and the differing offsets keep bill 7 apart from sale 7.
    return -(billId + CustomerPaymentReference::kEsavaiOffset);
}

qint64 InternalReceipts::developerReference(qint64 saleId)
{
    return -(saleId + CustomerPaymentReference::kDeveloperOffset);
}

QString InternalReceipts::financialYear(const QString &date)
{
    const std::optional<QDate> parsed = IsoDate::parseDate(date);
    return DocumentNumberRules::financialYearFor(parsed.value_or(QDate::currentDate()));
}

qint64 InternalReceipts::write(Transaction &txn, qint64 customerId, qint64 pseudoBillId, const QString &paymentDate,
                               const QString &branch, const QString &paymentMode, double amount,
                               const QString &referenceNumber, const QString &notes)
{
    // The number is drawn in the same transaction as the insert, so a rollback undoes both
    // together.
    return txn.insert(QStringLiteral("customer_payments"),
                      {{QStringLiteral("receipt_number"), DocumentNumbers::next(txn, DocumentSeries::receipt)},
                       {QStringLiteral("customer_id"), customerId},
                       {QStringLiteral("bill_id"), pseudoBillId},
                       {QStringLiteral("payment_date"), paymentDate},
                       {QStringLiteral("branch"), branch},
                       {QStringLiteral("financial_year"), financialYear(paymentDate)},
                       {QStringLiteral("amount"), amount},
                       {QStringLiteral("payment_mode"), paymentMode},
                       {QStringLiteral("reference_number"), referenceNumber},
                       {QStringLiteral("notes"), notes}});
}

QString InternalReceipts::developerBranch(Database &database)
{
    return CompanyIdentity({}, CompanyStore(database).getCompanyBranches(true)).defaultBranch();
}

} // namespace erp
