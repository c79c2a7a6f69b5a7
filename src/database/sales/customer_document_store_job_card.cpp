// Job card posting of CustomerDocumentStore.

#include "database/sales/customer_document_store.h"

#include "database/accounts/money_ledger.h"

#include "database/crm/crm_conversion_store.h"
#include "database/customers/customer_entry_store.h"
#include "database/service/service_job_card_stock.h"
#include "database/service/service_job_card_workflow_store.h"
#include "database/sqlite/database.h"
#include "models/service/service_job_card_input.h"
#include "models/service/service_job_card_status_rules.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <cmath>

namespace erp {

namespace {

// Creates or edits a job card together with its status history, advance receipt, stock reservation
// and quotation or lead conversion. Input is checked before the transaction opens; inside it the
// saved row is loaded and guarded, then customer, number and status are settled, the card is
// written, and the records that need its id or number follow. Whether a saved row exists decides
// most differences between the two cases. An exception at any step undoes the whole save.
const QString kJobCards = QStringLiteral("service_job_cards");
const QString kJobStatus = QStringLiteral("job_status");

// Value keys become column names of the write: each must be a column.
void requireJobCardColumns(const SqlReader &db, const QVariantMap &values)
{
    const QSet<QString> &columns = db.columnSet(kJobCards);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!columns.contains(it.key()))
            throw ArgumentError(QStringLiteral("Job Card has no field named \"%1\".").arg(it.key()));
    }
}

// The saved value when the row leaves it out.
QVariant valueOr(const QVariantMap &row, const std::optional<Row> &saved, const QString &key)
{
    // A key that is present but null counts as left out. On a new card there is no saved row to
    // fall back on, so the result is an invalid QVariant.
    if (row.contains(key) && !row.value(key).isNull())
        return row.value(key);
    return saved ? saved->value(key) : QVariant();
}

} // namespace

