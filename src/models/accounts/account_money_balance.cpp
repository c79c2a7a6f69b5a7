#include "models/accounts/account_money_balance.h"

#include "database/accounts/account_journal_store.h"
#include "utils/money.h"

#include <algorithm>
#include <functional>

namespace erp {

namespace {

enum class Pool { Cash, Digital };

using RowTest = std::function<bool(const QVariantMap &)>;

QString text(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

double number(const QVariantMap &row, const char *key)
{
    return Lenient::toDouble(row.value(QLatin1String(key)));
}

QString trimmedUpper(const QVariantMap &row, const char *key)
{
    return text(row, key).trimmed().toUpper();
}

bool isCashMode(const QString &mode)
{
    return mode.trimmed().toLower() == QLatin1String("cash");
}

class PoolBalance {
public:
    PoolBalance(Pool pool, const QString &branch) : m_pool(pool), m_branch(branch) {}

    bool branchMatches(const QVariantMap &row) const
    {
        if (m_branch == QLatin1String("All Branches"))
            return true;
        const QVariant value = row.value(QStringLiteral("branch"));
        return value.isValid() && !value.isNull() && value.toString() == m_branch;
    }

    bool poolMatches(const QString &mode) const { return isCashMode(mode) == (m_pool == Pool::Cash); }

    // Sum of the amount field over the rows that pass the term, branch and pool tests.
    double term(const QList<QVariantMap> &rows, const RowTest &test, const char *amountKey,
                const char *modeKey = "payment_mode") const
    {
        double sum = 0.0;
        for (const QVariantMap &row : rows) {
            if (test(row) && branchMatches(row) && poolMatches(text(row, modeKey)))
                sum += number(row, amountKey);
        }
        return sum;
    }

private:
    Pool m_pool;
    QString m_branch;
};

const RowTest kAnyRow = [](const QVariantMap &) { return true; };

RowTest notCancelled(const char *statusKey)
{
    return [statusKey](const QVariantMap &row) { return trimmedUpper(row, statusKey) != QLatin1String("CANCELLED"); };
}

double balanceOf(Pool pool, const QString &branch, const QList<QVariantMap> &staffAdvances,
                 const QList<QVariantMap> &customerPayments, const QList<QVariantMap> &developerSales,
                 const QList<QVariantMap> &counterBills, const QList<QVariantMap> &expenses,
                 const QList<QVariantMap> &siteFunds, const QList<QVariantMap> &journal,
                 const QList<QVariantMap> &loanEntries, const QVariantMap &openingBalances,
                 const QList<QVariantMap> &staffPayrolls, const QList<QVariantMap> &supplierPayments,
                 const QList<QVariantMap> &esavaiExpenses)
{
    const PoolBalance p(pool, branch);
    double balance = Lenient::toDouble(openingBalances.value(pool == Pool::Cash ? QStringLiteral("cash")
                                                                                : QStringLiteral("digital")));

    balance += p.term(customerPayments, kAnyRow, "amount");
    // Payments made out of a site fund were counted when the fund was issued.
    balance -= p.term(
        supplierPayments,
        [](const QVariantMap &row) { return text(row, "payment_mode").trimmed().toLower() != QLatin1String("site fund"); },
        "amount");
    balance -= p.term(
        expenses,
        [](const QVariantMap &row) {
            return trimmedUpper(row, "expense_status") != QLatin1String("CANCELLED")
                && text(row, "source_module") != QLatin1String("Site Fund");
        },
        "amount");
    balance -= p.term(staffAdvances, notCancelled("advance_status"), "amount");
    balance -= p.term(
        staffPayrolls,
        [](const QVariantMap &row) { return text(row, "payroll_status").toUpper() == QLatin1String("PAID"); },
        "net_salary");
    balance -= p.term(siteFunds, notCancelled("fund_status"), "amount");
    balance += p.term(
        siteFunds,
        [](const QVariantMap &row) {
            return text(row, "fund_status").toUpper() == QLatin1String("SETTLED")
                && number(row, "returned_amount") > 0.01;
        },
        "returned_amount", "return_payment_mode");
    auto isDisbursement = [](const QVariantMap &row) {
        return text(row, "entry_kind").toUpper() == QLatin1String("DISBURSEMENT");
    };
    balance += p.term(loanEntries, isDisbursement, "total_amount");
    balance -= p.term(loanEntries, [&isDisbursement](const QVariantMap &row) { return !isDisbursement(row); },
                      "total_amount");

    // Journal modes are "Cash" and "Bank", so each side lands in its own pool.
    const QList<QVariantMap> movements = AccountJournalStore::movements(journal);
    auto hasDirection = [](const char *direction) {
        return [direction](const QVariantMap &row) { return text(row, "direction") == QLatin1String(direction); };
    };
    balance += p.term(movements, hasDirection("IN"), "amount", "mode");
    balance -= p.term(movements, hasDirection("OUT"), "amount", "mode");

    // Counter bills with a customer are paid through customer receipts
    // (pseudo bill id -(id + 1000000000)), already counted above.
    balance += p.term(
        counterBills,
        [](const QVariantMap &row) {
            return trimmedUpper(row, "bill_status") != QLatin1String("CANCELLED")
                && Lenient::toInt(row.value(QStringLiteral("customer_id"))) <= 0;
        },
        "received_amount");

    // A developer sale adds only what was received at the sale itself; later
    // receipts carry the pseudo bill id -(id + 2000000000) and are customer payments.
    double developerDirect = 0.0;
    for (const QVariantMap &sale : developerSales) {
        if (trimmedUpper(sale, "sale_status") == QLatin1String("CANCELLED") || !p.branchMatches(sale)
            || !p.poolMatches(text(sale, "payment_mode")))
            continue;
        const qint64 pseudoBillId = -(Lenient::toInt(sale.value(QStringLiteral("id"))) + 2000000000LL);
        double laterReceipts = 0.0;
        for (const QVariantMap &payment : customerPayments) {
            const QVariant billId = payment.value(QStringLiteral("bill_id"));
            if (billId.isValid() && !billId.isNull() && Lenient::toInt(billId) == pseudoBillId)
                laterReceipts += number(payment, "amount");
        }
        developerDirect += std::max(0.0, number(sale, "received_amount") - laterReceipts);
    }
    balance += developerDirect;

    balance -= p.term(esavaiExpenses, notCancelled("expense_status"), "amount");

    // Bank cash the counter pays out for a bill leaves the bank whatever the
    // bill's own payment mode.
    if (pool == Pool::Digital) {
        double cashUse = 0.0;
        for (const QVariantMap &bill : counterBills) {
            if (trimmedUpper(bill, "bill_status") != QLatin1String("CANCELLED") && p.branchMatches(bill))
                cashUse += number(bill, "cash_use");
        }
        balance -= cashUse;
    }
    return balance;
}

} // namespace

AccountMoneyBalance::Result AccountMoneyBalance::calculate(
    const QList<QVariantMap> &staffAdvances, const QString &branch, const QList<QVariantMap> &customerPayments,
    const QList<QVariantMap> &developerSales, const QList<QVariantMap> &counterBills,
    const QList<QVariantMap> &expenses, const QList<QVariantMap> &siteFunds, const QList<QVariantMap> &journal,
    const QList<QVariantMap> &loanEntries, const QVariantMap &openingBalances,
    const QList<QVariantMap> &staffPayrolls, const QList<QVariantMap> &supplierPayments,
    const QList<QVariantMap> &esavaiExpenses)
{
    Result result;
    result.cash = balanceOf(Pool::Cash, branch, staffAdvances, customerPayments, developerSales, counterBills,
                            expenses, siteFunds, journal, loanEntries, openingBalances, staffPayrolls,
                            supplierPayments, esavaiExpenses);
    result.digital = balanceOf(Pool::Digital, branch, staffAdvances, customerPayments, developerSales, counterBills,
                               expenses, siteFunds, journal, loanEntries, openingBalances, staffPayrolls,
                               supplierPayments, esavaiExpenses);
    return result;
}

} // namespace erp
