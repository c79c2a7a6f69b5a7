/*
 * Records and deletes customer receipts and keeps the amounts on the paid document in step with
 * them. An insert first checks the input, then measures the document into a ReceiptPlan, writes
 * the receipt row and finally updates the document from the plan. A delete measures the money not
 * covered by receipts, removes the row and works the document out again from the receipts that
 * remain. Sales bills, E-Sevai bills and developer sales each have their own table and rules,
 * while on-account money touches no document. Row, document and money ledger change in one
 * transaction, and the announcer is told only after it has ended.
 */
#include "database/customers/customer_payment_store.h"

#include "database/accounts/money_ledger.h"

#include "database/accounts/payment_settlement_store.h"
#include "database/customers/customer_store.h"
#include "database/customers/party_balance_ledger.h"
#include "database/numbers/document_numbers.h"
#include "database/sales/customer_document_store.h"
#include "database/sales/sale_bill_return_projection.h"
#include "models/customers/customer_account_announcer.h"
#include "models/customers/customer_payment_reference.h"
#include "models/esavai/esavai_money.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

using Kind = CustomerPaymentReference::Kind;
using Payment = CustomerPaymentStore::Payment;

const QString kBills = QStringLiteral("bills");
const QString kCustomerPayments = QStringLiteral("customer_payments");
const QString kPaid = QStringLiteral("PAID");
const QString kPartial = QStringLiteral("PARTIAL");
const QString kDue = QStringLiteral("DUE");
const QString kCancelled = QStringLiteral("CANCELLED");

bool isCancelled(const Row &row, const QString &statusColumn)
{
    // Trimming and upper-casing let " cancelled " match as well.
    return RowValue::trimmedText(row, statusColumn).toUpper() == kCancelled;
}

// "PAID" within a paisa of nothing left, else "PARTIAL" once anything came
// in, else "DUE".
QString paymentStatus(double balance, double received)
{
    // The balance is tested first, so a document with nothing to pay is PAID even when nothing was
    // received.
    if (balance <= Money::kTolerance)
        return kPaid;
    return received > 0.0 ? kPartial : kDue;
}

// Money recorded on a document without a receipt row; it stays received
// whatever happens to the receipts.
double uncoveredAmount(double recorded, double receipts)
{
    // With 500 recorded and receipts of 300, 200 came in without a receipt. Receipts of 600 give
    // 0, not -100.
    return std::max(0.0, recorded - receipts);
}

// Exact hundredths of a stored rupee amount, negatives kept.
qint64 hundredths(double rupees)
{
    // Only the size of the amount goes to scaled() and the sign is put back afterwards, so -12.34
    // becomes -1234.
    if (rupees == 0.0)
        return 0;
    return rupees < 0.0 ? -EsavaiMoney::scaled(-rupees, 2) : EsavaiMoney::scaled(rupees, 2);
}

// The table and columns of the document a receipt pays.
struct DocumentTable {
    QString table;
    QString status;
    QString total;
};

// The default serves sales bills. On-account money would land there too, so documentRow turns it
// away before asking for a table.
DocumentTable documentTable(Kind kind)
{
    switch (kind) {
    case Kind::EsavaiBill:
        return {QStringLiteral("esavai_bills"), QStringLiteral("bill_status"), QStringLiteral("grand_total")};
    case Kind::DeveloperSale:
        return {QStringLiteral("developer_sales"), QStringLiteral("sale_status"), QStringLiteral("amount")};
    default:
        return {kBills, QStringLiteral("bill_status"), QStringLiteral("grand_total")};
    }
}

// The document's row; none for on-account money, or when the side module's
// table or the row itself is missing.
std::optional<Row> documentRow(const SqlReader &db, const CustomerPaymentReference &reference)
{
    // The row is found by documentId(), the id in the document's own table, whereas receipts are
    // summed by the reference value stored in their bill_id.
    if (reference.kind() == Kind::OnAccount)
        return std::nullopt;
    const DocumentTable document = documentTable(reference.kind());
    if (reference.kind() != Kind::SalesBill && !db.tableExists(document.table))
        return std::nullopt;
    return RowValue::first(db.rawQuery(
        QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(SqlReader::quoteIdentifier(document.table)),
        {reference.documentId()}));
}

