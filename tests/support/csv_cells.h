#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace erp::test {

// The cells of a CSV text as a spreadsheet program splits them: commas
// between cells, CR LF between rows, a quoted cell may hold commas, line
// breaks and doubled quotes.
inline QList<QStringList> readCsv(const QString &text)
{
    const auto next = [&text](qsizetype i) { return i + 1 < text.size() ? text.at(i + 1) : QChar(); };
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && next(i) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"') && cell.isEmpty()) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << cell;
            cell.clear();
        } else if (c == QLatin1Char('\r') && next(i) == QLatin1Char('\n')) {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            ++i;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A bare line break outside quotes would end the row here too.
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
        } else {
            cell += c;
        }
    }
    row << cell;
    rows << row;
    return rows;
}

// The cell beside the first row whose first cell is `label` (a sheet of
// labelled lines), or "(no line)".
inline QString valueBeside(const QList<QStringList> &rows, const char *label)
{
    for (const QStringList &row : rows) {
        if (row.value(0) == QString::fromUtf8(label))
            return row.value(1);
    }
    return QStringLiteral("(no line)");
}

} // namespace erp::test
