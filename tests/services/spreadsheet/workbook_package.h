#pragma once

#include "support/test_environment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <zip.h>

#include <utility>

namespace erp::test {

// Builds .xlsx packages part by part, so a test can hand the reader exactly
// the XML (or the damage) it is about.
class WorkbookPackage {
public:
    using Parts = QList<std::pair<QString, QByteArray>>;

    // A zip holding the parts as given.
    static QByteArray zipOf(const Parts &parts)
    {
        const QString path = QDir(testHome()).filePath(QStringLiteral("package.zip"));
        QFile::remove(path);
        int error = 0;
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!zip)
            return {};
        for (const auto &[name, bytes] : parts) {
            zip_source_t *source =
                zip_source_buffer(zip, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
            zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        }
        zip_close(zip);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // A workbook of named sheets, each given by the XML inside <sheetData>;
    // `shared` is the content of the shared strings part (none when empty).
    static Parts workbookParts(const QList<std::pair<QString, QByteArray>> &sheets, const QByteArray &shared = {})
    {
        QByteArray workbook =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
        QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        Parts parts;
        // Sheet files are numbered against the workbook order, so the order
        // has to come from the workbook, not from the file names.
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            const QByteArray id = "rId" + QByteArray::number(i + 1);
            const QByteArray file = "sheet" + QByteArray::number(sheets.size() - i) + ".xml";
            workbook += "<sheet name=\"" + sheets.at(i).first.toUtf8() + "\" sheetId=\"" + QByteArray::number(i + 1) +
                        "\" r:id=\"" + id + "\"/>";
            rels += "<Relationship Id=\"" + id +
                    "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                    "Target=\"worksheets/" +
                    file + "\"/>";
            parts.append({QStringLiteral("xl/worksheets/") + QString::fromLatin1(file),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                              sheets.at(i).second + "</sheetData></worksheet>"});
        }
        workbook += "</sheets></workbook>";
        rels += "</Relationships>";
        parts.append({QStringLiteral("xl/workbook.xml"), workbook});
        parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"), rels});
        if (!shared.isEmpty())
            parts.append({QStringLiteral("xl/sharedStrings.xml"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                              shared + "</sst>"});
        return parts;
    }

    static QByteArray workbook(const QList<std::pair<QString, QByteArray>> &sheets, const QByteArray &shared = {})
    {
        return zipOf(workbookParts(sheets, shared));
    }

    // One inline text cell.
    static QByteArray text(const char *reference, const QString &value)
    {
        return QByteArray("<c r=\"") + reference + "\" t=\"inlineStr\"><is><t>" + value.toHtmlEscaped().toUtf8() +
               "</t></is></c>";
    }
};

} // namespace erp::test