double recordedOnBill(const Row &bill)
{
    // Both columns are written with the same sum when a receipt is settled, so they are two
    // records of one amount; the larger is taken, and adding them would count the money twice.
    return std::max(RowValue::real(bill, QStringLiteral("advance_paid")),
                    RowValue::real(bill, QStringLiteral("received_amount")));
}

// What a new receipt changes on its document, measured before its insert.
struct ReceiptPlan {
    // Starts as on-account and is replaced by insertChecked before a planning function reads it.
    CustomerPaymentReference reference{std::nullopt};
    Row document;
    // Money on the document without a receipt row. It stays 0 for an E-Sevai bill, which keeps
    // this part in uncoveredHundredths.
    double uncovered = 0.0;
    // Sum of the receipt rows before the new one is added; the settling step adds the new amount
    // itself.
    double receipts = 0.0;
    // Sales bill: the payable total; developer sale: its amount.
    double total = 0.0;
    // E-Sevai bills, in exact hundredths.
    qint64 uncoveredHundredths = 0;
    qint64 receiptsHundredths = 0;
    qint64 totalHundredths = 0;
};

// Customer 0 stands for a walk-in: it passes only when the bill has no customer either and the
// caller set allowWalkInInvoice, as recordInvoicePayment does. In other cases the bill must have a
// customer of its own, the same one the payment names.
void requireBillCustomer(const Row &bill, const Payment &payment)
{
    const qint64 billCustomer = RowValue::integer(bill, QStringLiteral("customer_id"));
    if (payment.allowWalkInInvoice && payment.customerId == 0 && billCustomer == 0)
        return;
    if (billCustomer < 1 || billCustomer != payment.customerId)
        throw StateError(QStringLiteral("This bill belongs to a different customer."));
}

// Checks that the bill can take this receipt and fills the plan for settleSalesBill. It must run
// before the insert, because receiptTotal would otherwise include the new receipt and lower the
// due by it.
void planSalesBill(Transaction &txn, const Payment &payment, ReceiptPlan &plan)
{
    const qint64 billId = plan.reference.documentId();
    const std::optional<Row> bill = documentRow(txn, plan.reference);
    if (!bill)
        throw StateError(QStringLiteral("Bill not found."));
    if (isCancelled(*bill, QStringLiteral("bill_status")))
        throw StateError(QStringLiteral("Cancelled bills cannot receive payments."));
    requireBillCustomer(*bill, payment);

    plan.document = *bill;
    plan.receipts = CustomerPaymentStore::receiptTotal(txn, billId);
    plan.uncovered = uncoveredAmount(recordedOnBill(*bill), plan.receipts);
    // The total comes from the return projection and not straight from grand_total, so the receipt
    // is limited to what is payable on the bill.
    plan.total = SaleBillReturnProjection::payableTotal(txn, billId, bill->value(QStringLiteral("grand_total")));
    // With 1000 payable, 200 uncovered and receipts of 300, the due is 500. A payment of 500
    // passes and one of 500.01 is refused.
    const double due = std::max(0.0, Money::roundPaise(plan.total - (plan.uncovered + plan.receipts)));
    if (!(due > 0.0))
        throw StateError(QStringLiteral("Selected bill has no outstanding balance."));
    // The small allowance, far below a paisa, only absorbs binary rounding, so that paying exactly
    // the due is not refused.
    if (payment.amount > due + 0.000001)
        throw StateError(
            QStringLiteral("Customer payment cannot be greater than bill due %1.").arg(MoneyText::screen(due)));
}

[[noreturn]] void refuseOverCounterDue(double due)
{
    throw StateError(
        QStringLiteral("Customer payment cannot be greater than E-Sevai bill due %1.").arg(MoneyText::screen(due)));
}

