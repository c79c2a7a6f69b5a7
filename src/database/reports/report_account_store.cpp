#include "database/reports/report_account_store.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_journal_store.h"
#include "database/accounts/expense_store.h"
#include "database/reports/report_sql.h"
#include "database/reports/report_store.h"
#include "models/reports/report_row_rules.h"
#include "utils/app_date.h"

#include <QHash>

#include <algorithm>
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
    explicit MovementList(const ReportFilter &filter) : m_filter(filter) {}

    bool passes(const QVariant &branch, const QVariant &date)
    {
        if (!ReportFilterRules::branchMatches(m_filter, branch))
            return false;
        // Half a million receipts share a few thousand date texts.
        if (date.typeId() != QMetaType::QString)
            return ReportFilterRules::dateMatches(m_filter, date);
        const QString text = date.toString();
        auto found = m_dates.constFind(text);
        if (found == m_dates.constEnd())
            found = m_dates.insert(text, ReportFilterRules::dateMatches(m_filter, date));
        return *found;
    }

    void append(const QVariant &date, const QString &type, const QString &direction, const QVariant &description,
                const QVariant &mode, double amount)
    {
        m_rows.append(Row{{kDate, date},
                          {kType, type},
                          {kDirection, direction},
                          {kDescription, text(description)},
                          {kMode, text(mode)},
                          {kAmount, amount}});
    }

    // One source row: the period and branch tests, then a receipt or a
    // supplier payment with a negative amount turns into the refund it is.
    void add(const QVariant &branch, const QVariant &date, QString type, QString direction, const QVariant &amount,
             const QVariant &description, const QVariant &mode)
    {
        if (!passes(branch, date))
            return;
        const double value = ReportRowRules::n(amount);
        if (value < 0.0 && type == QLatin1String("Customer Receipt")) {
            type = QStringLiteral("Customer Refund");
            direction = kOut;
        } else if (value < 0.0 && type == QLatin1String("Supplier Payment")) {
            type = QStringLiteral("Supplier Refund Received");
            direction = kIn;
        }
        append(date, type, direction, description, mode, std::abs(value));
    }

    // Newest first; a date that does not read sorts as the oldest.
    AccountsReport finish()
    {
        static const qint64 oldest = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
        std::vector<std::pair<qint64, qsizetype>> order;
        order.reserve(static_cast<size_t>(m_rows.size()));
        QHash<QString, qint64> parsed;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            const QString date = text(m_rows[i].value(kDate));
            auto found = parsed.constFind(date);
            if (found == parsed.constEnd()) {
                const std::optional<QDateTime> read = AppDate::parse(m_rows[i].value(kDate));
                found = parsed.insert(date, read ? read->toMSecsSinceEpoch() : oldest);
            }
            order.emplace_back(*found, i);
        }
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

        AccountsReport report;
        report.movements.reserve(m_rows.size());
        for (const auto &[key, index] : order) {
            const Row &row = m_rows[index];
            const QString direction = row.value(kDirection).toString();
            const double amount = ReportRowRules::n(row.value(kAmount));
            const bool cash = ReportRowRules::cash(row.value(kMode));
            if (direction == kIn)
                (cash ? report.cashIn : report.digitalIn) += amount;
            else if (direction == kOut)
                (cash ? report.cashOut : report.digitalOut) += amount;
            report.movements.append(row);
        }
        return report;
    }

private:
    const ReportFilter &m_filter;
    QHash<QString, bool> m_dates;
    Rows m_rows;
};

