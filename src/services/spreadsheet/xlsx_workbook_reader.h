#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace erp {

// Reads the cell texts of an .xlsx workbook that came from outside: libzip
// opens the package from memory, QXmlStreamReader reads its parts. Each
// sheet is a table of rows; every row has as many cells as the sheet has
// columns, an empty cell is empty text, a number reads in plain decimal
// notation ("1.2E+5" gives "120000"), a date (a number in a date format, or
// an ISO date cell) as "dd-mm-yyyy", with "hh:mm:ss" after it when it has a
// time, and other values keep their stored text.
// The package is checked before it is unpacked: too many entries, a part that
// unpacks too large or too far beyond its packed size, or XML with a DTD make
// it fail with a FormatError, as does anything that is not a workbook.
class XlsxWorkbookReader {
public:
    using Table = QList<QStringList>;

    static constexpr qint64 kMaxEntries = 10000;
    static constexpr qint64 kMaxPartBytes = 200LL * 1024 * 1024;
    static constexpr qint64 kMaxRatio = 100;

    explicit XlsxWorkbookReader(const QByteArray &bytes);
    ~XlsxWorkbookReader();
    XlsxWorkbookReader(const XlsxWorkbookReader &) = delete;
    XlsxWorkbookReader &operator=(const XlsxWorkbookReader &) = delete;

    // The sheet names in workbook order.
    QStringList sheetNames() const;
    Table sheet(int index);
    // The first sheet, in workbook order, that has a row; fails when none has.
    Table firstNonEmptySheet();
    // The first sheet, in workbook order, that is `wanted`; fails with the
    // `refusal` sentence when none is. Later sheets are not read.
    Table firstSheetWhere(const std::function<bool(const Table &)> &wanted, const QString &refusal);

private:
    struct Archive;
    struct SheetRef {
        QString name;
        QString part;
    };
    QByteArray part(const QString &name, bool required);
    void readSharedStrings();
    // Which cell formats show dates, by their index.
    void readStyles();

    Archive *m_archive = nullptr;
    QByteArray m_bytes;
    QList<SheetRef> m_sheets;
    QStringList m_shared;
    bool m_sharedRead = false;
    QList<bool> m_dateStyles;
    bool m_stylesRead = false;
    // The workbook counts its days from 1904 instead of 1900.
    bool m_from1904 = false;
};

} // namespace erp
