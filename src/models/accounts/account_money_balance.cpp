#include "models/accounts/account_money_balance.h"

#include "utils/all_branches.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace erp {

namespace {

using RowTest = std::function<bool(const QVariantMap &)>;

QString trimmedUpper(const QVariantMap &row, const QString &key)
{
    return RowValue::trimmedText(row, key).toUpper();
}

bool isCashMode(const QString &mode)
{
    // Read for every money record twice: plain ASCII is compared in place,
    // anything else is lower-cased as before.
    const QStringView text = QStringView(mode).trimmed();
    if (text.size() != 4)
        return false;
    static constexpr char16_t kCash[] = u"cash";
    for (qsizetype i = 0; i < 4; ++i) {
        char16_t c = text[i].unicode();
        if (c > 0x7f)
            return text.toString().toLower() == QLatin1String("cash");
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
        if (c != kCash[i])
            return false;
    }
    return true;
}

// Amounts are taken in whole paise, each record on its own, before they are
// added, so that thousands of records do not drift off the balance.
qint64 paiseOf(const QVariantMap &row, const QString &key)
{
    return Money::toPaise(RowValue::real(row, key));
}

// What the balance reads of a customer payment, from a map or a read row.
struct PaymentFields {
    bool hasBranch;
    QString branch;
    QString mode;
    qint64 paise;
    bool hasBill;
    qint64 billId;
};

PaymentFields fieldsOf(const QVariantMap &row)
{
    const QString billId = QStringLiteral("bill_id");
    return {RowValue::isPresent(row, QStringLiteral("branch")),
            RowValue::text(row, QStringLiteral("branch")),
            RowValue::text(row, QStringLiteral("payment_mode")),
            paiseOf(row, QStringLiteral("amount")),
            RowValue::isPresent(row, billId),
            RowValue::integer(row, billId)};
}

QString textOf(const QVariant &value)
{
    return Lenient::isPresent(value) ? value.toString() : QString();
}

PaymentFields fieldsOf(const CustomerCashFlowRow &row)
{
    return {Lenient::isPresent(row.branch), textOf(row.branch),
            textOf(row.paymentMode),        Money::toPaise(row.amount),
            Lenient::isPresent(row.billId), Lenient::toInt(row.billId)};
}

// Paise of the two pools, summed side by side so each list is read once.
struct Split {
    qint64 cash = 0;
    qint64 digital = 0;
    Split &operator+=(const Split &other)
    {
        cash += other.cash;
        digital += other.digital;
        return *this;
    }
    Split &operator-=(const Split &other)
    {
        cash -= other.cash;
        digital -= other.digital;
        return *this;
    }
};

class Ledger {
public:
    explicit Ledger(const QString &branch) : m_branch(branch), m_allBranches(AllBranches::is(branch)) {}

    bool branchMatches(const QVariantMap &row) const
    {
        if (m_allBranches)
            return true;
        return RowValue::isPresent(row, QStringLiteral("branch")) &&
               RowValue::text(row, QStringLiteral("branch")) == m_branch;
    }

    // Every customer payment, each in the pool its mode names.
    template <typename Payments> Split payments(const Payments &rows) const
    {
        Split sum;
        for (const auto &row : rows) {
            const PaymentFields fields = fieldsOf(row);
            if (!m_allBranches && (!fields.hasBranch || fields.branch != m_branch))
                continue;
            (isCashMode(fields.mode) ? sum.cash : sum.digital) += fields.paise;
        }
        return sum;
    }

    // Sums in paise of the amount field over the rows that pass the term and
    // branch tests, into the pool their mode names.
    Split term(const QList<QVariantMap> &rows, const RowTest &test, const QString &amountKey,
               const QString &modeKey = QStringLiteral("payment_mode")) const
    {
        Split sum;
        for (const QVariantMap &row : rows) {
            if (!test(row) || !branchMatches(row))
                continue;
            (isCashMode(RowValue::text(row, modeKey)) ? sum.cash : sum.digital) += paiseOf(row, amountKey);
        }
        return sum;
    }

