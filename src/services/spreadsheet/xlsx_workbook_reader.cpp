/*
 * Opens an XLSX package held in memory with libzip and turns its sheets into tables of text whose
 * rows all have the same width. The constructor reads the relationships and then the workbook
 * part, which gives the sheet list and the date system. Reading a sheet loads the shared strings
 * and styles once, on first need, because cells refer to both by position. Package parts are
 * unpacked through part(), which applies the size limits, and refusals are thrown as FormatError
 * by damaged().
 */
#include "services/spreadsheet/xlsx_workbook_reader.h"

#include "utils/app_date.h"
#include "utils/erp_error.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>

namespace erp {

namespace {

// Padding every row to the sheet's width must stay affordable, whatever
// far-away cell reference a file holds.
constexpr qint64 kMaxCells = 4'000'000;
// Excel's own last column (XFD).
constexpr int kMaxColumns = 16384;

// Marked as not returning, so callers can end on it without a return value or an else branch.
[[noreturn]] void damaged(const QString &sentence)
{
    throw FormatError(sentence);
}

// Reads the next token, refusing a DTD (entity expansion) and broken XML.
bool next(QXmlStreamReader &xml)
{
    // The reader counts as at its end after an error too, so the error is checked here. This
    // catches faults met inside readElementText() or skipCurrentElement(), which do not pass
    // through the token checks below.
    if (xml.atEnd()) {
        if (xml.hasError())
            damaged(QStringLiteral("The workbook's XML is damaged."));
        return false;
    }
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
        damaged(QStringLiteral("The workbook's XML declares a DTD, which is not accepted."));
    if (token == QXmlStreamReader::Invalid)
        damaged(QStringLiteral("The workbook's XML is damaged."));
    return true;
}

// The text of an element's <t> children (rich text runs included), leaving
// out phonetic guides; the reader ends on the element's end.
QString itemText(QXmlStreamReader &xml)
{
    QString text;
    // The caller stands on the item's own start, which is level 1. Unknown elements such as a rich
    // text run raise the level so that the text inside them is found, while text and phonetic
    // elements are consumed whole and leave it alone. Two runs holding A and B go 1, 2, 1, 2, 1, 0
    // and give AB.
    int depth = 1;
    while (depth > 0 && next(xml)) {
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh")) {
                xml.skipCurrentElement();
            } else if (xml.name() == QLatin1String("t")) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else {
                ++depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return text;
}

// "B12" -> 1 (columns from 0); -1 without letters.
int columnOf(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar ch : reference) {
        const char16_t c = ch.toUpper().unicode();
        if (c < u'A' || c > u'Z')
            break;
        // Letters are digits from 1 to 26 in base 26. For AB12, A gives 1, B gives 1 * 26 + 2 =
        // 28, and the digit 1 stops the loop; less one, that is column 27.
        column = column * 26 + (c - u'A' + 1);
        ++letters;
        // Checked at each letter, so a long run of letters is refused long before the number could
        // overflow an int. XFD comes to exactly 16384 and passes.
        if (column > kMaxColumns)
            damaged(QStringLiteral("The workbook refers to a column beyond the last one."));
    }
    return letters == 0 ? -1 : column - 1;
}

// A stored number in plain decimal notation.
QString plainNumber(const QString &stored)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    // Text that is no finite number, the empty string included, is handed back unchanged.
    if (!ok || !std::isfinite(value))
        return stored;
    // Below this bound a double holds whole numbers exactly and the cast fits. So 1.5E3 becomes
    // 1500 and 5.0 becomes 5, which keeps long invoice numbers free of exponents and decimal
    // points.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // The shortest digits that read back as the same double, again without an exponent: 1E-3
    // becomes 0.001.
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

// Whether a number format shows a date: a day or a year outside quoted
// text, escaped characters and [..] parts (colours, locales, elapsed time).
bool showsDate(const QString &code)
{
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i).toLower();
        if (ch == QLatin1Char('"')) {
            // Jumps to the closing quote, and the loop then steps past it. A quote that is never
            // closed means the rest is literal text, so no date part can follow.
            i = code.indexOf(QLatin1Char('"'), i + 1);
            if (i < 0)
                return false;
        } else if (ch == QLatin1Char('[')) {
            i = code.indexOf(QLatin1Char(']'), i + 1);
            if (i < 0)
                return false;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            // These marks take the next character as a literal, a width or a fill, so a d or y
            // after them is not a date part.
            ++i;
        } else if (ch == QLatin1Char('d') || ch == QLatin1Char('y')) {
            // The letter m is not tested because it can also mean minutes: h:mm stays a number
            // format, while dd/mm/yyyy is settled by its first letter.
            return true;
        }
    }
    return false;
}

