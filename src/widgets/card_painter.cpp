/*
 * Paints the parts that cards have in common and puts off the handling of a click until its event
 * is over. drawCard and drawPositionBadge answer the rectangle they painted, so a caller can place
 * its content from it. The helpers leave the painter's pen, brush and font as they last set them,
 * and a caller that needs its earlier state must save it.
 */
#include "widgets/card_painter.h"

#include "widgets/theme_palette.h"

#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPersistentModelIndex>

namespace erp {

QRect CardPainter::drawCard(QPainter *painter, const QRect &cell)
{
    const QRect card = cardIn(cell);
    drawCardAt(painter, card, false);
    return card;
}

void CardPainter::drawCardAt(QPainter *painter, const QRect &card, bool highlighted)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(card, ThemePalette::kCardRadius, ThemePalette::kCardRadius);
    painter->fillPath(outline, ThemePalette::color(ThemeColor::Surface));
    painter->setPen(ThemePalette::color(highlighted ? ThemeColor::Primary : ThemeColor::Border));
    painter->drawPath(outline);
}

QRect CardPainter::drawCard(QPainter *painter, const QRect &cell, bool hovered)
{
    // The plain card has to come first, because its fill would cover part of an outline drawn
    // before it.
    const QRect card = drawCard(painter, cell);
    if (hovered) {
        painter->setPen(ThemePalette::color(ThemeColor::Primary));
        painter->drawRoundedRect(card, ThemePalette::kCardRadius, ThemePalette::kCardRadius);
    }
    return card;
}

QRect CardPainter::drawPositionBadge(QPainter *painter, const QRect &card, int position, const QFont &bold)
{
    // For a cell at (0, 0) the card starts at (6, 3), so the circle starts at (18, 17).
    const QRect circle(card.left() + 12, card.top() + 14, 30, 30);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ThemePalette::color(ThemeColor::InfoTint));
    painter->drawEllipse(circle);
    painter->setPen(ThemePalette::color(ThemeColor::Primary));
    painter->setFont(bold);
    painter->drawText(circle, Qt::AlignCenter, QString::number(position));
    return circle;
}

void CardPainter::afterClick(QObject *context, const QModelIndex &index,
                             const std::function<void(const QModelIndex &)> &run)
{
    QMetaObject::invokeMethod(
        context,
        [row = QPersistentModelIndex(index), run] {
            // The persistent index follows its row when other rows come or go, and turns invalid
            // once the row itself is removed.
            if (row.isValid())
                run(row);
        },
        Qt::QueuedConnection);
}

} // namespace erp