QString upper(const QVariant &value)
{
    return text(value).toUpper();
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

    // Bills and purchase bills by id, and what their payment rows add up to.
    QHash<qint64, QVariant> billStatus;
    const Rows bills = m_database.rawQuery(
        QStringLiteral("SELECT id, bill_status, branch, advance_paid, received_amount, payment_date, bill_date, "
                       "bill_number, payment_mode FROM bills ORDER BY id"));
    for (const Row &bill : bills)
        billStatus.insert(ReportRowRules::id(bill.value(QStringLiteral("id"))),
                          bill.value(QStringLiteral("bill_status")));
    const std::vector<CustomerCashFlowRow> receipts = flows.getCustomerCashFlowPayments();
    QHash<qint64, double> receivedByBill;
    for (const CustomerCashFlowRow &receipt : receipts)
        receivedByBill[ReportRowRules::id(receipt.billId)] += receipt.amount;

    QHash<qint64, QVariant> purchaseStatus;
    const Rows purchases = m_database.rawQuery(
        QStringLiteral("SELECT id, bill_status, branch, paid_amount, purchase_date, purchase_number, payment_mode "
                       "FROM purchase_bills ORDER BY id"));
    for (const Row &purchase : purchases)
        purchaseStatus.insert(ReportRowRules::id(purchase.value(QStringLiteral("id"))),
                              purchase.value(QStringLiteral("bill_status")));
    const Rows supplierPayments = flows.getSupplierCashFlowPayments();
    QHash<qint64, double> paidByPurchase;
    for (const Row &payment : supplierPayments)
        paidByPurchase[ReportRowRules::id(payment.value(QStringLiteral("purchase_bill_id")))] +=
            ReportRowRules::n(payment.value(QStringLiteral("amount")));

    const auto counts = [](const QHash<qint64, QVariant> &statuses, qint64 id) {
        const auto found = statuses.constFind(id);
        return ReportRowRules::customerPaymentCounts(
            id, found == statuses.constEnd() ? std::nullopt : std::optional<QVariant>(*found));
    };

    for (const CustomerCashFlowRow &receipt : receipts) {
        if (counts(billStatus, ReportRowRules::id(receipt.billId)))
            list.add(receipt.branch, receipt.paymentDate, QStringLiteral("Customer Receipt"), kIn, receipt.amount,
                     receipt.referenceNumber, receipt.paymentMode);
    }
    for (const Row &payment : supplierPayments) {
        if (counts(purchaseStatus, ReportRowRules::id(payment.value(QStringLiteral("purchase_bill_id")))))
            list.add(payment.value(QStringLiteral("branch")), payment.value(QStringLiteral("payment_date")),
                     QStringLiteral("Supplier Payment"), kOut, payment.value(QStringLiteral("amount")),
                     payment.value(QStringLiteral("reference_number")), payment.value(QStringLiteral("payment_mode")));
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
    for (const Row &bill : bills) {
        if (!ReportRowRules::active(bill.value(QStringLiteral("bill_status"))) ||
            !ReportFilterRules::branchMatches(filter, bill.value(QStringLiteral("branch"))))
            continue;
        const double held = std::max(ReportRowRules::n(bill.value(QStringLiteral("advance_paid"))),
                                     ReportRowRules::n(bill.value(QStringLiteral("received_amount"))));
        const double left = held - receivedByBill.value(ReportRowRules::id(bill.value(QStringLiteral("id"))));
        if (left <= 0.01)
            continue;
        const QVariant paidOn = bill.value(QStringLiteral("payment_date"));
        const QVariant date = AppDate::parse(paidOn) ? paidOn : bill.value(QStringLiteral("bill_date"));
        if (!ReportFilterRules::dateMatches(filter, date))
            continue;
        const QVariant mode = bill.value(QStringLiteral("payment_mode"));
        list.append(date, QStringLiteral("Customer Receipt (Legacy)"), kIn, bill.value(QStringLiteral("bill_number")),
                    mode.isNull() ? QStringLiteral("Cash") : text(mode), left);
    }
    for (const Row &purchase : purchases) {
        if (!ReportRowRules::active(purchase.value(QStringLiteral("bill_status"))) ||
            !ReportFilterRules::branchMatches(filter, purchase.value(QStringLiteral("branch"))))
            continue;
        const double left = ReportRowRules::n(purchase.value(QStringLiteral("paid_amount"))) -
                            paidByPurchase.value(ReportRowRules::id(purchase.value(QStringLiteral("id"))));
        const QVariant date = purchase.value(QStringLiteral("purchase_date"));
        if (left <= 0.01 || !ReportFilterRules::dateMatches(filter, date))
            continue;
        const QVariant mode = purchase.value(QStringLiteral("payment_mode"));
        list.append(date, QStringLiteral("Supplier Payment (Legacy)"), kOut,
                    purchase.value(QStringLiteral("purchase_number")),
                    mode.isNull() ? QStringLiteral("Cash") : text(mode), left);
    }

    if (m_database.tableExists(QStringLiteral("account_journal"))) {
        for (const Row &movement :
             AccountJournalStore::movements(m_database.rawQuery(QStringLiteral("SELECT * FROM account_journal")))) {
            if (list.passes(movement.value(QStringLiteral("branch")), movement.value(kDate)))
                list.append(movement.value(kDate), text(movement.value(kType)), text(movement.value(kDirection)),
                            movement.value(kDescription), movement.value(kMode),
                            ReportRowRules::n(movement.value(kAmount)));
        }
    }
    return list.finish();
}

} // namespace erp
