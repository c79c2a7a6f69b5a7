/*
 * Moves a job card between its invoiced and open states and keeps the bill, its receipts and the
 * card in step. The static methods work inside a transaction the caller already holds, while
 * saving, cancelling and deleting each open their own. The card's job_status and invoice_status
 * carry the state from one call to the next: conversion sets both to Invoiced, cancellation leaves
 * Work in Process with Cancelled, and the readiness check reads them before the next invoice.
 * Refusals are thrown from inside the transaction, and the announcer is called only after it has
 * returned.
 */
#include "database/service/service_invoice_store.h"

#include "database/accounts/money_ledger.h"

#include "database/crm/after_service_store.h"
#include "database/crm/crm_conversion_store.h"
#include "database/sales/customer_cancellation_settlement.h"
#include "database/sales/customer_document_store.h"
#include "database/sales/sale_bill_return_projection.h"
#include "database/service/service_job_card_workflow_store.h"
#include "models/customers/customer_account_announcer.h"
#include "models/service/service_job_card_status_rules.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>

namespace erp {

namespace {

// The card of a bill: by its link, else by the card's invoice number.
std::optional<Row> linkedJobCard(Transaction &txn, const Row &bill, const QString &columns, bool newestFirst)
{
    const qint64 cardId = RowValue::integer(bill, QStringLiteral("service_job_card_id"));
    const QString number = RowValue::text(bill, QStringLiteral("bill_number"));
    const QString order = newestFirst ? QStringLiteral(" ORDER BY id DESC") : QString();
    // One query accepts either the linked id or the invoice number, so a bill whose linked id
    // finds nothing can still reach its card by number. If several cards match, newestFirst makes
    // the highest id win.
    if (cardId >= 1)
        return RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT ") + columns +
                             QStringLiteral(" FROM service_job_cards WHERE id = ? OR invoice_number = ?") + order +
                             QStringLiteral(" LIMIT 1"),
                         {cardId, number}));
    return RowValue::first(txn.rawQuery(QStringLiteral("SELECT ") + columns +
                                            QStringLiteral(" FROM service_job_cards WHERE invoice_number = ?") + order +
                                            QStringLiteral(" LIMIT 1"),
                                        {number}));
}

} // namespace

void ServiceInvoiceStore::assertServiceJobCardInvoiceReady(Transaction &txn, qint64 jobCardId)
{
    if (jobCardId < 1)
        throw StateError(QStringLiteral("Invalid Service Job Card."));
    const std::optional<Row> card = RowValue::first(txn.rawQuery(
        QStringLiteral("SELECT job_status, invoice_status FROM service_job_cards WHERE id = ? LIMIT 1"), {jobCardId}));
    if (!card)
        throw StateError(QStringLiteral("Service Job Card not found."));
    const QString status =
        ServiceJobCardStatusRules::canonical(RowValue::trimmedText(*card, QStringLiteral("job_status")));
    // A card without an invoice status is treated as one that was never invoiced, so it must be
    // Completed.
    const QString invoiceStatus = RowValue::isPresent(*card, QStringLiteral("invoice_status"))
                                      ? RowValue::trimmedText(*card, QStringLiteral("invoice_status"))
                                      : QStringLiteral("Not Invoiced");
    if (status.toUpper() == QLatin1String("CANCELLED"))
        throw StateError(QStringLiteral("Cancelled Job Cards cannot be invoiced."));
    if (ServiceJobCardWorkflowStore::hasActiveLinkedServiceInvoice(txn, jobCardId))
        throw StateError(QStringLiteral("This Job Card already has an active Service Invoice."));
    // A card whose invoice was cancelled may be invoiced again without being completed first.
    // After cancelServiceInvoice it stands at Work in Process with Cancelled, which passes here,
    // while Work in Process with Not Invoiced is refused below.
    if (invoiceStatus == QLatin1String("Cancelled"))
        return;
    if (status != QLatin1String("Completed"))
        throw StateError(QStringLiteral("Complete the Job Card before creating the first Service Invoice."));
}

// Answers the amount really applied, which the caller must compare with the amount it asked for.
double ServiceInvoiceStore::applyServiceJobCardAdvanceToBill(Transaction &txn, qint64 billId, qint64 customerId,
                                                             const QString &jobCardNumber, double amount)
{
    return CustomerDocumentStore::applyJobCardAdvanceToBill(txn, billId, customerId, jobCardNumber, amount);
}

