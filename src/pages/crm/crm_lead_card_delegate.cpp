/*
 * Paints one CRM lead per list item and tells the view how large that item is. paint reads the
 * whole row as a map through PagedTableModel::RowRole, then places avatar, menu icon, chips, title
 * and detail lines, keeping no state between calls. sizeHint adds up the same heights without
 * looking at the row, so a change to the vertical layout has to be made in both. The texts and the
 * menu button's place come from static functions, which can be used without a delegate instance.
 */
#include "pages/crm/crm_lead_card_delegate.h"

#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/card_painter.h"
#include "widgets/crm_colors.h"
#include "widgets/material_icons.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace erp {

namespace {

constexpr int kAvatar = 40;
constexpr int kMenuButton = 32;
constexpr int kChipHeight = 20;
// Has to equal the number of strings detailLines returns: sizeHint reserves this many lines, while
// paint draws as many as the list holds.
constexpr int kDetailLines = 4;

QString text(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

QString orDash(const QVariant &value)
{
    const QString shown = Lenient::toText(value);
    return Lenient::isPresent(value) ? shown : QStringLiteral("-");
}

// Shared by sizeHint and paint, so the heading is measured in the font it is drawn in.
QFont bold(const QFont &font)
{
    QFont made = ThemePalette::font(font, ThemeFont::CardHeading);
    made.setBold(true);
    return made;
}

// Draws a rounded chip ending at `right` and answers its left edge.
int drawChip(QPainter *painter, int right, int top, const QString &label, const QColor &color, bool border)
{
    const QFontMetrics metrics(painter->font());
    // The label gets one kSpaceSmall of padding on each side. With right at 300 and a resulting
    // width of 56, the chip starts at 244.
    const int width = metrics.horizontalAdvance(label) + 2 * ThemePalette::kSpaceSmall;
    const QRect chip(right - width, top, width, kChipHeight);
    QPainterPath path;
    path.addRoundedRect(chip, kChipHeight / 2.0, kChipHeight / 2.0);
    painter->fillPath(path, CrmColors::tint(color));
    if (border) {
        painter->setPen(color);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
    }
    painter->setPen(color.darker(120));
    painter->drawText(chip, Qt::AlignCenter, label);
    return chip.left();
}

} // namespace

QString CrmLeadCardDelegate::titleText(const QVariantMap &lead)
{
    return text(lead, "lead_number") + QStringLiteral("  \u2022  ") + text(lead, "name");
}

QStringList CrmLeadCardDelegate::detailLines(const QVariantMap &lead)
{
    // Trimmed first, so an action made only of spaces also ends as a dash. Department and source
    // below have no such fallback.
    const QString action = text(lead, "next_action").trimmed();
    return {
        orDash(lead.value(QStringLiteral("mobile"))),
        text(lead, "department") + QStringLiteral(" \u2022 ") + text(lead, "lead_source") +
            QStringLiteral(" \u2022 Expected: \u20B9") +
            MoneyText::fixed2(Lenient::toDouble(lead.value(QStringLiteral("expected_value")))),
        QStringLiteral("Follow-up: ") + AppDate::format(lead.value(QStringLiteral("next_follow_up"))) +
            QStringLiteral(" \u2022 Assigned: ") + orDash(lead.value(QStringLiteral("assigned_to"))),
        QStringLiteral("Next action: ") + (action.isEmpty() ? QStringLiteral("-") : action),
    };
}

// Works from the card inside the item, not from the item itself, and centres the button
// vertically. paint places the icon by this same rectangle, so a hit test that uses it agrees with
// the picture.
QRect CrmLeadCardDelegate::menuButtonRect(const QRect &itemRect)
{
    const QRect card = CardPainter::cardIn(itemRect);
    return {card.right() - ThemePalette::kSpaceSmall - kMenuButton, card.center().y() - kMenuButton / 2, kMenuButton,
            kMenuButton};
}

QSize CrmLeadCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int line = option.fontMetrics.height();
    const int heading = std::max(QFontMetrics(bold(option.font)).height(), kChipHeight);
    // Follows paint from top to bottom: margin, padding above and below, heading, tight gap,
    // detail lines. The heading is the taller of title and chip: an 18 px title still takes the
    // chip's 20 px, a 22 px title takes 22.
    const int height = CardPainter::kMargin + 2 * ThemePalette::kSpaceMedium + heading + ThemePalette::kSpaceTight +
                       kDetailLines * line;
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    return {view ? view->viewport()->width() : option.rect.width(), height};
}

void CrmLeadCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap lead = index.data(PagedTableModel::RowRole).toMap();
    // The view goes on using this painter for other items, so the pen, brush and font set below
    // must be undone by the restore at the end.
    painter->save();
    const QRect card = CardPainter::drawCard(painter, option.rect);

    const QRect inner = card.adjusted(ThemePalette::kSpaceMedium, ThemePalette::kSpaceMedium,
                                      -ThemePalette::kSpaceMedium, -ThemePalette::kSpaceMedium);
    const QVariant storedStatus = lead.value(QStringLiteral("status"));
    const QString status = Lenient::isPresent(storedStatus) ? storedStatus.toString() : QStringLiteral("New");
    const QVariant storedTemperature = lead.value(QStringLiteral("temperature"));
    const QString temperature =
        Lenient::isPresent(storedTemperature) ? storedTemperature.toString() : QStringLiteral("WARM");

    const QRect avatar(inner.left(), inner.top(), kAvatar, kAvatar);
    painter->setPen(Qt::NoPen);
    painter->setBrush(CrmColors::status(status));
    painter->drawEllipse(avatar);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Half the avatar's size, so stepping back a quarter (10 px) from the centre puts the 20 px
    // icon in the middle.
    painter->drawPixmap(avatar.center() - QPoint(kAvatar / 4, kAvatar / 4),
                        MaterialIcons::pixmap(QStringLiteral("person"), kAvatar / 2, Qt::white, ratio));

    const QRect menu = menuButtonRect(option.rect);
    painter->drawPixmap(menu.center() - QPoint(kMenuButton / 3, kMenuButton / 3),
                        MaterialIcons::pixmap(QStringLiteral("more_vert"), kMenuButton * 2 / 3,
                                              ThemePalette::color(ThemeColor::TextSecondary), ratio));

    // Chips from the right, then the title in what is left.
    const int textLeft = avatar.right() + ThemePalette::kSpaceMedium;
    // drawChip measures with the painter's current font, so the bold font must be set before the
    // first chip. The status goes first and sits rightmost; each returned left edge, less a gap,
    // becomes the right limit of what comes next.
    QFont chipFont = option.font;
    chipFont.setBold(true);
    painter->setFont(chipFont);
    int right = menu.left() - ThemePalette::kSpaceSmall;
    right = drawChip(painter, right, inner.top(), status, CrmColors::status(status), false) - ThemePalette::kSpaceTight;
    right = drawChip(painter, right, inner.top(), temperature, CrmColors::temperature(temperature), true) -
            ThemePalette::kSpaceSmall;
    const QFont heading = bold(option.font);
    const QFontMetrics headingMetrics(heading);
    const int headingHeight = std::max(headingMetrics.height(), kChipHeight);
    painter->setFont(heading);
    painter->setPen(option.palette.color(QPalette::Text));
    // Long chips on a narrow card can use up the space: with right at 90 and textLeft at 110 the
    // width becomes 0 instead of -20.
    const QRect titleRect(textLeft, inner.top(), std::max(0, right - textLeft), headingHeight);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      headingMetrics.elidedText(titleText(lead), Qt::ElideRight, titleRect.width()));

    painter->setFont(option.font);
    painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
    const int line = option.fontMetrics.height();
    int y = inner.top() + headingHeight + ThemePalette::kSpaceTight;
    // Detail lines lie below the chips, so they may run on to the menu button before they are
    // elided.
    const int width = menu.left() - ThemePalette::kSpaceSmall - textLeft;
    for (const QString &detail : detailLines(lead)) {
        painter->drawText(QRect(textLeft, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(detail, Qt::ElideRight, width));
        y += line;
    }
    painter->restore();
}

} // namespace erp

#include "moc_crm_lead_card_delegate.cpp"
