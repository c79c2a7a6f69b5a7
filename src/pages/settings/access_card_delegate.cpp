/*
 * Paints cards with a title, subtitle lines and outlined text buttons, and turns clicks on those
 * buttons into a signal. The buttons are not widgets: buttonRects() computes their places from the
 * cell, the labels and the font, and both paint() and editorEvent() call it, so what is drawn and
 * what reacts stay together. Any change to the button layout therefore belongs in buttonRects().
 * sizeHint() uses the same line height and padding as paint(), so the two must change together as
 * well.
 */
#include "pages/settings/access_card_delegate.h"

#include "pages/settings/access_card_model.h"
#include "widgets/card_painter.h"
#include "widgets/theme_palette.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace erp {

namespace {

// Pixel measures shared by the size hint, the painting and the hit test: the padding inside a
// card, the height of one text line, the height of a button and the space on either side of its
// label.
constexpr int kPad = 12;
constexpr int kLine = 20;
constexpr int kButtonHeight = 30;
constexpr int kButtonPad = 12;

// Counts the title plus the subtitle's lines. An empty subtitle gives 1; "a\nb" holds one line
// break, so it gives 1 + 1 + 1 = 3.
int lineCount(const QModelIndex &index)
{
    const QString subtitle = index.data(AccessCardModel::SubtitleRole).toString();
    return 1 + (subtitle.isEmpty() ? 0 : int(subtitle.count(QLatin1Char('\n'))) + 1);
}

} // namespace

QList<QRect> AccessCardDelegate::buttonRects(const QRect &cell, const QStringList &labels, const QFont &font)
{
    const QRect card = CardPainter::cardIn(cell);
    const QFontMetrics metrics(font);
    QList<QRect> rects;
    int right = card.right() - kPad;
    // Laid out from the right edge, so the first label ends up leftmost.
    for (auto label = labels.crbegin(); label != labels.crend(); ++label) {
        const int width = metrics.horizontalAdvance(*label) + 2 * kButtonPad;
        // QRect::right() is the last pixel inside the rectangle, hence the + 1: a label 36 wide
        // makes a button of 36 + 24 = 60, and with right at 388 it starts at 329 and covers 329 to
        // 388. Prepending restores the order of the labels although the loop runs backwards.
        rects.prepend(QRect(right - width + 1, card.center().y() - kButtonHeight / 2, width, kButtonHeight));
        right -= width + ThemePalette::kSpaceSmall;
    }
    return rects;
}

// The taller of text and button decides the height. A title with two subtitle lines needs 60 + 24
// = 84 plus the card margin; a title alone needs 20, so the button's 30 wins and gives 54 plus the
// margin.
QSize AccessCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int text = lineCount(index) * kLine;
    return {option.rect.width(), std::max(text, kButtonHeight) + 2 * kPad + CardPainter::kMargin};
}

void AccessCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view uses the same painter for other cells, so the font, pen and brush set below are put
    // back by the restore() at the end.
    painter->save();
    const QRect card = CardPainter::drawCard(painter, option.rect);
    const QStringList labels = index.data(AccessCardModel::ButtonsRole).toStringList();
    const bool enabled = index.data(AccessCardModel::ButtonsEnabledRole).toBool();
    // Takes the whole cell, not the card, since buttonRects() works out the card itself.
    const QList<QRect> buttons = buttonRects(option.rect, labels, option.font);
    // Text stops one padding before the leftmost button, or at the card's own padding when it has
    // none; longer text is elided to that width instead of running under the buttons.
    const int textRight = buttons.isEmpty() ? card.right() - kPad : buttons.constFirst().left() - kPad;
    const QRect textArea(card.left() + kPad, card.top() + kPad, textRight - card.left() - kPad,
                         card.height() - 2 * kPad);

    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::Text));
    const QString title = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRect(textArea.left(), textArea.top(), textArea.width(), kLine), Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(title, Qt::ElideRight, textArea.width()));
    painter->setFont(option.font);
    painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
    // Splitting an empty subtitle yields one empty string, so the loop runs once and draws nothing
    // visible.
    const QStringList lines = index.data(AccessCardModel::SubtitleRole).toString().split(QLatin1Char('\n'));
    int top = textArea.top() + kLine;
    for (const QString &line : lines) {
        painter->drawText(QRect(textArea.left(), top, textArea.width(), kLine), Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(line, Qt::ElideRight, textArea.width()));
        top += kLine;
    }

    const QColor colour = ThemePalette::color(enabled ? ThemeColor::Primary : ThemeColor::TextMuted);
    for (int i = 0; i < buttons.size(); ++i) {
        painter->setPen(colour);
        painter->setBrush(Qt::NoBrush);
        // Half a pixel inwards on each side, so the one-pixel outline, which is centred on its
        // path, falls within the button's rectangle.
        painter->drawRoundedRect(QRectF(buttons.at(i)).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter->drawText(buttons.at(i), Qt::AlignCenter, labels.at(i));
    }
    painter->restore();
}

// Returning false leaves the event to the view's usual handling; true marks it as used. Releases
// of other mouse buttons and all releases on disabled cards end before the hit test.
bool AccessCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !index.data(AccessCardModel::ButtonsEnabledRole).toBool())
        return false;
    const QStringList labels = index.data(AccessCardModel::ButtonsRole).toStringList();
    const QList<QRect> rects = buttonRects(option.rect, labels, option.font);
    for (int i = 0; i < rects.size(); ++i) {
        // Rectangles and labels share their order, so the index of the one hit also picks the
        // label to announce.
        if (rects.at(i).contains(mouse->position().toPoint())) {
            Q_EMIT buttonClicked(index.row(), labels.at(i));
            return true;
        }
    }
    return false;
}

} // namespace erp

#include "moc_access_card_delegate.cpp"
