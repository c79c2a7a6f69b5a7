#include "database/reports/report_account_store.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_journal_store.h"
#include "database/accounts/expense_store.h"
#include "database/reports/report_id_table.h"
#include "database/reports/report_row_reader.h"
#include "database/reports/report_sql.h"
#include "database/reports/report_store.h"
#include "database/returns/return_store.h"
#include "database/sqlite/column_reader.h"
#include "database/sqlite/recent_texts.h"
#include "database/sqlite/statement.h"
#include "models/customers/customer_receipt_view.h"
#include "models/reports/report_row_rules.h"
#include "utils/app_date.h"
#include "utils/money.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace erp {

namespace {

// Developer sales' receipts name their sale by this negative pseudo bill id.
constexpr qint64 kDeveloperSaleOffset = 2000000000;

const QString kDate = QStringLiteral("date");
const QString kType = QStringLiteral("type");
const QString kDirection = QStringLiteral("direction");
const QString kDescription = QStringLiteral("description");
const QString kMode = QStringLiteral("mode");
const QString kAmount = QStringLiteral("amount");
const QString kIn = QStringLiteral("IN");
const QString kOut = QStringLiteral("OUT");

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

class MovementList {
public:
    explicit MovementList(const ReportFilter &filter) : m_filter(filter), m_period(filter) {}

    ReportRowReader &period() { return m_period; }

    bool passes(const QVariant &branch, const QVariant &date)
    {
        return ReportFilterRules::branchMatches(m_filter, branch) && m_period.inPeriod(date);
    }

    void append(const QVariant &date, const QString &type, const QString &direction, const QVariant &description,
                const QVariant &mode, double amount)
    {
        m_rows.append(AccountMovement{date, type, direction, text(description), text(mode), amount});
    }

    // One source row: the period and branch tests, then a receipt or a
    // supplier payment with a negative amount turns into the refund it is.
    void add(const QVariant &branch, const QVariant &date, QString type, QString direction, double value,
             const QVariant &description, const QVariant &mode)
    {
        if (!passes(branch, date))
            return;
        if (value < 0.0 && type == QLatin1String("Customer Receipt")) {
            type = QStringLiteral("Customer Refund");
            direction = kOut;
        } else if (value < 0.0 && type == QLatin1String("Supplier Payment")) {
            type = QStringLiteral("Supplier Refund Received");
            direction = kIn;
        }
        append(date, type, direction, description, mode, std::abs(value));
    }
    void add(const QVariant &branch, const QVariant &date, const QString &type, const QString &direction,
             const QVariant &amount, const QVariant &description, const QVariant &mode)
    {
        add(branch, date, type, direction, ReportRowRules::n(amount), description, mode);
    }

    // Newest first; a date that does not read sorts as the oldest.
    AccountsReport finish()
    {
        static const qint64 oldest = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
        std::vector<std::pair<qint64, qsizetype>> order;
        order.reserve(static_cast<size_t>(m_rows.size()));
        QHash<QString, qint64> parsed;
        QString lastDate;
        qint64 lastKey = 0;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            const QVariant &value = m_rows[i].date;
            const QString date = text(value);
            // Each source lists runs of one date: most rows repeat the last.
            if (i == 0 || date != lastDate) {
                auto found = parsed.constFind(date);
                if (found == parsed.constEnd()) {
                    const std::optional<QDateTime> read = AppDate::parse(value);
                    found = parsed.insert(date, read ? read->toMSecsSinceEpoch() : oldest);
                }
                lastDate = date;
                lastKey = *found;
            }
            order.emplace_back(lastKey, i);
        }
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

