#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws a lead as a card: the status-coloured avatar, the number and name
// with the temperature and status chips, four lines of detail and the menu
// button at the end.
class CrmLeadCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // "<lead number>  •  <name>".
    static QString titleText(const QVariantMap &lead);
    // Mobile; department, source and expected value; follow-up and assignee;
    // next action.
    static QStringList detailLines(const QVariantMap &lead);
    // Where the card's menu button sits in an item's rectangle.
    static QRect menuButtonRect(const QRect &itemRect);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace erp
