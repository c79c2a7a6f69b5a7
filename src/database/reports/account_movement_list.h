#pragma once

#include "database/reports/report_row_reader.h"
#include "models/reports/accounts_report.h"
#include "models/reports/report_filter.h"
#include "utils/moment_sort_keys.h"

#include <QHash>

#include <string>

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
    // A list of the same report that keys its dates with the day offsets
    // `sibling` finds (and the other way round): a report's lists convert
    // each day's midnight once between them, on any threads.
    AccountMovementList(const ReportFilter &filter, const AccountMovementList &sibling);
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
    // The same for a row whose date and description are cells of `cells`.
    void add(const QVariant &branch, const ReportStoredCells &cells, ReportStoredCells::Cell date, QString type,
             QString direction, double value, ReportStoredCells::Cell description, const QVariant &mode);
    // The same for a row whose date the caller found in the period already:
    // a stored text is keyed from its bytes, with no string made.
    void addOfPeriod(const QVariant &branch, const ReportStoredCells &cells, ReportStoredCells::Cell date, QString type,
                     QString direction, double value, ReportStoredCells::Cell description, const QVariant &mode);

    // Room for `rows` rows in all, before a long list is added or taken.
    void reserve(qsizetype rows);
    qsizetype size() const { return qsizetype(m_rows.amounts.size()); }
    // `other`'s rows after these.
    void take(AccountMovementList &&other);

    // Newest first (a date that does not read sorts as the oldest, rows of
    // one time in list order), with the cash and digital totals. The rows
    // stay where they were listed: the report reads them in that order.
    AccountsReport finish();

private:
    // The place of `text` in the list's pool of texts; `last` is where the
    // column's previous row found its text, as rows of a source mostly
    // repeat it.
    quint32 pooled(const QString &text, quint32 &last);
    // A receipt or supplier payment with a negative amount as the refund it is.
    static void settle(QString &type, QString &direction, double value);
    // The row's texts of few kinds and amount, then its key.
    void appendRest(const QVariant &date, const QString &type, const QString &direction, const QVariant &mode,
                    double amount);
    void appendTexts(const QString &type, const QString &direction, const QVariant &mode, double amount);
    // The last row's sort key (each day's zone offset found once per list),
    // from its date or from a stored text's bytes; then judged().
    void key(const QVariant &date);
    void keyText(QByteArrayView date);
    // Whether the last row's mode is cash and what it adds to the totals.
    void judged();

    const ReportFilter &m_filter;
    ReportRowReader m_period;
    AccountMovements::Columns m_rows;
    QHash<QString, quint32> m_pool;
    quint32 m_lastType = 0;
    quint32 m_lastDirection = 0;
    quint32 m_lastMode = 0;
    std::vector<qint64> m_keys;
    // The last keyed date (as a value, or as a stored text's bytes when
    // `m_lastKeyedText`); a cash or flow judgement of each pooled text.
    QString m_lastDate;
    std::string m_lastDateText;
    bool m_lastKeyedText = false;
    qint64 m_lastKey = 0;
    std::vector<char> m_cashOfText;
    std::vector<char> m_flowOfText;
    std::vector<char> m_cash;
    // What the totals read of each row, kept apart from the rows so that
    // summing in the shown order touches only these: its direction (kIn,
    // kOut or neither); the amount is the row's own.
    std::vector<char> m_flow;
    MomentSortKeys m_moments;
};

} // namespace erp
