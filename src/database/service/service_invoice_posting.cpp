/*
 * Builds a service invoice from its figures and header, writing through several stores inside one
 * transaction. save works out whether customer money moves and passes write as a callback to
 * ServiceInvoiceStore, which owns the transaction and the later announcement. write takes its
 * transaction from the caller and hands the same one to the calls that change data. Its order
 * matters: the card is checked before a bill exists, and the bill id must be known before lines,
 * advance and receipt can refer to it.
 */
#include "database/service/service_invoice_posting.h"

#include "database/customers/customer_payment_store.h"
#include "database/customers/customer_store.h"
#include "database/sales/sales_store.h"
#include "database/service/service_invoice_store.h"
#include "database/service/service_job_card_workflow_store.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/timestamp.h"

namespace erp {

std::optional<qint64> ServiceInvoicePosting::resolveCustomer(qint64 cardCustomerId, const QString &mobile)
{
    if (cardCustomerId >= 1)
        return cardCustomerId;
    const QString typed = mobile.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    const std::optional<qint64> found = CustomerStore(m_database).getNewestCustomerIdByMobile(typed);
    // An id below 1 counts as no match, so a customer id returned from here is at least 1 on both
    // paths.
    if (!found || *found < 1)
        return std::nullopt;
    return found;
}

double ServiceInvoicePosting::ledgerAdvance(qint64 customerId, const QString &jobCardNumber)
{
    return ServiceInvoiceStore(m_database).getServiceJobCardAdvanceBalance(customerId, jobCardNumber);
}

QString ServiceInvoicePosting::save(const ServiceInvoiceFigures &figures, const ServiceInvoiceHeader &header,
                                    qint64 customerId)
{
    // Uses the same tolerance as the branches in write, so amounts too small to be posted there do
    // not trigger an announcement.
    const bool moneyMoves = figures.advanceApplied() > Money::kTolerance || figures.receivedNow() > Money::kTolerance;
    return ServiceInvoiceStore(m_database, m_announcer)
        .saveServiceInvoice([&](Transaction &txn) { return write(txn, figures, header, customerId); }, moneyMoves,
                            customerId);
}

std::pair<qint64, QString> ServiceInvoicePosting::write(Transaction &txn, const ServiceInvoiceFigures &figures,
                                                        const ServiceInvoiceHeader &header, qint64 customerId)
{
    const qint64 cardId = header.jobCardId;
    // A header without a card id skips this check, the advance and the final conversion, but still
    // gets its bill and any receipt.
    if (cardId > 0) {
        ServiceInvoiceStore::assertServiceJobCardInvoiceReady(txn, cardId);
        ServiceJobCardWorkflowStore::updateServiceJobCard(txn, cardId, {{QStringLiteral("customer_id"), customerId}});
    }
    SalesStore sales(m_database);
    const QString billType = figures.isGst() ? ServiceInvoiceFigures::kGst : ServiceInvoiceFigures::kNonGst;
    const QString billNumber = sales.generateBillNumber(billType, txn);
    const qint64 billId = sales.insertBill(figures.billRow(header, billNumber, customerId), txn);
    if (billId < 1)
        throw StateError(QStringLiteral("Invoice could not be saved."));
    for (const QVariantMap &item : figures.billItemRows(billId))
        sales.insertBillItem(item, txn);

    const double advance = figures.advanceApplied();
    if (cardId > 0 && advance > Money::kTolerance) {
        const double applied = ServiceInvoiceStore::applyServiceJobCardAdvanceToBill(txn, billId, customerId,
                                                                                     header.jobCardNumber, advance);
        // The ledger may hold less than the figures assumed: with 500 asked and 300 applied the
        // bill would be 200 short, so the whole save is refused.
        if (applied < advance - Money::kTolerance)
            throw StateError(kAdvanceMissing);
    }
    const double received = figures.receivedNow();
    if (received > Money::kTolerance) {
        CustomerPaymentStore::Payment payment;
        payment.billId = billId;
        payment.branch = header.branch;
        payment.customerId = customerId;
        payment.financialYear = ServiceInvoiceFigures::financialYear(header.invoiceDate.date());
        payment.paymentDate = Timestamp::of(header.invoiceDate);
        payment.amount = received;
        payment.paymentMode = header.paymentMode;
        payment.receiptNumber = CustomerPaymentStore::generatePaymentReceiptNumber(txn);
        payment.referenceNumber = QStringLiteral("Invoice ") + billNumber;
        payment.notes = QStringLiteral("Additional payment against Service Job Card ") + header.jobCardNumber;
        CustomerPaymentStore::insertCustomerPayment(txn, payment);
    }
    // The card takes the bill number only after the money steps have passed.
    if (cardId > 0)
        ServiceInvoiceStore::convertServiceJobCardToInvoice(txn, cardId, billNumber);
    return {billId, billNumber};
}

} // namespace erp
