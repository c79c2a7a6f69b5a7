#include "database/reports/account_movement_list.h"

#include "models/reports/report_row_rules.h"
#include "utils/moment_sort_keys.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <utility>

namespace erp {

namespace {

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

namespace {

qint64 undatedKey()
{
    static const qint64 oldest = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    return oldest;
}

} // namespace

AccountMovementList::AccountMovementList(const ReportFilter &filter)
    : m_filter(filter), m_period(filter), m_moments(undatedKey())
{}

bool AccountMovementList::passes(const QVariant &branch, const QVariant &date)
{
    return ReportFilterRules::branchMatches(m_filter, branch) && m_period.inPeriod(date);
}

void AccountMovementList::append(const QVariant &date, const QString &type, const QString &direction,
                                 const QVariant &description, const QVariant &mode, double amount)
{
    m_rows.append(AccountMovement{date, type, direction, text(description), text(mode), amount});
}

void AccountMovementList::add(const QVariant &branch, const QVariant &date, QString type, QString direction,
                              double value, const QVariant &description, const QVariant &mode)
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

void AccountMovementList::add(const QVariant &branch, const QVariant &date, const QString &type,
                              const QString &direction, const QVariant &amount, const QVariant &description,
                              const QVariant &mode)
{
    add(branch, date, type, direction, ReportRowRules::n(amount), description, mode);
}

void AccountMovementList::key()
{
    const auto from = qsizetype(m_keys.size());
    m_keys.reserve(std::size_t(m_rows.size()));
    m_cash.reserve(std::size_t(m_rows.size()));
    QHash<QString, qint64> parsed;
    QString lastDate;
    qint64 lastKey = 0;
    // Modes alternate from row to row but are few: each judged once.
    QHash<QString, bool> cashModes;
    QString lastMode;
    bool lastCash = ReportRowRules::cash(lastMode);
    for (qsizetype i = from; i < m_rows.size(); ++i) {
        const AccountMovement &row = m_rows.at(i);
        const QString date = text(row.date);
        // Each source lists runs of one date: most rows repeat the last.
        if (i == from || date != lastDate) {
            auto found = parsed.constFind(date);
            if (found == parsed.constEnd())
                found = parsed.insert(date, m_moments.of(row.date));
            lastDate = date;
            lastKey = *found;
        }
        m_keys.push_back(lastKey);
        if (row.mode != lastMode) {
            lastMode = row.mode;
            auto found = cashModes.constFind(lastMode);
            if (found == cashModes.cend())
                found = cashModes.insert(lastMode, ReportRowRules::cash(lastMode));
            lastCash = *found;
        }
        m_cash.push_back(lastCash ? 1 : 0);
    }
}

void AccountMovementList::take(AccountMovementList &&other)
{
    // The rows `other` has not keyed are keyed here, by this list's days.
    key();
    m_rows.append(std::move(other.m_rows));
    m_keys.insert(m_keys.end(), other.m_keys.begin(), other.m_keys.end());
    m_cash.insert(m_cash.end(), other.m_cash.begin(), other.m_cash.end());
    other.m_rows.clear();
    other.m_keys.clear();
    other.m_cash.clear();
}

AccountsReport AccountMovementList::finish()
{
    key();
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(static_cast<size_t>(m_rows.size()));
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        order.emplace_back(m_keys[std::size_t(i)], i);
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

    AccountsReport report;
    report.movements.reserve(m_rows.size());
    for (const auto &[key, index] : order) {
        AccountMovement &row = m_rows[index];
        const bool cash = m_cash[std::size_t(index)] != 0;
        if (row.direction == kIn)
            (cash ? report.cashIn : report.digitalIn) += row.amount;
        else if (row.direction == kOut)
            (cash ? report.cashOut : report.digitalOut) += row.amount;
        report.movements.append(std::move(row));
    }
    m_rows.clear();
    m_keys.clear();
    m_cash.clear();
    return report;
}

} // namespace erp
