#pragma once

#include "database/reports/report_row_reader.h"
#include "models/reports/accounts_report.h"
#include "models/reports/report_filter.h"
#include "utils/moment_sort_keys.h"

#include <vector>

namespace erp {

// The ACCOUNTS tab's movements of one branch and period as their sources
// list them; lists made apart (one per source, on a reader each) are joined
// in the sources' order before the newest-first sort.
class AccountMovementList {
public:
    static inline const QString kIn = QStringLiteral("IN");
    static inline const QString kOut = QStringLiteral("OUT");

    explicit AccountMovementList(const ReportFilter &filter);
    AccountMovementList(AccountMovementList &&) = default;

    ReportRowReader &period() { return m_period; }
    // The row's branch is the filter's and its date in the period.
    bool passes(const QVariant &branch, const QVariant &date);

    void append(const QVariant &date, const QString &type, const QString &direction, const QVariant &description,
                const QVariant &mode, double amount);
    // One source row: the period and branch tests, then a receipt or a
    // supplier payment with a negative amount turns into the refund it is.
    void add(const QVariant &branch, const QVariant &date, QString type, QString direction, double value,
             const QVariant &description, const QVariant &mode);
    void add(const QVariant &branch, const QVariant &date, const QString &type, const QString &direction,
             const QVariant &amount, const QVariant &description, const QVariant &mode);

    // Works out the sort key of each row not keyed yet, whether its mode is
    // cash (each day's zone offset found once per list) and what it adds to
    // the totals.
    void key();
    // Room for `rows` rows in all, before a long list is added or taken.
    void reserve(qsizetype rows);
    qsizetype size() const { return m_rows.size(); }
    // `other`'s rows after these.
    void take(AccountMovementList &&other);

    // Newest first (a date that does not read sorts as the oldest, rows of
    // one time in list order), with the cash and digital totals.
    AccountsReport finish();

private:
    const ReportFilter &m_filter;
    ReportRowReader m_period;
    QList<AccountMovement> m_rows;
    std::vector<qint64> m_keys;
    std::vector<char> m_cash;
    // What the totals read of each row, kept apart from the rows so that
    // summing in the shown order touches only these: its direction (kIn,
    // kOut or neither) and amount.
    std::vector<char> m_flow;
    std::vector<double> m_amounts;
    MomentSortKeys m_moments;
};

} // namespace erp
