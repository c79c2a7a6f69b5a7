/*
 * Rewrites a saved quotation and carries the change over to the job card it is linked to. Both
 * saving entry points open one transaction and end in the static updateQuotationWithItems, which
 * repeats the block check on the transaction's own reads and then writes header, lines and card in
 * that order. A refusal inside the rewrite is thrown, so it leaves through the transaction instead
 * of coming back as a value. The link to the card is text: conversion_reference of the quotation
 * is matched with job_card_number.
 */
#include "database/sales/quotation_edit_store.h"

#include "database/accounts/money_ledger.h"

#include "database/customers/customer_entry_store.h"
#include "database/service/service_job_card_stock.h"
#include "models/service/service_job_card_status_rules.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <sqlite3.h>

namespace erp {

namespace {

// Either column is enough, and case and outer blanks don't count, so a status of " Service " with
// an empty conversion_type is a link.
bool isServiceLink(const Row &quotation)
{
    return RowValue::trimmedText(quotation, QStringLiteral("status")).toLower() == QLatin1String("service") ||
           RowValue::trimmedText(quotation, QStringLiteral("conversion_type")).toLower() == QLatin1String("service");
}

} // namespace

// The answer holds only for the moment of the read; the rewrite asks again inside its transaction.
std::optional<QString> QuotationEditStore::quotationEditBlockReason(qint64 quotationId)
{
    return quotationEditBlockReason(m_database, quotationId);
}

// Goes from the cheapest refusal to the one that needs the card: missing row, invoiced, not
// linked, link without number, card missing, card finished. The first match decides. Taking a
// SqlReader lets the same rules run on the database or inside a transaction.
std::optional<QString> QuotationEditStore::quotationEditBlockReason(const SqlReader &db, qint64 quotationId)
{
    const std::optional<Row> quotation =
        RowValue::first(db.rawQuery(QStringLiteral("SELECT * FROM quotations WHERE id = ? LIMIT 1"), {quotationId}));
    if (!quotation)
        return QStringLiteral("Quotation not found.");
    const QString status = RowValue::trimmedText(*quotation, QStringLiteral("status")).toLower();
    const QString conversion = RowValue::trimmedText(*quotation, QStringLiteral("conversion_type")).toLower();
    const QStringList invoiced{QStringLiteral("sales"), QStringLiteral("sale"), QStringLiteral("invoice")};
    // Tested before the service link, so a row with status "service" and conversion_type "Sale" is
    // refused as invoiced without a look at its card.
    if (invoiced.contains(status) || invoiced.contains(conversion))
        return QStringLiteral("This quotation has already been converted to Invoice and cannot be edited.");
    // Neither invoiced nor linked to a card: nothing else can block the edit.
    if (!isServiceLink(*quotation))
        return std::nullopt;
    const QString number = RowValue::trimmedText(*quotation, QStringLiteral("conversion_reference"));
    // Without a number there is no card to check, nor one to carry the new lines to, so the edit
    // is refused rather than let the two drift apart.
    if (number.isEmpty())
        return QStringLiteral("This quotation is already converted to Service. The linked Job Card could not be "
                              "verified, so editing is blocked.");
    const std::optional<Row> card = RowValue::first(db.rawQuery(
        QStringLiteral("SELECT job_status FROM service_job_cards WHERE job_card_number = ? LIMIT 1"), {number}));
    if (!card)
        return QStringLiteral("Linked Service Job Card %1 could not be found. Editing is blocked.").arg(number);
    // The stored status is brought to its canonical form first, because the comparisons below are
    // exact and case-sensitive.
    const QString cardStatus =
        ServiceJobCardStatusRules::canonical(RowValue::text(*card, QStringLiteral("job_status")));
    if (cardStatus == QLatin1String("Completed") || cardStatus == QLatin1String("Invoiced") ||
        cardStatus == QLatin1String("Delivered"))
        return QStringLiteral("Quotation editing is locked because Job Card %1 is %2.")
            .arg(number, ServiceJobCardStatusRules::label(cardStatus));
    return std::nullopt;
}

int QuotationEditStore::updateQuotationWithItems(qint64 quotationId, const QVariantMap &header,
                                                 const QList<QVariantMap> &lines)
{
    return m_database.transaction(MoneyLedger::settledAfter(
        [&](Transaction &txn) { return updateQuotationWithItems(txn, quotationId, header, lines); }));
}

// The lambda calls the static overload with txn, so the customer and the quotation share one
// transaction; the member overload would open another. A customer that already has an id is not
// stored again, but its name, mobile, address and GST still go into the quotation.
QuotationEditStore::EditResult QuotationEditStore::saveEdit(qint64 quotationId, const Customer &customer,
                                                            const QVariantMap &header, const QList<QVariantMap> &lines)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        EditResult result;
        result.customer = customer;
        if (!customer.id) {
            // A negative id means the mobile is taken. That is answered as a normal result, not
            // thrown, and the return comes before the quotation is touched.
            const qint64 id = CustomerEntryStore::saveMaster(txn, customer);
            if (id < 0) {
                result.mobileTaken = true;
                return result;
            }
            result.customer.id = id;
        }
        // The customer's values replace the same keys in the caller's header. The id is set by
        // now, either by the caller or by the branch above.
        result.header = header;
        result.header.insert(QStringLiteral("customer_id"), *result.customer.id);
        result.header.insert(QStringLiteral("customer_name"), result.customer.name);
        result.header.insert(QStringLiteral("customer_mobile"), result.customer.mobile);
        result.header.insert(QStringLiteral("customer_address"), result.customer.address);
        result.header.insert(QStringLiteral("customer_gst"), result.customer.gst);
        updateQuotationWithItems(txn, quotationId, result.header, lines);
        return result;
    }));
}

