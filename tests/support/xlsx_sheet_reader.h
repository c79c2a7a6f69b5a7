/*
 * Pulls single XML parts out of the workbook with the unzip command and parses them into memory.
 * The constructor does all the work: first the sheet names, then the shared strings, then the
 * cells of the chosen sheet. The accessors afterwards only read what was collected. A part that
 * gives no output ends its parsing loop at once and adds nothing.
 */
#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace erp::test {

// Reads a written .xlsx back as a spreadsheet program would: the sheet
// names, and each cell of one sheet (the first unless told) with its kind
// (number, text) and whether it holds a formula.
class XlsxSheetReader {
public:
    struct Cell {
        bool number = false;
        bool formula = false;
        QString text;
    };

    explicit XlsxSheetReader(const QString &path, int sheet = 1) : m_path(path), m_sheet(sheet)
    {
        QXmlStreamReader workbook(part(QStringLiteral("xl/workbook.xml")));
        while (!workbook.atEnd()) {
            workbook.readNext();
            if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet"))
                m_sheets.append(workbook.attributes().value(QStringLiteral("name")).toString());
        }
        // Must run before readCells: a cell of type "s" holds only an index into m_shared.
        readShared();
        readCells();
    }

    const QStringList &sheetNames() const { return m_sheets; }
    // Rows of the sheet, by row number from 1; columns from 0.
    const QMap<int, QMap<int, Cell>> &rows() const { return m_rows; }
    // A row or column that was not in the sheet gives a default Cell: no number, no formula, empty
    // text.
    Cell cell(int row, int column) const { return m_rows.value(row).value(column); }

private:
    QByteArray part(const QString &name) const
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), m_path, name});
        unzip.waitForFinished(30000);
        return unzip.readAllStandardOutput();
    }

    void readShared()
    {
        QXmlStreamReader xml(part(QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("t") && inItem) {
                // One item may hold several text runs when its formatting changes midway, so the
                // pieces are joined.
                current += xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("si")) {
                m_shared.append(current);
                inItem = false;
            }
        }
    }

    static int columnOf(const QString &reference)
    {
        int column = 0;
        for (const QChar c : reference) {
            if (!c.isLetter())
                break;
            // Letters count in base 26 with A as 1: "AB12" gives 1, then 1 * 26 + 2 = 28, and the
            // digit ends the loop. The result is 27, as columns count from 0.
            column = column * 26 + (c.toLatin1() - 'A' + 1);
        }
        return column - 1;
    }

    void readCells()
    {
        QXmlStreamReader xml(part(QStringLiteral("xl/worksheets/sheet%1.xml").arg(m_sheet)));
        int row = 0;
        int column = 0;
        QString type;
        Cell cell;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("row")) {
                row = xml.attributes().value(QStringLiteral("r")).toInt();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
                column = columnOf(xml.attributes().value(QStringLiteral("r")).toString());
                type = xml.attributes().value(QStringLiteral("t")).toString();
                cell = Cell();
                // A cell without a type attribute is a number by the format's default, so an empty
                // cell that is only styled counts as one too.
                cell.number = type.isEmpty() || type == QLatin1String("n");
            } else if (xml.isStartElement() && xml.name() == QLatin1String("f")) {
                // Only the presence of a formula is kept; the text comes from the value element,
                // which holds the stored result.
                cell.formula = true;
            } else if (xml.isStartElement() && xml.name() == QLatin1String("v")) {
                const QString value = xml.readElementText();
                cell.text = type == QLatin1String("s") ? m_shared.value(value.toInt()) : value;
            } else if (xml.isStartElement() && xml.name() == QLatin1String("t")) {
                // Text written inline in the cell instead of through the shared strings.
                cell.text += xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                // Stored at the end tag, once the formula, value and text elements inside the cell
                // have been seen.
                m_rows[row][column] = cell;
            }
        }
    }

    QString m_path;
    int m_sheet = 1;
    QStringList m_sheets;
    QStringList m_shared;
    QMap<int, QMap<int, Cell>> m_rows;
};

} // namespace erp::test