// The lead, the quotation and the lines take effect on a new card alone. The branch argument goes
// to the advance receipt; the card's own columns come from jobCardValues.
CustomerDocumentResult CustomerDocumentStore::saveJobCard(std::optional<qint64> crmLeadId, const Customer &customer,
                                                          std::optional<qint64> jobCardId, const QString &branch,
                                                          std::optional<qint64> quotationId,
                                                          const QList<QVariantMap> &lines,
                                                          const QVariantMap &jobCardValues)
{
    requireJobCardColumns(m_database, jobCardValues);
    // A saved card ignores the lines, so only a new card's lines are checked.
    ServiceJobCardInput::requireValid(jobCardValues, jobCardId ? QList<QVariantMap>() : lines);

    // The write lock is held from the start because nextJobCardNumber reads the highest number
    // without reserving it; another writer could otherwise take the same number before the insert.
    return m_database.transaction(
        MoneyLedger::settledAfter([&](Transaction &txn) {
            const bool isNew = !jobCardId.has_value();
            const QString now = Timestamp::now();
            // The lead is checked before anything is written but completed at the very end, when
            // the card's number is known.
            if (isNew && crmLeadId)
                CrmConversionStore::requireAvailable(txn, *crmLeadId);

            std::optional<Row> saved;
            if (!isNew) {
                // Read inside the transaction, so the checks below judge the row as it is now and
                // not as the screen loaded it.
                saved = RowValue::first(
                    txn.rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE id = ? LIMIT 1"), {*jobCardId}));
                if (!saved)
                    throw StateError(QStringLiteral("Job Card no longer exists."));
                if (RowValue::text(*saved, kJobStatus).toUpper() == QLatin1String("CANCELLED"))
                    throw StateError(QStringLiteral("Cancelled Job Cards cannot be edited."));
                // A card saved for customer 7 accepts customer 7 and refuses 8 or none; a card
                // saved without a customer accepts only one without an id. Advance receipts are
                // looked up by customer id, so a change would leave the old receipt behind.
                const bool savedHasCustomer = RowValue::isPresent(*saved, QStringLiteral("customer_id"));
                const bool sameCustomer =
                    savedHasCustomer
                        ? (customer.id && *customer.id == RowValue::integer(*saved, QStringLiteral("customer_id")))
                        : !customer.id.has_value();
                if (!sameCustomer)
                    throw StateError(QStringLiteral("The customer on a saved Job Card cannot be changed."));
            }
            // Trimmed and canonical: " cancelled" would otherwise be stored as
            // "Cancelled" without the password-confirmed cancellation.
            const QString asked = RowValue::trimmedText(jobCardValues, kJobStatus);
            if (asked.toUpper() == QLatin1String("CANCELLED") ||
                ServiceJobCardStatusRules::canonical(asked).toUpper() == QLatin1String("CANCELLED"))
                throw StateError(QStringLiteral("Use Cancel Service with login password confirmation."));

            // From here on the resolved customer supplies id, name and mobile number, not the one
            // passed in.
            const Customer stored = CustomerEntryStore::resolve(txn, customer);

            // A saved number stays even when the service category changes, because receipts refer
            // to the card by it. A new card whose prefix is "JC" and whose highest number is JC007
            // gets JC008.
            QString number = saved ? RowValue::text(*saved, QStringLiteral("job_card_number")) : QString();
            if (number.isEmpty())
                number = nextJobCardNumber(txn, RowValue::text(jobCardValues, QStringLiteral("service_category")));

            QString status = RowValue::isPresent(jobCardValues, kJobStatus)
                                 ? ServiceJobCardStatusRules::canonical(RowValue::text(jobCardValues, kJobStatus))
                                 : QStringLiteral("New / Received");
            if (status.isEmpty())
                status = QStringLiteral("New / Received");
            // An invoiced card ignores the status asked for: "Delivered" stays "Delivered" and
            // anything else is stored as "Invoiced", so an edit cannot reopen it.
            if (saved && RowValue::text(*saved, QStringLiteral("invoice_status")) == QLatin1String("Invoiced")) {
                status = RowValue::text(*saved, kJobStatus) == QLatin1String("Delivered") ? QStringLiteral("Delivered")
                                                                                          : QStringLiteral("Invoiced");
            }

            // Starts from the caller's values and then overwrites the fields decided above, so the
            // caller cannot set the number or the customer columns directly.
            QVariantMap row = jobCardValues;
            // An id among the values would otherwise choose the key of a new row or change that of
            // a saved one.
            row.remove(QStringLiteral("id"));
            row.insert(kJobStatus, status);
            row.insert(QStringLiteral("job_card_number"), number);
            row.insert(QStringLiteral("customer_id"), stored.id ? QVariant(*stored.id) : QVariant());
            row.insert(QStringLiteral("customer_name"), stored.name);
            row.insert(QStringLiteral("mobile_number"), stored.mobile);
            if (saved) {
                // The invoice fields are put back from the saved row, so a form with outdated
                // values cannot undo or fake an invoice.
                row.insert(QStringLiteral("invoice_number"), saved->value(QStringLiteral("invoice_number")));
                row.insert(QStringLiteral("invoice_status"), saved->value(QStringLiteral("invoice_status")));
            }

            // Checked before the card is written: a NaN would reach the
            // NOT NULL column as NULL and fail with the database's own text.
            // The lenient reading takes a NaN for 0, so it is looked for first.
            const QVariant advanceValue = valueOr(row, saved, QStringLiteral("advance_amount"));
            const bool notANumber = std::isnan(advanceValue.toDouble());
            const double advance = Lenient::toDouble(advanceValue);
            if (notANumber || !std::isfinite(advance) || advance < 0.0)
                throw StateError(QStringLiteral("Job Card advance must be a non-negative amount."));
            if (!InputBounds::isWithinAmountLimit(advance))
                throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Job Card advance")));

            qint64 cardId = 0;
            if (isNew) {
                cardId = txn.insert(kJobCards, row, ConflictAlgorithm::Abort);
            } else {
                cardId = *jobCardId;
                txn.update(kJobCards, row, QStringLiteral("id = ?"), {cardId});
            }

            const QString savedStatus = saved ? RowValue::text(*saved, kJobStatus) : QString();
            // An edit that keeps the status adds no history entry; a new card gets one with an
            // empty previous status.
            if (isNew || savedStatus != status) {
                ServiceJobCardWorkflowStore::recordStatusChange(txn, cardId, number, savedStatus, status, now,
                                                                isNew ? QStringLiteral("Job Card created")
                                                                      : QStringLiteral("Job Card updated"));
            }

            // A new card entered with an earlier created_at gets its receipt on that date. On an
            // edit the current time serves for a receipt added now, while an existing receipt
            // keeps its own date.
            const QString receiptDate = isNew && RowValue::isPresent(row, QStringLiteral("created_at"))
                                            ? RowValue::text(row, QStringLiteral("created_at"))
                                            : now;
            const QString mode = Lenient::toText(valueOr(row, saved, QStringLiteral("advance_payment_mode")));
            const QString reference = Lenient::toText(valueOr(row, saved, QStringLiteral("advance_payment_reference")));
            // Runs on every save, also with an advance of 0, which is how lowering the advance to
            // nothing removes its receipt.
            syncJobCardAdvance(txn, branch, stored.id.value_or(0), number, receiptDate,
                               mode.isEmpty() ? QStringLiteral("Cash") : mode, advance, reference);

            CustomerDocumentResult result;
            if (isNew) {
                // Has to follow the insert, as the copied lines need the card's id. Lines that
                // cannot be used are reported in the result and do not fail the save.
                const ServiceJobCardStock::CardRef card{cardId, number};
                result.skippedLines = ServiceJobCardStock::copyQuotationLines(
                    txn, card, lines,
                    {now, QStringLiteral("Reserved from quotation for Service Job Card"),
                     QStringLiteral("Partially reserved from quotation; stock shortage pending"), false});
                if (quotationId) {
                    // Shares the card's transaction, so a quotation cannot be marked as converted
                    // to a card that was not saved.
                    txn.rawUpdate(QStringLiteral("UPDATE quotations SET status = ?, conversion_type = ?, "
                                                 "conversion_reference = ? WHERE id = ?"),
                                  {QStringLiteral("Service"), QStringLiteral("Service"), number, *quotationId});
                    CrmConversionStore::completeQuotation(txn, *quotationId, number,
                                                          CrmConversionStore::kServiceJobCard);
                }
                if (crmLeadId)
                    CrmConversionStore::completeLead(txn, *crmLeadId, number, CrmConversionStore::kServiceJobCard);
            }

            // The saved row overlaid with what was written, so columns the caller left out keep
            // their saved values. For a new card it holds the written values and the id, without
            // defaults filled in by the database.
            QVariantMap document = saved.value_or(Row());
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                document.insert(it.key(), it.value());
            document.insert(QStringLiteral("id"), cardId);
            result.customer = stored;
            result.document = document;
            return result;
        }),
        Database::TransactionMode::Immediate);
}

} // namespace erp
