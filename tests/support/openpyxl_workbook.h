#pragma once

#include "support/test_environment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace erp::test {

// Writes .xlsx files with openpyxl (Debian python3-openpyxl) in a child
// python3, as a spreadsheet program other than ours writes them: inline
// strings, styles, merged cells holding their text in the top-left cell only,
// dates as day numbers in a date format.
//
// A workbook is described as JSON: {"sheets": [{"name": ..., "rows": [[cell,
// ...], ...], "merge": ["A5:A6", ...]}]}; row i of "rows" is sheet row i + 1,
// a cell is null (left empty), a text, a number or {"date": "yyyy-mm-dd",
// "format": "dd-mm-yyyy"} (format optional).
class OpenpyxlWorkbook {
public:
    using Json = nlohmann::ordered_json;

    static Json date(const char *isoDay, const char *format = "dd-mm-yyyy")
    {
        return Json{{"date", isoDay}, {"format", format}};
    }

    // The bytes of the workbook; a failure to make it fails the test.
    static QByteArray write(const Json &workbook)
    {
        const QString path = QDir(testHome()).filePath(QStringLiteral("openpyxl-workbook.xlsx"));
        QFile::remove(path);
        QProcess python;
        python.start(interpreter(), {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
        if (!python.waitForStarted(10000)) {
            ADD_FAILURE() << "python3 does not start: " << python.errorString().toStdString();
            return {};
        }
        python.write(QByteArray::fromStdString(workbook.dump()));
        python.closeWriteChannel();
        if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
            ADD_FAILURE() << "openpyxl failed: " << python.readAllStandardError().toStdString();
            return {};
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "openpyxl wrote no file";
            return {};
        }
        return file.readAll();
    }

private:
    // The system's python3, where python3-openpyxl is installed, before any
    // other on the PATH.
    static QString interpreter()
    {
        const QString system = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : system;
    }

    static constexpr const char *kScript = R"(
import datetime, json, sys
from openpyxl import Workbook
spec = json.load(sys.stdin)
book = Workbook()
book.remove(book.active)
for sheet in spec["sheets"]:
    ws = book.create_sheet(sheet["name"])
    for r, row in enumerate(sheet["rows"], start=1):
        for c, value in enumerate(row, start=1):
            if value is None:
                continue
            cell = ws.cell(row=r, column=c)
            if isinstance(value, dict):
                cell.value = datetime.date.fromisoformat(value["date"])
                cell.number_format = value.get("format", "dd-mm-yyyy")
            else:
                cell.value = value
    for cells in sheet.get("merge", []):
        ws.merge_cells(cells)
book.save(sys.argv[1])
)";
};

} // namespace erp::test