int QuotationEditStore::updateQuotationWithItems(Transaction &txn, qint64 quotationId, const QVariantMap &header,
                                                 const QList<QVariantMap> &lines)
{
    // Checked inside the rewrite, so a card completed meanwhile still blocks it.
    if (const std::optional<QString> reason = quotationEditBlockReason(txn, quotationId))
        throw StateError(*reason);
    // Read before the header update, since the card number and the fallback for the estimate are
    // taken from this row further down.
    const std::optional<Row> quotation =
        RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM quotations WHERE id = ? LIMIT 1"), {quotationId}));
    if (!quotation)
        throw StateError(QStringLiteral("Quotation not found."));
    const bool serviceLink = isServiceLink(*quotation);
    const QString cardNumber = RowValue::trimmedText(*quotation, QStringLiteral("conversion_reference"));

    // Identity and conversion columns are taken out, so a header can't renumber the quotation or
    // cut its link to the card: a "status" sent by the caller is ignored.
    QVariantMap values = header;
    for (const char *key :
         {"id", "quotation_number", "status", "conversion_type", "conversion_reference", "created_at"})
        values.remove(QString::fromLatin1(key));
    values = txn.knownColumnsOnly(QStringLiteral("quotations"), values);
    // A header left with no known column skips the update, and the lines are still replaced.
    if (!values.isEmpty() &&
        txn.update(QStringLiteral("quotations"), values, QStringLiteral("id = ?"), {quotationId}) != 1)
        throw StateError(QStringLiteral("Quotation not found."));

    const QSet<QString> &itemColumns = txn.columnSet(QStringLiteral("quotation_items"));
    // Lines are replaced as a whole, so they get new ids on each save, and an empty list leaves
    // the quotation without lines.
    txn.remove(QStringLiteral("quotation_items"), QStringLiteral("quotation_id = ?"), {quotationId});
    for (const QVariantMap &line : lines) {
        QVariantMap item = line;
        item.remove(QStringLiteral("id"));
        item.insert(QStringLiteral("quotation_id"), quotationId);
        // Checked line by line: a bad key in the third line throws after two inserts, and the
        // transaction has to undo those and the delete.
        for (auto it = item.cbegin(); it != item.cend(); ++it) {
            if (!itemColumns.contains(it.key()))
                throw DatabaseError(QStringLiteral("table quotation_items has no column named %1").arg(it.key()),
                                    SQLITE_ERROR);
        }
        txn.insert(QStringLiteral("quotation_items"), item, ConflictAlgorithm::Abort);
    }
    // An unlinked quotation is finished here; the rest concerns only the card.
    if (!serviceLink || cardNumber.isEmpty())
        return 1;

    const std::optional<Row> card = RowValue::first(txn.rawQuery(
        QStringLiteral("SELECT id FROM service_job_cards WHERE job_card_number = ? LIMIT 1"), {cardNumber}));
    if (!card)
        throw StateError(QStringLiteral("Linked Service Job Card %1 could not be found.").arg(cardNumber));
    const ServiceJobCardStock::CardRef ref{RowValue::integer(*card, QStringLiteral("id")), cardNumber};
    const QString now = Timestamp::now();
    // The old reservations must be returned before the new lines reserve, so an edited line can
    // draw on what the old one held. With 0 units free and 3 reserved, a line changed to 2 then
    // finds 3 units.
    ServiceJobCardStock::returnReservations(
        txn, ref, now, QStringLiteral("Reservation returned before Service quotation edit sync"), true);
    // The old parts go, and with them the card's hold on their serials.
    ServiceJobCardStock::freeAllCardSerials(txn, ref.id);
    txn.remove(QStringLiteral("service_job_card_parts"), QStringLiteral("job_card_id = ?"), {ref.id});
    txn.remove(QStringLiteral("service_job_card_labour"), QStringLiteral("job_card_id = ?"), {ref.id});
    // Takes the caller's lines, not the rows just stored, and runs after the old parts and labour
    // are deleted, as it fills the same card. The two notes tell a full reservation from a partial
    // one.
    ServiceJobCardStock::copyQuotationLines(
        txn, ref, lines,
        {now, QStringLiteral("Reserved from edited Service quotation"),
         QStringLiteral("Partially reserved from edited Service quotation; stock shortage pending"), true});
    // A header without a total left the stored one unchanged, so the row read earlier still has
    // the right figure: stored 1200 and no new total gives an estimate of 1200, a new total of
    // 1500 gives 1500.
    const QVariant total = RowValue::isPresent(header, QStringLiteral("grand_total"))
                               ? header.value(QStringLiteral("grand_total"))
                               : quotation->value(QStringLiteral("grand_total"));
    txn.update(QStringLiteral("service_job_cards"),
               {{QStringLiteral("estimate_amount"), Lenient::toDouble(total)}, {QStringLiteral("updated_at"), now}},
               QStringLiteral("id = ?"), {ref.id});
    return 1;
}

} // namespace erp
