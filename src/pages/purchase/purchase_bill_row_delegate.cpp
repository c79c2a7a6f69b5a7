/*
 * Paints each purchase bill as a card and turns mouse clicks on it into action requests. The bill
 * travels as a QVariantMap read from the model index, so nothing about a row is stored here; the
 * one piece of state is the compact flag, which selects the layout. Painting, click handling and
 * tooltips take the cancel and edit positions from actionRect, which keeps what is drawn and what
 * reacts in step. Change a position there and not in paint. A cancelled bill gets empty rectangles
 * for both actions, and that alone turns their buttons, hits and tooltips off.
 */
#include "pages/purchase/purchase_bill_row_delegate.h"

#include "models/purchases/purchase_bill_history_rules.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/card_painter.h"
#include "widgets/icon_tool_tip.h"
#include "widgets/material_icons.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace erp {

namespace {

using Rules = PurchaseBillHistoryRules;

constexpr int kIcon = 22;
constexpr int kGap = 10;
// Three gaps for two icons: one at the card's right edge, one between the icons and one left of
// the cancel icon, so 2 * 22 + 3 * 10 = 74 pixels. It has to match the wide branch of actionRect.
constexpr int kActionsWidth = 2 * kIcon + 3 * kGap;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 26;

QVariantMap rowOf(const QModelIndex &index)
{
    // toMap gives an empty map when the role holds no map, so callers read missing fields rather
    // than fail.
    return index.data(PagedTableModel::RowRole).toMap();
}

QColor blue()
{
    // Looked up on each call, not cached, so a paint uses what the palette returns at that moment.
    return ThemePalette::color(ThemeColor::Primary);
}

// Changes the painter's pen, brush and font without restoring them; paint's own save and restore
// cover that.
void drawChip(QPainter *painter, const QRect &chip, const QFont &font)
{
    const QColor red = ThemePalette::color(ThemeColor::Error);
    QColor fill = red;
    // The fill is the same red at 36 of 255, about 14 percent, so the full-strength text stays
    // readable on it.
    fill.setAlpha(36);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    // A radius of half the height gives round ends; dividing by 2.0 keeps the half pixel, as in 19
    // / 2.0 = 9.5.
    painter->drawRoundedRect(chip, chip.height() / 2.0, chip.height() / 2.0);
    // The outline was switched off for the fill, and text needs a pen to show.
    painter->setPen(red);
    painter->setFont(font);
    painter->drawText(chip, Qt::AlignCenter, QStringLiteral("CANCELLED"));
}

// A labelled amount: the label small and grey over the amount in its colour.
void drawAmount(QPainter *painter, const QRect &rect, const QString &label, double amount, const QColor &color,
                const QFont &base, const QFont &bold)
{
    // The label sits at the bottom of the upper half and the amount at the top of the lower half,
    // so the two meet at the middle whatever the height.
    const int half = rect.height() / 2;
    painter->setFont(base);
    painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
    painter->drawText(QRect(rect.left(), rect.top(), rect.width(), half), Qt::AlignLeft | Qt::AlignBottom, label);
    painter->setFont(bold);
    painter->setPen(color);
    painter->drawText(QRect(rect.left(), rect.top() + half, rect.width(), half), Qt::AlignLeft | Qt::AlignTop,
                      QFontMetrics(bold).elidedText(Rules::rupees(amount), Qt::ElideRight, rect.width()));
}

} // namespace

PurchaseBillRowDelegate::PurchaseBillRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QString PurchaseBillRowDelegate::supplierLine(const QVariantMap &bill, bool compact)
{
    // The callers elide this text on the right, so in a narrow card the date is cut before the
    // supplier.
    const QString supplier = RowValue::text(bill, QStringLiteral("supplier_name"), QStringLiteral("-"));
    return supplier + (compact ? QStringLiteral(" • ") : QStringLiteral("  •  ")) +
           AppDate::format(bill.value(QStringLiteral("purchase_date")));
}

