#pragma once

#include <QStyledItemDelegate>

namespace erp {

// The Product cell of an item line: the name in bold, then the line's unit
// (a unit chooser while it is edited), then its warning in small red text.
// The row map carries "unit", "unit_editable" and "warning" beside the name.
class ProductCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A unit chooser over the unit line, for a line that shows a unit.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    static constexpr int kPadding = 4;
    static constexpr int kUnitHeight = 30;
};

} // namespace erp
