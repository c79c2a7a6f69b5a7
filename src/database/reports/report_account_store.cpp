#include "database/reports/report_account_store.h"

#include "database/reports/account_movement_list.h"

#include "database/reports/account_customer_receipts.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_journal_store.h"
#include "database/accounts/expense_store.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_bill_read.h"
#include "database/reports/report_id_table.h"
#include "database/reports/report_row_reader.h"
#include "database/reports/report_sql.h"
#include "database/reports/report_store.h"
#include "database/returns/return_store.h"
#include "database/sqlite/column_reader.h"
#include "database/sqlite/read_pool.h"
#include "database/sqlite/recent_texts.h"
#include "database/sqlite/snapshot_parts.h"
#include "database/sqlite/statement.h"
#include "models/customers/customer_receipt_view.h"
#include "models/reports/report_row_rules.h"
#include "utils/app_date.h"
#include "utils/money.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace erp {

namespace {

// Developer sales' receipts name their sale by this negative pseudo bill id.
constexpr qint64 kDeveloperSaleOffset = 2000000000;
// A purchase's money beyond its payment rows shows above this.
constexpr double kShownRest = 0.01;

const QString kDate = QStringLiteral("date");
const QString kType = QStringLiteral("type");
const QString kDirection = QStringLiteral("direction");
const QString kDescription = QStringLiteral("description");
const QString kMode = QStringLiteral("mode");
const QString kAmount = QStringLiteral("amount");
const QString &kIn = AccountMovementList::kIn;
const QString &kOut = AccountMovementList::kOut;

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

QString upper(const QVariant &value)
{
    return text(value).toUpper();
}

// Whether each stored bill (or purchase) id is active; ids of the file's
// range in a plain array, any other in a hash.
class Statuses {
public:
    explicit Statuses(qint64 largest)
    {
        if (largest > 0 && largest < (qint64(1) << 26))
            m_byId.assign(std::size_t(largest) + 1, kMissing);
    }
    void set(qint64 id, bool active)
    {
        if (id > 0 && id < qint64(m_byId.size()))
            m_byId[std::size_t(id)] = active ? kActive : kCancelled;
        else
            m_other.insert(id, active);
    }
    // A payment counts when it names no bill, or one that exists and is active.
    bool counts(qint64 id) const
    {
        if (id < 1)
            return true;
        if (id < qint64(m_byId.size()))
            return m_byId[std::size_t(id)] == kActive;
        return m_other.value(id, false);
    }

private:
    static constexpr char kMissing = 0;
    static constexpr char kActive = 1;
    static constexpr char kCancelled = 2;
    std::vector<char> m_byId;
    QHash<qint64, bool> m_other;
};

using Payment = AccountCustomerReceipts::Payment;

// A bill or purchase of the period that may hold money without payment rows.
struct HeldDocument {
    qint64 id = 0;
    QVariant branch;
    double held = 0.0;
    QVariant paymentDate;
    QVariant date;
    QVariant number;
    QVariant mode;
};

// The money a customer or supplier side moved: its payment rows of the
// period (stored ones, then derived ones, then return refunds), what every
// payment row of any date adds up to per document, document statuses, and
// the period's documents that may hold money beyond their payment rows.
struct PartyMoney {
    explicit PartyMoney(qint64 largestDocument = 0) : statuses(largestDocument), paid(largestDocument) {}
    // The customer side's stored receipts, each part with its own texts,
    // listed before `payments`.
    std::vector<AccountCustomerReceipts::Read> receipts;
    std::vector<Payment> payments;
    // The payments' dates and references.
    ReportStoredCells texts;
    Statuses statuses;
    CustomerReceiptView::ReceiptSums paid;
    std::vector<HeldDocument> held;
};

// The pseudo bill a developer sale's receipts name.
qint64 developerBill(const Row &sale)
{
    return -(ReportRowRules::id(sale.value(QStringLiteral("id"))) + kDeveloperSaleOffset);
}

qint64 largestId(const SqlReader &reader, const QString &table)
{
    return Lenient::toInt(reader.scalar(QStringLiteral("SELECT MAX(id) FROM %1").arg(table)));
}

// The customer side as read: receipts in stored order (in spans), then the
// payment history, the sale return refunds and, from the bills, their
// statuses and the few bills whose money shows beyond their receipts.
struct CustomerSources {
    qint64 largestBill = 0;
    // Whether receipts are summed only for the bills that need it (the kept
    // bill figures answer the rest), and whether only the period's receipts
    // are read.
    bool summedApart = false;
    bool periodOnly = false;
    std::vector<AccountCustomerReceipts::Read> receipts;
    // Bills beyond the file's (developer sales) whose receipt sums are read.
    std::vector<qint64> alsoSummed;
    CustomerReceiptView::HistoryByBill history;
    Rows refunds;
    // The receipts summed per bill in stored order, by the view's id rule and
    // by the report's; the report's sums take the derived rows and refunds later.
    CustomerReceiptView::ReceiptSums receipted;
    CustomerReceiptView::ReceiptSums paid;
    std::vector<std::pair<qint64, bool>> statuses;
    // Or, before those, every kept bill's status by the range they fill.
    std::optional<AccountCustomerReceipts::KeptBills> keptBills;
    // Bills whose recorded receipt exceeds their receipt rows, with what
    // they show as received (the view's rule explains the rest).
    std::vector<CustomerReceiptView::Bill> unexplained;
    // Active bills whose money may exceed every payment row naming them.
    std::vector<HeldDocument> held;
};

// Whether the kept per-bill figures (the bills' stored money columns and
// report status, settled in every writer's transaction) can stand in for
// the bills table itself.
bool keptBillsUsable(const SqlReader &reader)
{
    return ReportBillFigures::kept(reader) &&
           reader.rawQuery(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(ReportBillFigures::kPending)).isEmpty();
}

// Every kept bill's status: a range of ids without gaps by its few inactive
// ones, else from the kept figures' index (a period's receipts bring theirs).
void readKeptStatuses(const SqlReader &reader, CustomerSources &money)
{
    if (money.periodOnly)
        return;
    money.keptBills = AccountCustomerReceipts::KeptBills::of(reader);
    if (money.keptBills->whole)
        return;
    money.keptBills.reset();
    Statement statuses(reader, QStringLiteral("SELECT id, active FROM %1").arg(ReportBillFigures::kTable));
    while (statuses.next())
        money.statuses.emplace_back(statuses.integer(0).value_or(0), statuses.integer(1).value_or(1) != 0);
}

// In id order, the kept bills that may hold money beyond their receipts:
// those the kept receipt totals name (by an index of their own), and those
// the odd receipts and the refunds touch, which those totals do not follow.
std::vector<qint64> keptCandidates(const SqlReader &reader, const CustomerSources &money)
{
    std::vector<qint64> candidates;
    Statement beyond(reader, QStringLiteral("SELECT id FROM %1 WHERE %2")
                                 .arg(ReportBillFigures::kTable, ReportBillFigures::kBeyondReceipts));
    while (beyond.next())
        candidates.push_back(beyond.integer(0).value_or(0));
    for (const AccountCustomerReceipts::Read &part : money.receipts)
        candidates.insert(candidates.end(), part.oddBills.begin(), part.oddBills.end());
    for (const Row &refund : money.refunds)
        candidates.push_back(ReportRowRules::id(CustomerCashFlowRow::fromMap(refund).billId));
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return candidates;
}

// Summed in stored order, as one scan of the receipts sums them.
void sumReceipts(CustomerSources &money, const std::vector<AccountCustomerReceipts::Amount> &amounts)
{
    for (const AccountCustomerReceipts::Amount &receipt : amounts) {
        money.receipted.add(receipt.viewBill, receipt.amount);
        money.paid.add(receipt.reportBill, receipt.amount);
    }
}

// Only these bills' (and those beyond the file's) receipt sums are asked
// for, with the parts' odd receipts, whose statuses join the others.
void sumCandidatesApart(const SqlReader &reader, CustomerSources &money, const std::vector<qint64> &candidates)
{
    std::vector<qint64> summed = candidates;
    summed.insert(summed.end(), money.alsoSummed.begin(), money.alsoSummed.end());
    std::vector<AccountCustomerReceipts::Amount> odd;
    for (const AccountCustomerReceipts::Read &part : money.receipts) {
        odd.insert(odd.end(), part.amounts.begin(), part.amounts.end());
        money.statuses.insert(money.statuses.end(), part.statuses.begin(), part.statuses.end());
    }
    sumReceipts(money, AccountCustomerReceipts::ofBills(reader, summed, odd));
}

// The statuses of every bill, then the bills whose money may show beyond
// their receipts: of those that pass the period (a payment or bill date in
// it, or a payment history), the ones the view's rule must explain and the
// active ones holding more than their receipts and refunds. Runs after the
// receipt parts, whose sums it completes first.
void customerBills(const SqlReader &reader, ReportRowReader &period, CustomerSources &money)
{
    money.largestBill = largestId(reader, QStringLiteral("bills"));
    money.history = AccountCashFlowStore::receiptViewHistory(reader);
    money.refunds = ReturnStore(reader).refundPayments(ReturnKind::sale);
    money.receipted = CustomerReceiptView::ReceiptSums(money.largestBill);
    money.paid = CustomerReceiptView::ReceiptSums(money.largestBill);
    // A bill the view's rule leaves alone ends with its receipts and then
    // its refunds, added in that order.
    CustomerReceiptView::ReceiptSums settled;
    const auto settle = [&money, &settled] {
        settled = money.paid;
        for (const Row &refund : money.refunds) {
            const CustomerCashFlowRow row = CustomerCashFlowRow::fromMap(refund);
            settled.add(ReportRowRules::id(row.billId), row.amount);
        }
    };
    if (!money.summedApart) {
        for (const AccountCustomerReceipts::Read &part : money.receipts)
            sumReceipts(money, part.amounts);
        settle();
    }

    const bool kept = keptBillsUsable(reader);
    // Read whole only for the bills that need it: by id after the kept
    // figures' scan, else from the same scan of the bills.
    const QString wholeSql = AccountCashFlowStore::receiptViewBillsSql(reader);
    // The row's columns: the kept figures hold the status as read already.
    const int paidOn = kept ? 4 : 8;
    const int billedOn = kept ? 5 : 10;
    std::array<ColumnReader::SharedTexts, 11> billTexts;
    const auto consider = [&](const Statement &row) {
        const std::optional<qint64> storedId = row.integer(0);
        const qint64 id = storedId ? *storedId : Lenient::toInt(ColumnReader::value(row, 0));
        const qint64 reportId = storedId ? *storedId : ReportRowRules::id(ColumnReader::value(row, 0));
        const bool active = kept ? row.integer(3).value_or(1) != 0 : period.active(row, 3);
        if (!kept)
            money.statuses.emplace_back(reportId, active);
        const double received = std::max(ColumnReader::number(row, 1), ColumnReader::number(row, 2));
        const double held = std::max(ReportRowReader::number(row, 1), ReportRowReader::number(row, 2));
        const bool unexplained = received - money.receipted.value(id) > CustomerReceiptView::kEpsilon;
        // An unexplained bill is read whole anyway; a small margin keeps a
        // bill whose rest lies at the shown limit.
        const bool mayHold = active && (unexplained || held - settled.value(reportId) > 0.009);
        if (!unexplained && !mayHold)
            return;
        // A derived receipt and a held amount fall on the payment date or the
        // bill date, or on a payment history date: tested only for the few
        // bills whose money shows beyond their receipts.
        if (id >= 1 && !period.inPeriod(row, paidOn) && !period.inPeriod(row, billedOn) && !money.history.contains(id))
            return;
        std::optional<Statement> byId;
        if (kept) {
            byId.emplace(reader, wholeSql + QStringLiteral(" WHERE id = ?"));
            byId->bind(1, id);
            if (!byId->next())
                return;
        }
        const Statement &whole = kept ? *byId : row;
        if (unexplained)
            money.unexplained.push_back(AccountCashFlowStore::receiptViewBill(whole, id, received, billTexts));
        if (mayHold)
            money.held.push_back({reportId, billTexts[5].at(whole, 5), held, billTexts[8].at(whole, 8),
                                  billTexts[10].at(whole, 10), ColumnReader::value(whole, 7),
                                  billTexts[9].at(whole, 9)});
    };
    if (!kept) {
        Statement scan(reader, wholeSql + QStringLiteral(" ORDER BY id"));
        while (scan.next())
            consider(scan);
        return;
    }
    readKeptStatuses(reader, money);
    const std::vector<qint64> candidates = keptCandidates(reader, money);
    if (money.summedApart) {
        sumCandidatesApart(reader, money, candidates);
        settle();
    }
    for (const qint64 id : candidates) {
        Statement bill(reader, QStringLiteral("SELECT id, advance_paid, received_amount, active, payment_date, "
                                              "bill_date FROM %1 WHERE id = ?")
                                   .arg(ReportBillFigures::kTable));
        bill.bind(1, id);
        if (!bill.next())
            continue;
        if (money.periodOnly)
            money.statuses.emplace_back(bill.integer(0).value_or(0), bill.integer(3).value_or(1) != 0);
        consider(bill);
    }
}

// Customer money as the cash-flow view lists it (every receipt, then the
// money older bills show as received without one, then return refunds),
// read by column with the period tested on each row as it is read.
PartyMoney customerMoney(CustomerSources &&sources, ReportRowReader &period)
{
    PartyMoney money(sources.largestBill);
    money.paid = std::move(sources.paid);
    if (const std::optional<AccountCustomerReceipts::KeptBills> &kept = sources.keptBills) {
        for (qint64 id = kept->first; id <= kept->last; ++id)
            money.statuses.set(id, true);
        for (const qint64 id : kept->inactive)
            money.statuses.set(id, false);
    }
    for (const auto &[id, active] : sources.statuses)
        money.statuses.set(id, active);
    // The stored receipts stay in the parts that read them.
    money.receipts = std::move(sources.receipts);
    money.payments.reserve(sources.unexplained.size() + std::size_t(sources.refunds.size()));
    money.held = std::move(sources.held);
    CustomerReceiptView::derive(
        sources.receipted, sources.unexplained, sources.history, [&money](CustomerCashFlowRow &&row) {
            const qint64 bill = ReportRowRules::id(row.billId);
            money.paid.add(bill, row.amount);
            money.payments.push_back({bill, row.branch, money.texts.add(row.paymentDate), row.amount,
                                      money.texts.add(row.referenceNumber), row.paymentMode});
        });
    for (const Row &refund : sources.refunds) {
        const CustomerCashFlowRow row = CustomerCashFlowRow::fromMap(refund);
        const qint64 bill = ReportRowRules::id(row.billId);
        money.paid.add(bill, row.amount);
        if (period.inPeriod(row.paymentDate))
            money.payments.push_back({bill, row.branch, money.texts.add(row.paymentDate), row.amount,
                                      money.texts.add(row.referenceNumber), row.paymentMode});
    }
    return money;
}

// Supplier payments newest first, then refunds of purchase returns, and the
// purchases of the period.
PartyMoney supplierMoney(const SqlReader &reader, ReportRowReader &period)
{
    PartyMoney money(largestId(reader, QStringLiteral("purchase_bills")));
    std::array<ColumnReader::SharedTexts, 3> shared;
    Statement payments(reader, QStringLiteral("SELECT %1 FROM supplier_payments ORDER BY payment_date DESC, id DESC")
                                   .arg(ColumnReader::columnsOrNull(
                                       reader, QStringLiteral("supplier_payments"),
                                       {QStringLiteral("purchase_bill_id"), QStringLiteral("amount"),
                                        QStringLiteral("payment_date"), QStringLiteral("branch"),
                                        QStringLiteral("payment_mode"), QStringLiteral("reference_number")})));
    while (payments.next()) {
        const qint64 purchase = ReportRowReader::id(payments, 0);
        const double amount = ReportRowReader::number(payments, 1);
        money.paid.add(purchase, amount);
        if (period.inPeriod(payments, 2))
            money.payments.push_back({purchase, shared[1].at(payments, 3),
                                      ReportBillRead::cellOf(money.texts, payments, 2), amount,
                                      ReportBillRead::cellOf(money.texts, payments, 5), shared[2].at(payments, 4)});
    }
    for (const Row &refund : ReturnStore(reader).refundPayments(ReturnKind::purchase)) {
        const qint64 purchase = ReportRowRules::id(refund.value(QStringLiteral("purchase_bill_id")));
        const double amount = ReportRowRules::n(refund.value(QStringLiteral("amount")));
        money.paid.add(purchase, amount);
        const QVariant date = refund.value(QStringLiteral("payment_date"));
        if (period.inPeriod(date))
            money.payments.push_back({purchase, refund.value(QStringLiteral("branch")), money.texts.add(date), amount,
                                      money.texts.add(refund.value(QStringLiteral("reference_number"))),
                                      refund.value(QStringLiteral("payment_mode"))});
    }

    std::array<ColumnReader::SharedTexts, 3> texts;
    Statement purchases(reader, QStringLiteral("SELECT id, bill_status, branch, paid_amount, purchase_date, "
                                               "purchase_number, payment_mode FROM purchase_bills ORDER BY id"));
    while (purchases.next()) {
        const qint64 id = ReportRowReader::id(purchases, 0);
        const bool active = period.active(purchases, 1);
        money.statuses.set(id, active);
        // Every payment row is summed already: only a purchase holding more
        // than they pay shows.
        if (active && period.inPeriod(purchases, 4) &&
            ReportRowReader::number(purchases, 3) - money.paid.value(id) > kShownRest)
            money.held.push_back({id,
                                  texts[0].at(purchases, 2),
                                  ReportRowReader::number(purchases, 3),
                                  {},
                                  texts[1].at(purchases, 4),
                                  ColumnReader::value(purchases, 5),
                                  texts[2].at(purchases, 6)});
    }
    return money;
}

// What the movements are made of: the customer side as read, to be joined
// here, and the lists of movements of the other sources, each made in order
// by the part that read it.
// The lists of one read share their day offsets.
struct AccountSources {
    explicit AccountSources(const ReportFilter &filter)
        : suppliers(filter), supplierLegacy(filter, suppliers), expenses(filter, suppliers), loans(filter, suppliers),
          counterReceipts(filter, suppliers), counterAndStaff(filter, suppliers), journal(filter, suppliers)
    {}

