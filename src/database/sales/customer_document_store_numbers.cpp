// Document numbers of CustomerDocumentStore.

#include "database/sales/customer_document_store.h"

#include "database/sqlite/database.h"
#include "models/sales/document_number_rules.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/money.h"

#include <algorithm>
#include <limits>

namespace erp {

namespace {

// One above the highest sequence seen; refuses to wrap around.
qint64 following(qint64 highest, const QString &prefix)
{
    if (highest >= std::numeric_limits<qint64>::max())
        throw StateError(QStringLiteral("No further %1 numbers can be issued.").arg(prefix));
    return std::max<qint64>(highest, 0) + 1;
}

// The numbers in use of one prefix, read through an index on the number's
// sequence, so that issuing a number does not walk every bill or receipt of
// the years behind it.
struct SequenceIndex {
    const char *name;
    const char *table;
    const char *column;
    const char *prefix;
};

constexpr SequenceIndex kGstBills{"idx_bills_gst_sequence", "bills", "bill_number", "GST"};
constexpr SequenceIndex kPlainBills{"idx_bills_bill_sequence", "bills", "bill_number", "BILL"};
constexpr SequenceIndex kReceipts{"idx_customer_payments_rec_sequence", "customer_payments", "receipt_number", "REC"};

QString sequenceExpression(const SequenceIndex &index)
{
    return QStringLiteral("CAST(SUBSTR(%1, %2) AS INTEGER)")
        .arg(QLatin1String(index.column))
        .arg(qstrlen(index.prefix) + 2);
}

QString sequenceCondition(const SequenceIndex &index)
{
    return QStringLiteral("%1 GLOB '%2-[0-9]*'").arg(QLatin1String(index.column), QLatin1String(index.prefix));
}

// The highest sequence in use under the prefix, 0 when none. Without the
// index (a file not yet opened by this version) the same value is read
// without it.
qint64 highestInUse(const SqlReader &db, const SequenceIndex &index)
{
    const bool indexed = db.indexExists(QString::fromLatin1(index.name));
    const QString from =
        indexed ? QStringLiteral("%1 INDEXED BY %2").arg(QLatin1String(index.table), QLatin1String(index.name))
                : QString::fromLatin1(index.table);
    return Lenient::toInt(db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2 WHERE %3")
                                        .arg(sequenceExpression(index), from, sequenceCondition(index))));
}

QString billPrefix(bool gst)
{
    return gst ? QStringLiteral("GST") : QStringLiteral("BILL");
}

// Both statements of each pair are fixed; no input reaches them.
QString billCounterColumn(bool gst)
{
    return gst ? QStringLiteral("gst_number") : QStringLiteral("non_gst_number");
}

// The sequence the next bill of the kind takes: one above the larger of the
// stored counter and the highest number in use (cancelled bills stay in the
// table and keep their numbers taken).
qint64 nextBillSequence(const SqlReader &db, bool gst)
{
    const qint64 counter = Lenient::toInt(
        db.scalar(QStringLiteral("SELECT %1 FROM bill_counters WHERE id = 1").arg(billCounterColumn(gst))));
    const qint64 inUse = highestInUse(db, gst ? kGstBills : kPlainBills);
    return following(std::max(counter, inUse), billPrefix(gst));
}

// One above the larger of the stored counter and the highest "QUO-" number
// in use; only numbers that are "QUO-" and digits to the end count.
qint64 nextQuotationSequence(const SqlReader &db)
{
    const qint64 counter =
        Lenient::toInt(db.scalar(QStringLiteral("SELECT quotation_number FROM quotation_counters WHERE id = 1")));
    const qint64 inUse =
        Lenient::toInt(db.scalar(QStringLiteral("SELECT COALESCE(MAX(CAST(SUBSTR(quotation_number, 5) AS INTEGER)), 0) "
                                                "FROM quotations WHERE quotation_number GLOB 'QUO-[0-9]*' "
                                                "AND SUBSTR(quotation_number, 5) NOT GLOB '*[^0-9]*'")));
    return following(std::max(counter, inUse), QStringLiteral("QUO"));
}

} // namespace

QList<PartialIndex> CustomerDocumentStore::numberIndexes()
{
    QList<PartialIndex> out;
    for (const SequenceIndex &index : {kGstBills, kPlainBills, kReceipts}) {
        out.append({QLatin1String(index.name), QLatin1String(index.table), sequenceExpression(index),
                    sequenceCondition(index)});
    }
    return out;
}

