/*
 * Decides for one filter whether a stored row counts by branch, period and status, and reads its
 * amounts and ids. Plain dates and plain numbers are answered from the cell itself; other values
 * go to the lenient rules, with answers for texts remembered. The constructor fixes the period's
 * bounds as text, and the day tests compare against them. The remembered answers change during
 * calls without a lock, so one reader must not be shared between threads at once.
 */
#include "database/reports/report_row_reader.h"

#include "models/reports/report_day_text.h"
#include "models/reports/report_row_rules.h"
#include "utils/all_branches.h"

namespace erp {

// The filter is held by reference and must outlive the reader.
ReportRowReader::ReportRowReader(const ReportFilter &filter)
    : m_filter(filter), m_all(!ReportFilterRules::dayRange(filter)), m_allBranches(AllBranches::is(filter.branch))
{
    if (const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter)) {
        // The bounds are half open: for 1 to 30 April 2024 they are "2024-04-01" and "2024-05-01".
        // ISO days sort as text in calendar order.
        m_first = range->first.toString(Qt::ISODate).toLatin1();
        m_end = range->last.addDays(1).toString(Qt::ISODate).toLatin1();
    }
}

bool ReportRowReader::branch(const Statement &row, int column)
{
    if (m_allBranches)
        return true;
    const Statement::Cell cell = row.cell(column);
    // Only texts can be keys of the remembered answers; a NULL or a number is judged each time.
    if (cell.type != Statement::ColumnType::Text)
        return ReportFilterRules::branchMatches(m_filter, row.value(column));
    return m_branches.at(cell.utf8, [&] { return ReportFilterRules::branchMatches(m_filter, row.value(column)); });
}

ReportRowReader::Day ReportRowReader::judge(const QVariant &value) const
{
    const std::optional<QDate> day = ReportRowRules::day(value);
    return {day.has_value(), m_all || ReportFilterRules::dateMatches(m_filter, value)};
}

ReportRowReader::Day ReportRowReader::day(const Statement &row, int column)
{
    const Statement::Cell cell = row.cell(column);
    if (cell.type == Statement::ColumnType::Null) {
        if (!m_nullDay)
            m_nullDay = judge(QVariant());
        return *m_nullDay;
    }
    if (cell.type != Statement::ColumnType::Text)
        return judge(row.value(column));
    if (ReportDayText::isPlain(cell.utf8)) {
        // The first ten characters are the day, so the text compares as it.
        const QByteArrayView day = cell.utf8.first(10);
        // Under "All" the bounds are empty, so m_all has to be tested before them.
        return {true, m_all || (day >= QByteArrayView(m_first) && day < QByteArrayView(m_end))};
    }
    return m_irregular.at(cell.utf8, [&] { return judge(QString::fromUtf8(cell.utf8)); });
}

bool ReportRowReader::inPeriod(const QVariant &value)
{
    if (m_all)
        return true;
    if (value.typeId() != QMetaType::QString)
        return ReportFilterRules::dateMatches(m_filter, value);
    // The type test above makes this cast valid and avoids copying the string.
    const QString &text = *static_cast<const QString *>(value.constData());
    // A plain date is ASCII and at most 26 characters long.
    constexpr qsizetype kLongest = 26;
    if (text.size() <= kLongest) {
        char bytes[kLongest];
        bool ascii = true;
        for (qsizetype i = 0; i < text.size() && ascii; ++i) {
            const char16_t c = text.at(i).unicode();
            ascii = c < 0x80;
            bytes[i] = char(c);
        }
        // A text with a non-ASCII character stops the loop early, leaving `bytes` partly filled,
        // so the view is then empty.
        const QByteArrayView view(bytes, ascii ? text.size() : 0);
        if (ascii && ReportDayText::isPlain(view)) {
            const QByteArrayView day = view.first(10);
            return day >= QByteArrayView(m_first) && day < QByteArrayView(m_end);
        }
    }
    // Long, non-ASCII or irregular texts are judged once and kept by their whole text.
    auto found = m_irregularValues.constFind(text);
    if (found == m_irregularValues.cend())
        found = m_irregularValues.insert(text, ReportFilterRules::dateMatches(m_filter, value));
    return *found;
}

bool ReportRowReader::active(const Statement &row, int column)
{
    const Statement::Cell cell = row.cell(column);
    if (cell.type != Statement::ColumnType::Text)
        return ReportRowRules::active(row.value(column));
    return m_statuses.at(cell.utf8, [&] { return ReportRowRules::active(row.value(column)); });
}

double ReportRowReader::number(const Statement &row, int column)
{
    const Statement::Cell cell = row.cell(column);
    // Integers are taken through `real` too, so both kinds skip the lenient parser.
    if (cell.type == Statement::ColumnType::Integer || cell.type == Statement::ColumnType::Real)
        return cell.real;
    return ReportRowRules::n(row.value(column));
}

qint64 ReportRowReader::id(const Statement &row, int column)
{
    const Statement::Cell cell = row.cell(column);
    if (cell.type == Statement::ColumnType::Integer)
        return cell.integer;
    if (cell.type == Statement::ColumnType::Null)
        return 0;
    return ReportRowRules::id(row.value(column));
}

} // namespace erp
