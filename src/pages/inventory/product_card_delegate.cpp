/*
 * Paints product rows as cards and turns mouse releases on them into actionRequested. Each row
 * arrives as a map under PagedTableModel::RowRole and becomes a Product before drawing. paint()
 * and editorEvent() both take the button's place from adjustRect(), so the drawn button and the
 * clickable area stay the same; change its geometry only there.
 */
#include "pages/inventory/product_card_delegate.h"

#include "models/products/inventory_list_rules.h"
#include "models/products/product.h"
#include "models/sales/bill_figures.h"
#include "widgets/card_painter.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace erp {

namespace {

// Width kept free at the card's right edge for the stock column; the button is placed from it too.
constexpr int kStockWidth = 96;

Product productOf(const QModelIndex &index)
{
    return Product::fromMap(index.data(PagedTableModel::RowRole).toMap());
}

} // namespace

QStringList ProductCardDelegate::lines(const QVariantMap &row)
{
    const Product product = Product::fromMap(row);
    return {product.name, product.category + QStringLiteral(" • SKU: ") + product.sku,
            QStringLiteral("HSN: ") + product.hsnCode + QStringLiteral(" • GST: ") +
                QString::number(product.gstPercentage, 'f', 2) + QLatin1Char('%'),
            QStringLiteral("Sale Price: ") + BillFigures::shown(product.salePrice)};
}

QString ProductCardDelegate::stockMark(const QVariantMap &row)
{
    const Product product = Product::fromMap(row);
    return InventoryListRules::isLowMark(product.stock, product.minimumStock) ? QStringLiteral("LOW") : QString();
}

QRect ProductCardDelegate::adjustRect(const QRect &cardRect)
{
    // With card.right() at 400 and card.bottom() at 110, the button starts at x 400 - 12 - 96 + 8
    // = 300 and y 110 - 10 - 28 = 72, and is 88 by 28. Its right edge lines up with that of the
    // stock column, which starts at 292 and is 96 wide.
    const QRect card = CardPainter::cardIn(cardRect);
    return {card.right() - 12 - kStockWidth + 8, card.bottom() - 10 - 28, kStockWidth - 8, 28};
}

QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height is the same for every row, whatever its text.
    return {option.rect.width(), kCardHeight};
}

void ProductCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Product product = productOf(index);
    const QStringList texts = lines(product.toMap());
    // Paired with restore() at the end, so this card's fonts, pens and brush don't leak into
    // whatever the painter draws next.
    painter->save();
    const QRect card = CardPainter::drawCard(painter, option.rect);

    const QFont base = option.font;
    QFont bold = base;
    bold.setBold(true);

    // The position in the shown list, not the product id.
    const QRect circle = CardPainter::drawPositionBadge(painter, card, index.row() + 1, bold);

    const int left = circle.right() + 12;
    // What remains between the badge and the stock column: with card.right() at 400 and left at 60
    // it is 400 - 12 - 96 - 8 - 60 = 224. The minimum of 40 keeps the width positive on a very
    // narrow card.
    const int textWidth = std::max(40, card.right() - 12 - kStockWidth - 8 - left);
    const QFontMetrics metrics(base);
    const int line = metrics.height() + 2;
    int y = card.top() + 10;
    // The name takes up to two lines.
    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::Text));
    const QFontMetrics boldMetrics(bold);
    const QRect nameBox(left, y, textWidth, line * 2);
    // Measures the wrapped name in bold to choose one or two lines. With line at 18, a height of
    // 16 gives one line and 32 gives two. Wrapping happens at word boundaries only, so a long name
    // without spaces still measures as one line and is elided below.
    const QRect needed = boldMetrics.boundingRect(nameBox, Qt::TextWordWrap, texts.at(0));
    const int nameLines = needed.height() > line + 2 ? 2 : 1;
    QString name = texts.at(0);
    if (nameLines == 1)
        name = boldMetrics.elidedText(name, Qt::ElideRight, textWidth);
    painter->drawText(QRect(left, y, textWidth, line * nameLines), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                      name);
    y += line * nameLines;
    painter->setFont(base);
    const QColor muted = ThemePalette::color(ThemeColor::TextSecondary);
    for (int i = 1; i < texts.size(); ++i) {
        // Index 3 is the sale price, drawn in the normal text colour; the lines before it are
        // muted.
        painter->setPen(i == 3 ? option.palette.color(QPalette::Text) : muted);
        painter->drawText(QRect(left, y, textWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(texts.at(i), Qt::ElideRight, textWidth));
        y += line;
    }

    // The stock column on the right.
    const QString mark = stockMark(product.toMap());
    const bool low = !mark.isEmpty();
    const QColor stockColor = ThemePalette::color(low ? ThemeColor::Error : ThemeColor::Success);
    const QRect column(card.right() - 12 - kStockWidth, card.top() + 8, kStockWidth, line);
    painter->setPen(muted);
    painter->drawText(column, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Stock"));
    QFont large = bold;
    large.setPointSizeF(base.pointSizeF() + 3);
    painter->setFont(large);
    painter->setPen(stockColor);
    // One line below the heading and 6 pixels taller, to make room for the larger font. With line
    // at 18 the figure is 24 high, and "LOW" gets an 18 pixel box directly under it.
    const QRect figure = column.translated(0, line).adjusted(0, 0, 0, 6);
    painter->drawText(figure, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(product.stock));
    if (low) {
        painter->setFont(bold);
        painter->setPen(ThemePalette::color(ThemeColor::Error));
        painter->drawText(figure.translated(0, figure.height()).adjusted(0, 0, 0, -6), Qt::AlignHCenter, mark);
    }
    // Takes the whole item rectangle, not card, because adjustRect() applies CardPainter::cardIn
    // itself.
    const QRect adjust = adjustRect(option.rect);
    painter->setPen(ThemePalette::color(ThemeColor::Primary));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(adjust, 6, 6);
    painter->setFont(base);
    painter->drawText(adjust, Qt::AlignCenter, QStringLiteral("Adjust"));
    painter->restore();
}

bool ProductCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // Only a left button release inside the row counts as a click; other events go to the base
    // class.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint())) {
            const Action action =
                adjustRect(option.rect).contains(mouse->position().toPoint()) ? Action::Adjust : Action::Details;
            // The action is settled here from the mouse position and copied into the callback,
            // which receives the row's index as its argument.
            CardPainter::afterClick(this, index,
                                    [this, action](const QModelIndex &row) { Q_EMIT actionRequested(row, action); });
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace erp

#include "moc_product_card_delegate.cpp"