QString CustomerDocumentStore::documentNumber(const QString &prefix, qint64 sequence)
{
    return prefix + QLatin1Char('-') + QStringLiteral("%1").arg(sequence, 5, 10, QLatin1Char('0'));
}

QString CustomerDocumentStore::nextBillNumber(Transaction &txn, const QString &billType)
{
    txn.execute(
        QStringLiteral("INSERT OR IGNORE INTO bill_counters (id, gst_number, non_gst_number) VALUES (1, 0, 0)"));
    const bool gst = billType == QLatin1String("GST");
    const qint64 sequence = nextBillSequence(txn, gst);
    txn.rawUpdate(QStringLiteral("UPDATE bill_counters SET %1 = ? WHERE id = 1").arg(billCounterColumn(gst)),
                  {sequence});
    return documentNumber(billPrefix(gst), sequence);
}

QString CustomerDocumentStore::peekBillNumber(const SqlReader &db, const QString &billType)
{
    const bool gst = billType == QLatin1String("GST");
    return documentNumber(billPrefix(gst), nextBillSequence(db, gst));
}

std::optional<QDate> CustomerDocumentStore::newestBillDate(const SqlReader &db)
{
    const QVariant newest = db.scalar(QStringLiteral(
        "SELECT substr(bill_date, 1, 10) FROM bills WHERE bill_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' "
        "ORDER BY bill_date DESC LIMIT 1"));
    return InputBounds::dateOf(Lenient::toText(newest));
}

QString CustomerDocumentStore::nextPaymentReceiptNumber(Transaction &txn)
{
    const qint64 maxId =
        Lenient::toInt(txn.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM customer_payments")));
    const qint64 inUse = highestInUse(txn, kReceipts);
    return documentNumber(QStringLiteral("REC"), following(std::max(maxId, inUse), QStringLiteral("REC")));
}

QString CustomerDocumentStore::nextQuotationNumber(Transaction &txn)
{
    txn.execute(QStringLiteral("INSERT OR IGNORE INTO quotation_counters (id, quotation_number) VALUES (1, 0)"));
    const qint64 sequence = nextQuotationSequence(txn);
    txn.rawUpdate(QStringLiteral("UPDATE quotation_counters SET quotation_number = ? WHERE id = 1"), {sequence});
    return documentNumber(QStringLiteral("QUO"), sequence);
}

QString CustomerDocumentStore::peekQuotationNumber(const SqlReader &db)
{
    return documentNumber(QStringLiteral("QUO"), nextQuotationSequence(db));
}

QString CustomerDocumentStore::nextReturnNoteNumber(Transaction &txn, ReturnKind kind)
{
    return peekReturnNoteNumber(txn, kind);
}

QString CustomerDocumentStore::peekReturnNoteNumber(const SqlReader &db, ReturnKind kind)
{
    const QString prefix = kind == ReturnKind::sale ? QStringLiteral("CN") : QStringLiteral("DN");
    const qint64 highest =
        Lenient::toInt(db.scalar(QStringLiteral("SELECT COALESCE(MAX(CAST(SUBSTR(note_number, 4) AS INTEGER)), 0) "
                                                "FROM document_returns WHERE note_number GLOB ? "
                                                "AND SUBSTR(note_number, 4) NOT GLOB '*[^0-9]*'"),
                                 {prefix + QStringLiteral("-[0-9]*")}));
    return documentNumber(prefix, following(highest, prefix));
}

QString CustomerDocumentStore::nextJobCardNumber(Transaction &txn, const QString &serviceCategory)
{
    return peekJobCardNumber(txn, serviceCategory);
}

QString CustomerDocumentStore::peekJobCardNumber(const SqlReader &db, const QString &serviceCategory)
{
    // Categories without a prefix of their own share "JC", so the sequence
    // is taken over the numbers of the prefix, not over the category's
    // latest card; "JC-CCTV001" is not "JC" followed by digits.
    const QString prefix = DocumentNumberRules::jobCardPrefix(serviceCategory);
    const qint64 highest =
        Lenient::toInt(db.scalar(QStringLiteral("SELECT COALESCE(MAX(CAST(SUBSTR(job_card_number, ?) AS INTEGER)), 0) "
                                                "FROM service_job_cards WHERE job_card_number GLOB ? "
                                                "AND SUBSTR(job_card_number, ?) NOT GLOB '*[^0-9]*'"),
                                 {prefix.size() + 1, prefix + QStringLiteral("[0-9]*"), prefix.size() + 1}));
    const qint64 sequence = following(highest, prefix);
    return prefix + QStringLiteral("%1").arg(sequence, 3, 10, QLatin1Char('0'));
}

} // namespace erp
