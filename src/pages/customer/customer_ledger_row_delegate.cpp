/*
 * Paints a ledger entry as a rounded card and reports its height. paint reads the texts and flags
 * through the model's roles, takes icon and colour from the entry's kind, and cuts one inset box
 * into areas for the icon, the texts and the amounts. The model leaves a text empty where it
 * doesn't apply to the kind, and paint relies on that to decide what to draw. Both halves use the
 * same line step, so their two lines sit level.
 */
#include "pages/customer/customer_ledger_row_delegate.h"

#include "models/customers/customer_ledger.h"
#include "pages/customer/customer_ledger_row_model.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QPainter>

namespace erp {

namespace {

using Model = CustomerLedgerRowModel;

constexpr int kIconBox = 36;

// Opening rows and any unknown kind fall through to the wallet icon, so an icon is drawn in every
// case.
QString iconOf(const QString &kind)
{
    if (kind == CustomerLedger::kBill)
        return QStringLiteral("receipt_long");
    if (kind == CustomerLedger::kPayment)
        return QStringLiteral("payments");
    if (kind == CustomerLedger::kReturn)
        return QStringLiteral("assignment_return");
    return QStringLiteral("account_balance_wallet");
}

// Everything that is neither a bill nor a payment shares the alert colour, returns and opening
// rows included.
QColor colourOf(const QString &kind)
{
    if (kind == CustomerLedger::kBill)
        return ThemePalette::color(ThemeColor::Primary);
    if (kind == CustomerLedger::kPayment)
        return ThemePalette::color(ThemeColor::Success);
    return ThemePalette::color(ThemeColor::Alert);
}

} // namespace

void CustomerLedgerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    // The view uses one painter for all its rows; the restore at the end keeps this row's pen,
    // font and antialiasing from reaching the next.
    painter->save();
    // Two pixels off the top and bottom leave a gap of four between neighbouring cards.
    const QRect box = option.rect.adjusted(ThemePalette::kSpaceSmall, 2, -ThemePalette::kSpaceSmall, -2);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(ThemePalette::color(ThemeColor::Border));
    painter->setBrush(hovered ? ThemePalette::color(ThemeColor::InfoTint) : ThemePalette::color(ThemeColor::Surface));
    painter->drawRoundedRect(box, 8, 8);

    const QString kind = index.data(Model::KindRole).toString();
    const QColor colour = colourOf(kind);
    const QRect iconRect(box.left() + ThemePalette::kSpaceSmall, box.center().y() - kIconBox / 2, kIconBox, kIconBox);
    // A copy, so the circle gets the faint shade while the icon keeps the full colour.
    QColor tint = colour;
    tint.setAlpha(36);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawEllipse(iconRect);
    // The inset of 7 on each side matches the pixmap size: 36 - 14 = 22. Change them together, or
    // the icon gets scaled.
    painter->drawPixmap(iconRect.adjusted(7, 7, -7, -7), MaterialIcons::pixmap(iconOf(kind), kIconBox - 14, colour));

    const int textLeft = iconRect.right() + ThemePalette::kSpaceMedium;
    // A third of the card, capped at 260: a box 600 wide gives 200, one 900 wide gives 260 rather
    // than 300.
    const int amountWidth = std::min(260, box.width() / 3);
    const QRect textRect(textLeft, box.top() + 6, box.right() - amountWidth - textLeft, box.height() - 12);
    const QRect amountRect(box.right() - amountWidth - ThemePalette::kSpaceSmall, box.top() + 6, amountWidth,
                           box.height() - 12);
    QFont bold = option.font;
    bold.setBold(true);
    const int line = option.fontMetrics.height();

    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(bold);
    painter->drawText(QRect(textRect.left(), textRect.top(), textRect.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Model::ParticularsRole).toString());
    painter->setFont(option.font);
    QStringList details{index.data(Model::DateTextRole).toString()};
    const QString reference = index.data(Model::ReferenceRole).toString();
    if (!reference.isEmpty())
        details.append(reference);
    painter->setPen(ThemePalette::color(ThemeColor::TextSecondary));
    QRect second(textRect.left(), textRect.top() + line + 2, textRect.width(), line);
    const QString detailText = details.join(QStringLiteral("  •  "));
    painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter, detailText);
    const QString mode = index.data(Model::ModeTextRole).toString();
    const QString due = index.data(Model::DueTextRole).toString();
    // The mode or due text starts behind the measured details. When these fill the line, the
    // remaining width is held at 0 instead of going negative.
    const int after = option.fontMetrics.horizontalAdvance(detailText) + ThemePalette::kSpaceMedium;
    const QRect tail(second.left() + after, second.top(), std::max(0, second.width() - after), line);
    // One place serves both texts, since the model gives a mode only for payments and a due line
    // only for bills.
    if (!mode.isEmpty()) {
        painter->setPen(ThemePalette::color(ThemeColor::Success));
        painter->drawText(tail, Qt::AlignLeft | Qt::AlignVCenter, mode);
    } else if (!due.isEmpty()) {
        painter->setPen(index.data(Model::OwesRole).toBool() ? ThemePalette::color(ThemeColor::Danger)
                                                             : ThemePalette::color(ThemeColor::Success));
        painter->drawText(tail, Qt::AlignLeft | Qt::AlignVCenter, due);
    }

    const QString debit = index.data(Model::DebitTextRole).toString();
    const QString credit = index.data(Model::CreditTextRole).toString();
    QRect amountLine(amountRect.left(), amountRect.top(), amountRect.width(), line);
    if (!debit.isEmpty()) {
        painter->setPen(ThemePalette::color(ThemeColor::Primary));
        painter->drawText(amountLine, Qt::AlignRight | Qt::AlignVCenter, debit);
    } else if (!credit.isEmpty()) {
        painter->setPen(ThemePalette::color(ThemeColor::Success));
        painter->drawText(amountLine, Qt::AlignRight | Qt::AlignVCenter, credit);
    }
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(bold);
    // The same step as between the text lines, which puts the running balance level with the date.
    amountLine.translate(0, line + 2);
    painter->drawText(amountLine, Qt::AlignRight | Qt::AlignVCenter, index.data(Model::BalanceTextRole).toString());
    painter->restore();
}

// The height doesn't depend on the entry, so a view may treat the rows as uniform.
QSize CustomerLedgerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

} // namespace erp

#include "moc_customer_ledger_row_delegate.cpp"
