#include "models/gst/gst_two_b_import.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace erp {

namespace {

// The header is looked for among this many leading rows.
constexpr qsizetype kHeaderSearchRows = 20;

struct Field {
    const char *key;
    QStringList aliases;
    bool text = false;
    // Written only when the sheet has a column for it.
    bool optional = false;
};

QStringList gstinAliases()
{
    return {QStringLiteral("GSTIN of supplier"), QStringLiteral("Supplier GSTIN"), QStringLiteral("GSTIN")};
}

QList<Field> amountFields()
{
    return {
        {"taxable_value", {QStringLiteral("Taxable Value"), QStringLiteral("Taxable Amount")}},
        {"cgst", {QStringLiteral("CGST"), QStringLiteral("Central Tax")}},
        {"sgst", {QStringLiteral("SGST"), QStringLiteral("State/UT Tax"), QStringLiteral("State Tax")}},
        {"igst", {QStringLiteral("IGST"), QStringLiteral("Integrated Tax")}},
    };
}

// An invoice of several rates is one row per rate; a sheet that names the
// rate gives it, else the rate is what the row's tax is of its value.
const Field kRate{
    "rate", {QStringLiteral("Rate"), QStringLiteral("Rate (%)"), QStringLiteral("Tax Rate")}, false, true};

// The statement's column names for each 2B key, in the order tried.
const QList<Field> &fields()
{
    static const QList<Field> table = [] {
        QList<Field> all = {
            {"gstin", gstinAliases(), true},
            {"invoice_number",
             {QStringLiteral("Invoice number"), QStringLiteral("Invoice No"), QStringLiteral("Document number")},
             true},
            {"invoice_date", {QStringLiteral("Invoice date"), QStringLiteral("Document date")}, true},
        };
        all += amountFields();
        all.append({"invoice_value",
                    {QStringLiteral("Invoice Value"), QStringLiteral("Total Invoice Value"),
                     QStringLiteral("Invoice Amount")}});
        all.append(kRate);
        return all;
    }();
    return table;
}

// The credit and debit notes sheet: a note's number, date and value take the
// invoice's keys, and its type says which kind of note it is.
const QList<Field> &noteFields()
{
    static const QList<Field> table = [] {
        QList<Field> all = {
            {"gstin", gstinAliases(), true},
            {"invoice_number", {QStringLiteral("Note number"), QStringLiteral("Note No")}, true},
            {"invoice_date", {QStringLiteral("Note date")}, true},
        };
        all += amountFields();
        all.append({"invoice_value", {QStringLiteral("Note Value"), QStringLiteral("Note Amount")}});
        all.append(kRate);
        all.append({"note_type", {QStringLiteral("Note type")}, true});
        return all;
    }();
    return table;
}

void endRow(QStringList &row, QString &cell, GstTwoBImport::Table &table)
{
    row.append(cell.trimmed());
    cell.clear();
    for (const QString &text : std::as_const(row)) {
        if (!text.isEmpty()) {
            table.append(row);
            break;
        }
    }
    row = QStringList();
}

} // namespace