QRect PurchaseBillRowDelegate::actionRect(const QRect &cell, const QVariantMap &bill, bool compact, Action action)
{
    const QRect card = CardPainter::cardIn(cell);
    // Answered before the cancelled check, so a cancelled bill can still be opened.
    if (action == Action::View)
        return card;
    if (Rules::isCancelled(bill))
        return {};
    // Laid out from the right edge inwards. With card.right() at 400 and card.bottom() at 120,
    // edit starts at 400 - 10 - 84 = 306, cancel at 306 - 10 - 84 = 212, and both have their top
    // at 120 - 10 - 26 = 84.
    if (compact) {
        const int top = card.bottom() - kGap - kButtonHeight;
        const int editLeft = card.right() - kGap - kButtonWidth;
        const int cancelLeft = editLeft - kGap - kButtonWidth;
        return action == Action::Cancel ? QRect(cancelLeft, top, kButtonWidth, kButtonHeight)
                                        : QRect(editLeft, top, kButtonWidth, kButtonHeight);
    }
    const int top = card.center().y() - kIcon / 2;
    const int editLeft = card.right() - kGap - kIcon;
    const int cancelLeft = editLeft - kGap - kIcon;
    return action == Action::Cancel ? QRect(cancelLeft, top, kIcon, kIcon) : QRect(editLeft, top, kIcon, kIcon);
}

// The height depends on the layout alone and not on the bill, so a view has to ask again after
// setCompact changes it.
QSize PurchaseBillRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), m_compact ? kCardHeight : kRowHeight};
}

void PurchaseBillRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QVariantMap bill = rowOf(index);
    const bool cancelled = Rules::isCancelled(bill);
    // Both ways out of this method, the early return of the compact layout and the end, must
    // restore the painter.
    painter->save();
    const QRect card = CardPainter::drawCard(painter, option.rect);
    const QFont base = option.font;
    QFont bold = base;
    bold.setBold(true);
    QFont small = bold;
    // One point below the base font but not under 6: 9 becomes 8, 6.5 becomes 6. A font sized in
    // pixels reports -1 as its point size and also ends at 6.
    small.setPointSizeF(std::max(6.0, base.pointSizeF() - 1));
    const QColor plain = option.palette.color(QPalette::Text);
    const QColor muted = ThemePalette::color(ThemeColor::TextSecondary);
    const QColor red = ThemePalette::color(ThemeColor::Error);
    const QColor green = ThemePalette::color(ThemeColor::Success);
    const QString number = RowValue::text(bill, QStringLiteral("purchase_number"));
    const double total = Lenient::toDouble(bill.value(QStringLiteral("grand_total")));
    const QFontMetrics chipMetrics(small);
    // Measured in the font the chip is drawn with; the extra 16 and 6 leave 8 pixels at each side
    // and 3 above and below.
    const int chipWidth = chipMetrics.horizontalAdvance(QStringLiteral("CANCELLED")) + 16;
    const int chipHeight = chipMetrics.height() + 6;
    const int line = QFontMetrics(base).height() + 4;

    if (m_compact) {
        const int left = card.left() + 12;
        const int width = card.width() - 24;
        int y = card.top() + 8;
        painter->setFont(bold);
        painter->setPen(plain);
        // Room for the chip is kept even when the bill is not cancelled, so a number is cut at the
        // same place either way. With width 300 and a chip of 90, it gets at most 202 pixels.
        const int numberWidth = std::min(QFontMetrics(bold).horizontalAdvance(number), width - chipWidth - 8);
        painter->drawText(QRect(left, y, numberWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(bold).elidedText(number, Qt::ElideRight, numberWidth));
        if (cancelled)
            drawChip(painter, QRect(left + numberWidth + 8, y + (line - chipHeight) / 2, chipWidth, chipHeight), small);
        y += line;
        painter->setFont(base);
        painter->setPen(muted);
        painter->drawText(QRect(left, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(base).elidedText(supplierLine(bill, true), Qt::ElideRight, width));
        y += line;
        const int third = width / 3;
        drawAmount(painter, QRect(left, y, third, 2 * line - 4), QStringLiteral("Bill"), total, blue(), base, bold);
        drawAmount(painter, QRect(left + third, y, third, 2 * line - 4), QStringLiteral("Given"), Rules::paid(bill),
                   green, base, bold);
        drawAmount(painter, QRect(left + 2 * third, y, third, 2 * line - 4), QStringLiteral("Balance"),
                   Rules::balance(bill), red, base, bold);
        // An empty rectangle means the bill does not offer the action, so no separate cancelled
        // test is needed here.
        const auto button = [&](Action action, const QString &label, const QString &icon, const QColor &color) {
            const QRect rect = actionRect(option.rect, bill, true, action);
            if (rect.isEmpty())
                return;
            painter->setPen(QPen(color, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(rect, 6, 6);
            // The pixmap is requested at the device's pixel ratio so it stays sharp on scaled
            // screens, while its target remains 16 logical pixels.
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            painter->drawPixmap(QRect(rect.left() + 6, rect.center().y() - 8, 16, 16),
                                MaterialIcons::pixmap(icon, 16, color, ratio));
            painter->setFont(small);
            // The icon covers pixels 6 to 22 of the button, so the label is centred in what is
            // left from 24 on.
            painter->drawText(rect.adjusted(24, 0, -4, 0), Qt::AlignCenter, label);
        };
        button(Action::Cancel, QStringLiteral("CANCEL"), QStringLiteral("cancel"), red);
        button(Action::Edit, QStringLiteral("EDIT"), QStringLiteral("edit"), blue());
        painter->restore();
        return;
    }

    // Wide: the facts take two shares, each amount one, then the actions.
    const int left = card.left() + 12;
    // The clamp keeps the shares from going negative on a very narrow card. A card 698 wide leaves
    // 698 - 24 - 74 = 600, so a share is 120: the facts get 240 less a gap of 8, and each amount
    // 120 less a gap of 6.
    const int usable = std::max(0, card.width() - 24 - kActionsWidth);
    const int share = usable / 5;
    painter->setFont(bold);
    painter->setPen(plain);
    const QRect facts(left, card.top() + 6, 2 * share - 8, card.height() - 12);
    const int half = facts.height() / 2;
    painter->drawText(QRect(facts.left(), facts.top(), facts.width(), half), Qt::AlignLeft | Qt::AlignBottom,
                      QFontMetrics(bold).elidedText(number, Qt::ElideRight, facts.width()));
    painter->setFont(base);
    painter->setPen(muted);
    painter->drawText(QRect(facts.left(), facts.top() + half, facts.width(), half), Qt::AlignLeft | Qt::AlignTop,
                      QFontMetrics(base).elidedText(supplierLine(bill, false), Qt::ElideRight, facts.width()));
    const int amountsLeft = left + 2 * share;
    drawAmount(painter, QRect(amountsLeft, facts.top(), share - 6, facts.height()), QStringLiteral("Bill"), total,
               blue(), base, bold);
    drawAmount(painter, QRect(amountsLeft + share, facts.top(), share - 6, facts.height()), QStringLiteral("Given"),
               Rules::paid(bill), green, base, bold);
    drawAmount(painter, QRect(amountsLeft + 2 * share, facts.top(), share - 6, facts.height()),
               QStringLiteral("Balance"), Rules::balance(bill), red, base, bold);
    // The chip takes the place of the icons at the right edge, centred on the card's height.
    if (cancelled) {
        drawChip(painter,
                 QRect(card.right() - kGap - chipWidth, card.center().y() - chipHeight / 2, chipWidth, chipHeight),
                 small);
    } else {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(actionRect(option.rect, bill, false, Action::Cancel),
                            MaterialIcons::pixmap(QStringLiteral("cancel"), kIcon, red, ratio));
        painter->drawPixmap(actionRect(option.rect, bill, false, Action::Edit),
                            MaterialIcons::pixmap(QStringLiteral("edit"), kIcon, blue(), ratio));
    }
    painter->restore();
}

bool PurchaseBillRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    // The type check comes first because the cast to QMouseEvent is valid only for a mouse event.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton && option.rect.contains(at)) {
            const QVariantMap bill = rowOf(index);
            // View is the fallback for any left release inside the cell, the margin around the
            // card included. Cancel and edit are tested on their own rectangles, which contain no
            // point when the bill is cancelled, so such a click opens the bill.
            Action action = Action::View;
            if (actionRect(option.rect, bill, m_compact, Action::Cancel).contains(at))
                action = Action::Cancel;
            else if (actionRect(option.rect, bill, m_compact, Action::Edit).contains(at))
                action = Action::Edit;
            // The action is captured by value and the index comes in as the callback's argument,
            // so the callback relies on no local of this method.
            CardPainter::afterClick(this, index,
                                    [this, action](const QModelIndex &row) { Q_EMIT actionRequested(row, action); });
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool PurchaseBillRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    // Uses the same rectangles as the click test for the current layout. Where no icon text
    // applies, the base class handles the event and can show the model's own tooltip.
    const QVariantMap bill = rowOf(index);
    if (IconToolTip::show(
            event, view,
            {{actionRect(option.rect, bill, m_compact, Action::Cancel), QStringLiteral("Cancel purchase bill")},
             {actionRect(option.rect, bill, m_compact, Action::Edit), QStringLiteral("Edit purchase bill")}}))
        return true;
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace erp

#include "moc_purchase_bill_row_delegate.cpp"
