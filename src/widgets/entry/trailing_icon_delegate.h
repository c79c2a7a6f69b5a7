#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws an entry's icon at its end rather than in front of its text.
class TrailingIconDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace erp