GstTwoBImport::Table GstTwoBImport::parseCsv(const QString &text)
{
    Table table;
    QStringList row;
    QString cell;
    bool quoted = false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('"')) {
            if (quoted && i + 1 < size && text.at(i + 1) == QLatin1Char('"')) {
                cell += QLatin1Char('"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (quoted) {
            cell += ch;
        } else if (ch == QLatin1Char(',')) {
            row.append(cell.trimmed());
            cell.clear();
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            if (ch == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow(row, cell, table);
        } else {
            cell += ch;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        endRow(row, cell, table);
    return table;
}

QString GstTwoBImport::headerKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    for (const QChar ch : text.toLower()) {
        const char16_t c = ch.unicode();
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            key += ch;
    }
    return key;
}

namespace {

// The header map's columns for the aliases, in alias order.
QList<int> columnsOf(const QHash<QString, int> &headers, const QStringList &aliases)
{
    QList<int> columns;
    for (const QString &alias : aliases) {
        const auto it = headers.constFind(GstTwoBImport::headerKey(alias));
        if (it != headers.cend() && it.value() >= 0)
            columns.append(it.value());
    }
    return columns;
}

QString cellAt(const QList<int> &columns, const QStringList &row)
{
    for (const int column : columns) {
        if (column < row.size())
            return row.at(column).trimmed();
    }
    return {};
}

} // namespace

QString GstTwoBImport::cellByAliases(const QHash<QString, int> &headers, const QStringList &row,
                                     const QStringList &aliases)
{
    return cellAt(columnsOf(headers, aliases), row);
}

double GstTwoBImport::amount(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char(','));
    plain = plain.trimmed();
    // Digits, sign, point and exponent only: a currency sign, a word, "inf"
    // or "nan" is no amount.
    for (const QChar ch : std::as_const(plain)) {
        const char16_t c = ch.unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E'))
            return 0;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    return ok && std::isfinite(value) ? value : 0;
}

namespace {

// Where a table's header lies: the column of each header key, and the row
// its data begins on.
struct Header {
    QHash<QString, int> columns;
    qsizetype dataRow = 0;
};

void addKeys(const QStringList &cells, QHash<QString, int> &columns)
{
    for (qsizetype c = 0; c < cells.size(); ++c)
        columns.insert(GstTwoBImport::headerKey(cells.at(c)), static_cast<int>(c));
}

bool namesAField(const QList<Field> &sheetFields, const QStringList &cells)
{
    QSet<QString> keys;
    for (const Field &field : sheetFields) {
        for (const QString &alias : field.aliases)
            keys.insert(GstTwoBImport::headerKey(alias));
    }
    for (const QString &cell : cells) {
        if (keys.contains(GstTwoBImport::headerKey(cell)))
            return true;
    }
    return false;
}

// The portal heads its sheets with two rows: group names ("Invoice Details",
// "Tax Amount") over the column names, a merged cell holding its text in the
// top row only. The row under the header continues it when it names a
// column and holds no GSTIN of its own under the GSTIN heading; an invoice
// row has one there.
bool continuesHeader(const QList<Field> &sheetFields, const QHash<QString, int> &columns, const QStringList &below)
{
    if (!namesAField(sheetFields, below))
        return false;
    const QStringList aliases = gstinAliases();
    const QString gstin = GstTwoBImport::cellByAliases(columns, below, aliases);
    if (gstin.isEmpty())
        return true;
    for (const QString &alias : aliases) {
        if (GstTwoBImport::headerKey(alias) == GstTwoBImport::headerKey(gstin))
            return true;
    }
    return false;
}

// `word` is what the header's number column speaks of: "invoice", or "note"
// on the notes sheet.
Header headerOf(const GstTwoBImport::Table &table, const QList<Field> &sheetFields, QLatin1String word)
{
    Header header;
    if (table.isEmpty())
        return header;
    qsizetype headerRow = 0;
    const qsizetype searched = std::min(table.size(), kHeaderSearchRows);
    for (qsizetype r = 0; r < searched; ++r) {
        bool gstin = false;
        bool number = false;
        for (const QString &cell : table.at(r)) {
            const QString key = GstTwoBImport::headerKey(cell);
            gstin = gstin || key.contains(QLatin1String("gstin"));
            number = number || key.contains(word);
        }
        if (gstin && number) {
            headerRow = r;
            break;
        }
    }
    addKeys(table.at(headerRow), header.columns);
    header.dataRow = headerRow + 1;
    // A column named in the second row takes its name from there.
    if (header.dataRow < table.size() && continuesHeader(sheetFields, header.columns, table.at(header.dataRow))) {
        addKeys(table.at(header.dataRow), header.columns);
        ++header.dataRow;
    }
    return header;
}

GstRows normalizedRows(const GstTwoBImport::Table &table, const QList<Field> &sheetFields, QLatin1String word)
{
    if (table.isEmpty())
        return {};
    const Header header = headerOf(table, sheetFields, word);

    // Each field's candidate columns are looked up once; a row then takes
    // the first that lies inside it, as cellByAliases does.
    QList<QList<int>> columns;
    QStringList keys;
    for (const Field &field : sheetFields) {
        columns.append(columnsOf(header.columns, field.aliases));
        keys.append(QString::fromLatin1(field.key));
    }
    GstRows rows;
    rows.reserve(std::max<qsizetype>(0, table.size() - header.dataRow));
    for (qsizetype r = header.dataRow; r < table.size(); ++r) {
        const QStringList &cells = table.at(r);
        QVariantMap row;
        for (qsizetype f = 0; f < sheetFields.size(); ++f) {
            const Field &field = sheetFields.at(f);
            if (field.optional && columns.at(f).isEmpty())
                continue;
            const QString text = cellAt(columns.at(f), cells);
            if (field.text)
                row.insert(keys.at(f), text);
            else
                row.insert(keys.at(f), GstTwoBImport::amount(text));
        }
        // The sheet's own sum ("Total" or "Grand Total" under the GSTIN
        // heading, no invoice number) is no invoice.
        static const QRegularExpression totalLabel(QStringLiteral("^(grand\\s+)?total\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
        const QString gstin = row.value(QStringLiteral("gstin")).toString().trimmed();
        const bool numbered = !row.value(QStringLiteral("invoice_number")).toString().isEmpty();
        if (!numbered && (gstin.isEmpty() || totalLabel.match(gstin).hasMatch()))
            continue;
        rows.append(row);
    }
    return rows;
}

} // namespace

bool GstTwoBImport::namesInvoiceColumns(const Table &table)
{
    const Header header = headerOf(table, fields(), QLatin1String("invoice"));
    return !columnsOf(header.columns, fields().at(0).aliases).isEmpty() &&
           !columnsOf(header.columns, fields().at(1).aliases).isEmpty();
}

GstRows GstTwoBImport::normalize2BTable(const Table &table)
{
    return normalizedRows(table, fields(), QLatin1String("invoice"));
}

GstRows GstTwoBImport::normalize2BNotes(const Table &table)
{
    GstRows rows = normalizedRows(table, noteFields(), QLatin1String("note"));
    for (QVariantMap &row : rows) {
        const QString type = row.value(QStringLiteral("note_type")).toString();
        row.insert(QStringLiteral("note_type"), type.contains(QLatin1String("debit"), Qt::CaseInsensitive)
                                                    ? GstTwoBImport::kDebitNote
                                                    : GstTwoBImport::kCreditNote);
    }
    return rows;
}

bool GstTwoBImport::isNotesSheet(const QString &sheetName)
{
    return headerKey(sheetName) == QLatin1String("b2bcdnr");
}

} // namespace erp
