#pragma once

#include "database/sales/customer_document_result.h"
#include "database/sqlite/partial_index.h"
#include "models/customers/customer.h"
#include "models/returns/return_kind.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace erp {

class Database;
class SqlExecutor;
class SqlReader;
class Transaction;

// Posts the customer documents. Each post is one write transaction, so a
// document, its number, lines, stock and serial movements and receipt are
// written together or not at all. A screen makes one store per save.
//
// Numbers are allocated only through a caller's Transaction: a number is
// consumed exactly when the document that carries it commits, and every rule
// starts above the numbers already stored, so a counter that lags behind the
// documents never makes a save collide with an existing number.
class CustomerDocumentStore {
public:
    static inline const QString kDefaultBranch = QStringLiteral("Head Office");

    explicit CustomerDocumentStore(Database &database);

    // Product ids (as the lines carry them) to chosen product_serials ids.
    using SerialChoices = QMap<qint64, QList<qint64>>;

    // Validates GST lines and the bill date, then in one transaction: CRM lead
    // check, customer, "GST-"/"BILL-" number, bill row, lines with stock issue
    // and serial sale, initial receipt, quotation and CRM conversion. Bill
    // value keys that `bills` lacks are dropped; line keys that `bill_items`
    // lacks fail the post. Failures carry one sentence and leave nothing
    // written.
    CustomerDocumentResult saveSale(std::optional<qint64> crmLeadId, const Customer &customer,
                                    const QList<QVariantMap> &lines, std::optional<qint64> quotationId,
                                    const SerialChoices &serialChoices, const QVariantMap &billValues);

    // Creates a job card or saves a saved one, in one transaction: CRM lead
    // check, customer, category number, status history, the advance receipt
    // and, for a new card from a quotation, its lines as labour and parts
    // with a stock reservation. Value keys that `service_job_cards` lacks fail
    // with an argument error before anything is written. Quotation lines that
    // cannot be used are skipped and listed in `skippedLines` (product_name,
    // reason).
    CustomerDocumentResult saveJobCard(std::optional<qint64> crmLeadId, const Customer &customer,
                                       std::optional<qint64> jobCardId, const QString &branch,
                                       std::optional<qint64> quotationId, const QList<QVariantMap> &lines,
                                       const QVariantMap &jobCardValues);

    // Keeps exactly one unapplied advance receipt of the job card in step
    // with its advance; an amount of 0.01 or less deletes them.
    static void syncJobCardAdvance(Transaction &txn, const QString &branch, qint64 customerId,
                                   const QString &jobCardNumber, const QString &paymentDate, const QString &paymentMode,
                                   double amount, const QString &paymentReference);
    // Moves the card's advance receipts onto the invoice, oldest first, up to
    // the smallest of `amount`, the advance held and the bill's due; answers
    // the amount moved.
    static double applyJobCardAdvanceToBill(Transaction &txn, qint64 billId, qint64 customerId,
                                            const QString &jobCardNumber, double amount);
    // Once per file: the advance receipts that older open job cards lack.
    // Answers the number of cards given a receipt (0 once it has run).
    static int repairLegacyJobAdvances(Database &database);
    // The same inside the caller's transaction (the open's).
    static int repairLegacyJobAdvances(Transaction &txn);

    // Category prefix and one above the highest sequence among the numbers
    // that are exactly that prefix and digits; at least three digits.
    static QString nextJobCardNumber(Transaction &txn, const QString &serviceCategory);
    // The number nextJobCardNumber would give now; writes nothing.
    static QString peekJobCardNumber(const SqlReader &db, const QString &serviceCategory);

    // A new quotation with its lines in one transaction; moves no stock.
    // Value keys that `quotations` lacks are dropped; line keys that
    // `quotation_items` lacks fail the post. With a CRM lead, the same
    // transaction links the quotation to the lead and moves it to
    // "Quotation Sent"; a lead that is gone fails the post.
    CustomerDocumentResult saveQuotation(const Customer &customer, const QList<QVariantMap> &lines,
                                         const QVariantMap &quotationValues,
                                         std::optional<qint64> crmLeadId = std::nullopt);

    // "GST-" for the bill type "GST" exactly, "BILL-" for any other; stores
    // the new sequence in bill_counters.
    static QString nextBillNumber(Transaction &txn, const QString &billType);
    // The number nextBillNumber would give now, by the same rule; writes
    // nothing. A screen shows it ahead; the save still takes its own.
    static QString peekBillNumber(const SqlReader &db, const QString &billType);
    // The date of the sales bill dated last (texts that begin with a
    // yyyy-MM-dd date); none without one. One step down the date index.
    static std::optional<QDate> newestBillDate(const SqlReader &db);
    // The indexes that keep number allocation fast on years of documents.
    static QList<PartialIndex> numberIndexes();
    // "REC-": one above the larger of the highest receipt id and number.
    // Writes nothing, so insert the receipt before asking for another.
    static QString nextPaymentReceiptNumber(Transaction &txn);
    // "QUO-"; stores the new sequence in quotation_counters.
    static QString nextQuotationNumber(Transaction &txn);
    // The number nextQuotationNumber would give now; writes nothing.
    static QString peekQuotationNumber(const SqlReader &db);

    // A posted return note's own number: "CN-" for a sale return (the
    // credit note), "DN-" for a purchase return (the debit note), one above
    // the highest such number in use ("CN-" and digits to the end). Notes
    // are never deleted, so no counter is kept; insert the note before
    // asking for another.
    static QString nextReturnNoteNumber(Transaction &txn, ReturnKind kind);
    // The number nextReturnNoteNumber would give now; writes nothing.
    static QString peekReturnNoteNumber(const SqlReader &db, ReturnKind kind);

    // Prefix, "-" and the sequence left-padded with zeros to five digits,
    // never cut.
    static QString documentNumber(const QString &prefix, qint64 sequence);

private:
    Database &m_database;
};

} // namespace erp
