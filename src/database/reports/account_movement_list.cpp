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

constexpr char kNoFlow = 0;
constexpr char kInFlow = 1;
constexpr char kOutFlow = 2;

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
    m_flow.reserve(std::size_t(m_rows.size()));
    m_amounts.reserve(std::size_t(m_rows.size()));
    // Sources list runs of one date; receipt times make most others
    // distinct, so a date is keyed afresh (a cheap read of its digits) when
    // it differs from the last.
    QString lastDate;
    qint64 lastKey = 0;
    // Modes alternate from row to row but are few: each judged once.
    QHash<QString, bool> cashModes;
    QString lastMode;
    bool lastCash = ReportRowRules::cash(lastMode);
    for (qsizetype i = from; i < m_rows.size(); ++i) {
        const AccountMovement &row = m_rows.at(i);
        const QString date = text(row.date);
        if (i == from || date != lastDate) {
            lastKey = m_moments.of(row.date);
            lastDate = date;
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
        m_flow.push_back(row.direction == kIn ? kInFlow : row.direction == kOut ? kOutFlow : kNoFlow);
        m_amounts.push_back(row.amount);
    }
}

void AccountMovementList::reserve(qsizetype rows)
{
    m_rows.reserve(rows);
    m_keys.reserve(std::size_t(rows));
    m_cash.reserve(std::size_t(rows));
    m_flow.reserve(std::size_t(rows));
    m_amounts.reserve(std::size_t(rows));
}

void AccountMovementList::take(AccountMovementList &&other)
{
    // The rows `other` has not keyed are keyed here, by this list's days.
    key();
    m_rows.append(std::move(other.m_rows));
    m_keys.insert(m_keys.end(), other.m_keys.begin(), other.m_keys.end());
    m_cash.insert(m_cash.end(), other.m_cash.begin(), other.m_cash.end());
    m_flow.insert(m_flow.end(), other.m_flow.begin(), other.m_flow.end());
    m_amounts.insert(m_amounts.end(), other.m_amounts.begin(), other.m_amounts.end());
    other.m_rows.clear();
    other.m_keys.clear();
    other.m_cash.clear();
    other.m_flow.clear();
    other.m_amounts.clear();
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
    // Summed in the order shown.
    for (const auto &[key, index] : order) {
        const auto at = std::size_t(index);
        const bool cash = m_cash[at] != 0;
        if (m_flow[at] == kInFlow)
            (cash ? report.cashIn : report.digitalIn) += m_amounts[at];
        else if (m_flow[at] == kOutFlow)
            (cash ? report.cashOut : report.digitalOut) += m_amounts[at];
    }
    // The rows put in that order where they are, a cycle at a time, rather
    // than moved into a second list as large.
    AccountMovement *rows = m_rows.data();
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start].second == qsizetype(start))
            continue;
        AccountMovement held = std::move(rows[start]);
        std::size_t at = start;
        while (order[at].second != qsizetype(start)) {
            const auto from = std::size_t(order[at].second);
            rows[at] = std::move(rows[from]);
            order[at].second = qsizetype(at);
            at = from;
        }
        rows[at] = std::move(held);
        order[at].second = qsizetype(at);
    }
    report.movements = std::move(m_rows);
    m_rows.clear();
    m_keys.clear();
    m_cash.clear();
    m_flow.clear();
    m_amounts.clear();
    return report;
}

} // namespace erp