int ServiceInvoiceStore::convertServiceJobCardToInvoice(Transaction &txn, qint64 jobCardId, const QString &billNumber)
{
    const std::optional<Row> card = RowValue::first(txn.rawQuery(
        QStringLiteral("SELECT job_card_number, job_status FROM service_job_cards WHERE id = ? LIMIT 1"), {jobCardId}));
    if (!card)
        throw GeneralError(QStringLiteral("Service Job Card not found."));
    // Read before the update overwrites it, because the history entry needs the status the card
    // came from.
    const QString oldStatus = RowValue::text(*card, QStringLiteral("job_status"));
    const QString now = Timestamp::now();
    const int changed = txn.update(QStringLiteral("service_job_cards"),
                                   {{QStringLiteral("invoice_number"), billNumber},
                                    {QStringLiteral("invoice_status"), QStringLiteral("Invoiced")},
                                    {QStringLiteral("job_status"), QStringLiteral("Invoiced")},
                                    {QStringLiteral("updated_at"), now}},
                                   QStringLiteral("id = ?"), {jobCardId});
    // A card already at Invoiced still gets the new number and time, but no history entry, since
    // its status did not change.
    if (oldStatus != QLatin1String("Invoiced"))
        ServiceJobCardWorkflowStore::recordStatusChange(
            txn, jobCardId, RowValue::text(*card, QStringLiteral("job_card_number")), oldStatus,
            QStringLiteral("Invoiced"), now, QStringLiteral("Converted to Invoice: ") + billNumber);
    return changed;
}

QString ServiceInvoiceStore::saveServiceInvoice(const UnitOfWork &unit, bool customerMoneyChanged, qint64 customerId)
{
    const std::pair<qint64, QString> saved =
        m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) { return unit(txn); }));
    // An exception from the transaction skips this, so listeners do not hear of a save that
    // failed.
    if (customerMoneyChanged && customerId >= 1 && m_announcer)
        m_announcer->customerAccountChanged(customerId);
    return saved.second;
}

double ServiceInvoiceStore::getServiceJobCardAdvanceBalance(qint64 customerId, const QString &jobCardNumber)
{
    const QString number = jobCardNumber.trimmed();
    if (customerId < 1 || number.isEmpty())
        return 0.0;
    // Counts only receipts not yet tied to a bill, found by their exact reference and the start of
    // their notes. For card " JC-7 " the reference is "Job Card JC-7"; open receipts of 500 and
    // 250 give 750, and one of 300 that already has a bill_id is left out. Changing either text
    // where receipts are written would make them drop out of this sum.
    const double held = Lenient::toDouble(m_database.scalar(
        QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM customer_payments WHERE customer_id = ? "
                       "AND bill_id IS NULL AND reference_number = ? AND notes LIKE ?"),
        {customerId, QStringLiteral("Job Card ") + number, QStringLiteral("Service Job Card Advance%")}));
    return std::max(0.0, Money::roundPaise(held));
}