// Serves both side modules. E-Sevai bills are compared in whole hundredths and leave early;
// developer sales go on to the rupee comparison with a tolerance. There is no walk-in case here:
// the document must have a customer.
void planCounterBill(Transaction &txn, const Payment &payment, ReceiptPlan &plan)
{
    const DocumentTable table = documentTable(plan.reference.kind());
    const std::optional<Row> document = documentRow(txn, plan.reference);
    if (!document)
        throw StateError(QStringLiteral("E-Sevai bill not found."));
    if (isCancelled(*document, table.status))
        throw StateError(QStringLiteral("Cancelled E-Sevai bills cannot receive payments."));
    const qint64 documentCustomer = RowValue::integer(*document, QStringLiteral("customer_id"));
    if (documentCustomer < 1 || documentCustomer != payment.customerId)
        throw StateError(QStringLiteral("This E-Sevai bill belongs to a different customer."));

    plan.document = *document;
    // Receipts of side modules are stored under a negative reference that cannot meet a sales bill
    // id: the customer ledger builds it as -(id + 1000000000) for E-Sevai bills, so bill 5 is
    // -1000000005. That is why value() is used here and documentId() for the row.
    plan.receipts = CustomerPaymentStore::receiptTotal(txn, plan.reference.value());
    const double recorded = RowValue::real(*document, QStringLiteral("received_amount"));
    plan.total = RowValue::real(*document, table.total);
    if (plan.reference.kind() == Kind::EsavaiBill) {
        // Counter money is exact: the due and the receipt compare in whole
        // hundredths, so a fraction of a paisa is never accepted or lost.
        plan.receiptsHundredths = hundredths(plan.receipts);
        // With a total of 200.00, 150.00 recorded and receipts of 100.00, the uncovered part is
        // 5000 and the due is 20000 - 5000 - 10000 = 5000 hundredths.
        plan.uncoveredHundredths = std::max<qint64>(0, hundredths(recorded) - plan.receiptsHundredths);
        plan.totalHundredths = hundredths(plan.total);
        const qint64 due =
            std::max<qint64>(0, plan.totalHundredths - plan.uncoveredHundredths - plan.receiptsHundredths);
        if (due <= 0)
            throw StateError(QStringLiteral("Selected E-Sevai bill has no outstanding balance."));
        if (EsavaiMoney::scaled(payment.amount, 2) > due)
            refuseOverCounterDue(Money::fromPaise(due));
        return;
    }
    plan.uncovered = uncoveredAmount(recorded, plan.receipts);
    // For developer sales a remainder within the tolerance counts as settled, matching
    // paymentStatus, which calls such a balance PAID.
    const double due = std::max(0.0, Money::roundPaise(plan.total - (plan.uncovered + plan.receipts)));
    if (due <= Money::kTolerance)
        throw StateError(QStringLiteral("Selected E-Sevai bill has no outstanding balance."));
    if (payment.amount > due + Money::kTolerance)
        refuseOverCounterDue(due);
}

// Runs after the receipt row is in, yet works from the plan's earlier sum plus the new amount;
// asking receiptTotal again and adding the amount would count it twice. With 200 uncovered,
// receipts of 300 and a payment of 400, 900 is received, and 1000 payable leaves 100 and PARTIAL.
void settleSalesBill(Transaction &txn, const Payment &payment, const ReceiptPlan &plan)
{
    const double received = Money::roundPaise(plan.uncovered + plan.receipts + payment.amount);
    const double payable = SaleBillReturnProjection::payableTotal(txn, plan.reference.documentId(),
                                                                  plan.document.value(QStringLiteral("grand_total")));
    const double balance = std::max(0.0, Money::roundPaise(payable - received));
    // Writing the uncovered part back into both columns is what preserves it: the next receipt
    // finds 900 recorded against receipts of 700 and arrives at the same 200 again.
    txn.update(kBills,
               {{QStringLiteral("advance_paid"), received},
                {QStringLiteral("received_amount"), received},
                {QStringLiteral("balance_amount"), balance},
                {QStringLiteral("payment_status"), paymentStatus(balance, received)},
                {QStringLiteral("payment_date"), payment.paymentDate},
                {QStringLiteral("payment_mode"), payment.paymentMode}},
               QStringLiteral("id = ?"), {plan.reference.documentId()});
}

// Side-module tables may lag behind the columns used here; only the ones
// they have are written.
void updateCounterBill(Transaction &txn, const CustomerPaymentReference &reference, const QVariantMap &values)
{
    const QString table = documentTable(reference.kind()).table;
    const QVariantMap known = txn.knownColumnsOnly(table, values);
    // An update without columns would be no valid statement, so a table that has none of them is
    // left as it is.
    if (!known.isEmpty())
        txn.update(table, known, QStringLiteral("id = ?"), {reference.documentId()});
}