    CustomerSources customers;
    AccountMovementList suppliers;
    AccountMovementList supplierLegacy;
    AccountMovementList expenses;
    AccountMovementList loans;
    AccountMovementList counterReceipts;
    AccountMovementList counterAndStaff;
    AccountMovementList journal;
    // Developer sales name customer receipts: listed once those are summed.
    Rows developerSales;
};

// Supplier payments of active (or no) purchases, and the money the period's
// purchase bills hold without payment rows.
void listSuppliers(const SqlReader &db, const ReportFilter &filter, AccountSources &sources)
{
    AccountMovementList &list = sources.suppliers;
    const PartyMoney suppliers = supplierMoney(db, list.period());
    for (const Payment &payment : suppliers.payments) {
        // Each found in the period as it was read.
        if (suppliers.statuses.counts(payment.bill))
            list.addOfPeriod(payment.branch, suppliers.texts, payment.date, QStringLiteral("Supplier Payment"), kOut,
                             payment.amount, payment.reference, payment.mode);
    }
    for (const HeldDocument &purchase : suppliers.held) {
        if (!ReportFilterRules::branchMatches(filter, purchase.branch))
            continue;
        const double left = purchase.held - suppliers.paid.value(purchase.id);
        if (left <= kShownRest)
            continue;
        sources.supplierLegacy.append(purchase.date, QStringLiteral("Supplier Payment (Legacy)"), kOut, purchase.number,
                                      purchase.mode.isNull() ? QStringLiteral("Cash") : text(purchase.mode), left);
    }
}

// Ordinary, E-Sevai counter and site-fund expenses; the counter's walk-in
// receipts and bank cash use; staff advances, salaries and site funds.
void listExpensesAndStaff(Database &db, const ReportFilter &filter, AccountSources &sources)
{
    {
        const QString type = QStringLiteral("Expense");
        std::array<ColumnReader::SharedTexts, 2> shared;
        ExpenseStore(db).eachMovement(
            [&filter](const ExpenseStore::Columns &columns, QVariantList &arguments) {
                const ReportClause where =
                    ReportStore::periodRows(filter, columns.status, columns.branch, columns.date);
                arguments += where.args;
                return where.sql;
            },
            [&](const Statement &expense) {
                sources.expenses.add(shared[0].at(expense, 0), ColumnReader::value(expense, 1), type, kOut,
                                     ReportRowReader::number(expense, 2), ColumnReader::value(expense, 3),
                                     shared[1].at(expense, 4));
            });
    }

    // The counter's bills of the period, read by column.
    struct CounterBill {
        bool walkIn = false;
        double received = 0.0;
        double cashUse = 0.0;
        QVariant date;
        QVariant number;
        QVariant mode;
        QVariant branch;
    };
    std::vector<CounterBill> counter;
    if (db.tableExists(QStringLiteral("esavai_bills"))) {
        const ReportClause where = ReportStore::periodRows(filter, QStringLiteral("bill_status"),
                                                           QStringLiteral("branch"), QStringLiteral("bill_date"));
        Statement bills(db, QStringLiteral("SELECT customer_id, bill_date, received_amount, bill_number, "
                                           "payment_mode, cash_use, branch FROM esavai_bills WHERE %1")
                                .arg(where.sql));
        for (int i = 0; i < where.args.size(); ++i)
            bills.bind(i + 1, where.args.at(i));
        std::array<ColumnReader::SharedTexts, 2> shared;
        while (bills.next())
            counter.push_back({ReportRowReader::id(bills, 0) < 1, ReportRowReader::number(bills, 2),
                               ReportRowReader::number(bills, 5), ColumnReader::value(bills, 1),
                               ColumnReader::value(bills, 3), shared[0].at(bills, 4), shared[1].at(bills, 6)});
    }
    for (const CounterBill &bill : counter) {
        if (bill.walkIn && bill.received > 0.01)
            sources.counterReceipts.add(bill.branch, bill.date, QStringLiteral("E-Sevai Walk-in Receipt"), kIn,
                                        bill.received, bill.number, bill.mode);
    }

    AccountMovementList &list = sources.counterAndStaff;
    for (const CounterBill &bill : counter) {
        if (bill.cashUse > 0.01)
            list.append(bill.date, QStringLiteral("E-Sevai Bank Cash Use"), kOut, bill.number, QStringLiteral("Bank"),
                        bill.cashUse);
    }
    if (db.tableExists(QStringLiteral("staff_advances"))) {
        for (const Row &advance : db.rawQuery(QStringLiteral("SELECT advance_status, advance_date, amount, staff_name, "
                                                             "payment_mode, branch FROM staff_advances"))) {
            if (upper(advance.value(QStringLiteral("advance_status"))) != QLatin1String("CANCELLED"))
                list.add(advance.value(QStringLiteral("branch")), advance.value(QStringLiteral("advance_date")),
                         QStringLiteral("Salary Advance"), kOut, advance.value(QStringLiteral("amount")),
                         advance.value(QStringLiteral("staff_name")), advance.value(QStringLiteral("payment_mode")));
        }
    }
    // A salary without a status has not been paid.
    if (db.tableExists(QStringLiteral("staff_payrolls"))) {
        for (const Row &payroll :
             db.rawQuery(QStringLiteral("SELECT payroll_status, paid_date, net_salary, staff_name, "
                                        "payment_mode, branch FROM staff_payrolls"))) {
            if (upper(payroll.value(QStringLiteral("payroll_status"))) == QLatin1String("PAID"))
                list.add(payroll.value(QStringLiteral("branch")), payroll.value(QStringLiteral("paid_date")),
                         QStringLiteral("Staff Salary"), kOut, payroll.value(QStringLiteral("net_salary")),
                         payroll.value(QStringLiteral("staff_name")), payroll.value(QStringLiteral("payment_mode")));
        }
    }
    if (db.tableExists(QStringLiteral("staff_site_funds"))) {
        const Rows funds = db.rawQuery(
            QStringLiteral("SELECT fund_status, issue_date, amount, payment_mode, returned_amount, return_date, "
                           "return_payment_mode, staff_name, branch FROM staff_site_funds"));
        for (const Row &fund : funds) {
            if (upper(fund.value(QStringLiteral("fund_status"))) != QLatin1String("CANCELLED"))
                list.add(fund.value(QStringLiteral("branch")), fund.value(QStringLiteral("issue_date")),
                         QStringLiteral("Site Fund Issued"), QStringLiteral("TRANSFER OUT"),
                         fund.value(QStringLiteral("amount")), fund.value(QStringLiteral("staff_name")),
                         fund.value(QStringLiteral("payment_mode")));
        }
        for (const Row &fund : funds) {
            if (upper(fund.value(QStringLiteral("fund_status"))) == QLatin1String("SETTLED") &&
                ReportRowRules::n(fund.value(QStringLiteral("returned_amount"))) > 0.01)
                list.add(fund.value(QStringLiteral("branch")), fund.value(QStringLiteral("return_date")),
                         QStringLiteral("Site Fund Returned"), QStringLiteral("TRANSFER IN"),
                         fund.value(QStringLiteral("returned_amount")), fund.value(QStringLiteral("staff_name")),
                         fund.value(QStringLiteral("return_payment_mode")));
        }
    }
}

// Loan payments, then loans received; the cash and bank journal.
void listLoansAndJournal(Database &db, AccountSources &sources)
{
    // The loan entries newest first, by the columns listed only.
    struct Loan {
        bool received = false;
        QVariant branch;
        QVariant date;
        QVariant amount;
        QVariant name;
        QVariant mode;
    };
    std::vector<Loan> loans;
    Statement loanRows(db, QStringLiteral("SELECT entry_kind, branch, payment_date, total_amount, loan_name, "
                                          "payment_mode FROM (%1) ORDER BY payment_date DESC, id DESC")
                               .arg(AccountCashFlowStore::loanEntriesSql()));
    std::array<ColumnReader::SharedTexts, 3> shared;
    while (loanRows.next())
        loans.push_back({upper(ColumnReader::value(loanRows, 0)) == QLatin1String("DISBURSEMENT"),
                         shared[0].at(loanRows, 1), ColumnReader::value(loanRows, 2), ColumnReader::value(loanRows, 3),
                         shared[1].at(loanRows, 4), shared[2].at(loanRows, 5)});
    for (const bool received : {false, true}) {
        for (const Loan &loan : loans) {
            if (loan.received == received)
                sources.loans.add(loan.branch, loan.date,
                                  received ? QStringLiteral("Loan Received") : QStringLiteral("Loan Payment"),
                                  received ? kIn : kOut, loan.amount, loan.name, loan.mode);
        }
    }
    if (!db.tableExists(QStringLiteral("account_journal")))
        return;
    // A movement keeps its entry's date and branch: only the entries that
    // pass are made movements (each reads its time).
    AccountMovementList &list = sources.journal;
    Rows entries;
    for (const Row &entry : db.rawQuery(QStringLiteral("SELECT * FROM account_journal"))) {
        if (list.passes(entry.value(QStringLiteral("branch")), entry.value(QStringLiteral("entry_date"))))
            entries.append(entry);
    }
    for (const Row &movement : AccountJournalStore::movements(entries)) {
        if (list.passes(movement.value(QStringLiteral("branch")), movement.value(kDate)))
            list.append(movement.value(kDate), text(movement.value(kType)), text(movement.value(kDirection)),
                        movement.value(kDescription), movement.value(kMode),
                        ReportRowRules::n(movement.value(kAmount)));
    }
}

// The developer sales of the period, whose receipts the customer side sums.
Rows developerSales(const SqlReader &db, const ReportFilter &filter)
{
    if (!db.tableExists(QStringLiteral("developer_sales")) ||
        !ReportFilterRules::branchMatches(filter, filter.firstActiveBranch))
        return {};
    const ReportClause date = ReportSql::date(filter, QStringLiteral("sale_date"));
    return db.rawQuery(QStringLiteral("SELECT id, sale_date, received_amount, sale_number, payment_mode FROM "
                                      "developer_sales WHERE %1 AND %2")
                           .arg(ReportSql::active(QStringLiteral("sale_status")), date.sql),
                       date.args);
}

// The reads of `sources`, each testing the period with a reader of its own:
// the customer side (its receipts, the largest read, in spans split at
// `receiptRowids`, then its bills) and the other sources, two sets that
// may run side by side. The other sources are taken one at a time by
// whichever set is free first: the customer side's after its own parts.
struct SourceParts {
    std::vector<SnapshotParts::Part> customers;
    std::vector<SnapshotParts::Part> others;
};

SourceParts sourceParts(const ReportFilter &filter, qint64 receiptRowids, AccountSources &sources)
{
    SourceParts sets;
    constexpr int kSpans = 3;
    CustomerSources &customers = sources.customers;
    std::vector<SnapshotParts::Part> &parts = sets.customers;
    // Whether the kept bill figures answer every bill but a few (bill ids
    // are those of the file's range), and then whether the period's receipts do.
    parts.push_back([&filter, &customers](Database &db) {
        customers.summedApart =
            keptBillsUsable(db) &&
            db.rawQuery(QStringLiteral("SELECT 1 FROM %1 WHERE id < 1 LIMIT 1").arg(ReportBillFigures::kTable))
                .isEmpty();
        customers.periodOnly =
            customers.summedApart && ReportFilterRules::dayRange(filter) &&
            db.columnSet(QStringLiteral("customer_payments")).contains(QStringLiteral("payment_date"));
        customers.receipts.resize(customers.periodOnly ? 1 : kSpans);
    });
    const std::vector<AccountCustomerReceipts::Span> receiptSpans =
        AccountCustomerReceipts::Span::of(receiptRowids, kSpans);
    for (std::size_t i = 0; i < receiptSpans.size(); ++i) {
        parts.push_back([&filter, &customers, i, span = receiptSpans[i], receiptRowids](Database &db) {
            ReportRowReader period(filter);
            if (!customers.periodOnly)
                customers.receipts[i] =
                    AccountCustomerReceipts::span(db, period, span, receiptRowids, !customers.summedApart);
            else if (i == 0)
                customers.receipts[i] = AccountCustomerReceipts::period(db, period, filter);
        });
    }
    // After the receipts and developer sales: the bills' part sums them first.
    parts.push_back([&filter, &sources](Database &db) {
        sources.developerSales = developerSales(db, filter);
        ReportRowReader period(filter);
        for (const Row &sale : sources.developerSales)
            sources.customers.alsoSummed.push_back(developerBill(sale));
        customerBills(db, period, sources.customers);
    });
    // The longest first.
    const auto others = std::make_shared<const std::vector<SnapshotParts::Part>>(std::vector<SnapshotParts::Part>{
        [&filter, &sources](Database &db) { listSuppliers(db, filter, sources); },
        [&filter, &sources](Database &db) { listExpensesAndStaff(db, filter, sources); },
        [&sources](Database &db) { listLoansAndJournal(db, sources); }});
    const auto taken = std::make_shared<std::atomic<std::size_t>>(0);
    const auto takeOthers = [others, taken](Database &db) {
        for (std::size_t next = (*taken)++; next < others->size(); next = (*taken)++)
            (*others)[next](db);
    };
    parts.push_back(takeOthers);
    sets.others.push_back(takeOthers);
    return sets;
}

// Every source read at one point in time, so payments, bills and returns
// agree: at once on connections of their own when the file stayed the same
// meanwhile, else one after another on `database`.
std::unique_ptr<AccountSources> readSources(Database &database, const ReportFilter &filter, bool atOnce)
{
    // Where the spans part; any bounds give the same rows.
    const qint64 receiptRowids =
        Lenient::toInt(database.scalar(QStringLiteral("SELECT MAX(rowid) FROM customer_payments")));
    const SnapshotParts parts(database, [](Database &own) { ReportSql::install(own); });
    if (atOnce && parts.available()) {
        try {
            auto sources = std::make_unique<AccountSources>(filter);
            // On the file's read pool the customer side and the rest, about
            // as long, are read on its two connections at once.
            if (ReadPool::onPoolThread()) {
                const std::shared_ptr<ReadPool> pool = ReadPool::shared(database.path());
                if (pool->threadCount() > 1) {
                    SourceParts sets = sourceParts(filter, receiptRowids, *sources);
                    if (parts.runBeside(*pool, sets.customers, sets.others))
                        return sources;
                    sources = std::make_unique<AccountSources>(filter);
                }
            }
            // On one connection the customer side takes every other source too.
            if (parts.run(sourceParts(filter, receiptRowids, *sources).customers))
                return sources;
        } catch (const std::exception &) {
        }
    }
    auto sources = std::make_unique<AccountSources>(filter);
    SnapshotParts::runOn(database, sourceParts(filter, receiptRowids, *sources).customers);
    return sources;
}

} // namespace

