/*
 * Paints a bill row as a card and turns left clicks on it into an action request. paint() reads
 * the row map from the model, then draws the text lines on the left and the chip, total and icons
 * on the right. Painting, click handling and tool tips all take the cancel and delete positions
 * from actionRect, so what is drawn, clicked and explained stays aligned. A left release goes
 * through actionAt and leaves as the actionRequested signal.
 */
#include "pages/billing/bill_card_delegate.h"

#include "database/sales/bill_history_store.h"
#include "models/sales/bill_figures.h"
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

// Icon size and gap in pixels, shared by the drawing and the hit test.
constexpr int kIcon = 22;
constexpr int kIconGap = 8;

// The model hands over the whole bill under one role; if that role holds no map, the result is an
// empty map.
QVariantMap rowOf(const QModelIndex &index)
{
    return index.data(PagedTableModel::RowRole).toMap();
}

// Ignores case and surrounding blanks in the stored status.
bool isCancelled(const QVariantMap &bill)
{
    return RowValue::text(bill, QStringLiteral("bill_status")).trimmed().toUpper() == QLatin1String("CANCELLED");
}

// Decides whether the delete icon exists, and so also where the cancel icon sits.
bool isServiceInvoice(const QVariantMap &bill)
{
    return Lenient::toInt(bill.value(QStringLiteral("service_job_card_id"))) > 0;
}

// Anything other than the exact texts PAID and PARTIAL falls to the danger colour.
QColor statusColor(const QString &status)
{
    if (status == QLatin1String("PAID"))
        return ThemePalette::color(ThemeColor::Success);
    if (status == QLatin1String("PARTIAL"))
        return ThemePalette::color(ThemeColor::Alert);
    return ThemePalette::color(ThemeColor::Danger);
}

} // namespace

BillCardDelegate::BillCardDelegate(QString defaultBranch, QObject *parent)
    : QStyledItemDelegate(parent), m_defaultBranch(std::move(defaultBranch))
{}

// Any bill type other than the exact text "GST" is worded as Non-GST; the cancelled mark is put in
// front of the type and does not replace it.
QString BillCardDelegate::typeLine(const QVariantMap &bill)
{
    const QString type = RowValue::text(bill, QStringLiteral("bill_type")) == QLatin1String("GST")
                             ? QStringLiteral("GST Bill")
                             : QStringLiteral("Non-GST Bill");
    return isCancelled(bill) ? QStringLiteral("CANCELLED • ") + type : type;
}

double BillCardDelegate::receivedShown(const QVariantMap &bill)
{
    return Lenient::toDouble(bill.value(QStringLiteral("advance_paid")));
}

// A stored number wins, then numeric text, and only then total minus received. For a total of 500
// with 200 received and no stored balance the result is 300; overpayment gives 0 on this last
// path.
double BillCardDelegate::balanceShown(const QVariantMap &bill)
{
    const QVariant stored = bill.value(QStringLiteral("balance_amount"));
    if (Lenient::isNumber(stored))
        return Lenient::toDouble(stored);
    if (stored.metaType().id() == QMetaType::QString) {
        bool parsed = false;
        const double value = stored.toString().trimmed().toDouble(&parsed);
        if (parsed)
            return value;
    }
    return std::max(0.0, Lenient::toDouble(bill.value(QStringLiteral("grand_total"))) - receivedShown(bill));
}

// Works out icon places from the card's lower right corner. With card.right() at 500, the first
// slot left of the arrow ends at 458, so delete starts at x 436 and cancel at 406. Without a
// delete icon, cancel moves into the slot at 436. The rectangle passed in is the full item
// rectangle, since cardIn derives the card from it.
QRect BillCardDelegate::actionRect(const QRect &cardRect, const QVariantMap &bill, Action action)
{
    const QRect card = CardPainter::cardIn(cardRect);
    const int y = card.bottom() - kIcon - 10;
    // Right to left: the arrow, the delete icon, the cancel icon.
    int right = card.right() - 12 - kIcon - kIconGap;
    QRect deleteRect;
    if (isServiceInvoice(bill)) {
        deleteRect = QRect(right - kIcon, y, kIcon, kIcon);
        right -= kIcon + kIconGap;
    }
    QRect cancelRect;
    if (!isCancelled(bill))
        cancelRect = QRect(right - kIcon, y, kIcon, kIcon);
    switch (action) {
    case Action::Cancel:
        return cancelRect;
    case Action::Delete:
        return deleteRect;
    // Opening has no icon rectangle of its own here: the whole card answers for it.
    case Action::Open:
        return card;
    }
    return {};
}

