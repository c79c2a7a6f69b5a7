/*
 * Feeds the serial table from two lists: m_records, the full set, and m_shown, the records that
 * pass the current filter. setFilter() rebuilds m_shown and restarts the paging, and the base
 * class then pulls pages through the function passed to its constructor. displayValue() turns a
 * record into cell text, while data() adds what depends on the row number or role: position,
 * colours, bold text, the history icon and its tooltip.
 */
#include "pages/inventory/serial_list_model.h"

#include "models/products/product_serial_rules.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFont>

namespace erp {

namespace {

// A key for the column list alone: displayValue() returns before it would look the position up in
// a record.
const QString kPosition = QStringLiteral("_position");

// The order must follow ColumnIndex, because displayValue() and data() pick their cases by column
// number while the default text is found through the key at that same number.
QList<PagedTableModel::Column> serialColumns()
{
    return {{kPosition, QStringLiteral("#")},
            {QStringLiteral("serial_number"), QStringLiteral("Serial Number")},
            {QStringLiteral("barcode"), QStringLiteral("Barcode")},
            {QStringLiteral("status"), QStringLiteral("Status")},
            {QStringLiteral("purchase_number"), QStringLiteral("Purchase No.")},
            {QStringLiteral("purchase_date"), QStringLiteral("Purchase Date")},
            {QStringLiteral("sale_bill_number"), QStringLiteral("Sale Bill")},
            {QStringLiteral("customer_name"), QStringLiteral("Customer")},
            {QStringLiteral("service_job_card_number"), QStringLiteral("Service Job Card")},
            {QStringLiteral("warranty_months"), QStringLiteral("Warranty")},
            {QStringLiteral("id"), QStringLiteral("History")}};
}

std::optional<ThemeColor> statusColor(const QString &status)
{
    if (status == ProductSerialRules::kAvailable)
        return ThemeColor::Success;
    if (status == ProductSerialRules::kSold)
        return ThemeColor::Alert;
    if (status == ProductSerialRules::kService)
        return ThemeColor::Primary;
    // An unknown status gets no colour of its own, so the view draws it in its normal text colour.
    return std::nullopt;
}

std::optional<ThemeColor> warrantyColor(const QString &state)
{
    if (state == QLatin1String("ACTIVE"))
        return ThemeColor::Success;
    if (state == QLatin1String("EXPIRED"))
        return ThemeColor::Error;
    return ThemeColor::TextMuted;
}

} // namespace

// The page function reads m_shown, which is constructed after the base class, so it must not be
// called until the base constructor has finished; setFilter() in the body starts the first load.
// With 120 matches, offset 100 and limit 50, mid() returns the last 20.
SerialListModel::SerialListModel(QList<QVariantMap> records, QDate today, QObject *parent)
    : PagedTableModel(
          serialColumns(), [this](int offset, int limit) { return m_shown.mid(offset, limit); }, kDefaultPageSize,
          parent),
      m_records(std::move(records)), m_today(today)
{
    setFilter(QString(), ProductSerialRules::kAll);
}

void SerialListModel::setFilter(const QString &query, const QString &statusFilter)
{
    const QString needle = query.trimmed().toLower();
    m_shown.clear();
    for (const QVariantMap &record : m_records) {
        // Shared, not copied: the position comes from the row itself.
        if (ProductSerialRules::matches(record, needle, statusFilter))
            m_shown.append(record);
    }
    // m_shown must be complete by now, since the pages are cut from it. The first fetch is made
    // here rather than left to the view, so rows are there as soon as the filter is set.
    reload();
    if (canFetchMore({}))
        fetchMore({});
}

QVariant SerialListModel::displayValue(const QVariantMap &row, int column) const
{
    switch (column) {
    case Position:
        // Drawn from the index (see data()).
        return QVariant();
    case PurchaseDate:
        return ProductSerialRules::formatDisplayDate(ProductSerialRules::text(row, QStringLiteral("purchase_date")));
    // Shows the state worked out for m_today, not the stored months; warrantyColor() compares this
    // same string.
    case Warranty:
        return ProductSerialRules::warrantyStatus(row, m_today);
    case History:
        return QVariant();
    default:
        break;
    }
    const QString text = ProductSerialRules::text(row, columns().at(column).key);
    return text.isEmpty() ? QStringLiteral("—") : text;
}

QVariant SerialListModel::data(const QModelIndex &index, int role) const
{
    // Keeps rowAt() within the rows fetched so far; the base class answers for other indexes.
    if (!index.isValid() || index.row() >= rowCount())
        return PagedTableModel::data(index, role);
    const QVariantMap &row = rowAt(index.row());
    // Numbers the shown rows, not the records: the fifth record becomes 1 if it is the first to
    // match.
    if (role == Qt::DisplayRole && index.column() == Position)
        return index.row() + 1;
    switch (role) {
    case Qt::ForegroundRole: {
        std::optional<ThemeColor> colour;
        if (index.column() == Status)
            colour = statusColor(ProductSerialRules::text(row, QStringLiteral("status")));
        else if (index.column() == Warranty)
            colour = warrantyColor(ProductSerialRules::warrantyStatus(row, m_today));
        return colour ? QVariant(ThemePalette::color(*colour)) : QVariant();
    }
    case Qt::FontRole:
        if (index.column() == SerialNumber || index.column() == Status || index.column() == Warranty) {
            // Only the weight is set, so the view's own family and size still apply.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() == History)
            return MaterialIcons::icon(QStringLiteral("history"), ThemePalette::color(ThemeColor::Primary));
        return {};
    case Qt::ToolTipRole:
        if (index.column() == History)
            return QStringLiteral("View Serial History");
        return {};
    default:
        return PagedTableModel::data(index, role);
    }
}

} // namespace erp

#include "moc_serial_list_model.cpp"
