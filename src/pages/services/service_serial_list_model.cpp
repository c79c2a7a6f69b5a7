/*
 * Presents stored serials as a paged, one-column list in which one row can be marked as chosen.
 * The paged base model fetches the rows; this class turns each into a two-part text and draws a
 * radio button icon beside it. The choice is kept as a row id and not as a position, so it stays
 * with its row when the list changes.
 */
#include "pages/services/service_serial_list_model.h"

#include "utils/row_value.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

namespace erp {

namespace {

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

ServiceSerialListModel::ServiceSerialListModel(FetchPage fetch, QObject *parent)
    : PagedTableModel({{QStringLiteral("product_name"), QStringLiteral("Product / Serial")}}, std::move(fetch),
                      kDefaultPageSize, parent)
{}

void ServiceSerialListModel::setChosenId(qint64 id)
{
    m_chosenId = id;
    // Announces all loaded rows, because the row chosen before has to lose its mark as well. Only
    // the icon role is named, so texts need not be read again.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

QVariant ServiceSerialListModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DecorationRole && checkIndex(index, CheckIndexOption::IndexIsValid)) {
        // An id of 0 or less means that nothing is chosen.
        const bool chosen = m_chosenId > 0 && RowValue::integer(rowAt(index.row()), QStringLiteral("id")) == m_chosenId;
        return MaterialIcons::icon(chosen ? QStringLiteral("radio_button_checked")
                                          : QStringLiteral("radio_button_unchecked"),
                                   ThemePalette::color(ThemeColor::Primary));
    }
    return PagedTableModel::data(index, role);
}

QString ServiceSerialListModel::title(const QVariantMap &row)
{
    const QString name = RowValue::text(row, QStringLiteral("product_name"));
    return name.isEmpty() ? QStringLiteral("Unknown Product") : name;
}

QString ServiceSerialListModel::subtitle(const QVariantMap &row)
{
    QString text = QStringLiteral("Serial: ") + orDash(RowValue::trimmedText(row, QStringLiteral("serial_number"))) +
                   QStringLiteral("  •  Barcode: ") + orDash(RowValue::trimmedText(row, QStringLiteral("barcode"))) +
                   QStringLiteral("\nStatus: ") + orDash(RowValue::trimmedText(row, QStringLiteral("status")));
    // The customer is left out when empty, while the other fields show a dash.
    if (const QString customer = RowValue::trimmedText(row, QStringLiteral("customer_name")); !customer.isEmpty())
        text += QStringLiteral("  •  Customer: ") + customer;
    return text;
}

QVariant ServiceSerialListModel::displayValue(const QVariantMap &row, int) const
{
    return title(row) + QLatin1Char('\n') + subtitle(row);
}

} // namespace erp

#include "moc_service_serial_list_model.cpp"
