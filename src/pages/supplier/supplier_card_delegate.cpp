/*
 * Paints supplier rows as cards and turns clicks on them into signals. The row's map comes from
 * the model through one role, and sizeHint and paint both walk the same stack of lines: name,
 * optional due days, contact, amounts, optional previous due. A line added to one must be added to
 * the other, or cards overlap or leave gaps. editRect is the shared source for where the icon is
 * drawn, clicked and given its tooltip.
 */
#include "pages/supplier/supplier_card_delegate.h"

#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/card_painter.h"
#include "widgets/crm_colors.h"
#include "widgets/material_icons.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace erp {

namespace {

constexpr int kIcon = 22;
constexpr int kPad = 12;

// Fetches the whole row at once; an index without a map gives an empty one, and the optional lines
// then drop out.
QVariantMap rowOf(const QModelIndex &index)
{
    return index.data(PagedTableModel::RowRole).toMap();
}

// Adds 4 pixels of leading, so a font 16 high takes a line of 20. Measuring and painting both use
// it and must agree.
int lineHeight(const QFont &font)
{
    return QFontMetrics(font).height() + 4;
}

} // namespace

SupplierCardDelegate::SupplierCardDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// Works from the cell, not the card, so callers pass option.rect. For a card spanning x 0 to 359,
// the icon starts at 359 - 12 - 22 = 325 and 12 below the top.
QRect SupplierCardDelegate::editRect(const QRect &cell)
{
    const QRect card = CardPainter::cardIn(cell);
    return {card.right() - kPad - kIcon, card.top() + kPad, kIcon, kIcon};
}

QString SupplierCardDelegate::dueLine(const QVariantMap &supplier)
{
    const QVariant days = supplier.value(QStringLiteral("credit_days"));
    // Without credit days the empty result makes sizeHint reserve no line and paint skip it.
    if (!Lenient::isPresent(days))
        return {};
    return QStringLiteral("Payment due: ") + Lenient::toText(days) + QStringLiteral(" days");
}

QString SupplierCardDelegate::contactLine(const QVariantMap &supplier)
{
    QStringList parts;
    for (const char *key : {"mobile", "gstin"}) {
        const QString value = RowValue::trimmedText(supplier, QString::fromLatin1(key));
        // Blankness is judged on trimmed text, so a value of spaces adds neither a part nor a
        // separator.
        if (!value.isEmpty())
            parts.append(RowValue::text(supplier, QString::fromLatin1(key)));
    }
    return parts.join(QStringLiteral("  •  "));
}

QString SupplierCardDelegate::previousDueLine(const QVariantMap &supplier)
{
    // The figure is floored at 0, so a supplier paid ahead shows no line.
    const double due = Money::roundPaise(Lenient::toDouble(supplier.value(kPreviousDue)));
    // Tests the rounded figure, so the line cannot appear for an amount that rounds to zero.
    if (due <= 0)
        return {};
    return QStringLiteral("Previous period due: ") + MoneyText::screen(due);
}

// Repeats the choices paint makes, including the row or stacked amounts, using the width in
// option.rect. A width change that crosses the threshold therefore changes the height as well.
QSize SupplierCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QFont bold = option.font;
    bold.setBold(true);
    const int line = lineHeight(option.font);
    const QVariantMap supplier = rowOf(index);
    // The contact line is counted even when it is empty, because paint moves down past it
    // regardless.
    int height = 2 * kPad + CardPainter::kMargin + lineHeight(bold) + line;
    if (!dueLine(supplier).isEmpty())
        height += line;
    const int amountHeight = 2 * line;
    const bool inRow = CardPainter::cardIn(option.rect).width() >= kAmountsInRowWidth;
    // The 8 is the gap above the amounts. With both line heights at 20 and no optional lines, a
    // card needs 24 + 20 + 20 + 8 + 40 = 112 plus the margin in a row, or 192 plus the margin when
    // stacked.
    height += 8 + (inRow ? amountHeight : 3 * amountHeight);
    if (!previousDueLine(supplier).isEmpty())
        height += line;
    return {option.rect.width(), height};
}

void SupplierCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap supplier = rowOf(index);
    // The painter is shared with the view's other items, so the font and pen changes below must be
    // undone by the restore at the end.
    painter->save();
    const QRect card = CardPainter::drawCard(painter, option.rect);
    const QFont base = option.font;
    QFont bold = base;
    bold.setBold(true);
    const int line = lineHeight(base);
    const int left = card.left() + kPad;
    // Leaves three pads and the icon free: a card 360 wide gives 302 for text, which ends before
    // the icon begins.
    const int width = card.width() - 3 * kPad - kIcon;
    int y = card.top() + kPad;
    painter->setFont(bold);
    painter->setPen(ThemePalette::color(ThemeColor::Primary));
    painter->drawText(
        QRect(left, y, width, lineHeight(bold)), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(bold).elidedText(RowValue::text(supplier, QStringLiteral("name")), Qt::ElideRight, width));
    y += lineHeight(bold);
    painter->setFont(base);
    const QString due = dueLine(supplier);
    if (!due.isEmpty()) {
        painter->setPen(ThemePalette::color(ThemeColor::Alert));
        painter->drawText(QRect(left, y, width, line), Qt::AlignLeft | Qt::AlignVCenter, due);
        y += line;
    }
    painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
    painter->drawText(QRect(left, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(base).elidedText(contactLine(supplier), Qt::ElideRight, width));
    y += line + 8;
    // The pixmap is requested at the device's pixel ratio to stay sharp on scaled screens; with no
    // device the ratio falls back to 1.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(editRect(option.rect), MaterialIcons::pixmap(QStringLiteral("edit"), kIcon,
                                                                     ThemePalette::color(ThemeColor::Primary), ratio));

    struct Amount {
        const char *label;
        QString key;
        QColor color;
    };
    const Amount amounts[] = {{"Purchase", kPurchase, CrmColors::tile(CrmColors::Tile::Purple)},
                              {"Paid", kPaid, ThemePalette::color(ThemeColor::Success)},
                              {"Due", kDue, ThemePalette::color(ThemeColor::Error)}};
    const int fullWidth = card.width() - 2 * kPad;
    const bool inRow = card.width() >= kAmountsInRowWidth;
    // In a row, a card 384 wide has 360 inside its pads, so blocks start 120 apart and are 114
    // wide, leaving 6 between neighbours.
    const int blockWidth = inRow ? fullWidth / 3 : fullWidth;
    for (int i = 0; i < 3; ++i) {
        const QRect block = inRow ? QRect(left + i * blockWidth, y, blockWidth - 6, 2 * line)
                                  : QRect(left, y + i * 2 * line, blockWidth, 2 * line);
        painter->setFont(base);
        painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
        painter->drawText(QRect(block.left(), block.top(), block.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::fromLatin1(amounts[i].label));
        painter->setFont(bold);
        painter->setPen(amounts[i].color);
        painter->drawText(QRect(block.left(), block.top() + line, block.width(), line),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          MoneyText::screen(Lenient::toDouble(supplier.value(amounts[i].key))));
    }
    const QString previous = previousDueLine(supplier);
    if (!previous.isEmpty()) {
        painter->setFont(base);
        painter->setPen(ThemePalette::color(ThemeColor::Alert));
        // Skips the amounts just drawn: one band of two lines in a row, or three such bands when
        // stacked.
        painter->drawText(QRect(left, y + (inRow ? 2 : 6) * line, fullWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                          previous);
    }
    painter->restore();
}

bool SupplierCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    // Acts on release of the left button inside the card; clicks in the margin around it go to the
    // base class, like other events.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton && CardPainter::cardIn(option.rect).contains(at)) {
            // The clickable area reaches 6 pixels past the icon on each side, 34 by 34 in all, and
            // still lies inside the card because the pad is 12.
            const bool edit = editRect(option.rect).adjusted(-6, -6, 6, 6).contains(at);
            // The edit choice is made now and captured by value, so the callback does not depend
            // on the mouse event or the option.
            CardPainter::afterClick(this, index, [this, edit](const QModelIndex &row) {
                if (edit)
                    Q_EMIT editRequested(row);
                else
                    Q_EMIT ledgerRequested(row);
            });
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool SupplierCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // Uses the bare icon rectangle, so the tooltip covers 22 by 22 pixels, without the click
    // area's extra border.
    if (event && event->type() == QEvent::ToolTip && editRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Edit supplier"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace erp

#include "moc_supplier_card_delegate.cpp"
