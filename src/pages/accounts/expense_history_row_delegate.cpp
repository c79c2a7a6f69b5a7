/*
 * Draws one expense row directly with QPainter, from the QVariantMap the model returns under
 * PagedTableModel::RowRole. subtitleLines decides which texts stand under the title, and both
 * sizeHint and paint call it, so the height a row asks for and the lines drawn in it come from the
 * same list. The compact flag changes that list, and with it the height. Amounts, titles, details
 * and the cancelled test come from ExpenseHistoryRules; this code adds layout, colour and eliding.
 */
#include "pages/accounts/expense_history_row_delegate.h"

#include "models/accounts/expense_history_rules.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/material_icons.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemView>
#include <QPainter>

#include <algorithm>

namespace erp {

namespace {

constexpr int kIcon = 22;
constexpr int kAmountWidth = 150;
constexpr int kSeparator = 1;

using Rules = ExpenseHistoryRules;

QVariantMap rowOf(const QModelIndex &index)
{
    return index.data(PagedTableModel::RowRole).toMap();
}

QString trimmed(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key))).trimmed();
}

} // namespace

QString ExpenseHistoryRowDelegate::amountText(const QVariantMap &row)
{
    return MoneyText::screen(Rules::rowAmount(row));
}

QStringList ExpenseHistoryRowDelegate::subtitleLines(const QVariantMap &row) const
{
    const QString reference = trimmed(row, "reference_number");
    const QString notes = trimmed(row, "notes");
    const bool cancelled = Rules::isCancelled(row);
    const QString details = Rules::rowDetails(row);
    // The wide layout returns exactly one entry, even when every part is empty, so wide rows all
    // have the same height for a given font. Empty parts are left out before joining, which keeps
    // stray bullets away.
    if (!m_compact) {
        QStringList parts;
        if (!details.isEmpty())
            parts << details;
        if (!reference.isEmpty())
            parts << QStringLiteral("Ref: ") + reference;
        if (!notes.isEmpty())
            parts << notes;
        if (cancelled)
            parts << QStringLiteral("CANCELLED");
        return {parts.join(QStringLiteral("  \u2022  "))};
    }
    // The details line is kept even when empty, so a compact row has one to four lines under its
    // title.
    QStringList lines{details};
    if (!reference.isEmpty())
        lines << QStringLiteral("Reference: ") + reference;
    if (!notes.isEmpty())
        lines << QStringLiteral("Notes: ") + notes;
    if (cancelled)
        lines << QStringLiteral("CANCELLED");
    return lines;
}

QSize ExpenseHistoryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // This sum has to follow the vertical steps in paint: padding, title line, tight gap, subtitle
    // lines, padding, separator. A compact row with details, reference, notes and CANCELLED has 4
    // subtitle lines and so asks for 5 line heights plus the fixed gaps. Since the result depends
    // on the compact flag, a view that keeps row heights must ask again after setCompact.
    const int line = option.fontMetrics.lineSpacing();
    const int pad = ThemePalette::kSpaceMedium;
    const auto lines = static_cast<int>(subtitleLines(rowOf(index)).size());
    return {option.rect.width(), pad * 2 + line * (1 + lines) + ThemePalette::kSpaceTight + kSeparator};
}

void ExpenseHistoryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const QVariantMap row = rowOf(index);
    const bool cancelled = Rules::isCancelled(row);
    const int pad = ThemePalette::kSpaceMedium;
    const int line = option.fontMetrics.lineSpacing();
    QRect tile = option.rect.adjusted(0, 0, 0, -kSeparator);
    // The view may lay its rows wider than what shows beside its scroll bar.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        tile.setRight(std::min(tile.right(), view->viewport()->width() - 1));
    const QColor grey = ThemePalette::color(ThemeColor::TextMuted);

    painter->save();
    painter->fillRect(option.rect, ThemePalette::color(ThemeColor::Surface));
    painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), kSeparator),
                      ThemePalette::color(ThemeColor::Border));
    painter->drawPixmap(tile.left() + pad, tile.top() + pad,
                        MaterialIcons::pixmap(cancelled ? QStringLiteral("block") : QStringLiteral("receipt_long"),
                                              kIcon, cancelled ? grey : ThemePalette::color(ThemeColor::Primary),
                                              painter->device() ? painter->device()->devicePixelRatioF() : 1.0));

    QFont bold = option.font;
    bold.setBold(true);
    // A QRect's right edge is left + width - 1, so the + 1 makes the amount end exactly at
    // tile.right() - pad.
    const QRect amountRect(tile.right() - pad - kAmountWidth + 1, tile.top() + pad, kAmountWidth, line);
    painter->setFont(bold);
    painter->setPen(cancelled ? grey : ThemePalette::color(ThemeColor::Error));
    painter->drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter, amountText(row));

    const int textLeft = tile.left() + pad + kIcon + pad;
    // The title gets what remains between the icon and the amount column, so a long title is
    // elided before it can run into the amount.
    const int textWidth = amountRect.left() - ThemePalette::kSpaceSmall - textLeft;
    QFont title = bold;
    title.setStrikeOut(cancelled);
    painter->setFont(title);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(QRect(textLeft, tile.top() + pad, textWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(title).elidedText(Rules::rowTitle(row), Qt::ElideRight, textWidth));

    const int subtitleWidth = tile.right() - pad - textLeft;
    int y = tile.top() + pad + line + ThemePalette::kSpaceTight;
    for (const QString &text : subtitleLines(row)) {
        // The compact test matters: a wide row with nothing but its cancelled mark also yields
        // exactly "CANCELLED", and that one stays grey.
        const bool mark = m_compact && cancelled && text == QLatin1String("CANCELLED");
        painter->setFont(mark ? bold : option.font);
        painter->setPen(mark ? ThemePalette::color(ThemeColor::Error) : grey);
        painter->drawText(QRect(textLeft, y, subtitleWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, subtitleWidth));
        y += line;
    }
    painter->restore();
}

} // namespace erp

#include "moc_expense_history_row_delegate.cpp"