// The built-in number formats that show a date (ids 14 to 17 and 22, and the
// East Asian ones).
bool builtInDate(int id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// A date as "dd-mm-yyyy", the form the GST portal writes dates as text, with
// the time after it when there is one.
QString dateText(const QDate &day, const QTime &time)
{
    QString text = AppDate::display(day);
    // Midnight counts as no time, so a date with a 00:00 time reads the same as a plain date.
    if (time.isValid() && time != QTime(0, 0))
        text += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
    return text;
}

// A stored serial day number as a date; a value no day can have keeps its
// number form.
QString serialDate(const QString &stored, bool from1904)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    // 2958465 is the last day a workbook can hold, 31-12-9999.
    if (!ok || !std::isfinite(value) || value < (from1904 ? 0 : 1) || value >= 2958466)
        return plainNumber(stored);
    // The whole part is the day and the fraction the time of day: 45292.5 in the 1900 system is
    // 01-01-2024 with 0.5 * 86400 = 43200 seconds, that is 12:00:00.
    const auto days = static_cast<qint64>(std::floor(value));
    auto seconds = static_cast<qint64>(std::llround((value - static_cast<double>(days)) * 86400));
    // The 1900 system counts a 29 February 1900 that never was: from day 61
    // on, the days are one fewer than counted.
    const QDate base = from1904 ? QDate(1904, 1, 1) : (days < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    QDate day = base.addDays(days);
    // Rounding can reach a full day: a fraction of 0.999999 gives 86399.9 seconds, rounded to
    // 86400. QTime would wrap that to midnight of the same day, so the day is moved on by hand.
    if (seconds >= 86400) {
        day = day.addDays(1);
        seconds = 0;
    }
    return dateText(day, QTime(0, 0).addSecs(static_cast<int>(seconds)));
}

// A date cell stored as ISO 8601 text, in the same form.
QString isoDate(const QString &stored)
{
    const QString text = stored.trimmed();
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (moment.isValid())
        return dateText(moment.date(), moment.time());
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // Text that is neither a date with time nor a date is kept as it was stored.
    return day.isValid() ? dateText(day, QTime()) : stored;
}

// Turns a relationship target into the name of a zip entry. Relative targets start from the
// workbook's folder, so worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml; absolute ones only
// lose their leading slash, which entry names do not have.
QString resolveTarget(const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

} // namespace

// Has no destructor of its own: whoever deletes it must discard the zip handle first.
struct XlsxWorkbookReader::Archive {
    zip_t *zip = nullptr;
};

XlsxWorkbookReader::XlsxWorkbookReader(const QByteArray &bytes) : m_archive(new Archive), m_bytes(bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads from these bytes for as long as the
    // archive is open, so they come from the member copy and not from the caller's array.
    zip_source_t *source =
        zip_source_buffer_create(m_bytes.constData(), static_cast<zip_uint64_t>(m_bytes.size()), 0, &error);
    if (source)
        m_archive->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    // A successful open takes over the source; after a failed one it still belongs to this code
    // and must be freed here.
    if (source && !m_archive->zip)
        zip_source_free(source);
    zip_error_fini(&error);
    if (!m_archive->zip) {
        // The destructor does not run when a constructor throws, so each failure path here has to
        // clean up by itself.
        delete m_archive;
        m_archive = nullptr;
        damaged(QStringLiteral("The file is not a valid XLSX workbook."));
    }
    try {
        if (zip_get_num_entries(m_archive->zip, 0) > kMaxEntries)
            damaged(QStringLiteral("The workbook holds more than %1 parts.").arg(kMaxEntries));

        QMap<QString, QString> targets;
        // Read before the workbook part, because sheets there name only a relationship id and this
        // map turns it into a part name.
        QXmlStreamReader rels(part(QStringLiteral("xl/_rels/workbook.xml.rels"), true));
        while (next(rels)) {
            if (rels.isStartElement() && rels.name() == QLatin1String("Relationship"))
                targets.insert(rels.attributes().value(QStringLiteral("Id")).toString(),
                               resolveTarget(rels.attributes().value(QStringLiteral("Target")).toString()));
        }
        QXmlStreamReader workbook(part(QStringLiteral("xl/workbook.xml"), true));
        while (next(workbook)) {
            if (workbook.isStartElement() && workbook.name() == QLatin1String("workbookPr")) {
                const QStringView flag = workbook.attributes().value(QStringLiteral("date1904"));
                // Tells which day the serial numbers count from; serialDate() needs it for every
                // numeric date cell.
                m_from1904 = flag == QLatin1String("1") || flag == QLatin1String("true");
            }
            if (!workbook.isStartElement() || workbook.name() != QLatin1String("sheet"))
                continue;
            SheetRef sheet;
            // Attributes are matched by local name because the relationship id carries a namespace
            // prefix, which a file may choose freely.
            for (const QXmlStreamAttribute &attribute : workbook.attributes()) {
                if (attribute.name() == QLatin1String("name"))
                    sheet.name = attribute.value().toString();
                else if (attribute.name() == QLatin1String("id"))
                    sheet.part = targets.value(attribute.value().toString());
            }
            // An id without a relationship leaves the part name empty. The sheet is still listed
            // so that positions match the workbook's order; sheet() refuses it and
            // firstSheetWhere() passes over it.
            m_sheets.append(sheet);
        }
    } catch (...) {
        zip_discard(m_archive->zip);
        delete m_archive;
        m_archive = nullptr;
        throw;
    }
}

XlsxWorkbookReader::~XlsxWorkbookReader()
{
    if (m_archive)
        zip_discard(m_archive->zip);
    delete m_archive;
}

// Unpacks one entry of the package into memory. The sizes stated in the archive are checked before
// any byte is unpacked, and the read is then held to exactly the stated size.
QByteArray XlsxWorkbookReader::part(const QString &name, bool required)
{
    const QByteArray entry = name.toUtf8();
    const zip_int64_t index = zip_name_locate(m_archive->zip, entry.constData(), 0);
    if (index < 0) {
        if (required)
            damaged(QStringLiteral("The workbook has no part %1.").arg(name));
        // A missing optional part looks the same as an empty one to the caller.
        return {};
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive->zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
        damaged(QStringLiteral("The workbook's part %1 cannot be read.").arg(name));
    if (stat.size > static_cast<zip_uint64_t>(kMaxPartBytes))
        damaged(QStringLiteral("The workbook's part %1 unpacks to more than 200 MiB.").arg(name));
    // Limits how far a small entry may expand. The packed size counts as at least 1, so an entry
    // that states 0 packed bytes is still measured against a limit above zero.
    if (stat.size > static_cast<zip_uint64_t>(kMaxRatio) * std::max<zip_uint64_t>(stat.comp_size, 1))
        damaged(QStringLiteral("The workbook's part %1 unpacks more than %2 times its packed size.")
                    .arg(name)
                    .arg(kMaxRatio));
    zip_file_t *file = zip_fopen_index(m_archive->zip, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        damaged(QStringLiteral("The workbook's part %1 cannot be read.").arg(name));
    // Left unfilled because the loop below either writes every byte or the size check throws
    // before the array is returned.
    QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    zip_int64_t total = 0;
    while (total < static_cast<zip_int64_t>(stat.size)) {
        // One call may give fewer bytes than asked for, so reading goes on until the stated size
        // is reached or the entry stops.
        const zip_int64_t read = zip_fread(file, bytes.data() + total, stat.size - static_cast<zip_uint64_t>(total));
        if (read <= 0)
            break;
        total += read;
    }
    // The stored checksum is compared once the whole part has been read.
    char extra = 0;
    // Asks for one byte more than stated. 0 means a proper end, 1 means the part is longer than it
    // claimed, and a negative value means a read or checksum error.
    const zip_int64_t after = zip_fread(file, &extra, 1);
    // Closed before the check, since damaged() throws and would leave the entry open.
    zip_fclose(file);
    if (total != static_cast<zip_int64_t>(stat.size) || after != 0)
        damaged(QStringLiteral("The workbook's part %1 is damaged.").arg(name));
    return bytes;
}

void XlsxWorkbookReader::readSharedStrings()
{
    if (m_sharedRead)
        return;
    // Set even when the part turns out to be missing, so a workbook without shared strings is not
    // searched again for each sheet.
    m_sharedRead = true;
    const QByteArray bytes = part(QStringLiteral("xl/sharedStrings.xml"), false);
    if (bytes.isEmpty())
        return;
    QXmlStreamReader xml(bytes);
    while (next(xml)) {
        // Items without text are appended too: cells refer to strings by position, and a skipped
        // one would shift all that follow.
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            m_shared.append(itemText(xml));
    }
}

// Fills m_dateStyles with one flag per cell format, in file order, so that a cell's style number
// can be used directly as the index.
void XlsxWorkbookReader::readStyles()
{
    if (m_stylesRead)
        return;
    m_stylesRead = true;
    const QByteArray bytes = part(QStringLiteral("xl/styles.xml"), false);
    if (bytes.isEmpty())
        return;
    QSet<int> customDates;
    // Ids the file itself defines as something other than a date are kept too, so that its
    // definition outranks the built-in meaning: an id 14 redefined as 0.00 is no date.
    QSet<int> customOthers;
    QXmlStreamReader xml(bytes);
    bool inCellFormats = false;
    while (next(xml)) {
        if (xml.isStartElement() && xml.name() == QLatin1String("numFmt")) {
            const int id = xml.attributes().value(QStringLiteral("numFmtId")).toInt();
            const bool date = showsDate(xml.attributes().value(QStringLiteral("formatCode")).toString());
            (date ? customDates : customOthers).insert(id);
        } else if (xml.name() == QLatin1String("cellXfs")) {
            // The same xf element also occurs in the list of named style formats. Counting those
            // would shift the positions, so only the ones between this element's start and end are
            // taken.
            inCellFormats = xml.isStartElement();
        } else if (inCellFormats && xml.isStartElement() && xml.name() == QLatin1String("xf")) {
            const int id = xml.attributes().value(QStringLiteral("numFmtId")).toInt();
            m_dateStyles.append(customDates.contains(id) || (!customOthers.contains(id) && builtInDate(id)));
        }
    }
}

QStringList XlsxWorkbookReader::sheetNames() const
{
    // Positions match the index that sheet() takes, including sheets whose part is unknown.
    QStringList names;
    for (const SheetRef &sheet : m_sheets)
        names.append(sheet.name);
    return names;
}

XlsxWorkbookReader::Table XlsxWorkbookReader::sheet(int index)
{
    if (index < 0 || index >= m_sheets.size() || m_sheets.at(index).part.isEmpty())
        damaged(QStringLiteral("The workbook has no such sheet."));
    // Both must be loaded before the cells are read, since each cell is turned into its final text
    // as it is met.
    readSharedStrings();
    readStyles();
    QXmlStreamReader xml(part(m_sheets.at(index).part, true));
    // Rows by their number; a row without a filled cell is left out.
    QMap<int, QMap<int, QString>> rows;
    int width = 0;
    int rowNumber = 0;
    int column = -1;
    QMap<int, QString> current;
    while (next(xml)) {
        if (xml.isStartElement() && xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int stated = xml.attributes().value(QStringLiteral("r")).toInt(&ok);
            // A row number counts only if it goes forward: after row 5, a row stating 3 or nothing
            // becomes row 6. Two rows therefore never share a number and overwrite each other.
            rowNumber = ok && stated > rowNumber ? stated : rowNumber + 1;
            column = -1;
            current.clear();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
            if (!current.isEmpty()) {
                width = std::max(width, current.lastKey() + 1);
                // Tests the size of the padded table, not the number of filled cells. A sheet that
                // reaches column 16384 may have 244 filled rows (3,997,696 cells); the next one is
                // refused.
                if (static_cast<qint64>(width) * (rows.size() + 1) > kMaxCells)
                    damaged(QStringLiteral("The sheet holds more than %1 cells.").arg(kMaxCells));
                rows.insert(rowNumber, current);
            }
        } else if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            const int stated = columnOf(attributes.value(QStringLiteral("r")));
            // A cell without a reference stands right after the one before it, or in column 0 at
            // the start of a row.
            column = stated >= 0 ? stated : column + 1;
            const QString type = attributes.value(QStringLiteral("t")).toString();
            bool styled = false;
            const int style = attributes.value(QStringLiteral("s")).toInt(&styled);
            // A missing or unknown style number makes the cell a plain number instead of failing
            // the sheet.
            const bool date = styled && style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style);
            QString value;
            QString inlineText;
            int depth = 1;
            // Child elements are consumed whole, so the only end seen here is the cell's own.
            // Formulas are skipped, and the result stored beside them is what gets read.
            while (depth > 0 && next(xml)) {
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("v")) {
                        value = xml.readElementText();
                    } else if (xml.name() == QLatin1String("is")) {
                        inlineText = itemText(xml);
                    } else {
                        xml.skipCurrentElement();
                    }
                } else if (xml.isEndElement()) {
                    --depth;
                }
            }
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int shared = value.trimmed().toInt(&ok);
                // The stored value is a position in the shared strings. One outside the list gives
                // empty text, and the cell is then left out like a blank one.
                text = ok && shared >= 0 && shared < m_shared.size() ? m_shared.at(shared) : QString();
            } else if (type == QLatin1String("inlineStr")) {
                text = inlineText;
            } else if (type == QLatin1String("b")) {
                text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type.isEmpty() || type == QLatin1String("n")) {
                // Only numeric cells look at the date flag; text in a cell with a date format
                // stays as it is.
                text = date ? serialDate(value, m_from1904) : plainNumber(value);
            } else if (type == QLatin1String("d")) {
                text = isoDate(value);
            } else {
                // Other types, such as the text result of a formula or an error code, are taken as
                // stored.
                text = value;
            }
            // Blank cells that carry only formatting are left out, so they neither widen the table
            // nor keep an empty row.
            if (!text.isEmpty())
                current.insert(column, text);
        }
    }
    Table table;
    table.reserve(rows.size());
    // The map gives the rows in ascending number, and gaps close up: filled rows 1 and 4 become
    // table rows 0 and 1, so a table index is not a sheet row number.
    for (const QMap<int, QString> &cells : std::as_const(rows)) {
        // Starts with an empty string for every column, so each row has the same width and callers
        // can index any column found in another row.
        QStringList row(width);
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            row[it.key()] = it.value();
        table.append(row);
    }
    return table;
}

XlsxWorkbookReader::Table XlsxWorkbookReader::firstNonEmptySheet()
{
    // A table is empty when its sheet has no filled cell, because sheet() leaves such rows out.
    return firstSheetWhere([](const Table &table) { return !table.isEmpty(); },
                           QStringLiteral("The workbook has no sheet with data."));
}

XlsxWorkbookReader::Table XlsxWorkbookReader::firstSheetWhere(const std::function<bool(const Table &)> &wanted,
                                                              const QString &refusal)
{
    for (int i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets.at(i).part.isEmpty())
            continue;
        // Sheets are read one by one until one fits, so later ones are not unpacked. A damaged
        // sheet before the match ends the search with its own error.
        Table table = sheet(i);
        if (wanted(table))
            return table;
    }
    damaged(refusal);
}

} // namespace erp
