#include "models/gst/gst_two_b_import.h"

#include <QRegularExpression>

#include <cmath>

namespace erp {

namespace {

// The header is looked for among this many leading rows.
constexpr qsizetype kHeaderSearchRows = 20;

struct Field {
    const char *key;
    QStringList aliases;
};

// The statement's column names for each 2B key, in the order tried.
const QList<Field> &fields()
{
    static const QList<Field> table = {
        {"gstin", {QStringLiteral("GSTIN of supplier"), QStringLiteral("Supplier GSTIN"), QStringLiteral("GSTIN")}},
        {"invoice_number",
         {QStringLiteral("Invoice number"), QStringLiteral("Invoice No"), QStringLiteral("Document number")}},
        {"invoice_date", {QStringLiteral("Invoice date"), QStringLiteral("Document date")}},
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

QString GstTwoBImport::cellByAliases(const QHash<QString, int> &headers, const QStringList &row,
                                     const QStringList &aliases)
{
    for (const QString &alias : aliases) {
        const auto it = headers.constFind(headerKey(alias));
        if (it != headers.cend() && it.value() >= 0 && it.value() < row.size())
            return row.at(it.value()).trimmed();
    }
    return {};
}

double GstTwoBImport::amount(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    QString plain = text;
    plain.remove(QLatin1Char(','));
    plain = plain.trimmed();
    if (!decimal.match(plain).hasMatch())
        return 0;
    const double value = plain.toDouble();
    return std::isfinite(value) ? value : 0;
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

    GstRows rows;
    rows.reserve(table.size() - headerRow - 1);
    for (qsizetype r = headerRow + 1; r < table.size(); ++r) {
        const QStringList &cells = table.at(r);
        QVariantMap row;
        for (const Field &field : fields()) {
            const QString text = cellByAliases(headers, cells, field.aliases);
            const QString key = QString::fromLatin1(field.key);
            if (key == QLatin1String("gstin") || key == QLatin1String("invoice_number") ||
                key == QLatin1String("invoice_date"))
                row.insert(key, text);
            else
                row.insert(key, amount(text));
        }
        if (row.value(QStringLiteral("gstin")).toString().isEmpty() &&
            row.value(QStringLiteral("invoice_number")).toString().isEmpty())
            continue;
        rows.append(row);
    }
    return rows;
}

} // namespace erp
