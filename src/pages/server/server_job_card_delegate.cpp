/*
 * Paints a row of the job card list in one pass, without widgets per row, and tells the list how
 * tall a row is. paint() works inwards from the card frame: symbol at the left, lock or arrow at
 * the right, three lines of text between them, with the contents read from the model's roles.
 * sizeHint() adds up the same spacing, so a change to the lines or insets in one has to be
 * followed in the other.
 */
#include "pages/server/server_job_card_delegate.h"

#include "pages/server/server_job_card_list_model.h"
#include "widgets/card_painter.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFontMetrics>
#include <QPainter>

namespace erp {

namespace {

constexpr int kPadding = 14;
constexpr int kIconPx = 26;
constexpr int kTrailingPx = 20;

} // namespace

void ServerJobCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view uses one painter for many rows; save and restore keep this row's pen and font from
    // reaching the next.
    painter->save();
    const QRect card = CardPainter::drawCard(painter, option.rect);
    if (option.state & QStyle::State_MouseOver) {
        painter->setPen(ThemePalette::color(ThemeColor::Primary));
        painter->drawRoundedRect(card, ThemePalette::kCardRadius, ThemePalette::kCardRadius);
    }
    const QRect inner = card.adjusted(kPadding, ThemePalette::kSpaceSmall, -kPadding, -ThemePalette::kSpaceSmall);
    // Pixmaps are made for the screen's pixel ratio so that they stay sharp on high-density
    // displays; without a device 1.0 is used.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap icon = MaterialIcons::pixmap(QStringLiteral("home_repair_service"), kIconPx,
                                               ThemePalette::color(ThemeColor::Accent), ratio);
    painter->drawPixmap(QPoint(inner.left(), inner.center().y() - kIconPx / 2), icon);
    const bool locked = index.data(ServerJobCardListModel::LockedRole).toBool();
    const QPixmap trailing =
        MaterialIcons::pixmap(locked ? QStringLiteral("lock") : QStringLiteral("arrow_forward_ios"), kTrailingPx,
                              ThemePalette::color(locked ? ThemeColor::Primary : ThemeColor::TextMuted), ratio);
    painter->drawPixmap(QPoint(inner.right() - kTrailingPx, inner.center().y() - kTrailingPx / 2), trailing);

    const int left = inner.left() + kIconPx + kPadding;
    // What remains between the two symbols. With inner running from 14 to 313, the text starts at
    // 14 + 26 + 14 = 54 and is 313 - 20 - 14 - 54 = 225 wide, so it ends 14 pixels before the
    // right symbol at 293.
    const int width = inner.right() - kTrailingPx - kPadding - left;
    const int third = inner.height() / 3;
    QFont bold = option.font;
    bold.setBold(true);
    const auto line = [&](int at, const QFont &font, ThemeColor colour, int role) {
        // Surface serves as a marker here and is not painted: it stands for the view's own text
        // colour.
        painter->setFont(font);
        painter->setPen(colour == ThemeColor::Surface ? option.palette.color(QPalette::Text)
                                                      : ThemePalette::color(colour));
        const QRect rect(left, inner.top() + at * third, width, third);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(index.data(role).toString(), Qt::ElideRight, width));
    };
    line(0, bold, ThemeColor::Surface, ServerJobCardListModel::TitleRole);
    line(1, option.font, ThemeColor::TextSecondary, ServerJobCardListModel::SubtitleRole);
    line(2, option.font, ThemeColor::TextMuted, ServerJobCardListModel::ProductRole);
    painter->restore();
}

QSize ServerJobCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Three lines plus the insets that paint() takes off, and 8 pixels more that are shared among
    // the lines.
    const int line = QFontMetrics(option.font).height();
    // No width of its own: a row is as wide as the list.
    return {0, 3 * line + 2 * ThemePalette::kSpaceSmall + 2 * CardPainter::kMargin + 8};
}

} // namespace erp

#include "moc_server_job_card_delegate.cpp"
