/*
 * Paints a list row as a customer card and turns a left-button release on it into a signal naming
 * the row and the action. Painting and hit testing share no stored state: both work out the card
 * afresh from the row's rectangle through cardRect and actionRect, so click areas follow the
 * picture as long as both keep using them. The values come from the model as one map per row, and
 * the same test on the due amount decides whether the WhatsApp button is drawn and whether it can
 * be clicked.
 */
#include "pages/customer/customer_card_delegate.h"

#include "models/customers/customer_ledger.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/material_icons.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace erp {

namespace {

constexpr int kOuter = 6;
constexpr int kPad = 12;
constexpr int kAvatar = 42;
constexpr int kButton = 32;
constexpr int kWhatsAppWidth = 96;

// The gap at the sides is twice the one above and below. A row of 400 by 112 at the origin gives a
// card from x 12 to 387 and from y 6 to 105.
QRect cardRect(const QRect &row)
{
    return row.adjusted(kOuter * 2, kOuter, -kOuter * 2, -kOuter);
}

QVariantMap rowOf(const QModelIndex &index)
{
    return index.data(PagedTableModel::RowRole).toMap();
}

// A row without the key reads as 0, which leaves it without a badge.
qint64 duePaise(const QVariantMap &row)
{
    return row.value(QStringLiteral("_due_paise")).toLongLong();
}

// The pen and brush set here stay on the painter, so callers set their own before they draw on.
void drawChip(QPainter *painter, const QRect &rect, const QString &text, const QColor &colour)
{
    painter->setPen(Qt::NoPen);
    QColor fill = colour;
    fill.setAlpha(28);
    painter->setBrush(fill);
    painter->drawRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
    painter->setPen(colour);
    painter->drawText(rect, Qt::AlignCenter, text);
}

} // namespace

CustomerCardDelegate::CustomerCardDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// Buttons are placed from the card's right edge. For a row of 400 by 112 at the origin the limit
// is x 375: menu starts at 343, ledger at 307 and payment at 271, from y 14 to 45. WhatsApp covers
// y 65 to 92, so at kCardHeight it stays clear of the three above it.
QRect CustomerCardDelegate::actionRect(const QRect &rowRect, Action action)
{
    const QRect card = cardRect(rowRect);
    const int top = card.top() + kPad - 4;
    const int right = card.right() - kPad;
    switch (action) {
    case Action::Menu:
        return {right - kButton, top, kButton, kButton};
    case Action::Ledger:
        return {right - 2 * kButton - 4, top, kButton, kButton};
    case Action::Payment:
        return {right - 3 * kButton - 8, top, kButton, kButton};
    case Action::WhatsApp:
        return {right - kWhatsAppWidth, card.bottom() - kPad - 28, kWhatsAppWidth, 28};
    // View has no button of its own; its area is the whole card.
    case Action::View:
        break;
    }
    return card;
}

QString CustomerCardDelegate::dueBadgeText(qint64 duePaise, int days)
{
    return CustomerLedger::money(Money::fromPaise(duePaise)) + QStringLiteral(" • ") +
           (days > 0 ? QStringLiteral("%1 days").arg(days) : QStringLiteral("Due today"));
}

QColor CustomerCardDelegate::dueBandColor(int days)
{
    // Material teal, orange, deep orange and red: the ages a shop knows at a glance.
    if (days <= 0)
        return QColor(0x00, 0x96, 0x88);
    // The limits are inclusive and tested in rising order: 7 is still orange, 8 falls through to
    // the next test, and 31 is the first red.
    if (days <= 7)
        return QColor(0xFF, 0x98, 0x00);
    if (days <= 30)
        return QColor(0xFF, 0x57, 0x22);
    return QColor(0xF4, 0x43, 0x36);
}

QSize CustomerCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kCardHeight};
}

void CustomerCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap row = rowOf(index);
    const QRect card = cardRect(option.rect);
    // The painter goes on to other rows, so the font, pen, brush and hint changed here are put
    // back by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The card the keyboard stands on is outlined in the primary colour.
    const bool current = (option.state & QStyle::State_HasFocus) != 0;
    painter->setPen(QPen(ThemePalette::color(current ? ThemeColor::Primary : ThemeColor::Border), current ? 2 : 1));
    painter->setBrush(ThemePalette::color(ThemeColor::Surface));
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), ThemePalette::kCardRadius,
                             ThemePalette::kCardRadius);

    const QString name = RowValue::text(row, QStringLiteral("name"));
    const QString trimmed = name.trimmed();
    const QRect avatar(card.left() + kPad, card.top() + kPad, kAvatar, kAvatar);
    const QColor primary = ThemePalette::color(ThemeColor::Primary);
    QColor avatarFill = primary;
    avatarFill.setAlpha(36);
    painter->setPen(Qt::NoPen);
    painter->setBrush(avatarFill);
    painter->drawEllipse(avatar);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(primary);
    painter->drawText(avatar, Qt::AlignCenter, trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper());

    const int textLeft = avatar.right() + kPad;
    // Text stops short of payment, the leftmost of the three buttons. In a row 400 wide it runs
    // from x 77 to 259, which leaves 182 pixels.
    const int buttonsLeft = actionRect(option.rect, Action::Payment).left() - kPad;
    QFont nameFont = bold;
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.1);
    painter->setFont(nameFont);
    painter->setPen(option.palette.color(QPalette::Text));
    const QRect nameRect(textLeft, card.top() + kPad - 2, buttonsLeft - textLeft, 22);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(name, Qt::ElideRight, nameRect.width()));

    // The chips and the badge are measured with this font further down, so it has to be the
    // painter's font when they are drawn.
    painter->setFont(option.font);
    painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
    QString line = RowValue::text(row, QStringLiteral("mobile"));
    const QString city = RowValue::text(row, QStringLiteral("city"));
    if (!city.trimmed().isEmpty())
        line += QStringLiteral("   ") + city;
    painter->drawText(QRect(textLeft, nameRect.bottom() + 4, buttonsLeft - textLeft, 20),
                      Qt::AlignLeft | Qt::AlignVCenter, line);

    // Chips: the type, and a positive opening balance with its direction.
    const QFontMetrics metrics(option.font);
    int chipLeft = textLeft;
    // Chips are 24 high and the WhatsApp button 28, but both end at the same padding, so their
    // bottom edges line up.
    const int chipTop = card.bottom() - kPad - 24;
    const QString type = RowValue::text(row, QStringLiteral("customer_type"), QStringLiteral("Regular"));
    const QRect typeChip(chipLeft, chipTop, metrics.horizontalAdvance(type) + 20, 24);
    drawChip(painter, typeChip, type, primary);
    chipLeft = typeChip.right() + 8;
    const double opening = Lenient::toDouble(row.value(QStringLiteral("opening_balance")));
    if (opening > 0) {
        // Whatever is not PAYABLE, in any letter case, counts as receivable, an empty type
        // included.
        const bool receivable =
            RowValue::text(row, QStringLiteral("opening_balance_type")).toUpper() != QLatin1String("PAYABLE");
        const QString text =
            CustomerLedger::money(opening) + (receivable ? QStringLiteral(" ↓") : QStringLiteral(" ↑"));
        drawChip(painter, QRect(chipLeft, chipTop, metrics.horizontalAdvance(text) + 20, 24), text,
                 ThemePalette::color(receivable ? ThemeColor::Danger : ThemeColor::Success));
    }

    // The due badge and its WhatsApp button.
    const qint64 due = duePaise(row);
    // Counted in paise: 1 shows nothing, 2 shows the badge. editorEvent has to keep the same
    // limit.
    if (due > 1) {
        const int days = row.value(QStringLiteral("_due_days")).toInt();
        const QRect whatsapp = actionRect(option.rect, Action::WhatsApp);
        const QString badge = dueBadgeText(due, days);
        const int badgeWidth = metrics.horizontalAdvance(badge) + 24;
        const QRect badgeRect(whatsapp.left() - 8 - badgeWidth, whatsapp.top(), badgeWidth, whatsapp.height());
        drawChip(painter, badgeRect, badge, dueBandColor(days));
        const QColor green = ThemePalette::color(ThemeColor::Success);
        painter->setPen(green);
        // drawChip left its tint in the brush, which would otherwise fill the outlined button.
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(whatsapp).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const QRect icon(whatsapp.left() + 8, whatsapp.top() + 6, 16, 16);
        MaterialIcons::icon(QStringLiteral("chat"), green).paint(painter, icon);
        painter->drawText(whatsapp.adjusted(28, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("WhatsApp"));
    }

    const QColor iconColour = ThemePalette::color(ThemeColor::TextSecondary);
    const QSize iconSize(22, 22);
    auto drawButton = [&](Action action, const QString &icon, const QColor &colour) {
        const QRect rect = actionRect(option.rect, action);
        // The offset of 10 centres the icon: a button from x 271 to 302 has its centre at 286, so
        // the icon covers 276 to 297 with 5 pixels free on either side.
        MaterialIcons::icon(icon, colour).paint(painter, QRect(rect.center() - QPoint(10, 10), iconSize));
    };
    drawButton(Action::Payment, QStringLiteral("payments"), ThemePalette::color(ThemeColor::Success));
    drawButton(Action::Ledger, QStringLiteral("menu_book"), primary);
    drawButton(Action::Menu, QStringLiteral("more_vert"), iconColour);
    painter->restore();
}

bool CustomerCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    // The gap between cards belongs to the row but not to the card, so a click there is left
    // unhandled.
    if (!cardRect(option.rect).contains(at))
        return false;
    Action action = Action::View;
    for (Action candidate : {Action::Payment, Action::Ledger, Action::Menu}) {
        if (actionRect(option.rect, candidate).contains(at))
            action = candidate;
    }
    // actionRect gives a WhatsApp area for any row, so the due is tested too. Without that, a
    // click on the empty corner of a card with nothing due would ask for WhatsApp instead of the
    // details.
    if (duePaise(rowOf(index)) > 1 && actionRect(option.rect, Action::WhatsApp).contains(at))
        action = Action::WhatsApp;
    Q_EMIT actionRequested(index.row(), action);
    return true;
}

} // namespace erp

#include "moc_customer_card_delegate.cpp"
