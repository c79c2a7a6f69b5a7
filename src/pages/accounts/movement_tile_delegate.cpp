/*
 * Paints one money movement per list row and turns a mouse release on its edit or cancel area into
 * a signal. Each row arrives as a map, from which small static helpers derive the direction, the
 * signed amount and the two text lines. The narrow flag switches the layout, and sizing, painting
 * and hit testing must agree on it. Painting and hit testing both take the action areas from one
 * geometry function, so what is drawn is also what can be clicked. The delegate changes no data
 * itself; the receiver of the signal acts on the row number.
 */
#include "pages/accounts/movement_tile_delegate.h"

#include "utils/app_date.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/material_icons.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace erp {

namespace {

constexpr int kIcon = 22;
constexpr int kActionIcon = 24;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 28;
// Fixed rather than measured from the text, so the amount column and the text beside it keep the
// same edges whatever the amount.
constexpr int kAmountWidth = 150;
// Added to the height in sizeHint and taken off again in paint and editorEvent; the three must
// change together or the action areas shift.
constexpr int kSeparator = 1;

// An index without row data gives an empty map, because toMap on an invalid variant returns one.
QVariantMap rowOf(const QModelIndex &index)
{
    return index.data(PagedTableModel::RowRole).toMap();
}

} // namespace

bool MovementTileDelegate::isIncoming(const QVariantMap &row)
{
    // Money back from a site fund is money in, as it counts in the In total.
    const QString direction = RowValue::text(row, QStringLiteral("direction"));
    // Exact, case-sensitive match: any other direction, an empty one included, counts as money
    // out.
    return direction == QLatin1String("IN") || direction == QLatin1String("TRANSFER IN");
}

bool MovementTileDelegate::hasExpense(const QVariantMap &row)
{
    return RowValue::isPresent(row, QStringLiteral("expense_id"));
}

QString MovementTileDelegate::amountText(const QVariantMap &row)
{
    // The sign comes from the direction, not from the stored amount.
    return (isIncoming(row) ? QStringLiteral("+ ") : QStringLiteral("- ")) +
           MoneyText::screen(RowValue::real(row, QStringLiteral("amount")));
}

QString MovementTileDelegate::mainLine(const QVariantMap &row)
{
    return RowValue::text(row, QStringLiteral("type")) + QStringLiteral(" • ") +
           RowValue::text(row, QStringLiteral("description"));
}

QString MovementTileDelegate::detailLine(const QVariantMap &row)
{
    return AppDate::format(row.value(QStringLiteral("date"))) + QStringLiteral(" • ") +
           RowValue::text(row, QStringLiteral("branch")) + QStringLiteral(" • ") +
           RowValue::text(row, QStringLiteral("mode"));
}

QRect MovementTileDelegate::actionRect(const QRect &tile, Action action) const
{
    // QRect's right() and bottom() are the last pixels inside, hence the + 1 terms below. With a
    // pad of 12 and tile.bottom() at 99, a narrow button starts at 99 - 28 - 12 + 1 = 60 and ends
    // at 87, leaving 12 rows free under it.
    const int pad = ThemePalette::kSpaceMedium;
    if (m_narrow) {
        const int top = tile.bottom() - kButtonHeight - pad + 1;
        // The buttons start at the text's left edge, past the arrow, with Edit first and Cancel
        // one button and one pad further.
        const int left = tile.left() + pad + kIcon + pad + (action == Action::Edit ? 0 : kButtonWidth + pad);
        return {left, top, kButtonWidth, kButtonHeight};
    }
    // Measured from the right edge, so Cancel is outermost and Edit sits one icon and a small gap
    // to its left.
    const int right = tile.right() - pad - (action == Action::Cancel ? 0 : kActionIcon + ThemePalette::kSpaceSmall);
    return {right - kActionIcon + 1, tile.center().y() - kActionIcon / 2, kActionIcon, kActionIcon};
}

QSize MovementTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int line = option.fontMetrics.lineSpacing();
    const int pad = ThemePalette::kSpaceMedium;
    // Narrow rows reserve two lines for the main text and one for the detail, wide rows one of
    // each, however short the text is.
    int height = pad * 2 + line * (m_narrow ? 3 : 2) + ThemePalette::kSpaceTight;
    // Only narrow expense rows grow, by the button and a pad; on the wide layout the icons sit
    // beside the text.
    if (m_narrow && hasExpense(rowOf(index)))
        height += kButtonHeight + pad;
    return {option.rect.width(), height + kSeparator};
}

void MovementTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap row = rowOf(index);
    const bool incoming = isIncoming(row);
    const bool expense = hasExpense(row);
    const QColor tone = ThemePalette::color(incoming ? ThemeColor::Success : ThemeColor::Danger);
    const int pad = ThemePalette::kSpaceMedium;
    const QRect tile = option.rect.adjusted(0, 0, 0, -kSeparator);

    painter->save();
    painter->fillRect(option.rect, ThemePalette::color(ThemeColor::Surface));
    // bottom() is the last pixel row inside the rectangle, so a line one pixel high starting there
    // stays within the item.
    painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), kSeparator),
                      ThemePalette::color(ThemeColor::Border));

    const int line = option.fontMetrics.lineSpacing();
    const QPixmap arrow =
        MaterialIcons::pixmap(incoming ? QStringLiteral("south_west") : QStringLiteral("north_east"), kIcon, tone,
                              painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    painter->drawPixmap(tile.left() + pad, tile.top() + pad, arrow);

    // On wide expense rows the amount ends before the Edit icon; elsewhere it runs to the pad, as
    // narrow buttons lie below the text.
    int right = tile.right() - pad;
    if (expense && !m_narrow)
        right = actionRect(tile, Action::Edit).left() - ThemePalette::kSpaceSmall;
    const QRect amountRect(right - kAmountWidth + 1, tile.top() + pad, kAmountWidth, line * 2);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(tone);
    painter->drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter, amountText(row));

    const int textLeft = tile.left() + pad + kIcon + pad;
    // The text gets what the arrow and amount leave. In a narrow tile 400 wide, with a pad of 12
    // and a small gap of 8, the amount starts at 387 - 150 + 1 = 238 and the text at 46, leaving
    // 238 - 8 - 46 = 184.
    const int textWidth = amountRect.left() - ThemePalette::kSpaceSmall - textLeft;
    painter->setPen(option.palette.color(QPalette::Text));
    // The painter still holds the bold font here, so eliding has to measure with bold metrics; the
    // regular ones would let the text run too long.
    const QFontMetrics boldMetrics(bold);
    const QRect mainRect(textLeft, tile.top() + pad, textWidth, line * (m_narrow ? 2 : 1));
    // The text is cut to two lines' width before wrapping, less one average character to allow for
    // space lost at the line break: a width of 184 and a character of 8 give 360.
    if (m_narrow) {
        painter->drawText(
            mainRect, Qt::TextWordWrap,
            boldMetrics.elidedText(mainLine(row), Qt::ElideRight, textWidth * 2 - boldMetrics.averageCharWidth()));
    } else {
        painter->drawText(mainRect, Qt::AlignLeft | Qt::AlignVCenter,
                          boldMetrics.elidedText(mainLine(row), Qt::ElideRight, textWidth));
    }
    painter->setFont(option.font);
    painter->setPen(ThemePalette::color(ThemeColor::TextMuted));
    painter->drawText(QRect(textLeft, mainRect.bottom() + ThemePalette::kSpaceTight, textWidth, line),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(detailLine(row), Qt::ElideRight, textWidth));

    if (expense) {
        const QColor danger = ThemePalette::color(ThemeColor::Error);
        const QColor plain = ThemePalette::color(ThemeColor::TextSecondary);
        if (m_narrow) {
            for (const Action action : {Action::Edit, Action::Cancel}) {
                const QRect button = actionRect(tile, action);
                const QColor colour = action == Action::Cancel ? danger : plain;
                painter->setPen(colour);
                // The outline is stroked one pixel past the rectangle's right and bottom, so it is
                // drawn one pixel smaller to stay inside the clickable area.
                painter->drawRoundedRect(button.adjusted(0, 0, -1, -1), 4, 4);
                painter->drawText(button, Qt::AlignCenter,
                                  action == Action::Edit ? QStringLiteral("EDIT") : QStringLiteral("CANCEL"));
            }
        } else {
            painter->drawPixmap(actionRect(tile, Action::Edit),
                                MaterialIcons::pixmap(QStringLiteral("edit"), kActionIcon, plain));
            painter->drawPixmap(actionRect(tile, Action::Cancel),
                                MaterialIcons::pixmap(QStringLiteral("cancel"), kActionIcon, danger));
        }
    }
    painter->restore();
}

bool MovementTileDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && hasExpense(rowOf(index))) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Must be the same rectangle paint uses, since actionRect measures from its bottom and
        // centre.
        const QRect tile = option.rect.adjusted(0, 0, 0, -kSeparator);
        for (const Action action : {Action::Edit, Action::Cancel}) {
            if (actionRect(tile, action).contains(at)) {
                Q_EMIT actionClicked(index.row(), action);
                // Returning true marks the event as handled; a release outside both areas goes on
                // to the base class.
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace erp

#include "moc_movement_tile_delegate.cpp"
