/*
 * Builds a read-only view of an order, entirely in the constructor, from rows the caller has
 * already loaded. The supplier, branch, items, total and notes sit in a scroll area, with the
 * number above it and the close button below, so both stay visible however many items there are.
 * Nothing is queried or written back. An exception while an item is formatted leaves the
 * constructor, so callers construct the dialog inside a try block.
 */
#include "pages/purchase/purchase_order_details_dialog.h"

#include "models/products/product_unit.h"
#include "services/printing/purchase_order_pdf.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

namespace {

// An amount the row lacks shows as 0.
const QString kNone = QStringLiteral("0");

// Fixed width of the scrolled content; the dialog opens 48 wider, at 698, to leave room around it.
constexpr int kContentWidth = 650;

// Plain text is forced because QLabel otherwise guesses the format: a product name or note
// containing "<b>" would be shown as markup instead of as typed. Long texts wrap within the
// content width.
QLabel *label(const QString &text, QWidget *parent, const QString &objectName = {})
{
    auto *made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(true);
    if (!objectName.isEmpty())
        made->setObjectName(objectName);
    return made;
}

} // namespace

PurchaseOrderDetailsDialog::PurchaseOrderDetailsDialog(const Row &order, const Rows &items, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("purchase-order-details"));
    const QString number = RowValue::text(order, QStringLiteral("purchase_number"));
    setWindowTitle(number);
    auto *outer = new QVBoxLayout(this);
    auto *title = label(number, this, QStringLiteral("details-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setFixedWidth(kContentWidth);
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(label(RowValue::text(order, QStringLiteral("supplier_name")) + QStringLiteral(" • ") +
                                RowValue::text(order, QStringLiteral("order_status")),
                            content, QStringLiteral("details-supplier")));
    layout->addWidget(label(QStringLiteral("Branch: ") + RowValue::text(order, QStringLiteral("branch")), content,
                            QStringLiteral("details-branch")));
    for (int i = 0; i < items.size(); ++i) {
        const Row &item = items.at(i);
        auto *row = new QWidget(content);
        // Numbered from 1, so the first item is "details-item-1". The labels inside reuse the same
        // names in every row and have to be looked up within their row.
        row->setObjectName(QStringLiteral("details-item-%1").arg(i + 1));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto *texts = new QVBoxLayout;
        texts->addWidget(label(RowValue::text(item, QStringLiteral("product_name")), row));
        // This is where an unreadable unit throws. A rate the row lacks is written as "0".
        auto *detail = label(
            ProductUnit::quantity(item.value(QStringLiteral("quantity")), item.value(QStringLiteral("unit"))) +
                QStringLiteral(" × ") + MoneyText::screenAsStored(item.value(QStringLiteral("purchase_rate")), kNone),
            row, QStringLiteral("item-quantity"));
        detail->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        texts->addWidget(detail);
        // The stretch goes to the texts, which pushes the item's total to the right edge.
        line->addLayout(texts, 1);
        line->addWidget(label(MoneyText::screenAsStored(item.value(QStringLiteral("total")), kNone), row,
                              QStringLiteral("item-total")));
        layout->addWidget(row);
    }
    auto *total =
        label(QStringLiteral("Total: ") + MoneyText::screenAsStored(order.value(QStringLiteral("grand_total")), kNone),
              content, QStringLiteral("details-total"));
    QFont bold = total->font();
    bold.setBold(true);
    total->setFont(bold);
    layout->addWidget(total);
    layout->addWidget(label(RowValue::text(order, QStringLiteral("notes")), content, QStringLiteral("details-notes")));
    // Takes up spare height so that a short order stays at the top instead of spreading out.
    layout->addStretch(1);
    // Set once the layout is in place, as QScrollArea requires for its widget.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close-details"));
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter would
    // close the dialog.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    resize(kContentWidth + 48, 480);
}

} // namespace erp

#include "moc_purchase_order_details_dialog.cpp"
