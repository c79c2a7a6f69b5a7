#include "models/gst/gst_two_b_import.h"

#include <QLocale>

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

GstRows GstTwoBImport::normalize2BTable(const Table &table)
{
    if (table.isEmpty())
        return {};
    qsizetype headerRow = 0;
    const qsizetype searched = std::min(table.size(), kHeaderSearchRows);
    for (qsizetype r = 0; r < searched; ++r) {
        bool gstin = false;
        bool invoice = false;
        for (const QString &cell : table.at(r)) {
            const QString key = headerKey(cell);
            gstin = gstin || key.contains(QLatin1String("gstin"));
            invoice = invoice || key.contains(QLatin1String("invoice"));
        }
        if (gstin && invoice) {
            headerRow = r;
            break;
        }
    }
    QHash<QString, int> headers;
    const QStringList &header = table.at(headerRow);
    for (qsizetype c = 0; c < header.size(); ++c)
        headers.insert(headerKey(header.at(c)), static_cast<int>(c));

    // Each field's candidate columns are looked up once; a row then takes
    // the first that lies inside it, as cellByAliases does.
    QList<QList<int>> columns;
    QStringList keys;
    for (const Field &field : fields()) {
        columns.append(columnsOf(headers, field.aliases));
        keys.append(QString::fromLatin1(field.key));
    }
    GstRows rows;
    rows.reserve(table.size() - headerRow - 1);
    for (qsizetype r = headerRow + 1; r < table.size(); ++r) {
        const QStringList &cells = table.at(r);
        QVariantMap row;
        for (qsizetype f = 0; f < fields().size(); ++f) {
            const QString text = cellAt(columns.at(f), cells);
            if (fields().at(f).text)
                row.insert(keys.at(f), text);
            else
                row.insert(keys.at(f), amount(text));
        }
        if (row.value(QStringLiteral("gstin")).toString().isEmpty() &&
            row.value(QStringLiteral("invoice_number")).toString().isEmpty())
            continue;
        rows.append(row);
    }
    return rows;
}

} // namespace erp
