#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws the rows of a ServerRecordValueModel as the record view lays them out: a line
// in the text colour, wrapped to the width; a list heading in the card
// heading font; a record of a list as a rounded card with its own lines
// (and lists) inside. Rows are as wide as the view, inset by `sideInset` on
// both sides, with a small gap below each.
class ServerRecordValueDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ServerRecordValueDelegate(int sideInset, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int contentWidth(const QStyleOptionViewItem &option) const;

    int m_side;
};

} // namespace erp
