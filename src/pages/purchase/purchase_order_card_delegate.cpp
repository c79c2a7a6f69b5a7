/*
 * Paints a purchase order as a card and turns left clicks on it into actionRequested. The geometry
 * has a single source, actionRect: paint draws the buttons where it puts them and editorEvent
 * tests clicks against the same rectangles, so what is drawn and what reacts stay together. Both
 * read the order from the index's row map at the time of the call, so the delegate holds no order
 * data.
 */
#include "pages/purchase/purchase_order_card_delegate.h"

#include "models/purchases/purchase_bill_history_rules.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/card_painter.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace erp {

namespace {

// Measured from the card's top, the texts take 12 + 2 × 24 = 60; the button row takes 28 + 12 = 40
// from its bottom. Both have to fit in the card cut out of kCardHeight (112), so a change here
// means checking that height too.
constexpr int kPad = 12;
constexpr int kLine = 24;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 8;

struct ButtonSpec {
    PurchaseOrderCardDelegate::Action action;
    const char *label;
    int width;
};

// Left to right as drawn. Print must stay first, because actionRect stops at the first other
// button when the order is not open. Labels are drawn without eliding, so a longer label needs a
// larger width.
constexpr ButtonSpec kButtons[] = {
    {PurchaseOrderCardDelegate::Action::Print, "Print / PDF", 104},
    {PurchaseOrderCardDelegate::Action::Edit, "Edit", 64},
    {PurchaseOrderCardDelegate::Action::Bill, "Create Purchase Bill", 168},
    {PurchaseOrderCardDelegate::Action::Cancel, "Cancel Order", 112},
};

QVariantMap rowOf(const QModelIndex &index)
{
    return index.data(PagedTableModel::RowRole).toMap();
}

bool isOpen(const QVariantMap &order)
{
    return RowValue::text(order, QStringLiteral("order_status")) == QLatin1String("OPEN");
}

} // namespace

PurchaseOrderCardDelegate::PurchaseOrderCardDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QString PurchaseOrderCardDelegate::title(const QVariantMap &order)
{
    return RowValue::text(order, QStringLiteral("purchase_number")) + QStringLiteral(" • ") +
           RowValue::text(order, QStringLiteral("supplier_name"));
}

QString PurchaseOrderCardDelegate::subtitle(const QVariantMap &order)
{
    return AppDate::format(order.value(QStringLiteral("purchase_date"))) + QStringLiteral(" • ") +
           RowValue::text(order, QStringLiteral("order_status"));
}

QString PurchaseOrderCardDelegate::amount(const QVariantMap &order)
{
    return PurchaseBillHistoryRules::rupees(Lenient::toDouble(order.value(QStringLiteral("grand_total"))));
}

// Adds up widths and gaps until it reaches the action. With the card's left edge at 0, Print
// starts at 12, Edit at 12 + 104 + 8 = 124, Bill at 124 + 64 + 8 = 196 and Cancel at 196 + 168 + 8
// = 372.
QRect PurchaseOrderCardDelegate::actionRect(const QRect &cell, const QVariantMap &order, Action action)
{
    const QRect card = CardPainter::cardIn(cell);
    // Details covers the card's full width over both text lines, not just the title's text.
    if (action == Action::Details)
        return QRect(card.left(), card.top(), card.width(), kPad + 2 * kLine);
    if (action == Action::None)
        return {};
    int left = card.left() + kPad;
    const int top = card.bottom() - kPad - kButtonHeight;
    for (const ButtonSpec &button : kButtons) {
        // For a "RECEIVED" order asked about Cancel, Print is passed over, the loop ends at Edit
        // and the result is empty.
        if (button.action != Action::Print && !isOpen(order))
            break;
        if (button.action == action)
            return QRect(left, top, button.width, kButtonHeight);
        left += button.width + kButtonGap;
    }
    return {};
}

QSize PurchaseOrderCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kCardHeight};
}

void PurchaseOrderCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const QVariantMap order = rowOf(index);
    // The view uses one painter for many cells, so the font, pen and brush set here must not leak
    // into the next one.
    painter->save();
    const QRect card = CardPainter::drawCard(painter, option.rect);
    QFont bold = option.font;
    bold.setBold(true);
    const int amountWidth = 140;
    const int left = card.left() + kPad;
    // A card 600 wide leaves 600 - 24 - 140 = 436 for the title; at 204 or less the floor of 40
    // applies.
    const int textWidth = std::max(40, card.width() - 2 * kPad - amountWidth);
    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::Text));
    // Elided with the bold metrics because it is drawn bold; the normal font's narrower measure
    // could let the text be cut off.
    painter->drawText(QRect(left, card.top() + kPad, textWidth, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(bold).elidedText(title(order), Qt::ElideRight, textWidth));
    painter->drawText(QRect(card.right() - kPad - amountWidth, card.top() + kPad, amountWidth, kLine),
                      Qt::AlignRight | Qt::AlignVCenter, amount(order));
    painter->setFont(option.font);
    painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
    painter->drawText(QRect(left, card.top() + kPad + kLine, textWidth, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                      subtitle(order));
    for (const ButtonSpec &button : kButtons) {
        const QRect rect = actionRect(option.rect, order, button.action);
        if (rect.isEmpty())
            continue;
        const bool emphasised = button.action == Action::Bill;
        const QColor colour = button.action == Action::Cancel ? ThemePalette::color(ThemeColor::Error)
                                                              : ThemePalette::color(ThemeColor::Primary);
        painter->setPen(QPen(colour, 1));
        // The empty brush has to be set explicitly: Cancel is drawn right after the filled Bill
        // button and would otherwise inherit its fill.
        painter->setBrush(emphasised ? QBrush(colour) : QBrush(Qt::NoBrush));
        painter->drawRoundedRect(rect, 6, 6);
        painter->setPen(emphasised ? ThemePalette::color(ThemeColor::OnPrimary) : colour);
        painter->drawText(rect, Qt::AlignCenter, QString::fromLatin1(button.label));
    }
    painter->restore();
}

// A left release inside the cell is consumed even when it hits no action; other events go to the
// base class.
bool PurchaseOrderCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                            const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton && option.rect.contains(at)) {
            const QVariantMap order = rowOf(index);
            Action action = Action::None;
            // The last match wins, so a button would take precedence over Details if their areas
            // ever overlapped.
            for (Action candidate : {Action::Details, Action::Print, Action::Edit, Action::Bill, Action::Cancel}) {
                if (actionRect(option.rect, order, candidate).contains(at))
                    action = candidate;
            }
            if (action != Action::None) {
                // The lambda keeps only the action and emits the index it is handed, since a
                // QModelIndex is not meant to be stored.
                CardPainter::afterClick(
                    this, index, [this, action](const QModelIndex &row) { Q_EMIT actionRequested(row, action); });
            }
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace erp

#include "moc_purchase_order_card_delegate.cpp"
