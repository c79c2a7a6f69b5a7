/*
 * Paints a job card row as a rounded card and finds out whether a point lies on its invoice badge.
 * The row map comes from the model under PagedTableModel::RowRole. badgesOf() decides which badges
 * a row has and badgeRects() where they go; painting and hit-testing both use the pair, so a click
 * matches what was drawn. The vertical layout is worked out in three places, by the running y in
 * paint(), by badgeRects() and by the sum in sizeHint(), so a change to spacing has to be made in
 * each of them.
 */
#include "pages/services/service_job_card_card_delegate.h"

#include "models/service/service_job_card_display.h"
#include "models/service/service_job_card_status_rules.h"
#include "utils/row_value.h"
#include "widgets/job_card_colors.h"
#include "widgets/material_icons.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace erp {

namespace {

// Blank border on each side of the card inside its item rectangle. Two stacked items therefore
// show 12 pixels between their cards, apart from any spacing the view adds.
constexpr int kCardMargin = 6;
constexpr int kAvatar = 40;
constexpr int kBadgeHeight = 22;

struct Badge {
    QString text;
    QColor color;
};

// The raw status feeds both the label and the colour lookup. The invoice badge has to stay last,
// because invoiceBadgeAt() tests the last rectangle without looking at the text.
QList<Badge> badgesOf(const QVariantMap &row)
{
    const QString status = RowValue::text(row, QStringLiteral("job_status"));
    const QString category = RowValue::text(row, QStringLiteral("service_category"));
    QList<Badge> badges{{ServiceJobCardDisplay::jobType(row), JobCardColors::jobType()},
                        {category, JobCardColors::category(category)},
                        {ServiceJobCardStatusRules::label(status), JobCardColors::status(status)}};
    const QString invoice = RowValue::trimmedText(row, QStringLiteral("invoice_number"));
    if (!invoice.isEmpty())
        badges.append({invoice, JobCardColors::invoice()});
    return badges;
}

// Shared by sizeHint() and paint(), so the extra line is reserved exactly when it is drawn.
bool hasSerial(const QVariantMap &row)
{
    return !RowValue::trimmedText(row, QStringLiteral("serial_number")).isEmpty();
}

// Bold is set again on the result, so the heading is bold whatever weight the theme font comes
// back with. paint() and badgeRects() both measure this font; a different one in either would
// shift the badges away from their click areas.
QFont headingFont(const QFont &font)
{
    QFont bold = font;
    bold.setBold(true);
    QFont large = ThemePalette::font(bold, ThemeFont::CardHeading);
    large.setBold(true);
    return large;
}

// Where each badge is drawn in a card of the item's rectangle, in badge
// order; painting and hit-testing share it.
QList<QRect> badgeRects(const QRect &itemRect, const QFont &font, const QList<Badge> &badges)
{
    const QRect card = itemRect.adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
    const QRect inner = card.adjusted(ThemePalette::kSpaceMedium, ThemePalette::kSpaceMedium,
                                      -ThemePalette::kSpaceMedium, -ThemePalette::kSpaceMedium);
    const QRect avatar(inner.left(), inner.top(), kAvatar, kAvatar);
    const int line = QFontMetrics(font).height();
    int y = inner.top() + QFontMetrics(headingFont(font)).height() + ThemePalette::kSpaceTight;
    y = std::max(y + line, avatar.bottom()) + ThemePalette::kSpaceSmall;
    QFont badgeFont = font;
    badgeFont.setBold(true);
    const QFontMetrics badgeMetrics(badgeFont);
    QList<QRect> rects;
    int x = inner.left();
    for (const Badge &badge : badges) {
        // Measured in the bold font that paint() uses for the badges, with padding on both sides:
        // a text 50 wide and a medium space of 12 give a badge 74 wide.
        const int width = badgeMetrics.horizontalAdvance(badge.text) + 2 * ThemePalette::kSpaceMedium;
        rects.append(QRect(x, y, width, kBadgeHeight));
        x += width + ThemePalette::kSpaceSmall;
    }
    return rects;
}

} // namespace

QStringList ServiceJobCardCardDelegate::badgeTexts(const QVariantMap &row)
{
    QStringList texts;
    for (const Badge &badge : badgesOf(row))
        texts.append(badge.text);
    return texts;
}

// Works the geometry out afresh instead of remembering it from the last paint. The rectangle and
// font must therefore be the ones the card was painted with, that is the whole item rectangle
// including the margin, and the item's base font rather than the bold one.
QString ServiceJobCardCardDelegate::invoiceBadgeAt(const QRect &itemRect, const QFont &font, const QVariantMap &row,
                                                   const QPoint &point)
{
    const QString invoice = RowValue::trimmedText(row, QStringLiteral("invoice_number"));
    if (invoice.isEmpty())
        return {};
    const QList<QRect> rects = badgeRects(itemRect, font, badgesOf(row));
    // The invoice badge is the last one whenever the row has a number.
    return !rects.isEmpty() && rects.last().contains(point) ? invoice : QString();
}

// Rows with a serial number come out taller than those without, so the view must not be set to
// assume uniform item sizes.
QSize ServiceJobCardCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap row = index.data(PagedTableModel::RowRole).toMap();
    const int line = option.fontMetrics.height();
    const int height = kCardMargin * 2 + ThemePalette::kSpaceMedium * 2 + line * 3 + kBadgeHeight +
                       ThemePalette::kSpaceSmall * 3 + (hasSerial(row) ? line + ThemePalette::kSpaceTight : 0);
    // As wide as the list shows it; the view gives each card its full width.
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    // The view is found through the delegate's parent. With a parent that is not an item view, the
    // width falls back to the option's rectangle.
    return {view ? view->viewport()->width() : option.rect.width(), height};
}

void ServiceJobCardCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const QVariantMap row = index.data(PagedTableModel::RowRole).toMap();
    // The view hands the same painter to one item after another, so the pen, brush, font and
    // render hint set below must be undone by the restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRect card = option.rect.adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
    QPainterPath outline;
    outline.addRoundedRect(card, ThemePalette::kCardRadius, ThemePalette::kCardRadius);
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->fillPath(outline,
                      hovered ? ThemePalette::color(ThemeColor::InfoTint) : ThemePalette::color(ThemeColor::Surface));
    painter->setPen(ThemePalette::color(ThemeColor::Border));
    painter->drawPath(outline);

    const QRect inner = card.adjusted(ThemePalette::kSpaceMedium, ThemePalette::kSpaceMedium,
                                      -ThemePalette::kSpaceMedium, -ThemePalette::kSpaceMedium);
    const QString category = RowValue::text(row, QStringLiteral("service_category"));

    // Avatar in the category colour.
    const QRect avatar(inner.left(), inner.top(), kAvatar, kAvatar);
    painter->setPen(Qt::NoPen);
    painter->setBrush(JobCardColors::category(category));
    painter->drawEllipse(avatar);
    // The icon is half the avatar, 20 pixels, and is drawn from 10 pixels up and left of the
    // centre so that it sits in the middle. The device pixel ratio keeps it sharp on high-density
    // screens, with 1.0 when the painter has no device.
    const QPixmap icon = MaterialIcons::pixmap(QStringLiteral("assignment"), kAvatar / 2, Qt::white,
                                               painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    painter->drawPixmap(avatar.center() - QPoint(kAvatar / 4, kAvatar / 4), icon);

    // Number, customer and estimate.
    const int textLeft = avatar.right() + ThemePalette::kSpaceMedium;
    const QFont large = headingFont(option.font);
    const QFontMetrics largeMetrics(large);
    const QString estimate = ServiceJobCardDisplay::estimateText(row.value(QStringLiteral("estimate_amount")));
    // The estimate is measured first because it is shown in full; the job card number gets the
    // width that is left.
    const int estimateWidth = largeMetrics.horizontalAdvance(estimate);
    painter->setFont(large);
    painter->setPen(ThemePalette::color(ThemeColor::Primary));
    painter->drawText(QRect(inner.right() - estimateWidth, inner.top(), estimateWidth, largeMetrics.height()),
                      Qt::AlignRight | Qt::AlignVCenter, estimate);
    painter->setPen(option.palette.color(QPalette::Text));
    // With inner.right() at 400, an estimate 80 wide and textLeft at 70, the number has 400 - 80 -
    // 70 - 8 = 242 pixels. A longer one ends in an ellipsis instead of running into the estimate.
    const QRect numberRect(textLeft, inner.top(), inner.right() - estimateWidth - textLeft - 8, largeMetrics.height());
    painter->drawText(numberRect, Qt::AlignLeft | Qt::AlignVCenter,
                      largeMetrics.elidedText(RowValue::text(row, QStringLiteral("job_card_number")), Qt::ElideRight,
                                              numberRect.width()));
    painter->setFont(option.font);
    const int line = option.fontMetrics.height();
    int y = inner.top() + largeMetrics.height() + ThemePalette::kSpaceTight;
    painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
    painter->drawText(QRect(textLeft, y, inner.right() - textLeft, line), Qt::AlignLeft | Qt::AlignVCenter,
                      RowValue::text(row, QStringLiteral("customer_name")));
    y = std::max(y + line, avatar.bottom()) + ThemePalette::kSpaceSmall;

    // Badges.
    QFont badgeFont = option.font;
    badgeFont.setBold(true);
    painter->setFont(badgeFont);
    const QList<Badge> badges = badgesOf(row);
    // Takes the whole item rectangle, not `card`: badgeRects() removes the margin itself, and
    // passing `card` would inset the badges twice.
    const QList<QRect> pills = badgeRects(option.rect, option.font, badges);
    for (qsizetype i = 0; i < badges.size(); ++i) {
        const Badge &badge = badges.at(i);
        const QRect &pill = pills.at(i);
        QPainterPath path;
        // A radius of half the height, 11, turns both ends into half circles.
        path.addRoundedRect(pill, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
        painter->fillPath(path, JobCardColors::tint(badge.color, 12));
        painter->setPen(badge.color);
        painter->drawText(pill, Qt::AlignCenter, badge.text);
    }
    y += kBadgeHeight + ThemePalette::kSpaceSmall;

    // Product and mobile, then the serial number.
    painter->setFont(option.font);
    painter->setPen(ThemePalette::color(ThemeColor::TextMuted));
    painter->drawText(QRect(inner.left(), y, inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                      RowValue::text(row, QStringLiteral("product_or_project")) + QStringLiteral(" \u2022 ") +
                          RowValue::text(row, QStringLiteral("mobile_number")));
    y += line + ThemePalette::kSpaceTight;
    if (hasSerial(row)) {
        // The icon is as high as a text line, so the text beside it starts one line height plus a
        // tight space further right.
        const QPixmap qr =
            MaterialIcons::pixmap(QStringLiteral("qr_code"), line, ThemePalette::color(ThemeColor::TextMuted));
        painter->drawPixmap(inner.left(), y, qr);
        painter->drawText(QRect(inner.left() + line + ThemePalette::kSpaceTight, y, inner.width(), line),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("Serial Number: ") + RowValue::text(row, QStringLiteral("serial_number")));
    }
    painter->restore();
}

} // namespace erp

#include "moc_service_job_card_card_delegate.cpp"
