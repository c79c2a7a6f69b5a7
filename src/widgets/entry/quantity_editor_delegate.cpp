/*
 * Builds the editor for a quantity cell and carries the spent state of its default selection
 * between the short-lived field and the owner, through two callbacks keyed by row.
 */
#include "widgets/entry/quantity_editor_delegate.h"

#include "widgets/entry/default_number_focus.h"

#include <QLineEdit>

namespace erp {

QuantityEditorDelegate::QuantityEditorDelegate(Spent spent, MarkSpent markSpent, QObject *parent)
    : QStyledItemDelegate(parent), m_spent(std::move(spent)), m_markSpent(std::move(markSpent))
{}

QWidget *QuantityEditorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                              const QModelIndex &index) const
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("bulk-quantity-field"));
    field->setAlignment(Qt::AlignCenter);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *focus = new DefaultNumberFocus(field, 1);
    if (m_spent(index.row()))
        focus->markSpent();
    const int row = index.row();
    // The row is captured as a number, and the helper's state is read when editing ends, so a
    // selection used during this edit is recorded too.
    connect(field, &QLineEdit::editingFinished, this, [this, focus, row] {
        if (focus->isSpent())
            m_markSpent(row);
    });
    return field;
}

} // namespace erp

#include "moc_quantity_editor_delegate.cpp"
