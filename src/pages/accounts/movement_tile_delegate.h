#pragma once

#include <QStyledItemDelegate>
#include <QVariantMap>

namespace erp {

// One money movement of the accounts list: an arrow, "<type> • <description>"
// over "<date> • <branch> • <mode>", and the amount, green with "+ " for money
// in, red with "- " for money out. Rows of the expense list also offer edit
// and cancel: two icons after the amount on the wide layout, two buttons
// under the row on the narrow one.
class MovementTileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Action { Edit, Cancel };

    explicit MovementTileDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}

    void setNarrow(bool narrow) { m_narrow = narrow; }
    bool isNarrow() const { return m_narrow; }

    // What the tile shows of a movement row.
    static bool isIncoming(const QVariantMap &row);
    static bool hasExpense(const QVariantMap &row);
    static QString amountText(const QVariantMap &row);
    static QString mainLine(const QVariantMap &row);
    static QString detailLine(const QVariantMap &row);

    // Where an action of an expense row sits inside the tile's rectangle.
    QRect actionRect(const QRect &tile, Action action) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

Q_SIGNALS:
    void actionClicked(int row, MovementTileDelegate::Action action);

private:
    bool m_narrow = false;
};

} // namespace erp
