/*
 * Supplies the table and card cells of the quotation dashboard from row maps that the base model
 * fetches a page at a time. data() answers the roles that depend on layout or badge itself and
 * passes the rest to the base class, with displayValue() formatting the date, amount and status
 * columns. The badge wording from Rules::badge() is the shared key: colour, icon and tool tip are
 * chosen by comparing it. setCardText() switches column 0 between the row position and the whole
 * card text.
 */
#include "pages/quotation/quotation_dashboard_model.h"

#include "models/sales/quotation_conversion_rules.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "widgets/material_icons.h"

#include <QColor>
#include <QFont>
#include <QIcon>

namespace erp {

namespace {

using Rules = QuotationConversionRules;

// The order matters: data() and displayValue() address columns by number (1 number, 2 date, 5
// amount, kStatusColumn 6), so moving an entry means changing those too.
QList<PagedTableModel::Column> columnList()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {{QStringLiteral("id"), QStringLiteral("#")},
            {QStringLiteral("quotation_number"), QStringLiteral("Quotation No")},
            {QStringLiteral("quotation_date"), QStringLiteral("Date")},
            {QStringLiteral("customer_name"), QStringLiteral("Customer")},
            {QStringLiteral("branch"), QStringLiteral("Branch")},
            {QStringLiteral("grand_total"), QStringLiteral("Amount"), right},
            {QStringLiteral("status"), QStringLiteral("Status")}};
}

} // namespace

QuotationDashboardModel::QuotationDashboardModel(FetchPage fetch, QObject *parent)
    : PagedTableModel(columnList(), std::move(fetch), kDefaultPageSize, parent)
{}

QVariant QuotationDashboardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The position in the list, not the stored id: row 0 shows "1".
    if (role == Qt::DisplayRole && index.column() == 0 && !m_cardText)
        return QString::number(index.row() + 1);
    // Asks data() again with CardTextRole, which the branch further down answers, so the nesting
    // ends after one step.
    if (role == Qt::DisplayRole && index.column() == 0)
        return data(index, CardTextRole);
    if ((role == Qt::ForegroundRole || role == Qt::DecorationRole) &&
        (index.column() == kStatusColumn || (m_cardText && index.column() == 0))) {
        const QVariantMap &row = rowAt(index.row());
        // In card mode column 0 gets the badge's icon but an invalid colour, which leaves the text
        // in the view's own colour.
        if (role == Qt::ForegroundRole)
            return index.column() == kStatusColumn ? QVariant(badgeColour(row)) : QVariant();
        return MaterialIcons::icon(badgeIcon(row), badgeColour(row));
    }
    if (role == Qt::ToolTipRole && index.column() == kStatusColumn) {
        const QString tip = badgeToolTip(rowAt(index.row()));
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    if (role == Qt::FontRole && (index.column() == 1 || index.column() == 5)) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == CardTextRole) {
        const QVariantMap &row = rowAt(index.row());
        // One arg() call fills the seven places in a single pass, so a "%1" inside a customer name
        // stays as typed. The two line breaks make the three lines the history page splits apart.
        return QStringLiteral("%1. %2   [%3]\n%4\n%5 • %6 • %7")
            .arg(QString::number(index.row() + 1), Lenient::toText(row.value(QStringLiteral("quotation_number"))),
                 Rules::badge(row), Lenient::toText(row.value(QStringLiteral("customer_name"))),
                 AppDate::displayStored(row.value(QStringLiteral("quotation_date"))),
                 Lenient::toText(row.value(QStringLiteral("branch"))),
                 Rules::money(row.value(QStringLiteral("grand_total"))));
    }
    return PagedTableModel::data(index, role);
}

QColor QuotationDashboardModel::badgeColour(const QVariantMap &quotation)
{
    // Invoice green, Service blue, Draft orange, as the badges read.
    const QString badge = Rules::badge(quotation);
    // Orange is the fallback for whatever is neither "Invoice" nor "Service".
    return badge == QLatin1String("Invoice")   ? QColor(0x2E, 0x7D, 0x32)
           : badge == QLatin1String("Service") ? QColor(0x15, 0x65, 0xC0)
                                               : QColor(0xEF, 0x6C, 0x00);
}

QString QuotationDashboardModel::badgeIcon(const QVariantMap &quotation)
{
    const QString badge = Rules::badge(quotation);
    return badge == QLatin1String("Invoice")   ? QStringLiteral("receipt")
           : badge == QLatin1String("Service") ? QStringLiteral("build")
                                               : QStringLiteral("edit_note");
}

QString QuotationDashboardModel::badgeToolTip(const QVariantMap &quotation)
{
    const QString badge = Rules::badge(quotation);
    if (badge == QLatin1String("Invoice"))
        return QStringLiteral("Invoice done - click to preview");
    if (badge == QLatin1String("Service"))
        return QStringLiteral("Job Card created - click to open Service management");
    return {};
}

void QuotationDashboardModel::setCardText(bool cardText)
{
    if (m_cardText == cardText)
        return;
    m_cardText = cardText;
    // An empty model has no last row to name, so nothing is emitted. Otherwise column 0 alone is
    // reported, the one column whose content depends on the flag.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

QVariant QuotationDashboardModel::displayValue(const QVariantMap &row, int column) const
{
    switch (column) {
    case 2:
        return AppDate::displayStored(row.value(QStringLiteral("quotation_date")));
    case 5:
        return Rules::money(row.value(QStringLiteral("grand_total")));
    case kStatusColumn:
        return Rules::badge(row);
    default:
        return PagedTableModel::displayValue(row, column);
    }
}

} // namespace erp

#include "moc_quotation_dashboard_model.cpp"
