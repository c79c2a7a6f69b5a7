/*
 * Paints a list row as a card from the model's title, subtitle and trailing texts, and tells the
 * view how high a row is. `paint` measures the trailing text first and narrows the two left lines
 * by it, so they end in an ellipsis before they reach it. `sizeHint` has to allow for the insets
 * `paint` takes, so the two change together.
 */
#include "pages/server/server_record_delegate.h"

#include "pages/server/server_record_list_model.h"
#include "widgets/card_painter.h"
#include "widgets/theme_palette.h"

#include <QFontMetrics>
#include <QPainter>

namespace erp {

namespace {

constexpr int kPadding = 14;

} // namespace

void ServerRecordDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view uses one painter for its rows, so the font and pen set here must be undone at the
    // end.
    painter->save();
    const QRect card = CardPainter::drawCard(painter, option.rect, option.state.testFlag(QStyle::State_MouseOver));
    const QRect inner = card.adjusted(kPadding, ThemePalette::kSpaceSmall, -kPadding, -ThemePalette::kSpaceSmall);
    QFont bold = option.font;
    bold.setBold(true);
    const QString trailing = index.data(ServerRecordListModel::TrailingRole).toString();
    // `kPadding` is also the gap before the trailing text: a text 40 wide reserves 54, and an
    // inner width of 300 leaves 246 for the title.
    const int trailingWidth = QFontMetrics(option.font).horizontalAdvance(trailing) + kPadding;
    const int half = inner.height() / 2;
    const QRect titleRect(inner.left(), inner.top(), inner.width() - trailingWidth, half);
    // The lower part takes the odd pixel: a height of 41 splits into 20 and 21.
    const QRect subtitleRect(inner.left(), inner.top() + half, inner.width() - trailingWidth, inner.height() - half);

    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(index.data(ServerRecordListModel::TitleRole).toString(),
                                                    Qt::ElideRight, titleRect.width()));
    painter->setFont(option.font);
    painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
    painter->drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(option.font)
                          .elidedText(index.data(ServerRecordListModel::SubtitleRole).toString(), Qt::ElideRight,
                                      subtitleRect.width()));
    painter->setPen(ThemePalette::color(ThemeColor::TextMuted));
    // The font is still `option.font`, the one the reserved width was measured with.
    painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter, trailing);
    painter->restore();
}

QSize ServerRecordDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // A line height of 16 gives 32 for the two lines, plus the small space at top and bottom, the
    // card margins and 6 more.
    const int line = QFontMetrics(option.font).height();
    // No width of its own: a row is as wide as the list.
    return {0, 2 * line + 2 * ThemePalette::kSpaceSmall + 2 * CardPainter::kMargin + 6};
}

} // namespace erp

#include "moc_server_record_delegate.cpp"