ReportAccountStore::ReportAccountStore(Database &database) : m_database(database)
{
    ReportSql::install(m_database);
}

AccountsReport ReportAccountStore::accounts(const ReportFilter &filter, Read how) const
{
    const std::unique_ptr<AccountSources> sources = readSources(m_database, filter, how == Read::AtOnce);
    AccountMovementList list(filter, sources->suppliers);
    PartyMoney customers = customerMoney(std::move(sources->customers), list.period());
    const CustomerReceiptView::ReceiptSums &receivedByBill = customers.paid;
    std::size_t receipts = customers.payments.size();
    for (const AccountCustomerReceipts::Read &part : customers.receipts)
        receipts += part.payments.size();
    list.reserve(qsizetype(receipts + customers.held.size()) + sources->suppliers.size() + sources->expenses.size() +
                 sources->loans.size() + sources->counterReceipts.size() + sources->developerSales.size() +
                 sources->counterAndStaff.size() + sources->supplierLegacy.size() + sources->journal.size());

    // The stored receipts were found in the period as they were read; the
    // derived ones were not.
    const auto listReceipts = [&list, &customers](const std::vector<Payment> &payments, const ReportStoredCells &texts,
                                                  bool ofPeriod) {
        const QString type = QStringLiteral("Customer Receipt");
        for (const Payment &receipt : payments) {
            if (!customers.statuses.counts(receipt.bill))
                continue;
            if (ofPeriod)
                list.addOfPeriod(receipt.branch, texts, receipt.date, type, kIn, receipt.amount, receipt.reference,
                                 receipt.mode);
            else
                list.add(receipt.branch, texts, receipt.date, type, kIn, receipt.amount, receipt.reference,
                         receipt.mode);
        }
    };
    for (AccountCustomerReceipts::Read &part : customers.receipts) {
        listReceipts(part.payments, part.texts, true);
        part = {};
    }
    listReceipts(customers.payments, customers.texts, false);
    list.take(std::move(sources->suppliers));
    list.take(std::move(sources->expenses));
    list.take(std::move(sources->loans));
    list.take(std::move(sources->counterReceipts));
    // What a developer sale received beyond the receipts that name it.
    for (const Row &sale : sources->developerSales) {
        const double left = std::max(0.0, ReportRowRules::n(sale.value(QStringLiteral("received_amount"))) -
                                              receivedByBill.value(developerBill(sale)));
        if (left > 0.01)
            list.add(filter.firstActiveBranch, sale.value(QStringLiteral("sale_date")),
                     QStringLiteral("Developer Sale Receipt"), kIn, left, sale.value(QStringLiteral("sale_number")),
                     sale.value(QStringLiteral("payment_mode")));
    }
    list.take(std::move(sources->counterAndStaff));

    // Money older bills hold without payment rows.
    for (const HeldDocument &bill : customers.held) {
        if (!ReportFilterRules::branchMatches(filter, bill.branch))
            continue;
        const double left = bill.held - receivedByBill.value(bill.id);
        if (left <= 0.01)
            continue;
        const QVariant date = AppDate::parse(bill.paymentDate) ? bill.paymentDate : bill.date;
        if (!list.period().inPeriod(date))
            continue;
        list.append(date, QStringLiteral("Customer Receipt (Legacy)"), kIn, bill.number,
                    bill.mode.isNull() ? QStringLiteral("Cash") : text(bill.mode), left);
    }
    list.take(std::move(sources->supplierLegacy));
    list.take(std::move(sources->journal));
    return list.finish();
}

} // namespace erp