// The icons are tested first because they lie inside the card. An action the bill lacks has an
// empty rectangle, which contains no point, so such a click ends as Open.
BillCardDelegate::Action BillCardDelegate::actionAt(const QRect &cardRect, const QVariantMap &bill, const QPoint &point)
{
    if (actionRect(cardRect, bill, Action::Cancel).contains(point))
        return Action::Cancel;
    if (actionRect(cardRect, bill, Action::Delete).contains(point))
        return Action::Delete;
    return Action::Open;
}

QSize BillCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kCardHeight};
}

void BillCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap bill = rowOf(index);
    // Paired with restore() at the end, so fonts, pens and brushes set here do not leak into the
    // next item.
    painter->save();
    const QRect card = CardPainter::drawCard(painter, option.rect);

    const QFont base = option.font;
    QFont bold = base;
    bold.setBold(true);

    // The position in the list.
    const QRect circle = CardPainter::drawPositionBadge(painter, card, index.row() + 1, bold);

    // The text column runs from the badge to the 150 pixels kept for the total. With the badge
    // ending at 50 and the card at 500, left is 62 and the width 288; on a narrow card it stays at
    // 40 or more.
    const int left = circle.right() + 12;
    const int totalWidth = 150;
    const int textWidth = std::max(40, card.right() - totalWidth - left);
    const QFontMetrics metrics(base);
    const int line = metrics.height() + 2;
    int y = card.top() + 10;
    // Draws one line, cut with an ellipsis if too long, and moves y down. The order of the calls
    // below is therefore the order of the lines on the card.
    const auto text = [&](const QString &value, const QColor &color, const QFont &font) {
        painter->setFont(font);
        painter->setPen(color);
        const QFontMetrics fm(font);
        painter->drawText(QRect(left, y, textWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(value, Qt::ElideRight, textWidth));
        y += line;
    };
    const QColor plain = option.palette.color(QPalette::Text);
    const QColor muted = ThemePalette::color(ThemeColor::TextSecondary);
    text(RowValue::text(bill, QStringLiteral("bill_number")), plain, bold);
    text(RowValue::text(bill, QStringLiteral("customer_name")), plain, base);
    text(RowValue::text(bill, QStringLiteral("customer_mobile")), muted, base);
    const QVariant branch = bill.value(QStringLiteral("branch"));
    text(QString(QChar(0x2302)) + QLatin1Char(' ') + (branch.isNull() ? m_defaultBranch : Lenient::toText(branch)) +
             QStringLiteral(" Branch"),
         muted, base);
    const bool cancelled = isCancelled(bill);
    const bool gst = RowValue::text(bill, QStringLiteral("bill_type")) == QLatin1String("GST");
    text(typeLine(bill),
         cancelled ? ThemePalette::color(ThemeColor::Error)
                   : (gst ? ThemePalette::color(ThemeColor::Primary) : ThemePalette::color(ThemeColor::Alert)),
         bold);
    const double balance = balanceShown(bill);
    painter->setFont(base);
    painter->setPen(plain);
    const QString received = QStringLiteral("Received: ") + BillFigures::shown(receivedShown(bill));
    painter->drawText(QRect(left, y, textWidth, line), Qt::AlignLeft | Qt::AlignVCenter, received);
    // The balance follows the received text on the same line: with left at 62 and a text 90 pixels
    // wide, it starts at 168.
    const int balanceLeft = left + metrics.horizontalAdvance(received) + 16;
    painter->setPen(balance > 0 ? ThemePalette::color(ThemeColor::Danger) : ThemePalette::color(ThemeColor::Success));
    // The width is held at 0 or more, since a long received text can leave no room in the column.
    painter->drawText(QRect(balanceLeft, y, std::max(0, left + textWidth - balanceLeft), line),
                      Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Balance: ") + BillFigures::shown(balance));

    // The status chip, the total and the actions on the right.
    const QString status = bill.value(BillHistoryStore::kStatus).toString();
    const QColor chipColor = statusColor(status);
    QFont small = bold;
    // One point smaller than the base font, but not below 6 points.
    small.setPointSizeF(std::max(6.0, base.pointSizeF() - 1));
    const QFontMetrics chipMetrics(small);
    // The chip is 16 pixels wider than its text, 8 on each side when centred. A 40 pixel status on
    // a card ending at 500 gives x 432 and width 56.
    const QRect chip(card.right() - 12 - chipMetrics.horizontalAdvance(status) - 16, card.top() + 12,
                     chipMetrics.horizontalAdvance(status) + 16, chipMetrics.height() + 6);
    // The fill is the status colour at alpha 40 of 255, so the text in the full colour stays
    // readable on it.
    QColor chipFill = chipColor;
    chipFill.setAlpha(40);
    painter->setPen(Qt::NoPen);
    painter->setBrush(chipFill);
    painter->drawRoundedRect(chip, chip.height() / 2.0, chip.height() / 2.0);
    // The pen was switched off for the borderless fill and must be set again before the text is
    // drawn.
    painter->setPen(chipColor);
    painter->setFont(small);
    painter->drawText(chip, Qt::AlignCenter, status);
    QFont large = bold;
    large.setPointSizeF(base.pointSizeF() + 2);
    painter->setFont(large);
    painter->setPen(plain);
    painter->drawText(QRect(card.right() - 12 - totalWidth, chip.bottom() + 6, totalWidth, line + 4),
                      Qt::AlignRight | Qt::AlignVCenter,
                      BillFigures::shown(Lenient::toDouble(bill.value(QStringLiteral("grand_total")))));

    const QColor red = ThemePalette::color(ThemeColor::Error);
    // Lets the icons be rendered at the screen's pixel density; without a paint device the ratio
    // is 1.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const auto icon = [&](const QRect &rect, const QString &name, const QColor &color) {
        if (!rect.isEmpty())
            painter->drawPixmap(rect, MaterialIcons::pixmap(name, kIcon, color, ratio));
    };
    // Takes option.rect and not card, because actionRect derives the card itself and would
    // otherwise do so twice.
    icon(actionRect(option.rect, bill, Action::Cancel), QStringLiteral("cancel"), red);
    icon(actionRect(option.rect, bill, Action::Delete), QStringLiteral("delete"), red);
    // Placed by hand, as actionRect returns the whole card for Open. The offsets 12 and 10 must
    // match those in actionRect, or the arrow would leave its reserved slot.
    icon(QRect(card.right() - 12 - kIcon, card.bottom() - kIcon - 10, kIcon, kIcon),
         QStringLiteral("arrow_forward_ios"), muted);
    painter->restore();
}

bool BillCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // Acts on the release of the left button inside the item; other events go on to the base
    // class.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint())) {
            const Action action = actionAt(option.rect, rowOf(index), mouse->position().toPoint());
            // The action is settled from the row as it is at the click and captured; the signal
            // then carries the index that afterClick hands back.
            CardPainter::afterClick(this, index,
                                    [this, action](const QModelIndex &row) { Q_EMIT actionRequested(row, action); });
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Tool tips use the same rectangles as the icons, so an icon that is not drawn has no tip.
// Elsewhere on the card the base class answers.
bool BillCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    const QVariantMap bill = rowOf(index);
    if (IconToolTip::show(event, view,
                          {{actionRect(option.rect, bill, Action::Cancel), QStringLiteral("Cancel sale / service")},
                           {actionRect(option.rect, bill, Action::Delete), QStringLiteral("Delete Service Invoice")}}))
        return true;
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace erp

#include "moc_bill_card_delegate.cpp"
