#pragma once

#include "widgets/icon_tool_tip.h"

#include <QStyledItemDelegate>

#include <functional>

namespace erp {

// Paints items as the standard delegate does and answers tool tips from the
// spots a function gives for an item (its badge, its icons), so a list that
// draws its icons inside the item still names them under the pointer.
class IconToolTipDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using Spots = std::function<QList<IconToolTip::Spot>(const QStyleOptionViewItem &option, const QModelIndex &index)>;

    explicit IconToolTipDelegate(Spots spots, QObject *parent = nullptr);

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    Spots m_spots;
};

} // namespace erp
