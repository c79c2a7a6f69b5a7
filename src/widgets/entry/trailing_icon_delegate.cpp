/*
 * Painting and size hints in the base delegate both read this style option, so changing the icon's
 * side here covers both.
 */
#include "widgets/entry/trailing_icon_delegate.h"

namespace erp {

void TrailingIconDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->decorationPosition = QStyleOptionViewItem::Right;
}

} // namespace erp

#include "moc_trailing_icon_delegate.cpp"