int ServiceInvoiceStore::cancelServiceInvoice(qint64 billId, const CancelledPaymentSettlement &settlement)
{
    // Filled inside the transaction but declared outside it, so the affected customers can be
    // announced after the commit.
    QSet<qint64> customers;
    const int result = m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<Row> bill =
            RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM bills WHERE id = ? LIMIT 1"), {billId}));
        if (!bill)
            throw GeneralError(QStringLiteral("Service Invoice not found."));
        // Return credit applied to the invoice would otherwise be paid out a
        // second time by the settlement.
        SaleBillReturnProjection::assertSourceEditable(txn, billId);
        const QString billNumber = RowValue::text(*bill, QStringLiteral("bill_number"));
        // Leaves before the settlement, so cancelling twice does not settle the payments twice.
        if (RowValue::trimmedText(*bill, QStringLiteral("bill_status")).toUpper() == QLatin1String("CANCELLED"))
            return 0;
        const QString now = Timestamp::now();
        // Works from the bill row as it was read, before the update below changes its payment
        // fields.
        customers = CustomerCancellationSettlement::settle(
            txn, *bill, CustomerCancellationSettlement::DocumentKind::ServiceInvoice, settlement, now);
        const std::optional<Row> card =
            linkedJobCard(txn, *bill, QStringLiteral("id, job_card_number, job_status"), true);
        // The settlement has already run by now; throwing undoes it together with the rest of the
        // transaction.
        if (!card)
            throw StateError(QStringLiteral("This bill is not linked to a Service Job Card."));
        const qint64 cardId = RowValue::integer(*card, QStringLiteral("id"));
        const QString cardNumber = RowValue::text(*card, QStringLiteral("job_card_number"));
        const QString oldStatus = RowValue::text(*card, QStringLiteral("job_status"));

        txn.update(QStringLiteral("bills"), CustomerCancellationSettlement::cancelledBillPaymentUpdate(txn),
                   QStringLiteral("id = ?"), {billId});
        if (!billNumber.isEmpty())
            CrmConversionStore::cancelSalesBillConversions(txn, billNumber);
        // The card keeps its invoice_number; the Cancelled invoice status is what lets the
        // readiness check accept it again.
        txn.update(QStringLiteral("service_job_cards"),
                   {{QStringLiteral("job_status"), QStringLiteral("Work in Process")},
                    {QStringLiteral("invoice_status"), QStringLiteral("Cancelled")},
                    {QStringLiteral("updated_at"), now}},
                   QStringLiteral("id = ?"), {cardId});
        // The history gets two steps with the same time, for example Delivered to Invoice
        // Cancelled, then Invoice Cancelled to Work in Process. The middle status exists only in
        // the history and is not stored on the card.
        ServiceJobCardWorkflowStore::recordStatusChange(
            txn, cardId, cardNumber, oldStatus, QStringLiteral("Invoice Cancelled"), now,
            QStringLiteral("Service Invoice ") + billNumber + QStringLiteral(" cancelled."));
        ServiceJobCardWorkflowStore::recordStatusChange(
            txn, cardId, cardNumber, QStringLiteral("Invoice Cancelled"), QStringLiteral("Work in Process"), now,
            QStringLiteral("Job Card reopened for service work after invoice cancellation."));
        // Tests the status from before the update, as the card itself now says Work in Process.
        if (oldStatus.trimmed().toUpper() == QLatin1String("DELIVERED"))
            AfterServiceStore::cancelLeadForJobCard(txn, cardId, now);
        return 1;
    }));
    if (result > 0 && m_announcer)
        m_announcer->customerAccountsChanged(customers);
    return result;
}

int ServiceInvoiceStore::deleteServiceInvoice(qint64 billId)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<Row> bill = RowValue::first(txn.rawQuery(
            QStringLiteral(
                "SELECT id, bill_number, service_job_card_id, received_amount FROM bills WHERE id = ? LIMIT 1"),
            {billId}));
        if (!bill)
            return 0;
        SaleBillReturnProjection::assertSourceEditable(txn, billId);
        const std::optional<Row> card = linkedJobCard(txn, *bill, QStringLiteral("id"), false);
        if (!card)
            throw StateError(QStringLiteral("Only a linked Service Invoice can be deleted here."));
        const bool hasReceipts =
            !txn.rawQuery(QStringLiteral("SELECT 1 FROM customer_payments WHERE bill_id = ? LIMIT 1"), {billId})
                 .isEmpty();
        // Either sign of payment is enough to refuse: a receipt row blocks the deletion even when
        // received_amount is 0, and a positive received_amount blocks it without any receipt row.
        if (hasReceipts || RowValue::real(*bill, QStringLiteral("received_amount")) > 0.0)
            throw StateError(
                QStringLiteral("This invoice has payments. Remove or reassign the payments before deleting it."));
        // The lines go first, so none is left pointing at a bill that no longer exists.
        txn.remove(QStringLiteral("bill_items"), QStringLiteral("bill_id = ?"), {billId});
        const int deleted = txn.remove(QStringLiteral("bills"), QStringLiteral("id = ?"), {billId});
        const qint64 cardId = RowValue::integer(*card, QStringLiteral("id"));
        // A card still at Invoiced goes back to Completed, the status the readiness check demands
        // for a first invoice.
        txn.rawUpdate(
            QStringLiteral("UPDATE service_job_cards SET invoice_number = '', invoice_status = 'Not Invoiced', "
                           "job_status = 'Completed' WHERE id = ? AND job_status = 'Invoiced'"),
            {cardId});
        // A card that has moved on, for example to Delivered, loses the invoice but keeps its job
        // status. The card reset just above matches here too and simply receives the same values
        // again.
        txn.rawUpdate(
            QStringLiteral("UPDATE service_job_cards SET invoice_number = '', invoice_status = 'Not Invoiced' "
                           "WHERE id = ? AND job_status != 'Invoiced'"),
            {cardId});
        return deleted;
    }));
}

} // namespace erp