        AccountsReport report;
        report.movements.reserve(m_rows.size());
        // Modes alternate from row to row but are few: each judged once.
        QHash<QString, bool> cashModes;
        QString lastMode;
        bool lastCash = ReportRowRules::cash(lastMode);
        for (const auto &[key, index] : order) {
            AccountMovement &row = m_rows[index];
            if (row.mode != lastMode) {
                lastMode = row.mode;
                auto found = cashModes.constFind(lastMode);
                if (found == cashModes.cend())
                    found = cashModes.insert(lastMode, ReportRowRules::cash(lastMode));
                lastCash = *found;
            }
            if (row.direction == kIn)
                (lastCash ? report.cashIn : report.digitalIn) += row.amount;
            else if (row.direction == kOut)
                (lastCash ? report.cashOut : report.digitalOut) += row.amount;
            report.movements.append(std::move(row));
        }
        m_rows.clear();
        return report;
    }

private:
    const ReportFilter &m_filter;
    ReportRowReader m_period;
    QList<AccountMovement> m_rows;
};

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

// A payment row of the period, to list once the statuses are known.
struct Payment {
    qint64 bill = 0;
    QVariant branch;
    QVariant date;
    double amount = 0.0;
    QVariant reference;
    QVariant mode;
};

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
    explicit PartyMoney(qint64 largestDocument) : statuses(largestDocument), paid(largestDocument) {}
    std::vector<Payment> payments;
    Statuses statuses;
    CustomerReceiptView::ReceiptSums paid;
    std::vector<HeldDocument> held;
};

qint64 largestId(const SqlReader &reader, const QString &table)
{
    return Lenient::toInt(reader.scalar(QStringLiteral("SELECT MAX(id) FROM %1").arg(table)));
}

// Customer money as the cash-flow view lists it (every receipt, then the
// money older bills show as received without one, then return refunds),
// read by column with the period tested on each row as it is read: the
// derived rows of a bill are made only when one of its dates or its
// payment history may fall in the period.
PartyMoney customerMoney(Transaction &txn, ReportRowReader &period)
{
    const qint64 largestBill = largestId(txn, QStringLiteral("bills"));
    PartyMoney money(largestBill);
    CustomerReceiptView::ReceiptSums receipted(largestBill);
    std::array<ColumnReader::SharedTexts, 3> shared;
    Statement receipts(
        txn, QStringLiteral("SELECT %1 FROM customer_payments")
                 .arg(ColumnReader::columnsOrNull(
                     txn, QStringLiteral("customer_payments"),
                     {QStringLiteral("bill_id"), QStringLiteral("amount"), QStringLiteral("payment_date"),
                      QStringLiteral("branch"), QStringLiteral("payment_mode"), QStringLiteral("reference_number")})));
    while (receipts.next()) {
        const double amount = ColumnReader::number(receipts, 1);
        const Statement::Cell stored = receipts.cell(0);
        qint64 bill = 0;
        if (stored.type == Statement::ColumnType::Integer) {
            bill = stored.integer;
            receipted.add(bill, amount);
        } else {
            const QVariant value = ColumnReader::value(receipts, 0);
            bill = ReportRowRules::id(value);
            receipted.add(Lenient::toInt(value), amount);
        }
        money.paid.add(bill, amount);
        if (period.inPeriod(receipts, 2))
            // Receipt times make most dates distinct: not worth sharing.
            money.payments.push_back({bill, shared[1].at(receipts, 3), ColumnReader::value(receipts, 2), amount,
                                      ColumnReader::value(receipts, 5), shared[2].at(receipts, 4)});
    }

    const CustomerReceiptView::HistoryByBill history = AccountCashFlowStore::receiptViewHistory(txn);

    std::vector<CustomerReceiptView::Bill> unexplained;
    std::array<ColumnReader::SharedTexts, 11> billTexts;
    Statement bills(txn, AccountCashFlowStore::receiptViewBillsSql(txn) + QStringLiteral(" ORDER BY id"));
    while (bills.next()) {
        const std::optional<qint64> storedId = bills.integer(0);
        const qint64 id = storedId ? *storedId : Lenient::toInt(ColumnReader::value(bills, 0));
        const qint64 reportId = storedId ? *storedId : ReportRowRules::id(ColumnReader::value(bills, 0));
        const bool active = period.active(bills, 3);
        money.statuses.set(reportId, active);
        // A derived receipt and a held amount fall on the payment date or the
        // bill date, or on a payment history date.
        if (id >= 1 && !period.inPeriod(bills, 8) && !period.inPeriod(bills, 10) && !history.contains(id))
            continue;
        const double received = std::max(ColumnReader::number(bills, 1), ColumnReader::number(bills, 2));
        if (received - receipted.value(id) > CustomerReceiptView::kEpsilon)
            unexplained.push_back(AccountCashFlowStore::receiptViewBill(bills, id, received, billTexts));
        if (active)
            money.held.push_back({reportId, billTexts[5].at(bills, 5),
                                  std::max(ReportRowReader::number(bills, 1), ReportRowReader::number(bills, 2)),
                                  billTexts[8].at(bills, 8), billTexts[10].at(bills, 10), ColumnReader::value(bills, 7),
                                  billTexts[9].at(bills, 9)});
    }
    CustomerReceiptView::derive(receipted, unexplained, history, [&money](CustomerCashFlowRow &&row) {
        const qint64 bill = ReportRowRules::id(row.billId);
        money.paid.add(bill, row.amount);
        money.payments.push_back({bill, row.branch, row.paymentDate, row.amount, row.referenceNumber, row.paymentMode});
    });
    for (const Row &refund : ReturnStore(txn).refundPayments(ReturnKind::sale)) {
        const CustomerCashFlowRow row = CustomerCashFlowRow::fromMap(refund);
        const qint64 bill = ReportRowRules::id(row.billId);
        money.paid.add(bill, row.amount);
        if (period.inPeriod(row.paymentDate))
            money.payments.push_back(
                {bill, row.branch, row.paymentDate, row.amount, row.referenceNumber, row.paymentMode});
    }
    return money;
}