void settleCounterBill(Transaction &txn, const Payment &payment, const ReceiptPlan &plan)
{
    // The counterpart of settleSalesBill for the side modules; it sets the payment mode but no
    // payment date on the document.
    QVariantMap values{{QStringLiteral("payment_mode"), payment.paymentMode}};
    if (plan.reference.kind() == Kind::EsavaiBill) {
        const qint64 received =
            plan.uncoveredHundredths + plan.receiptsHundredths + EsavaiMoney::scaled(payment.amount, 2);
        const qint64 balance = std::max<qint64>(0, plan.totalHundredths - received);
        const double receivedRupees = Money::fromPaise(received);
        values.insert(QStringLiteral("received_amount"), receivedRupees);
        values.insert(QStringLiteral("balance_amount"), Money::fromPaise(balance));
        // Hundredths are whole numbers, so PAID needs a balance of exactly 0 and no tolerance as
        // in paymentStatus.
        values.insert(QStringLiteral("payment_status"), balance == 0 ? kPaid : received > 0 ? kPartial : kDue);
        // A XEROX bill holds its received money in cash_in as well, so the two columns are set to
        // the same amount together.
        if (RowValue::text(plan.document, QStringLiteral("bill_type")) == QLatin1String("XEROX"))
            values.insert(QStringLiteral("cash_in"), receivedRupees);
        values.insert(QStringLiteral("updated_at"), Timestamp::now());
    } else {
        const double received = Money::roundPaise(plan.uncovered + plan.receipts + payment.amount);
        const double balance = std::max(0.0, Money::roundPaise(plan.total - received));
        values.insert(QStringLiteral("received_amount"), received);
        values.insert(QStringLiteral("balance_amount"), balance);
        values.insert(QStringLiteral("payment_status"), paymentStatus(balance, received));
    }
    updateCounterBill(txn, plan.reference, values);
}

// The checks that need no database, in the order the sentences are given.
Payment checkedPayment(const Payment &given)
{
    Payment payment = given;
    // An E-Sevai amount is brought to whole hundredths before the test for zero, so the test and
    // everything after it see the amount that will be stored.
    if (CustomerPaymentReference(payment.billId).kind() == Kind::EsavaiBill)
        payment.amount = Money::fromPaise(EsavaiMoney::scaled(payment.amount, 2));
    // Refunds are stored as negative amounts, but they cannot enter through this class: zero,
    // negative and non-finite amounts are refused here.
    if (!std::isfinite(payment.amount) || !(payment.amount > 0.0))
        throw StateError(QStringLiteral("Customer payment amount must be greater than zero."));
    // "All Branches" is a filter, not a place that takes money, and a receipt stored under it
    // would belong to no single branch's account.
    const QString branch = payment.branch.trimmed();
    if (branch.isEmpty() || AllBranches::is(branch))
        throw StateError(QStringLiteral("Select the actual branch for this Customer Payment."));
    InputBounds::requireDate(payment.paymentDate, QStringLiteral("Customer payment date"));
    return payment;
}