    // Journal rows keep each pool's signed change in its own column, already
    // in paise: cash_cents moves cash, bank_cents moves digital money.
    Split journal(const QList<QVariantMap> &rows) const
    {
        Split sum;
        for (const QVariantMap &row : rows) {
            if (!branchMatches(row))
                continue;
            sum.cash += RowValue::integer(row, QStringLiteral("cash_cents"));
            sum.digital += RowValue::integer(row, QStringLiteral("bank_cents"));
        }
        return sum;
    }

private:
    QString m_branch;
    bool m_allBranches;
};

RowTest notCancelled(const QString &statusKey)
{
    return [statusKey](const QVariantMap &row) { return trimmedUpper(row, statusKey) != QLatin1String("CANCELLED"); };
}

template <typename Payments>
Split balances(const QString &branch, const QList<QVariantMap> &staffAdvances, const Payments &customerPayments,
               const QList<QVariantMap> &developerSales, const QList<QVariantMap> &counterBills,
               const QList<QVariantMap> &expenses, const QList<QVariantMap> &siteFunds,
               const QList<QVariantMap> &journal, const QList<QVariantMap> &loanEntries,
               const QVariantMap &openingBalances, const QList<QVariantMap> &staffPayrolls,
               const QList<QVariantMap> &supplierPayments, const QList<QVariantMap> &esavaiExpenses,
               const QHash<qint64, qint64> &receiptsByBill)
{
    const Ledger p(branch);
    const QString amount = QStringLiteral("amount");
    const QString paymentMode = QStringLiteral("payment_mode");
    Split balance{paiseOf(openingBalances, QStringLiteral("cash")),
                  paiseOf(openingBalances, QStringLiteral("digital"))};

    balance += p.payments(customerPayments);
    // Payments made out of a site fund were counted when the fund was issued.
    balance -= p.term(
        supplierPayments,
        [&paymentMode](const QVariantMap &row) {
            return RowValue::trimmedText(row, paymentMode).toLower() != QLatin1String("site fund");
        },
        amount);
    balance -= p.term(
        expenses,
        [](const QVariantMap &row) {
            return trimmedUpper(row, QStringLiteral("expense_status")) != QLatin1String("CANCELLED") &&
                   RowValue::text(row, QStringLiteral("source_module")) != QLatin1String("Site Fund");
        },
        amount);
    balance -= p.term(staffAdvances, notCancelled(QStringLiteral("advance_status")), amount);
    balance -= p.term(
        staffPayrolls,
        [](const QVariantMap &row) {
            return RowValue::text(row, QStringLiteral("payroll_status")).toUpper() == QLatin1String("PAID");
        },
        QStringLiteral("net_salary"));
    balance -= p.term(siteFunds, notCancelled(QStringLiteral("fund_status")), amount);
    balance += p.term(
        siteFunds,
        [](const QVariantMap &row) {
            return RowValue::text(row, QStringLiteral("fund_status")).toUpper() == QLatin1String("SETTLED") &&
                   RowValue::real(row, QStringLiteral("returned_amount")) > 0.01;
        },
        QStringLiteral("returned_amount"), QStringLiteral("return_payment_mode"));
    auto isDisbursement = [](const QVariantMap &row) {
        return RowValue::text(row, QStringLiteral("entry_kind")).toUpper() == QLatin1String("DISBURSEMENT");
    };
    const QString loanAmount = QStringLiteral("total_amount");
    balance += p.term(loanEntries, isDisbursement, loanAmount);
    balance -= p.term(
        loanEntries, [&isDisbursement](const QVariantMap &row) { return !isDisbursement(row); }, loanAmount);

    balance += p.journal(journal);

    // Counter bills with a customer are paid through customer receipts
    // (pseudo bill id -(id + 1000000000)), already counted above.
    const QString billStatus = QStringLiteral("bill_status");
    balance += p.term(
        counterBills,
        [&billStatus](const QVariantMap &row) {
            return trimmedUpper(row, billStatus) != QLatin1String("CANCELLED") &&
                   RowValue::integer(row, QStringLiteral("customer_id")) <= 0;
        },
        QStringLiteral("received_amount"));

    // A developer sale adds only what was received at the sale itself; later
    // receipts carry the pseudo bill id -(id + 2000000000) and are customer payments.
    const QString saleStatus = QStringLiteral("sale_status");
    const QString receivedAmount = QStringLiteral("received_amount");
    const QString id = QStringLiteral("id");
    for (const QVariantMap &sale : developerSales) {
        if (trimmedUpper(sale, saleStatus) == QLatin1String("CANCELLED") || !p.branchMatches(sale))
            continue;
        const qint64 pseudoBillId = -(RowValue::integer(sale, id) + 2000000000LL);
        const qint64 laterReceipts = receiptsByBill.value(pseudoBillId, 0);
        (isCashMode(RowValue::text(sale, paymentMode)) ? balance.cash : balance.digital) +=
            std::max<qint64>(0, paiseOf(sale, receivedAmount) - laterReceipts);
    }

    balance -= p.term(esavaiExpenses, notCancelled(QStringLiteral("expense_status")), amount);

    // Bank cash the counter pays out for a bill leaves the bank whatever the
    // bill's own payment mode.
    for (const QVariantMap &bill : counterBills) {
        if (trimmedUpper(bill, billStatus) != QLatin1String("CANCELLED") && p.branchMatches(bill))
            balance.digital -= paiseOf(bill, QStringLiteral("cash_use"));
    }
    return balance;
}

// Paise received per bill id over every customer payment (any branch, any
// mode), for the bill ids that developer sales can carry. Grouped once, so
// each sale looks its receipts up instead of scanning them all.
template <typename Payments>
QHash<qint64, qint64> developerReceiptsByBill(const QList<QVariantMap> &developerSales,
                                              const Payments &customerPayments)
{
    QHash<qint64, qint64> byBill;
    if (developerSales.isEmpty())
        return byBill;
    for (const auto &payment : customerPayments) {
        const PaymentFields fields = fieldsOf(payment);
        if (fields.hasBill && fields.billId < 0)
            byBill[fields.billId] += fields.paise;
    }
    return byBill;
}

template <typename Payments>
AccountMoneyBalance::Result
balanceOf(const QList<QVariantMap> &staffAdvances, const QString &branch, const Payments &customerPayments,
          const QList<QVariantMap> &developerSales, const QList<QVariantMap> &counterBills,
          const QList<QVariantMap> &expenses, const QList<QVariantMap> &siteFunds, const QList<QVariantMap> &journal,
          const QList<QVariantMap> &loanEntries, const QVariantMap &openingBalances,
          const QList<QVariantMap> &staffPayrolls, const QList<QVariantMap> &supplierPayments,
          const QList<QVariantMap> &esavaiExpenses)
{
    const QHash<qint64, qint64> receiptsByBill = developerReceiptsByBill(developerSales, customerPayments);
    const Split paise =
        balances(branch, staffAdvances, customerPayments, developerSales, counterBills, expenses, siteFunds, journal,
                 loanEntries, openingBalances, staffPayrolls, supplierPayments, esavaiExpenses, receiptsByBill);
    AccountMoneyBalance::Result result;
    result.cash = Money::fromPaise(paise.cash);
    result.digital = Money::fromPaise(paise.digital);
    return result;
}

} // namespace

