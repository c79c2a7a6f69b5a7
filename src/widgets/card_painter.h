#pragma once

#include <QRect>

#include <functional>

class QFont;
class QModelIndex;
class QObject;
class QPainter;

namespace erp {

// The look every card list shares: a rounded, bordered card in its cell and
// the tinted badge with the card's position in the list.
class CardPainter {
public:
    static constexpr int kMargin = 6;

    // The card's rectangle inside a list cell.
    static QRect cardIn(const QRect &cell) { return cell.adjusted(kMargin, kMargin / 2, -kMargin, -kMargin / 2); }
    // Fills and outlines the card of `cell` (antialiased from then on);
    // answers its rectangle.
    static QRect drawCard(QPainter *painter, const QRect &cell);
    // The same card, outlined in the primary colour while the pointer is over it.
    static QRect drawCard(QPainter *painter, const QRect &cell, bool hovered);
    // Fills and outlines a card that fills `card` exactly, outlined in the
    // primary colour when `highlighted` (a card laid out inside another).
    static void drawCardAt(QPainter *painter, const QRect &card, bool highlighted);
    // The position badge at the card's top left; answers its rectangle.
    static QRect drawPositionBadge(QPainter *painter, const QRect &card, int position, const QFont &bold);

    // Hands a clicked row to `run` once the click's event has returned (the
    // action may open dialogs or reload the list), unless the row is gone by
    // then or `context` is.
    static void afterClick(QObject *context, const QModelIndex &index,
                           const std::function<void(const QModelIndex &)> &run);
};

} // namespace erp
