#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace erp {

// The quantity cell's editor: a narrow centred number field whose first focus
// selects the default 1 so typing replaces it, once per quantity. The table
// makes a fresh editor for every edit, so the owner remembers which
// quantities have had their selection.
class QuantityEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using Spent = std::function<bool(int row)>;
    using MarkSpent = std::function<void(int row)>;

    QuantityEditorDelegate(Spent spent, MarkSpent markSpent, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Spent m_spent;
    MarkSpent m_markSpent;
};

} // namespace erp
