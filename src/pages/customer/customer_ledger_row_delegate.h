#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws one ledger entry of CustomerLedgerRowModel: a type icon (bills blue,
// receipts green, the opening row and returns orange), the particulars, the
// date, reference, mode and due line on the left, the debit, credit and
// running balance on the right.
class CustomerLedgerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 64;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace erp
