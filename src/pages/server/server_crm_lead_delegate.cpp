/*
 * Paints lead rows straight from the roles of ServerCrmLeadListModel, with no widget per row.
 * paint() lays out the circle at the left and the icon at the right, then fits three lines of text
 * between them. trailingRect() is the one source of the icon's place, so helpEvent() answers for
 * the same pixels that paint() drew. sizeHint() reserves the height that paint() later divides
 * among the lines, so a change to the spacing in one needs the other changed too.
 */
#include "pages/server/server_crm_lead_delegate.h"

#include "pages/server/server_crm_lead_list_model.h"
#include "widgets/card_painter.h"
#include "widgets/crm_colors.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace erp {

namespace {

constexpr int kPadding = 14;
constexpr int kCircle = 36;
constexpr int kTrailing = 22;

} // namespace

QString ServerCrmLeadDelegate::lockedTooltip()
{
    return QStringLiteral("Locked after active Sale/Service conversion");
}

QRect ServerCrmLeadDelegate::trailingRect(const QRect &cell)
{
    // Measured from the card, not the cell. With card.right() at 399 the icon starts at x = 399 -
    // 14 - 22 = 363, and it is centred on the card's height.
    const QRect card = CardPainter::cardIn(cell);
    return {card.right() - kPadding - kTrailing, card.center().y() - kTrailing / 2, kTrailing, kTrailing};
}

void ServerCrmLeadDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(ServerCrmLeadListModel::LoadMoreRole).toBool())
        return;
    // Pen, brush and font are changed below, and the view goes on using the same painter for other
    // rows, so its state is put back at the end.
    painter->save();
    const QRect card = CardPainter::drawCard(painter, option.rect, option.state.testFlag(QStyle::State_MouseOver));
    const QRect inner = card.adjusted(kPadding, ThemePalette::kSpaceSmall, -kPadding, -ThemePalette::kSpaceSmall);
    QFont bold = option.font;
    bold.setBold(true);

    const QRect circle(inner.left(), inner.center().y() - kCircle / 2, kCircle, kCircle);
    painter->setPen(Qt::NoPen);
    const QString temperature = index.data(ServerCrmLeadListModel::TemperatureRole).toString();
    // A lead without a temperature gets a neutral "?".
    painter->setBrush(temperature.isEmpty() ? ThemePalette::color(ThemeColor::TextMuted)
                                            : CrmColors::temperature(temperature));
    painter->drawEllipse(circle);
    painter->setFont(bold);
    painter->setPen(ThemePalette::color(ThemeColor::OnPrimary));
    painter->drawText(circle, Qt::AlignCenter, index.data(ServerCrmLeadListModel::BadgeRole).toString());

    const QRect trailing = trailingRect(option.rect);
    const bool locked = index.data(ServerCrmLeadListModel::LockedRole).toBool();
    // The pixmap is made for the pixel density of the device so that the icon stays sharp on a
    // scaled screen; without a device the ratio is 1.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(
        trailing.topLeft(),
        MaterialIcons::pixmap(locked ? QStringLiteral("lock") : QStringLiteral("chevron_right"), kTrailing,
                              ThemePalette::color(locked ? ThemeColor::Alert : ThemeColor::TextMuted), ratio));

    const int left = circle.right() + ThemePalette::kSpaceMedium;
    // The text gets what is left between circle and icon. The icon's place is fixed, so a long
    // name is cut short rather than drawn under it.
    const int width = trailing.left() - ThemePalette::kSpaceSmall - left;
    // Whole division: an inner height of 56 gives three lines of 18 and leaves 2 pixels unused at
    // the bottom.
    const int line = inner.height() / 3;
    const QString lines[] = {index.data(ServerCrmLeadListModel::TitleRole).toString(),
                             index.data(ServerCrmLeadListModel::StageRole).toString(),
                             index.data(ServerCrmLeadListModel::ContactRole).toString()};
    // The order of the array is the order on the card; only the first line, number and name, is
    // bold and in the palette's text colour.
    for (int i = 0; i < 3; ++i) {
        const QFont &font = i == 0 ? bold : option.font;
        painter->setFont(font);
        painter->setPen(i == 0 ? option.palette.color(QPalette::Text) : ThemePalette::color(ThemeColor::TextSecondary));
        const QRect rect(left, inner.top() + i * line, width, line);
        // Elided with the metrics of the font that draws the line: bold text runs wider, so
        // measuring it with the plain font could let it overflow.
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(lines[i], Qt::ElideRight, rect.width()));
    }
    painter->restore();
}

QSize ServerCrmLeadDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The row's own font decides the height, so a larger font gives taller rows. A line height of
    // 16 gives 48 + 6 = 54 pixels plus the inner spacing and the card margins.
    const int line = QFontMetrics(option.font).height();
    // No width of its own: a row is as wide as the list. The "Load more" row
    // has the same height, which keeps every row of the list alike.
    return {0, 3 * line + 2 * ThemePalette::kSpaceSmall + 2 * CardPainter::kMargin + 6};
}

bool ServerCrmLeadDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // Only the lock itself explains the lock; the chevron of an open lead and the rest of a locked
    // card fall through to the base class.
    if (event->type() == QEvent::ToolTip && index.data(ServerCrmLeadListModel::LockedRole).toBool() &&
        trailingRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), lockedTooltip(), view);
        // Reports the event as handled, so the base class does not put a tooltip of its own in
        // place of this one.
        return true;
    }
    QToolTip::hideText();
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace erp

#include "moc_server_crm_lead_delegate.cpp"
