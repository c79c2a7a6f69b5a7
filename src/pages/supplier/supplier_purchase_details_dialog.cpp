/*
 * Builds a dialog for one purchase bill: title, date and total at the top, a scrolling list of
 * items, and a Close button. The constructor lays everything out once from the rows it is given
 * and keeps none of them, so later changes to the data do not appear in an open dialog. Title and
 * total come from SupplierLedgerCard's own formatting.
 */
#include "pages/supplier/supplier_purchase_details_dialog.h"

#include "models/purchases/supplier_account_rules.h"
#include "pages/supplier/supplier_ledger_card.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

SupplierPurchaseDetailsDialog::SupplierPurchaseDetailsDialog(const QVariantMap &bill, const QList<QVariantMap> &items,
                                                             QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("purchase-details"));
    setWindowTitle(SupplierLedgerCard::title(bill));
    resize(650, 420);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(SupplierLedgerCard::title(bill), this);
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    layout->addWidget(heading);
    layout->addWidget(
        new QLabel(QStringLiteral("Date: ") +
                       AppDate::displayStored(bill.value(QStringLiteral("purchase_date")), QStringLiteral("-")),
                   this));
    layout->addWidget(new QLabel(QStringLiteral("Total: ") + SupplierLedgerCard::totalText(bill), this));
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    layout->addWidget(rule);
    auto *itemsHeading = new QLabel(QStringLiteral("Items"), this);
    ThemePalette::applyFont(itemsHeading, ThemeFont::CardHeading, true);
    layout->addWidget(itemsHeading);

    auto *scroll = new QScrollArea(this);
    // Lets the list fill the width of the scroll area, which is what pushes the totals to the
    // right edge.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("purchase-items"));
    auto *grid = new QGridLayout(list);
    // The message takes row 0; the loop below then adds nothing.
    if (items.isEmpty())
        grid->addWidget(new QLabel(QStringLiteral("No purchase items found."), list), 0, 0);
    for (int i = 0; i < items.size(); ++i) {
        const QVariantMap &item = items.at(i);
        auto *name = new QLabel(RowValue::text(item, QStringLiteral("product_name")), list);
        name->setObjectName(QStringLiteral("item-name"));
        auto *quantity = new QLabel(quantityLine(item), list);
        quantity->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        // Read from the item's own field, not multiplied from quantity and rate, so it need not
        // equal the product shown beside it.
        auto *total = new QLabel(MoneyText::screen(Lenient::toDouble(item.value(QStringLiteral("total")))), list);
        total->setObjectName(QStringLiteral("item-total"));
        // Changes a copy of the label's font, so family and size stay as they were.
        QFont bold = total->font();
        bold.setBold(true);
        total->setFont(bold);
        // Each item takes two grid rows, name above quantity, and its total spans both in column
        // 1. The third item (i = 2) uses rows 4 and 5.
        grid->addWidget(name, 2 * i, 0);
        grid->addWidget(quantity, 2 * i + 1, 0);
        grid->addWidget(total, 2 * i, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The first row below the content takes the spare height, so items stay packed at the top.
    // Three items fill rows 0 to 5 and row 6 stretches; with no items it is row 1, under the
    // message.
    grid->setRowStretch(std::max<int>(1, 2 * static_cast<int>(items.size())), 1);
    scroll->setWidget(list);
    // The stretch of 1 gives extra dialog height to the item list rather than to the headings.
    layout->addWidget(scroll, 1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close-details"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

QString SupplierPurchaseDetailsDialog::quantityLine(const QVariantMap &item)
{
    return QStringLiteral("Qty: ") + QString::number(Lenient::toInt(item.value(QStringLiteral("quantity")))) +
           QStringLiteral("  ×  ") + MoneyText::screen(Lenient::toDouble(item.value(QStringLiteral("purchase_rate"))));
}

} // namespace erp

#include "moc_supplier_purchase_details_dialog.cpp"