AccountMoneyBalance::Result AccountMoneyBalance::calculate(
    const QList<QVariantMap> &staffAdvances, const QString &branch, const QList<QVariantMap> &customerPayments,
    const QList<QVariantMap> &developerSales, const QList<QVariantMap> &counterBills,
    const QList<QVariantMap> &expenses, const QList<QVariantMap> &siteFunds, const QList<QVariantMap> &journal,
    const QList<QVariantMap> &loanEntries, const QVariantMap &openingBalances, const QList<QVariantMap> &staffPayrolls,
    const QList<QVariantMap> &supplierPayments, const QList<QVariantMap> &esavaiExpenses)
{
    return balanceOf(staffAdvances, branch, customerPayments, developerSales, counterBills, expenses, siteFunds,
                     journal, loanEntries, openingBalances, staffPayrolls, supplierPayments, esavaiExpenses);
}

AccountMoneyBalance::Result
AccountMoneyBalance::calculate(const QList<QVariantMap> &staffAdvances, const QString &branch,
                               const std::vector<CustomerCashFlowRow> &customerPayments,
                               const QList<QVariantMap> &developerSales, const QList<QVariantMap> &counterBills,
                               const QList<QVariantMap> &expenses, const QList<QVariantMap> &siteFunds,
                               const QList<QVariantMap> &journal, const QList<QVariantMap> &loanEntries,
                               const QVariantMap &openingBalances, const QList<QVariantMap> &staffPayrolls,
                               const QList<QVariantMap> &supplierPayments, const QList<QVariantMap> &esavaiExpenses)
{
    return balanceOf(staffAdvances, branch, customerPayments, developerSales, counterBills, expenses, siteFunds,
                     journal, loanEntries, openingBalances, staffPayrolls, supplierPayments, esavaiExpenses);
}

} // namespace erp