// Supplier payments newest first, then refunds of purchase returns, and the
// purchases of the period.
PartyMoney supplierMoney(Transaction &txn, ReportRowReader &period)
{
    PartyMoney money(largestId(txn, QStringLiteral("purchase_bills")));
    std::array<ColumnReader::SharedTexts, 3> shared;
    Statement payments(
        txn, QStringLiteral("SELECT %1 FROM supplier_payments ORDER BY payment_date DESC, id DESC")
                 .arg(ColumnReader::columnsOrNull(
                     txn, QStringLiteral("supplier_payments"),
                     {QStringLiteral("purchase_bill_id"), QStringLiteral("amount"), QStringLiteral("payment_date"),
                      QStringLiteral("branch"), QStringLiteral("payment_mode"), QStringLiteral("reference_number")})));
    while (payments.next()) {
        const qint64 purchase = ReportRowReader::id(payments, 0);
        const double amount = ReportRowReader::number(payments, 1);
        money.paid.add(purchase, amount);
        if (period.inPeriod(payments, 2))
            money.payments.push_back({purchase, shared[1].at(payments, 3), shared[0].at(payments, 2), amount,
                                      ColumnReader::value(payments, 5), shared[2].at(payments, 4)});
    }
    for (const Row &refund : ReturnStore(txn).refundPayments(ReturnKind::purchase)) {
        const qint64 purchase = ReportRowRules::id(refund.value(QStringLiteral("purchase_bill_id")));
        const double amount = ReportRowRules::n(refund.value(QStringLiteral("amount")));
        money.paid.add(purchase, amount);
        const QVariant date = refund.value(QStringLiteral("payment_date"));
        if (period.inPeriod(date))
            money.payments.push_back({purchase, refund.value(QStringLiteral("branch")), date, amount,
                                      refund.value(QStringLiteral("reference_number")),
                                      refund.value(QStringLiteral("payment_mode"))});
    }

    std::array<ColumnReader::SharedTexts, 3> texts;
    Statement purchases(txn, QStringLiteral("SELECT id, bill_status, branch, paid_amount, purchase_date, "
                                            "purchase_number, payment_mode FROM purchase_bills ORDER BY id"));
    while (purchases.next()) {
        const qint64 id = ReportRowReader::id(purchases, 0);
        const bool active = period.active(purchases, 1);
        money.statuses.set(id, active);
        if (active && period.inPeriod(purchases, 4))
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

} // namespace

ReportAccountStore::ReportAccountStore(Database &database) : m_database(database)
{
    ReportSql::install(m_database);
}

AccountsReport ReportAccountStore::accounts(const ReportFilter &filter) const
{
    MovementList list(filter);
    const AccountCashFlowStore flows(m_database);

    // Both sides read at one point in time, so payments, bills and returns agree.
    auto [customers, suppliers] = m_database.transaction(
        [&list](Transaction &txn) {
            PartyMoney customer = customerMoney(txn, list.period());
            PartyMoney supplier = supplierMoney(txn, list.period());
            return std::make_pair(std::move(customer), std::move(supplier));
        },
        Database::TransactionMode::Deferred);
    const CustomerReceiptView::ReceiptSums &receivedByBill = customers.paid;

    for (const Payment &receipt : customers.payments) {
        if (customers.statuses.counts(receipt.bill))
            list.add(receipt.branch, receipt.date, QStringLiteral("Customer Receipt"), kIn, receipt.amount,
                     receipt.reference, receipt.mode);
    }
    for (const Payment &payment : suppliers.payments) {
        if (suppliers.statuses.counts(payment.bill))
            list.add(payment.branch, payment.date, QStringLiteral("Supplier Payment"), kOut, payment.amount,
                     payment.reference, payment.mode);
    }

    // Ordinary, E-Sevai counter and site-fund expenses of the period.
    const Rows expenses =
        ExpenseStore(m_database)
            .getExpensesPage(-1, 0, [&filter](const ExpenseStore::Columns &columns, QVariantList &arguments) {
                const ReportClause where =
                    ReportStore::periodRows(filter, columns.status, columns.branch, columns.date);
                arguments += where.args;
                return where.sql;
            });
    for (const Row &expense : expenses)
        list.add(expense.value(QStringLiteral("branch")), expense.value(QStringLiteral("expense_date")),
                 QStringLiteral("Expense"), kOut, expense.value(QStringLiteral("amount")),
                 expense.value(QStringLiteral("description")), expense.value(QStringLiteral("payment_mode")));

    const Rows loans = flows.getLoanPaymentsForAccounts();
    for (const bool received : {false, true}) {
        for (const Row &loan : loans) {
            if ((upper(loan.value(QStringLiteral("entry_kind"))) == QLatin1String("DISBURSEMENT")) != received)
                continue;
            list.add(loan.value(QStringLiteral("branch")), loan.value(QStringLiteral("payment_date")),
                     received ? QStringLiteral("Loan Received") : QStringLiteral("Loan Payment"), received ? kIn : kOut,
                     loan.value(QStringLiteral("total_amount")), loan.value(QStringLiteral("loan_name")),
                     loan.value(QStringLiteral("payment_mode")));
        }
    }

    Rows counter;
    if (m_database.tableExists(QStringLiteral("esavai_bills"))) {
        const ReportClause where = ReportStore::periodRows(filter, QStringLiteral("bill_status"),
                                                           QStringLiteral("branch"), QStringLiteral("bill_date"));
        counter = m_database.rawQuery(QStringLiteral("SELECT customer_id, bill_date, received_amount, bill_number, "
                                                     "payment_mode, cash_use, branch FROM esavai_bills WHERE %1")
                                          .arg(where.sql),
                                      where.args);
    }
    for (const Row &bill : counter) {
        if (ReportRowRules::id(bill.value(QStringLiteral("customer_id"))) < 1 &&
            ReportRowRules::n(bill.value(QStringLiteral("received_amount"))) > 0.01)
            list.add(bill.value(QStringLiteral("branch")), bill.value(QStringLiteral("bill_date")),
                     QStringLiteral("E-Sevai Walk-in Receipt"), kIn, bill.value(QStringLiteral("received_amount")),
                     bill.value(QStringLiteral("bill_number")), bill.value(QStringLiteral("payment_mode")));
    }

    // What a developer sale received beyond the receipts that name it.
    if (m_database.tableExists(QStringLiteral("developer_sales")) &&
        ReportFilterRules::branchMatches(filter, filter.firstActiveBranch)) {
        const ReportClause date = ReportSql::date(filter, QStringLiteral("sale_date"));
        const Rows sales = m_database.rawQuery(
            QStringLiteral("SELECT id, sale_date, received_amount, sale_number, payment_mode FROM developer_sales "
                           "WHERE %1 AND %2")
                .arg(ReportSql::active(QStringLiteral("sale_status")), date.sql),
            date.args);
        for (const Row &sale : sales) {
            const qint64 pseudoBill = -(ReportRowRules::id(sale.value(QStringLiteral("id"))) + kDeveloperSaleOffset);
            const double left = std::max(0.0, ReportRowRules::n(sale.value(QStringLiteral("received_amount"))) -
                                                  receivedByBill.value(pseudoBill));
            if (left > 0.01)
                list.add(filter.firstActiveBranch, sale.value(QStringLiteral("sale_date")),
                         QStringLiteral("Developer Sale Receipt"), kIn, left, sale.value(QStringLiteral("sale_number")),
                         sale.value(QStringLiteral("payment_mode")));
        }
    }

    for (const Row &bill : counter) {
        const double cashUse = ReportRowRules::n(bill.value(QStringLiteral("cash_use")));
        if (cashUse > 0.01)
            list.append(bill.value(QStringLiteral("bill_date")), QStringLiteral("E-Sevai Bank Cash Use"), kOut,
                        bill.value(QStringLiteral("bill_number")), QStringLiteral("Bank"), cashUse);
    }

    if (m_database.tableExists(QStringLiteral("staff_advances"))) {
        for (const Row &advance :
             m_database.rawQuery(QStringLiteral("SELECT advance_status, advance_date, amount, staff_name, "
                                                "payment_mode, branch FROM staff_advances"))) {
            if (upper(advance.value(QStringLiteral("advance_status"))) != QLatin1String("CANCELLED"))
                list.add(advance.value(QStringLiteral("branch")), advance.value(QStringLiteral("advance_date")),
                         QStringLiteral("Salary Advance"), kOut, advance.value(QStringLiteral("amount")),
                         advance.value(QStringLiteral("staff_name")), advance.value(QStringLiteral("payment_mode")));
        }
    }
    // A salary without a status has not been paid.
    if (m_database.tableExists(QStringLiteral("staff_payrolls"))) {
        for (const Row &payroll :
             m_database.rawQuery(QStringLiteral("SELECT payroll_status, paid_date, net_salary, staff_name, "
                                                "payment_mode, branch FROM staff_payrolls"))) {
            if (upper(payroll.value(QStringLiteral("payroll_status"))) == QLatin1String("PAID"))
                list.add(payroll.value(QStringLiteral("branch")), payroll.value(QStringLiteral("paid_date")),
                         QStringLiteral("Staff Salary"), kOut, payroll.value(QStringLiteral("net_salary")),
                         payroll.value(QStringLiteral("staff_name")), payroll.value(QStringLiteral("payment_mode")));
        }
    }
    if (m_database.tableExists(QStringLiteral("staff_site_funds"))) {
        const Rows funds = m_database.rawQuery(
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

    // Money older bills and purchase bills hold without payment rows.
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
    for (const HeldDocument &purchase : suppliers.held) {
        if (!ReportFilterRules::branchMatches(filter, purchase.branch))
            continue;
        const double left = purchase.held - suppliers.paid.value(purchase.id);
        if (left <= 0.01)
            continue;
        list.append(purchase.date, QStringLiteral("Supplier Payment (Legacy)"), kOut, purchase.number,
                    purchase.mode.isNull() ? QStringLiteral("Cash") : text(purchase.mode), left);
    }

    if (m_database.tableExists(QStringLiteral("account_journal"))) {
        // A movement keeps its entry's date and branch: only the entries
        // that pass are made movements (each reads its time).
        Rows entries;
        for (const Row &entry : m_database.rawQuery(QStringLiteral("SELECT * FROM account_journal"))) {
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
    return list.finish();
}

} // namespace erp
