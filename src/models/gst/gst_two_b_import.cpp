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
};

// The statement's column names for each 2B key, in the order tried.
const QList<Field> &fields()
{
    static const QList<Field> table = {
        {"gstin",
         {QStringLiteral("GSTIN of supplier"), QStringLiteral("Supplier GSTIN"), QStringLiteral("GSTIN")},
         true},
        {"invoice_number",
         {QStringLiteral("Invoice number"), QStringLiteral("Invoice No"), QStringLiteral("Document number")},
         true},
        {"invoice_date", {QStringLiteral("Invoice date"), QStringLiteral("Document date")}, true},
        {"taxable_value", {QStringLiteral("Taxable Value"), QStringLiteral("Taxable Amount")}},
        {"cgst", {QStringLiteral("CGST"), QStringLiteral("Central Tax")}},
        {"sgst", {QStringLiteral("SGST"), QStringLiteral("State/UT Tax"), QStringLiteral("State Tax")}},
        {"igst", {QStringLiteral("IGST"), QStringLiteral("Integrated Tax")}},
        {"invoice_value",
         {QStringLiteral("Invoice Value"), QStringLiteral("Total Invoice Value"), QStringLiteral("Invoice Amount")}},
    };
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

bool namesAField(const QStringList &cells)
{
    static const QSet<QString> keys = [] {
        QSet<QString> all;
        for (const Field &field : fields()) {
            for (const QString &alias : field.aliases)
                all.insert(GstTwoBImport::headerKey(alias));
        }
        return all;
    }();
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
bool continuesHeader(const QHash<QString, int> &columns, const QStringList &below)
{
    if (!namesAField(below))
        return false;
    const QStringList &gstinAliases = fields().first().aliases;
    const QString gstin = GstTwoBImport::cellByAliases(columns, below, gstinAliases);
    if (gstin.isEmpty())
        return true;
    for (const QString &alias : gstinAliases) {
        if (GstTwoBImport::headerKey(alias) == GstTwoBImport::headerKey(gstin))
            return true;
    }
    return false;
}

Header headerOf(const GstTwoBImport::Table &table)
{
    Header header;
    if (table.isEmpty())
        return header;
    qsizetype headerRow = 0;
    const qsizetype searched = std::min(table.size(), kHeaderSearchRows);
    for (qsizetype r = 0; r < searched; ++r) {
        bool gstin = false;
        bool invoice = false;
        for (const QString &cell : table.at(r)) {
            const QString key = GstTwoBImport::headerKey(cell);
            gstin = gstin || key.contains(QLatin1String("gstin"));
            invoice = invoice || key.contains(QLatin1String("invoice"));
        }
        if (gstin && invoice) {
            headerRow = r;
            break;
        }
    }
    addKeys(table.at(headerRow), header.columns);
    header.dataRow = headerRow + 1;
    // A column named in the second row takes its name from there.
    if (header.dataRow < table.size() && continuesHeader(header.columns, table.at(header.dataRow))) {
        addKeys(table.at(header.dataRow), header.columns);
        ++header.dataRow;
    }
    return header;
}

} // namespace

bool GstTwoBImport::namesInvoiceColumns(const Table &table)
{
    const Header header = headerOf(table);
    return !columnsOf(header.columns, fields().at(0).aliases).isEmpty() &&
           !columnsOf(header.columns, fields().at(1).aliases).isEmpty();
}

GstRows GstTwoBImport::normalize2BTable(const Table &table)
{
    if (table.isEmpty())
        return {};
    const Header header = headerOf(table);

    // Each field's candidate columns are looked up once; a row then takes
    // the first that lies inside it, as cellByAliases does.
    QList<QList<int>> columns;
    QStringList keys;
    for (const Field &field : fields()) {
        columns.append(columnsOf(header.columns, field.aliases));
        keys.append(QString::fromLatin1(field.key));
    }
    GstRows rows;
    rows.reserve(std::max<qsizetype>(0, table.size() - header.dataRow));
    for (qsizetype r = header.dataRow; r < table.size(); ++r) {
        const QStringList &cells = table.at(r);
        QVariantMap row;
        for (qsizetype f = 0; f < fields().size(); ++f) {
            const QString text = cellAt(columns.at(f), cells);
            if (fields().at(f).text)
                row.insert(keys.at(f), text);
            else
                row.insert(keys.at(f), amount(text));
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

} // namespace erp
