/*
 * Paints a lead by hand as a card with a round avatar, a title with a status chip, and a line of
 * facts. sizeHint and paint share the same constants and spacing, so a change to the layout in one
 * must be repeated in the other or the content no longer fits its row.
 */
#include "pages/crm/after_service_card_delegate.h"

#include "pages/crm/after_service_list_model.h"
#include "widgets/card_painter.h"
#include "widgets/crm_colors.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace erp {

namespace {

constexpr int kAvatar = 36;
constexpr int kChipHeight = 20;

} // namespace

QSize AfterServiceCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int line = option.fontMetrics.height();
    // The taller of the avatar and the text column decides. With a font 16 pixels high, the column
    // takes 20 + 16 = 36 pixels plus the tight gap, against 36 for the avatar.
    const int height = CardPainter::kMargin + 2 * ThemePalette::kSpaceMedium +
                       std::max(kAvatar, kChipHeight + ThemePalette::kSpaceTight + line);
    // The width follows the viewport only when the delegate's parent is the item view; otherwise
    // the width offered in the option is used.
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    return {view ? view->viewport()->width() : option.rect.width(), height};
}

void AfterServiceCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // The painter is shared with the view's other painting, so the pen, brush and font changed
    // below are put back at the end.
    painter->save();
    const QRect card = CardPainter::drawCard(painter, option.rect);
    const QRect inner = card.adjusted(ThemePalette::kSpaceMedium, ThemePalette::kSpaceMedium,
                                      -ThemePalette::kSpaceMedium, -ThemePalette::kSpaceMedium);
    const QColor accent = ThemePalette::color(ThemeColor::Primary);
    const QRect avatar(inner.left(), inner.top(), kAvatar, kAvatar);
    painter->setPen(Qt::NoPen);
    painter->setBrush(CrmColors::tint(accent));
    painter->drawEllipse(avatar);
    // The icon is requested at the device's pixel ratio so that it stays sharp on high-density
    // screens.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const bool whatsApp = index.data(AfterServiceListModel::WhatsAppRole).toBool();
    // The icon is 18 pixels wide, so starting 9 pixels left of and above the centre puts it in the
    // middle of the circle.
    painter->drawPixmap(avatar.center() - QPoint(kAvatar / 4, kAvatar / 4),
                        MaterialIcons::pixmap(whatsApp ? QStringLiteral("chat") : QStringLiteral("support_agent"),
                                              kAvatar / 2, accent, ratio));

    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    const QString chip = index.data(AfterServiceListModel::ChipRole).toString();
    // The chip is measured in the bold font it is drawn with; metrics of the normal font could
    // make it too narrow for its text.
    const QFontMetrics boldMetrics(bold);
    const int chipWidth = boldMetrics.horizontalAdvance(chip) + 2 * ThemePalette::kSpaceSmall;
    const QRect chipRect(inner.right() - chipWidth, inner.top(), chipWidth, kChipHeight);
    const QColor chipColour =
        ThemePalette::color(chip == QLatin1String("Completed") ? ThemeColor::Success : ThemeColor::Alert);
    QPainterPath path;
    path.addRoundedRect(chipRect, kChipHeight / 2.0, kChipHeight / 2.0);
    painter->fillPath(path, CrmColors::tint(chipColour));
    painter->setPen(chipColour.darker(120));
    painter->drawText(chipRect, Qt::AlignCenter, chip);

    const int left = avatar.right() + ThemePalette::kSpaceMedium;
    // The title gets what the chip leaves over, which is why the chip is placed first. On a very
    // narrow card the width stops at 0 instead of going negative.
    const QRect title(left, inner.top(), std::max(0, chipRect.left() - ThemePalette::kSpaceSmall - left), kChipHeight);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(
        title, Qt::AlignLeft | Qt::AlignVCenter,
        boldMetrics.elidedText(index.data(AfterServiceListModel::TitleRole).toString(), Qt::ElideRight, title.width()));
    painter->setFont(option.font);
    painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
    // The facts sit below the chip, so they may run to the card's full inner width before being
    // shortened.
    const QRect facts(left, title.bottom() + ThemePalette::kSpaceTight, inner.right() - left,
                      option.fontMetrics.height());
    painter->drawText(facts, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(index.data(AfterServiceListModel::FactsRole).toString(),
                                                    Qt::ElideRight, facts.width()));
    painter->restore();
}

} // namespace erp

#include "moc_after_service_card_delegate.cpp"
