#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

namespace erp::test {

// The python3 of the system, where the Debian package python3-openpyxl lives.
inline QString systemPython()
{
    const QString system = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : system;
}

// Every cell of every sheet as openpyxl reads it back, with the sheet's
// frozen pane and column widths.
inline const char *const kWorkbookDump = R"(
import datetime, json, sys
from openpyxl import load_workbook
book = load_workbook(sys.argv[1])
sheets = []
for sheet in book.worksheets:
    rows = []
    for row in sheet.iter_rows():
        cells = []
        for cell in row:
            value = cell.value
            if isinstance(value, datetime.datetime):
                kind, text = 'date', value.strftime('%Y-%m-%d')
            elif isinstance(value, (int, float)):
                kind, text = 'number', repr(float(value))
            else:
                kind, text = ('empty', '') if value is None else ('text', str(value))
            cells.append({'kind': kind, 'value': text, 'format': cell.number_format, 'bold': bool(cell.font.b)})
        rows.append(cells)
    widths = {key: dimension.width for key, dimension in sheet.column_dimensions.items()}
    sheets.append({'name': sheet.title, 'freeze': sheet.freeze_panes or '', 'rows': rows, 'widths': widths})
print(json.dumps(sheets))
)";

// The sheets of the workbook at `path` as kWorkbookDump gives them; a
// failure to read it fails the test and gives none.
inline QJsonArray openpyxlSheets(const QString &path)
{
    QProcess process;
    process.start(systemPython(), {QStringLiteral("-c"), QString::fromUtf8(kWorkbookDump), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

} // namespace erp::test