// Expects a payment that has passed checkedPayment and does the rest inside the caller's
// transaction: plan, insert, settle. An exception in the plan leaves before anything is written.
// It neither settles the money ledger nor announces the change; its callers see to both.
qint64 insertChecked(Transaction &txn, const Payment &payment)
{
    ReceiptPlan plan;
    plan.reference = CustomerPaymentReference(payment.billId);
    switch (plan.reference.kind()) {
    case Kind::SalesBill:
        planSalesBill(txn, payment, plan);
        break;
    case Kind::EsavaiBill:
    case Kind::DeveloperSale:
        planCounterBill(txn, payment, plan);
        break;
    case Kind::OnAccount:
        break;
    }

    // A number is drawn only when the caller gave none, and only after the plan has accepted the
    // payment, so a refused one draws no number.
    const QString receiptNumber =
        payment.receiptNumber.isEmpty() ? DocumentNumbers::next(txn, DocumentSeries::receipt) : payment.receiptNumber;
    // Abort makes a conflict with a constraint fail the insert; an existing receipt is not
    // replaced. The stored bill_id comes from the reference, so it has the form receiptTotal
    // searches for.
    const qint64 id = txn.insert(kCustomerPayments,
                                 {{QStringLiteral("receipt_number"), receiptNumber},
                                  {QStringLiteral("customer_id"), payment.customerId},
                                  {QStringLiteral("bill_id"), plan.reference.storedValue()},
                                  {QStringLiteral("payment_date"), payment.paymentDate},
                                  {QStringLiteral("branch"), payment.branch},
                                  {QStringLiteral("financial_year"), payment.financialYear},
                                  {QStringLiteral("amount"), payment.amount},
                                  {QStringLiteral("payment_mode"), payment.paymentMode},
                                  {QStringLiteral("reference_number"), payment.referenceNumber},
                                  {QStringLiteral("notes"), payment.notes}},
                                 ConflictAlgorithm::Abort);

    // The document is updated only now that the row exists. An on-account receipt has no document,
    // so the row alone records the money.
    switch (plan.reference.kind()) {
    case Kind::SalesBill:
        settleSalesBill(txn, payment, plan);
        break;
    case Kind::EsavaiBill:
    case Kind::DeveloperSale:
        settleCounterBill(txn, payment, plan);
        break;
    case Kind::OnAccount:
        break;
    }
    return id;
}

// ---- deleting a receipt -------------------------------------------------

// Rows that settlements wrote are part of a cancellation or advance history.
bool isSettlementRow(const Row &receipt)
{
    // A negative amount is enough by itself. Otherwise the wording decides: one of the phrases in
    // the receipt number, reference or notes, in upper or lower case, marks the row and keeps it
    // from being deleted.
    if (RowValue::real(receipt, QStringLiteral("amount")) < 0.0)
        return true;
    const QString text = (RowValue::text(receipt, QStringLiteral("receipt_number")) + QLatin1Char(' ') +
                          RowValue::text(receipt, QStringLiteral("reference_number")) + QLatin1Char(' ') +
                          RowValue::text(receipt, QStringLiteral("notes")))
                             .toLower();
    return text.contains(QLatin1String("customer advance")) || text.contains(QLatin1String("customer refund")) ||
           text.contains(QLatin1String("cancelled invoice"));
}

// The latest receipt left on a document, by payment date then id.
std::optional<Row> latestReceipt(const SqlReader &db, qint64 billReference)
{
    // The higher id decides between receipts of the same payment date, so the receipt entered
    // later wins.
    return RowValue::first(db.rawQuery(QStringLiteral("SELECT payment_date, payment_mode FROM customer_payments "
                                                      "WHERE bill_id = ? ORDER BY payment_date DESC, id DESC LIMIT 1"),
                                       {billReference}));
}

// Must run after the receipt was removed, with the uncovered amount measured before. If 900 was
// recorded with receipts of 300 and 400, deleting the 400 leaves 300 + 200 uncovered = 500
// received; of 1000 payable, 500 is open again and the status is PARTIAL.
void recomputeSalesBill(Transaction &txn, const Row &bill, qint64 billId, double uncovered)
{
    const double received = Money::roundPaise(CustomerPaymentStore::receiptTotal(txn, billId) + uncovered);
    const double payable =
        SaleBillReturnProjection::payableTotal(txn, billId, bill.value(QStringLiteral("grand_total")));
    const double balance = std::max(0.0, Money::roundPaise(payable - received));
    // A cancelled bill keeps CANCELLED as its payment status, whatever the amounts say.
    QVariantMap values{{QStringLiteral("advance_paid"), received},
                       {QStringLiteral("received_amount"), received},
                       {QStringLiteral("balance_amount"), balance},
                       {QStringLiteral("payment_status"), isCancelled(bill, QStringLiteral("bill_status"))
                                                              ? kCancelled
                                                              : paymentStatus(balance, received)}};
    // The bill takes date and mode from the latest receipt left. Without one, the date is cleared
    // if no uncovered money remains; if some does, the old date stays, since the bill still holds
    // money received.
    if (const std::optional<Row> latest = latestReceipt(txn, billId)) {
        values.insert(QStringLiteral("payment_date"), latest->value(QStringLiteral("payment_date")));
        values.insert(QStringLiteral("payment_mode"), latest->value(QStringLiteral("payment_mode")));
    } else if (uncovered <= Money::kTolerance) {
        values.insert(QStringLiteral("payment_date"), QVariant());
    }
    txn.update(kBills, values, QStringLiteral("id = ?"), {billId});
}

