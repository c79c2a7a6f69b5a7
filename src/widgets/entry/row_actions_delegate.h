#pragma once

#include "widgets/entry/entry_row_action.h"

#include <QList>
#include <QStyledItemDelegate>

namespace erp {

// Draws a line's action buttons as icons in one cell and runs the one clicked,
// so a table of lines needs no widget per line.
class RowActionsDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kIconSize = 20;
    static constexpr int kSlot = 30;

    using ActionsOf = std::function<QList<EntryRowAction>(int row)>;

    explicit RowActionsDelegate(ActionsOf actionsOf, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The centre of action `action` of a line in a cell, for clicks.
    static QPoint actionCentre(const QRect &cell, int action);

private:
    int actionAt(const QRect &cell, const QPoint &point, int count) const;

    ActionsOf m_actionsOf;
};

} // namespace erp