// Works like recomputeSalesBill, but takes the total straight from the row without a return
// projection and leaves the payment date alone.
void recomputeCounterBill(Transaction &txn, const CustomerPaymentReference &reference, const Row &document,
                          double uncovered)
{
    const DocumentTable table = documentTable(reference.kind());
    const double received = Money::roundPaise(CustomerPaymentStore::receiptTotal(txn, reference.value()) + uncovered);
    const double balance = std::max(0.0, Money::roundPaise(RowValue::real(document, table.total) - received));
    QVariantMap values{{QStringLiteral("received_amount"), received},
                       {QStringLiteral("balance_amount"), balance},
                       {QStringLiteral("payment_status"),
                        isCancelled(document, table.status) ? kCancelled : paymentStatus(balance, received)}};
    if (const std::optional<Row> latest = latestReceipt(txn, reference.value()))
        values.insert(QStringLiteral("payment_mode"), latest->value(QStringLiteral("payment_mode")));
    if (reference.kind() == Kind::EsavaiBill)
        values.insert(QStringLiteral("updated_at"), Timestamp::now());
    updateCounterBill(txn, reference, values);
}

} // namespace

// Takes a sales bill's id or a side module's negative reference, whichever the receipts store. SUM
// over no rows is NULL, and COALESCE makes it 0.
double CustomerPaymentStore::receiptTotal(const SqlReader &db, qint64 billReference)
{
    return Lenient::toDouble(
        db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) AS total FROM customer_payments WHERE bill_id = ?"),
                  {billReference}));
}

// An unknown id gives an empty result. The bill is looked up only when the receipt names one, so
// an on-account receipt comes back without it.
CustomerPaymentStore::SavedReceipt CustomerPaymentStore::savedReceipt(qint64 paymentId)
{
    SavedReceipt saved;
    saved.payment = RowValue::first(
        m_database.rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE id = ?"), {paymentId}));
    if (!saved.payment)
        return saved;
    const qint64 customerId = RowValue::integer(*saved.payment, QStringLiteral("customer_id"));
    const QVariant billId = saved.payment->value(QStringLiteral("bill_id"));
    if (Lenient::isPresent(billId))
        saved.bill = CustomerStore(m_database).getCustomerBill(customerId, billId);
    saved.kept = PartyBalanceLedger::keptCustomer(m_database, customerId);
    return saved;
}

QString CustomerPaymentStore::generatePaymentReceiptNumber()
{
    return m_database.transaction([](Transaction &txn) { return generatePaymentReceiptNumber(txn); },
                                  Database::TransactionMode::Deferred);
}

// For callers already in a transaction, so that the number is drawn together with their own
// writes.
QString CustomerPaymentStore::generatePaymentReceiptNumber(Transaction &txn)
{
    return DocumentNumbers::next(txn, DocumentSeries::receipt);
}

// Joins the caller's transaction, so the change becomes final only with it. For that reason
// nothing is announced here: the caller does so after its transaction has ended, as
// recordInvoicePayment does.
qint64 CustomerPaymentStore::insertCustomerPayment(Transaction &txn, const Payment &payment)
{
    const auto id = insertChecked(txn, checkedPayment(payment));
    MoneyLedger(txn).settle();
    return id;
}

qint64 CustomerPaymentStore::insertCustomerPayment(const Payment &payment)
{
    return insert(payment, false);
}

qint64 CustomerPaymentStore::insertCustomerPaymentSyncedLater(const Payment &payment)
{
    return insert(payment, true);
}

qint64 CustomerPaymentStore::insert(const Payment &payment, bool syncLater)
{
    // Input that can be judged without the database is refused before a transaction is opened.
    const Payment checked = checkedPayment(payment);
    auto body = MoneyLedger::settledAfter([&](Transaction &txn) { return insertChecked(txn, checked); });
    const qint64 id = syncLater ? m_database.transactionSyncedLater(body) : m_database.transaction(body);
    // Comes after the transaction so that whoever listens reads the finished change; if the
    // transaction throws, this line is not reached.
    if (m_announcer)
        m_announcer->customerAccountChanged(checked.customerId);
    return id;
}

// Takes customer, branch and reference number from the bill, so the caller supplies only the mode
// and the amount. The usual limits still apply, since the payment goes through
// insertCustomerPayment.
qint64 CustomerPaymentStore::recordInvoicePayment(qint64 billId, const QString &paymentMode, double amount)
{
    // Set inside the transaction body and kept out here because the announcement needs it
    // afterwards.
    qint64 customerId = 0;
    const qint64 id = m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<Row> bill = documentRow(txn, CustomerPaymentReference(billId));
        if (!bill)
            throw StateError(QStringLiteral("Bill not found."));
        Payment payment;
        payment.billId = billId;
        payment.paymentDate = Timestamp::now();
        payment.customerId = RowValue::integer(*bill, QStringLiteral("customer_id"));
        payment.branch = RowValue::text(*bill, QStringLiteral("branch"));
        // The year follows the day of payment, not the bill: a bill from March paid in April
        // counts in the new financial year.
        payment.financialYear = PaymentSettlementStore::financialYearForSettlement(payment.paymentDate);
        payment.amount = amount;
        payment.paymentMode = paymentMode;
        payment.referenceNumber = RowValue::text(*bill, QStringLiteral("bill_number"));
        payment.notes = QStringLiteral("Invoice additional payment");
        // Lets a bill without a customer be paid, where the customer read from it is 0.
        payment.allowWalkInInvoice = true;
        customerId = payment.customerId;
        return insertCustomerPayment(txn, payment);
    }));
    if (m_announcer)
        m_announcer->customerAccountChanged(customerId);
    return id;
}

int CustomerPaymentStore::deleteCustomerPayment(qint64 paymentId)
{
    qint64 customerId = 0;
    const int deleted = m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<Row> receipt = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT id, receipt_number, reference_number, notes, amount, customer_id, "
                                        "bill_id FROM customer_payments WHERE id = ? LIMIT 1"),
                         {paymentId}));
        // An unknown receipt counts as 0 deleted and is not an error; nothing is announced then.
        if (!receipt)
            return 0;
        if (isSettlementRow(*receipt))
            throw StateError(QStringLiteral("Settlement-generated Customer Advance/Refund records cannot be deleted. "
                                            "Use the related cancellation/audit history instead."));
        customerId = RowValue::integer(*receipt, QStringLiteral("customer_id"));
        const CustomerPaymentReference reference =
            CustomerPaymentReference::fromValue(receipt->value(QStringLiteral("bill_id")));
        // Throws before anything is removed, so a sales bill that may not be edited keeps its
        // receipts.
        if (reference.kind() == Kind::SalesBill)
            SaleBillReturnProjection::assertSourceEditable(txn, reference.documentId());

        const std::optional<Row> document = documentRow(txn, reference);
        double uncovered = 0.0;
        if (document) {
            const double recorded = reference.kind() == Kind::SalesBill
                                        ? recordedOnBill(*document)
                                        : RowValue::real(*document, QStringLiteral("received_amount"));
            // Has to be measured while the receipt is still there. With 900 recorded and receipts
            // of 700, 200 is uncovered; measured after removing a receipt of 400 it would be 600,
            // and the bill would still show 900 received.
            uncovered = uncoveredAmount(recorded, CustomerPaymentStore::receiptTotal(txn, reference.value()));
        }

        const int count = txn.remove(kCustomerPayments, QStringLiteral("id = ?"), {paymentId});
        // For an on-account receipt, or one whose document is gone, removing the row is all there
        // is to do.
        if (count > 0 && document) {
            if (reference.kind() == Kind::SalesBill)
                recomputeSalesBill(txn, *document, reference.documentId(), uncovered);
            else
                recomputeCounterBill(txn, reference, *document, uncovered);
        }
        return count;
    }));
    if (deleted > 0 && m_announcer)
        m_announcer->customerAccountChanged(customerId);
    return deleted;
}

} // namespace erp
